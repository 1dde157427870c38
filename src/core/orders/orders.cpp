// Ordering one item and ending a timed service.
#include "orders/orders.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/db.h"
#include "goods/goodsoutcome.h"
#include "stock/stock.h"
#include "tables/boardentry.h"
#include "tables/tablestate.h"

#include <cmath>
#include <limits>
#include <optional>

namespace lanvira {
namespace {

const QString kNone = QStringLiteral("无");

OrderOutcome refuse(const QString &message)
{
    OrderOutcome o;
    o.message = message;
    return o;
}

// Takes the bill's row lock and confirms it is still open: a checkout committing meanwhile
// either waits for this transaction or has already closed the bill.
bool lockOpenBill(Db &db, const QString &playId, const QString &table)
{
    // The self-assignment changes nothing but counts the row: the result is 1 only when the record
    // exists at this table with P_State 0, so a record at another table or already closed returns
    // false.
    return db.execute(QStringLiteral("UPDATE PlayRecord SET P_State = P_State WHERE P_ID = :v1 AND T_Name = :v2 AND "
                                     "P_State = 0"),
                      {playId, table}) == 1;
}

bool hasBarStockRow(Db &db, const QString &bar, const QString &goods, bool bundle)
{
    // For a bundle the bar counts as keeping it when it has a stock row for any component listed
    // in BindSaleInf; for a plain item the item's own row is needed.
    if (bundle)
        return db.scalar(QStringLiteral("SELECT 1 FROM Bar_Stocks s JOIN BindSaleInf b ON b.Bind_cm_name = s.s_gn "
                                        "WHERE b.cm_name = :v1 AND s.bar_name = :v2"),
                         {goods, bar})
            .isValid();
    return db.scalar(QStringLiteral("SELECT 1 FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, bar})
        .isValid();
}


// What every order at a table checks first: the order right, the selling setting, then
// inside the caller's transaction the bill still open at this table, the opener's hand-over
// and the deposit rule. Returns the refusal, empty when the order may go on.
QString checkOrderGuards(Db &db, const OrderRequest &r, const QString &noSellMessage)
{
    // The checks that read no data come first, so these refusals are returned before the bill row
    // is locked.
    if (!grantsItem(r.permittedItems, QStringLiteral("开台")))
        return ordermsg::NoOrderRight;
    if (!r.cashierMaySell)
        return noSellMessage;
    // The bill is locked before the opener is read, so the hand-over check sees the opener as it
    // stands under this lock.
    if (!lockOpenBill(db, r.playId, r.table))
        return kStateChangedMessage;
    const QString opener =
        db.scalar(QStringLiteral("SELECT P_Oprationer FROM PlayRecord WHERE P_ID = :v1"), {r.playId}).toString();
    if (!handOverFormAllows(db, opener, {r.operatorName, r.permittedItems, r.station, r.operateOthersTables}, true))
        return kNotYourTableMessage;
    // A warning record whose description contains both 押金 and 结账 blocks ordering unless the
    // request allows deposit tables to order.
    if (!r.depositTablesMayOrder &&
        db.scalar(QStringLiteral("SELECT 1 FROM WarningRecord WHERE p_id = :v1 AND WR_dis LIKE :v2 AND "
                                 "WR_dis LIKE :v3"),
                  {r.playId, QStringLiteral("%押金%"), QStringLiteral("%结账%")})
            .isValid())
        return ordermsg::DepositAutoCheckout;
    return {};
}

std::optional<OrderLine> readLine(Db &db, const QString &playId, qint64 lineId)
{
    // Only non-base-fee lines of this record are read; a line of another record or the table-time
    // line gives nullopt.
    Query q = db.exec(QStringLiteral("SELECT d.TCD_ID, d.P_ID, d.T_Name, d.CM_Name, d.P_Count, c.CM_FeeType, d.p_state, "
                                     "c.CM_ISShare, d.P_ConsumerTime, d.P_Tcr, d.P_BarCounter FROM TableConsumerDetail d "
                                     "LEFT JOIN Consumer c ON c.CM_Name = d.CM_Name WHERE d.TCD_ID = :v1 AND "
                                     "d.P_ID = :v2 AND d.P_ISBaseFee = :v3"),
                      {lineId, playId, false});
    if (!q.next())
        return std::nullopt;
    OrderLine l;
    l.id = q.value(0).toLongLong();
    l.playId = q.text(1);
    l.table = q.text(2);
    l.goods = q.text(3);
    l.count = q.number(4);
    // The item comes through a LEFT JOIN: a missing item reads as 0 and so counts as timed (2),
    // like any value other than 1.
    l.feeType = q.value(5).toInt() == 1 ? 1 : 2;
    l.state = q.value(6).toInt();
    l.bundle = q.value(7).toInt() != 0;
    l.orderedAt = q.text(8);
    l.person = q.text(9);
    l.bar = q.text(10);
    return l;
}

// Whole minutes (seconds dropped) from `from` to `to`; an unreadable time counts as long ago.
qint64 wholeMinutesBetween(const QString &from, const QDateTime &to)
{
    const std::optional<qint64> start = civilSeconds(from);
    // Half the maximum keeps the value far past every limit in returnRefusal, which therefore
    // refuses the return as too late.
    if (!start)
        return std::numeric_limits<qint64>::max() / 2;
    // Integer division drops the seconds: ordered 10:00:30 and now 10:11:10 is 640 s, which gives
    // 10 minutes.
    return (civilSeconds(to) - *start) / 60;
}

// The line-level checks of a return; empty when it may go on.
QString returnRefusal(const std::optional<OrderLine> &line, const QDateTime &now)
{
    if (!line)
        return ordermsg::LineNotFound;
    // Only ordered (0) and consumed (1) lines can be returned; ended services (3), returned lines
    // (-1) and any other state are refused.
    if (line->state != 0 && line->state != 1)
        return ordermsg::LineClosed;
    const qint64 minutes = wholeMinutesBetween(line->orderedAt, now);
    // A timed line may be returned up to 10 whole minutes after ordering; at 11 it is refused.
    if (line->feeType != 1 && minutes > 10)
        return ordermsg::ReturnTimedTooLate;
    // Any line is refused from 240 minutes on: 239 / 60 is 3 and passes, while 240 / 60 is 4.
    if (minutes / 60 > 3)
        return ordermsg::ReturnTooLate;
    return {};
}
} // namespace

// Role R with person P gives "R;P"; role R with an empty or 无 person gives R; an empty role gives
// the person; both empty give 无. A role of 无 is returned as it stands.
QString orderCommissionPerson(const QString &role, const QString &person)
{
    const QString r = role.trimmed();
    const QString p = person.trimmed();
    if (!r.isEmpty() && !p.isEmpty() && r != kNone && p != kNone)
        return r + QLatin1Char(';') + p;
    if (!r.isEmpty())
        return r;
    if (!p.isEmpty())
        return p;
    return kNone;
}

OrderOutcome orderItem(Db &db, const Clock &clock, const OrderRequest &r)
{
    using goods::numberText;
    // Every refusal returns before tx.commit(), so none of its writes are committed; a DbError
    // becomes a refusal carrying the database message.
    try {
        Transaction tx(db);
        const QString refusal = checkOrderGuards(db, r, ordermsg::CashierMayNotSell);
        if (!refusal.isEmpty())
            return refuse(refusal);
        Query item = db.exec(QStringLiteral("SELECT CM_FeeType, CM_Fee, CM_TC_Role, CM_TC_Employee, CM_ISShare, "
                                            "CM_ClassName FROM Consumer WHERE CM_Name = :v1"),
                             {r.goods});
        if (!item.next())
            return refuse(ordermsg::UnknownGoods);
        const int feeType = item.value(0).toInt() == 1 ? 1 : 2;
        // A timed item's line is stored at fee 0. A counted line stores the list price of one
        // unit.
        const double price = feeType == 1 ? item.number(1) : 0;
        // A waiter named in the request takes the commission over the person set on the item.
        const QString person = r.waiter.trimmed().isEmpty() ? orderCommissionPerson(item.text(2), item.text(3))
                                                            : r.waiter.trimmed();
        const bool bundle = item.value(4).toInt() != 0;
        const QString tab = r.tab.isEmpty() ? item.text(5) : r.tab;
        // The item query is finished before the stock and insert statements run on the same
        // connection.
        item.raw().finish();
        const bool goodsTab = tab == kGoodsFeeClass;

        // Goods go through the zero-stock rule; an item of another tab that the bar does not
        // keep is put on the bill without touching stock.
        std::vector<StockMove> moves;
        // Goods always go through saleStock, even where the bar has no stock row, so the
        // zero-stock rule decides. Other tabs touch stock only when the bar keeps the item.
        if (goodsTab || hasBarStockRow(db, r.bar, r.goods, bundle)) {
            const SaleStockOutcome sale =
                saleStock(db, r.bar, r.goods, 1, r.zeroStockAllowed, SaleChannel::Table, true);
            if (!sale.ok)
                return refuse(sale.message);
            moves = sale.moves;
        }
        // Goods ordered at a station without its own shelf start at 0 and wait to be issued by the
        // bar. Every other line starts consumed (1).
        const int state = goodsTab && !stationKeepsStock(db, r.station) ? 0 : 1;
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                           "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) VALUES (:v1, :v2, :v3, "
                           "1, :v4, :v5, :v6, 0, :v7, :v8, :v9)"),
            {r.playId, r.table, r.goods, feeType, dateTimeText(clock.now()), price, state, person, r.bar},
            QStringLiteral("TCD_ID"));
        if (bundle) {
            for (const StockMove &m : moves)
                writeSysLog(db, clock, r.operatorName,
                            QStringLiteral("对 ") + r.table + QStringLiteral(" 售出一份套餐 ") + r.goods +
                                QStringLiteral("，其中 ") + m.goods + QStringLiteral("，售前库存：") +
                                numberText(m.before) + QStringLiteral("，售后库存：") + numberText(m.after));
        } else {
            // With no stock touched, the log shows 0 before and 0 after.
            const double before = moves.empty() ? 0 : moves.front().before;
            const double after = moves.empty() ? 0 : moves.front().after;
            writeSysLog(db, clock, r.operatorName,
                        QStringLiteral("对 ") + r.table + QStringLiteral(" 售出一份") + r.goods +
                            QStringLiteral(" 售前库存：") + numberText(before) + QStringLiteral("  售后数量：") +
                            numberText(after));
        }
        tx.commit();
        OrderOutcome o;
        o.ok = true;
        o.lineId = id;
        o.lineState = state;
        return o;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

// Ends a timed line at the fee the caller passes in, and writes a return record for the service.
OrderOutcome endService(Db &db, const Clock &clock, const EndServiceRequest &r)
{
    try {
        Transaction tx(db);
        Query line = db.exec(QStringLiteral("SELECT d.T_Name, d.CM_Name, d.P_Count, d.P_Tcr, d.p_state, c.CM_FeeType, "
                                            "d.P_BarCounter "
                                            "FROM TableConsumerDetail d LEFT JOIN Consumer c ON c.CM_Name = d.CM_Name "
                                            "WHERE d.TCD_ID = :v1 AND d.P_ID = :v2"),
                             {r.lineId, r.playId});
        if (!line.next())
            return refuse(ordermsg::LineNotFound);
        const QString table = line.text(0);
        const QString goods = line.text(1);
        const double count = line.number(2);
        const QString person = line.text(3);
        const int state = line.value(4).toInt();
        const int feeType = line.value(5).toInt();
        const QString bar = line.text(6);
        line.raw().finish();
        // Only CM_FeeType exactly 2 passes; a line whose item is missing reads 0 and is refused
        // here.
        if (feeType != 2)
            return refuse(ordermsg::OnlyTimed);
        if (state != 0 && state != 1)
            return refuse(ordermsg::LineClosed);
        // The line's own table is used, so the bill must still be open at the table the line was
        // ordered on.
        if (!lockOpenBill(db, r.playId, table))
            return refuse(kStateChangedMessage);
        const QString now = dateTimeText(clock.now());
        // The line was read before the lock was taken. Repeating the state test in the WHERE
        // clause turns a concurrent change into LineClosed, not a second ending.
        if (db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 3, P_Fee = :v1, p_EndTime = :v2 "
                                      "WHERE TCD_ID = :v3 AND P_ID = :v4 AND p_state IN (0, 1)"),
                       {r.fee, now, r.lineId, r.playId}) != 1)
            return refuse(ordermsg::LineClosed);
        // A service the line's bar keeps in stock goes back there; one it does not keep gets
        // no stock row.
        if (!bar.isEmpty() && hasBarStockRow(db, bar, goods, false))
            giveBackBarStock(db, bar, goods, count);
        // Type 2 with bi_time set records the service as taken back now.
        db.execute(QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, BGR_OP, BGR_Type, "
                                  "BGR_Bar, BGR_Table, TCR, bi_time) VALUES (:v1, :v2, :v3, :v4, :v5, 2, :v6, :v7, "
                                  ":v8, :v9)"),
                   {r.playId, goods, count, now, r.operatorName, r.station, table, person, now});
        writeSysLog(db, clock, r.operatorName,
                    r.operatorName + QStringLiteral(" 结束服务：") + goods + QStringLiteral("  _   ") + r.station);
        tx.commit();
        OrderOutcome o;
        o.ok = true;
        o.message = ordermsg::ServiceEnded;
        o.lineId = r.lineId;
        o.lineState = 3;
        return o;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

BatchOrderOutcome batchOrder(Db &db, const Clock &clock, const BatchOrderRequest &request)
{
    using goods::numberText;
    const OrderRequest &r = request.order;
    BatchOrderOutcome out;
    auto refuseBatch = [&out](const QString &message) {
        out.ok = false;
        out.message = message;
        return out;
    };
    // The 1 to 50 range is checked before any transaction is opened.
    if (request.count < 1 || request.count > 50)
        return refuseBatch(ordermsg::BatchCount);
    try {
        Transaction tx(db);
        const QString refusal = checkOrderGuards(db, r, ordermsg::BatchNoSellRight);
        if (!refusal.isEmpty())
            return refuseBatch(refusal);
        Query item = db.exec(QStringLiteral("SELECT CM_FeeType, CM_Fee, CM_ISShare FROM Consumer WHERE CM_Name = :v1"),
                             {r.goods});
        if (!item.next())
            return refuseBatch(ordermsg::UnknownGoods);
        const int feeType = item.value(0).toInt() == 1 ? 1 : 2;
        const double price = item.number(1);
        const bool bundle = item.value(2).toInt() != 0;
        item.raw().finish();
        if (bundle)
            return refuseBatch(ordermsg::BatchBundle);

        // Unlike a single order, a batch needs the bar's stock row for the item whatever its tab.
        const QVariant have = db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"),
                                        {r.goods, r.bar});
        if (!have.isValid())
            return refuseBatch(ordermsg::BatchNoStockRow);
        // With 3 in stock and a count of 5, an operator without the zero-stock right is refused.
        // One with it first gets the question back with nothing written, and must repeat the
        // request with confirmedShort set.
        if (have.toDouble() < request.count) {
            if (!r.zeroStockAllowed)
                return refuseBatch(ordermsg::BatchShort);
            if (!request.confirmedShort) {
                out.question = ordermsg::BatchAskShort;
                return out;
            }
        }
        const SaleStockOutcome sale =
            saleStock(db, r.bar, r.goods, request.count, r.zeroStockAllowed, SaleChannel::Table, true);
        // A sale that succeeds but moves nothing is treated as having no stock row.
        if (!sale.ok || sale.moves.empty())
            return refuseBatch(sale.ok ? ordermsg::BatchNoStockRow : sale.message);
        // Here the state depends only on the station, for every tab: consumed (1) where the
        // station keeps its own shelf, else 0 to wait for the bar.
        const int state = stationKeepsStock(db, r.station) ? 1 : 0;
        // P_Fee is the list price of one, as on every other line; the count is P_Count.
        // "0": no commission person yet, so the commission dialog offers the line.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                           "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) VALUES (:v1, :v2, :v3, "
                           ":v4, :v5, :v6, :v7, 0, :v8, '0', :v9)"),
            {r.playId, r.table, r.goods, request.count, feeType, dateTimeText(clock.now()),
             feeType == 1 ? price : 0.0, state, r.bar},
            QStringLiteral("TCD_ID"));
        // Bundles were refused above, so the first move is the item's only one.
        const StockMove &m = sale.moves.front();
        writeSysLog(db, clock, r.operatorName,
                    QStringLiteral("对 ") + r.table + QStringLiteral(" 售出 ") + QString::number(request.count) +
                        QStringLiteral(" 份") + r.goods + QStringLiteral(" 销售前库存数量：") + numberText(m.before) +
                        QStringLiteral(",销售后库存数量：") + numberText(m.after));
        tx.commit();
        out.ok = true;
        out.message = ordermsg::BatchDone;
        out.lineId = id;
        out.lineState = state;
        return out;
    } catch (const DbError &e) {
        return refuseBatch(e.message());
    }
}

