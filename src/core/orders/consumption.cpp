// The consumption panel's lists and the commission persons of lines.
#include "orders/consumption.h"

#include "billing/classfee.h"
#include "billing/feeclasses.h"
#include "billing/playloader.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "goods/goodsoutcome.h"
#include "tables/tablestate.h"

#include <QHash>

namespace lanvira {
namespace {

// The column order is fixed: `goodsFrom` reads these columns by position 0–9.
const QString kGoodsColumns = QStringLiteral("CM_Name, CM_Unit, CM_CountUnit, CM_Fee, CM_OutSalePrice, CM_FeeType, "
                                             "CM_TC_Role, CM_TC_Employee, CM_ISShare, CM_ShortName");

OrderGoods goodsFrom(const Query &q)
{
    OrderGoods g;
    g.name = q.text(0);
    g.unit = q.text(1);
    g.countUnit = q.number(2);
    g.price = q.number(3);
    g.takeAwayPrice = q.number(4);
    // A stored fee type of 1 stays 1. Any other value, null included, becomes 2.
    g.feeType = q.value(5).toInt() == 1 ? 1 : 2;
    g.role = q.text(6);
    g.person = q.text(7);
    g.bundle = q.value(8).toInt() != 0;
    g.shortName = q.text(9);
    return g;
}

// Worked example: fee 37.5 at 10 percent gives 3.75, rounded to two decimals.
double commissionOf(double fee, double percent)
{
    return roundMoney(fee * percent / 100, 2);
}

} // namespace

// Lists the top-level goods classes linked to this table class, skipping the base-fee class, in
// display order.
QStringList orderTabs(Db &db, const QString &tableClass)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT c.cm_ClassName FROM ConsumerClass c WHERE c.CM_Level = 1 AND "
                                     "c.cm_ClassName <> :v1 AND EXISTS (SELECT 1 FROM TableClassConsumerInf t WHERE "
                                     "t.TC_Name = :v2 AND t.CM_ClassName = c.cm_ClassName) ORDER BY c.CM_showindex"),
                      {kBaseFeeClass, tableClass});
    while (q.next())
        out << q.text(0);
    return out;
}

QString OrderGoods::feeTypeText() const
{
    return feeType == 1 ? QStringLiteral("计量") : QStringLiteral("计时");
}

std::vector<OrderGoods> orderGoods(Db &db, const QString &className)
{
    std::vector<OrderGoods> out;
    Query q = db.exec(QStringLiteral("SELECT ") + kGoodsColumns +
                          QStringLiteral(" FROM Consumer WHERE CM_ClassName = :v1 ORDER BY CM_ShortName, CM_Name"),
                      {className});
    while (q.next())
        out.push_back(goodsFrom(q));
    return out;
}

// Matches text anywhere in the short name or the name. It needs stock at this bar when the station
// keeps its own stock, otherwise stock anywhere. It always excludes bundles.
std::vector<OrderGoods> batchGoods(Db &db, const QString &text, const QString &bar, bool stationKeepsStock)
{
    const QString like = QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    const QString stock = stationKeepsStock
                              ? QStringLiteral("EXISTS (SELECT 1 FROM Bar_Stocks s WHERE s.s_gn = c.CM_Name AND "
                                               "s.bar_name = :v3)")
                              : QStringLiteral("EXISTS (SELECT 1 FROM Stocks s WHERE s.s_gn = c.CM_Name)");
    // Placeholders are bound by position. With station stock, `bar` is `:v3` and the bundle flag
    // `:v4`; without it, the bundle flag is `:v3`.
    QVariantList params{like, like};
    if (stationKeepsStock)
        params << bar;
    params << false;
    const QString bundleParam = stationKeepsStock ? QStringLiteral(":v4") : QStringLiteral(":v3");
    std::vector<OrderGoods> out;
    Query q = db.exec(QStringLiteral("SELECT ") + kGoodsColumns +
                          QStringLiteral(" FROM Consumer c WHERE (c.CM_ShortName LIKE :v1 OR c.CM_Name LIKE :v2) AND ") +
                          stock + QStringLiteral(" AND c.CM_ISShare = ") + bundleParam +
                          QStringLiteral(" ORDER BY c.CM_ShortName, c.CM_Name"),
                      params);
    // Keeps only the first row of each name in sort order, so goods with several stock rows appear
    // once.
    QStringList seen;
    while (q.next()) {
        OrderGoods g = goodsFrom(q);
        if (seen.contains(g.name))
            continue;
        seen << g.name;
        out.push_back(std::move(g));
    }
    return out;
}

