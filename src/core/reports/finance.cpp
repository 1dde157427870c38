/*
 * Builds the business report for a period and an optional cashier from the play, bill-line,
 * take-away and recharge tables. gather reads everything in a few grouped SQL scans into
 * FinanceFigures plus per-class and per-name sums. treeOf shapes those into two category trees,
 * whose group totals are filled in only by a later rollUp. financeReportCells places the figures
 * on fixed report cells. snapshotRows, storeSnapshot and loadSnapshot keep a flattened tree in
 * Total_Result, and analyseAgainstSnapshot compares a fresh tree's leaves against it.
 * computeFinanceSummary runs gather, the cells, treeOf and rollUp in that order and can be
 * cancelled between steps.
 */
#include "reports/finance.h"

#include "common/timetext.h"
#include "data/db.h"
#include "reports/sqlfilter.h"
#include "reports/xlsxexport.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <QLocale>
#include <cmath>

namespace lanvira {
namespace {

const QString kFree = QStringLiteral("免单结账");
const QString kSpecial = QStringLiteral("特殊结账");
const QString kNoMember = QStringLiteral("非会员");

// A play record that is not part of another one's bill.
const QString kNoParent = QStringLiteral("(p_parentid IS NULL OR p_parentid = '0' OR p_parentid = '')");

// " AND column >= :a AND column <= :b" on date-time texts.
QString periodClause(SqlParts &p, const QString &column, const FinancePeriod &period)
{
    // Both ends are bound as parameters and both are inclusive. The column is pasted in as text,
    // so it may be a whole expression such as kRechargeMoment; %1 appears twice, so such an
    // expression is repeated in the SQL.
    return QStringLiteral(" AND %1 >= %2 AND %1 <= %3")
        .arg(column, p.bind(dateTimeText(period.start)), p.bind(dateTimeText(period.end)));
}

// "column = :c" under a cashier filter, "1 = 1" without one.
QString cashierCondition(SqlParts &p, const QString &column, const FinancePeriod &period)
{
    // Returning a true condition keeps the caller's " AND " well formed and binds nothing when no
    // cashier is chosen.
    if (!period.filtered())
        return QStringLiteral("1 = 1");
    return column + QStringLiteral(" = ") + p.bind(period.cashier);
}

// The moment of a recharge: R_date holds the day and sometimes the time, R_time the time.
const QString kRechargeMoment = QStringLiteral(
    "(CASE WHEN LENGTH(R_date) >= 19 AND SUBSTR(R_date, 12, 8) <> '00:00:00' THEN SUBSTR(R_date, 1, 19) "
    "ELSE SUBSTR(R_date, 1, 10) || ' ' || COALESCE(NULLIF(R_time, ''), '00:00:00') END)");

// R_date's day range first (so that an index can help), then the moment itself.
QString rechargePeriodClause(SqlParts &p, const FinancePeriod &period)
{
    // The end date is moved one day on and compared with "<", so any R_date text on the last day
    // passes this coarse check. For example, a period ending at 18:00 still admits R_date values
    // from that day; the exact cut is left to the moment comparison added next.
    QString sql = QStringLiteral(" AND R_date >= %1 AND R_date < %2")
                      .arg(p.bind(dateText(period.start.date())), p.bind(dateText(period.end.date().addDays(1))));
    sql += periodClause(p, kRechargeMoment, period);
    return sql;
}

// The outer COALESCE turns a group with no rows into 0 rather than NULL. Passing "1" as the value
// turns the sum into a count of matching rows.
QString sumWhen(const QString &condition, const QString &value)
{
    return QStringLiteral("COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0)").arg(condition, value);
}

// Returns the first column of each row as text, in the order the query yields them.
QStringList column0(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// A leaf carries its own value and has no children.
CategoryNode leaf(const QString &label, double value)
{
    return CategoryNode{label, value, {}};
}

// A group starts without a value; rollUp later gives non-root groups the sum of their children.
CategoryNode group(const QString &label, QList<CategoryNode> children = {})
{
    return CategoryNode{label, std::nullopt, std::move(children)};
}

// Makes one leaf per entry of names, in that order. A name missing from sums gets 0 from
// QHash::value, and a sum whose key is not in names appears nowhere in the tree.
CategoryNode perName(const QString &label, const QStringList &names, const QHash<QString, double> &sums)
{
    CategoryNode g = group(label);
    for (const QString &name : names)
        g.children << leaf(name, sums.value(name));
    return g;
}

// Visits the tree depth-first, each node before its children. ancestors holds the labels from the
// root down to the parent, never the node itself. The stored pointers point into the given tree,
// so that tree must outlive the list and stay unmodified.
void collect(const CategoryNode &node, const QStringList &ancestors, QList<PlacedNode> &out)
{
    out << PlacedNode{&node, ancestors};
    QStringList below = ancestors;
    below << node.label;
    for (const CategoryNode &child : node.children)
        collect(child, below, out);
}

void rollUpNode(CategoryNode &node, bool isRoot)
{
    if (node.children.isEmpty()) {
        if (!isRoot && !node.value)
            node.value = 0.0; // an empty group counts 0
        return;
    }
    double sum = 0;
    for (CategoryNode &child : node.children) {
        rollUpNode(child, false);
        sum += child.value.value_or(0);
    }
    node.value = isRoot ? std::nullopt : std::optional<double>(sum);
}

// Roots have the parent path "0". Every other node's path is its ancestors' labels joined with
// kPathSeparator, which is the key used by snapshot rows.
QString parentPathOf(const QStringList &ancestors)
{
    return ancestors.isEmpty() ? QStringLiteral("0") : ancestors.join(kPathSeparator);
}

} // namespace

// The equality test also catches -0.0, so both zeros print as "0". Other values get the shortest
// text that reads back as the same double, such as "12.5".
QString shortestNumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Everything the figures and the tree read, gathered in a bounded number of statements: one
// grouped scan per business table (play records, bill lines, take-away lines, recharges)
// with conditional sums, whatever the number of days, categories or names.
struct PlayGroup {
    // Empty for records with no member class, because the query uses COALESCE; the second root
    // shows these under kNoMember.
    QString memberClass; // M_Class ('' for guests)
    QString tableClass;
    // Summed only over records that are parentless, in state 1 or 3, inside the period and of the
    // chosen cashier.
    double base = 0, goods = 0, services = 0, rent = 0, cash = 0, card = 0; // settled, in the period
    // Each discount is P_YS minus P_KNKC minus P_XJZF. It is summed over closed records in the
    // period, child records included, and split by P_DisCountType.
    double freeDiscount = 0, specialDiscount = 0;
    // Counted only for state 1 in the period. Records in state 3 add to the money figures but not
    // to these counts.
    int checkouts = 0, special = 0, free = 0;
    double cardAny = 0; // P_KNKC of records in state 1 or 3, parents or not
    double allBase = 0, allGoods = 0, allServices = 0, allRent = 0; // every parentless record, any time
    bool parentless = false; // the group holds parentless records (for the second root)
};

// The figures together with the per-name sums that treeOf turns into leaves.
struct FinanceData {
    FinanceFigures figures;
    QList<PlayGroup> plays;
    QHash<QString, double> goodsSales;   // by item name
    // Built from a set and then sorted, so each name appears once in a fixed order.
    QStringList goodsNames;              // every name sold at a table (not a base fee) or as take-away
    QHash<QString, double> commissions;  // by commission person
    QHash<QString, double> takeAwayCard; // by member class of the paying card
    QHash<QString, double> topUps;       // by member class
    QHash<QString, double> corrections;  // by member class
};

// Runs the play-record scan first, then bill lines, take-away lines, recharges and the small
// counts. Each scan adds into the same FinanceFigures, so the totals depend on every block running
// once.
FinanceData gather(Db &db, const FinancePeriod &period)
{
    FinanceData d;
    FinanceFigures &f = d.figures;
    {
        // One grouped scan of the play records. The row flags (in the period and of the cashier,
        // without a parent, the state, the kind of discount) are grouping keys evaluated once per
        // row, and the figures are plain sums picked per group here: a sum per figure with the
        // flags repeated in every CASE made the scan of a year several times slower on SQLite.
        SqlParts p;
        // The period-and-cashier test is built as one CASE expression. Its bound values go into
        // p.params before p.sql is set, and the text is then spliced in at %1.
        QString inp = QStringLiteral("CASE WHEN 1 = 1");
        inp += periodClause(p, QStringLiteral("P_CashTime"), period);
        inp += QStringLiteral(" AND ") + cashierCondition(p, QStringLiteral("P_CashOp"), period);
        inp += QStringLiteral(" THEN 1 ELSE 0 END");
        // Result columns: 0 member class, 1 table class, 2 in-period flag, 3 parentless flag, 4
        // state (-1 for NULL), 5 discount kind (1 and 2 as named in the CASE, else 0), 6 to 9 the
        // four fees, 10 cash, 11 card, 12 the discount, 13 the row count. Because of ORDER BY 1,
        // 2, all rows of one member and table class pair arrive together.
        p.sql = QStringLiteral("SELECT COALESCE(M_Class, ''), COALESCE(P_TCName, ''), %1, CASE WHEN ") + kNoParent +
                QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN P_State IS NULL THEN -1 ELSE P_State END, CASE WHEN "
                               "P_DisCountType = '免单结账' THEN 1 WHEN P_DisCountType = '特殊结账' THEN 2 ELSE 0 END, "
                               "COALESCE(SUM(P_BaseFee), 0), COALESCE(SUM(P_GoodsFee), 0), COALESCE(SUM(P_ServicesFee), 0), "
                               "COALESCE(SUM(P_RentFee), 0), COALESCE(SUM(P_XJZF), 0), COALESCE(SUM(P_KNKC), 0), "
                               "COALESCE(SUM(COALESCE(P_YS, 0) - COALESCE(P_KNKC, 0) - COALESCE(P_XJZF, 0)), 0), COUNT(*) "
                               "FROM PlayRecord GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2");
        p.sql = p.sql.arg(inp);
        Query q = db.exec(p.sql, p.params);
        while (q.next()) {
            const QString memberClass = q.text(0);
            const QString tableClass = q.text(1);
            // A pair can span several result rows, one for each combination of the four flag
            // columns. A new PlayGroup starts only when the pair changes, which relies on the
            // ordering above.
            if (d.plays.isEmpty() || d.plays.last().memberClass != memberClass ||
                d.plays.last().tableClass != tableClass) {
                PlayGroup fresh;
                fresh.memberClass = memberClass;
                fresh.tableClass = tableClass;
                d.plays << fresh;
            }
            PlayGroup &g = d.plays.last();
            const bool inPeriod = q.integer(2) == 1;
            const bool parentless = q.integer(3) == 1;
            const int state = q.integer(4);
            const int discount = q.integer(5);
            const double base = q.number(6), goods = q.number(7), services = q.number(8), rent = q.number(9);
            const double cash = q.number(10), card = q.number(11), disc = q.number(12);
            const int rows = q.integer(13);
            // Closed means settled in the period by the chosen cashier, in state 1 or 3.
            const bool closed = inPeriod && (state == 1 || state == 3);
            // Money for the settled figures comes only from parentless records. A closed child
            // record with card 50 therefore adds 50 to cardAny below but nothing to card.
            if (closed && parentless) {
                g.base += base;
                g.goods += goods;
                g.services += services;
                g.rent += rent;
                g.cash += cash;
                g.card += card;
            }
            if (closed) {
                if (discount == 1)
                    g.freeDiscount += disc;
                else if (discount == 2)
                    g.specialDiscount += disc;
                g.cardAny += card;
            }
            // Checkout counts use the raw row count of the group, and only for state 1.
            if (inPeriod && state == 1) {
                g.checkouts += rows;
                if (discount == 2)
                    g.special += rows;
                else if (discount == 1)
                    g.free += rows;
            }
            // No period, cashier or state test applies here: these sums cover every parentless
            // record for the second root.
            if (parentless) {
                g.allBase += base;
                g.allGoods += goods;
                g.allServices += services;
                g.allRent += rent;
                g.parentless = true;
            }
        }
        // The overall figures are the totals across all groups, so they match the per-class leaves
        // built from the same groups.
        for (const PlayGroup &g : std::as_const(d.plays)) {
            f.base += g.base;
            f.goods += g.goods;
            f.services += g.services;
            f.rent += g.rent;
            f.tableCash += g.cash;
            f.tableCard += g.card;
            f.freeDiscount += g.freeDiscount;
            f.specialDiscount += g.specialDiscount;
            f.checkouts += g.checkouts;
            f.specialCheckouts += g.special;
            f.freeCheckouts += g.free;
        }
    }
    // Goods names from both bill lines and take-away lines, gathered whatever their state or time,
    // so an item with no sales in the period still gets a 0 leaf.
    QSet<QString> names;
    {
        // Bill lines: goods sales by the bill's checkout, commissions by the line's own time. Base
        // fees without a commission are of no interest here; the flags group the rest so that
        // every row is summed once without a CASE per figure.
        SqlParts p;
        // billIn tests the bill's checkout time and cashier through the LEFT JOIN. A line whose
        // P_ID matches no play record has NULL columns there, so its flag is 0. lineIn tests only
        // the line's own time, with no cashier condition.
        QString billIn = QStringLiteral("1 = 1") + periodClause(p, QStringLiteral("pr.P_CashTime"), period);
        billIn += QStringLiteral(" AND ") + cashierCondition(p, QStringLiteral("pr.P_CashOp"), period);
        const QString lineIn = QStringLiteral("1 = 1") + periodClause(p, QStringLiteral("d.P_ConsumerTime"), period);
        // Result columns: 0 item, 1 commission person, 2 line state, 3 base-fee flag (0 for goods
        // lines), 4 billIn, 5 lineIn, 6 paid fee, 7 commission. The WHERE keeps goods lines and
        // any line that carries a commission.
        p.sql = QStringLiteral("SELECT d.CM_Name, d.P_Tcr, d.p_state, CASE WHEN d.P_ISBaseFee = 0 THEN 0 ELSE 1 END, "
                               "CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %2 THEN 1 ELSE 0 END, "
                               "COALESCE(SUM(d.P_ssFee), 0), COALESCE(SUM(d.p_tce), 0) FROM TableConsumerDetail d "
                               "LEFT JOIN PlayRecord pr ON pr.P_ID = d.P_ID WHERE d.P_ISBaseFee = 0 OR d.p_tce <> 0 "
                               "GROUP BY 1, 2, 3, 4, 5, 6")
                    .arg(billIn, lineIn);
        Query q = db.exec(p.sql, p.params);
        while (q.next()) {
            // Only lines in state 2 count toward sales or commissions. Goods sales need a goods
            // line on a bill checked out in the period; commissions need any line whose own time
            // is in the period.
            const bool settledLine = q.integer(2) == 2;
            const bool goodsLine = q.integer(3) == 0;
            if (settledLine && goodsLine && q.integer(4) == 1)
                d.goodsSales[q.text(0)] += q.number(6);
            if (settledLine && q.integer(5) == 1)
                d.commissions[q.text(1)] += q.number(7);
            // Names are collected for goods lines of every state, skipping lines with no item
            // name.
            if (goodsLine && !q.isNull(0))
                names.insert(q.text(0));
        }
    }
    {
        // Take-away lines, with the class of the paying card. A line is paid once it is charged
        // (state 0, waiting for the bar to issue it, or 1, issued): both count.
        SqlParts p;
        // Two cashier conditions are built because totals and cash are filtered on os_sfr, while
        // the card-paid sums are filtered on OS_OP. A line counts as card-paid when OS_MID is
        // non-empty.
        const QString in = QStringLiteral("o.OS_State >= 0") + periodClause(p, QStringLiteral("o.OS_Time"), period);
        const QString bySfr = cashierCondition(p, QStringLiteral("o.os_sfr"), period);
        const QString byOp = cashierCondition(p, QStringLiteral("o.OS_OP"), period);
        const QString card = QStringLiteral("(o.OS_MID IS NOT NULL AND o.OS_MID <> '')");
        // Result columns: 3 all take-away fees, 4 card-paid fees, 5 fees without a card, 6 fees
        // whose card matched a member, 7 commissions. The commission sum tests only the period,
        // not the cashier.
        p.sql = QStringLiteral("SELECT o.CM_Name, COALESCE(o.OS_TCR, ''), m.MC_MemberClass, ") +
                sumWhen(in + QStringLiteral(" AND ") + bySfr, QStringLiteral("o.OS_Fee")) + QStringLiteral(", ") +
                sumWhen(in + QStringLiteral(" AND ") + card + QStringLiteral(" AND ") + byOp, QStringLiteral("o.OS_Fee")) +
                QStringLiteral(", ") +
                sumWhen(in + QStringLiteral(" AND NOT ") + card + QStringLiteral(" AND ") + bySfr,
                        QStringLiteral("o.OS_Fee")) +
                QStringLiteral(", ") +
                sumWhen(in + QStringLiteral(" AND m.M_id IS NOT NULL AND ") + byOp, QStringLiteral("o.OS_Fee")) +
                QStringLiteral(", ") + sumWhen(in + QStringLiteral(" AND o.OS_TCE <> 0"), QStringLiteral("o.OS_TCE")) +
                QStringLiteral(" FROM OutSaleRecord o LEFT JOIN Member m ON m.M_id = o.OS_MID GROUP BY o.CM_Name, "
                               "COALESCE(o.OS_TCR, ''), m.MC_MemberClass");
        Query q = db.exec(p.sql, p.params);
        while (q.next()) {
            // The take-away total and its card and cash parts come from differently filtered sums
            // and are kept as three separate figures.
            f.takeAway += q.number(3);
            f.takeAwayCard += q.number(4);
            f.takeAwayCash += q.number(5);
            // The class column is NULL when the card matched no member. Such fees stay in the
            // overall figures but get no per-class entry.
            if (!q.isNull(2))
                d.takeAwayCard[q.text(2)] += q.number(6);
            // Take-away fees are added under the same item names as table sales, so each item leaf
            // shows both together.
            d.goodsSales[q.text(0)] += q.number(3);
            d.commissions[q.text(1)] += q.number(7);
            if (!q.isNull(0))
                names.insert(q.text(0));
        }
    }
    {
        SqlParts p;
        // Result columns: 1 top-ups (non-negative input money), 2 and 3 the gift money and points
        // of those rows, 4 and 5 counts of rows with a gift, 6 the sum of negative inputs
        // (corrections), 7 positive inputs for the per-class top-up leaves.
        p.sql = QStringLiteral("SELECT m.MC_MemberClass, ") +
                sumWhen(QStringLiteral("r.R_InputMoney >= 0"), QStringLiteral("r.R_InputMoney")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_InputMoney >= 0"), QStringLiteral("r.R_SendMoney")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_InputMoney >= 0"), QStringLiteral("r.R_GiveCent")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_SendMoney > 0"), QStringLiteral("1")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_GiveCent > 0"), QStringLiteral("1")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_InputMoney < 0"), QStringLiteral("r.R_InputMoney")) + QStringLiteral(", ") +
                sumWhen(QStringLiteral("r.R_InputMoney > 0"), QStringLiteral("r.R_InputMoney")) +
                QStringLiteral(" FROM ResultRecord r LEFT JOIN Member m ON m.M_id = r.Card_id WHERE 1 = 1");
        p.sql += rechargePeriodClause(p, period);
        p.sql += QStringLiteral(" AND ") + cashierCondition(p, QStringLiteral("r.R_OP"), period);
        p.sql += QStringLiteral(" GROUP BY m.MC_MemberClass");
        Query q = db.exec(p.sql, p.params);
        while (q.next()) {
            f.topUps += q.number(1);
            f.giftMoney += q.number(2);
            f.giftPoints += q.number(3);
            f.giftMoneyCount += q.integer(4);
            f.giftPointsCount += q.integer(5);
            f.corrections += q.number(6);
            // Rows whose card matched no member count in the totals but are left out of the
            // per-class sums.
            if (!q.isNull(0)) {
                d.topUps[q.text(0)] += q.number(7);
                d.corrections[q.text(0)] += q.number(6);
            }
        }
    }
    // The small counts: one statement each.
    const auto count = [&db, &period](const QString &table, const QString &timeColumn, const QString &opColumn,
                                      const QString &extra) {
        SqlParts p;
        p.sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + extra;
        p.sql += periodClause(p, timeColumn, period);
        p.sql += QStringLiteral(" AND ") + cashierCondition(p, opColumn, period);
        return db.scalar(p.sql, p.params).toInt();
    };
    f.newCards = count(QStringLiteral("Member"), QStringLiteral("M_RecordDate"), QStringLiteral("M_Recorder"),
                       QStringLiteral("1 = 1"));
    f.tableChanges = count(QStringLiteral("ChangeTableRecord"), QStringLiteral("ChangeTime"), QStringLiteral("OP"),
                           QStringLiteral("1 = 1"));
    // Counts log rows whose ML_Type ends with 冻结.
    f.lostCards = count(QStringLiteral("Memberchange_Log"), QStringLiteral("ML_Date"), QStringLiteral("op_name"),
                        QStringLiteral("ML_Type LIKE '%冻结'"));
    {
        SqlParts p;
        // Counts distinct bills with a settled line whose item name contains 代金券, and sums those
        // lines' P_Count. The bills must be checked out in the period by the chosen cashier.
        p.sql = QStringLiteral("SELECT COUNT(DISTINCT pr.P_ID), COALESCE(SUM(d.P_Count), 0) FROM TableConsumerDetail d "
                               "JOIN PlayRecord pr ON pr.P_ID = d.P_ID WHERE d.p_state = 2 AND "
                               "d.CM_Name LIKE '%代金券%'");
        p.sql += periodClause(p, QStringLiteral("pr.P_CashTime"), period);
        p.sql += QStringLiteral(" AND ") + cashierCondition(p, QStringLiteral("pr.P_CashOp"), period);
        Query q = db.exec(p.sql, p.params);
        if (q.next()) {
            f.voucherBills = q.integer(0);
            f.vouchersUsed = q.number(1);
        }
    }
    // QSet iteration order is unspecified, so the names are sorted to give the tree a stable
    // order.
    d.goodsNames = QStringList(names.cbegin(), names.cend());
    std::sort(d.goodsNames.begin(), d.goodsNames.end());
    return d;
}

