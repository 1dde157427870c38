// Ordering one item at a running table (goods, services without stock, bundles) and ending a
// timed service, on both engines: the zero-stock rule, the line's state and commission
// person, a settled bill never taking an order, and end of service acting on one line only.
#include "checkoutfixture.h"
#include "orders/orders.h"
#include "stock/issue.h"
#include "tables/boardentry.h"
#include "tables/tablestate.h"
#include "testdb.h"

#include <chrono>
#include <semaphore>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

const QString kTable = QStringLiteral("1号台");
// The bar whose stock orders draw from; both stations made by addStations belong to it.
const QString kBar = QStringLiteral("吧台");
// BC_HaveStocks is true here, so goods ordered at this station are issued at once (state 1).
// kNoShelf below has it false, so its lines wait for the bar (state 0).
const QString kKeeps = QStringLiteral("前台有货");
const QString kNoShelf = QStringLiteral("前台无货");
const QString kCola = QStringLiteral("可乐");
const QString kSeeds = QStringLiteral("瓜子");
const QString kCoach = QStringLiteral("陪练");
// Set up in bundleTakesEachMemberOnceAtTheOperatorsBar as 2 colas plus 1 seeds at price 12.
const QString kBundle = QStringLiteral("可乐瓜子套餐");

// Adds one station with its own shelf and one without, both under kBar. A station name not in this
// table waits like the shelfless one (see orderGoods rows).
void addStations(Db &db)
{
    for (const auto &[name, keeps] : {std::pair{kKeeps, true}, std::pair{kNoShelf, false}})
        db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) "
                                  "VALUES (:v1, :v2, :v3, '')"),
                   {name, kBar, keeps});
}

// CM_OutSalePrice is fixed at 0 by replacing :v3b in the text before binding. Doing that first
// keeps :v3b from being read as :v3 followed by b, so only seven values are bound. Fee type, price
// and commission role and person come from the caller.
void addConsumer(Db &db, const QString &className, const QString &name, int feeType, double fee, bool bundle,
                 const QString &role = QStringLiteral("无"), const QString &person = QString())
{
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare) VALUES (:v1, :v2, '份', 1, :v3, :v3b, 1, :v4, 0, :v5, :v6, "
                              "'X', :v7)")
                   .replace(QStringLiteral(":v3b"), QStringLiteral("0")),
               {className, name, fee, feeType, person, role, yesNo(bundle)});
}

double barStock(Db &db, const QString &goods, const QString &bar = kBar)
{
    return db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, bar})
        .toDouble();
}

// Counts the bill's ordered lines, leaving out the table's own base-fee line.
int lines(Db &db, const QString &playId)
{
    return count(db, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND P_ISBaseFee = 0"),
                 {playId});
}

// Admin with the opening and checkout rights only, barred from other operators' tables.
// operatorGuards shows that without 开台 in the list the order is refused for lack of order right.
OrderRequest order(const QString &playId, const QString &goods, const QString &station, bool zeroAllowed = false)
{
    OrderRequest r;
    r.playId = playId;
    r.table = kTable;
    r.goods = goods;
    r.operatorName = QStringLiteral("Admin");
    r.permittedItems = QStringLiteral("开台,结账");
    r.operateOthersTables = QStringLiteral("否");
    r.bar = kBar;
    r.station = station;
    r.zeroStockAllowed = zeroAllowed;
    return r;
}

} // namespace

class TestOrders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once for each engine row; currentDialect reads the current row.
    void initTestCase_data() { addDialectRows(); }
    void commissionPerson_data();
    void commissionPerson();
    void orderGoods_data();
    void orderGoods();
    void waitingLineCanBeIssued();
    void serviceWithoutStock();
    void bundleTakesEachMemberOnceAtTheOperatorsBar();
    void settledBillTakesNoOrder();
    void orderRacingACheckout();
    void operatorGuards_data();
    void operatorGuards();
    void endService();
};

// The rows pin the merge rule. Role and person give "role;person". A role of 无 gives 无 whatever
// the person. A person of 无 leaves just the role. An empty role gives the person. Neither gives 无.
void TestOrders::commissionPerson_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("expected");
    QTest::newRow("role and person") << QStringLiteral("服务员") << QStringLiteral("小李")
                                     << QStringLiteral("服务员;小李");
    QTest::newRow("role 无, person") << QStringLiteral("无") << QStringLiteral("小李") << QStringLiteral("无");
    QTest::newRow("role, person 无") << QStringLiteral("服务员") << QStringLiteral("无") << QStringLiteral("服务员");
    QTest::newRow("person only") << QString() << QStringLiteral("小李") << QStringLiteral("小李");
    QTest::newRow("neither") << QString() << QString() << QStringLiteral("无");
}

