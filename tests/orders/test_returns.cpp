// Batch orders and returns at a running table, on both engines: the batch passes the same
// checks as a single order and lands on no settled bill; a return acts on one line of the
// open bill by its id, within its time limits, and puts the goods back at the bar the line
// was taken from, or leaves them to the bar when it has already handed them out.
#include "checkoutfixture.h"
#include "orders/orders.h"
#include "stock/issue.h"
#include "tables/boardentry.h"
#include "tables/tablestate.h"
#include "testdb.h"

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Each test builds a fresh demo database for the current engine row, adds two stations and, where
// needed, the coach service and the bundle, opens table kTable with a Desk at a fixed clock, then
// drives batchOrder, checkReturn, returnLine or endService. Results are read back straight from
// the tables (stock rows, bill lines, return records and the system log), so each case pins the
// exact rows an action leaves. The clock is moved between ordering and returning to place each
// case inside or outside the time limits. Refused actions are also checked to leave lines and
// stock untouched.
const QString kTable = QStringLiteral("1号台");
const QString kBar = QStringLiteral("吧台");
const QString kKeeps = QStringLiteral("前台有货");
const QString kNoShelf = QStringLiteral("前台无货");
const QString kCola = QStringLiteral("可乐");
const QString kSeeds = QStringLiteral("瓜子");
const QString kCoach = QStringLiteral("陪练");
const QString kBundle = QStringLiteral("可乐瓜子套餐");

// Adds two stations that both belong to bar kBar: kKeeps has BC_HaveStocks true and kNoShelf
// false. Orders placed at kNoShelf wait for the bar to hand the goods out.
void addStations(Db &db)
{
    for (const auto &[name, keeps] : {std::pair{kKeeps, true}, std::pair{kNoShelf, false}})
        db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) "
                                  "VALUES (:v1, :v2, :v3, '')"),
                   {name, kBar, keeps});
}

// Adds the coach service and the bundle. The coach is sold by the hour (CountUnit 60, fee 60, fee
// type 2), and the bundle is one portion at 12 (fee type 1). The bundle is made of 2 colas and 1
// seeds, so ordering it takes 2 and 1 from stock, and returning it gives both back.
void addCoachAndBundle(Db &db)
{
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare) VALUES ('服务类商品', :v1, '小时', 60, 60, 0, 0, 2, 0, '无', "
                              "'无', 'PL', :v2)"),
               {kCoach, false});
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare) VALUES ('消费类商品', :v1, '份', 1, 12, 0, 0, 1, 0, '无', "
                              "'无', 'TC', :v2)"),
               {kBundle, true});
    for (const auto &[member, n] : {std::pair{kCola, 2}, std::pair{kSeeds, 1}})
        db.execute(QStringLiteral("INSERT INTO BindSaleInf (cm_name, Bind_cm_name, Bind_count, memo) VALUES (:v1, "
                                  ":v2, :v3, '无')"),
                   {kBundle, member, n});
}

// Reads the stock count of goods at a bar, kBar by default. When there is no row, the null value
// converts to 0.0, which the refusal checks rely on after the stock row has been deleted.
double barStock(Db &db, const QString &goods, const QString &bar = kBar)
{
    return db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, bar})
        .toDouble();
}

// Counts only the bill's ordered lines; the table's base-fee line is left out, so a bill that has
// just been opened counts 0.
int orderLines(Db &db, const QString &playId)
{
    return count(db, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND P_ISBaseFee = :v2"),
                 {playId, false});
}

// Builds a single order from a fixed operator with a permission list, for table kTable at bar
// kBar. Callers change table, bar or operator afterwards when a case needs it.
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

// A count of 0 is used for whole-line returns; in these tests the full line is then returned.
ReturnRequest giveBack(const QString &playId, qint64 line, const QString &station, double count = 0)
{
    ReturnRequest r;
    r.playId = playId;
    r.lineId = line;
    r.count = count;
    r.operatorName = QStringLiteral("Admin");
    r.station = station;
    return r;
}

} // namespace

