// Running-table operations on both engines: pause and resume with and without the lamp, a
// lamp failure that changes nothing, the state checks (a settled bill is never revived), the
// automatic pause of a settled bill, rounds at a per-round table, the deposit top-up, the
// restore to before checkout (window, refund, points, vouchers, paused tables, merged bills)
// and quick find by abbreviation.
#include "checkoutfixture.h"
#include "data/parameters.h"
#include "tables/deposittopup.h"
#include "tables/quickfind.h"
#include "tables/restorecheckout.h"
#include "tables/rounds.h"
#include "tables/tablestate.h"
#include "tables/timing.h"
#include "testdb.h"

#include <QSignalSpy>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Table used by default throughout. Table states read by these tests are 0 after checkout, 1 while
// running and 2 while paused.
const QString kTable = QStringLiteral("1号台");

int tableState(Db &db, const QString &table = kTable)
{
    return db.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table}).toInt();
}

int lampState(Db &db, const QString &table = kTable)
{
    return db.scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = :v1"), {table}).toInt();
}

// Timing stretches of a bill, oldest first, each row's fields joined by "|". A stretch still
// running reads "|0|0" for its end and memo, and one closed by a pause ends with the memo 暂停.
QStringList stretches(Db &db, const QString &playId)
{
    return rowTexts(db,
                    QStringLiteral("SELECT P_StartTime, P_EndTime, P_Memo FROM TimeRecord WHERE P_ID = :v1 ORDER BY "
                                   "P_StartTime"),
                    {playId});
}

// Request for the default table: resume false means pause, and automatic marks a pause asked for
// by a reminder instead of the desk.
TimingRequest timing(const QString &playId, bool resume, bool automatic = false)
{
    return {kTable, playId, resume, automatic, QStringLiteral("Admin")};
}

// Checks a bill out at the given time, paying the given cash and optionally by card password and
// vouchers. The questions the checkout asks are answered by Answers. The call waits for the
// outcome before returning.
CheckoutOutcome checkout(Desk &desk, const QString &playId, const QDateTime &when, double cash,
                         const QString &password = QString(), double voucher = 0)
{
    const CheckoutBill bill = desk.bill(playId, when);
    CheckoutRequest r = Desk::request(bill, cash);
    r.cardPassword = password;
    r.voucher = voucher;
    Answers answers;
    return desk.service.checkoutAndWait(r, answers.questionsFor());
}

} // namespace

class TestRunning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void pauseAndResume_data();
    void pauseAndResume();
    void lampFailureChangesNothing_data();
    void lampFailureChangesNothing();
    void stateChecks();
    void automaticPause();
    void rounds();
    void depositTopUp_data();
    void depositTopUp();
    void restoreWindow_data();
    void restoreWindow();
    void restoreGivesBackCardPointsAndVouchers();
    void restorePausedTable();
    void restoreRefusals();
    void quickFind_data();
    void quickFind();
};

void TestRunning::pauseAndResume_data()
{
    QTest::addColumn<QString>("lampOffOnPause");
    // The parameter value 是 makes pausing switch the lamp off; 否 leaves it lit.
    QTest::newRow("lamp follows") << QStringLiteral("是");
    QTest::newRow("lamp stays") << QStringLiteral("否");
}

void TestRunning::pauseAndResume()
{
    QFETCH(QString, lampOffOnPause);
    const bool follows = lampOffOnPause == QStringLiteral("是");
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::LampOffOnPause, lampOffOnPause);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    // The lamp is marked on by hand, so a pause that follows the parameter has a lamp to switch
    // off.
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 1 WHERE T_Name = :v1"), {kTable});
    TimingService service(*t, clock, &desk.lamps, &desk.notifier);
    QSignalSpy notices(&desk.notifier, &TableNotifier::changed);

    // The rights text includes 开台, and a running table may be paused.
    QVERIFY(checkTimingEntry(*t, kTable, false, QStringLiteral("开台,结账")).ok);
    clock.set(at(20, 30));
    const TimingOutcome paused = service.runAndWait(timing(playId, false));
    QVERIFY2(paused.ok && paused.acted, qPrintable(paused.message));
    QCOMPARE(paused.lampSwitched, follows);
    QCOMPARE(tableState(*t), 2);
    QCOMPARE(lampState(*t), follows ? 0 : 1);
    QCOMPARE(stretches(*t, playId), QStringList{QStringLiteral("2026-12-16 20:00:00|2026-12-16 20:30:00|暂停")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("暂停桌台计时：1号台")}),
             1);

    // While paused the clock stands: at 20:50 the bill still counts 30 minutes.
    QCOMPARE(desk.bill(playId, at(20, 50)).playedMinutes, 30);

    clock.set(at(20, 50));
    const TimingOutcome resumed = service.runAndWait(timing(playId, true));
    QVERIFY2(resumed.ok && resumed.acted, qPrintable(resumed.message));
    QCOMPARE(tableState(*t), 1);
    QCOMPARE(lampState(*t), 1);
    QCOMPARE(stretches(*t, playId), (QStringList{QStringLiteral("2026-12-16 20:00:00|2026-12-16 20:30:00|暂停"),
                                                 QStringLiteral("2026-12-16 20:50:00|0|0")}));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("恢复桌台计时：1号台")}),
             1);
    // One change notice for the pause and one for the resume.
    QCOMPARE(notices.count(), 2);
    // 30 + 40 minutes played; 70 minutes at 70 an hour, billed in half hours.
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    QCOMPARE(bill.playedMinutes, 70);
}