void TestOrders::commissionPerson()
{
    QFETCH(QString, role);
    QFETCH(QString, person);
    QFETCH(QString, expected);
    QCOMPARE(orderCommissionPerson(role, person), expected);
}

// state is the expected line state: 1 issued, 0 waiting. It is unused on refusal rows, since the
// test returns before reading it.
void TestOrders::orderGoods_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<double>("stock"); // < 0: no stock row at the bar
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("state");
    QTest::newRow("own shelf: issued at once") << kKeeps << 24.0 << false << QString() << 1;
    QTest::newRow("no shelf: waits for the bar") << kNoShelf << 24.0 << false << QString() << 0;
    QTest::newRow("unknown station: waits") << QStringLiteral("别处") << 24.0 << false << QString() << 0;
    QTest::newRow("zero stock forbidden") << kKeeps << 0.0 << false
                                          << QStringLiteral("此商品的库存量为0，不能继续消费！欲消费请申请商品入库！")
                                          << 0;
    QTest::newRow("zero stock allowed") << kKeeps << 0.0 << true << QString() << 1;
    // Allowing zero-stock sales does not cover a missing stock row; that is still refused.
    QTest::newRow("no stock row, zero allowed") << kKeeps << -1.0 << true
                                                << QStringLiteral("库存库中没有此商品的库存记录，不能消费") << 0;
}

void TestOrders::orderGoods()
{
    QFETCH(QString, station);
    QFETCH(double, stock);
    QFETCH(bool, zeroAllowed);
    QFETCH(QString, refusal);
    QFETCH(int, state);
    // A fresh demo database for each row. The order is placed at 20:05:07 so the stored time shows
    // that seconds are kept.
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    // A negative stock in the row means the cola stock row is deleted, not that a negative count
    // is stored.
    if (stock < 0)
        t->execute(QStringLiteral("DELETE FROM Bar_Stocks WHERE s_gn = :v1"), {kCola});
    else
        t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = :v1 WHERE s_gn = :v2"), {stock, kCola});
    clock.set(at(20, 5, 7));

    const OrderOutcome out = orderItem(*t, clock, order(playId, kCola, station, zeroAllowed));
    if (!refusal.isEmpty()) {
        QVERIFY(!out.ok);
        QCOMPARE(out.message, refusal);
        QCOMPARE(lines(*t, playId), 0);
        // A refusal writes nothing: no line, and stock as before, which is 0 for the deleted row.
        QCOMPARE(barStock(*t, kCola), stock < 0 ? 0.0 : stock);
        return;
    }
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.lineState, state);
    // Stock falls by one even when the line only waits for the bar. With zero stock allowed it
    // goes from 0 to -1.
    QCOMPARE(barStock(*t, kCola), stock - 1);
    // Count 1, fee type 1, fee 5; commission 无 because cola has no role or person; and the bar,
    // not the station, is recorded in P_BarCounter.
    QCOMPARE(rowTexts(*t,
                      QStringLiteral("SELECT T_Name, CM_Name, P_Count, P_FeeType, P_ConsumerTime, P_Fee, p_state, "
                                     "P_Tcr, P_BarCounter FROM TableConsumerDetail WHERE TCD_ID = :v1"),
                      {out.lineId}),
             QStringList{kTable + QStringLiteral("|可乐|1|1|2026-12-16 20:05:07|5|") + QString::number(state) +
                         QStringLiteral("|无|吧台")});
    // The log text carries stock before and after the sale (24 and 23 in the first row), so one
    // exact match proves both figures.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("对 1号台 售出一份可乐 售前库存：") + QString::number(stock) +
                    QStringLiteral("  售后数量：") + QString::number(stock - 1)}),
             1);
}

