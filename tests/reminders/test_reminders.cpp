// Reminders on both engines: the deposit fire rule, the timed reminder's notice, alarm and
// action times, setting a reminder (共玩 shorter than played refused), a pass that pauses a
// table at the first tick after its time less one minute, a failed lamp-off retried with a
// notice, a reminder of a bill gone closed without acting, and the automatic checkout
// (what it records, and only one of a manual and an automatic checkout winning).
#include "checkout/receipt.h"
#include "checkoutfixture.h"
#include "data/parameters.h"
#include "reminders/reminderexecutor.h"
#include "reminders/reminders.h"
#include "tables/board.h"
#include "tables/tablestate.h"
#include "testdb.h"

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Operator name passed to requests, parameter writes and passes.
const QString kOp = QStringLiteral("Admin");
const QString kT1 = QStringLiteral("1号台");
const QString kT2 = QStringLiteral("2号台");

// Builds a Reminder in memory on kT1 without touching a database; due defaults to a null
// QDateTime, which is how depositFireRule passes its deposit reminders.
Reminder reminder(qint64 id, const QString &playId, const QString &text, const QDateTime &due = {})
{
    Reminder r;
    r.id = id;
    r.playId = playId;
    r.table = kT1;
    r.text = text;
    r.due = due;
    return r;
}

// Builds the board at now and keeps only rows that carry a bill, mapped to the table, bill,
// running total and minutes to the next billing unit that planReminders and passAndWait take; idle
// tables give no facts.
QList<BoardFacts> rowsOf(Db &db, const QDateTime &now)
{
    const auto tariff = loadTariff(db);
    const Board board = buildBoard(db, *tariff, 2, civilSeconds(now), false);
    QList<BoardFacts> facts;
    for (const BoardRow &row : board.rows)
        if (row.hasPlay)
            facts << BoardFacts{row.tableName, row.playId, row.total, row.minutesToNextUnit};
    return facts;
}

// Rewrites every WarningRecord of the bill into deposit text carrying the amount and action, with
// the amount again after an underscore, and reactivates it by setting WR_state to 0.
void setDepositAction(Db &db, const QString &playId, const QString &action, const QString &amount)
{
    db.execute(QStringLiteral("UPDATE WarningRecord SET WR_dis = :v1, WR_state = 0 WHERE p_id = :v2"),
               {QStringLiteral("押金") + amount + QStringLiteral("元，处理方式为：") + action + QLatin1Char('_') + amount,
                playId});
}

// Counts the bill's reminders still active (WR_state 0); it drops to 0 once a reminder has fired
// or been closed.
int active(Db &db, const QString &playId)
{
    return count(db, QStringLiteral("SELECT count(*) FROM WarningRecord WHERE p_id = :v1 AND WR_state = 0"), {playId});
}

// In these tests the state is 1 after an open, 2 after a pause and 0 after a checkout.
int tableState(Db &db, const QString &table)
{
    return count(db, QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table});
}

// True only when exactly one SysLog row has this exact text, so a duplicated log also fails.
bool logged(Db &db, const QString &text)
{
    return count(db, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"), {text}) == 1;
}

} // namespace

// initTestCase_data adds one global row per database dialect, so each slot runs once per engine,
// with currentDialect choosing the engine for TestDb.
class TestReminders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void depositFireRule_data();
    void depositFireRule();
    void timedReminderTimes_data();
    void timedReminderTimes();
    void setTimedReminder_data();
    void setTimedReminder();
    void passPausesAtItsTime();
    void failedLampOffIsRetried_data();
    void failedLampOffIsRetried();
    void reminderOfABillGoneIsClosed();
    void automaticCheckout();
    void manualAndAutomaticCheckoutOneWins();
};