// Reads the table classes, member classes and waiters fresh on each call. The leaves follow these
// lists, so a class or waiter not in them gets no leaf even if it has sums.
QList<CategoryNode> treeOf(Db &db, const FinanceData &d)
{
    const QStringList tableClasses = column0(db, QStringLiteral("SELECT TC_Name FROM TableClass ORDER BY TC_Name"));
    const QStringList memberClasses =
        column0(db, QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY MC_MemberClass"));
    const QStringList waiters = column0(db, QStringLiteral("SELECT SU_Name FROM SysUser WHERE SR_NAME = '服务员' ORDER BY SU_ID"));

    // Fee sums are regrouped by table class and card sums by member class, adding across all
    // groups that share a class.
    QHash<QString, double> base, goods, services, rent, tableCard;
    for (const PlayGroup &g : d.plays) {
        base[g.tableClass] += g.base;
        goods[g.tableClass] += g.goods;
        services[g.tableClass] += g.services;
        rent[g.tableClass] += g.rent;
        tableCard[g.memberClass] += g.cardAny;
    }
    QHash<QString, double> earned;
    // Each waiter's leaf shows the commission with its sign flipped; for example, a commission of
    // 30 becomes -30.
    for (const QString &w : waiters)
        earned[w] = -d.commissions.value(w);

    const FinanceFigures &f = d.figures;
    // The first root with the money groups and the counts as leaves. Its group values stay empty
    // until rollUp.
    CategoryNode root = group(QStringLiteral("总体情况"));
    root.children << group(QStringLiteral("总消费金额"),
                           {perName(QStringLiteral("基础消费"), tableClasses, base),
                            group(QStringLiteral("商品消费"),
                                  {perName(QStringLiteral("台内商品消费"), tableClasses, goods),
                                   leaf(QStringLiteral("外卖商品消费"), f.takeAwayCash + f.takeAwayCard)}),
                            perName(QStringLiteral("服务消费"), tableClasses, services),
                            perName(QStringLiteral("租赁消费"), tableClasses, rent)});
    root.children << group(QStringLiteral("总优惠金额"), {leaf(QStringLiteral("免单优惠"), f.freeDiscount),
                                                         leaf(QStringLiteral("特殊优惠"), f.specialDiscount)});
    root.children << group(
        QStringLiteral("总结账金额"),
        {group(QStringLiteral("卡结金额"), {perName(QStringLiteral("台内卡结金额"), memberClasses, tableCard),
                                            perName(QStringLiteral("外卖卡结金额"), memberClasses, d.takeAwayCard)}),
         group(QStringLiteral("现金结金额"), {leaf(QStringLiteral("台内现金结金额"), f.tableCash),
                                              leaf(QStringLiteral("外卖现金结金额"), f.takeAwayCash)})});
    root.children << group(QStringLiteral("实收现金额"),
                           {leaf(QStringLiteral("现金结账"), f.tableCash + f.takeAwayCash),
                            perName(QStringLiteral("正常充值"), memberClasses, d.topUps),
                            perName(QStringLiteral("平帐充值"), memberClasses, d.corrections)});
    root.children << perName(QStringLiteral("商品销售情况"), d.goodsNames, d.goodsSales);
    root.children << perName(QStringLiteral("服务员提成情况"), waiters, earned);
    root.children << leaf(QStringLiteral("总结账单数"), f.checkouts);
    root.children << leaf(QStringLiteral("新发卡数"), f.newCards);
    root.children << leaf(QStringLiteral("挂失卡数"), f.lostCards);
    root.children << leaf(QStringLiteral("换台数"), f.tableChanges);
    root.children << leaf(QStringLiteral("特殊结账数"), f.specialCheckouts);
    root.children << leaf(QStringLiteral("免单结账数"), f.freeCheckouts);

    // The second root: all play records without a parent, whatever their state and date.
    CategoryNode second = group(QStringLiteral("各类会员台内消费金额分布"));
    for (const PlayGroup &g : d.plays) {
        if (!g.parentless)
            continue;
        const QString memberClass = g.memberClass.isEmpty() ? kNoMember : g.memberClass;
        if (second.children.isEmpty() || second.children.last().label != memberClass)
            second.children << group(memberClass);
        second.children.last().children << group(g.tableClass, {leaf(QStringLiteral("台费"), g.allBase),
                                                                leaf(QStringLiteral("商品费"), g.allGoods),
                                                                leaf(QStringLiteral("陪练费"), g.allServices),
                                                                leaf(QStringLiteral("租赁费"), g.allRent)});
    }
    // The order matters: snapshotRows and analysisPath assume the first root is the one built
    // above.
    return {root, second};
}

} // namespace

