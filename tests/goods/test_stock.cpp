// Stock movements on both engines: the zero-stock rule as a case table, relative updates
// from two connections that keep every unit, stock-in and its guarded delete, the
// warehouse-to-bar transfer, the pending-issue list, the issue that cannot happen twice,
// the slip texts, returns put back by record, and the stock status.
#include "common/clock.h"
#include "common/gbk.h"
#include "goods/goods.h"
#include "stock/issue.h"
#include "stock/stock.h"
#include "testdb.h"

#include <QSqlRecord>
#include <QTest>
#include <atomic>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

const QString kOp = QStringLiteral("Admin");
const QString kBar = QStringLiteral("吧台");
const QString kCola = QStringLiteral("可乐");
const QString kTea = QStringLiteral("绿茶");
const QString kSeeds = QStringLiteral("瓜子");
const QString kPack = QStringLiteral("欢乐套餐");

// Runs a query and flattens each result row into one string, with the columns joined by '|'. The
// column count is read from the row's record, so any SELECT works, and whole result sets compare
// as string lists. For example, a stock-in row of tea, 12, 2.5 and its time reads
// "绿茶|12|2.5|2026-12-02 09:00:00".
QStringList rows(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Captures every table a stock movement may write to, plus the SysLog row count, each ordered by a
// key so the row order is stable on both engines. When a refused call leaves the snapshot equal,
// that proves no stock, history, line or return record and no log entry was written.
QStringList stockSnapshot(Db &db)
{
    QStringList out;
    for (const char *sql : {"SELECT * FROM Stocks ORDER BY s_gn", "SELECT * FROM Bar_Stocks ORDER BY bar_name, s_gn",
                            "SELECT * FROM InHistory ORDER BY sl_id", "SELECT * FROM OutHistory ORDER BY CM_OutTime",
                            "SELECT * FROM TableConsumerDetail ORDER BY TCD_ID",
                            "SELECT * FROM BackGoodsRecord ORDER BY BGR_ID", "SELECT count(*) FROM SysLog"})
        out << rows(db, QString::fromUtf8(sql));
    return out;
}

// Returns nullopt when the bar has no row for the good, because scalar then gives an invalid
// variant. This keeps "no stock record" apart from a stock of zero, which the zero-stock cases
// depend on.
std::optional<double> bar(Db &db, const QString &goods, const QString &barName = kBar)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, barName});
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Same lookup against the central Stocks table, again returning nullopt when no row exists.
std::optional<double> warehouse(Db &db, const QString &goods)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT s_GC FROM Stocks WHERE s_gn = :v1"), {goods});
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Deletes and then reinserts, so afterwards kBar holds at most one row for the good. Passing
// nullopt leaves it with no row at all, which is how tests reach the branches that report a
// missing stock record.
void setBar(Db &db, const QString &goods, std::optional<double> quantity)
{
    db.execute(QStringLiteral("DELETE FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, kBar});
    if (quantity)
        db.execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, :v2, :v3)"),
                   {goods, *quantity, kBar});
}

// The demo hall and a bundle of two colas and one plate of seeds.
void addPack(Db &db, const Clock &clock)
{
    // The bundle carries a sale price and member list but no stock of its own; stock-in and
    // transfer refuse it by name.
    GoodsSaveRequest r;
    r.record.name = kPack;
    r.record.category = QStringLiteral("其他");
    r.record.salePrice = 30;
    r.record.bundle = true;
    r.record.members = {{kCola, 2}, {kSeeds, 1}};
    r.operatorName = kOp;
    // QVERIFY2 inside a helper only returns from the helper when it fails. The test is marked
    // failed, but the caller keeps running.
    const GoodsOutcome out = saveGoods(db, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
}

// Inserts one line that is waiting to be issued (p_state defaults to 0), always at kBar, and
// returns its TCD_ID so a test can target it later. P_ssFee is fee times count; for example, 2
// colas at 5 store 10.
qint64 addLine(Db &db, const QString &playId, const QString &table, const QString &goods, double count, double fee,
               const QString &person, const QString &time, int state = 0)
{
    // The key column name is passed so each engine can report the generated id in its own way.
    return db.insertReturningId(
        QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, P_ConsumerTime, "
                       "P_Fee, P_ssFee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) VALUES (:v1, :v2, :v3, :v4, 1, :v5, "
                       ":v6, :v7, 0, :v8, :v9, :v10)"),
        {playId, table, goods, count, time, fee, fee * count, state, person, kBar}, QStringLiteral("TCD_ID"));
}

} // namespace

// Each slot builds its own TestDb, so no test sees another's writes. The dialect rows added in
// initTestCase_data make every slot run once per engine.
class TestStock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void zeroStockRule_data();
    void zeroStockRule();
    void twoConnectionsKeepEveryUnit();
    void stockIn();
    void singleStationStockIn();
    void deleteStockIn();
    void transfer();
    void pendingListAndIssue();
    void issueTwiceRefused();
    void slipTexts();
    void putBackOneOfTwo();
    void manualIssueAndHistories();
    void stockStatus();
};

