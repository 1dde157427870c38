/*
 * Builds the SQL statements behind the business query windows and turns their results into typed
 * list rows. Each builder gathers SQL text and bound values in one SqlParts, then built() packs
 * them with the column captions into a BuiltQuery; runQuery executes it, keeping the first
 * selected column as the row key and converting every other column by its ColumnKind. The totals
 * helpers read a QueryTable that runQuery produced, locating columns by index or caption, so they
 * depend on each builder's column order. The shift list, summary cells and filter-box lists query
 * the Db directly.
 */
#include "queries/businessqueries.h"

#include "access/rolerights.h"
#include "common/timetext.h"
#include "data/catalogue.h"
#include "data/db.h"
#include "reports/sqlfilter.h"

namespace lanvira {
namespace {

using K = ColumnKind;

// Adds an inclusive range on `column`: both ends are bound as dateTimeText strings, so a row
// stamped exactly at `end` is still included.
QString period(SqlParts &p, const QString &column, const QDateTime &start, const QDateTime &end)
{
    return QStringLiteral(" AND %1 >= %2 AND %1 <= %3").arg(column, p.bind(dateTimeText(start)), p.bind(dateTimeText(end)));
}

// A filter entry that isAnyEntry treats as unrestricted adds no condition at all; any other entry
// goes to SqlParts::equalsIfSet.
void equalsUnlessAny(SqlParts &p, const QString &column, const QString &entry)
{
    if (!isAnyEntry(entry))
        p.equalsIfSet(column, entry);
}

// The SQL text and the parameters must come from the same SqlParts, because every bind() call
// records its value in `p.params`.
BuiltQuery built(SqlParts &p, QList<QueryColumn> columns)
{
    return BuiltQuery{p.sql, p.params, std::move(columns)};
}

// The first column of every row as text, in the order the statement returns them; an empty result
// gives an empty list.
QStringList column0(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// The consumption items of a statistics class (代金券 items only under 代金券).
QString itemSet(SqlParts &p, const QString &itemClass)
{
    if (itemClass == kVoucherClass)
        return QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_Name LIKE '%代金券%'");
    QString sql = QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_Name NOT LIKE '%代金券%'");
    if (!isAnyEntry(itemClass))
        sql += QStringLiteral(" AND CM_ClassName = ") + p.bind(itemClass);
    return sql;
}

} // namespace

// The entry is trimmed before both checks, so "  全部 " and a blank string count as unrestricted
// just as "全部" does.
bool isAnyEntry(const QString &entry)
{
    static const QStringList any{anyentry::Operators, anyentry::Cashiers, anyentry::People, anyentry::Classes,
                                 anyentry::Goods,     anyentry::Shifts,   anyentry::All,    anyentry::Tables,
                                 anyentry::AnyPay};
    return entry.trimmed().isEmpty() || any.contains(entry.trimmed());
}

// Each row's value list gets exactly one entry per caption, read from result column i + 1, because
// column 0 becomes the key.
QueryTable runQuery(Db &db, const BuiltQuery &query)
{
    QueryTable t;
    t.columns = query.columns;
    Query q = db.exec(query.sql, query.params);
    while (q.next()) {
        ListRow row;
        row.key = q.value(0);
        for (int i = 0; i < query.columns.size(); ++i) {
            const QVariant v = q.value(i + 1);
            switch (query.columns.at(i).kind) {
            case K::Text:
                // A null text becomes an empty string rather than an invalid QVariant, so views
                // show a blank cell.
                row.values << (v.isNull() ? QVariant(QString()) : QVariant(v.toString()));
                break;
            case K::Number:
            case K::Money:
                row.values << (v.isNull() ? QVariant() : QVariant(v.toDouble()));
                break;
            case K::Date:
                // Only the first 10 characters are parsed, so any time part is dropped; text that
                // does not match kDateFormat yields an invalid QDate.
                row.values << QVariant(QDate::fromString(v.toString().left(10), QString::fromLatin1(kDateFormat)));
                break;
            case K::DateTime: {
                // The first 19 characters are parsed, which drops fractional seconds; when parsing
                // fails, the raw text is kept so the cell is not left empty.
                const QDateTime at = parseDateTimeText(v.toString().left(19));
                row.values << (at.isValid() ? QVariant(at) : QVariant(v.toString()));
                break;
            }
            }
        }
        t.rows << row;
    }
    return t;
}

std::optional<QString> storedReceipt(Db &db, const QString &playId)
{
    Query q = db.exec(QStringLiteral("SELECT P_CashTime, P_Undefined FROM PlayRecord WHERE P_ID = :v1"), {playId});
    // No receipt when the record is missing, when its cash time is blank (the bill is not settled)
    // or when the stored text is empty. Only the cash time is trimmed, so a text made of spaces
    // still counts as a receipt.
    if (!q.next() || q.text(0).trimmed().isEmpty() || q.text(1).isEmpty())
        return std::nullopt;
    return q.text(1);
}

bool mayChooseAnyCashier(Db &db, const QString &role)
{
    // Granted exactly when the role's menu rights allow the business report command.
    return roleMenuRights(db, role).allowsCommand(command::BusinessReport);
}

// ---- recent checkouts

BuiltQuery recentCheckoutsQuery(const CheckoutFilter &f)
{
    // P_ID is selected twice: the first copy is the row key and the second is shown under 小票号.
    // Only settled records (P_State = 1) are listed, newest cash time first, with P_ID breaking
    // ties.
    SqlParts p;
    p.sql = QStringLiteral(
        "SELECT P_ID, P_ID, p_parentid, P_TCName, T_Name, P_StartTime, P_BaseFee, P_GoodsFee, P_ServicesFee, "
        "P_RentFee, P_YS, COALESCE(P_KNKC, 0) + COALESCE(P_XJZF, 0), P_KNKC, P_XJZF, M_ID, p_cashtype, P_FeeType, "
        "P_Bindtablescount, P_CashTime, p_zl, P_PayType, P_Memo FROM PlayRecord WHERE P_State = 1");
    p.sql += period(p, QStringLiteral("P_CashTime"), f.start, f.end);
    equalsUnlessAny(p, QStringLiteral("P_CashOp"), f.cashOperator);
    p.sql += QStringLiteral(" ORDER BY P_CashTime DESC, P_ID DESC");
    return built(p, {{QStringLiteral("小票号")},        {QStringLiteral("并单结账小票")},
                     {QStringLiteral("桌台类型")},      {QStringLiteral("桌台")},
                     {QStringLiteral("开台时间"), K::DateTime}, {QStringLiteral("基础消费"), K::Money},
                     {QStringLiteral("商品类消费"), K::Money},  {QStringLiteral("服务类消费"), K::Money},
                     {QStringLiteral("租赁消费"), K::Money},    {QStringLiteral("应收"), K::Money},
                     {QStringLiteral("实收"), K::Money},        {QStringLiteral("卡内扣除"), K::Money},
                     {QStringLiteral("现金支付"), K::Money},    {QStringLiteral("会员号")},
                     {QStringLiteral("结账类型")},      {QStringLiteral("消费类型")},
                     {QStringLiteral("并单数"), K::Number},     {QStringLiteral("结账时间"), K::DateTime},
                     {QStringLiteral("找零"), K::Money},        {QStringLiteral("结账方式")},
                     {QStringLiteral("备注")}});
}

BuiltQuery checkoutLinesQuery(const QString &playId)
{
    // The same play id is bound twice, so the result holds the record's own lines plus the lines
    // of every record whose p_parentid points at it. Returned lines (state -1) are kept here and
    // shown as 已退货, while ledgerLines leaves them out.
    SqlParts p;
    p.sql = QStringLiteral("SELECT TCD_ID, T_Name, CM_Name, P_Count, P_ConsumerTime, P_ssFee, CASE p_state "
                           "WHEN -1 THEN '已退货' WHEN 0 THEN '已点单' WHEN 1 THEN '已消费' WHEN 2 THEN '已结账' "
                           "WHEN 3 THEN '已结束' ELSE '' END FROM TableConsumerDetail WHERE P_ID = ") +
            p.bind(playId);
    p.sql += QStringLiteral(" OR p_parentid = ") + p.bind(playId) + QStringLiteral(" ORDER BY P_ConsumerTime, TCD_ID");
    return built(p, {{QStringLiteral("消费桌台")},
                     {QStringLiteral("消费品名称")},
                     {QStringLiteral("消费数量"), K::Number},
                     {QStringLiteral("消费时间"), K::DateTime},
                     {QStringLiteral("费用"), K::Money},
                     {QStringLiteral("明细状态")}});
}

QList<ShiftChoice> shiftChoices(Db &db, const QDate &from, const QDate &to, const QString &operatorName)
{
    SqlParts p;
    p.sql = QStringLiteral("SELECT Cr_Jbr, CR_kssj, CR_Jbsj FROM ChangeUserRecord WHERE 1 = 1");
    // The dates become whole days, from 00:00:00 of `from` through 23:59:59 of `to`, matched on
    // the shift start CR_kssj.
    p.sql += period(p, QStringLiteral("CR_kssj"), QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)));
    equalsUnlessAny(p, QStringLiteral("Cr_Jbr"), operatorName);
    p.sql += QStringLiteral(" ORDER BY CR_kssj, cr_Id");
    QList<ShiftChoice> out;
    Query q = db.exec(p.sql, p.params);
    while (q.next()) {
        ShiftChoice c;
        // Only the first 19 characters of each stored time are parsed.
        c.start = parseDateTimeText(q.text(1).left(19));
        c.end = parseDateTimeText(q.text(2).left(19));
        // An end time that does not parse (such as an empty one for a shift still open) leaves
        // `end` invalid, and the text then ends in "现在".
        c.text = QStringLiteral("【") + q.text(0) + QLatin1Char(' ') + q.text(1) + QStringLiteral("--->") +
                 (c.end.isValid() ? q.text(2) : QStringLiteral("现在")) + QStringLiteral("】");
        out << c;
    }
    return out;
}

