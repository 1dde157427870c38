// lanvira-admin move, merge and unmerge run as programs against a demo data folder: guests
// moved to an idle table, one bill merged into another and detached again, refusals with
// status 1 and bad usage with 2.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one program run: the exit code, standard output parsed as a JSON object, and standard
// error as text. If the output is not a JSON object, `json` is an empty object, so every key read
// from it gives an empty value.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the program at the path given by LANVIRA_ADMIN and waits up to 60 seconds before reading
// the exit code and both output streams. Each call is a separate process, so the only state shared
// between calls is the data folder.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads a JSON string field. A missing or non-string key gives an empty QString, so comparisons
// against an empty string cover both cases.
QString str(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

const QString kOne = QStringLiteral("1号台");
const QString kTwo = QStringLiteral("2号台");
const QString kThree = QStringLiteral("3号台");
const QString kSix = QStringLiteral("6号台"); // another class than 1-3号台

} // namespace

class TestMoveCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void moveMergeUnmerge();
    void refusedOrBadUsage_data();
    void refusedOrBadUsage();

private:
    // Every test function uses this one data folder, and QtTest runs the slots in declaration
    // order. As a result, `refusedOrBadUsage` sees the tables as `moveMergeUnmerge` left them. The
    // folder is removed when the test object is destroyed.
    QTemporaryDir home_;
    // Takes the list by value and appends `--home`, so each run works on the temporary folder and
    // the caller's list is unchanged.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

// Creates the demo data folder with an admin password, then opens 1号台 and 2号台 at 20:00, so the
// later moves and merges have running bills to act on. On a failure, the program's standard error
// is shown as the message.
void TestMoveCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    for (const QString &table : {kOne, kTwo}) {
        const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), table,
                                        QStringLiteral("--at"), QStringLiteral("2026-12-16 20:00:00")}));
        QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    }
}

// The steps depend on each other and use rising `--at` times (20:10, 20:20, 20:30, 21:00). Each
// step acts on the bills the previous step left behind.
void TestMoveCommands::moveMergeUnmerge()
{
    // 1号台 moves to the idle 3号台: its running bill now belongs to 3号台.
    const Run moved = runAdmin(with({QStringLiteral("move"), QStringLiteral("--from"), kOne, QStringLiteral("--to"),
                                     kThree, QStringLiteral("--at"), QStringLiteral("2026-12-16 20:10:00")}));
    QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
    const QJsonObject play = moved.json.value(QStringLiteral("play")).toObject();
    QCOMPARE(str(play, "table"), kThree);
    // State 0 is the running state here. The move keeps the bill running and only changes its
    // table.
    QCOMPARE(play.value(QStringLiteral("state")).toInt(), 0);
    // Only the presence of a change type is checked, not its value.
    QVERIFY(!str(moved.json, "changeType").isEmpty());

    // 2号台 is merged into 3号台: its bill is closed under 3号台's, which stays open.
    const Run merged = runAdmin(with({QStringLiteral("merge"), QStringLiteral("--table"), kTwo,
                                      QStringLiteral("--into"), kThree, QStringLiteral("--at"),
                                      QStringLiteral("2026-12-16 20:20:00")}));
    QVERIFY2(merged.exitCode == 0, qPrintable(merged.err));
    const QJsonObject mergedPlay = merged.json.value(QStringLiteral("play")).toObject();
    const QJsonObject into = merged.json.value(QStringLiteral("intoPlay")).toObject();
    QCOMPARE(str(mergedPlay, "table"), kTwo);
    QCOMPARE(mergedPlay.value(QStringLiteral("state")).toInt(), 1);
    QCOMPARE(str(mergedPlay, "end"), QStringLiteral("2026-12-16 20:20:00"));
    // The bill that receives the merge has the id of the bill moved from 1号台. This shows the move
    // kept the bill rather than opening a new one.
    QCOMPARE(str(into, "id"), str(play, "id"));
    QCOMPARE(into.value(QStringLiteral("state")).toInt(), 0);

    // Detached again by naming 2号台 alone: the same bill runs again on it.
    const QStringList unmerge{QStringLiteral("unmerge"), QStringLiteral("--table"), kTwo, QStringLiteral("--at"),
                              QStringLiteral("2026-12-16 20:30:00")};
    // The argument list is kept in a variable so the same command can be repeated below, once
    // nothing is merged any more.
    const Run detached = runAdmin(with(unmerge));
    QVERIFY2(detached.exitCode == 0, qPrintable(detached.err));
    const QJsonObject back = detached.json.value(QStringLiteral("play")).toObject();
    // The detached bill is the one that was merged, not a new one. Its end time is cleared, so it
    // runs again.
    QCOMPARE(str(back, "id"), str(mergedPlay, "id"));
    QCOMPARE(str(back, "table"), kTwo);
    QCOMPARE(back.value(QStringLiteral("state")).toInt(), 0);
    QCOMPARE(str(back, "end"), QString());

    // Nothing is merged any more.
    const Run again = runAdmin(with(unmerge));
    // Repeating the same unmerge is a refusal rather than bad usage, so the status is 1 and the
    // reason appears on standard error.
    QCOMPARE(again.exitCode, 1);
    QVERIFY(!again.err.isEmpty());

    // To a table of another class the change is timed: the old bill is closed there and a new
    // one runs on the new table.
    const Run timed = runAdmin(with({QStringLiteral("move"), QStringLiteral("--from"), kTwo, QStringLiteral("--to"),
                                     kSix, QStringLiteral("--at"), QStringLiteral("2026-12-16 21:00:00")}));
    QVERIFY2(timed.exitCode == 0, qPrintable(timed.err));
    const QJsonObject oldPlay = timed.json.value(QStringLiteral("oldPlay")).toObject();
    const QJsonObject newPlay = timed.json.value(QStringLiteral("play")).toObject();
    // The closed old bill is the one detached above. Its end is the change time, and its state is
    // no longer 0.
    QCOMPARE(str(oldPlay, "id"), str(back, "id"));
    QCOMPARE(str(oldPlay, "end"), QStringLiteral("2026-12-16 21:00:00"));
    QVERIFY(oldPlay.value(QStringLiteral("state")).toInt() != 0);
    // A timed change gives a new bill id, unlike the same-class move at the start.
    QVERIFY(str(newPlay, "id") != str(back, "id"));
    QCOMPARE(str(newPlay, "table"), kSix);
    QCOMPARE(newPlay.value(QStringLiteral("state")).toInt(), 0);
}