void TestStock::zeroStockRule_data()
{
    // The bundle takes two colas and one plate of seeds per piece.
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("colaStock"); // -1000: no row
    QTest::addColumn<double>("seedsStock");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<bool>("takeAway");
    QTest::addColumn<QString>("message"); // empty: sold
    QTest::addColumn<double>("colaAfter");
    // Sentinel for "no row". It is used both as an input stock and as an expected cola stock, and
    // zeroStockRule maps it to nullopt.
    const double none = -1000;
    const QString noRow = QStringLiteral("库存库中没有此商品的库存记录，不能消费");
    const QString zero = QStringLiteral("此商品的库存量为0，不能继续消费！欲消费请申请商品入库！");
    const QString short_ = QStringLiteral("此商品的库存量不足，不能继续消费！欲消费请申请商品入库！");
    const QString packShort =
        QStringLiteral("此套餐中至少有一种商品的库存量为小于套餐绑定量，不能继续消费！欲消费请申请商品入库！");
    // With no stock row, the sale is refused even when zero-stock sales are allowed. Table and
    // take-away sales get different messages.
    QTest::newRow("no row, allowed, table") << kCola << none << 5.0 << 1.0 << true << false << noRow << none;
    QTest::newRow("no row, allowed, take-away") << kCola << none << 5.0 << 1.0 << true << true
                                                << QStringLiteral("对不起，库存中无此商品，不能对外销售！") << none;
    QTest::newRow("0, forbidden, table") << kCola << 0.0 << 5.0 << 1.0 << false << false << zero << 0.0;
    QTest::newRow("0, forbidden, take-away")
        << kCola << 0.0 << 5.0 << 1.0 << false << true
        << QStringLiteral("此商品的库存量为0，不能对外销售！欲销售需申请商品入库！") << 0.0;
    // Zero-stock sales allowed: 0 minus 1 leaves -1, so stock may go below zero.
    QTest::newRow("0, allowed: below zero") << kCola << 0.0 << 5.0 << 1.0 << true << false << QString() << -1.0;
    // Forbidden and short: stock 2 against quantity 3 is refused and stays at 2.
    QTest::newRow("2 of 3, forbidden") << kCola << 2.0 << 5.0 << 3.0 << false << false << short_ << 2.0;
    // Exactly enough is sold: 3 minus 3 leaves 0, so stock equal to the quantity passes.
    QTest::newRow("3 of 3, forbidden") << kCola << 3.0 << 5.0 << 3.0 << false << false << QString() << 0.0;
    // The seeds have no row, so the bundle is refused even though the cola has 10, and the cola
    // stays at 10. The check runs before any member is taken.
    QTest::newRow("bundle, a member without row") << kPack << 10.0 << none << 1.0 << true << false << noRow << 10.0;
    // One bundle needs 2 colas. A cola stock of 1 fails the forbidden rule with the bundle's own
    // message.
    QTest::newRow("bundle, member short, forbidden") << kPack << 1.0 << 5.0 << 1.0 << false << false << packShort
                                                     << 1.0;
    // Allowed: 1 minus 2 gives -1 for the cola, and the seeds go from 5 to 4.
    QTest::newRow("bundle, member short, allowed") << kPack << 1.0 << 5.0 << 1.0 << true << false << QString() << -1.0;
    // A quantity of zero or less is refused before any stock rule, whatever the zero-stock
    // setting.
    QTest::newRow("no quantity") << kCola << 5.0 << 5.0 << 0.0 << true << false
                                 << QStringLiteral("消费数量必须大于0！") << 5.0;
    QTest::newRow("negative quantity") << kCola << 5.0 << 5.0 << -2.0 << false << false
                                       << QStringLiteral("消费数量必须大于0！") << 5.0;
    // Two bundles need 4 colas and 2 plates, which is exactly the stock. Both members end at 0.
    QTest::newRow("two bundles, forbidden, enough") << kPack << 4.0 << 2.0 << 2.0 << false << false << QString()
                                                    << 0.0;
}

// Calls saleStock twice. First with its last argument false, which must give the verdict and write
// nothing. Then with true inside a committed transaction, which applies the movement.
void TestStock::zeroStockRule()
{
    QFETCH(QString, goods);
    QFETCH(double, colaStock);
    QFETCH(double, seedsStock);
    QFETCH(double, quantity);
    QFETCH(bool, zeroAllowed);
    QFETCH(bool, takeAway);
    QFETCH(QString, message);
    QFETCH(double, colaAfter);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    addPack(*t, clock);
    // Maps the -1000 sentinel to nullopt so the expected values line up with what bar() returns.
    auto given = [](double v) { return v == -1000 ? std::nullopt : std::optional<double>(v); };
    setBar(*t, kCola, given(colaStock));
    setBar(*t, kSeeds, given(seedsStock));
    const QStringList before = stockSnapshot(*t);
    const SaleChannel channel = takeAway ? SaleChannel::TakeAway : SaleChannel::Table;

    const SaleStockOutcome checked = saleStock(*t, kBar, goods, quantity, zeroAllowed, channel, false);
    QCOMPARE(checked.ok, message.isEmpty());
    // The check-only pass must leave every table and the log count unchanged.
    QCOMPARE(stockSnapshot(*t), before);

    // The transaction is committed even when the sale is refused. The snapshot comparison below
    // proves a refusal wrote nothing.
    Transaction tx(*t);
    const SaleStockOutcome out = saleStock(*t, kBar, goods, quantity, zeroAllowed, channel, true);
    tx.commit();
    QCOMPARE(out.message, message);
    QCOMPARE(out.ok, message.isEmpty());
    QCOMPARE(bar(*t, kCola), given(colaAfter));
    if (!out.ok) {
        QCOMPARE(stockSnapshot(*t), before);
        return;
    }
    // One move per good taken, with the stock before and after.
    QCOMPARE(out.moves.size(), size_t(goods == kPack ? 2 : 1));
    // The cola is expected as the first move for both the plain good and the bundle.
    QCOMPARE(out.moves.front().goods, kCola);
    QCOMPARE(out.moves.front().after, colaAfter);
    QCOMPARE(out.moves.front().before, colaStock);
    // Seeds fall by one per bundle. For example, 2 bundles from 2 plates leave 0.
    if (goods == kPack)
        QCOMPARE(bar(*t, kSeeds), std::optional<double>(seedsStock - quantity));
}