// Runs the return checks without a transaction or lock, for the dialog. returnLine repeats them
// under the lock.
ReturnCheck checkReturn(Db &db, const Clock &clock, const QString &playId, qint64 lineId)
{
    ReturnCheck out;
    try {
        const std::optional<OrderLine> line = readLine(db, playId, lineId);
        out.message = returnRefusal(line, clock.now());
        if (out.message.isEmpty() &&
            !db.scalar(QStringLiteral("SELECT 1 FROM PlayRecord WHERE P_ID = :v1 AND P_State = 0"), {playId}).isValid())
            out.message = kStateChangedMessage;
        out.ok = out.message.isEmpty();
        // The line is handed back even when refused, so the caller can show it.
        if (line)
            out.line = *line;
    } catch (const DbError &e) {
        out.message = e.message();
    }
    return out;
}

OrderOutcome returnLine(Db &db, const Clock &clock, const ReturnRequest &r)
{
    using goods::numberText;
    try {
        Transaction tx(db);
        const std::optional<OrderLine> found = readLine(db, r.playId, r.lineId);
        const QString refusal = returnRefusal(found, clock.now());
        if (!refusal.isEmpty())
            return refuse(refusal);
        const OrderLine &line = *found;
        // A count of 0 means the whole line. Of a 5-unit line, returning 2 splits it, returning 5
        // ends it, and 7 or NaN is refused.
        const double quantity = r.count == 0 ? line.count : r.count;
        if (!std::isfinite(quantity) || quantity <= 0 || quantity > line.count)
            return refuse(ordermsg::ReturnCount);
        if (!lockOpenBill(db, r.playId, line.table))
            return refuse(kStateChangedMessage);

        const QString now = dateTimeText(clock.now());
        qint64 returnedId = line.id;
        // The update matches the state and count that were read, so a line changed meanwhile gives
        // LineClosed. After returning 2 of 5, the line keeps 3 and a copy with count 2, state -1
        // and end time now is inserted; its id is the one returned.
        if (quantity < line.count) {
            // Part of the line: it keeps the rest, the returned part becomes a line of its own.
            if (db.execute(QStringLiteral("UPDATE TableConsumerDetail SET P_Count = P_Count - :v1 WHERE TCD_ID = :v2 "
                                          "AND p_state = :v3 AND P_Count = :v4"),
                           {quantity, line.id, line.state, line.count}) != 1)
                return refuse(ordermsg::LineClosed);
            returnedId = db.insertReturningId(
                QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                               "P_ConsumerTime, p_EndTime, P_Fee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) SELECT "
                               "P_ID, T_Name, CM_Name, :v1, P_FeeType, P_ConsumerTime, :v2, P_Fee, P_ISBaseFee, -1, "
                               "P_Tcr, P_BarCounter FROM TableConsumerDetail WHERE TCD_ID = :v3"),
                {quantity, now, line.id}, QStringLiteral("TCD_ID"));
        } else if (db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = -1, p_EndTime = :v1 WHERE "
                                             "TCD_ID = :v2 AND p_state = :v3"),
                              {now, line.id, line.state}) != 1) {
            return refuse(ordermsg::LineClosed);
        }

        // Goods that never left the bar, or that a station with its own shelf takes back,
        // go straight back to the bar they were taken from; goods already handed out by the
        // bar wait for it to put them back.
        // An item the bar keeps no stock of (a service) has nothing to put back at all.
        const bool barKeepsIt = !line.bar.isEmpty() && hasBarStockRow(db, line.bar, line.goods, line.bundle);
        // With barKeepsIt false (no bar on the line, or no stock row there), putBackNow is always
        // true and no stock changes. Otherwise a line still at state 0 (never issued), or a return
        // at a station with its own shelf, goes back to the bar now.
        const bool putBackNow = !barKeepsIt || line.state != 1 || stationKeepsStock(db, r.station);
        std::vector<StockMove> moves;
        if (line.bundle) {
            Query m = db.exec(QStringLiteral("SELECT Bind_cm_name, Bind_count FROM BindSaleInf WHERE cm_name = :v1"),
                              {line.goods});
            while (m.next())
                moves.push_back({m.text(0), m.number(1) * quantity, 0});
        } else {
            moves.push_back({line.goods, quantity, 0});
        }
        for (StockMove &move : moves) {
            // The quantity rides in the before field from the loop above; the real stock figures
            // come from giveBackBarStock.
            const double n = move.before; // the quantity, until the stock is read
            double before = 0;
            double after = 0;
            if (putBackNow && barKeepsIt) {
                const std::vector<StockMove> back = giveBackBarStock(db, line.bar, move.goods, n);
                if (!back.empty()) {
                    before = back.front().before;
                    after = back.front().after;
                }
            }
            QVariantList values{r.playId, move.goods, n, now, r.operatorName, r.station, line.table, line.person};
            // bi_time and type 2 are written only for goods put back now. Type 0 leaves the record
            // for the bar to complete.
            if (putBackNow)
                values << now;
            db.execute(putBackNow ? QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, "
                                                   "BGR_OP, BGR_Type, BGR_Bar, BGR_Table, TCR, bi_time) VALUES (:v1, "
                                                   ":v2, :v3, :v4, :v5, 2, :v6, :v7, :v8, :v9)")
                                  : QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, "
                                                   "BGR_OP, BGR_Type, BGR_Bar, BGR_Table, TCR) VALUES (:v1, :v2, :v3, "
                                                   ":v4, :v5, 0, :v6, :v7, :v8)"),
                       values);
            // Goods not put back now are logged with before and after stock of 0.
            writeSysLog(db, clock, r.operatorName,
                        (line.bundle ? line.goods : QString()) + QStringLiteral("退货：") + line.table +
                            QStringLiteral(" 点的：") + move.goods + QStringLiteral(",退货数量:") + numberText(n) +
                            QStringLiteral("，退货前库存数量：") + numberText(before) +
                            QStringLiteral(",退货后库存数量：") + numberText(after));
        }
        tx.commit();
        OrderOutcome o;
        o.ok = true;
        o.message = ordermsg::ReturnDone;
        o.lineId = returnedId;
        // The outcome names the returned line: the new split line for a partial return, the
        // original line for a whole one.
        o.lineState = -1;
        return o;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

} // namespace lanvira