// Runs every query of gather, including those only the tree needs, and keeps just the figures.
FinanceFigures financeFigures(Db &db, const FinancePeriod &period)
{
    return gather(db, period).figures;
}

// The returned tree is not rolled up, so group values are still empty until rollUp is called.
QList<CategoryNode> financeTree(Db &db, const FinancePeriod &period)
{
    return treeOf(db, gather(db, period));
}


// The first cell shows the cashier filter, or kFinanceAllCashiers, followed by the period as
// "[start---end]". The remaining cells place figures and their combinations at fixed positions of
// the report.
QList<ReportCell> financeReportCells(const FinanceFigures &f, const FinancePeriod &period,
                                     const QString &loggedInOperator, const QDateTime &now)
{
    const QString filter = period.filtered() ? period.cashier : kFinanceAllCashiers;
    return {
        {5, 14, filter + QStringLiteral("[") + dateTimeText(period.start) + QStringLiteral("---") +
                    dateTimeText(period.end) + QStringLiteral("]")},
        {12, 14, loggedInOperator},
        {14, 14, dateTimeText(now)},
        {2, 5, f.totalConsumption()},
        {4, 5, f.base},
        {4, 7, f.goods + f.takeAway},
        {4, 9, f.services},
        {4, 11, f.rent},
        {6, 5, f.totalDiscount()},
        {8, 5, f.freeDiscount},
        {8, 9, f.specialDiscount},
        {11, 5, f.totalConsumption() - f.totalDiscount()},
        {13, 5, f.tableCard + f.takeAwayCard},
        {13, 9, f.tableCash + f.takeAwayCash},
        {15, 5, f.tableCash + f.tableCard},
        {15, 9, f.takeAwayCash + f.takeAwayCard},
        {17, 5, f.tableCash},
        {17, 7, f.tableCard},
        {17, 9, f.takeAwayCard},
        {17, 11, f.takeAwayCash},
        {2, 13, f.cashReceived()},
        {4, 13, f.tableCash + f.takeAwayCash},
        {4, 14, f.topUps},
        {4, 15, f.corrections},
        {3, 16, f.giftMoneyCount},
        {5, 16, f.giftMoney},
        {8, 16, f.giftPointsCount},
        {12, 16, f.giftPoints},
        {14, 16, f.voucherBills},
        {16, 16, f.vouchersUsed},
        {19, 5, f.checkouts},
        {19, 7, f.newCards},
        {19, 9, f.tableChanges},
        {19, 11, f.specialCheckouts},
        {19, 13, f.freeCheckouts},
    };
}