void TestRunning::lampFailureChangesNothing_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("pause") << false;
    QTest::newRow("resume") << true;
}

// For the resume row the table is first paused at 20:10, while the lamp still works. Then the lamp
// make is set to one that no switch knows, so the pause or resume fails. Table rows, stretches and
// log count are captured beforehand and must be unchanged afterwards, so a failed lamp switch must
// write nothing.
void TestRunning::lampFailureChangesNothing()
{
    QFETCH(bool, resume);
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::LampOffOnPause, QStringLiteral("是"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    TimingService service(*t, clock, &desk.lamps, &desk.notifier);
    if (resume) {
        clock.set(at(20, 10));
        QVERIFY(service.runAndWait(timing(playId, false)).ok);
    }
    // A controller make the switch does not know: every switch fails.
    writeParameter(*t, QStringLiteral("Admin"), param::LampMake, QStringLiteral("0"));
    const QStringList tableBefore = rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No"));
    const QStringList stretchesBefore = stretches(*t, playId);
    const int logsBefore = count(*t, QStringLiteral("SELECT count(*) FROM SysLog"));

    clock.set(at(20, 30));
    const TimingOutcome out = service.runAndWait(timing(playId, resume));
    QVERIFY(!out.ok);
    QVERIFY2(out.message.endsWith(resume ? timingmsg::ResumeLampFailed : timingmsg::PauseLampFailed),
             qPrintable(out.message));
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No")), tableBefore);
    QCOMPARE(stretches(*t, playId), stretchesBefore);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog")), logsBefore);
}

// Checks the state rules in order. A rights text without 开台 gives neither entry. A running table
// cannot be resumed and a paused one cannot be paused again. A bill checked out while paused is
// never resumed. A request naming the old bill never touches the table's next guest.
void TestRunning::stateChecks()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::LampOffOnPause, QStringLiteral("否"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    TimingService service(*t, clock, &desk.lamps, &desk.notifier);
    const QString playId = desk.open(kTable, at(20, 0));

    // Without the right to open tables neither entry is allowed.
    QCOMPARE(checkTimingEntry(*t, kTable, false, QStringLiteral("结账")).message, timingmsg::NoPauseRight);
    QCOMPARE(checkTimingEntry(*t, kTable, true, QStringLiteral("结账")).message, timingmsg::NoResumeRight);
    // A running table cannot be resumed, a paused one not paused again.
    QCOMPARE(checkTimingEntry(*t, kTable, true, QStringLiteral("开台")).message, kStateChangedMessage);
    QCOMPARE(service.runAndWait(timing(playId, true)).message, kStateChangedMessage);
    clock.set(at(20, 10));
    QVERIFY(service.runAndWait(timing(playId, false)).ok);
    QCOMPARE(checkTimingEntry(*t, kTable, false, QStringLiteral("开台")).message, kStateChangedMessage);
    QCOMPARE(service.runAndWait(timing(playId, false)).message, kStateChangedMessage);

    // Checked out while paused: the settled bill is never revived, nor its table.
    QVERIFY(checkout(desk, playId, at(20, 30), 100).ok);
    const QStringList before = stretches(*t, playId);
    clock.set(at(20, 40));
    QCOMPARE(service.runAndWait(timing(playId, true)).message, kStateChangedMessage);
    QCOMPARE(tableState(*t), 0);
    QCOMPARE(stretches(*t, playId), before);

    // A new guest's table is not paused or resumed by a request for the old bill.
    const QString next = desk.open(kTable, at(20, 45));
    clock.set(at(20, 50));
    QCOMPARE(service.runAndWait(timing(playId, false)).message, kStateChangedMessage);
    QCOMPARE(tableState(*t), 1);
    QCOMPARE(stretches(*t, next), QStringList{QStringLiteral("2026-12-16 20:45:00|0|0")});
}

// Both tables are opened with a deposit of 50. A reminder-driven pause of the running 2号台 pauses
// it and closes its reminder.
void TestRunning::automaticPause()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::LampOffOnPause, QStringLiteral("否"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    TimingService service(*t, clock, &desk.lamps, &desk.notifier);
    const QString playId = desk.open(kTable, at(20, 0), QString(), QStringLiteral("50"));
    const QString other = desk.open(QStringLiteral("2号台"), at(20, 0), QString(), QStringLiteral("50"));

    // The reminder of a running bill pauses it and is done.
    clock.set(at(20, 40));
    TimingRequest automatic{QStringLiteral("2号台"), other, false, true, QStringLiteral("Admin")};
    const TimingOutcome paused = service.runAndWait(automatic);
    QVERIFY2(paused.ok && paused.acted, qPrintable(paused.message));
    QCOMPARE(tableState(*t, QStringLiteral("2号台")), 2);
    // The count helper returns the scalar the query selects, here WR_state itself, which becomes
    // 1.
    QCOMPARE(count(*t, QStringLiteral("SELECT WR_state FROM WarningRecord WHERE p_id = :v1"), {other}), 1);

    // The reminder of a bill settled meanwhile, whose table has a new guest, only closes its reminder.
    QVERIFY(checkout(desk, playId, at(20, 30), 100).ok);
    // The settled bill's reminder is set back to 0 by hand. The late automatic request is then
    // expected to set it to 1 while leaving the new guest's table running and its stretch
    // untouched. acted false shows that nothing else was done.
    t->execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 0 WHERE p_id = :v1"), {playId});
    const QString next = desk.open(kTable, at(20, 35));
    const TimingOutcome late = service.runAndWait(timing(playId, false, true));
    QVERIFY2(late.ok, qPrintable(late.message));
    QVERIFY(!late.acted);
    QCOMPARE(count(*t, QStringLiteral("SELECT WR_state FROM WarningRecord WHERE p_id = :v1"), {playId}), 1);
    QCOMPARE(tableState(*t), 1);
    QCOMPARE(stretches(*t, next), QStringList{QStringLiteral("2026-12-16 20:35:00|0|0")});
}

// A table opened in per-round mode (计局) gets one round line at opening. Each addRound call writes
// another line at the clock's time, with the given bar counter, and sends one change notice.
void TestRunning::rounds()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString table = QStringLiteral("5号台");
    OpenTableRequest open;
    open.table = table;
    open.tableClass = QStringLiteral("中式八球");
    open.waiter = QStringLiteral("小王");
    open.feeMode = QStringLiteral("计局");
    open.operatorName = QStringLiteral("Admin");
    open.operatorId = QStringLiteral("001");
    const OpenTableOutcome opened = desk.opener.openAndWait(open);
    QVERIFY2(opened.ok, qPrintable(opened.message));
    const QString playId = opened.playId;

    QSignalSpy notices(&desk.notifier, &TableNotifier::changed);
    clock.set(at(20, 25));
    const RoundOutcome round =
        addRound(*t, clock, &desk.notifier, {table, playId, QStringLiteral("Admin"), QStringLiteral("吧台")});
    QVERIFY2(round.ok, qPrintable(round.message));
    QCOMPARE(round.message, kRoundAddedMessage);
    QCOMPARE(round.lines, 1);
    QCOMPARE(notices.count(), 1);
    // The opening round has an empty bar counter; the added one carries 吧台.
    QCOMPARE(rowTexts(*t,
                      QStringLiteral("SELECT CM_Name, P_Count, P_FeeType, P_ConsumerTime, P_Fee, p_state, P_BarCounter "
                                     "FROM TableConsumerDetail WHERE P_ID = :v1 ORDER BY P_ConsumerTime"),
                      {playId}),
             (QStringList{QStringLiteral("中式八球局费|1|1|2026-12-16 20:00:00|20|1|"),
                          QStringLiteral("中式八球局费|1|1|2026-12-16 20:25:00|20|1|吧台")}));
    // Two rounds at 20 each, whatever the time played.
    QCOMPARE(desk.bill(playId, at(21, 30)).amountDue, 40.0);

    // No round on a settled bill.
    QVERIFY(checkout(desk, playId, at(21, 30), 40).ok);
    // Once the bill is settled, a round is refused with the state-changed message and no third
    // line is written.
    const RoundOutcome late =
        addRound(*t, clock, &desk.notifier, {table, playId, QStringLiteral("Admin"), QStringLiteral("吧台")});
    QVERIFY(!late.ok);
    QCOMPARE(late.message, kStateChangedMessage);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1"), {playId}), 2);
}

