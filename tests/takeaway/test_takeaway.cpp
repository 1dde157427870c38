// Take-away sales on both engines: the line checks and commission arithmetic, cash and card
// checkout with the stock per station kind, the receipt number of a busy second, charging
// orders from an ordering station, returns (time limit, commission, free lines, card
// refund, authorisation) and two returns racing on one line.
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "takeaway/takeaway.h"
#include "testdb.h"

#include <chrono>
#include <semaphore>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// The bar whose Bar_Stocks rows barStock reads. Every sale and return here uses it.
const QString kBar = QStringLiteral("吧台");
const QString kKeeps = QStringLiteral("收银台"); // the demo's station keeps stock
// Station added by addShelflessStation with BC_HaveStocks = 0.
const QString kNoShelf = QStringLiteral("前台无货");
const QString kCola = QStringLiteral("可乐");
const QString kTea = QStringLiteral("绿茶");
// Demo member card and its password. cardCheckout shows that it starts with a balance of 500.
const QString kCard = QStringLiteral("80000001");
const QString kCardPassword = QStringLiteral("2468");

// All times fall on the fixed test date, 2026-12-16.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second));
}

// Adds a station under kBar that keeps no stock of its own. It drives the branch where sold lines
// get state 0 and returns are not put back in stock at once.
void addShelflessStation(Db &db)
{
    db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) VALUES (:v1, :v2, 0, '')"),
               {kNoShelf, kBar});
}

// Reads the bar's stock count of one good. A missing row converts to 0.
double barStock(Db &db, const QString &goods)
{
    return db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, kBar})
        .toDouble();
}

int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Builds a line whose receivable is quantity × price, fully paid. For example, line(kCola, 2, 5)
// has receivable and received of 10. The default person "无" means no commission person, and the
// default entry time is 10:00.
TakeAwayLine line(const QString &goods, double quantity, double price, double commission = 0,
                  const QString &person = QStringLiteral("无"), const QDateTime &when = at(10, 0))
{
    TakeAwayLine l;
    l.goods = goods;
    l.quantity = quantity;
    l.price = price;
    l.receivable = quantity * price;
    l.received = l.receivable;
    l.commission = commission;
    l.commissionPerson = person;
    l.enteredAt = when;
    return l;
}

// The receipt number is derived from the operator id and `when`, not from the clock. Two sales
// built with the default time therefore carry the same number, WM00120261216100000, and checkout
// has to resolve the clash.
TakeAwaySale sale(std::vector<TakeAwayLine> lines, const QString &station = kKeeps, const QDateTime &when = at(10, 0))
{
    TakeAwaySale s;
    s.operatorId = QStringLiteral("001");
    s.operatorName = QStringLiteral("Admin");
    s.bar = kBar;
    s.station = station;
    s.receipt = takeAwayReceiptNumber(s.operatorId, when);
    s.lines = std::move(lines);
    return s;
}

// Return request for a line id and count, with a fixed reason, operator and role. returnRefusals
// sets authorised itself when a row needs it.
TakeAwayReturnRequest giveBack(qint64 lineId, double n, const QString &station = kKeeps)
{
    TakeAwayReturnRequest r;
    r.lineId = lineId;
    r.count = n;
    r.reason = QStringLiteral("错点了商品");
    r.operatorName = QStringLiteral("Admin");
    r.station = station;
    r.bar = kBar;
    r.role = QStringLiteral("系统管理员");
    return r;
}

// OSR_ID of the line with this receipt and good. No match converts to 0.
qint64 lineId(Db &db, const QString &receipt, const QString &goods)
{
    return db.scalar(QStringLiteral("SELECT OSR_ID FROM OutSaleRecord WHERE OS_ID = :v1 AND CM_Name = :v2"),
                     {receipt, goods})
        .toLongLong();
}

// A line written by an ordering station: state -1, no charge time.
void stationOrder(Db &db, const QString &receipt, const QString &goods, double n, double price, const QString &waiter)
{
    // OS_Fee is 0, OS_State is -1, the entry time is 09:30, and no OS_FeeTIme or os_sfr is set.
    // The waiter goes into OS_TCR.
    db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, "
                              "OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID) VALUES (:v1, :v2, :v3, "
                              ":v4, 0, :v5, '点单机', :v6, 0, 0, -1, :v7, '')"),
               {receipt, goods, n, price, dateTimeText(at(9, 30)), waiter, kBar});
}

} // namespace

