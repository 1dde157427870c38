// Stock places and movements.
#include "stock/stock.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/catalogue.h"
#include "data/db.h"

#include <cmath>

namespace lanvira {
namespace {

using namespace goods;

// Refusal texts for saleStock. Each pair differs only by channel, table versus take-away.
// kBundleShort serves a short bundle member on either channel.
const QString kNoRowTable = QStringLiteral("库存库中没有此商品的库存记录，不能消费");
const QString kNoRowTakeAway = QStringLiteral("对不起，库存中无此商品，不能对外销售！");
const QString kZeroTable = QStringLiteral("此商品的库存量为0，不能继续消费！欲消费请申请商品入库！");
const QString kZeroTakeAway = QStringLiteral("此商品的库存量为0，不能对外销售！欲销售需申请商品入库！");
const QString kShortTable = QStringLiteral("此商品的库存量不足，不能继续消费！欲消费请申请商品入库！");
const QString kShortTakeAway = QStringLiteral("此商品的库存量不足，不能对外销售！欲销售需申请商品入库！");
const QString kBundleShort =
    QStringLiteral("此套餐中至少有一种商品的库存量为小于套餐绑定量，不能继续消费！欲消费请申请商品入库！");

// One good that a sale takes, with how many of it go out per unit sold: Bind_count for a bundle
// member, 1 for a plain good.
struct Part {
    QString goods;
    double perUnit = 1;
};

// The goods a sale of `goods` takes: itself, or a bundle's members with their counts.
std::vector<Part> partsOf(Db &db, const QString &goods, bool *bundle)
{
    std::vector<Part> parts;
    *bundle = false;
    // A bundle is marked by a non-zero CM_ISShare on its Consumer row. An invalid scalar, such as
    // no Consumer row, counts as not shared. Example: CM_ISShare 1 with two BindSaleInf rows gives
    // two Parts and *bundle true.
    const QVariant share = db.scalar(QStringLiteral("SELECT CM_ISShare FROM Consumer WHERE CM_Name = :v1"), {goods});
    if (share.isValid() && share.toInt() != 0) {
        Query q = db.exec(QStringLiteral("SELECT Bind_cm_name, Bind_count FROM BindSaleInf WHERE cm_name = :v1 "
                                         "ORDER BY Bind_cm_name"),
                          {goods});
        // Members come ordered by name, so the moves and the first refusal follow the same order
        // on every call.
        while (q.next())
            parts.push_back({q.text(0), q.number(1)});
    }
    // A shared item without members is sold as a plain good, as the editor treats it.
    *bundle = !parts.empty();
    // Whatever has no members, including a name with no Consumer row, yields itself with perUnit
    // 1. Callers therefore always get at least one part.
    if (parts.empty())
        parts.push_back({goods, 1});
    return parts;
}

// nullopt means the bar has no Bar_Stocks row for the good. saleStock treats that apart from a row
// holding 0.
std::optional<double> barQuantity(Db &db, const QString &bar, const QString &goods)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, bar});
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// The warehouse keeps one Stocks row per good, found by s_gn. nullopt means that row is missing.
std::optional<double> warehouseQuantity(Db &db, const QString &goods)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT s_GC FROM Stocks WHERE s_gn = :v1"), {goods});
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// Adds `quantity` to a stock row (warehouse when `bar` is empty), creating the row when it
// is missing; returns the quantity after. A second desk creating the same row at the same
// moment makes the insert fail on the unique index: the update then finds the row.
double addToStock(Db &db, const QString &bar, const QString &goods, double quantity)
{
    // An empty bar name selects the Stocks table and its two-parameter statements.
    const bool warehouse = bar.isEmpty();
    const QString update = warehouse
                               ? QStringLiteral("UPDATE Stocks SET s_GC = s_GC + :v1 WHERE s_gn = :v2")
                               : QStringLiteral("UPDATE Bar_Stocks SET s_gc = s_gc + :v1 WHERE s_gn = :v2 AND "
                                                "bar_name = :v3");
    const QVariantList params = warehouse ? QVariantList{quantity, goods} : QVariantList{quantity, goods, bar};
    // At most two rounds. First try the update; if it changed no row, insert. If the insert hits
    // the unique index because another desk created the row, the second round's update finds that
    // row. A second failure is rethrown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // execute returns the affected row count, so a positive count means the row existed and
        // has been increased.
        if (db.execute(update, params) > 0)
            break;
        try {
            // The insert has its own Transaction object, committed only after the insert succeeds.
            // A throw skips the commit and reaches the catch below.
            Transaction sp(db);
            if (warehouse)
                db.execute(QStringLiteral("INSERT INTO Stocks (s_gn, s_GC) VALUES (:v1, :v2)"), {goods, quantity});
            else
                db.execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, :v2, :v3)"),
                           {goods, quantity, bar});
            sp.commit();
            break;
        } catch (const DbError &e) {
            // Any other database error, or a unique violation on the second round, goes to the
            // caller.
            if (!e.isUniqueViolation() || attempt == 1)
                throw;
        }
    }
    // The result is re-read rather than computed, so it includes changes made by others; a missing
    // row reads 0. Example: row at 5, quantity 3, gives 8.
    return (warehouse ? warehouseQuantity(db, goods) : barQuantity(db, bar, goods)).value_or(0);
}