// QtTest suite; initTestCase_data adds one row per engine, so every test below runs once on each
// engine.
class TestReturns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void batch_data();
    void batch();
    void batchOrderOnAClosedBillOrWrongTable();
    void returnPutsBack_data();
    void returnPutsBack();
    void returnGoesToTheLinesOwnBar();
    void returnLimits_data();
    void returnLimits();
    void returnBundleAndPartOfALine();
};

// Each row gives the stock before ordering, the batch size, whether zero stock is allowed and the
// shortfall confirmed, the station, the cashier's sell right, the expected refusal and the line
// state on success. The valid batch size is 1 to 50: 51 and 0 are both refused with BatchCount.
void TestReturns::batch_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("stock"); // < 0: no stock row at the bar
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("maySell");
    QTest::addColumn<QString>("refusal"); // "?" + question when it must be confirmed
    QTest::addColumn<int>("state");
    // State 1 at the station that keeps stock; 0 at kNoShelf, where the line waits for the bar to
    // issue it.
    QTest::newRow("own shelf") << kCola << 24.0 << 5 << false << false << kKeeps << true << QString() << 1;
    QTest::newRow("no shelf: waits for the bar") << kCola << 24.0 << 5 << false << false << kNoShelf << true
                                                 << QString() << 0;
    QTest::newRow("short, zero stock forbidden") << kCola << 3.0 << 5 << false << true << kKeeps << true
                                                 << ordermsg::BatchShort << 0;
    QTest::newRow("short, allowed: asks") << kCola << 3.0 << 5 << true << false << kKeeps << true
                                          << QStringLiteral("?") + ordermsg::BatchAskShort << 0;
    // With zero stock allowed and the shortfall confirmed, 3 on hand minus 5 ordered leaves -2,
    // and the log records 3 and -2.
    QTest::newRow("short, allowed and confirmed") << kCola << 3.0 << 5 << true << true << kKeeps << true << QString()
                                                  << 1;
    QTest::newRow("no stock row") << kCola << -1.0 << 1 << true << true << kKeeps << true
                                  << ordermsg::BatchNoStockRow << 0;
    QTest::newRow("a bundle") << kBundle << 24.0 << 1 << false << false << kKeeps << true << ordermsg::BatchBundle
                              << 0;
    QTest::newRow("quantity above 50") << kCola << 24.0 << 51 << false << false << kKeeps << true
                                       << ordermsg::BatchCount << 0;
    QTest::newRow("quantity 0") << kCola << 24.0 << 0 << false << false << kKeeps << true << ordermsg::BatchCount
                                << 0;
    QTest::newRow("cashier may not sell") << kCola << 24.0 << 2 << false << false << kKeeps << false
                                          << ordermsg::BatchNoSellRight << 0;
}