QList<ReportCell> checkoutSummaryCells(Db &db, const CheckoutFilter &filter, const QDateTime &now)
{
    // The finance figures use the same period and an empty operator when the filter is
    // unrestricted, so they and the checkout sums below always cover the same cashier.
    FinancePeriod fp{filter.start, filter.end, isAnyEntry(filter.cashOperator) ? QString() : filter.cashOperator};
    const FinanceFigures f = financeFigures(db, fp);
    // The checkouts themselves (state 1): their cash, card, merged tables and discounts.
    SqlParts p;
    // Discount per record is receivable minus card minus cash, each null counted as 0. For
    // example, P_YS 100, P_KNKC 30 and P_XJZF 50 give 20; it is summed separately for 免单结账 and
    // 特殊结账 records.
    const QString discount = QStringLiteral("COALESCE(P_YS, 0) - COALESCE(P_KNKC, 0) - COALESCE(P_XJZF, 0)");
    p.sql = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(P_KNKC), 0), COALESCE(SUM(P_XJZF), 0), "
                           "COALESCE(SUM(P_Bindtablescount), 0), "
                           "COALESCE(SUM(CASE WHEN P_DisCountType = '免单结账' THEN %1 ELSE 0 END), 0), "
                           "COALESCE(SUM(CASE WHEN P_DisCountType = '特殊结账' THEN %1 ELSE 0 END), 0) "
                           "FROM PlayRecord WHERE P_State = 1")
                .arg(discount);
    p.sql += period(p, QStringLiteral("P_CashTime"), filter.start, filter.end);
    equalsUnlessAny(p, QStringLiteral("P_CashOp"), filter.cashOperator);
    Query q = db.exec(p.sql, p.params);
    // An aggregate without GROUP BY always returns one row, so next() is not checked; the
    // COALESCEs turn an empty period into zeros.
    q.next();
    const int checkouts = q.integer(0);
    const double card = q.number(1);
    const double cash = q.number(2);
    const int merged = q.integer(3);
    // Recharges are top-ups plus corrections. The cell at (8, 13) adds checkout cash, take-away
    // cash and recharges; for example, 200 + 50 + 100 gives 350.
    const double recharges = f.topUps + f.corrections;
    // Each cell pairs two fixed grid coordinates with a value. Card income includes take-away card
    // sales, while checkout cash and take-away cash get separate cells.
    return {
        {3, 3, dateTimeText(filter.start)},
        {6, 3, dateTimeText(filter.end)},
        {5, 5, f.newCards},
        {5, 11, card + f.takeAwayCard},
        {5, 13, cash},
        {5, 15, f.takeAwayCash},
        {5, 17, recharges},
        {4, 21, checkouts},
        {7, 21, merged},
        {4, 22, f.tableChanges},
        {4, 24, isAnyEntry(filter.cashOperator) ? anyentry::Cashiers : filter.cashOperator},
        {8, 24, dateTimeText(now)},
        {8, 13, cash + f.takeAwayCash + recharges},
        {8, 5, QStringLiteral("免单金额")},
        {8, 7, q.number(4)},
        {8, 9, QStringLiteral("特殊结账金额")},
        {8, 11, q.number(5)},
    };
}