// The same bundle test as partsOf, done in one query: the shared flag plus at least one
// BindSaleInf row. A shared item without members is therefore not a bundle here either.
bool isBundle(Db &db, const QString &goods)
{
    return exists(db,
                  QStringLiteral("SELECT 1 FROM Consumer c WHERE c.CM_Name = :v1 AND c.CM_ISShare <> 0 AND "
                                 "EXISTS (SELECT 1 FROM BindSaleInf b WHERE b.cm_name = c.CM_Name)"),
                  {goods});
}

// A good that can be stocked: a goods row that is not a bundle (bundles have no stock).
std::optional<GoodsOutcome> checkStockableGoods(Db &db, const QString &goods, const QString &hint,
                                                const QString &focus)
{
    // Returns nullopt when the good is acceptable, or else the outcome to hand back, with `focus`
    // naming the field. The checks run in order: empty name is missing, unknown name, then bundle.
    if (goods.isEmpty())
        return missing(hint, focus);
    if (!exists(db, QStringLiteral("SELECT 1 FROM Goods WHERE G_Name = :v1"), {goods}))
        return refused(QStringLiteral("商品 ") + goods + QStringLiteral(" 不存在！"), focus);
    if (isBundle(db, goods))
        return refused(QStringLiteral("套餐没有自己的库存，请对套餐中的商品操作！"), focus);
    return std::nullopt;
}

} // namespace

// Every bar counter name, sorted. stockIn and deleteStockIn use it to find the single bar, and
// transferToBar uses it to check the target bar.
QStringList barCounters(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name"));
    while (q.next())
        out << q.text(0);
    return out;
}

bool stationKeepsStock(Db &db, const QString &station)
{
    // A missing CashBar row, or a zero flag, counts as a station without its own stock.
    const QVariant v = db.scalar(QStringLiteral("SELECT BC_HaveStocks FROM CashBar WHERE cb_name = :v1"), {station});
    return v.isValid() && v.toInt() != 0;
}

