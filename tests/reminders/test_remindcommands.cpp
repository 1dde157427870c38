// lanvira-admin remind and tick run as programs against a demo data folder: a timed reminder
// set and acted on by the pass at its time, a deposit used up checked out automatically,
// refusals with status 1 and bad usage with 2.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the program whose path the LANVIRA_ADMIN macro gives, waits up to 60 seconds, and only
// then reads stdout and stderr; stdout that is not a JSON object leaves an empty object, so
// lookups on a refused command yield empty arrays and false.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Demo table names: kOne is opened in initTestCase and shared by remindAndTick and the usage rows,
// kTwo is opened only by the deposit test, and kThree is never opened, so it stays idle.
const QString kOne = QStringLiteral("1号台");
const QString kTwo = QStringLiteral("2号台");
const QString kThree = QStringLiteral("3号台");

} // namespace

// QtTest runs these slots in declaration order against one shared home folder, so state carries
// over: remindAndTick relies on the bill initTestCase opens on kOne, and the usage rows run after
// that bill has been paused.
class TestRemindCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void remindAndTick();
    void depositCheckedOutByTheTick();
    void refusedOrBadUsage_data();
    void refusedOrBadUsage();

private:
    // One temporary data folder for the whole class; QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir home_;
    // Takes the list by value, so the caller's list is copied and extended with --home, pointing
    // every command at the same folder.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    // Passing --at fixes the pass's clock, so due times are hit exactly without waiting in real
    // time.
    Run tickAt(const QString &at) { return runAdmin(with({QStringLiteral("tick"), QStringLiteral("--at"), at})); }
};

// Creates the demo data, then opens kOne at 10:00, the base time from which remindAndTick's due
// times are reckoned.
void TestRemindCommands::initTestCase()
{
    // Every later command points at this folder, so stop at once if it could not be made.
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), kOne, QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 10:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
}

// Sets two reminders on the same bill, one by minutes after --at and one by clock time, then steps
// the pass clock through the notice, alarm and action times of both.
void TestRemindCommands::remindAndTick()
{
    const Run set = runAdmin(with({QStringLiteral("remind"), QStringLiteral("--table"), kOne, QStringLiteral("--after"),
                                   QStringLiteral("30"), QStringLiteral("--at"), QStringLiteral("2026-12-16 10:00:00")}));
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    // No --action was given, so the stored text ends in the default action.
    QCOMPARE(set.json.value(QStringLiteral("text")).toString(), QStringLiteral("再玩30分钟暂停计时"));
    // The due time is --at plus the minutes: 10:00 + 30 = 10:30:00.
    QCOMPARE(set.json.value(QStringLiteral("dueTime")).toString(), QStringLiteral("2026-12-16 10:30:00"));
    const Run notify = runAdmin(with({QStringLiteral("remind"), QStringLiteral("--table"), kOne,
                                      QStringLiteral("--at-time"), QStringLiteral("10:20"), QStringLiteral("--action"),
                                      QStringLiteral("通知客人"), QStringLiteral("--at"),
                                      QStringLiteral("2026-12-16 10:00:00")}));
    QVERIFY2(notify.exitCode == 0, qPrintable(notify.err));
    // --at-time is read as a clock time on the date of --at: 10:20 on 2026-12-16.
    QCOMPARE(notify.json.value(QStringLiteral("dueTime")).toString(), QStringLiteral("2026-12-16 10:20:00"));

    // 10:18: the notice only.
    const Run early = tickAt(QStringLiteral("2026-12-16 10:18:00"));
    QVERIFY2(early.exitCode == 0, qPrintable(early.err));
    QVERIFY(early.json.value(QStringLiteral("actions")).toArray().isEmpty());
    // Only the 10:20 reminder is inside its notice window, which opens after 10:17; the 10:30
    // reminder's window opens only after 10:27, so the count is exactly 1.
    QCOMPARE(early.json.value(QStringLiteral("notices")).toArray().size(), 1);
    QCOMPARE(early.json.value(QStringLiteral("alarm")).toBool(), false);
    // 10:19:30: the notice reminder is due, the alarm sounds; nothing is acted on.
    const Run due = tickAt(QStringLiteral("2026-12-16 10:19:30"));
    // 10:19:30 is past 10:20 less one minute, so the 10:20 reminder is due; its action is a
    // notice, so the actions list stays empty while the alarm turns on.
    QVERIFY(due.json.value(QStringLiteral("actions")).toArray().isEmpty());
    QCOMPARE(due.json.value(QStringLiteral("alarm")).toBool(), true);
    // 10:29:10: the pause.
    const Run pause = tickAt(QStringLiteral("2026-12-16 10:29:10"));
    // 10:29:10 is past 10:30 less one minute, so the 30-minute reminder acts.
    const QJsonArray actions = pause.json.value(QStringLiteral("actions")).toArray();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0].toObject().value(QStringLiteral("action")).toString(), QStringLiteral("pause"));
    QVERIFY(actions[0].toObject().value(QStringLiteral("ok")).toBool());
    // The pause closed every reminder of the bill: the next pass does nothing.
    const Run after = tickAt(QStringLiteral("2026-12-16 10:31:00"));
    QVERIFY(after.json.value(QStringLiteral("actions")).toArray().isEmpty());
    // The alarm being off shows that the 10:20 reminder was closed along with the one that paused,
    // and not merely the one that acted.
    QCOMPARE(after.json.value(QStringLiteral("alarm")).toBool(), false);
}