// Each slot runs once per dialect row from initTestCase_data, against a fresh demo-hall database.
class TestTakeAway : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void commission_data();
    void commission();
    void lineChecks_data();
    void lineChecks();
    void cashCheckout_data();
    void cashCheckout();
    void checkoutChecksStockPerGood();
    void busySecondTakesTheNext();
    void cardCheckout();
    void cardCheckoutRefused_data();
    void cardCheckoutRefused();
    void chargeStationOrder();
    void returnTimeLimit_data();
    void returnTimeLimit();
    void returnArithmetic();
    void returnOfAFreeLine();
    void returnOfACardSale();
    void returnRefusals_data();
    void returnRefusals();
    void returnsRacingOnOneLine();
    void receiptAndSums();
};

// Worked rows: 10.05 × 3% = 0.3015, kept at one decimal more than the 2 money decimals, gives
// 0.302. 7 × 15% = 1.05 at 0 money decimals keeps one decimal and rounds half away from zero to
// 1.1. A 0% rate gives 0, and 50 × 10% gives exactly 5.
void TestTakeAway::commission_data()
{
    QTest::addColumn<double>("receivable");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("one decimal more than money") << 10.05 << 3.0 << 2 << 0.302;
    QTest::newRow("half away from zero at 0 decimals") << 7.0 << 15.0 << 0 << 1.1;
    QTest::newRow("no percentage") << 25.0 << 0.0 << 2 << 0.0;
    QTest::newRow("exact") << 50.0 << 10.0 << 2 << 5.0;
}

void TestTakeAway::commission()
{
    QFETCH(double, receivable);
    QFETCH(double, percent);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(takeAwayCommission(receivable, percent, decimals), expected);
    // Receipt number format: "WM", then operator id 007, then yyyyMMddhhmmss of 09:05:03.
    QCOMPARE(takeAwayReceiptNumber(QStringLiteral("007"), at(9, 5, 3)), QStringLiteral("WM00720261216090503"));
}

// An empty refusal means the line is accepted, and storedPerson is then the commission person kept
// on it. stock is written into the cola's stock rows before checking. zeroAllowed is the flag for
// selling without stock.
void TestTakeAway::lineChecks_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("commission");
    QTest::addColumn<QString>("person");
    QTest::addColumn<double>("stock"); // the cola's bar stock
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("storedPerson");
    const QString none = QStringLiteral("无");
    const QString li = QStringLiteral("小李");
    // takeawaymsg::Prompt as the good stands for no good chosen, which is refused as NoGoods.
    QTest::newRow("prompt only") << takeawaymsg::Prompt << 5.0 << 1.0 << 5.0 << 0.0 << none << 24.0 << false
                                 << takeawaymsg::NoGoods << QString();
    QTest::newRow("price 0") << kCola << 0.0 << 1.0 << 5.0 << 0.0 << none << 24.0 << false << takeawaymsg::NoPrice
                             << QString();
    QTest::newRow("quantity 0") << kCola << 5.0 << 0.0 << 5.0 << 0.0 << none << 24.0 << false
                                << takeawaymsg::NoQuantity << QString();
    QTest::newRow("received 0") << kCola << 5.0 << 1.0 << 0.0 << 0.0 << none << 24.0 << false
                                << takeawaymsg::NoReceived << QString();
    QTest::newRow("commission without person") << kCola << 5.0 << 1.0 << 5.0 << 0.5 << none << 24.0 << false
                                               << takeawaymsg::NoCommissionPerson << QString();
    // With zero commission the chosen person is replaced by "无". With a commission it is kept.
    QTest::newRow("person dropped without commission") << kCola << 5.0 << 2.0 << 10.0 << 0.0 << li << 24.0 << false
                                                       << QString() << none;
    QTest::newRow("person kept with commission") << kCola << 5.0 << 2.0 << 10.0 << 0.5 << li << 24.0 << false
                                                 << QString() << li;
    // 台费 and the voucher have no stock row at kBar, so both are refused as NotInStock.
    QTest::newRow("no stock row") << QStringLiteral("台费") << 5.0 << 1.0 << 5.0 << 0.0 << none << 24.0 << false
                                  << takeawaymsg::NotInStock << QString();
    QTest::newRow("voucher is not sold") << QStringLiteral("1元代金券") << 1.0 << 1.0 << 1.0 << 0.0 << none << 24.0
                                         << false << takeawaymsg::NotInStock << QString();
    QTest::newRow("zero stock forbidden") << kCola << 5.0 << 1.0 << 5.0 << 0.0 << none << 0.0 << false
                                          << takeawaymsg::ZeroStock << QString();
    QTest::newRow("zero stock allowed") << kCola << 5.0 << 1.0 << 5.0 << 0.0 << none << 0.0 << true << QString()
                                        << none;
    // 2 × 5 = 10 receivable, so 9.99 received is too low.
    QTest::newRow("received below receivable") << kCola << 5.0 << 2.0 << 9.99 << 0.0 << none << 24.0 << false
                                               << takeawaymsg::ReceivedTooLow << QString();
}