// Two threads, each with its own connection, run 25 rounds at once. The test checks that relative
// updates lose no unit, that the first-time row creation never makes a second row, and that the
// forbidden rule never sells past zero.
void TestStock::twoConnectionsKeepEveryUnit()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // A good saved fresh has no Stocks or Bar_Stocks row, so both connections race to create them.
    const QString fresh = QStringLiteral("苏打水");
    {
        FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
        GoodsSaveRequest r;
        r.record.name = fresh;
        r.record.category = QStringLiteral("饮料");
        r.operatorName = kOp;
        QVERIFY(saveGoods(*t, clock, r).ok());
    }
    setBar(*t, kCola, 30);
    // Only the config is shared. Each thread opens its own Db from it, and *t is never used inside
    // the threads.
    const DbConfig config = t.config();
    constexpr int kRounds = 25;
    // Both threads increment these counters, hence the atomics.
    std::atomic<int> sold{0};
    std::atomic<int> errors{0};
    // Each connection: stock-ins of a good with no stock row yet (both create it at first),
    // transfers of one unit, and sales of one cola with zero-stock sales forbidden.
    auto desk = [&]() {
        try {
            auto db = Db::open(config);
            SystemClock clock;
            for (int i = 0; i < kRounds; ++i) {
                // Each round brings 2 units at price 1.5 into the warehouse.
                StockInRequest in{fresh, 2, 1.5, QString(), kOp, false, kOp};
                if (!lanvira::stockIn(*db, clock, in).ok())
                    ++errors;
                // Each round moves 1 unit of the fresh good to kBar.
                if (!transferToBar(*db, clock, {fresh, 1, kBar, kOp}).ok())
                    ++errors;
                // Each sale runs in its own transaction, so one connection's sale never waits on a
                // whole round of the other.
                Transaction tx(*db);
                if (saleStock(*db, kBar, kCola, 1, false, SaleChannel::Table, true).ok)
                    ++sold;
                tx.commit();
            }
        } catch (const std::exception &e) {
            qWarning("desk failed: %s", e.what());
            ++errors;
        }
    };
    std::thread a(desk);
    std::thread b(desk);
    a.join();
    b.join();
    QCOMPARE(errors.load(), 0);
    // 2 threads × 25 rounds × 2 units in gives 100; minus the 50 units transferred, 50 remain.
    QCOMPARE(warehouse(*t, fresh), std::optional<double>(2 * kRounds));
    // 2 threads × 25 transfers of 1 unit gives 50 at the bar.
    QCOMPARE(bar(*t, fresh), std::optional<double>(2 * kRounds));
    // Exactly one row each in the warehouse and the bar, even though both connections created the
    // row on their first round.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM Stocks WHERE s_gn = :v1"), {fresh}).toInt(), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1"), {fresh}).toInt(), 1);
    // One InHistory record per stock-in: 2 × 25 = 50.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM InHistory WHERE IH_Gn = :v1"), {fresh}).toInt(),
             2 * kRounds);
    // Thirty colas, fifty asked for: exactly thirty sold, none below zero.
    QCOMPARE(sold.load(), 30);
    // The cola ends at exactly 0, not below it.
    QCOMPARE(bar(*t, kCola), std::optional<double>(0));
}

void TestStock::stockIn()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    // Removes the tea's warehouse row, so the first stock-in must create it.
    t->execute(QStringLiteral("DELETE FROM Stocks WHERE s_gn = :v1"), {kTea});
    PartnerRecord supplier;
    supplier.name = QStringLiteral("华东饮料");
    supplier.type = QStringLiteral("供应商");
    supplier.contact = QStringLiteral("王经理");
    // The supplier must exist as a partner. An unknown name is refused, as one of the bad cases
    // below shows.
    QVERIFY(addPartner(*t, clock, supplier, kOp).ok());

    // The sixth field false sends the stock into the warehouse; singleStationStockIn sets it true
    // to go to the bar.
    StockInOutcome out = lanvira::stockIn(*t, clock, {kTea, 12, 2.5, supplier.name, kOp, false, kOp});
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("单品直接入库记录成功！"));
    QCOMPARE(out.place, kWarehouse);
    QCOMPARE(warehouse(*t, kTea), std::optional<double>(12));
    // The clock moves on 60 seconds so the second history row gets its own time, 09:01:00.
    clock.advanceSeconds(60);
    out = lanvira::stockIn(*t, clock, {kTea, 3, 2, QString(), kOp, false, kOp});
    // 12 plus 3 gives 15 in the warehouse.
    QCOMPARE(out.quantityAfter, 15.0);
    // The demo tea stock at the bar stays at 24.
    QCOMPARE(bar(*t, kTea), std::optional<double>(24)); // the bar is not touched
    QCOMPARE(rows(*t, QStringLiteral("SELECT IH_Gn, IH_Count, IH_Price, IH_Date FROM InHistory ORDER BY sl_id")),
             (QStringList{QStringLiteral("绿茶|12|2.5|2026-12-02 09:00:00"),
                          QStringLiteral("绿茶|3|2|2026-12-02 09:01:00")}));
    // Only the first stock-in names a supplier; its log text carries the good, the count and the
    // supplier.
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1 ORDER BY log_id"),
                  {QStringLiteral("商品入库%")})
                 .first(),
             QStringLiteral("商品入库 绿茶 增加 绿茶 数量为：12 入库记录！ 供应商：华东饮料"));
    // Both records fall in the range. The newest comes first, and its warehouse field holds the
    // stock after that record (15).
    const auto history = stockInHistory(*t, QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("2026-12-02 23:59:59"));
    QCOMPARE(history.size(), size_t(2));
    QCOMPARE(history.front().count, 3.0); // newest first
    QCOMPARE(history.front().warehouse, 15.0);

    const QStringList before = stockSnapshot(*t);
    struct Bad {
        StockInRequest request;
        QString message;
    };
    // The cases are an empty name, an unknown good, a zero count, a negative price, an unknown
    // partner and an empty fifth field. Each must be refused with its own message.
    const Bad bad[] = {
        {{QString(), 1, 1, QString(), kOp, false, kOp}, QStringLiteral("入库商品名称不能为空！")},
        {{QStringLiteral("雪碧"), 1, 1, QString(), kOp, false, kOp}, QStringLiteral("商品 雪碧 不存在！")},
        {{kTea, 0, 1, QString(), kOp, false, kOp}, QStringLiteral("入库数量必须大于0！")},
        {{kTea, 1, -1, QString(), kOp, false, kOp}, QStringLiteral("采购单价不是有效的数字！")},
        {{kTea, 1, 1, QStringLiteral("无名"), kOp, false, kOp}, QStringLiteral("往来客户 无名 不存在！")},
        {{kTea, 1, 1, QString(), QString(), false, kOp}, QStringLiteral("入库经手人不能为空！")},
    };
    for (const Bad &b : bad) {
        const StockInOutcome refused = lanvira::stockIn(*t, clock, b.request);
        QCOMPARE(refused.step, AdminStep::Refused);
        QCOMPARE(refused.message, b.message);
    }
    // All six refusals together wrote nothing, not even a log line.
    QCOMPARE(stockSnapshot(*t), before);
    // Saving the bundle changes the snapshot, so a new baseline is taken before the bundle refusal
    // is checked.
    addPack(*t, clock);
    const QStringList withPack = stockSnapshot(*t);
    QCOMPARE(lanvira::stockIn(*t, clock, {kPack, 1, 1, QString(), kOp, false, kOp}).message,
             QStringLiteral("套餐没有自己的库存，请对套餐中的商品操作！"));
    QCOMPARE(stockSnapshot(*t), withPack);
}