// Two single orders at the shelfless station make two waiting lines. The bar sees them as one
// pending issue of count 2 for receiver 无, and the slip lists both line ids in order.
void TestOrders::waitingLineCanBeIssued()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    const OrderOutcome a = orderItem(*t, clock, order(playId, kCola, kNoShelf));
    const OrderOutcome b = orderItem(*t, clock, order(playId, kCola, kNoShelf));
    QVERIFY(a.ok && b.ok);
    QVERIFY(a.lineId != b.lineId);

    const std::vector<PendingIssue> pending = pendingIssues(*t, kBar);
    QCOMPARE(pending.size(), std::size_t(1));
    QCOMPARE(pending.front().receiver, QStringLiteral("无"));
    QCOMPARE(pending.front().count, 2.0);
    const IssueSlip slip = buildIssueSlip(*t, IssueKind::Table, playId, kTable, kBar, QStringLiteral("无"));
    QCOMPARE(slip.lineIds, (QList<qint64>{a.lineId, b.lineId}));
    const IssueOutcome issued = issueGoods(*t, clock, slip, QStringLiteral("Admin"), true);
    QVERIFY2(issued.ok(), qPrintable(issued.message));
    // Issuing the slip moves both lines to state 1.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 1 "
                                      "AND P_ISBaseFee = 0"),
                   {playId}),
             2);
}

void TestOrders::serviceWithoutStock()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    // A service-class item with fee type 2 and price 60, whose commission goes to role 服务员 and
    // person 小李.
    addConsumer(*t, QStringLiteral("服务类商品"), kCoach, 2, 60, false, QStringLiteral("服务员"),
                QStringLiteral("小李"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));

    const OrderOutcome out = orderItem(*t, clock, order(playId, kCoach, kNoShelf));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.lineState, 1);
    // Ordered from the default tab, it skips the stock rule. The line runs at once with fee 0 and
    // the merged commission person, and no stock row is created.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_FeeType, P_Fee, p_state, P_Tcr FROM TableConsumerDetail WHERE "
                                         "TCD_ID = :v1"),
                      {out.lineId}),
             QStringList{QStringLiteral("2|0|1|服务员;小李")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1"), {kCoach}), 0);
    // The sale is still logged, with 0 as the stock before and after.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("对 1号台 售出一份陪练 售前库存：0  售后数量：0")}),
             1);

    // Chosen on the goods tab the same item goes through the stock rule and is refused.
    OrderRequest onGoodsTab = order(playId, kCoach, kNoShelf, true);
    onGoodsTab.tab = QStringLiteral("消费类商品");
    const OrderOutcome refused = orderItem(*t, clock, onGoodsTab);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("库存库中没有此商品的库存记录，不能消费"));
    // The refused order leaves the bill with only the first coaching line.
    QCOMPARE(lines(*t, playId), 1);
}

void TestOrders::bundleTakesEachMemberOnceAtTheOperatorsBar()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    // The bundle is added as a counted item of fee type 1 with price 12; the members come from
    // BindSaleInf below.
    addConsumer(*t, QStringLiteral("消费类商品"), kBundle, 1, 12, true);
    for (const auto &[member, n] : {std::pair{kCola, 2}, std::pair{kSeeds, 1}})
        t->execute(QStringLiteral("INSERT INTO BindSaleInf (cm_name, Bind_cm_name, Bind_count, memo) VALUES (:v1, "
                                  ":v2, :v3, '无')"),
                   {kBundle, member, n});
    // A second bar holding 10 colas shows that only the operator's bar, kBar, is drawn from.
    const QString otherBar = QStringLiteral("二楼吧台");
    t->execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES (:v1)"), {otherBar});
    t->execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, 10, :v2)"),
               {kCola, otherBar});
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));

    const OrderOutcome out = orderItem(*t, clock, order(playId, kBundle, kKeeps));
    QVERIFY2(out.ok, qPrintable(out.message));
    // Starting from 24 of each in the demo: cola 24 - 2 = 22 and seeds 24 - 1 = 23; the other bar
    // keeps its 10.
    QCOMPARE(barStock(*t, kCola), 22.0);
    QCOMPARE(barStock(*t, kSeeds), 23.0);
    QCOMPARE(barStock(*t, kCola, otherBar), 10.0);
    // The bill gets one line for the bundle itself, count 1 at 12, and none for its members.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT CM_Name, P_Count, P_Fee FROM TableConsumerDetail WHERE P_ID = :v1 "
                                         "AND P_ISBaseFee = 0"),
                      {playId}),
             QStringList{kBundle + QStringLiteral("|1|12")});
    // One log entry per member, two in all, matched by their shared prefix.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE :v1"),
                   {QStringLiteral("对 1号台 售出一份套餐 可乐瓜子套餐，其中 %")}),
             2);

    // A member short at the bar refuses the whole bundle and takes nothing.
    t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = 1 WHERE s_gn = :v1 AND bar_name = :v2"), {kCola, kBar});
    // One cola at kBar against the two needed: seeds stay at 23 and the bill keeps its single
    // bundle line.
    const OrderOutcome refused = orderItem(*t, clock, order(playId, kBundle, kKeeps));
    QVERIFY(!refused.ok);
    QCOMPARE(barStock(*t, kSeeds), 23.0);
    QCOMPARE(lines(*t, playId), 1);
}