// Each top-level node is rolled up as a root, so roots keep no value while every group below them
// gets its sum.
void rollUp(QList<CategoryNode> &roots)
{
    for (CategoryNode &root : roots)
        rollUpNode(root, true);
}

// Gives "label_value" for a node with a value, such as a leaf 台费 of 12.5 giving "台费_12.5"; roots
// and groups not yet rolled up show only their label.
QString nodeText(const CategoryNode &node)
{
    if (!node.value)
        return node.label;
    return node.label + QLatin1Char('_') + shortestNumberText(*node.value);
}

// Lists the roots one after another, each depth-first. The pointers point into roots, so roots
// must outlive the result.
QList<PlacedNode> treeOrder(const QList<CategoryNode> &roots)
{
    QList<PlacedNode> out;
    for (const CategoryNode &root : roots)
        collect(root, {}, out);
    return out;
}

// Starting at index 1 skips only the first root's own node. The second root is kept with parent
// path "0". A node without a value is stored as 0. For example, 免单优惠 gets the parent path made of
// 总体情况 and 总优惠金额 joined by the separator.
QList<SnapshotRow> snapshotRows(const QList<CategoryNode> &roots, const FinancePeriod &period)
{
    QList<SnapshotRow> rows;
    const QList<PlacedNode> nodes = treeOrder(roots);
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        const PlacedNode &n = nodes.at(i);
        rows << SnapshotRow{parentPathOf(n.ancestors), n.node->label, n.node->value.value_or(0), period.start,
                            period.end, period.filtered() ? period.cashier : kFinanceAllCashiers};
    }
    return rows;
}