void TestStock::singleStationStockIn()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    // Zero-stock sales allowed: sold at 0 leaves -1, a stock-in of 5 then gives 4.
    setBar(*t, kTea, 0);
    // With the warehouse row removed, the single-station stock-in must still create one (with 0)
    // for the history to join with.
    t->execute(QStringLiteral("DELETE FROM Stocks WHERE s_gn = :v1"), {kTea});
    {
        Transaction tx(*t);
        // The sale is allowed at zero and leaves -1 at the bar.
        QVERIFY(saleStock(*t, kBar, kTea, 1, true, SaleChannel::Table, true).ok);
        tx.commit();
    }
    // The sixth field true sends the stock straight to the bar: -1 plus 5 gives 4.
    const StockInOutcome out = lanvira::stockIn(*t, clock, {kTea, 5, 2, QString(), kOp, true, kOp});
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("单机版本，单品直接入库到吧台库记录成功！"));
    QCOMPARE(bar(*t, kTea), std::optional<double>(4));
    QCOMPARE(warehouse(*t, kTea), std::optional<double>(0)); // the row the history joins with

    // Two bar counters: refused, nothing written.
    t->execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES ('二楼吧台')"));
    const QStringList before = stockSnapshot(*t);
    // With two bar counters, the single-station path cannot choose one, so it refuses.
    const StockInOutcome refused = lanvira::stockIn(*t, clock, {kTea, 5, 2, QString(), kOp, true, kOp});
    QCOMPARE(refused.message, QStringLiteral("此版本为单机版，入库直接入到吧台库，但目前系统中存在多个吧台库，"
                                             "请确保只有一个吧台库！"));
    QCOMPARE(stockSnapshot(*t), before);
    // With no bar counter at all it refuses with another message. BarCounter is not in the
    // snapshot, so the old baseline still applies.
    t->execute(QStringLiteral("DELETE FROM BarCounter"));
    QCOMPARE(lanvira::stockIn(*t, clock, {kTea, 5, 2, QString(), kOp, true, kOp}).message,
             QStringLiteral("还未设置吧台，请先设置吧台！"));
    QCOMPARE(stockSnapshot(*t), before);
}

void TestStock::deleteStockIn()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    // The tea's warehouse stock is set to 0 so the numbers are exact: 10 plus 4 gives 14, and the
    // transfer of 8 leaves 6.
    t->execute(QStringLiteral("UPDATE Stocks SET s_GC = 0 WHERE s_gn = :v1"), {kTea});
    // Two records of one good at the same second: the delete takes exactly the one named.
    const qint64 first = lanvira::stockIn(*t, clock, {kTea, 10, 2, QString(), kOp, false, kOp}).recordId;
    const qint64 second = lanvira::stockIn(*t, clock, {kTea, 4, 2, QString(), kOp, false, kOp}).recordId;
    // The ids must be distinct and increasing even though both records share the same second.
    QVERIFY(first > 0 && second > first);
    QVERIFY(transferToBar(*t, clock, {kTea, 8, kBar, kOp}).ok()); // 6 left

    const QStringList before = stockSnapshot(*t);
    // With the last argument false, only the confirmation question comes back and nothing is
    // written.
    const StockInOutcome asked = lanvira::deleteStockIn(*t, clock, first, false, kOp, false);
    QCOMPARE(asked.message, QStringLiteral("您是否要删除绿茶的基本信息？"));
    // The first record's 10 exceeds the 6 left, so deleting it would take stock below what
    // remains; it is refused.
    const StockInOutcome refused = lanvira::deleteStockIn(*t, clock, first, false, kOp, true);
    QCOMPARE(refused.step, AdminStep::Refused);
    QCOMPARE(refused.message, QStringLiteral("您要删除的绿茶的库存量已经小于入库单库存量，不能删除！"));
    QCOMPARE(stockSnapshot(*t), before);

    // The second record's 4 fits in 6: it is deleted, leaving 2.
    const StockInOutcome out = lanvira::deleteStockIn(*t, clock, second, false, kOp, true);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.quantityAfter, 2.0);
    QCOMPARE(rows(*t, QStringLiteral("SELECT sl_id FROM InHistory")), QStringList{QString::number(first)});
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("删除 %")}),
             QStringList{QStringLiteral("删除 绿茶 数量为：4 入库记录！")});
    // Deleting the same id again is refused, so the 4 are never taken off twice.
    QCOMPARE(lanvira::deleteStockIn(*t, clock, second, false, kOp, true).step, AdminStep::Refused);
}

