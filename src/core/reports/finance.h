// The finance summary of a period: its figures (a bounded number of aggregate statements,
// never one per category or per day), the cells of the business report, the category tree
// with its roll-up, the comparison snapshot and the analysis against it. The tree and the
// snapshot are plain values; roll-up, snapshot rows and analysis are pure functions of them.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace lanvira {

class Db;
class Clock;

// The cashier filter that restricts nothing (the same text as the shift report's).
inline const QString kFinanceAllCashiers = QStringLiteral("所有收银员");

struct FinancePeriod {
    QDateTime start;
    QDateTime end;     // both ends included
    QString cashier;   // empty or 所有收银员: everybody
    bool filtered() const { return !cashier.isEmpty() && cashier != kFinanceAllCashiers; }
};

// Unrounded sums and counts; the letters are those of the report's building blocks.
struct FinanceFigures {
    double base = 0, goods = 0, services = 0, rent = 0; // B, Gt, S, R of settled play records
    double tableCash = 0, tableCard = 0;                // Ct, Kt
    double takeAway = 0, takeAwayCard = 0, takeAwayCash = 0; // W, Kw, Cw
    double topUps = 0, giftMoney = 0, giftPoints = 0;   // T+, Gm, Gp
    int giftMoneyCount = 0, giftPointsCount = 0;        // nGm, nGp
    double corrections = 0;                             // T-
    double freeDiscount = 0, specialDiscount = 0;       // Dfree, Dspec
    int checkouts = 0, newCards = 0, tableChanges = 0;  // Nchk, Ncard, Nchg
    int specialCheckouts = 0, freeCheckouts = 0;        // Nspec, Nfree
    int voucherBills = 0;                               // Nv
    double vouchersUsed = 0;                            // Vv
    int lostCards = 0;                                  // Memberchange_Log rows ending in 冻结

    double totalConsumption() const { return base + goods + takeAway + services + rent; }
    double totalDiscount() const { return freeDiscount + specialDiscount; }
    double cashReceived() const { return tableCash + takeAwayCash + topUps + corrections; }
};

// Every figure of the period. The cashier restricts each figure by its own operator column.
FinanceFigures financeFigures(Db &db, const FinancePeriod &period);

// One value cell of the report grid, (column, row) in the grid's numbering. Amounts and
// counts stay numbers; the heading cells are text.
struct ReportCell {
    int column = 0;
    int row = 0;
    QVariant value;
};

// The report's value cells for the figures.
QList<ReportCell> financeReportCells(const FinanceFigures &f, const FinancePeriod &period,
                                     const QString &loggedInOperator, const QDateTime &now);

// The shortest decimal text of a value (12.5, 3, -0.25).
QString shortestNumberText(double value);

// ---- the category tree

struct CategoryNode {
    QString label;
    std::optional<double> value; // none: a root, or a group before the roll-up
    QList<CategoryNode> children;
};

// The whole tree: the first root 总体情况 with the period's categories (leaves computed,
// groups not yet rolled up) and the second root with the unfiltered member/table-class split.
QList<CategoryNode> financeTree(Db &db, const FinancePeriod &period);

// Every group below a root gets the sum of its children (a group without children 0); the
// roots keep no value.
void rollUp(QList<CategoryNode> &roots);

// The shown text of a node: label, "_" and the value; the label alone without a value.
QString nodeText(const CategoryNode &node);

// A node in tree order with its place: the labels from its root down to its parent.
struct PlacedNode {
    const CategoryNode *node = nullptr;
    QStringList ancestors; // root label first; empty for a root
};
// Every node of the roots, node before its children, roots in order.
QList<PlacedNode> treeOrder(const QList<CategoryNode> &roots);

// ---- snapshot and analysis

inline const QString kPathSeparator = QStringLiteral("---");

// One stored row of the comparison snapshot (Total_Result). A node is found again by its
// full path: parentPath is the labels from the root down to the parent joined by "---"
// ("0" for a root), so two nodes with the same label under different parents never meet.
struct SnapshotRow {
    QString parentPath; // Total_FN
    QString label;      // Total_IN
    double value = 0;   // Total_Value
    QDateTime begin;    // Total_BeginTime
    QDateTime end;      // Total_EndTime
    QString cashier;    // total_op
};

// One row per node except the first root, in tree order; a node without a value stores 0.
// The period and cashier are those of the run that computed the tree.
QList<SnapshotRow> snapshotRows(const QList<CategoryNode> &roots, const FinancePeriod &period);

// Replaces the stored snapshot in one transaction. `progress` (if given) is told how many rows are written.
void storeSnapshot(Db &db, const QList<SnapshotRow> &rows, const std::function<void(int done, int total)> &progress = {});
QList<SnapshotRow> loadSnapshot(Db &db);

// The path the analysis shows for a leaf: for a leaf at level 1 or 2 its parent's shown label
// and its own ("" for a root parent, so such a line begins with "---"); deeper, the labels of
// its ancestors from level 2 down and its own.
QString analysisPath(const QStringList &ancestors, const QString &label);

inline const QString kNoDeviation = QStringLiteral("经分析，本次统计与待比较数据没有发现异常项目！");

// The analysis lines: every leaf of both roots whose value moved by at least `threshold`
// from its stored row (0 when it has none); kNoDeviation alone when none moved.
QStringList analyseAgainstSnapshot(const QList<CategoryNode> &roots, const QList<SnapshotRow> &snapshot,
                                   double threshold);

// The stored row of a node (by its full path), when there is one.
const SnapshotRow *findSnapshotRow(const QList<SnapshotRow> &snapshot, const QStringList &ancestors,
                                   const QString &label);

// ---- the whole run

struct FinanceSummary {
    FinancePeriod period;
    FinanceFigures figures;
    QList<ReportCell> cells;
    QList<CategoryNode> tree; // rolled up
};

// Figures, cells and the rolled-up tree. `progress` (if given) is told the steps done and may
// return false to stop: the result is then empty.
std::optional<FinanceSummary> computeFinanceSummary(Db &db, const FinancePeriod &period,
                                                    const QString &loggedInOperator, const QDateTime &now,
                                                    const std::function<bool(int done, int total)> &progress = {});

// The summary as a workbook: the report cells (位置, 数值) and the tree (上级, 项目, 数值), every
// amount and count a numeric cell. False with `error` when nothing could be written.
bool writeFinanceXlsx(const QString &path, const FinanceSummary &summary, QString *error = nullptr);

// The cashiers of the filter list: 所有收银员, then every operator whose role contains 收银员.
QStringList financeCashiers(Db &db);

} // namespace lanvira