// Checks one entered line against the bar at a fixed 10:00:07 clock, with 2 money decimals. An
// accepted line's receivable is quantity × price, and its entry time is the clock time.
void TestTakeAway::lineChecks()
{
    QFETCH(QString, goods);
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, received);
    QFETCH(double, commission);
    QFETCH(QString, person);
    QFETCH(double, stock);
    QFETCH(bool, zeroAllowed);
    QFETCH(QString, refusal);
    QFETCH(QString, storedPerson);
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = :v1 WHERE s_gn = :v2"), {stock, kCola});
    FixedClock clock(at(10, 0, 7));
    LineEntry e{goods, price, quantity, received, commission, person};
    const LineCheck c = checkTakeAwayLine(*t, clock, e, kBar, zeroAllowed, 2);
    QCOMPARE(c.message, refusal);
    QCOMPARE(c.ok, refusal.isEmpty());
    if (c.ok) {
        QCOMPARE(c.line.receivable, quantity * price);
        QCOMPARE(c.line.commissionPerson, storedPerson);
        QCOMPARE(c.line.enteredAt, at(10, 0, 7));
    }
}

// state is the OS_State expected on sold lines. It is 1 when the selling station keeps stock and 0
// when the bar still has to issue the goods.
void TestTakeAway::cashCheckout_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<int>("state");
    QTest::newRow("station with its own stock: issued") << kKeeps << 1;
    QTest::newRow("station without stock: the bar issues") << kNoShelf << 0;
}

// Worked numbers: cola 2 × 5 = 10 plus tea 1 × 5 = 5 gives a total of 15. With 20 received on the
// first line, 20 + 5 = 25 is paid. Stock comes off the bar for either station: cola 24 → 22, tea
// 24 → 23.
void TestTakeAway::cashCheckout()
{
    QFETCH(QString, station);
    QFETCH(int, state);
    TestDb t(currentDialect(), Content::DemoHall);
    addShelflessStation(*t);
    FixedClock clock(at(10, 1));
    TakeAwaySale s = sale({line(kCola, 2, 5, 1, QStringLiteral("小李")), line(kTea, 1, 5, 0, QStringLiteral("无"))},
                          station);
    s.lines[0].received = 20; // the guest paid 20 for the first line
    const TakeAwayOutcome out = checkOutTakeAwayCash(*t, clock, s);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.receipt, s.receipt);
    QCOMPARE(out.total, 15.0);
    QCOMPARE(out.paid, 25.0);
    QCOMPARE(barStock(*t, kCola), 22.0);
    QCOMPARE(barStock(*t, kTea), 23.0);
    Query q = t->exec(QStringLiteral("SELECT CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, OS_OP, OS_TCR, "
                                     "OS_TCE, OS_State, OS_Barcounter, OS_MID, OS_FeeTIme, os_sfr FROM OutSaleRecord "
                                     "WHERE OS_ID = :v1 ORDER BY OSR_ID"),
                      {s.receipt});
    QVERIFY(q.next());
    QCOMPARE(q.text(0), kCola);
    QCOMPARE(q.number(1), 2.0);
    QCOMPARE(q.number(3), 10.0);
    QCOMPARE(q.text(4), dateTimeText(at(10, 0)));   // entered
    QCOMPARE(q.text(6), QStringLiteral("小李"));     // the line's own person
    QCOMPARE(q.number(7), 1.0);
    QCOMPARE(q.integer(8), state);
    QCOMPARE(q.text(9), kBar);
    // A cash sale stores no member card.
    QCOMPARE(q.text(10), QString());
    QCOMPARE(q.text(11), dateTimeText(at(10, 1))); // charged
    QCOMPARE(q.text(12), QStringLiteral("Admin"));
    QVERIFY(q.next());
    QCOMPARE(q.text(6), QStringLiteral("无"));
    QVERIFY(!q.next());
    // One log line per good. It records 10 for the cola, not the 20 set as received, together with
    // the stock before and after.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1 ORDER BY log_type"),
                       {QStringLiteral("外卖 2份%")})
                 .toString(),
             QStringLiteral("外卖 2份 可乐 实收：10 外卖前库存数量：24,外卖后库存数量：22"));
}