void TestStock::transfer()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // Seconds matter here: the OutHistory P_Id is built from the clock, so both transfers share
    // the id DB20261202140509.
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(14, 5, 9)));
    t->execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES ('二楼吧台')"));
    const QString upstairs = QStringLiteral("二楼吧台");
    // The demo warehouse's 100 minus 30 leaves 70. The upstairs bar had no cola row, so one is
    // created at 30.
    TransferOutcome out = transferToBar(*t, clock, {kCola, 30, upstairs, kOp});
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.warehouseAfter, 70.0);
    QCOMPARE(out.barAfter, 30.0); // the row is created
    // kBar goes from 24 to 26.5, and the warehouse from 70 to 67.5.
    out = transferToBar(*t, clock, {kCola, 2.5, kBar, kOp});
    QCOMPARE(out.barAfter, 26.5);
    QCOMPARE(warehouse(*t, kCola), std::optional<double>(67.5));
    QCOMPARE(bar(*t, kCola, upstairs), std::optional<double>(30));
    // Ordering by count puts 2.5 first. Transfers carry Cm_OutType 1 (issues carry 0), and
    // CM_GetOp holds the receiving bar.
    QCOMPARE(rows(*t, QStringLiteral("SELECT P_Id, CM_Name, CM_OutCount, CM_GetOp, CM_OutTime, Cm_OutType, CM_OutOp "
                                     "FROM OutHistory ORDER BY CM_OutCount")),
             (QStringList{QStringLiteral("DB20261202140509|可乐|2.5|吧台|2026-12-02 14:05:09|1|Admin"),
                          QStringLiteral("DB20261202140509|可乐|30|二楼吧台|2026-12-02 14:05:09|1|Admin")}));
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE :v1"),
                       {QStringLiteral("商品调拨 可乐%")})
                 .toInt(),
             2);

    addPack(*t, clock);
    const QStringList before = stockSnapshot(*t);
    // 68 exceeds 67.5. The refusal reports both numbers and writes nothing.
    QCOMPARE(transferToBar(*t, clock, {kCola, 68, kBar, kOp}).message,
             QStringLiteral("总库中 可乐 的库存量为67.5，不足调拨数量68，不能调拨！"));
    QCOMPARE(transferToBar(*t, clock, {kCola, 1, QStringLiteral("三楼"), kOp}).message,
             QStringLiteral("吧台 三楼 不存在！"));
    QCOMPARE(transferToBar(*t, clock, {kCola, -1, kBar, kOp}).message, QStringLiteral("调拨数量必须大于0！"));
    QCOMPARE(transferToBar(*t, clock, {kPack, 1, kBar, kOp}).message,
             QStringLiteral("套餐没有自己的库存，请对套餐中的商品操作！"));
    QCOMPARE(stockSnapshot(*t), before);
    // With the tea's warehouse row gone, a transfer finds no record. A new baseline is taken
    // because the delete changed the snapshot.
    t->execute(QStringLiteral("DELETE FROM Stocks WHERE s_gn = :v1"), {kTea});
    const QStringList noTea = stockSnapshot(*t);
    QCOMPARE(transferToBar(*t, clock, {kTea, 1, kBar, kOp}).message,
             QStringLiteral("总库中没有此商品的库存记录，不能调拨！"));
    QCOMPARE(stockSnapshot(*t), noTea);
}

void TestStock::pendingListAndIssue()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(20, 0)));
    const QString play = QStringLiteral("00120261202190000");
    const QString table = QStringLiteral("1号台");
    // 小王 has colas 2 and 1 plus seeds 1. 无 has one tea waiting and one already issued (state 1),
    // which the pending list leaves out.
    addLine(*t, play, table, kCola, 2, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:10:00"));
    addLine(*t, play, table, kSeeds, 1, 10, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:11:00"));
    addLine(*t, play, table, kCola, 1, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:12:00"));
    addLine(*t, play, table, kTea, 1, 5, QStringLiteral("无"), QStringLiteral("2026-12-02 19:13:00"));
    addLine(*t, play, table, kTea, 1, 5, QStringLiteral("无"), QStringLiteral("2026-12-02 19:14:00"), 1); // issued
    // A take-away record with OS_State 0 is waiting at kBar.
    t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, "
                              "OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID) VALUES ('WM00120261202195000', "
                              ":v1, 3, 5, 15, '2026-12-02 19:50:00', 'Admin', '小李', 0.75, 0, 0, :v2, '')"),
               {kCola, kBar});

    // Table lines are grouped per play record and receiver. For 小王, colas 2 plus 1 merge into
    // "可乐_3" and seeds add 1, giving a count of 4. The test expects both table entries ahead of
    // the take-away entry.
    std::vector<PendingIssue> pending = pendingIssues(*t, kBar);
    QCOMPARE(pending.size(), size_t(3));
    QCOMPARE(pending[0].receiver, QStringLiteral("小王"));
    QCOMPARE(pending[0].count, 4.0);
    QCOMPARE(pending[0].goodsText, QStringLiteral("可乐_3,瓜子_1,"));
    QCOMPARE(pending[1].receiver, QStringLiteral("无"));
    QCOMPARE(pending[1].goodsText, QStringLiteral("绿茶_1,"));
    QCOMPARE(pending[2].kind, IssueKind::TakeAway);
    QCOMPARE(pending[2].number, QStringLiteral("WM00120261202195000"));
    // Every line and record names kBar, so another bar sees nothing.
    QVERIFY(pendingIssues(*t, QStringLiteral("二楼吧台")).empty());

    // 小王's slip covers his three line ids, for a total of 4.
    IssueSlip slip = buildIssueSlip(*t, IssueKind::Table, play, table, kBar, QStringLiteral("小王"));
    QCOMPARE(slip.lineIds.size(), 3);
    QCOMPARE(slip.total, 4.0);
    // Ordered after the slip was built: stays pending.
    const qint64 late = addLine(*t, play, table, kCola, 1, 5, QStringLiteral("小王"),
                                QStringLiteral("2026-12-02 20:00:00"));

    // With the last argument false, only the confirmation question comes back.
    QCOMPARE(issueGoods(*t, clock, slip, kOp, false).message, QStringLiteral("是否真的要出库这些消费品？"));
    IssueSlip nobody = slip;
    nobody.receiver.clear();
    // An empty receiver is refused before anything is written.
    QCOMPARE(issueGoods(*t, clock, nobody, kOp, true).message, QStringLiteral("请选择物品领取人！"));
    const IssueOutcome out = issueGoods(*t, clock, slip, kOp, true);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("单号为：00120261202190000 的消费品出库成功,是否打印出库小票？"));
    // Two lines stay waiting: 无's tea and the late cola.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE p_state = 0")).toInt(), 2);
    QCOMPARE(t->scalar(QStringLiteral("SELECT p_state FROM TableConsumerDetail WHERE TCD_ID = :v1"), {late}).toInt(), 0);
    // The issue writes one OutHistory row per slip, not per line. It has type 0 and count 4, and
    // its last column holds the slip text.
    QCOMPARE(rows(*t, QStringLiteral("SELECT P_Id, CM_Name, CM_OutCount, CM_GetOp, CM_OutTime, Cm_OutType, CM_OutOp, "
                                     "CM_OutUndefined FROM OutHistory")),
             QStringList{QStringLiteral("00120261202190000|台内消费|4|小王|2026-12-02 20:00:00|0|Admin|") + slip.text});
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("台内%")}),
             QStringList{QStringLiteral("台内销售出库信息  桌台：1号台小票号:00120261202190000")});

    // The take-away entry.
    const IssueSlip away =
        buildIssueSlip(*t, IssueKind::TakeAway, QStringLiteral("WM00120261202195000"), QString(), kBar, QStringLiteral("小李"));
    QVERIFY(issueGoods(*t, clock, away, kOp, true).ok());
    // Issuing the take-away slip marks the record as done (OS_State 1).
    QCOMPARE(t->scalar(QStringLiteral("SELECT OS_State FROM OutSaleRecord")).toInt(), 1);
    pending = pendingIssues(*t, kBar);
    // What is left is 小王's late cola, then 无's tea.
    QCOMPARE(pending.size(), size_t(2));
    QCOMPARE(pending[0].goodsText, QStringLiteral("可乐_1,"));
}