// ---- consumption ledger

BuiltQuery ledgerQuery(const LedgerFilter &f)
{
    SqlParts p;
    // P_ID is both the key and the first shown column. Unlike recentCheckoutsQuery, no state
    // condition is applied, and the period is taken on P_EndTime.
    p.sql = QStringLiteral("SELECT P_ID, P_ID, M_ID, T_Name, P_StartTime, P_CashTime, P_BaseFee, P_GoodsFee, "
                           "P_ServicesFee, P_RentFee, P_TotalFee, P_XJZF, P_PayType, P_FeeType, P_DisCountType, "
                           "P_CashOp, p_parentid, p_cashtype, p_zl, P_Memo FROM PlayRecord WHERE 1 = 1");
    p.sql += period(p, QStringLiteral("P_EndTime"), f.start, f.end);
    equalsUnlessAny(p, QStringLiteral("M_Class"), f.memberClass);
    equalsUnlessAny(p, QStringLiteral("P_CashOp"), f.cashOperator);
    switch (f.kind) {
    case SlipKind::CheckedOut:
        p.sql += QStringLiteral(" AND P_CashTime IS NOT NULL AND P_CashTime <> ''");
        break;
    case SlipKind::Merged:
        // A merged slip is one whose p_parentid is non-null and neither '0' nor empty.
        p.sql += QStringLiteral(" AND p_parentid IS NOT NULL AND p_parentid <> '0' AND p_parentid <> ''");
        break;
    case SlipKind::Special:
        p.sql += QStringLiteral(" AND P_DisCountType = '特殊结账'");
        break;
    case SlipKind::Free:
        p.sql += QStringLiteral(" AND P_DisCountType = '免单结账'");
        break;
    }
    const QString text = f.text.trimmed();
    // The search text matches when any one of the columns contains it. Text columns are matched
    // directly; fee and play-time columns are matched through numberAsText, so typing "12" also
    // finds a fee of 112.
    if (!text.isEmpty()) {
        QStringList any;
        for (const QString &c : {QStringLiteral("M_ID"), QStringLiteral("P_ID"), QStringLiteral("P_TCName"),
                                 QStringLiteral("T_Name")})
            any << containsClause(p, c, text);
        for (const QString &c : {QStringLiteral("P_BaseFee"), QStringLiteral("P_GoodsFee"),
                                 QStringLiteral("P_ServicesFee"), QStringLiteral("P_RentFee"),
                                 QStringLiteral("P_TotalFee"), QStringLiteral("P_TotalPlayTime")})
            any << containsClause(p, numberAsText(c), text);
        p.sql += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    p.sql += QStringLiteral(" ORDER BY P_CashTime, P_ID");
    return built(p, {{QStringLiteral("小票号")},          {QStringLiteral("会员卡号")},
                     {QStringLiteral("桌台号")},          {QStringLiteral("开始时间"), K::DateTime},
                     {QStringLiteral("结账时间"), K::DateTime}, {QStringLiteral("基础台费"), K::Money},
                     {QStringLiteral("商品费用"), K::Money},    {QStringLiteral("服务费用"), K::Money},
                     {QStringLiteral("租赁费用"), K::Money},    {QStringLiteral("总消费"), K::Money},
                     {QStringLiteral("现金支付"), K::Money},    {QStringLiteral("结账方式")},
                     {QStringLiteral("消费方式")},        {QStringLiteral("优惠方案")},
                     {QStringLiteral("操作员")},          {QStringLiteral("结账小票")},
                     {QStringLiteral("结账类型")},        {QStringLiteral("找零"), K::Money},
                     {QStringLiteral("备注")}});
}

QueryTable ledgerLines(Db &db, const QString &playId, int view)
{
    SqlParts p;
    p.sql = QStringLiteral("SELECT d.TCD_ID, d.P_ID, d.T_Name, d.CM_Name, d.P_ConsumerTime, d.P_Count, d.P_ssFee, "
                           "CASE WHEN d.P_ISBaseFee <> 0 THEN '基础收费' ELSE '非基础收费' END, CASE d.p_state "
                           "WHEN 0 THEN '已点单' WHEN 1 THEN '已消费' WHEN 2 THEN '已结账' WHEN 3 THEN '已结束' ELSE '' "
                           "END FROM TableConsumerDetail d LEFT JOIN Consumer c ON c.CM_Name = d.CM_Name WHERE "
                           "(d.P_ID = ") +
            p.bind(playId) + QStringLiteral(" OR d.p_parentid = ") + p.bind(playId) +
            QStringLiteral(") AND d.p_state <> -1");
    // Indexed by view: 2, 3 and 4 pick the goods, service and rental classes; the two leading
    // empty entries are never bound.
    static const QStringList classes{QString(), QString(), QStringLiteral("消费类商品"), QStringLiteral("服务类商品"),
                                     QStringLiteral("租赁类商品")};
    // View 1 keeps only base-fee lines. Views 0 and anything outside 1..4 add no filter, so every
    // non-returned line is shown.
    if (view == 1)
        p.sql += QStringLiteral(" AND d.P_ISBaseFee <> 0");
    else if (view >= 2 && view <= 4)
        p.sql += QStringLiteral(" AND c.CM_ClassName = ") + p.bind(classes.at(view));
    p.sql += QStringLiteral(" ORDER BY d.P_ConsumerTime, d.TCD_ID");
    QueryTable t = runQuery(db, built(p, {{QStringLiteral("小票号")},
                                          {QStringLiteral("桌台号")},
                                          {QStringLiteral("消费品")},
                                          {QStringLiteral("消费时间"), K::DateTime},
                                          {QStringLiteral("数量"), K::Number},
                                          {QStringLiteral("费用"), K::Money},
                                          {QStringLiteral("收费类型")},
                                          {QStringLiteral("状态")}}));
    // Sums value indices 4 (数量) and 5 (费用); a null cell counts as 0.
    double count = 0;
    double fee = 0;
    for (const ListRow &r : t.rows) {
        count += r.values.at(4).toDouble();
        fee += r.values.at(5).toDouble();
    }
    // The total row has a null key, so a view can tell it apart from real lines.
    t.rows << ListRow{QVariant(), {QStringLiteral("合计："), QString(), QString(), QVariant(), count, fee, QString(),
                                   QString()}};
    return t;
}

// ---- item sales

BuiltQuery itemSalesQuery(const ItemSalesFilter &f)
{
    SqlParts p;
    // Produces either the aliased five-column form used inside UNION ALL and grouping, or the
    // detail form. Each call binds its period and item class into the `p` it is given, so every
    // part must go into that same `p`.
    const auto tablePart = [&f](SqlParts &p, bool forUnion) {
        QString sql = forUnion ? QStringLiteral("SELECT d.P_ID AS slip, pr.M_ID AS card, d.CM_Name AS name, "
                                                "d.P_Count AS qty, d.P_ssFee AS amount, d.p_tce AS tce, "
                                                "d.P_ConsumerTime AS moment ")
                               : QStringLiteral("SELECT d.TCD_ID, d.P_ID, pr.M_ID, d.CM_Name, d.T_Name, d.P_Count, "
                                                "d.P_ssFee, d.P_ConsumerTime, pr.P_Oprationer, d.p_tce, d.P_Tcr ");
        // Only lines in state 1 or above (consumed, settled or ended) count as sales; ordered-only
        // and returned lines are excluded.
        sql += QStringLiteral("FROM TableConsumerDetail d JOIN PlayRecord pr ON pr.P_ID = d.P_ID WHERE d.p_state >= 1");
        sql += period(p, QStringLiteral("d.P_ConsumerTime"), f.start, f.end);
        sql += QStringLiteral(" AND d.CM_Name IN (") + itemSet(p, f.itemClass) + QLatin1Char(')');
        if (!isAnyEntry(f.operatorName))
            sql += QStringLiteral(" AND pr.P_Oprationer = ") + p.bind(f.operatorName);
        return sql;
    };
    const auto takeAwayPart = [&f](SqlParts &p, bool forUnion) {
        QString sql = forUnion ? QStringLiteral("SELECT OS_ID AS slip, OS_MID AS card, CM_Name AS name, "
                                                "OS_SaleCount AS qty, OS_Fee AS amount, OS_TCE AS tce, OS_Time AS moment ")
                               : QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_Fee, OS_Time, "
                                                "OS_TCR, OS_TCE ");
        // Take-away rows count only when their state is not negative and the sale count is
        // positive.
        sql += QStringLiteral("FROM OutSaleRecord WHERE OS_State >= 0 AND OS_SaleCount > 0");
        sql += period(p, QStringLiteral("OS_Time"), f.start, f.end);
        sql += QStringLiteral(" AND CM_Name IN (") + itemSet(p, f.itemClass) + QLatin1Char(')');
        if (!isAnyEntry(f.operatorName))
            sql += QStringLiteral(" AND OS_OP = ") + p.bind(f.operatorName);
        return sql;
    };
    const QList<QueryColumn> groupedColumns{{QStringLiteral("消费项目名称")},
                                            {QStringLiteral("消费数量"), K::Number},
                                            {QStringLiteral("金额"), K::Money},
                                            {QStringLiteral("提成金额"), K::Money}};
    switch (f.source) {
    case SaleSource::Table:
        if (f.grouped) {
            // `name` is selected twice: the first copy is the group key and the second is shown.
            p.sql = QStringLiteral("SELECT name, name, SUM(qty), SUM(amount), SUM(tce) FROM (") + tablePart(p, true) +
                    QStringLiteral(") s GROUP BY name ORDER BY name");
            return built(p, groupedColumns);
        }
        p.sql = tablePart(p, false) + QStringLiteral(" ORDER BY d.P_ConsumerTime, d.TCD_ID");
        return built(p, {{QStringLiteral("小票号")},
                         {QStringLiteral("会员卡号")},
                         {QStringLiteral("消费项目名称")},
                         {QStringLiteral("消费桌台")},
                         {QStringLiteral("消费数量"), K::Number},
                         {QStringLiteral("金额"), K::Money},
                         {QStringLiteral("消费时间"), K::DateTime},
                         {QStringLiteral("操作员")},
                         {QStringLiteral("提成金额"), K::Money},
                         {QStringLiteral("提成人")}});
    case SaleSource::TakeAway:
        if (f.grouped) {
            p.sql = QStringLiteral("SELECT name, name, SUM(qty), SUM(amount), SUM(tce) FROM (") +
                    takeAwayPart(p, true) + QStringLiteral(") s GROUP BY name ORDER BY name");
            return built(p, groupedColumns);
        }
        p.sql = takeAwayPart(p, false) + QStringLiteral(" ORDER BY OS_Time, OSR_ID");
        return built(p, {{QStringLiteral("小票号")},
                         {QStringLiteral("消费项目名称")},
                         {QStringLiteral("消费数量"), K::Number},
                         {QStringLiteral("金额"), K::Money},
                         {QStringLiteral("消费时间"), K::DateTime},
                         {QStringLiteral("提成人")},
                         {QStringLiteral("提成金额"), K::Money}});
    case SaleSource::All:
        break;
    }
    // Both parts bind into `p` one after the other, so the parameter list follows their order in
    // the UNION text.
    const QString both = tablePart(p, true) + QStringLiteral(" UNION ALL ") + takeAwayPart(p, true);
    if (f.grouped) {
        p.sql = QStringLiteral("SELECT name, name, SUM(qty), SUM(amount), SUM(tce) FROM (") + both +
                QStringLiteral(") s GROUP BY name ORDER BY name");
        return built(p, {{QStringLiteral("商品名称")},
                         {QStringLiteral("消费数量"), K::Number},
                         {QStringLiteral("消费金额"), K::Money},
                         {QStringLiteral("提成金额"), K::Money}});
    }
    // The union's rows are sorted by time and then slip, so table and take-away sales interleave.
    p.sql = QStringLiteral("SELECT slip, slip, card, name, qty, amount, tce, moment FROM (") + both +
            QStringLiteral(") s ORDER BY moment, slip");
    return built(p, {{QStringLiteral("小票号")},
                     {QStringLiteral("会员卡号")},
                     {QStringLiteral("商品名称")},
                     {QStringLiteral("消费数量"), K::Number},
                     {QStringLiteral("消费金额"), K::Money},
                     {QStringLiteral("提成金额"), K::Money},
                     {QStringLiteral("消费时间"), K::DateTime}});
}