void TestTakeAway::checkoutChecksStockPerGood()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 1));
    // Each line alone fits the 24 at the bar; together they do not.
    const TakeAwayOutcome out = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 15, 5), line(kCola, 15, 5)}));
    // 15 + 15 = 30 colas exceed the 24 at the bar. The sale is refused as a whole: no line is
    // written and the stock is unchanged.
    QVERIFY(!out.ok);
    QCOMPARE(out.message, QStringLiteral("此商品的库存量不足，不能对外销售！欲销售需申请商品入库！"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord")), 0);
    QCOMPARE(barStock(*t, kCola), 24.0);
    // A sale with no lines is refused with NoLines.
    QCOMPARE(checkOutTakeAwayCash(*t, clock, TakeAwaySale{}).message, takeawaymsg::NoLines);
}

// Both sales are built for 10:00 and so carry the same receipt number, while the clock reads
// 10:01. The second checkout moves to the next free second, 100001, and exactly one line is stored
// under it.
void TestTakeAway::busySecondTakesTheNext()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 1));
    const TakeAwayOutcome first = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 1, 5)}));
    const TakeAwayOutcome second = checkOutTakeAwayCash(*t, clock, sale({line(kTea, 1, 5)}));
    QVERIFY(first.ok && second.ok);
    QCOMPARE(first.receipt, QStringLiteral("WM00120261216100000"));
    QCOMPARE(second.receipt, QStringLiteral("WM00120261216100001"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord WHERE OS_ID = :v1"), {second.receipt}), 1);
}

// Balance 500 − (2 × 5 + 1 × 5) = 485. Both lines carry the card in OS_MID, and the member change
// log row points back to the receipt.
void TestTakeAway::cardCheckout()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 1));
    const TakeAwayOutcome out =
        checkOutTakeAwayByCard(*t, clock, sale({line(kCola, 2, 5), line(kTea, 1, 5)}), kCard, kCardPassword, false);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.balanceBefore, 500.0);
    QCOMPARE(out.balanceAfter, 485.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard}).toDouble(), 485.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord WHERE OS_ID = :v1 AND OS_MID = :v2"),
                   {out.receipt, kCard}),
             2);
    QCOMPARE(barStock(*t, kCola), 22.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT ML_DoID FROM Memberchange_Log WHERE ML_Type = :v1"),
                       {QStringLiteral("外卖消费")})
                 .toString(),
             out.receipt);
}

// The wrong-password row leaves refusal empty, so only a non-empty message is checked. Short
// balance: 101 × 5 = 505 > 500, with stock raised to 500 so stock is not the cause. Short stock:
// 30 × 5 = 150 fits the balance, but 30 > 24.
void TestTakeAway::cardCheckoutRefused_data()
{
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("password");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("wrong password") << 1.0 << QStringLiteral("1111") << 24.0 << QString();
    QTest::newRow("balance short") << 101.0 << kCardPassword << 500.0 << QStringLiteral("对不起，会员卡余额不足！");
    QTest::newRow("stock short inside the payment") << 30.0 << kCardPassword << 24.0
                                                    << QStringLiteral("此商品的库存量不足，不能对外销售！欲销售需申请商品入库！");
}

// A refused card sale leaves no sale line, the stock as set and the balance at 500. ::count picks
// the file helper because the fetched local count shadows it.
void TestTakeAway::cardCheckoutRefused()
{
    QFETCH(double, count);
    QFETCH(QString, password);
    QFETCH(double, stock);
    QFETCH(QString, refusal);
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = :v1 WHERE s_gn = :v2"), {stock, kCola});
    FixedClock clock(at(10, 1));
    const TakeAwayOutcome out = checkOutTakeAwayByCard(*t, clock, sale({line(kCola, count, 5)}), kCard, password, false);
    QVERIFY(!out.ok);
    QVERIFY(!out.message.isEmpty());
    if (!refusal.isEmpty())
        QCOMPARE(out.message, refusal);
    QCOMPARE(::count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord")), 0);
    QCOMPARE(barStock(*t, kCola), stock);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard}).toDouble(), 500.0);
}