void TestRunning::depositTopUp_data()
{
    // The reminder text ends in "_" followed by the deposit amount. The tests expect the stored
    // text to be rebuilt as the new total, the action and that amount again.
    QTest::addColumn<QString>("reminder"); // WR_dis of the deposit reminder; empty: none
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("topUp");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message"); // refusal; empty when done
    QTest::addColumn<QString>("stored");  // WR_dis afterwards
    QTest::addColumn<int>("state");

    const QString fifty = QStringLiteral("押金50元，处理方式为：暂停计时_50");
    const QString remind = QStringLiteral("提醒客人");
    // 50 - 20 = 30 is accepted. 50 - 60 would leave -10, so it is refused and the reminder stays
    // as it was.
    QTest::newRow("-20 on 50") << fifty << QString() << QStringLiteral("-20") << remind << QString()
                               << QStringLiteral("押金30元消费完毕后提醒客人_30") << 0;
    QTest::newRow("-60 on 50") << fifty << QString() << QStringLiteral("-60") << remind << depositmsg::NegativeTotal
                               << fifty << 0;
    QTest::newRow("first deposit") << QString() << QString() << QStringLiteral("20.5") << QStringLiteral("暂停计时")
                                   << QString() << QStringLiteral("押金20.5元消费完毕后处理方式为：暂停计时_20.5") << 0;
    QTest::newRow("negative first deposit") << QString() << QString() << QStringLiteral("-5") << remind
                                            << depositmsg::NegativeTotal << QString() << 0;
    // The action 无动作 stores the reminder with WR_state 1, while every other accepted action leaves
    // it 0.
    QTest::newRow("no action, inactive") << fifty << QString() << QStringLiteral("10") << QStringLiteral("无动作")
                                         << QString() << QStringLiteral("押金60元消费完毕后无动作_60") << 1;
    // The deposit is read as the whole number after "_": 12345.5 + 1 = 12346.5.
    QTest::newRow("deposit read whole") << QStringLiteral("押金12345.5元消费完毕后关灯_12345.5") << QString()
                                        << QStringLiteral("1") << QStringLiteral("关灯") << QString()
                                        << QStringLiteral("押金12346.5元消费完毕后关灯_12346.5") << 0;
    // A zero or empty top-up is refused with NoTopUp.
    QTest::newRow("zero top-up") << fifty << QString() << QStringLiteral("0") << remind << depositmsg::NoTopUp << fifty
                                 << 0;
    QTest::newRow("empty top-up") << fifty << QString() << QString() << remind << depositmsg::NoTopUp << fifty << 0;
    // "*" accepts any refusal message. Above 1000 and more than one decimal place are both
    // refused.
    QTest::newRow("above 1000") << fifty << QString() << QStringLiteral("1000.5") << remind
                                << QStringLiteral("*") << fifty << 0;
    QTest::newRow("two decimals") << fifty << QString() << QStringLiteral("1.25") << remind << QStringLiteral("*")
                                  << fifty << 0;
    QTest::newRow("no action") << fifty << QString() << QStringLiteral("10") << QString() << depositmsg::NoAction
                               << fifty << 0;
    // Settling from the deposit (自动结账) is refused when the bill runs on a member card and accepted
    // for a guest.
    QTest::newRow("member cannot settle from a deposit")
        << fifty << QStringLiteral("80000002") << QStringLiteral("10") << QStringLiteral("自动结账")
        << depositmsg::MemberAutoCheckout << fifty << 0;
    QTest::newRow("guest may settle from a deposit")
        << fifty << QString() << QStringLiteral("10") << QStringLiteral("自动结账") << QString()
        << QStringLiteral("押金60元消费完毕后自动结账_60") << 0;
}