void TestReminders::depositFireRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("toNextUnit");
    QTest::addColumn<bool>("fires");
    // The rows show the rule: a total above the amount fires at once, a total equal to it fires
    // only within 2 minutes of the next unit, and a total below it never fires.
    const QString fifty = QStringLiteral("押金50元，处理方式为：暂停计时_50");
    const QString fiftyCents = QStringLiteral("押金50.00元消费完毕后暂停计时_50.00");
    QTest::newRow("50 on 50.00, 5 minutes left") << fifty << 50.00 << 5 << false;
    QTest::newRow("50 on 50.00, 2 minutes left") << fifty << 50.00 << 2 << true;
    QTest::newRow("50.00 on 50, 2 minutes left") << fiftyCents << 50.0 << 2 << true;
    QTest::newRow("50.00 on 50, 3 minutes left") << fiftyCents << 50.0 << 3 << false;
    QTest::newRow("50 on 49.99") << fifty << 49.99 << 0 << false;
    QTest::newRow("50 on 50.01") << fifty << 50.01 << 30 << true;
    // (0.1 + 0.2) is 0.30000000000000004, so times 500/3 lands a hair above 50; it still counts as
    // exactly 50, and with 10 minutes left it must not fire.
    QTest::newRow("float noise is the same amount") << fifty << (0.1 + 0.2) * 500 / 3 << 10 << false;
}

void TestReminders::depositFireRule()
{
    QFETCH(QString, text);
    QFETCH(double, total);
    QFETCH(int, toNextUnit);
    QFETCH(bool, fires);
    const QString bill = QStringLiteral("P1");
    // Plans at 20:00 with one reminder, id 7, and one board row for the same bill.
    const ReminderPlan plan =
        planReminders(at(20, 0), {reminder(7, bill, text)}, {BoardFacts{kT1, bill, total, toNextUnit}});
    QCOMPARE(plan.steps.size(), size_t(fires ? 1 : 0));
    if (fires) {
        QCOMPARE(plan.steps[0].kind, ReminderStepKind::Pause);
        // The deposit flag marks the step as coming from a deposit reminder, which is logged with
        // different wording (see failedLampOffIsRetried).
        QVERIFY(plan.steps[0].deposit);
        QCOMPARE(plan.steps[0].reminderId, qint64(7));
    }
    QVERIFY(!plan.alarm);
}

void TestReminders::timedReminderTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("alarm");
    // Both texts are given an explicit due time of 10:30, so the minutes in the text do not move
    // the windows below.
    const QString notify = QStringLiteral("再玩30分钟通知客人");
    const QString pause = QStringLiteral("共玩60分钟暂停计时");
    // Due at 10:30: acted on after 10:29, a notice from after 10:27.
    QTest::newRow("notify, 10:26") << notify << QTime(10, 26) << 0 << false << false;
    QTest::newRow("notify, 10:27") << notify << QTime(10, 27) << 0 << false << false;
    // The notice window is open-ended at its start, since 10:27 exactly gives none; at 10:29
    // exactly it is still a notice and not yet an alarm.
    QTest::newRow("notify, 10:27:20") << notify << QTime(10, 27, 20) << 0 << true << false;
    QTest::newRow("notify, 10:29") << notify << QTime(10, 29) << 0 << true << false;
    // Once past 10:29 the alarm replaces the notice; a notify action still adds no step.
    QTest::newRow("notify, 10:29:20") << notify << QTime(10, 29, 20) << 0 << false << true;
    QTest::newRow("notify, 11:00") << notify << QTime(11, 0) << 0 << false << true;
    QTest::newRow("pause, 10:28") << pause << QTime(10, 28) << 0 << false << false;
    // Only the pause action turns the due reminder into a step.
    QTest::newRow("pause, 10:29:20") << pause << QTime(10, 29, 20) << 1 << false << true;
}