// Prices the bill first and then lists its lines. A pricing failure sets the error, but the stored
// lines are still listed.
DetailList detailList(Db &db, const Tariff &tariff, const DetailRequest &request)
{
    DetailList out;
    // The fee of every line as the engine prices the record now, under the shown plan.
    QHash<qint64, LineFee> priced;
    const std::vector<LoadedPlayRecord> records = loadPlayRecords(db, {request.playId});
    if (!records.empty()) {
        const LoadedPlayRecord &record = records.front();
        // An empty requested plan falls back to the bill's own plan.
        const QString plan = request.plan.isEmpty() ? record.header.plan : request.plan;
        const PlayRecordFees fees = pricePlayRecordFees(tariff, record, plan, false, 2, request.now);
        if (!fees.ok) {
            out.ok = false;
            out.error = fees.error;
        }
        for (const ClassFee &c : fees.classes)
            for (const LineFee &l : c.lines)
                priced.insert(l.id, l);
    }

    // Carried (2) and deleted (-1) lines are left out here; carried ones are listed separately
    // below.
    Query q = db.exec(QStringLiteral("SELECT d.TCD_ID, d.CM_Name, d.P_Count, d.P_ConsumerTime, c.CM_ClassName, "
                                     "d.p_state, d.P_Fee, c.CM_TC_Point, d.P_Tcr, c.CM_FeeType, c.CM_ISShare "
                                     "FROM TableConsumerDetail d JOIN Consumer c ON c.CM_Name = d.CM_Name "
                                     "WHERE d.P_ID = :v1 AND d.p_state <> 2 AND d.p_state <> -1 ORDER BY d.TCD_ID"),
                      {request.playId});
    while (q.next()) {
        DetailLine l;
        l.id = q.value(0).toLongLong();
        l.goods = q.text(1);
        l.count = q.number(2);
        l.orderedAt = q.text(3);
        l.className = q.text(4);
        l.state = q.value(5).toInt();
        l.person = q.text(8);
        l.feeType = q.value(9).toInt() == 1 ? 1 : 2;
        l.bundle = q.value(10).toInt() != 0;
        // A state-3 line shows its stored fee, and a state-0 line keeps its default fee. Any other
        // line uses the fee just priced, or 0 when the pricing has no entry for it.
        if (l.state == 3) {
            l.fee = q.number(6);
        } else if (l.state != 0) {
            const auto it = priced.constFind(l.id);
            // Still within its free minutes: not charged, not shown.
            if (it != priced.constEnd() && !it->charged)
                continue;
            l.fee = it != priced.constEnd() ? it->fee : 0.0;
        }
        l.fee = roundMoney(l.fee, 2);
        // The goods' commission point is taken as a percent of the rounded fee.
        l.commission = commissionOf(l.fee, q.number(7));
        out.lines.push_back(std::move(l));
    }
    // The first query is finished before the second runs on the same connection.
    q.raw().finish();

    // Lines carried into this bill from earlier bills (parent is this bill, state 1 or higher)
    // show the fee stored at the move. They are marked as carried and get no commission.
    Query carried = db.exec(QStringLiteral("SELECT d.TCD_ID, d.CM_Name, d.P_Count, d.P_ssFee, d.P_ConsumerTime, "
                                           "c.CM_ClassName, d.p_state, d.P_Tcr, c.CM_FeeType FROM TableConsumerDetail d "
                                           "JOIN Consumer c ON c.CM_Name = d.CM_Name WHERE d.p_parentid = :v1 AND "
                                           "d.p_state >= 1 ORDER BY d.TCD_ID"),
                            {request.playId});
    while (carried.next()) {
        DetailLine l;
        l.id = carried.value(0).toLongLong();
        l.goods = carried.text(1);
        l.count = carried.number(2);
        l.fee = roundMoney(carried.number(3), 2);
        l.orderedAt = carried.text(4);
        l.className = carried.text(5);
        l.state = carried.value(6).toInt();
        l.person = carried.text(7);
        l.feeType = carried.value(8).toInt() == 1 ? 1 : 2;
        l.carried = true;
        out.lines.push_back(std::move(l));
    }
    return out;
}

// Sums the counts of state-1 lines per goods class and item.
std::vector<MergedLine> mergedList(Db &db, const QString &playId)
{
    std::vector<MergedLine> out;
    Query q = db.exec(QStringLiteral("SELECT c.CM_ClassName, d.CM_Name, SUM(d.P_Count) FROM TableConsumerDetail d "
                                     "JOIN Consumer c ON c.CM_Name = d.CM_Name WHERE d.P_ID = :v1 AND d.p_state = 1 "
                                     "GROUP BY c.CM_ClassName, d.CM_Name ORDER BY c.CM_ClassName, d.CM_Name"),
                      {playId});
    while (q.next())
        out.push_back({q.text(0), q.text(1), q.number(2)});
    return out;
}