void TestStock::issueTwiceRefused()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(20, 0)));
    const QString play = QStringLiteral("00120261202190000");
    addLine(*t, play, QStringLiteral("1号台"), kCola, 2, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:10:00"));
    addLine(*t, play, QStringLiteral("1号台"), kTea, 1, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:11:00"));
    // Two bars built the same slip; the second issue finds the lines gone and writes nothing.
    const IssueSlip first = buildIssueSlip(*t, IssueKind::Table, play, QStringLiteral("1号台"), kBar, QStringLiteral("小王"));
    // A copy of the slip stands for a second bar issuing the same lines.
    const IssueSlip second = first;
    QVERIFY(issueGoods(*t, clock, first, kOp, true).ok());
    const QStringList before = stockSnapshot(*t);
    // The lines are already issued, so the copy is refused and the snapshot stays equal.
    const IssueOutcome again = issueGoods(*t, clock, second, kOp, true);
    QCOMPARE(again.step, AdminStep::Refused);
    QCOMPARE(again.message, QStringLiteral("此单的消费品已经出库，请刷新待出库列表！"));
    QCOMPARE(stockSnapshot(*t), before);

    // One of its lines issued elsewhere in the meantime: nothing of the slip is issued.
    addLine(*t, play, QStringLiteral("1号台"), kCola, 1, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:20:00"));
    const qint64 other =
        addLine(*t, play, QStringLiteral("1号台"), kTea, 1, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:21:00"));
    // The new slip holds the 19:20 cola and the 19:21 tea.
    const IssueSlip third = buildIssueSlip(*t, IssueKind::Table, play, QStringLiteral("1号台"), kBar, QStringLiteral("小王"));
    QCOMPARE(third.lineIds.size(), 2);
    // One of the two is issued behind the slip's back.
    t->execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 1 WHERE TCD_ID = :v1"), {other});
    // The whole slip is refused, not just the stale line.
    QCOMPARE(issueGoods(*t, clock, third, kOp, true).step, AdminStep::Refused);
    // Only the 19:20 cola stays waiting, and OutHistory still has only the first issue's row.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE p_state = 0")).toInt(), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM OutHistory")).toInt(), 1);
}

void TestStock::slipTexts()
{
    // Each line gives a name, a count, a commission and the person who earns it.
    const std::vector<IssueSlipLine> lines{{QStringLiteral("可乐"), 3, 0.75, QStringLiteral("小王")},
                                           {QStringLiteral("瓜子"), 1, 0.44, QStringLiteral("小王")}};
    const QString table = tableIssueSlipText(QStringLiteral("00120261202190000"), QStringLiteral("1号台"), lines,
                                             QStringLiteral("小王"));
    // Columns are padded to 20 and 10 display columns, with each Chinese character counting as
    // two. For example, 商品名称 (8 columns) takes 12 spaces. The table slip rounds commissions to one
    // decimal: 0.75 to 0.8, 0.44 to 0.4, and the total 1.19 to 1.2.
    const QStringList expectedTable{
        QStringLiteral("小票号: 00120261202190000   "),
        QStringLiteral("桌台名称: 1号台               "),
        QStringLiteral("-------------------------------------------"),
        QStringLiteral("商品名称            消费数量  提成金额  提成人    "),
        QStringLiteral("-------------------------------------------"),
        QStringLiteral("可乐                3         0.8       小王      "),
        QStringLiteral("瓜子                1         0.4       小王      "),
        QStringLiteral("--------------------------------------------"),
        QStringLiteral("数量合计：          4     提成合计:           1.2 元"),
        QStringLiteral("-------------------------------------------"),
        QStringLiteral("商品领取人：小王"),
    };
    // Splitting on newlines compares line by line. The receiver line comes last with no trailing
    // empty line, and the separator lengths are pinned exactly.
    QCOMPARE(table.split(QLatin1Char('\n')), expectedTable);

    const QString away = takeAwayIssueSlipText(QStringLiteral("WM00120261202195000"), QStringLiteral("小李"),
                                               {{QStringLiteral("可乐"), 3, 0.75, QStringLiteral("小李")}},
                                               QStringLiteral("小李"));
    // The take-away slip keeps two decimals (0.75) and has no commission-earner column.
    const QStringList expectedAway{
        QStringLiteral("外卖小票号: WM00120261202195000 "),
        QStringLiteral("提成人: 小李                "),
        QStringLiteral("------------------------------------------"),
        QStringLiteral("商品名称            消费数量  提成金额  "),
        QStringLiteral("------------------------------------------"),
        QStringLiteral("可乐                3         0.75      "),
        QStringLiteral("-------------------------------------------"),
        QStringLiteral("合计：              3         0.75      "),
        QStringLiteral("-------------------------------------------"),
        QStringLiteral("商品领取人：小李"),
    };
    QCOMPARE(away.split(QLatin1Char('\n')), expectedAway);
}

void TestStock::putBackOneOfTwo()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(21, 0)));
    const QString station = QStringLiteral("收银台");
    const QString table = QStringLiteral("1号台");
    // BGR_Type 0 marks a return waiting to go back into stock; after a put-back the test expects 2
    // and a bi_time.
    const QString insert = QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, BGR_OP, "
                                          "BGR_Type, BGR_Bar, BGR_Table, TCR) VALUES ('P1', :v1, :v2, "
                                          "'2026-12-02 20:30:00', 'Admin', 0, :v3, :v4, '无')");
    const qint64 tea = t->insertReturningId(insert, {kTea, 2, station, table}, QStringLiteral("BGR_ID"));
    const qint64 cola = t->insertReturningId(insert, {kCola, 1, station, table}, QStringLiteral("BGR_ID"));
    // The bar has no tea row, so the put-back must create one holding the 2 units.
    setBar(*t, kTea, std::nullopt); // the bar has no row for it yet
    // Stations and tables are listed from the waiting returns.
    QCOMPARE(returnStations(*t), QStringList{station});
    QCOMPARE(returnTables(*t, station), QStringList{table});
    QCOMPARE(waitingTableReturns(*t, station, table).size(), size_t(2));

    // Only the tea record is chosen. Confirmation is false, so the first call only asks.
    PutBackRequest r{IssueKind::Table, station, table, QString(), {tea}, kBar, kOp, false};
    QCOMPARE(putBackReturns(*t, clock, r).message, QStringLiteral("您是否真的要进行退货入库？"));
    r.confirmed = true;
    const GoodsOutcome out = putBackReturns(*t, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("退货成功！"));
    QCOMPARE(bar(*t, kTea), std::optional<double>(2));
    // The cola record was not chosen, so the cola stays at the demo 24.
    QCOMPARE(bar(*t, kCola), std::optional<double>(24));
    // The tea record becomes type 2 with the put-back time; the cola stays 0 with no time.
    QCOMPARE(rows(*t, QStringLiteral("SELECT BGR_ID, BGR_Type, bi_time FROM BackGoodsRecord ORDER BY BGR_ID")),
             (QStringList{QString::number(tea) + QStringLiteral("|2|2026-12-02 21:00:00"),
                          QString::number(cola) + QStringLiteral("|0|")}));
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("退货入库%")}),
             QStringList{QStringLiteral("退货入库 退货收银台：收银台 退货桌台:1号台 入库吧台：吧台")});

    // Again, or together with the other: refused, nothing counted twice.
    const QStringList before = stockSnapshot(*t);
    // The request mixes the already put-back tea with the waiting cola. The whole request is
    // refused, so the cola is not put back either.
    r.ids = {cola, tea};
    QCOMPARE(putBackReturns(*t, clock, r).message,
             QStringLiteral("所选退货记录已经入库或不属于所选的收银台、桌台或小票，请刷新！"));
    QCOMPARE(stockSnapshot(*t), before);
    r.ids.clear();
    // With the ids cleared, the refusal asks for goods.
    QCOMPARE(putBackReturns(*t, clock, r).message, QStringLiteral("请选择退货商品！"));
    r.table.clear();
    // With the table also cleared, the missing station or table message wins, so that check runs
    // before the id check.
    QCOMPARE(putBackReturns(*t, clock, r).message, QStringLiteral("退货收银台或退货桌台信息不全！"));

    // A take-away return.
    const qint64 away = t->insertReturningId(
        QStringLiteral("INSERT INTO OutSaleBackRecord (osb_id, cm_name, os_backCount, os_BackJE, OS_Reseaon, OS_Op, "
                       "OS_Time, OSB_Yjkc, TCR) VALUES ('WM1', :v1, 3, 15, '', 'Admin', '2026-12-02 20:40:00', '否', '无')"),
        {kCola}, QStringLiteral("OSBR_ID"));
    QCOMPARE(returnReceipts(*t), QStringList{QStringLiteral("WM1")});
    PutBackRequest a{IssueKind::TakeAway, QString(), QString(), QStringLiteral("WM1"), {away}, kBar, kOp, true};
    // This request is built already confirmed, so it applies at once: the cola goes from 24 to 27.
    QVERIFY(putBackReturns(*t, clock, a).ok());
    QCOMPARE(bar(*t, kCola), std::optional<double>(27));
    QVERIFY(waitingTakeAwayReturns(*t).empty());
}