// Either a refusal, with nothing written, or exactly one line of the full quantity plus one log
// entry with stock before and after.
void TestReturns::batch()
{
    QFETCH(QString, goods);
    QFETCH(double, stock);
    QFETCH(int, quantity);
    QFETCH(bool, zeroAllowed);
    QFETCH(bool, confirmed);
    QFETCH(QString, station);
    QFETCH(bool, maySell);
    QFETCH(QString, refusal);
    QFETCH(int, state);
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addCoachAndBundle(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    // A negative stock value means the cola's stock row is removed altogether, rather than set.
    if (stock < 0)
        t->execute(QStringLiteral("DELETE FROM Bar_Stocks WHERE s_gn = :v1"), {kCola});
    else
        t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = :v1 WHERE s_gn = :v2"), {stock, kCola});
    // The seconds are non-zero, so the line's time shows that the clock's full second is stored:
    // 20:05:07.
    clock.set(at(20, 5, 7));

    BatchOrderRequest r;
    r.order = order(playId, goods, station, zeroAllowed);
    r.order.cashierMaySell = maySell;
    r.count = quantity;
    r.confirmedShort = confirmed;
    const BatchOrderOutcome out = batchOrder(*t, clock, r);
    const int lines = orderLines(*t, playId);
    if (!refusal.isEmpty()) {
        QVERIFY(!out.ok);
        // A leading "?" marks a question the cashier must confirm; the outcome carries it in
        // question rather than message.
        if (refusal.startsWith(QLatin1Char('?')))
            QCOMPARE(out.question, refusal.mid(1));
        else
            QCOMPARE(out.message, refusal);
        QCOMPARE(lines, 0);
        // A refusal leaves the stock as set: 24, 3, or 0.0 when the row was deleted.
        QCOMPARE(barStock(*t, kCola), stock < 0 ? 0.0 : stock);
        return;
    }
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, ordermsg::BatchDone);
    // Stock drops by the quantity even at kNoShelf: 24 - 5 = 19.
    QCOMPARE(barStock(*t, kCola), stock - quantity);
    // One line of the quantity, its fee the price of one; "0": no commission person yet.
    QCOMPARE(rowTexts(*t,
                      QStringLiteral("SELECT CM_Name, P_Count, P_FeeType, P_ConsumerTime, P_Fee, p_state, P_Tcr, "
                                     "P_BarCounter FROM TableConsumerDetail WHERE TCD_ID = :v1"),
                      {out.lineId}),
             QStringList{QStringLiteral("可乐|%1|1|2026-12-16 20:05:07|5|%2|0|吧台").arg(quantity).arg(state)});
    QCOMPARE(orderLines(*t, playId), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("对 1号台 售出 %1 份可乐 销售前库存数量：%2,销售后库存数量：%3")
                        .arg(quantity)
                        .arg(stock)
                        .arg(stock - quantity)}),
             1);
}

// Three refusals in a row on the same request, changing only what the row needs each time. The
// count of 3 is kept throughout.
void TestReturns::batchOrderOnAClosedBillOrWrongTable()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    const QString other = desk.open(QStringLiteral("2号台"), at(20, 0));
    BatchOrderRequest r;
    r.count = 3;

    // The dialog still names a table whose bill belongs to another table.
    r.order = order(other, kCola, kKeeps);
    BatchOrderOutcome out = batchOrder(*t, clock, r);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, kStateChangedMessage);

    // The selected table was checked out meanwhile: it is idle now.
    std::unique_ptr<Db> desk2 = t.openAnother();
    desk2->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {playId});
    r.order = order(playId, kCola, kKeeps);
    out = batchOrder(*t, clock, r);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, kStateChangedMessage);
    // Neither refusal wrote an ordered line on either bill, and the cola stock is still the 24 it
    // started with.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ISBaseFee = :v1"), {false}), 0);
    QCOMPARE(barStock(*t, kCola), 24.0);

    // The opener's hand-over guard applies as to a single order.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 0 WHERE P_ID = :v1"), {playId});
    t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) VALUES "
                              "('Admin', :v1, :v2, '小李', 1)"),
               {dateTimeText(at(19, 0)), kKeeps});
    r.order.operatorName = QStringLiteral("小张");
    out = batchOrder(*t, clock, r);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, kNotYourTableMessage);
}

// The record type is 2 when the goods go straight back to stock, and 0 when the bar has already
// issued them and must put them back itself. A stock of -1 means no stock row may exist
// afterwards.
void TestReturns::returnPutsBack_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("issueFirst");
    QTest::addColumn<int>("recordType");
    QTest::addColumn<double>("stockAfter");
    QTest::newRow("own shelf: straight back") << kCola << kKeeps << false << 2 << 24.0;
    QTest::newRow("no shelf, not yet issued: straight back") << kCola << kNoShelf << false << 2 << 24.0;
    // The issue took the cola from 24 to 23. The return leaves it at 23, and the record has no
    // time, since the bar still has to act on it.
    QTest::newRow("no shelf, issued: the bar puts it back") << kCola << kNoShelf << true << 0 << 23.0;
    // A service the bar keeps no stock of: nothing to put back, now or later.
    QTest::newRow("no shelf, a service without stock") << kCoach << kNoShelf << false << 2 << -1.0;
}

