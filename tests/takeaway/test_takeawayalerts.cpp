// The take-away alert loop on both engines: one pass for a cashier (orders waiting to be
// charged, else the shift's figures) and for the bar (new pending entries), and the loop
// itself reporting from its own thread and connection until stopped.
#include "access/roles.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "takeaway/alertloop.h"
#include "takeaway/takeaway.h"
#include "testdb.h"

#include <QSignalSpy>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Runs takeAwayAlertPass and TakeAwayAlertLoop against each dialect's demo database under a fixed
// clock. addLine writes fixture rows straight into OutSaleRecord, and the state value picks the
// kind of row: negative is an order waiting to be charged, zero is a pending entry and one is a
// charged sale. The single-pass tests pass one seen set to every call, so newPending is raised
// only for receipts the set has not yet recorded. The loop test starts the loop, listens to its
// signals with spies, charges the waiting order, and then silences and stops the loop.
const QString kBar = QStringLiteral("吧台");
const QString kStation = QStringLiteral("收银台");

// Every fixture time falls on one fixed day, so the 9:00 shift start, the 10:00 sale lines and the
// 11:00 clock can be compared by time of day alone.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute));
}

// The :v2b placeholder is renamed :v8 before binding, so the eighth bound value feeds OS_Fee while
// :v2 feeds OS_SalePrice. For a negative state the charge time is bound as a typed null and the
// fee as 0, which leaves the line unpaid; otherwise both take the 10:00 time and the given fee.
void addLine(Db &db, const QString &receipt, int state, double fee, const QString &card = QString())
{
    db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, "
                              "OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID, OS_FeeTIme, os_sfr) "
                              "VALUES (:v1, '可乐', 1, :v2, :v2b, :v3, 'Admin', '小李', 0, 0, :v4, :v5, :v6, :v7, 'Admin')")
                   .replace(QStringLiteral(":v2b"), QStringLiteral(":v8")),
               {receipt, fee, dateTimeText(at(10, 0)), state, kBar, card,
                state < 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(dateTimeText(at(10, 0))),
                state < 0 ? 0.0 : fee});
}

// The fifth field is passed as pending; with it false, cashierPass sees pendingChecked come back
// false.
AlertWatch cashier(bool pending = false)
{
    return AlertWatch{role::Cashier, QStringLiteral("Admin"), kStation, kBar, pending};
}

} // namespace

class TestTakeAwayAlerts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once for every database dialect row.
    void initTestCase_data() { addDialectRows(); }
    void cashierPass();
    void pendingEntries();
    void loopReportsUntilStopped();
};

void TestTakeAwayAlerts::cashierPass()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(11, 0));
    QSet<QString> seen;
    addLine(*t, QStringLiteral("WM1"), 1, 10);
    addLine(*t, QStringLiteral("WM2"), 1, 4, QStringLiteral("80000001"));
    AlertPass p = takeAwayAlertPass(*t, clock, cashier(), &seen);
    QVERIFY(!p.unpaidOrders);
    QVERIFY(!p.pendingChecked);
    QCOMPARE(p.takeAwayStatus, QStringLiteral("外卖：0,卡：0,现金：0")); // no shift: the period starts now
    t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES ('Admin', :v1, "
                              ":v2, 0)"),
               {dateTimeText(at(9, 0)), kStation});
    p = takeAwayAlertPass(*t, clock, cashier(), &seen);
    // The shift opened at 9:00 now covers both 10:00 charged lines: 10 in cash from WM1 plus 4 on
    // card from WM2 gives the total of 14.
    QCOMPARE(p.takeAwayStatus, QStringLiteral("外卖：14,卡：4,现金：10"));
    // A state -1 line waits to be charged, and it replaces the figures with the waiting-order
    // text.
    addLine(*t, QStringLiteral("WM3"), -1, 5);
    p = takeAwayAlertPass(*t, clock, cashier(), &seen);
    QVERIFY(p.unpaidOrders);
    QCOMPARE(p.takeAwayStatus, QStringLiteral("有待收费外卖单据"));
    // A storekeeper hears nothing about orders and gets no figures.
    p = takeAwayAlertPass(*t, clock, AlertWatch{role::Storekeeper, QStringLiteral("Admin"), kStation, kBar}, &seen);
    QVERIFY(!p.unpaidOrders);
    QVERIFY(p.takeAwayStatus.isEmpty());
    QVERIFY(p.pendingChecked);
}