void TestReminders::timedReminderTimes()
{
    QFETCH(QString, text);
    QFETCH(QTime, now);
    QFETCH(int, steps);
    QFETCH(bool, notice);
    QFETCH(bool, alarm);
    const QString bill = QStringLiteral("P1");
    const ReminderPlan plan = planReminders(QDateTime(QDate(2026, 12, 16), now),
                                            {reminder(3, bill, text, QDateTime(QDate(2026, 12, 16), QTime(10, 30)))},
                                            {BoardFacts{kT1, bill, 0, 0}});
    QCOMPARE(int(plan.steps.size()), steps);
    QCOMPARE(plan.notices,
             notice ? QStringList{QStringLiteral("小票号为 P1的桌台\"1号台\"的预约提醒快到时间了！")} : QStringList{});
    QCOMPARE(plan.alarm, alarm);
    // The same reminder whose bill is on no board row is closed instead.
    const ReminderPlan gone = planReminders(QDateTime(QDate(2026, 12, 16), now),
                                            {reminder(3, bill, text, QDateTime(QDate(2026, 12, 16), QTime(10, 30)))},
                                            {BoardFacts{kT1, QStringLiteral("P2"), 0, 0}});
    // This happens at every time in the rows, even 10:26 before any window: a reminder whose bill
    // has been replaced on its table is closed whatever its time.
    QCOMPARE(gone.steps.size(), size_t(1));
    QCOMPARE(gone.steps[0].kind, ReminderStepKind::Close);
    QVERIFY(gone.notices.isEmpty() && !gone.alarm);
}

void TestReminders::setTimedReminder_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("dueAfter"); // minutes from now
    // 再玩 counts from now, so 30 gives 30; 共玩 counts from the open, so 90 after 70 played gives 20,
    // 70 gives 0 (due now), and 60 is refused.
    QTest::newRow("再玩 30") << kPlayMore << QStringLiteral("30") << remindmsg::Set << 30;
    QTest::newRow("共玩 90 after 70 played") << kPlayInAll << QStringLiteral("90") << remindmsg::Set << 20;
    QTest::newRow("共玩 70 after 70 played") << kPlayInAll << QStringLiteral("70") << remindmsg::Set << 0;
    QTest::newRow("共玩 60 after 70 played") << kPlayInAll << QStringLiteral("60") << remindmsg::BeforePlayed << 0;
    // Empty, zero and non-numeric minutes all give the same NoMinutes message.
    QTest::newRow("no minutes") << kPlayMore << QString() << remindmsg::NoMinutes << 0;
    QTest::newRow("zero minutes") << kPlayInAll << QStringLiteral("0") << remindmsg::NoMinutes << 0;
    QTest::newRow("not a number") << kPlayMore << QStringLiteral("3x") << remindmsg::NoMinutes << 0;
}