// Orders one item at 20:05, optionally issues it through a table issue slip, then checks and
// returns it. It then checks the line, the stock, the return record, the log and a second return.
void TestReturns::returnPutsBack()
{
    QFETCH(QString, goods);
    QFETCH(QString, station);
    QFETCH(bool, issueFirst);
    QFETCH(int, recordType);
    QFETCH(double, stockAfter);
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addCoachAndBundle(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    clock.set(at(20, 5));
    const OrderOutcome line = orderItem(*t, clock, order(playId, goods, station));
    QVERIFY(line.ok);
    if (issueFirst) {
        const IssueSlip slip = buildIssueSlip(*t, IssueKind::Table, playId, kTable, kBar, QStringLiteral("无"));
        QVERIFY(issueGoods(*t, clock, slip, QStringLiteral("Admin"), true).ok());
    }
    // Cola is returned at 21:00, 55 minutes after ordering, which is within the four-hour limit
    // for counted goods. The coach is returned at 20:10, 5 minutes after ordering, which is within
    // its ten-minute limit.
    clock.set(at(goods == kCola ? 21 : 20, goods == kCola ? 0 : 10));
    const QString now = dateTimeText(clock.now());
    const ReturnCheck check = checkReturn(*t, clock, playId, line.lineId);
    QVERIFY2(check.ok, qPrintable(check.message));
    QCOMPARE(check.line.goods, goods);

    const OrderOutcome out = returnLine(*t, clock, giveBack(playId, line.lineId, station));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("退货成功！"));
    // The returned line gets state -1, and its end time is the moment of the return.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT p_state, p_EndTime FROM TableConsumerDetail WHERE TCD_ID = :v1"),
                      {line.lineId}),
             QStringList{QStringLiteral("-1|") + now});
    if (stockAfter < 0)
        QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1"), {goods}), 0);
    else
        QCOMPARE(barStock(*t, goods), stockAfter);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_Id, CM_Name, BGR_Count, BGR_Type, BGR_Bar, BGR_Table, TCR, bi_time "
                                         "FROM BackGoodsRecord")),
             QStringList{playId + QStringLiteral("|%1|1|%2|%3|1号台|无|%4")
                                      .arg(goods)
                                      .arg(recordType)
                                      .arg(station, recordType == 2 ? now : QString())});
    // The log gives stock before and after as 23 and 24 only when the goods went straight back to
    // a stock row; otherwise both are 0.
    const QString log = QStringLiteral("退货：1号台 点的：%1,退货数量:1，退货前库存数量：%2,退货后库存数量：%3")
                            .arg(goods)
                            .arg(recordType == 2 && stockAfter >= 0 ? 23 : 0)
                            .arg(recordType == 2 && stockAfter >= 0 ? 24 : 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"), {log}), 1);

    // Returned once: a second return finds nothing to return.
    const OrderOutcome again = returnLine(*t, clock, giveBack(playId, line.lineId, station));
    QVERIFY(!again.ok);
    QCOMPARE(again.message, ordermsg::LineClosed);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM BackGoodsRecord")), 1);
}

// Both lines are ordered from bar upstairs, through station kKeeps of the ground-floor bar. The
// return and the end of service must credit the bar the lines came from, and not the station's
// bar.
void TestReturns::returnGoesToTheLinesOwnBar()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addCoachAndBundle(*t);
    const QString upstairs = QStringLiteral("二楼吧台");
    t->execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES (:v1)"), {upstairs});
    for (const QString &goods : {kCola, kCoach})
        t->execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, 10, :v2)"),
                   {goods, upstairs});
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    OrderRequest upstairsOrder = order(playId, kCola, kKeeps);
    upstairsOrder.bar = upstairs;
    const OrderOutcome cola = orderItem(*t, clock, upstairsOrder);
    upstairsOrder.goods = kCoach;
    const OrderOutcome coach = orderItem(*t, clock, upstairsOrder);
    QVERIFY(cola.ok && coach.ok);
    // Ordering took one of each from upstairs: 10 becomes 9.
    QCOMPARE(barStock(*t, kCola, upstairs), 9.0);
    QCOMPARE(barStock(*t, kCoach, upstairs), 9.0);

    // Returned and ended at a station of the ground-floor bar: back upstairs, where they came from.
    clock.set(at(20, 8));
    QVERIFY(returnLine(*t, clock, giveBack(playId, cola.lineId, kKeeps)).ok);
    EndServiceRequest end;
    end.playId = playId;
    end.lineId = coach.lineId;
    // Ending the coach service with a fee of 8 is the step that puts its stock back upstairs, in
    // the same way the return does for the cola.
    end.fee = 8;
    end.operatorName = QStringLiteral("Admin");
    end.station = kKeeps;
    QVERIFY(endService(*t, clock, end).ok);
    QCOMPARE(barStock(*t, kCola, upstairs), 10.0);
    QCOMPARE(barStock(*t, kCoach, upstairs), 10.0);
    // The ground-floor bar is not touched: its cola is still 24, and no coach row is created
    // there.
    QCOMPARE(barStock(*t, kCola), 24.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"),
                   {kCoach, kBar}),
             0);
}