// Two orders from an ordering station: one receipt with 2 colas and 1 tea, and another with 30
// teas for a second waiter.
void TestTakeAway::chargeStationOrder()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 2));
    const QString receipt = QStringLiteral("WM00920261216093000");
    stationOrder(*t, receipt, kCola, 2, 5, QStringLiteral("小李"));
    stationOrder(*t, receipt, kTea, 1, 5, QStringLiteral("小李"));
    stationOrder(*t, QStringLiteral("WM00920261216093500"), kTea, 30, 5, QStringLiteral("小王"));

    // The waiter list starts with an empty entry before the waiters who have open orders.
    QCOMPARE(stationOrderWaiters(*t, kBar), (QStringList{QString(), QStringLiteral("小李"), QStringLiteral("小王")}));
    const std::vector<StationOrder> orders = stationOrders(*t, kBar);
    QCOMPARE(orders.size(), size_t(2));
    // For the first receipt, 2 + 1 = 3 items and 2 × 5 + 1 × 5 = 15.
    QCOMPARE(orders[1].receipt, receipt);
    QCOMPARE(orders[1].count, 3.0);
    QCOMPARE(orders[1].amount, 15.0);
    QCOMPARE(stationOrderLines(*t, kBar, receipt).size(), size_t(2));
    // Without a receipt the line list holds every open line at the bar, 3 in all.
    QCOMPARE(stationOrderLines(*t, kBar).size(), size_t(3));
    QCOMPARE(chargeQuestion(receipt, 15),
             QStringLiteral("您是否要对外卖单据号为 WM00920261216093000的外卖单据进行收费？收费金额是：15 元 ！"));

    // The lanvira:: prefix picks the library function over the test slot of the same name. The
    // last argument is the zero-stock permission.
    const ChargeOutcome out = lanvira::chargeStationOrder(*t, clock, receipt, kBar, QStringLiteral("Admin"), false);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.amount, 15.0);
    QCOMPARE(out.message, QStringLiteral("外卖单据号为 WM00920261216093000的外卖单据收费成功，现在可以领取商品！"));
    // Charging sets both lines to state 0, records the charging operator and the 10:02 clock time,
    // and fills in fee = count × price.
    QCOMPARE(count(*t,
                   QStringLiteral("SELECT count(*) FROM OutSaleRecord WHERE OS_ID = :v1 AND OS_State = 0 AND "
                                  "os_sfr = 'Admin' AND OS_FeeTIme = :v2 AND OS_Fee = OS_SaleCount * OS_SalePrice"),
                   {receipt, dateTimeText(at(10, 2))}),
             2);
    // Stock comes off only when the order is charged: cola 24 → 22, tea 24 → 23.
    QCOMPARE(barStock(*t, kCola), 22.0);
    QCOMPARE(barStock(*t, kTea), 23.0);
    // Charged once only.
    QCOMPARE(lanvira::chargeStationOrder(*t, clock, receipt, kBar, QStringLiteral("Admin"), false).message,
             takeawaymsg::OrderGone);
    QCOMPARE(barStock(*t, kCola), 22.0);
    // The zero-stock rule holds for orders too: 30 teas are more than the bar has.
    const ChargeOutcome short30 = lanvira::chargeStationOrder(*t, clock, QStringLiteral("WM00920261216093500"), kBar,
                                                              QStringLiteral("Admin"), false);
    // The refused charge leaves its line at state -1 and the tea stock at 23.
    QVERIFY(!short30.ok);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord WHERE OS_State = -1")), 1);
    QCOMPARE(barStock(*t, kTea), 23.0);
    // With zero stock allowed the charge goes through, and the stock goes below zero: 23 − 30 =
    // −7.
    QVERIFY(lanvira::chargeStationOrder(*t, clock, QStringLiteral("WM00920261216093500"), kBar,
                                        QStringLiteral("Admin"), true)
                .ok);
    QCOMPARE(barStock(*t, kTea), -7.0);
}

// 240 and 299 minutes after the sale are inside the limit, and 300 minutes is not.
void TestTakeAway::returnTimeLimit_data()
{
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("4h00") << 240 << true;
    QTest::newRow("4h59") << 299 << true;
    QTest::newRow("5h00") << 300 << false;
}

// Checks the pure time rule and then the full return path at the same distance. An allowed return
// puts the sold cola back, 23 → 24, and a late one leaves 23.
void TestTakeAway::returnTimeLimit()
{
    QFETCH(int, minutesLater);
    QFETCH(bool, allowed);
    QCOMPARE(returnInTime(at(10, 0), at(10, 0).addSecs(minutesLater * 60)), allowed);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    const TakeAwayOutcome sold = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 1, 5)}));
    QVERIFY(sold.ok);
    clock.set(at(10, 0).addSecs(minutesLater * 60));
    const TakeAwayReturnOutcome out = returnTakeAway(*t, clock, giveBack(lineId(*t, sold.receipt, kCola), 1));
    QCOMPARE(out.ok, allowed);
    if (!allowed)
        QCOMPARE(out.message, takeawaymsg::TooLate);
    QCOMPARE(barStock(*t, kCola), allowed ? 24.0 : 23.0);
}