SaleStockOutcome saleStock(Db &db, const QString &bar, const QString &goods, double quantity, bool zeroStockAllowed,
                           SaleChannel channel, bool take)
{
    SaleStockOutcome out;
    // Only SaleChannel::Table picks the table texts; any other channel gets the take-away texts.
    const bool table = channel == SaleChannel::Table;
    const std::vector<Part> parts = partsOf(db, goods, &out.bundle);
    // Every refusal clears `moves`, so a refused sale never reports part of its moves. The lambda
    // returns a copy of `out`.
    auto refuse = [&](const QString &message) {
        out.ok = false;
        out.message = message;
        out.moves.clear();
        return out;
    };
    // A sale takes stock; giving it back is giveBackBarStock's.
    if (!std::isfinite(quantity) || quantity <= 0)
        return refuse(QStringLiteral("消费数量必须大于0！"));

    // Check pass, with no writes. Each part needs a row at this bar. With zero stock forbidden,
    // its quantity must also cover perUnit x quantity. Example: a member with Bind_count 2 and
    // quantity 3 needs 6, so stock 5 refuses with kBundleShort. For a plain good, stock 0 gets the
    // zero text and stock 2 against a need of 3 gets the short text.
    for (const Part &p : parts) {
        const std::optional<double> have = barQuantity(db, bar, p.goods);
        // A missing row refuses even when zero-stock sales are allowed. Bundles always use the
        // table wording here.
        if (!have)
            return refuse(out.bundle || table ? kNoRowTable : kNoRowTakeAway);
        const double need = p.perUnit * quantity;
        if (!zeroStockAllowed && *have < need) {
            if (out.bundle)
                return refuse(kBundleShort);
            if (*have <= 0)
                return refuse(table ? kZeroTable : kZeroTakeAway);
            return refuse(table ? kShortTable : kShortTakeAway);
        }
    }
    // With take false nothing is written and `moves` stays empty.
    if (!take) {
        out.ok = true;
        return out;
    }

    // The reads above may be stale by now: every update re-checks its own row.
    Transaction tx(db);
    for (const Part &p : parts) {
        const double need = p.perUnit * quantity;
        // The s_gc >= need guard is added only when zero stock is forbidden; otherwise the
        // quantity may go below zero. :v4 is appended only together with the guard, so
        // placeholders and values stay matched.
        const QString guard = zeroStockAllowed ? QString() : QStringLiteral(" AND s_gc >= :v4");
        QVariantList params{need, p.goods, bar};
        if (!zeroStockAllowed)
            params << need;
        const int changed = db.execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = s_gc - :v1 WHERE s_gn = :v2 AND "
                                                      "bar_name = :v3") +
                                           guard,
                                       params);
        // The row vanished or fell below need after the check pass. The refusal returns before
        // tx.commit(), so this call commits none of the earlier parts' updates.
        if (changed != 1) {
            if (out.bundle)
                return refuse(kBundleShort);
            return refuse(table ? kShortTable : kShortTakeAway);
        }
        // `before` is rebuilt as after + need, not read. Example: after 4 and need 2 give the move
        // {goods, 6, 4}.
        const double after = barQuantity(db, bar, p.goods).value_or(0);
        out.moves.push_back({p.goods, after + need, after});
    }
    tx.commit();
    out.ok = true;
    return out;
}

// The quantity is not checked here. Each part gets perUnit x quantity through addToStock, which
// creates missing rows. Example: member Bind_count 2, quantity 1, stock 3 gives after 5 and the
// move 3 to 5.
std::vector<StockMove> giveBackBarStock(Db &db, const QString &bar, const QString &goods, double quantity)
{
    bool bundle = false;
    std::vector<StockMove> moves;
    for (const Part &p : partsOf(db, goods, &bundle)) {
        const double n = p.perUnit * quantity;
        const double after = addToStock(db, bar, p.goods, n);
        moves.push_back({p.goods, after - n, after});
    }
    return moves;
}