// The limits are 10 minutes for the timed coach and 4 hours for counted cola. The row name is the
// whole minutes after ordering.
void TestReturns::returnLimits_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("timed, 10 minutes") << kCoach << 10 << QString();
    QTest::newRow("timed, 11 minutes") << kCoach << 11 << ordermsg::ReturnTimedTooLate;
    QTest::newRow("counted, 3 hours 59 minutes") << kCola << 239 << QString();
    QTest::newRow("counted, 4 hours") << kCola << 240 << ordermsg::ReturnTooLate;
}

// Ordered at 18:00; the clock is then moved on by the whole minutes plus 59 seconds. So 10 min 59
// s is accepted and 11 min 59 s refused, and for cola 3 h 59 min 59 s is accepted and 4 h 0 min 59
// s refused. checkReturn gives an empty message exactly when returnLine succeeds.
void TestReturns::returnLimits()
{
    QFETCH(QString, goods);
    QFETCH(int, minutesLater);
    QFETCH(QString, refusal);
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addCoachAndBundle(*t);
    FixedClock clock(at(18, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(18, 0));
    const OrderOutcome line = orderItem(*t, clock, order(playId, goods, kKeeps));
    QVERIFY(line.ok);
    clock.set(at(18, 0).addSecs(minutesLater * 60 + 59));

    const ReturnCheck check = checkReturn(*t, clock, playId, line.lineId);
    QCOMPARE(check.message, refusal);
    const OrderOutcome out = returnLine(*t, clock, giveBack(playId, line.lineId, kKeeps));
    QCOMPARE(out.ok, refusal.isEmpty());
    QCOMPARE(out.message, refusal.isEmpty() ? ordermsg::ReturnDone : refusal);
    // On success the line state is -1; a refused return leaves the state the kKeeps order gave it,
    // 1.
    QCOMPARE(t->scalar(QStringLiteral("SELECT p_state FROM TableConsumerDetail WHERE TCD_ID = :v1"), {line.lineId})
                 .toInt(),
             refusal.isEmpty() ? -1 : 1);
    if (!refusal.isEmpty())
        return;

    // Lines that are not this open bill's: never "退货成功！".
    const QString other = desk.open(QStringLiteral("2号台"), clock.now());
    // The lambda builds an order whose play id and table name both belong to table 2, so the line
    // is valid on its own bill.
    const OrderOutcome theirs = orderItem(*t, clock, [&] {
        OrderRequest r = order(other, kCola, kKeeps);
        r.table = QStringLiteral("2号台");
        return r;
    }());
    QVERIFY(theirs.ok);
    const qint64 base =
        t->scalar(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail WHERE P_ID = :v1 AND P_ISBaseFee = :v2"),
                  {playId, true})
            .toLongLong();
    for (const qint64 id : {theirs.lineId, qint64(999999), base}) {
        const OrderOutcome refused = returnLine(*t, clock, giveBack(playId, id, kKeeps));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, ordermsg::LineNotFound);
    }
    // A settled bill's line stays as it was.
    const OrderOutcome another = orderItem(*t, clock, order(playId, kCola, kKeeps));
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {playId});
    QCOMPARE(checkReturn(*t, clock, playId, another.lineId).message, kStateChangedMessage);
    const OrderOutcome settled = returnLine(*t, clock, giveBack(playId, another.lineId, kKeeps));
    QVERIFY(!settled.ok);
    QCOMPARE(settled.message, kStateChangedMessage);
    QCOMPARE(t->scalar(QStringLiteral("SELECT p_state FROM TableConsumerDetail WHERE TCD_ID = :v1"), {another.lineId})
                 .toInt(),
             1);
}