void TestTakeAwayAlerts::pendingEntries()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(11, 0));
    QSet<QString> seen;
    AlertPass p = takeAwayAlertPass(*t, clock, cashier(true), &seen);
    QVERIFY(p.pendingChecked);
    QCOMPARE(p.pendingCount, 0);
    QVERIFY(!p.newPending);
    // A state 0 line counts as pending, and because WM1 is not yet in seen the pass flags it as
    // new.
    addLine(*t, QStringLiteral("WM1"), 0, 5);
    p = takeAwayAlertPass(*t, clock, cashier(true), &seen);
    QCOMPARE(p.pendingCount, 1);
    QVERIFY(p.newPending);
    p = takeAwayAlertPass(*t, clock, cashier(true), &seen);
    QCOMPARE(p.pendingCount, 1);
    QVERIFY(!p.newPending); // the same entry again
    addLine(*t, QStringLiteral("WM2"), 0, 5);
    p = takeAwayAlertPass(*t, clock, cashier(true), &seen);
    QCOMPARE(p.pendingCount, 2);
    QVERIFY(p.newPending);
    // Once every line is marked charged, nothing is left pending and nothing new is flagged.
    t->execute(QStringLiteral("UPDATE OutSaleRecord SET OS_State = 1"));
    p = takeAwayAlertPass(*t, clock, cashier(true), &seen);
    QCOMPARE(p.pendingCount, 0);
    QVERIFY(!p.newPending);
}

void TestTakeAwayAlerts::loopReportsUntilStopped()
{
    TestDb t(currentDialect(), Content::DemoHall);
    addLine(*t, QStringLiteral("WM3"), -1, 5);
    FixedClock clock(at(11, 0));
    // The loop receives the database config rather than the test's open Db.
    TakeAwayAlertLoop loop(t.config(), cashier(true), clock, 50);
    QSignalSpy status(&loop, &TakeAwayAlertLoop::takeAwayStatus);
    QSignalSpy unpaid(&loop, &TakeAwayAlertLoop::unpaidOrders);
    QSignalSpy pending(&loop, &TakeAwayAlertLoop::pendingIssues);
    loop.start();
    QVERIFY(loop.running());
    QTRY_VERIFY_WITH_TIMEOUT(unpaid.count() >= 2, 5000); // it goes on after its pause
    // The first status emitted is the waiting-order text because WM3 was seeded before the loop
    // started.
    QCOMPARE(status.first().first().toString(), QStringLiteral("有待收费外卖单据"));
    QVERIFY(pending.count() >= 1);
    // Charged at this desk: the next passes report the figures instead.
    QVERIFY(chargeStationOrder(*t, clock, QStringLiteral("WM3"), kBar, QStringLiteral("Admin"), true).ok);
    QTRY_VERIFY_WITH_TIMEOUT(status.last().first().toString().startsWith(QStringLiteral("外卖：")), 5000);
    // The first wait lets any pass already under way finish; the count must then stay the same
    // across the second wait.
    loop.setAlertsOn(false);
    QTest::qWait(200);
    const qsizetype quiet = status.count();
    QTest::qWait(200);
    QCOMPARE(status.count(), quiet);
    loop.stop();
    QVERIFY(!loop.running());
}

QTEST_GUILESS_MAIN(TestTakeAwayAlerts)
#include "test_takeawayalerts.moc"
