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
    return db.execute(QStringLiteral("UPDATE PlayRecord SET P_State = P_State WHERE P_ID = :v1 AND T_Name = :v2 AND "
                                     "P_State = 0"),
                      {playId, table}) == 1;
}

bool hasBarStockRow(Db &db, const QString &bar, const QString &goods, bool bundle)
{
    if (bundle)
        return db.scalar(QStringLiteral("SELECT 1 FROM Bar_Stocks s JOIN BindSaleInf b ON b.Bind_cm_name = s.s_gn "
                                        "WHERE b.cm_name = :v1 AND s.bar_name = :v2"),
                         {goods, bar})
            .isValid();
    return db.scalar(QStringLiteral("SELECT 1 FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, bar})
        .isValid();
}

} // namespace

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
    try {
        if (!grantsItem(r.permittedItems, QStringLiteral("开台")))
            return refuse(ordermsg::NoOrderRight);
        if (!r.cashierMaySell)
            return refuse(ordermsg::CashierMayNotSell);
        Transaction tx(db);
        if (!lockOpenBill(db, r.playId, r.table))
            return refuse(kStateChangedMessage);
        const QString opener =
            db.scalar(QStringLiteral("SELECT P_Oprationer FROM PlayRecord WHERE P_ID = :v1"), {r.playId}).toString();
        if (!handOverFormAllows(db, opener, {r.operatorName, r.permittedItems, r.station, r.operateOthersTables}, true))
            return refuse(kNotYourTableMessage);
        if (!r.depositTablesMayOrder &&
            db.scalar(QStringLiteral("SELECT 1 FROM WarningRecord WHERE p_id = :v1 AND WR_dis LIKE :v2 AND "
                                     "WR_dis LIKE :v3"),
                      {r.playId, QStringLiteral("%押金%"), QStringLiteral("%结账%")})
                .isValid())
            return refuse(ordermsg::DepositAutoCheckout);

        Query item = db.exec(QStringLiteral("SELECT CM_FeeType, CM_Fee, CM_TC_Role, CM_TC_Employee, CM_ISShare, "
                                            "CM_ClassName FROM Consumer WHERE CM_Name = :v1"),
                             {r.goods});
        if (!item.next())
            return refuse(ordermsg::UnknownGoods);
        const int feeType = item.value(0).toInt() == 1 ? 1 : 2;
        const double price = feeType == 1 ? item.number(1) : 0;
        const QString person = r.waiter.trimmed().isEmpty() ? orderCommissionPerson(item.text(2), item.text(3))
                                                            : r.waiter.trimmed();
        const bool bundle = item.value(4).toInt() != 0;
        const QString tab = r.tab.isEmpty() ? item.text(5) : r.tab;
        item.raw().finish();
        const bool goodsTab = tab == kGoodsFeeClass;

        // Goods go through the zero-stock rule; an item of another tab that the bar does not
        // keep is put on the bill without touching stock.
        std::vector<StockMove> moves;
        if (goodsTab || hasBarStockRow(db, r.bar, r.goods, bundle)) {
            const SaleStockOutcome sale =
                saleStock(db, r.bar, r.goods, 1, r.zeroStockAllowed, SaleChannel::Table, true);
            if (!sale.ok)
                return refuse(sale.message);
            moves = sale.moves;
        }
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

OrderOutcome endService(Db &db, const Clock &clock, const EndServiceRequest &r)
{
    try {
        Transaction tx(db);
        Query line = db.exec(QStringLiteral("SELECT d.T_Name, d.CM_Name, d.P_Count, d.P_Tcr, d.p_state, c.CM_FeeType "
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
        line.raw().finish();
        if (feeType != 2)
            return refuse(ordermsg::OnlyTimed);
        if (state != 0 && state != 1)
            return refuse(ordermsg::LineClosed);
        if (!lockOpenBill(db, r.playId, table))
            return refuse(kStateChangedMessage);
        const QString now = dateTimeText(clock.now());
        if (db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 3, P_Fee = :v1, p_EndTime = :v2 "
                                      "WHERE TCD_ID = :v3 AND P_ID = :v4 AND p_state IN (0, 1)"),
                       {r.fee, now, r.lineId, r.playId}) != 1)
            return refuse(ordermsg::LineClosed);
        // A service the bar keeps in stock goes back; one it does not keep gets no stock row.
        if (hasBarStockRow(db, r.bar, goods, false))
            giveBackBarStock(db, r.bar, goods, count);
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

} // namespace lanvira