QString itemSalesTotals(const QueryTable &t)
{
    // Columns are located by caption rather than by position, so one function serves every layout
    // itemSalesQuery can produce; a caption that is missing leaves its index at -1, and that sum
    // stays 0.
    int qty = -1, amount = -1, tce = -1;
    for (int i = 0; i < t.columns.size(); ++i) {
        const QString &c = t.columns.at(i).caption;
        if (c == QStringLiteral("消费数量"))
            qty = i;
        else if (c == QStringLiteral("金额") || c == QStringLiteral("消费金额"))
            amount = i;
        else if (c == QStringLiteral("提成金额"))
            tce = i;
    }
    double q = 0, a = 0, c = 0;
    for (const ListRow &r : t.rows) {
        // `value()` returns an invalid QVariant when an index is out of range, which counts as 0.
        // For example, quantities of 2 and 3 make the quantity sum 5.
        q += qty >= 0 ? r.values.value(qty).toDouble() : 0;
        a += amount >= 0 ? r.values.value(amount).toDouble() : 0;
        c += tce >= 0 ? r.values.value(tce).toDouble() : 0;
    }
    return QStringLiteral("数量合计：") + shortestNumberText(q) + QStringLiteral("  金额合计：") + shortestNumberText(a) +
           QStringLiteral(" 元") + QStringLiteral("  提成合计：") + shortestNumberText(c) + QStringLiteral(" 元");
}