void TestReminders::setTimedReminder()
{
    QFETCH(QString, mode);
    QFETCH(QString, minutes);
    QFETCH(QString, message);
    QFETCH(int, dueAfter);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString bill = desk.open(kT1, at(20, 0));
    // Opened at 20:00, so 21:10:30 is 70 minutes 30 seconds; the seconds are dropped.
    clock.set(at(21, 10, 30)); // 70 whole minutes played
    TimedReminderRequest r;
    r.table = kT1;
    r.mode = mode;
    r.minutes = minutes;
    r.action = QStringLiteral("关灯");
    r.operatorName = kOp;
    const TimedReminderOutcome out = lanvira::setTimedReminder(*t, clock, r);
    QCOMPARE(out.message, message);
    // A refused request writes nothing, and an accepted one leaves exactly one active reminder.
    QCOMPARE(active(*t, bill), out.ok ? 1 : 0);
    if (!out.ok)
        return;
    QCOMPARE(out.playedMinutes, qint64(70));
    // Seconds are kept from now, e.g. 共玩 90 gives 21:10:30 + 20 × 60 s = 21:30:30.
    QCOMPARE(out.due, at(21, 10, 30).addSecs(dueAfter * 60));
    // The stored text is mode, minutes, 分钟 and action with no spaces, the form planReminders reads
    // in timedReminderTimes; the log below spaces the same parts.
    QCOMPARE(t->scalar(QStringLiteral("SELECT WR_dis FROM WarningRecord WHERE ID = :v1"), {out.id}).toString(),
             mode + minutes + QStringLiteral("分钟关灯"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT WR_Time FROM WarningRecord WHERE ID = :v1"), {out.id}).toString(),
             dateTimeText(out.due));
    QVERIFY(logged(*t, QStringLiteral("对小票号为：") + bill + QStringLiteral("的桌台：1号台 设置了到时提醒，提醒方式为：") +
                           mode + minutes + QStringLiteral(" 分钟 关灯")));
    // An idle table takes no reminder.
    r.table = kT2;
    // kT2 was never opened here, so the request gets kStateChangedMessage.
    QCOMPARE(lanvira::setTimedReminder(*t, clock, r).message, kStateChangedMessage);
}

void TestReminders::passPausesAtItsTime()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(10, 0));
    Desk desk(*t, clock);
    const QString bill = desk.open(kT1, at(10, 0));
    TimedReminderRequest r;
    r.table = kT1;
    r.mode = kPlayMore;
    r.minutes = QStringLiteral("30");
    r.operatorName = kOp;
    QVERIFY(lanvira::setTimedReminder(*t, clock, r).ok);
    // The executor switches lamps and sends notices through the desk's fakes.
    ReminderExecutor executor(*t, clock, &desk.lamps, &desk.notifier);

    // 10:28:50 is before 10:30 less one minute, so nothing is taken and the table keeps running.
    clock.set(at(10, 28, 50));
    ReminderPassResult early = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    QVERIFY(early.taken.isEmpty() && !early.alarm);
    QCOMPARE(tableState(*t, kT1), 1);

    clock.set(at(10, 29, 10)); // the first tick after 10:29
    const ReminderPassResult due = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    QCOMPARE(due.taken.size(), 1);
    QCOMPARE(due.taken[0].action, QStringLiteral("pause"));
    QVERIFY(due.taken[0].ok);
    QVERIFY(due.alarm);
    QCOMPARE(tableState(*t, kT1), 2);
    QCOMPARE(active(*t, bill), 0); // fires once
    QVERIFY(logged(*t, QStringLiteral("系统对小票号为") + bill +
                           QStringLiteral("的桌台: 1号台的预约进行了自动处理，处理方式为暂停计时！")));
    // Twenty seconds later no reminder is active, so there is nothing to take.
    clock.set(at(10, 29, 30));
    QVERIFY(executor.passAndWait(rowsOf(*t, clock.now()), kOp).taken.isEmpty());
}

void TestReminders::failedLampOffIsRetried_data()
{
    QTest::addColumn<bool>("deposit");
    QTest::newRow("deposit used up") << true;
    QTest::newRow("timed") << false;
}