// Opens the bill on the row's card, or as a guest when the card is empty, and adds the reminder
// when one is given. The top-up runs at 20:30. A success must write exactly one log line and
// report Done. A refusal must write none and give a non-empty message. The reminder row is then
// compared with the expected text and state; an empty expectation means no row at all.
void TestRunning::depositTopUp()
{
    QFETCH(QString, reminder);
    QFETCH(QString, card);
    QFETCH(QString, topUp);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(int, state);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0), card);
    if (!reminder.isEmpty())
        t->execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_Time, WR_state) "
                                  "VALUES (:v1, :v2, :v3, '2026-12-16 20:00:00', '2026-12-17 01:00:00', 0)"),
                   {playId, kTable, reminder});
    const int logsBefore = count(*t, QStringLiteral("SELECT count(*) FROM SysLog"));

    clock.set(at(20, 30));
    const DepositTopUpOutcome out =
        topUpDeposit(*t, clock, {kTable, playId, topUp, action, QStringLiteral("Admin")});
    if (message.isEmpty()) {
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(out.message, depositmsg::Done);
        QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog")), logsBefore + 1);
    } else {
        QVERIFY(!out.ok);
        if (message != QStringLiteral("*"))
            QCOMPARE(out.message, message);
        QVERIFY(!out.message.isEmpty());
        QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog")), logsBefore);
    }
    const QStringList rows = rowTexts(*t, QStringLiteral("SELECT WR_dis, WR_state FROM WarningRecord WHERE p_id = :v1"),
                                      {playId});
    QCOMPARE(rows, stored.isEmpty() ? QStringList() : QStringList{stored + QLatin1Char('|') + QString::number(state)});
    // The dialog reads the deposit back as it now stands.
    if (!stored.isEmpty())
        QCOMPARE(readDepositReminder(*t, playId).paid, depositFromReminderText(stored));
}