// Returning the bundle line gives each member back at its bundle quantity. A partial return of a
// batch line splits it, and a count above what is left, or a negative one, is refused.
void TestReturns::returnBundleAndPartOfALine()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addStations(*t);
    addCoachAndBundle(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    const OrderOutcome bundle = orderItem(*t, clock, order(playId, kBundle, kKeeps));
    QVERIFY(bundle.ok);
    // One bundle took 2 cola (24 to 22) and 1 seeds (24 to 23).
    QCOMPARE(barStock(*t, kCola), 22.0);
    QCOMPARE(barStock(*t, kSeeds), 23.0);
    clock.set(at(20, 30));
    QVERIFY(returnLine(*t, clock, giveBack(playId, bundle.lineId, kKeeps)).ok);
    // Each member back once, at its bundle quantity; the bundle line is the one returned.
    QCOMPARE(barStock(*t, kCola), 24.0);
    QCOMPARE(barStock(*t, kSeeds), 24.0);
    // One return record is written per member, each of type 2, and the bundle itself has none.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT CM_Name, BGR_Count, BGR_Type FROM BackGoodsRecord ORDER BY CM_Name")),
             (QStringList{QStringLiteral("可乐|2|2"), QStringLiteral("瓜子|1|2")}));
    // The log entry starts with the bundle's name and gives the member's own stock, 22 before and
    // 24 after.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("可乐瓜子套餐退货：1号台 点的：可乐,退货数量:2，退货前库存数量：22,"
                                   "退货后库存数量：24")}),
             1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT p_state FROM TableConsumerDetail WHERE TCD_ID = :v1"), {bundle.lineId})
                 .toInt(),
             -1);

    // Two of a batch of five: the line keeps three, the two returned are a line of their own.
    BatchOrderRequest batch;
    batch.order = order(playId, kCola, kKeeps);
    batch.count = 5;
    const BatchOrderOutcome five = batchOrder(*t, clock, batch);
    QVERIFY2(five.ok, qPrintable(five.message));
    // The batch is ordered at 20:30 from the restored 24, leaving 19.
    QCOMPARE(barStock(*t, kCola), 19.0);
    // Returning 2 of the 5 leaves 3 on the original line, still at state 1. The 2 returned become
    // a new line with state -1, and the stock goes from 19 to 21.
    const OrderOutcome two = returnLine(*t, clock, giveBack(playId, five.lineId, kKeeps, 2));
    QVERIFY2(two.ok, qPrintable(two.message));
    QVERIFY(two.lineId != five.lineId);
    QCOMPARE(barStock(*t, kCola), 21.0);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_Count, p_state, P_ConsumerTime FROM TableConsumerDetail WHERE "
                                         "TCD_ID IN (:v1, :v2) ORDER BY TCD_ID"),
                      {five.lineId, two.lineId}),
             (QStringList{QStringLiteral("3|1|2026-12-16 20:30:00"), QStringLiteral("2|-1|2026-12-16 20:30:00")}));
    // 4 is more than the 3 left on the line, and -1 is negative; both are refused, and the stock
    // stays at 21.
    for (const double tooMany : {4.0, -1.0}) {
        const OrderOutcome refused = returnLine(*t, clock, giveBack(playId, five.lineId, kKeeps, tooMany));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, ordermsg::ReturnCount);
    }
    QCOMPARE(barStock(*t, kCola), 21.0);
}

QTEST_GUILESS_MAIN(TestReturns)
#include "test_returns.moc"