std::vector<std::pair<QString, QString>> overviewRows(const OverviewInput &in)
{
    std::vector<std::pair<QString, QString>> out;
    out.emplace_back(QStringLiteral("桌台名称："), in.table);
    out.emplace_back(QStringLiteral("桌台类别："), in.tableClass);
    out.emplace_back(QStringLiteral("开台会员号："), in.memberCard);
    out.emplace_back(QStringLiteral("开台时间："), in.startTime);
    out.emplace_back(QStringLiteral("消费时长："), in.playedTime);
    QString amount;
    // The amount is shown only when all five values are present. If the four parts don't add up to
    // the total, a minimum-charge marker is appended; for example parts of 80 and a total of 100
    // show "100" with the marker.
    if (in.baseFee && in.goodsFee && in.servicesFee && in.rentFee && in.total) {
        amount = goods::numberText(*in.total);
        const double parts = *in.baseFee + *in.goodsFee + *in.servicesFee + *in.rentFee;
        if (!moneyEqual(parts, *in.total))
            amount += QStringLiteral(" (最低消费) ");
    }
    out.emplace_back(QStringLiteral("消费金额："), amount);
    return out;
}

// Lists items that carry a commission point, still have no person ("0"), and are neither carried
// nor deleted.
QStringList commissionGoods(Db &db, const QString &playId)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT d.CM_Name FROM TableConsumerDetail d JOIN Consumer c ON "
                                     "c.CM_Name = d.CM_Name WHERE d.P_ID = :v1 AND d.p_state <> -1 AND d.p_state <> 2 "
                                     "AND c.CM_TC_Point <> 0 AND d.P_Tcr = '0' ORDER BY d.CM_Name"),
                      {playId});
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList commissionPersons(Db &db, bool allRoles)
{
    // The first entry is an empty name, so a person can be left unchosen.
    QStringList out{QString()};
    Query q = allRoles ? db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE su_ty IS NULL OR su_ty <> 1 "
                                                "ORDER BY SU_ID"))
                       : db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE (su_ty IS NULL OR su_ty <> 1) AND "
                                                "SR_NAME = :v1 ORDER BY SU_ID"),
                                 {QStringLiteral("服务员")});
    while (q.next())
        out << q.text(0);
    return out;
}

// Rows with blank goods are ignored. Each other row needs a person, and also an order time when it
// has no line id. No usable row at all gives the no-goods message.
QString commissionRowsProblem(const std::vector<CommissionRow> &rows)
{
    bool any = false;
    for (const CommissionRow &r : rows) {
        if (r.goods.trimmed().isEmpty())
            continue;
        any = true;
        if ((r.lineId == 0 && r.orderedAt.trimmed().isEmpty()) || r.person.trimmed().isEmpty())
            return commissionpersonmsg::Incomplete;
    }
    return any ? QString() : commissionpersonmsg::NoGoods;
}

CommissionOutcome assignCommission(Db &db, const Clock &clock, const QString &playId,
                                   const std::vector<CommissionRow> &rows, const QString &operatorName)
{
    CommissionOutcome out;
    out.message = commissionRowsProblem(rows);
    if (!out.message.isEmpty())
        return out;
    std::vector<CommissionRow> chosen;
    for (const CommissionRow &r : rows)
        if (!r.goods.trimmed().isEmpty())
            chosen.push_back(r);
    try {
        Transaction tx(db);
        // The no-op update succeeds only while the bill is still open. Returning here skips the
        // commit.
        if (db.execute(QStringLiteral("UPDATE PlayRecord SET P_State = P_State WHERE P_ID = :v1 AND P_State = 0"),
                       {playId}) != 1) {
            out.message = kStateChangedMessage;
            return out;
        }
        for (const CommissionRow &r : chosen) {
            const QString person = r.person.trimmed();
            // A row with a line id targets that one line. Without one, it targets every matching
            // line of the goods at that order time. `linesSet` adds up the rows actually changed.
            out.linesSet += r.lineId != 0
                                ? db.execute(QStringLiteral("UPDATE TableConsumerDetail SET P_Tcr = :v1 WHERE "
                                                            "TCD_ID = :v2 AND P_ID = :v3 AND CM_Name = :v4 AND "
                                                            "p_state <> -1 AND p_state <> 2"),
                                             {person, r.lineId, playId, r.goods})
                                : db.execute(QStringLiteral("UPDATE TableConsumerDetail SET P_Tcr = :v1 WHERE "
                                                            "P_ID = :v2 AND CM_Name = :v3 AND P_ConsumerTime = :v4 AND "
                                                            "p_state <> -1 AND p_state <> 2"),
                                             {person, playId, r.goods, parseDateTimeText(r.orderedAt.trimmed())});
        }
        writeSysLog(db, clock, operatorName,
                    QStringLiteral("设置提成人：") + playId + QStringLiteral(" 共") + QString::number(out.linesSet) +
                        QStringLiteral("项"));
        tx.commit();
    } catch (const DbError &e) {
        out.message = e.message();
        return out;
    }
    out.ok = true;
    out.message = commissionpersonmsg::Done;
    return out;
}

} // namespace lanvira