void TestRunning::restoreWindow_data()
{
    // Minutes after checkout at which the restore is tried: 10 minutes is still allowed, 11 is
    // not.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("9 minutes") << 9 << true;
    QTest::newRow("10 minutes") << 10 << true;
    QTest::newRow("11 minutes") << 11 << false;
}

// Opens a bill at 20:00, orders two of one goods at 20:30 and checks out at 21:30 with 200. The
// clock then moves the row's minutes past checkout. When too late, both the check and the restore
// refuse, and the table stays free.
void TestRunning::restoreWindow()
{
    QFETCH(int, minutes);
    QFETCH(bool, allowed);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    desk.order(playId, QStringLiteral("可乐"), 2, at(20, 30));
    QVERIFY(checkout(desk, playId, at(21, 30), 200).ok);

    clock.set(at(21, 30).addSecs(minutes * 60));
    const RestoreCheck check = checkRestore(*t, clock, kTable);
    QCOMPARE(check.ok, allowed);
    if (!allowed) {
        QCOMPARE(check.message, restoremsg::TooLate);
        // The restore itself checks again.
        QCOMPARE(restoreCheckout(*t, clock, &desk.notifier, {kTable, playId, QStringLiteral("Admin")}).message,
                 restoremsg::TooLate);
        QCOMPARE(tableState(*t), 0);
        return;
    }
    QCOMPARE(check.playId, playId);
    QSignalSpy notices(&desk.notifier, &TableNotifier::changed);
    const RestoreOutcome out = restoreCheckout(*t, clock, &desk.notifier, {kTable, playId, QStringLiteral("Admin")});
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("1号台已成功恢复到结账前状态！"));
    QVERIFY(!out.paused);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(tableState(*t), 1);
    // A restored bill is open again: state 0, end and cash times null, discount type back to 标准收费,
    // and P_Undefined emptied.
    Query p = t->exec(QStringLiteral("SELECT P_State, P_EndTime, P_CashTime, P_DisCountType, P_Undefined FROM "
                                     "PlayRecord WHERE P_ID = :v1"),
                      {playId});
    QVERIFY(p.next());
    QCOMPARE(p.integer(0), 0);
    QVERIFY(p.isNull(1));
    QVERIFY(p.isNull(2));
    QCOMPARE(p.text(3), QStringLiteral("标准收费"));
    QCOMPARE(p.text(4), QString());
    // Every goods line of the bill is back to p_state 1.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state <> 1"),
                   {playId}),
             0);
    // The first stretch runs again from 20:00, as if the checkout never ended it.
    QCOMPARE(stretches(*t, playId), QStringList{QStringLiteral("2026-12-16 20:00:00|0|0")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("将小票号为：") + playId + QStringLiteral("的1号台 恢复到结账前状态！")}),
             1);
    // The table runs on and is checked out again with the time since.
    const CheckoutBill again = desk.bill(playId, at(22, 0));
    // 120 minutes, from the original opening at 20:00 until 22:00, since the restore reopened the
    // same stretch.
    QCOMPARE(again.playedMinutes, 120);
    QVERIFY(checkout(desk, playId, at(22, 0), 200).ok);
}