void TestOrders::settledBillTakesNoOrder()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    // Another desk settles the bill after this one showed it.
    std::unique_ptr<Db> other = t.openAnother();
    // P_State 1 on the play record marks the bill settled; the order, placed through the first
    // connection, must see it.
    other->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {playId});

    const OrderOutcome out = orderItem(*t, clock, order(playId, kCola, kKeeps));
    QVERIFY(!out.ok);
    // Refused with the state-changed message, writing no line and leaving stock at 24.
    QCOMPARE(out.message, kStateChangedMessage);
    QCOMPARE(lines(*t, playId), 0);
    QCOMPARE(barStock(*t, kCola), 24.0);

    // The wrong table for the play record is refused the same way.
    const QString second = desk.open(QStringLiteral("2号台"), at(20, 1));
    OrderRequest wrongTable = order(second, kCola, kKeeps);
    const OrderOutcome mismatch = orderItem(*t, clock, wrongTable);
    QVERIFY(!mismatch.ok);
    QCOMPARE(lines(*t, second), 0);
}

// One thread settles the bill on its own connection and holds the transaction open for 400 ms.
// This thread's order starts inside that window.
void TestOrders::orderRacingACheckout()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    // Another desk settles the bill and holds its transaction open while this one orders.
    std::binary_semaphore settling{0};
    // The config is copied into the thread so it opens its own connection and shares no Db with
    // the test thread.
    std::thread other([&, config = t.config()] {
        auto db = Db::open(config);
        Transaction tx(*db);
        db->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1 AND P_State = 0"), {playId});
        // Every waiting or running line on the bill is moved to state 2 together with the
        // settlement.
        db->execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 2 WHERE P_ID = :v1 AND p_state IN (0, 1)"),
                    {playId});
        settling.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
    });
    // Blocks until both updates are made but not yet committed. join comes only after the order,
    // so the commit can land while the order is in progress.
    settling.acquire();
    const OrderOutcome out = orderItem(*t, clock, order(playId, kCola, kNoShelf));
    other.join();
    // The order ends refused, with no line outside state 2 and cola still at 24.
    QVERIFY(!out.ok);
    QCOMPARE(out.message, kStateChangedMessage);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state <> 2"),
                   {playId}),
             0);
    QCOMPARE(barStock(*t, kCola), 24.0);
}

// openerHandedTo inserts a shift record in which Admin, who opened the table, handed station
// kKeeps to that person at 19:00.
void TestOrders::operatorGuards_data()
{
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("permitted");
    // The rows: without 开台 the order is refused for lack of order right. Operator 小张 on Admin's
    // table is refused when the handover went to 小李, and allowed when it went to 小张 or when the
    // record names 打烊结算.
    QTest::addColumn<QString>("openerHandedTo"); // empty: the opener has no shift record
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no order right") << QStringLiteral("Admin") << QStringLiteral("结账") << QString()
                                    << QStringLiteral("对不起，您没有点单权限，请与系统管理员联系！");
    QTest::newRow("opener handed to someone else")
        << QStringLiteral("小张") << QStringLiteral("开台") << QStringLiteral("小李") << kNotYourTableMessage;
    QTest::newRow("opener handed to this operator")
        << QStringLiteral("小张") << QStringLiteral("开台") << QStringLiteral("小张") << QString();
    QTest::newRow("opener closed the day") << QStringLiteral("小张") << QStringLiteral("开台")
                                           << QStringLiteral("打烊结算") << QString();
}

void TestOrders::operatorGuards()
{
    QFETCH(QString, operatorName);
    QFETCH(QString, permitted);
    QFETCH(QString, openerHandedTo);
    QFETCH(QString, refusal);
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    if (!openerHandedTo.isEmpty())
        t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) VALUES "
                                  "('Admin', :v1, :v2, :v3, 1)"),
                   {dateTimeText(at(19, 0)), kKeeps, openerHandedTo});
    OrderRequest r = order(playId, kCola, kKeeps);
    r.operatorName = operatorName;
    r.permittedItems = permitted;
    const OrderOutcome out = orderItem(*t, clock, r);
    // ok holds exactly when no refusal is expected, and the message is then empty. An accepted
    // order adds one line and takes cola from 24 to 23.
    QCOMPARE(out.ok, refusal.isEmpty());
    QCOMPARE(out.message, refusal);
    QCOMPARE(lines(*t, playId), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(barStock(*t, kCola), refusal.isEmpty() ? 23.0 : 24.0);
}