// Three colas at 5 with a commission of 1.5, sold at the shelfless station, so stock drops 24 →
// 21. Returning 1 of 3 refunds 5, leaves 10, and cuts the commission by a third to 1.0. The stock
// stays at 21 because the return is not put back in stock.
void TestTakeAway::returnArithmetic()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addShelflessStation(*t);
    FixedClock clock(at(10, 0));
    const TakeAwayOutcome sold =
        checkOutTakeAwayCash(*t, clock, sale({line(kCola, 3, 5, 1.5, QStringLiteral("小李"))}, kNoShelf));
    QVERIFY(sold.ok);
    const qint64 id = lineId(*t, sold.receipt, kCola);
    clock.set(at(11, 0));
    // One of three: a third of the commission goes, the person stays; the shelfless
    // station's return waits for the stock-return dialog.
    TakeAwayReturnOutcome out = returnTakeAway(*t, clock, giveBack(id, 1, kNoShelf));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.refund, 5.0);
    QVERIFY(!out.backInStock);
    auto l = takeAwaySaleLine(*t, id);
    QCOMPARE(l->count, 2.0);
    QCOMPARE(l->amount, 10.0);
    QCOMPARE(l->commission, 1.0);
    QCOMPARE(l->commissionPerson, QStringLiteral("小李"));
    QCOMPARE(l->state, 0);
    QCOMPARE(barStock(*t, kCola), 21.0);
    // The rest: the line is empty, leaves the pending-issue list and loses its person.
    out = returnTakeAway(*t, clock, giveBack(id, 2, kNoShelf));
    QVERIFY(out.ok);
    l = takeAwaySaleLine(*t, id);
    QCOMPARE(l->count, 0.0);
    QCOMPARE(l->amount, 0.0);
    QCOMPARE(l->commission, 0.0);
    QCOMPARE(l->commissionPerson, QStringLiteral("无"));
    QCOMPARE(l->state, 1);
    // One back record per return. The first shows 1 returned, 5 refunded, "否" for back in stock,
    // the commission person, the reason, and no BI_Time.
    Query back = t->exec(QStringLiteral("SELECT os_backCount, os_BackJE, OSB_Yjkc, TCR, OS_Reseaon, BI_Time FROM "
                                        "OutSaleBackRecord ORDER BY OSBR_ID"));
    QVERIFY(back.next());
    QCOMPARE(back.number(0), 1.0);
    QCOMPARE(back.number(1), 5.0);
    QCOMPARE(back.text(2), QStringLiteral("否"));
    QCOMPARE(back.text(3), QStringLiteral("小李"));
    QCOMPARE(back.text(4), QStringLiteral("错点了商品"));
    QVERIFY(back.isNull(5));
    QVERIFY(back.next());
    QCOMPARE(back.number(1), 10.0);
    // Each of the two returns writes a member change log row for the receipt, although this was a
    // cash sale.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = :v1 AND ML_DoID = :v2"),
                   {kTakeAwayReturnWord, sold.receipt}),
             2);
    // The log text of the second return names the count of 2, the good and the reason.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("外卖退货2份 可乐 原因：错点了商品")}),
             1);
    // Nothing is left to return.
    QCOMPARE(returnTakeAway(*t, clock, giveBack(id, 1, kNoShelf)).message, takeawaymsg::SaleChanged);
}

// Inserts an already charged line (state 1) of 2 colas with OS_Fee 0. Returning one refunds 0: the
// count drops to 1 and the amount stays 0. The station keeps stock, so the cola goes back, 24 →
// 25.
void TestTakeAway::returnOfAFreeLine()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    const QString receipt = QStringLiteral("WM00120261216095000");
    t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, "
                              "OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID, OS_FeeTIme, os_sfr) "
                              "VALUES (:v1, :v2, 2, 5, 0, :v3, 'Admin', '无', 0, 0, 1, :v4, '', :v3, 'Admin')"),
               {receipt, kCola, dateTimeText(at(9, 50)), kBar});
    const qint64 id = lineId(*t, receipt, kCola);
    const TakeAwayReturnOutcome out = returnTakeAway(*t, clock, giveBack(id, 1));
    QVERIFY(out.ok);
    QCOMPARE(out.refund, 0.0);
    const auto l = takeAwaySaleLine(*t, id);
    QCOMPARE(l->count, 1.0); // the quantity goes down, the amount stays 0
    QCOMPARE(l->amount, 0.0);
    QCOMPARE(barStock(*t, kCola), 25.0);
}