// With vouchers allowed, member 80000002 pays by card and 10 vouchers. The member's balance,
// points and totals are captured first, so the restore can be shown to bring back every one of
// them.
void TestRunning::restoreGivesBackCardPointsAndVouchers()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::VouchersAllowed, QStringLiteral("是"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString card = QStringLiteral("80000002");
    const QStringList memberBefore =
        rowTexts(*t, QStringLiteral("SELECT M_YE, M_JF, M_XFZE, M_TotalBasefee, M_TotalGoodsfee FROM Member WHERE "
                                    "M_id = :v1"),
                 {card});
    const QString playId = desk.open(kTable, at(20, 0), card);
    desk.order(playId, QStringLiteral("可乐"), 2, at(20, 30));
    // 93 due: 10 in vouchers, 83 from the card; one point per yuan paid by card.
    const CheckoutOutcome paid = checkout(desk, playId, at(21, 30), 0, QStringLiteral("2468"), 10);
    QVERIFY2(paid.ok, qPrintable(paid.message));
    QCOMPARE(paid.result.split.cardDeduction, 83.0);
    QCOMPARE(paid.result.pointsAdded, 83.0);
    // The count helper returns the stock figure itself: 1000 - 10 = 990 after ten one-yuan
    // vouchers.
    QCOMPARE(count(*t, QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = '1元代金券'")), 990);
    // The guest spends some points meanwhile: only those the checkout added are taken back.
    t->execute(QStringLiteral("UPDATE Member SET M_JF = M_JF - 3 WHERE M_id = :v1"), {card});

    clock.set(at(21, 35));
    const RestoreOutcome out = restoreCheckout(*t, clock, &desk.notifier, {kTable, playId, QStringLiteral("Admin")});
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.refunded, 83.0);
    QCOMPARE(out.pointsTaken, 83.0);
    QCOMPARE(out.vouchers, 10.0);
    // The 3 points spent meanwhile are added back only so the snapshot comparison holds. The
    // restore itself took back exactly the 83 that the checkout added.
    t->execute(QStringLiteral("UPDATE Member SET M_JF = M_JF + 3 WHERE M_id = :v1"), {card});
    QCOMPARE(rowTexts(*t,
                      QStringLiteral("SELECT M_YE, M_JF, M_XFZE, M_TotalBasefee, M_TotalGoodsfee FROM Member WHERE "
                                     "M_id = :v1"),
                      {card}),
             memberBefore);
    // Exactly one member change row is logged for the restore, bearing the bill id and the
    // operator.
    Query ml = t->exec(QStringLiteral("SELECT ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, ML_ChangeJF, ML_DoID, op_name "
                                      "FROM Memberchange_Log WHERE ML_Type = :v1 AND CardId = :v2"),
                       {kRestoreChangeType, card});
    QVERIFY(ml.next());
    // 117 is the balance after the card paid 83; the refund of 83 brings it to the 200 seen at the
    // next checkout.
    QCOMPARE(ml.number(0), 117.0);
    QCOMPARE(ml.number(1), 200.0);
    QCOMPARE(ml.number(2), 83.0);
    QCOMPARE(ml.number(3), -83.0);
    QCOMPARE(ml.text(4), playId);
    QCOMPARE(ml.text(5), QStringLiteral("Admin"));
    QVERIFY(!ml.next());
    // The vouchers go back to stock, and their line is removed from the bill.
    QCOMPARE(count(*t, QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = '1元代金券'")), 1000);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND CM_Name = "
                                      "'1元代金券'"),
                   {playId}),
             0);

    // Checked out again: the card pays the whole bill once, not twice.
    const CheckoutOutcome again = checkout(desk, playId, at(21, 40), 0, QStringLiteral("2468"));
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.result.balanceBefore, 200.0);
}