// ---- take-away

BuiltQuery takeAwayQuery(const TakeAwayFilter &f)
{
    SqlParts p;
    p.sql = QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, OS_OP FROM "
                           "OutSaleRecord WHERE OS_State >= 0");
    p.sql += period(p, QStringLiteral("OS_Time"), f.start, f.end);
    // The goods class is matched through the Goods table's GC_Name, not through the consumption
    // class.
    if (!isAnyEntry(f.goodsClass))
        p.sql += QStringLiteral(" AND CM_Name IN (SELECT G_Name FROM Goods WHERE GC_Name = ") + p.bind(f.goodsClass) +
                 QLatin1Char(')');
    // Only 现金 (no card number) and 卡结 (a card number) filter; any other value, including 所有,
    // restricts nothing, and isAnyEntry is not used here.
    if (f.payKind == QStringLiteral("现金"))
        p.sql += QStringLiteral(" AND (OS_MID IS NULL OR OS_MID = '')");
    else if (f.payKind == QStringLiteral("卡结"))
        p.sql += QStringLiteral(" AND OS_MID IS NOT NULL AND OS_MID <> ''");
    equalsUnlessAny(p, QStringLiteral("OS_OP"), f.seller);
    equalsUnlessAny(p, QStringLiteral("os_sfr"), f.charger);
    p.sql += QStringLiteral(" ORDER BY OS_Time DESC, OSR_ID DESC");
    return built(p, {{QStringLiteral("外卖流水号")},
                     {QStringLiteral("商品名称")},
                     {QStringLiteral("销售数量"), K::Number},
                     {QStringLiteral("销售价格"), K::Money},
                     {QStringLiteral("销售金额"), K::Money},
                     {QStringLiteral("销售时间"), K::DateTime},
                     {QStringLiteral("销售人员")}});
}