// Status 1 marks a refusal for the current state of the tables. Status 2 marks bad usage: a
// missing option, an unknown table or operator name, or an unreadable `--at` value. The rows
// depend on the state left by `moveMergeUnmerge`.
void TestMoveCommands::refusedOrBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString move = QStringLiteral("move");
    const QString merge = QStringLiteral("merge");
    const QString from = QStringLiteral("--from");
    const QString to = QStringLiteral("--to");
    const QString table = QStringLiteral("--table");
    const QString into = QStringLiteral("--into");
    const QString idle = QStringLiteral("5号台");
    // After the round trip 3号台 holds 1号台's guests and 6号台 those of 2号台.
    QTest::newRow("move onto a busy table") << QStringList{move, from, kThree, to, kSix} << 1;
    QTest::newRow("move from an idle table") << QStringList{move, from, idle, to, QStringLiteral("7号台")} << 1;
    QTest::newRow("merge an idle table") << QStringList{merge, table, idle, into, kThree} << 1;
    QTest::newRow("unmerge a table never merged") << QStringList{QStringLiteral("unmerge"), table, kThree} << 1;
    QTest::newRow("move without --to") << QStringList{move, from, kTwo} << 2;
    QTest::newRow("merge without --into") << QStringList{merge, table, kTwo} << 2;
    QTest::newRow("unmerge without --table") << QStringList{QStringLiteral("unmerge")} << 2;
    // An unknown table name counts as bad usage (2), not as a refusal (1).
    QTest::newRow("unknown table") << QStringList{move, from, kTwo, to, QStringLiteral("99号台")} << 2;
    QTest::newRow("unknown operator") << QStringList{merge, table, kTwo, into, kThree, QStringLiteral("--operator"),
                                                     QStringLiteral("nobody")}
                                      << 2;
    QTest::newRow("malformed --at") << QStringList{move, from, kTwo, to, idle, QStringLiteral("--at"),
                                                   QStringLiteral("tonight")}
                                    << 2;
}

// Each row runs against the shared data folder. Every outcome, whether refused or bad usage, must
// write a reason to standard error.
void TestMoveCommands::refusedOrBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestMoveCommands)
#include "test_movecommands.moc"