// A bill paused at 20:40 and checked out at 21:00 is restored paused (state 2), with its last
// stretch still ending at 20:40. Resumed at 21:10, it counts 40 + 20 = 60 minutes at 21:30.
void TestRunning::restorePausedTable()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::LampOffOnPause, QStringLiteral("否"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    TimingService service(*t, clock, &desk.lamps, &desk.notifier);
    const QString playId = desk.open(kTable, at(20, 0));
    clock.set(at(20, 40));
    QVERIFY(service.runAndWait(timing(playId, false)).ok);
    QVERIFY(checkout(desk, playId, at(21, 0), 100).ok);

    clock.set(at(21, 5));
    const RestoreOutcome out = restoreCheckout(*t, clock, &desk.notifier, {kTable, playId, QStringLiteral("Admin")});
    QVERIFY2(out.ok, qPrintable(out.message));
    QVERIFY(out.paused);
    QCOMPARE(tableState(*t), 2);
    QCOMPARE(stretches(*t, playId), QStringList{QStringLiteral("2026-12-16 20:00:00|2026-12-16 20:40:00|暂停")});
    // It resumes as any paused table does.
    clock.set(at(21, 10));
    QVERIFY(service.runAndWait(timing(playId, true)).ok);
    QCOMPARE(desk.bill(playId, at(21, 30)).playedMinutes, 60);
}

// The restore is refused when the table was never checked out, when the bill took in another
// table's bill, and when the table already has a new guest.
void TestRunning::restoreRefusals()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);

    // Never checked out.
    QCOMPARE(checkRestore(*t, clock, kTable).message, restoremsg::NoCheckout);

    // 2号台 merged into 1号台, which is then checked out: neither bill can be restored alone.
    const QString into = desk.open(kTable, at(20, 0));
    const QString from = desk.open(QStringLiteral("2号台"), at(20, 0));
    // 2号台 is merged into 1号台. The restore is then refused from either table, and 1号台 stays free.
    desk.merge(from, into, at(20, 30), 30);
    QVERIFY(checkout(desk, into, at(21, 0), 300).ok);
    clock.set(at(21, 5));
    QCOMPARE(checkRestore(*t, clock, kTable).message, restoremsg::MergedOrMoved);
    QCOMPARE(checkRestore(*t, clock, QStringLiteral("2号台")).message, restoremsg::MergedOrMoved);
    QCOMPARE(restoreCheckout(*t, clock, &desk.notifier, {kTable, into, QStringLiteral("Admin")}).message,
             restoremsg::MergedOrMoved);
    QCOMPARE(tableState(*t), 0);

    // A table that has a new guest is not restored over him.
    const QString played = desk.open(QStringLiteral("3号台"), at(20, 0));
    QVERIFY(checkout(desk, played, at(21, 0), 300).ok);
    const QString next = desk.open(QStringLiteral("3号台"), at(21, 2));
    clock.set(at(21, 5));
    QCOMPARE(checkRestore(*t, clock, QStringLiteral("3号台")).message, kStateChangedMessage);
    QCOMPARE(restoreCheckout(*t, clock, &desk.notifier, {QStringLiteral("3号台"), played, QStringLiteral("Admin")})
                 .message,
             kStateChangedMessage);
    // The count helper reads P_State. The old bill stays settled (1) and the new guest's bill
    // stays open (0).
    QCOMPARE(count(*t, QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {played}), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {next}), 0);
}

void TestRunning::quickFind_data()
{
    // Row index expected among the table names 1号台, 大厅1 and 大厅2, with -1 for no match. Matching
    // ignores case, a digit alone finds the first name holding it, and empty input finds nothing.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::newRow("DT1") << QStringLiteral("DT1") << 1;
    QTest::newRow("T1") << QStringLiteral("T1") << 1;
    QTest::newRow("lower case") << QStringLiteral("dt2") << 2;
    QTest::newRow("a digit: the first table holding it") << QStringLiteral("1") << 0;
    QTest::newRow("no match") << QStringLiteral("X") << -1;
    QTest::newRow("nothing typed") << QString() << -1;
}

void TestRunning::quickFind()
{
    QFETCH(QString, typed);
    QFETCH(int, row);
    QCOMPARE(quickFindTable({QStringLiteral("1号台"), QStringLiteral("大厅1"), QStringLiteral("大厅2")}, typed), row);
}

QTEST_GUILESS_MAIN(TestRunning)
#include "test_running.moc"