StockInOutcome stockIn(Db &db, const Clock &clock, const StockInRequest &r)
{
    StockInOutcome out;
    // Copies only the GoodsOutcome base into `out`, so recordId, place and quantityAfter keep
    // their defaults on a refusal.
    auto refuse = [&](const GoodsOutcome &o) {
        static_cast<GoodsOutcome &>(out) = o;
        return out;
    };
    // Checks run in the order goods, handler, count, price, supplier. The first failure returns
    // with its focus field, before any write. The trimmed name is what gets stored.
    const QString goods = r.goods.trimmed();
    if (auto bad = checkStockableGoods(db, goods, QStringLiteral("入库商品名称"), QStringLiteral("goods")))
        return refuse(*bad);
    if (r.handler.trimmed().isEmpty())
        return refuse(missing(QStringLiteral("入库经手人"), QStringLiteral("handler")));
    if (!std::isfinite(r.count) || r.count <= 0)
        return refuse(refused(QStringLiteral("入库数量必须大于0！"), QStringLiteral("count")));
    // A price of 0 is accepted, while the count must be above 0. NaN and infinity fail both.
    if (!std::isfinite(r.price) || r.price < 0)
        return refuse(refused(QStringLiteral("采购单价不是有效的数字！"), QStringLiteral("price")));
    const QString supplier = r.supplier.trimmed();
    // The supplier is optional. A non-empty one must match Customer.C_Name, and it appears only in
    // the log text.
    if (!supplier.isEmpty() && !exists(db, QStringLiteral("SELECT 1 FROM Customer WHERE C_Name = :v1"), {supplier}))
        return refuse(refused(QStringLiteral("往来客户 ") + supplier + QStringLiteral(" 不存在！"),
                              QStringLiteral("supplier")));

    QString bar;
    // In single-station mode the stock goes straight to the one bar. No bar, or more than one,
    // refuses before anything is written.
    if (r.singleStation) {
        const QStringList bars = barCounters(db);
        if (bars.size() > 1)
            return refuse(refused(QStringLiteral("此版本为单机版，入库直接入到吧台库，但目前系统中存在多个吧台库，"
                                                 "请确保只有一个吧台库！")));
        if (bars.isEmpty())
            return refuse(refused(QStringLiteral("还未设置吧台，请先设置吧台！")));
        bar = bars.constFirst();
    }

    Transaction tx(db);
    const QString now = dateTimeText(clock.now());
    // The new InHistory row's id is read back from its sl_id column and returned as recordId.
    out.recordId = db.insertReturningId(
        QStringLiteral("INSERT INTO InHistory (IH_Gn, IH_Count, IH_Price, IH_Date) VALUES (:v1, :v2, :v3, :v4)"),
        {goods, r.count, r.price, now}, QStringLiteral("sl_id"));
    if (r.singleStation) {
        // `place` reports the bar in single-station mode and kWarehouse otherwise.
        out.place = bar;
        out.quantityAfter = addToStock(db, bar, goods, r.count);
        // The stock-in history lists goods that have a warehouse row.
        addToStock(db, QString(), goods, 0);
    } else {
        out.place = kWarehouse;
        out.quantityAfter = addToStock(db, QString(), goods, r.count);
    }
    // Every stock-in sets isover to 1 on the stock-in setup step row; repeating it changes
    // nothing.
    db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {setupstep::StockIn});
    writeSysLog(db, clock, r.operatorName,
                QStringLiteral("商品入库 ") + goods + QStringLiteral(" 增加 ") + goods + QStringLiteral(" 数量为：") +
                    numberText(r.count) + QStringLiteral(" 入库记录！") +
                    (supplier.isEmpty() ? QString() : QStringLiteral(" 供应商：") + supplier));
    // The history row, the stock change, the setup flag and the log row are committed together.
    tx.commit();
    out.step = AdminStep::Done;
    out.message = r.singleStation ? QStringLiteral("单机版本，单品直接入库到吧台库记录成功！")
                                  : QStringLiteral("单品直接入库记录成功！");
    return out;
}