// The card sale of 2 × 5 brings the balance to 490. Returning one puts 5 back (490 → 495) and
// lowers M_XFZE by the same 5. The change log records 490 before and a change of 5.
void TestTakeAway::returnOfACardSale()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    const TakeAwayOutcome sold =
        checkOutTakeAwayByCard(*t, clock, sale({line(kCola, 2, 5)}), kCard, kCardPassword, false);
    QVERIFY(sold.ok);
    const double spentBefore = t->scalar(QStringLiteral("SELECT M_XFZE FROM Member WHERE M_id = :v1"), {kCard}).toDouble();
    clock.set(at(12, 0));
    const TakeAwayReturnOutcome out = returnTakeAway(*t, clock, giveBack(lineId(*t, sold.receipt, kCola), 1));
    QVERIFY(out.ok);
    QCOMPARE(out.balanceAfter, 495.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard}).toDouble(), 495.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_XFZE FROM Member WHERE M_id = :v1"), {kCard}).toDouble(),
             spentBefore - 5);
    Query log = t->exec(QStringLiteral("SELECT ML_BeforeYe, ML_ChangeJE, CardId FROM Memberchange_Log WHERE ML_Type = :v1"),
                        {kTakeAwayReturnWord});
    QVERIFY(log.next());
    QCOMPARE(log.number(0), 490.0);
    QCOMPARE(log.number(1), 5.0);
    QCOMPARE(log.text(2), kCard);
}

// Every row starts from 2 colas sold. Returning 3 is too many and returning 0 is nothing. The
// supervisor rows add a password requirement for the role, which only authorised lifts. The unpaid
// row uses a station order still at state -1.
void TestTakeAway::returnRefusals_data()
{
    QTest::addColumn<double>("returned");
    QTest::addColumn<bool>("needsSupervisor");
    QTest::addColumn<bool>("authorised");
    QTest::addColumn<bool>("unpaid");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("more than sold") << 3.0 << false << false << false << takeawaymsg::ReturnTooMany;
    QTest::newRow("nothing") << 0.0 << false << false << false << takeawaymsg::ReturnNothing;
    QTest::newRow("role needs a supervisor") << 1.0 << true << false << false << takeawaymsg::NoReturnRight;
    QTest::newRow("supervisor confirmed") << 1.0 << true << true << false << QString();
    QTest::newRow("order not charged yet") << 1.0 << false << false << true << takeawaymsg::ReturnUnpaid;
}

// A refused return writes no back record and leaves the stock alone. An accepted one returns
// ReturnDone, writes one back record and adds the returned count back to the bar stock.
void TestTakeAway::returnRefusals()
{
    QFETCH(double, returned);
    QFETCH(bool, needsSupervisor);
    QFETCH(bool, authorised);
    QFETCH(bool, unpaid);
    QFETCH(QString, refusal);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    QString receipt;
    if (unpaid) {
        receipt = QStringLiteral("WM00920261216093000");
        stationOrder(*t, receipt, kCola, 2, 5, QStringLiteral("小李"));
    } else {
        const TakeAwayOutcome sold = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 2, 5)}));
        QVERIFY(sold.ok);
        receipt = sold.receipt;
    }
    // Gives the role used by giveBack the item that requires a supervisor for take-away returns.
    if (needsSupervisor)
        t->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '', :v2)"),
                   {QStringLiteral("系统管理员"), QStringLiteral("外卖销售退货需密码,")});
    const double stock = barStock(*t, kCola);
    TakeAwayReturnRequest r = giveBack(lineId(*t, receipt, kCola), returned);
    r.authorised = authorised;
    const TakeAwayReturnOutcome out = returnTakeAway(*t, clock, r);
    QCOMPARE(out.message, refusal.isEmpty() ? takeawaymsg::ReturnDone : refusal);
    QCOMPARE(out.ok, refusal.isEmpty());
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleBackRecord")), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(barStock(*t, kCola), refusal.isEmpty() ? stock + returned : stock);
}

// Two colas are sold with a commission. Another thread, on its own connection, returns both inside
// an open transaction and releases the semaphore before it commits. This thread's return of one
// therefore runs against the uncommitted change and must fail, either by seeing the changed line
// or by finding too few left.
void TestTakeAway::returnsRacingOnOneLine()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    const TakeAwayOutcome sold = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 2, 5, 1, QStringLiteral("小李"))}));
    QVERIFY(sold.ok);
    const qint64 id = lineId(*t, sold.receipt, kCola);
    // Another desk returns both and holds its transaction open while this one returns one.
    std::binary_semaphore returned{0};
    TakeAwayReturnOutcome other;
    // The thread writes other before join(), so reading it after join() sees the result. The
    // shared FixedClock is only read here.
    std::thread desk([&, config = t.config()] {
        auto db = Db::open(config);
        Transaction tx(*db);
        other = returnTakeAway(*db, clock, giveBack(id, 2));
        returned.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
    });
    // Waits until the other desk's return has run but not yet committed.
    returned.acquire();
    const TakeAwayReturnOutcome mine = returnTakeAway(*t, clock, giveBack(id, 1));
    desk.join();
    QVERIFY2(other.ok, qPrintable(other.message));
    QVERIFY(!mine.ok);
    QVERIFY2(mine.message == takeawaymsg::SaleChanged || mine.message == takeawaymsg::ReturnTooMany,
             qPrintable(mine.message));
    // Only the other desk's return took effect: one back record, an empty line, and the stock back
    // at 24 (22 + 2).
    const auto l = takeAwaySaleLine(*t, id);
    QCOMPARE(l->count, 0.0);
    QCOMPARE(l->amount, 0.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleBackRecord")), 1);
    QCOMPARE(barStock(*t, kCola), 24.0);
}