// Two coaching lines ordered in the same second and a cola on one bill; the second open table
// gives a play id that owns none of them.
void TestOrders::endService()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addConsumer(*t, QStringLiteral("服务类商品"), kCoach, 2, 60, false);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    const QString otherPlay = desk.open(QStringLiteral("2号台"), at(20, 0));
    const OrderOutcome first = orderItem(*t, clock, order(playId, kCoach, kKeeps));
    const OrderOutcome second = orderItem(*t, clock, order(playId, kCoach, kKeeps));
    const OrderOutcome cola = orderItem(*t, clock, order(playId, kCola, kKeeps));
    QVERIFY(first.ok && second.ok && cola.ok);

    // Each request ends at the shelved station with a fee of 30. The play id defaults to the first
    // bill.
    auto request = [&](qint64 line, const QString &play = QString()) {
        EndServiceRequest r;
        r.playId = play.isEmpty() ? playId : play;
        r.lineId = line;
        r.fee = 30;
        r.operatorName = QStringLiteral("Admin");
        r.station = kKeeps;
        return r;
    };
    clock.set(at(20, 30));
    // The qualifier is needed because this slot, also named endService, hides the free function.
    const OrderOutcome ended = lanvira::endService(*t, clock, request(first.lineId));
    QVERIFY2(ended.ok, qPrintable(ended.message));
    QCOMPARE(ended.message, QStringLiteral("该服务消费已经结束！"));
    // Only that line changed; its twin ordered at the same second stays running.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT TCD_ID, p_state, P_Fee, p_EndTime FROM TableConsumerDetail WHERE "
                                         "CM_Name = :v1 ORDER BY TCD_ID"),
                      {kCoach}),
             (QStringList{QString::number(first.lineId) + QStringLiteral("|3|30|2026-12-16 20:30:00"),
                          QString::number(second.lineId) + QStringLiteral("|1|0|")}));
    // Ending a service writes one BackGoodsRecord row: count 1, type 2, the station, the table,
    // commission 无 and the end time.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_Id, CM_Name, BGR_Count, BGR_Type, BGR_Bar, BGR_Table, TCR, bi_time "
                                         "FROM BackGoodsRecord")),
             QStringList{playId + QStringLiteral("|陪练|1|2|前台有货|1号台|无|2026-12-16 20:30:00")});
    // Ending the service still creates no stock row.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1"), {kCoach}), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("Admin 结束服务：陪练  _   前台有货")}),
             1);

    struct Case {
        qint64 line;
        QString play;
        QString message;
    };
    // Each refusal has its own message. The first case relies on first having been ended just
    // above.
    const Case refusals[] = {
        {first.lineId, QString(), ordermsg::LineClosed},      // already ended
        {cola.lineId, QString(), ordermsg::OnlyTimed},        // a counted good
        {second.lineId, otherPlay, ordermsg::LineNotFound},   // not this bill's line
        {999999, QString(), ordermsg::LineNotFound},          // no such line
    };
    // Every line's state is captured here so the refusals and the settled case below can be shown
    // to change nothing.
    const QStringList before = rowTexts(*t, QStringLiteral("SELECT TCD_ID, p_state FROM TableConsumerDetail ORDER BY "
                                                           "TCD_ID"));
    for (const Case &c : refusals) {
        const OrderOutcome out = lanvira::endService(*t, clock, request(c.line, c.play));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, c.message);
    }
    // A settled bill's line is not ended either.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {playId});
    const OrderOutcome settled = lanvira::endService(*t, clock, request(second.lineId));
    QVERIFY(!settled.ok);
    QCOMPARE(settled.message, kStateChangedMessage);
    // Unchanged from the snapshot, so the second coaching line is still running, and the first end
    // remains the only BackGoodsRecord.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT TCD_ID, p_state FROM TableConsumerDetail ORDER BY TCD_ID")), before);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM BackGoodsRecord")), 1);
}

// Runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(TestOrders)
#include "test_orders.moc"