// The DELETE and all the inserts run in one transaction committed at the end, so the table holds a
// single snapshot. progress is called after each insert with the count done and the total.
void storeSnapshot(Db &db, const QList<SnapshotRow> &rows, const std::function<void(int, int)> &progress)
{
    Transaction t(db);
    db.execute(QStringLiteral("DELETE FROM Total_Result"));
    int done = 0;
    for (const SnapshotRow &r : rows) {
        db.execute(QStringLiteral("INSERT INTO Total_Result (Total_FN, Total_IN, Total_Value, Total_BeginTime, "
                                  "Total_EndTime, total_op) VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                   {r.parentPath, r.label, r.value, dateTimeText(r.begin), dateTimeText(r.end), r.cashier});
        if (progress)
            progress(++done, int(rows.size()));
    }
    t.commit();
}

// No ORDER BY is used, so rows come in the database's own order; callers look rows up by path and
// label.
QList<SnapshotRow> loadSnapshot(Db &db)
{
    QList<SnapshotRow> rows;
    Query q = db.exec(QStringLiteral("SELECT Total_FN, Total_IN, Total_Value, Total_BeginTime, Total_EndTime, "
                                     "total_op FROM Total_Result"));
    while (q.next())
        rows << SnapshotRow{q.text(0), q.text(1), q.number(2), parseDateTimeText(q.text(3)),
                            parseDateTimeText(q.text(4)), q.text(5)};
    return rows;
}

// Linear search returning the first match. The pointer points into snapshot and is valid only
// while that list is unchanged.
const SnapshotRow *findSnapshotRow(const QList<SnapshotRow> &snapshot, const QStringList &ancestors,
                                   const QString &label)
{
    const QString parent = parentPathOf(ancestors);
    for (const SnapshotRow &r : snapshot)
        if (r.parentPath == parent && r.label == label)
            return &r;
    return nullptr;
}

// Drops the first two ancestors from the shown path. With ancestors [总体情况, 总消费金额, 基础消费], a leaf X
// gives "基础消费" plus the separator plus X. A level-2 leaf keeps its one parent, and a level-1 leaf
// gets just a leading separator.
QString analysisPath(const QStringList &ancestors, const QString &label)
{
    const int level = int(ancestors.size());
    if (level == 0)
        return label;
    if (level <= 2) {
        // The parent of a level-1 leaf is a root, which shows no label of its own.
        const QString parent = level == 1 ? QString() : ancestors.last();
        return parent + kPathSeparator + label;
    }
    return (ancestors.mid(2) << label).join(kPathSeparator);
}

// Compares each non-root leaf with the stored row of the same parent path and label; a leaf with
// no stored row counts as 0 before. A difference equal to the threshold is reported. A threshold
// of 0 or less therefore lists every leaf.
QStringList analyseAgainstSnapshot(const QList<CategoryNode> &roots, const QList<SnapshotRow> &snapshot,
                                   double threshold)
{
    QHash<QString, double> stored;
    // The unit separator character keeps path and label apart in the key; on duplicate keys the
    // later row wins.
    for (const SnapshotRow &r : snapshot)
        stored.insert(r.parentPath + QChar(0x1f) + r.label, r.value);
    QStringList lines;
    for (const PlacedNode &n : treeOrder(roots)) {
        if (!n.node->children.isEmpty() || n.ancestors.isEmpty())
            continue;
        const double before = stored.value(parentPathOf(n.ancestors) + QChar(0x1f) + n.node->label, 0.0);
        // Money and counts: a difference below a millionth is the floating-point noise of the sums.
        const double diff = std::round(std::fabs(before - n.node->value.value_or(0)) * 1e6) / 1e6;
        if (diff >= threshold)
            lines << analysisPath(n.ancestors, n.node->label) + QStringLiteral(" 异常变动：两次相差：") +
                         shortestNumberText(diff);
    }
    if (lines.isEmpty())
        lines << kNoDeviation;
    return lines;
}

// progress is called with 0, 1, 2 and 3 of 3 steps, and a false return cancels with nullopt.
// Without a callback the run is never cancelled. gather runs once and its data serves both the
// cells and the tree.
std::optional<FinanceSummary> computeFinanceSummary(Db &db, const FinancePeriod &period,
                                                    const QString &loggedInOperator, const QDateTime &now,
                                                    const std::function<bool(int, int)> &progress)
{
    const int steps = 3;
    const auto step = [&progress](int done) { return !progress || progress(done, steps); };
    FinanceSummary s;
    s.period = period;
    if (!step(0))
        return std::nullopt;
    const FinanceData data = gather(db, period);
    s.figures = data.figures;
    s.cells = financeReportCells(s.figures, period, loggedInOperator, now);
    if (!step(1))
        return std::nullopt;
    s.tree = treeOf(db, data);
    if (!step(2))
        return std::nullopt;
    rollUp(s.tree);
    if (!step(3))
        return std::nullopt;
    return s;
}

// Writes the report cells first, each labelled with its two coordinates and an empty middle
// column. Then come the tree rows as parent path, label and value, without the first root's own
// node. error is set only when the write fails and a pointer is given.
bool writeFinanceXlsx(const QString &path, const FinanceSummary &summary, QString *error)
{
    QList<QVariantList> rows;
    for (const ReportCell &c : summary.cells)
        rows << QVariantList{QStringLiteral("报表(%1,%2)").arg(c.column).arg(c.row), QString(), c.value};
    for (const SnapshotRow &r : snapshotRows(summary.tree, summary.period))
        rows << QVariantList{r.parentPath, r.label, r.value};
    const XlsxOutcome out = writeXlsx(path, {QStringLiteral("上级"), QStringLiteral("项目"), QStringLiteral("数值")}, rows,
                                      QStringLiteral("营业报表"));
    if (!out.ok && error)
        *error = out.error;
    return out.ok;
}

// The all-cashiers entry always comes first, followed by users whose SR_NAME contains 收银员, in
// SU_ID order.
QStringList financeCashiers(Db &db)
{
    QStringList out{kFinanceAllCashiers};
    out << column0(db, QStringLiteral("SELECT SU_Name FROM SysUser WHERE SR_NAME LIKE '%收银员%' ORDER BY SU_ID"));
    return out;
}

} // namespace lanvira