void TestReminders::failedLampOffIsRetried()
{
    QFETCH(bool, deposit);
    TestDb t(currentDialect(), Content::DemoHall);
    // Turning the lamp on at open means the lamp is lit, which the T_LightState check below relies
    // on.
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString bill = desk.open(kT1, at(20, 0), QString(), QStringLiteral("20"));
    if (deposit) {
        setDepositAction(*t, bill, QStringLiteral("关灯"), QStringLiteral("20"));
    } else {
        // In the timed case the deposit reminder is deactivated, so the timed reminder is the only
        // one live.
        t->execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {bill});
        TimedReminderRequest r;
        r.table = kT1;
        r.mode = kPlayMore;
        r.minutes = QStringLiteral("30");
        r.action = QStringLiteral("关灯");
        r.operatorName = kOp;
        QVERIFY(lanvira::setTimedReminder(*t, clock, r).ok);
    }
    ReminderExecutor executor(*t, clock, &desk.lamps, &desk.notifier);
    writeParameter(*t, kOp, param::LampMake, QStringLiteral("0")); // every switch fails
    // 21:30 is past the timed reminder's 20:30 due time and, as the test expects, past the point
    // where 20 is used up.
    clock.set(at(21, 30));
    const ReminderPassResult failed = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    QCOMPARE(failed.taken.size(), 1);
    QCOMPARE(failed.taken[0].action, QStringLiteral("lampOff"));
    QVERIFY(!failed.taken[0].ok);
    QVERIFY(failed.notices.contains(QStringLiteral("小票号为") + bill +
                                    QStringLiteral("的桌台\"1号台\"自动关灯未成功，系统将再次尝试！")));
    // The failed switch leaves the reminder active, so the next pass retries it, and the lamp
    // stays on.
    QCOMPARE(active(*t, bill), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = :v1"), {kT1}).toInt(), 1);

    writeParameter(*t, kOp, param::LampMake, QStringLiteral("1"));
    // Twenty seconds later, with switching restored, the same reminder acts again and succeeds.
    clock.set(at(21, 30, 20));
    const ReminderPassResult retried = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    QCOMPARE(retried.taken.size(), 1);
    QVERIFY(retried.taken[0].ok);
    QVERIFY(retried.notices.isEmpty());
    QCOMPARE(active(*t, bill), 0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = :v1"), {kT1}).toInt(), 0);
    QCOMPARE(tableState(*t, kT1), 1); // the lamp only: the table keeps running
    // The log wording depends on whether the step came from the deposit or from the timed
    // reminder.
    QVERIFY(logged(*t, QStringLiteral("系统对小票号为") + bill + QStringLiteral("的桌台: 1号台") +
                           (deposit ? QStringLiteral("进行了押金消费完毕自动处理，处理方式为自动关灯！")
                                    : QStringLiteral("的预约进行了自动处理，处理方式为关灯！"))));
}

void TestReminders::reminderOfABillGoneIsClosed()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // The old bill carries a 10 deposit whose action is turned into a pause.
    const QString old = desk.open(kT1, at(20, 0), QString(), QStringLiteral("10"));
    setDepositAction(*t, old, QStringLiteral("暂停计时"), QStringLiteral("10"));
    // The bill is settled behind the reminder's back and the table opened for new guests.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {old});
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = :v1"), {kT1});
    // The new bill on the same table is what the board will show when the old reminder is judged.
    const QString fresh = desk.open(kT1, at(20, 30));
    ReminderExecutor executor(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(23, 0)); // long past the old deposit
    const ReminderPassResult pass = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    // Only the old bill's reminder is taken, as a close, because the table's board row now carries
    // another bill.
    QCOMPARE(pass.taken.size(), 1);
    QCOMPARE(pass.taken[0].action, QStringLiteral("close"));
    QCOMPARE(active(*t, old), 0);
    QCOMPARE(tableState(*t, kT1), 1); // the new guests play on
    Q_UNUSED(fresh);
    // A board that has not caught up with a new bill does not close its reminder.
    const ReminderPlan stale = planReminders(clock.now(), activeReminders(*t), {});
    QVERIFY(stale.steps.empty());
    TimedReminderRequest r;
    r.table = kT1;
    r.mode = kPlayMore;
    r.minutes = QStringLiteral("5");
    r.operatorName = kOp;
    QVERIFY(lanvira::setTimedReminder(*t, clock, r).ok);
    // With no board row for the table at all, the new reminder is neither acted on nor closed;
    // closing is shown here only when the table's row carries a different bill.
    QVERIFY(executor.passAndWait({}, kOp).taken.isEmpty());
    QCOMPARE(active(*t, fresh), 1);
}