double takeAwayTotal(const QueryTable &table)
{
    double sum = 0;
    // Index 4 is 销售金额 in takeAwayQuery's column order; changing that order changes what gets
    // summed.
    for (const ListRow &r : table.rows)
        sum += r.values.value(4).toDouble();
    return sum;
}

// ---- member and table changes

BuiltQuery memberChangesQuery(bool before, ModifyRange range, const QDateTime &now)
{
    SqlParts p;
    // The table name comes from a fixed choice between two names, so nothing from input is spliced
    // into the SQL.
    p.sql = QStringLiteral("SELECT M_id, M_id, M_Name, MC_MemberClass, M_Borndate, M_tel, M_YE, M_XFZE, M_JF, "
                           "M_Mindate, M_MaxDate, M_State, M_RecordDate, M_Recorder FROM ") +
            (before ? QStringLiteral("ModifyBefore") : QStringLiteral("ModifyAfter")) + QStringLiteral(" WHERE 1 = 1");
    // Week reaches 7 days back from `now` and Month reaches 30 days back; All adds no date
    // condition.
    if (range != ModifyRange::All)
        p.sql += QStringLiteral(" AND M_RecordDate >= ") +
                 p.bind(dateTimeText(now.addDays(range == ModifyRange::Week ? -7 : -30)));
    p.sql += QStringLiteral(" ORDER BY M_RecordDate DESC, M_id");
    return built(p, {{QStringLiteral("会员编号")},   {QStringLiteral("会员姓名")},
                     {QStringLiteral("会员类别")},   {QStringLiteral("出生日期"), K::Date},
                     {QStringLiteral("电话")},       {QStringLiteral("余额"), K::Money},
                     {QStringLiteral("消费总额"), K::Money}, {QStringLiteral("积分"), K::Number},
                     {QStringLiteral("有效开始日期"), K::Date}, {QStringLiteral("有效终止日期"), K::Date},
                     {QStringLiteral("卡状态")},     {QStringLiteral("登记日期"), K::DateTime},
                     {QStringLiteral("登记人")}});
}