void TestStock::manualIssueAndHistories()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(22, 0)));
    const QString table = QStringLiteral("2号台");
    // Waiting lines of two play records of one table: the manual slip takes both.
    addLine(*t, QStringLiteral("P-A"), table, kCola, 1, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 19:00:00"));
    addLine(*t, QStringLiteral("P-B"), table, kCola, 2, 5, QStringLiteral("小王"), QStringLiteral("2026-12-02 21:00:00"));
    addLine(*t, QStringLiteral("P-B"), table, kTea, 1, 5, QStringLiteral("无"), QStringLiteral("2026-12-02 21:01:00"));
    QCOMPARE(manualIssueTables(*t, kBar), QStringList{table});
    // The manual slip spans both play records and takes the earliest, P-A, as its number. Its
    // total of 3 counts 小王's colas 1 plus 2; 无's tea is left out.
    const IssueSlip slip = buildManualIssueSlip(*t, IssueKind::Table, table, kBar, QStringLiteral("小王"));
    QCOMPARE(slip.number, QStringLiteral("P-A"));
    QCOMPARE(slip.total, 3.0);
    const IssueOutcome out = issueGoods(*t, clock, slip, kOp, true);
    // The manual issue's message names the table instead of a slip number.
    QCOMPARE(out.message, QStringLiteral("桌台 2号台 的消费品出库成功,是否打印出库小票？"));
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("销售出库%")}),
             QStringList{QStringLiteral("销售出库信息  桌台：2号台小票号:P-A")});
    // 无's tea line stays waiting.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE p_state = 0")).toInt(), 1);

    const QStringList away = manualTakeAwaySlipText(QStringLiteral("WM1"), QStringLiteral("小李"),
                                                    {{kCola, 3, 0.75, QStringLiteral("小李")}}, QStringLiteral("小李"))
                                 .split(QLatin1Char('\n'));
    // The manual take-away text uses 30-column fields and its own separator widths of 74 and 58.
    QCOMPARE(away.size(), 10);
    QCOMPARE(away[2], QString(74, QLatin1Char('-')));
    QCOMPARE(away[5], gbkPadRight(kCola, 30) + gbkPadRight(QStringLiteral("3"), 30) + gbkPadRight(QStringLiteral("0.75"), 30));
    // In the total line, the count "3" is followed by 29 plain spaces and the amount is padded to
    // 60.
    QCOMPARE(away[7], gbkPadRight(QStringLiteral("合计："), 30) + QStringLiteral("3") + QString(29, QLatin1Char(' ')) +
                          gbkPadRight(QStringLiteral("0.75"), 60));
    QCOMPARE(away[8], QString(58, QLatin1Char('-')));

    // The issue history lists issues, not transfers; deleting a row changes nothing else.
    QVERIFY(transferToBar(*t, clock, {kCola, 1, kBar, kOp}).ok());
    const QString from = QStringLiteral("2026-12-02 00:00:00");
    const QString to = QStringLiteral("2026-12-02 23:59:59");
    const auto issued = issueHistory(*t, from, to, IssueFilter::All);
    QCOMPARE(issued.size(), size_t(1));
    QCOMPARE(issued.front().kind, kTableIssueKind);
    QCOMPARE(issueHistory(*t, from, to, IssueFilter::TakeAway).size(), size_t(0));
    QCOMPARE(transferHistory(*t, from, to).size(), size_t(1));
    QCOMPARE(deleteIssueHistory(*t, clock, issued.front().id, kOp, false).message,
             QStringLiteral("您是否要删除消费项目：P-A？"));
    // The consumption lines are captured to prove that deleting an issue history row does not
    // reopen them.
    const QString lines = rows(*t, QStringLiteral("SELECT * FROM TableConsumerDetail ORDER BY TCD_ID")).join(QLatin1Char(';'));
    QVERIFY(deleteIssueHistory(*t, clock, issued.front().id, kOp, true).ok());
    QVERIFY(issueHistory(*t, from, to, IssueFilter::All).empty());
    QCOMPARE(transferHistory(*t, from, to).size(), size_t(1));
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableConsumerDetail ORDER BY TCD_ID")).join(QLatin1Char(';')), lines);

    // The return history and the delete of one return record.
    const QString insert = QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, BGR_OP, "
                                          "BGR_Type, BGR_Bar, BGR_Table, TCR) VALUES (:v1, :v2, 1, :v3, 'Admin', :v4, "
                                          "'收银台', :v5, '无')");
    // One return waiting (type 0) and one put back from a table (type 2). The filters count 1, 1
    // and 0 for take-away.
    const qint64 waiting = t->insertReturningId(insert, {QStringLiteral("P-A"), kCola, QStringLiteral("2026-12-02 20:00:00"), 0, table},
                                                QStringLiteral("BGR_ID"));
    t->insertReturningId(insert, {QStringLiteral("P-B"), kTea, QStringLiteral("2026-12-02 20:10:00"), 2, table},
                         QStringLiteral("BGR_ID"));
    QCOMPARE(returnHistory(*t, from, to, ReturnFilter::Waiting).size(), size_t(1));
    QCOMPARE(returnHistory(*t, from, to, ReturnFilter::TablePutBack).size(), size_t(1));
    QCOMPARE(returnHistory(*t, from, to, ReturnFilter::TakeAwayPutBack).size(), size_t(0));
    // The bar stock is captured to prove that deleting a waiting return record puts no stock back.
    const QStringList stock = rows(*t, QStringLiteral("SELECT * FROM Bar_Stocks ORDER BY s_gn"));
    QCOMPARE(deleteReturnRecord(*t, clock, IssueKind::Table, waiting, kOp, false).message,
             QStringLiteral("您是否要删除P-A的基本信息？"));
    QVERIFY(deleteReturnRecord(*t, clock, IssueKind::Table, waiting, kOp, true).ok());
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM BackGoodsRecord")).toInt(), 1);
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM Bar_Stocks ORDER BY s_gn")), stock);
}