StockInOutcome deleteStockIn(Db &db, const Clock &clock, qint64 recordId, bool singleStation,
                             const QString &operatorName, bool confirmed)
{
    StockInOutcome out;
    auto refuse = [&](const GoodsOutcome &o) {
        static_cast<GoodsOutcome &>(out) = o;
        return out;
    };
    QString goods;
    double count = 0;
    {
        // Reads the good and count of the record. An unknown id is refused before the confirmation
        // question is asked.
        Query q = db.exec(QStringLiteral("SELECT IH_Gn, IH_Count FROM InHistory WHERE sl_id = :v1"), {recordId});
        if (!q.next())
            return refuse(refused(QStringLiteral("入库记录 ") + QString::number(recordId) +
                                  QStringLiteral(" 不存在！")));
        goods = q.text(0);
        count = q.number(1);
    }
    QString bar;
    // Same bar rule as stockIn, folded into one check: exactly one bar counter is needed.
    if (singleStation) {
        const QStringList bars = barCounters(db);
        if (bars.size() != 1)
            return refuse(refused(bars.isEmpty() ? QStringLiteral("还未设置吧台，请先设置吧台！")
                                                 : QStringLiteral("此版本为单机版，入库直接入到吧台库，但目前系统中存在"
                                                                  "多个吧台库，请确保只有一个吧台库！")));
        bar = bars.constFirst();
    }
    // Without confirmation the call returns a question and writes nothing. The caller repeats it
    // with `confirmed` true.
    if (!confirmed)
        return refuse(question(QStringLiteral("您是否要删除") + goods + QStringLiteral("的基本信息？")));

    const QString tooLow =
        QStringLiteral("您要删除的") + goods + QStringLiteral("的库存量已经小于入库单库存量，不能删除！");
    // Example: a record of 10 with stock 7 updates no row and gets tooLow. Stock 12 leaves 2.
    Transaction tx(db);
    // Taken back only while the place still holds at least the record's quantity.
    const int taken = singleStation
                          ? db.execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = s_gc - :v1 WHERE s_gn = :v2 AND "
                                                      "bar_name = :v3 AND s_gc >= :v4"),
                                       {count, goods, bar, count})
                          : db.execute(QStringLiteral("UPDATE Stocks SET s_GC = s_GC - :v1 WHERE s_gn = :v2 AND "
                                                      "s_GC >= :v3"),
                                       {count, goods, count});
    // A place with no row at all also updates nothing and gets the same tooLow refusal.
    if (taken != 1)
        return refuse(refused(tooLow));
    // If the record was deleted meanwhile, the refusal returns before commit, so the stock
    // decrease above is not committed by this call.
    if (db.execute(QStringLiteral("DELETE FROM InHistory WHERE sl_id = :v1"), {recordId}) != 1)
        return refuse(refused(QStringLiteral("入库记录 ") + QString::number(recordId) +
                              QStringLiteral(" 不存在！")));
    writeSysLog(db, clock, operatorName,
                QStringLiteral("删除 ") + goods + QStringLiteral(" 数量为：") + numberText(count) +
                    QStringLiteral(" 入库记录！"));
    out.recordId = recordId;
    out.place = singleStation ? bar : kWarehouse;
    // Read inside the transaction after the decrease, so it shows the new quantity; a missing row
    // reads 0.
    out.quantityAfter =
        (singleStation ? barQuantity(db, bar, goods) : warehouseQuantity(db, goods)).value_or(0);
    tx.commit();
    out.step = AdminStep::Done;
    return out;
}

std::vector<StockInRow> stockInHistory(Db &db, const QString &from, const QString &to, const QString &goods)
{
    std::vector<StockInRow> out;
    // The inner join on Stocks drops records of goods without a warehouse row. That is why
    // single-station stockIn adds 0 to the warehouse. s_GC is the current warehouse quantity, not
    // the quantity when the record was made.
    QString sql = QStringLiteral("SELECT h.sl_id, h.IH_Gn, h.IH_Count, h.IH_Price, h.IH_Date, s.s_GC FROM InHistory h "
                                 "JOIN Stocks s ON s.s_gn = h.IH_Gn WHERE h.IH_Date >= :v1 AND h.IH_Date <= :v2");
    QVariantList params{from, to};
    if (!goods.isEmpty()) {
        sql += QStringLiteral(" AND h.IH_Gn = :v3");
        params << goods;
    }
    // Newest date first; records with the same date come higher id first.
    sql += QStringLiteral(" ORDER BY h.IH_Date DESC, h.sl_id DESC");
    Query q = db.exec(sql, params);
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.text(1), q.number(2), q.number(3), q.text(4), q.number(5)});
    return out;
}

QStringList stockInGoods(Db &db)
{
    QStringList out;
    // Unlike stockInHistory, this includes goods that have no warehouse row.
    Query q = db.exec(QStringLiteral("SELECT DISTINCT IH_Gn FROM InHistory ORDER BY IH_Gn"));
    while (q.next())
        out << q.text(0);
    return out;
}