// Sets the venue name and phone that end the printed receipt. A cash sale at 10:00 totals 2 × 5 +
// 1 × 4.5 = 14.5. A card sale of 5 follows at 10:05, built with 10:05 so it gets its own receipt
// number.
void TestTakeAway::receiptAndSums()
{
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE VenueInf SET VI_Name = :v1, VI_Tel = :v2"), {QStringLiteral("星光台球"),
                                                                              QStringLiteral("0571-8888")});
    FixedClock clock(at(10, 0));
    const TakeAwayOutcome cash = checkOutTakeAwayCash(*t, clock, sale({line(kCola, 2, 5), line(kTea, 1, 4.5)}));
    clock.set(at(10, 5));
    const TakeAwayOutcome card =
        checkOutTakeAwayByCard(*t, clock, sale({line(kCola, 1, 5)}, kKeeps, at(10, 5)), kCard, kCardPassword, false);
    QVERIFY(cash.ok && card.ok);
    const Venue venue = readVenue(*t);
    const QString expected = QStringLiteral(
        "\n\n"
        "--------------------------外卖小票---------------------\n"
        "   商品名称               单价         数量          \n"
        "-------------------------------------------------------\n"
        "   可乐                   5            2\n"
        "   绿茶                   4.5          1\n"
        "   ----------------------------------------------------\n"
        "   合计：14.5 元\n"
        "   小票号：WM00120261216100000\n"
        "\n\n\n"
        "   星光台球    电话：0571-8888");
    QCOMPARE(storedTakeAwayReceipt(*t, cash.receipt, venue).value_or(QString()), expected);
    // An unknown receipt yields an empty optional.
    QVERIFY(!storedTakeAwayReceipt(*t, QStringLiteral("WM999"), venue));

    // The shift began at 10:02: only the card sale falls in it.
    t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES ('Admin', :v1, "
                              ":v2, 0)"),
               {dateTimeText(at(10, 2)), kKeeps});
    // Admin has a shift at kKeeps starting 10:02, so the period starts there. 小李 has none, and the
    // end time passed in, 11:00, comes back.
    const QDateTime from = takeAwayPeriodStart(*t, QStringLiteral("Admin"), kKeeps, at(11, 0));
    QCOMPARE(from, at(10, 2));
    QCOMPARE(takeAwayPeriodStart(*t, QStringLiteral("小李"), kKeeps, at(11, 0)), at(11, 0));
    // From 10:02 only the card sale counts: 5 in all, 5 by card, 0 cash. From 09:00 it is 14.5 + 5
    // = 19.5, split 5 card and 14.5 cash.
    TakeAwaySums s = takeAwaySums(*t, QStringLiteral("Admin"), from, at(11, 0));
    QCOMPARE(takeAwayStatusText(s), QStringLiteral("外卖：5,卡：5,现金：0"));
    s = takeAwaySums(*t, QStringLiteral("Admin"), at(9, 0), at(11, 0));
    QCOMPARE(takeAwayStatusText(s), QStringLiteral("外卖：19.5,卡：5,现金：14.5"));
    QCOMPARE(takeAwaySums(*t, QStringLiteral("小李"), at(9, 0), at(11, 0)).cash, 0.0);

    // The cash filter lists the 2 lines of the cash receipt. The card filter lists 1 row, with the
    // card number in column 10. The cash filter narrowed to the card receipt finds nothing.
    TakeAwayListFilter f{at(9, 0), at(11, 0), QString(), SalePayment::Cash};
    QCOMPARE(takeAwayListRows(*t, f).size(), 2);
    f.payment = SalePayment::Card;
    const QList<ListRow> cardRows = takeAwayListRows(*t, f);
    QCOMPARE(cardRows.size(), 1);
    QCOMPARE(cardRows[0].values.at(10).toString(), kCard);
    f.payment = SalePayment::Cash;
    f.receipt = card.receipt;
    QCOMPARE(takeAwayListRows(*t, f).size(), 0);
    QCOMPARE(takeAwayListTotal(*t, at(9, 0), at(11, 0)), 19.5);
}

QTEST_GUILESS_MAIN(TestTakeAway)
#include "test_takeaway.moc"