// Opens kTwo with a deposit of 50 whose action is automatic checkout; three hours later the
// deposit is expected to be used up.
void TestRemindCommands::depositCheckedOutByTheTick()
{
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), kTwo, QStringLiteral("--deposit"),
                                    QStringLiteral("50"), QStringLiteral("--deposit-action"), QStringLiteral("自动结账"),
                                    QStringLiteral("--at"), QStringLiteral("2026-12-16 10:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    // Relies on the demo tariff charging more than 50 in three hours, which the amountDue check
    // below asserts.
    const Run tick = tickAt(QStringLiteral("2026-12-16 13:00:00"));
    QVERIFY2(tick.exitCode == 0, qPrintable(tick.err));
    // Only kTwo acts here: kOne's reminders were all closed by the earlier pause.
    const QJsonArray actions = tick.json.value(QStringLiteral("actions")).toArray();
    QCOMPARE(actions.size(), 1);
    const QJsonObject a = actions[0].toObject();
    QCOMPARE(a.value(QStringLiteral("action")).toString(), QStringLiteral("autoCheckout"));
    QVERIFY(a.value(QStringLiteral("ok")).toBool());
    const QJsonObject paid = a.value(QStringLiteral("checkout")).toObject();
    const double due = paid.value(QStringLiteral("amountDue")).toDouble();
    // Checked first, so the change below is known to be negative: the deposit covered only part of
    // the bill.
    QVERIFY(due > 50);
    QCOMPARE(paid.value(QStringLiteral("deposit")).toDouble(), 50.0);
    QCOMPARE(paid.value(QStringLiteral("cashReceived")).toDouble(), 0.0);
    // change = deposit − due, e.g. due 60 gives −10, a shortfall recorded because no cash was
    // taken.
    QCOMPARE(paid.value(QStringLiteral("change")).toDouble(), 50 - due);
    // Twenty seconds later the bill is checked out, so its reminder does not act a second time.
    const Run again = tickAt(QStringLiteral("2026-12-16 13:00:20"));
    QVERIFY(again.json.value(QStringLiteral("actions")).toArray().isEmpty());
}

// Each row is one command line and its expected status: 1 where the command is well formed but the
// data refuses it, 2 where the usage is bad, which includes a table name not in the data.
void TestRemindCommands::refusedOrBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // kThree has no open bill, so there is nothing to remind on.
    QTest::newRow("idle table") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"), kThree,
                                               QStringLiteral("--after"), QStringLiteral("10")}
                                << 1;
    QTest::newRow("zero minutes") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"), kOne,
                                                 QStringLiteral("--after"), QStringLiteral("0")}
                                  << 1;
    // --after and --at-time cannot be given together.
    QTest::newRow("both times") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"), kOne,
                                               QStringLiteral("--after"), QStringLiteral("5"),
                                               QStringLiteral("--at-time"), QStringLiteral("23:00")}
                                << 2;
    // One of --after or --at-time is required.
    QTest::newRow("no time") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"), kOne} << 2;
    QTest::newRow("unknown action") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"), kOne,
                                                   QStringLiteral("--after"), QStringLiteral("5"),
                                                   QStringLiteral("--action"), QStringLiteral("跳舞")}
                                    << 2;
    QTest::newRow("unknown table") << QStringList{QStringLiteral("remind"), QStringLiteral("--table"),
                                                  QStringLiteral("99号台"), QStringLiteral("--after"),
                                                  QStringLiteral("5")}
                                   << 2;
    // --at must parse as a date and time.
    QTest::newRow("tick at a bad time") << QStringList{QStringLiteral("tick"), QStringLiteral("--at"),
                                                       QStringLiteral("tomorrow")}
                                        << 2;
}

// Runs each row against the shared home folder and checks both the status and that an explanation
// reached stderr.
void TestRemindCommands::refusedOrBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, exitCode);
    // Refusals and usage errors alike must explain themselves on stderr, whatever their status.
    QVERIFY(!run.err.isEmpty());
}

QTEST_MAIN(TestRemindCommands)
#include "test_remindcommands.moc"
