// The business query windows' statements: one builder per window, every filter value bound
// as a parameter ("contains" with its wildcards escaped), number columns compared as the same
// text on both engines; and the runner that turns a statement into typed list rows.
#pragma once

#include "common/listrow.h"
#include "reports/finance.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace lanvira {

class Db;

enum class ColumnKind { Text, Number, Money, Date, DateTime };

struct QueryColumn {
    QString caption;
    ColumnKind kind = ColumnKind::Text;
};

// A statement whose first selected column is the row key and whose other columns are shown
// under `columns`, in order.
struct BuiltQuery {
    QString sql;
    QVariantList params;
    QList<QueryColumn> columns;
};

struct QueryTable {
    QList<QueryColumn> columns;
    QList<ListRow> rows;
};

// Runs the statement; date-time columns become QDateTime, numbers double (null stays null).
QueryTable runQuery(Db &db, const BuiltQuery &query);

// Filter entries that restrict nothing.
namespace anyentry {
inline const QString Operators = QStringLiteral("所有操作员");
inline const QString Cashiers = QStringLiteral("所有收银员");
inline const QString People = QStringLiteral("所有人");
inline const QString Classes = QStringLiteral("所有类别");
inline const QString Goods = QStringLiteral("所有商品");
inline const QString Shifts = QStringLiteral("所有班次");
inline const QString All = QStringLiteral("全部");
inline const QString Tables = QStringLiteral("所有桌台");
inline const QString AnyPay = QStringLiteral("所有");
} // namespace anyentry

// True when a filter entry restricts nothing (empty or one of the entries above).
bool isAnyEntry(const QString &entry);

inline const QString kNotCheckedOut = QStringLiteral("对不起，此小票还未结账，不能查看账单！");

// The stored bill text of a checked-out play record; nothing when it has not been checked out
// (or has no text).
std::optional<QString> storedReceipt(Db &db, const QString &playId);

// Whether the role may look at every cashier's checkouts (the menu right of the business
// report); otherwise the operator filter is fixed to the operator.
bool mayChooseAnyCashier(Db &db, const QString &role);

// ---- recent checkouts (营业数据查询)

struct CheckoutFilter {
    QDateTime start;
    QDateTime end;
    QString cashOperator; // P_CashOp; 所有收银员 or empty: everybody
};
BuiltQuery recentCheckoutsQuery(const CheckoutFilter &filter);
// The lines of a play record and of those merged into it.
BuiltQuery checkoutLinesQuery(const QString &playId);

// The shifts of the dates ("【op start--->end】", open ones ending "现在") with their periods.
struct ShiftChoice {
    QString text;
    QDateTime start;
    QDateTime end; // invalid for an open shift: up to now
};
QList<ShiftChoice> shiftChoices(Db &db, const QDate &from, const QDate &to, const QString &operatorName);

// The summary grid's value cells for the period.
QList<ReportCell> checkoutSummaryCells(Db &db, const CheckoutFilter &filter, const QDateTime &now);

// ---- consumption ledger (消费查询)

enum class SlipKind { CheckedOut, Merged, Special, Free };
struct LedgerFilter {
    QString memberClass; // 所有类别: any
    QString text;        // contained in card, slip, table class, table or a fee
    QDateTime start;     // on P_EndTime
    QDateTime end;
    QString cashOperator; // 所有操作员: any
    SlipKind kind = SlipKind::CheckedOut;
};
BuiltQuery ledgerQuery(const LedgerFilter &filter);
// The lines of a play record in a view: 0 all, 1 base fees, 2 goods, 3 services, 4 rentals;
// returned lines left out. The table gets a last row 合计： with the quantity and amount sums.
QueryTable ledgerLines(Db &db, const QString &playId, int view);

// ---- item sales statistics (消费项目销售查询统计)

enum class SaleSource { Table, TakeAway, All };
inline const QString kVoucherClass = QStringLiteral("代金券");
struct ItemSalesFilter {
    QDateTime start;
    QDateTime end;
    QString itemClass;    // 所有类别, a consumption class, or 代金券
    QString operatorName; // 所有操作员: any
    SaleSource source = SaleSource::Table;
    bool grouped = false;
};
BuiltQuery itemSalesQuery(const ItemSalesFilter &filter);
// "数量合计：… 金额合计：… 元  提成合计：… 元" over the rows.
QString itemSalesTotals(const QueryTable &table);

// ---- take-away (外卖查询)

struct TakeAwayFilter {
    QDateTime start;
    QDateTime end;
    QString goodsClass; // 所有商品: any
    QString payKind;    // 所有, 现金 (no card), 卡结 (card)
    QString seller;     // OS_OP; 所有人: any
    QString charger;    // os_sfr; 所有人: any
};
BuiltQuery takeAwayQuery(const TakeAwayFilter &filter);
// Sum of the 销售金额 column.
double takeAwayTotal(const QueryTable &table);

// ---- member changes and table changes

enum class ModifyRange { Week, Month, All };
// ModifyBefore (before = true) or ModifyAfter rows of the range, on M_RecordDate.
BuiltQuery memberChangesQuery(bool before, ModifyRange range, const QDateTime &now);

struct TableChangeFilter {
    QString oldTable; // 所有桌台: any
    QString newTable;
    QDate from;
    QDate to;
};
BuiltQuery tableChangesQuery(const TableChangeFilter &filter);
// "换台信息列表___" + old + "---->" + new + "(" + from + "---" + to + ")".
QString tableChangesExportTitle(const TableChangeFilter &filter);

// Lists for the filter boxes.
QStringList namesOfRoles(Db &db, const QStringList &roles);
QStringList consumerClassNames(Db &db);
QStringList goodsClassNames(Db &db);
QStringList tableNames(Db &db);

} // namespace lanvira