void TestStock::stockStatus()
{
    // Above the upper limit means strictly greater: 101 over 100. Exactly 100 is normal, and 9
    // falls below a lower limit of 10.
    QCOMPARE(stockLevel(101, 100, 10), StockLevel::AboveUpper);
    QCOMPARE(stockLevel(100, 100, 10), StockLevel::Normal);
    QCOMPARE(stockLevel(9, 100, 10), StockLevel::BelowLower);
    // Limits of 0 and 0 are not treated as "no limit": a stock of 1 counts as above the upper
    // limit.
    QCOMPARE(stockLevel(1, 0, 0), StockLevel::AboveUpper);

    TestDb t(currentDialect(), Content::DemoHall);
    // Demo hall: 100 in the warehouse, 24 at the bar; cola's limits are 200 and 20.
    t->execute(QStringLiteral("UPDATE Stocks SET s_GC = 250 WHERE s_gn = :v1"), {kCola});
    t->execute(QStringLiteral("UPDATE Stocks SET s_GC = 5 WHERE s_gn = :v1"), {kTea});
    std::vector<StockRow> rowsOf = lanvira::stockStatus(*t, kWarehouse);
    QCOMPARE(rowsOf.size(), size_t(7));
    for (const StockRow &r : rowsOf) {
        if (r.goods == kCola)
            QCOMPARE(r.level, StockLevel::AboveUpper);
        else if (r.goods == kTea)
            QCOMPARE(r.level, StockLevel::BelowLower);
        else
            QCOMPARE(r.level, StockLevel::Normal);
    }
    // The warehouse filter matches abbreviation or name, a bar's only the abbreviation.
    QCOMPARE(lanvira::stockStatus(*t, kWarehouse, QStringLiteral("KL")).size(), size_t(1));
    QCOMPARE(lanvira::stockStatus(*t, kWarehouse, kCola).size(), size_t(1));
    QCOMPARE(lanvira::stockStatus(*t, kBar, kCola).size(), size_t(0));
    QCOMPARE(lanvira::stockStatus(*t, kBar, QStringLiteral("kl")).size(), size_t(1));
    QCOMPARE(lanvira::stockStatus(*t, kBar).size(), size_t(8)); // with the vouchers

    // Per good: the warehouse stock, or nullopt if there is none, and a map from bar name to that
    // bar's stock.
    const auto overview = stockOverview(*t, kCola);
    QCOMPARE(overview.size(), size_t(1));
    QCOMPARE(overview.front().warehouse, std::optional<double>(250));
    QCOMPARE(overview.front().bars.value(kBar), 24.0);
}

// The runner needs no GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestStock)
#include "test_stock.moc"