void TestReminders::automaticCheckout()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // With lamp-on-open on, checkout's lamp-off shows up as T_LightState 0 below.
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString bill = desk.open(kT1, at(20, 0), QString(), QStringLiteral("50"));
    setDepositAction(*t, bill, QStringLiteral("自动结账"), QStringLiteral("50"));
    ReminderExecutor executor(*t, clock, &desk.lamps, &desk.notifier);
    CheckoutOutcome settled;
    QStringList started;
    // The executor calls this for an automatic checkout step: the hook records the bill, prices it
    // at the clock's time, marks the request automatic and checks out with no questions; its
    // return value becomes the step's ok. The error-text pointer is left untouched.
    executor.setAutoCheckout([&](const ReminderStep &step, QString *) {
        started << step.playId;
        const CheckoutBill b = desk.bill(step.playId, clock.now());
        CheckoutRequest r = Desk::request(b);
        r.automatic = true;
        settled = desk.service.checkoutAndWait(r, CheckoutQuestions{}); // nobody is asked anything
        return settled.ok;
    });
    // Twenty minutes in, 50 is not used up, so the hook is not called.
    clock.set(at(20, 20));
    QVERIFY(executor.passAndWait(rowsOf(*t, clock.now()), kOp).taken.isEmpty()); // not used up yet

    clock.set(at(22, 0));
    // Confirms the precondition that the deposit is used up by 22:00.
    const double due = desk.bill(bill, clock.now()).amountDue;
    QVERIFY2(due > 50, qPrintable(QString::number(due)));
    const ReminderPassResult pass = executor.passAndWait(rowsOf(*t, clock.now()), kOp);
    // The hook ran exactly once, for this bill.
    QCOMPARE(started, QStringList{bill});
    QVERIFY2(settled.ok, qPrintable(settled.message));
    QCOMPARE(pass.taken.size(), 1);
    QVERIFY(pass.taken[0].ok);
    // Only the deposit was collected: the cash part stays the amount due less the card, the
    // cash received is what was taken (none), and the shortfall is the negative change.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_State, p_cashtype, P_YS, P_XJZF, p_zl FROM PlayRecord WHERE "
                                         "P_ID = :v1"),
                      {bill}),
             QStringList{QStringLiteral("1|自动结账|%1|%1|%2").arg(moneyText(due), moneyText(50 - due))});
    // After checkout the table is idle and its lamp off.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT T_CurrentState, T_LightState FROM TableInf WHERE T_Name = :v1"), {kT1}),
             QStringList{QStringLiteral("0|0")});
    // Exactly one checkout log for the table ends with the shortfall, due − 50, the positive
    // counterpart of the negative change.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE :v1 AND log_type LIKE :v2"),
                   {QStringLiteral("自动结账 1号台%"), QStringLiteral("%短收现金：") + moneyText(due - 50) + QStringLiteral("元")}),
             1);
    QVERIFY(logged(*t, QStringLiteral("系统对小票号为") + bill +
                           QStringLiteral("的桌台: 1号台进行了押金消费完毕自动处理，处理方式为自动结账！")));
    // Only checks that the deposit amount appears somewhere on the receipt.
    QVERIFY(settled.result.receipt.contains(QStringLiteral("50")));
    // The checkout also closes the deposit reminder.
    QCOMPARE(active(*t, bill), 0);
}

void TestReminders::manualAndAutomaticCheckoutOneWins()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString bill = desk.open(kT1, at(20, 0), QString(), QStringLiteral("50"));
    // Both bills are priced before either checkout, so both see the play as open.
    const CheckoutBill manualBill = desk.bill(bill, at(22, 0));
    const CheckoutBill autoBill = desk.bill(bill, at(22, 0));
    Answers answers;
    // The cash handed over is the amount due less 50, the rest being covered by the deposit.
    const CheckoutOutcome manual =
        desk.service.checkoutAndWait(Desk::request(manualBill, manualBill.amountDue - 50), answers.questionsFor());
    QVERIFY2(manual.ok, qPrintable(manual.message));
    CheckoutRequest r = Desk::request(autoBill);
    r.automatic = true;
    const CheckoutOutcome automatic = desk.service.checkoutAndWait(r, CheckoutQuestions{});
    // The second checkout finds the play already settled and is refused with StateChanged rather
    // than recorded again.
    QVERIFY(!automatic.ok);
    QCOMPARE(automatic.message, checkoutmsg::StateChanged);
    QCOMPARE(t->scalar(QStringLiteral("SELECT p_cashtype FROM PlayRecord WHERE P_ID = :v1"), {bill}).toString(),
             QStringLiteral("手动结账"));
    // The pattern matches both manual and automatic log lines, so a count of 1 shows that only one
    // checkout was logged.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("%结账 1号台%")}),
             1);
}

QTEST_MAIN(TestReminders)
#include "test_reminders.moc"