TransferOutcome transferToBar(Db &db, const Clock &clock, const TransferRequest &r)
{
    TransferOutcome out;
    auto refuse = [&](const GoodsOutcome &o) {
        static_cast<GoodsOutcome &>(out) = o;
        return out;
    };
    const QString goods = r.goods.trimmed();
    if (auto bad = checkStockableGoods(db, goods, QStringLiteral("调拨商品名称"), QStringLiteral("goods")))
        return refuse(*bad);
    if (!std::isfinite(r.count) || r.count <= 0)
        return refuse(refused(QStringLiteral("调拨数量必须大于0！"), QStringLiteral("count")));
    if (r.bar.isEmpty())
        return refuse(missing(QStringLiteral("调入吧台"), QStringLiteral("bar")));
    // The bar must exactly match a BarCounter name.
    if (!barCounters(db).contains(r.bar))
        return refuse(refused(QStringLiteral("吧台 ") + r.bar + QStringLiteral(" 不存在！"), QStringLiteral("bar")));

    Transaction tx(db);
    // A single guarded decrease. If it changes nothing, the cause is told apart: no warehouse row,
    // or too little stock. Example: stock 3 with count 5 reports 3 and 5.
    const int taken = db.execute(
        QStringLiteral("UPDATE Stocks SET s_GC = s_GC - :v1 WHERE s_gn = :v2 AND s_GC >= :v3"), {r.count, goods, r.count});
    if (taken != 1) {
        const std::optional<double> have = warehouseQuantity(db, goods);
        if (!have)
            return refuse(refused(QStringLiteral("总库中没有此商品的库存记录，不能调拨！"), QStringLiteral("goods")));
        return refuse(refused(QStringLiteral("总库中 ") + goods + QStringLiteral(" 的库存量为") + numberText(*have) +
                                  QStringLiteral("，不足调拨数量") + numberText(r.count) + QStringLiteral("，不能调拨！"),
                              QStringLiteral("count")));
    }
    out.warehouseAfter = warehouseQuantity(db, goods).value_or(0);
    // The bar side goes through addToStock, which creates the Bar_Stocks row the first time this
    // bar gets the good.
    out.barAfter = addToStock(db, r.bar, goods, r.count);
    const QDateTime now = clock.now();
    const QString note = QStringLiteral("总库调拨到吧台：") + r.bar + QStringLiteral("\n商品名称：") + goods +
                         QStringLiteral("\n调拨数量：") + numberText(r.count) + QStringLiteral("\n调拨后总库库存：") +
                         numberText(out.warehouseAfter) + QStringLiteral("\n调拨后吧台库存：") +
                         numberText(out.barAfter);
    // P_Id is "DB" followed by the clock time to the second. CM_GetOp holds the bar, Cm_OutType
    // marks a transfer, and the note lists both quantities after the move.
    db.execute(QStringLiteral("INSERT INTO OutHistory (P_Id, CM_Name, CM_OutCount, CM_GetOp, CM_OutTime, Cm_OutType, "
                              "CM_OutOp, CM_OutUndefined) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
               {QStringLiteral("DB") + now.toString(QStringLiteral("yyyyMMddHHmmss")), goods, r.count, r.bar,
                dateTimeText(now), kOutTypeTransfer, r.operatorName, note});
    writeSysLog(db, clock, r.operatorName,
                QStringLiteral("商品调拨 ") + goods + QStringLiteral(" 数量为：") + numberText(r.count) +
                    QStringLiteral(" 从总库调拨到吧台：") + r.bar);
    tx.commit();
    out.step = AdminStep::Done;
    out.message = QStringLiteral("商品调拨成功！");
    return out;
}

StockLevel stockLevel(double quantity, double upper, double lower)
{
    // Upper is tested first, so a quantity above both limits is AboveUpper, and a quantity equal
    // to a limit is Normal. Example: limits 0 and 0 give AboveUpper for 5, Normal for 0 and
    // BelowLower for -1.
    if (quantity > upper)
        return StockLevel::AboveUpper;
    if (quantity < lower)
        return StockLevel::BelowLower;
    return StockLevel::Normal;
}

std::vector<StockRow> stockStatus(Db &db, const QString &place, const QString &filter)
{
    std::vector<StockRow> out;
    // Any place other than kWarehouse is read as a bar name.
    const bool warehouse = place == kWarehouse;
    Query q = warehouse
                  ? db.exec(QStringLiteral("SELECT s.s_gn, s.s_GC, g.StoreLimit1, g.StoreLimit2, g.G_ShortName FROM "
                                           "Stocks s LEFT JOIN Goods g ON g.G_Name = s.s_gn ORDER BY s.s_gn"))
                  : db.exec(QStringLiteral("SELECT s.s_gn, s.s_gc, g.StoreLimit1, g.StoreLimit2, g.G_ShortName FROM "
                                           "Bar_Stocks s LEFT JOIN Goods g ON g.G_Name = s.s_gn WHERE s.bar_name = :v1 "
                                           "ORDER BY s.s_gn"),
                            {place});
    while (q.next()) {
        const QString name = q.text(0);
        const QString abbreviation = q.text(4);
        // Skips a row unless its abbreviation contains the filter, ignoring case; at the warehouse
        // a match on the name also counts. Example: at a bar, "cola" matches only through the
        // abbreviation.
        if (!filter.isEmpty() && !abbreviation.contains(filter, Qt::CaseInsensitive) &&
            !(warehouse && name.contains(filter, Qt::CaseInsensitive)))
            continue;
        StockRow r{name, q.number(1), q.number(2), q.number(3), StockLevel::Normal};
        r.level = stockLevel(r.quantity, r.upper, r.lower);
        out.push_back(r);
    }
    return out;
}

std::vector<GoodsStock> stockOverview(Db &db, const QString &goods)
{
    std::vector<GoodsStock> out;
    // Maps each good's name to its index in `out`, so the three queries merge into one entry per
    // good.
    QMap<QString, int> at;
    // The first sight of a name appends an entry with no warehouse, no bars and limits 0. Each
    // returned reference is used before the next call, since a later push_back may move `out`.
    auto entry = [&](const QString &name) -> GoodsStock & {
        auto it = at.find(name);
        if (it == at.end()) {
            it = at.insert(name, static_cast<int>(out.size()));
            out.push_back({name, std::nullopt, {}, 0, 0});
        }
        return out[static_cast<size_t>(*it)];
    };
    const QString where = goods.isEmpty() ? QString() : QStringLiteral(" WHERE G_Name = :v1");
    // The same params serve all three queries, as each filter uses only :v1.
    const QVariantList params = goods.isEmpty() ? QVariantList{} : QVariantList{goods};
    {
        Query q = db.exec(QStringLiteral("SELECT G_Name, StoreLimit1, StoreLimit2 FROM Goods") + where +
                              QStringLiteral(" ORDER BY G_Name"),
                          params);
        while (q.next()) {
            GoodsStock &g = entry(q.text(0));
            g.upper = q.number(1);
            g.lower = q.number(2);
        }
    }
    {
        // A stock row whose good is missing from Goods still gets an entry, with limits 0.
        Query q = db.exec(QStringLiteral("SELECT s_gn, s_GC FROM Stocks") +
                              (goods.isEmpty() ? QString() : QStringLiteral(" WHERE s_gn = :v1")),
                          params);
        while (q.next())
            entry(q.text(0)).warehouse = q.number(1);
    }
    {
        Query q = db.exec(QStringLiteral("SELECT s_gn, bar_name, s_gc FROM Bar_Stocks") +
                              (goods.isEmpty() ? QString() : QStringLiteral(" WHERE s_gn = :v1")),
                          params);
        while (q.next())
            entry(q.text(0)).bars.insert(q.text(1), q.number(2));
    }
    // Entries were appended in query order, goods rows first and stock-only names after, so a
    // final sort by name is needed.
    std::sort(out.begin(), out.end(), [](const GoodsStock &a, const GoodsStock &b) { return a.goods < b.goods; });
    return out;
}

} // namespace lanvira