BuiltQuery tableChangesQuery(const TableChangeFilter &f)
{
    SqlParts p;
    // P_NewId serves as the key and is also shown as 新小票号. The dates are widened to whole days by
    // dayStartText and dayEndText.
    p.sql = QStringLiteral("SELECT P_NewId, P_oldid, P_NewId, OldTable, NewTable, ChangeType, ChangeTime, OP FROM "
                           "ChangeTableRecord WHERE ChangeTime >= ") +
            p.bind(dayStartText(f.from)) + QStringLiteral(" AND ChangeTime <= ") + p.bind(dayEndText(f.to));
    equalsUnlessAny(p, QStringLiteral("OldTable"), f.oldTable);
    equalsUnlessAny(p, QStringLiteral("NewTable"), f.newTable);
    p.sql += QStringLiteral(" ORDER BY ChangeTime DESC");
    return built(p, {{QStringLiteral("原小票号")},
                     {QStringLiteral("新小票号")},
                     {QStringLiteral("旧桌台")},
                     {QStringLiteral("新桌台")},
                     {QStringLiteral("换台类型")},
                     {QStringLiteral("换台时间"), K::DateTime},
                     {QStringLiteral("换台操作员")}});
}

QString tableChangesExportTitle(const TableChangeFilter &f)
{
    // The raw filter entries are used, so an unrestricted box appears in the title as its own text
    // (for example 所有桌台).
    return QStringLiteral("换台信息列表___") + f.oldTable + QStringLiteral("---->") + f.newTable + QLatin1Char('(') +
           dateText(f.from) + QStringLiteral("---") + dateText(f.to) + QLatin1Char(')');
}

// ---- filter lists

QStringList namesOfRoles(Db &db, const QStringList &roles)
{
    SqlParts p;
    // One placeholder is bound per role and joined into the IN list; user names come back in SU_ID
    // order.
    QStringList marks;
    for (const QString &r : roles)
        marks << p.bind(r);
    return column0(db,
                   QStringLiteral("SELECT SU_Name FROM SysUser WHERE SR_NAME IN (%1) ORDER BY SU_ID")
                       .arg(marks.join(QStringLiteral(", "))),
                   p.params);
}

QStringList consumerClassNames(Db &db)
{
    // Ordered by the class's display index first and then by name.
    return column0(db, QStringLiteral("SELECT cm_ClassName FROM ConsumerClass ORDER BY CM_showindex, cm_ClassName"));
}

QStringList goodsClassNames(Db &db)
{
    // Distinct class names that are not null, taken from the goods themselves.
    return column0(db, QStringLiteral("SELECT DISTINCT GC_Name FROM Goods WHERE GC_Name IS NOT NULL ORDER BY GC_Name"));
}

QStringList tableNames(Db &db)
{
    // Table names in T_No order.
    return column0(db, QStringLiteral("SELECT T_Name FROM TableInf ORDER BY T_No"));
}

} // namespace lanvira
