// lanvira-admin pause, resume, deposit and restore run as programs against a demo data
// folder: the road of a member's table (pause, resume, top-up, checkout, restore with a
// supervisor: the card and points come back), refusals with status 1 and bad usage with 2.
#include "common/password.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

namespace {

// Runs the lanvira-admin program as a child process against a temporary data folder and checks its
// exit code, the JSON object on standard output and the text on standard error. initTestCase
// builds a demo data folder once, and every later run passes the same --home. roadOfAMembersTable
// therefore depends on that folder and on its own earlier steps, taken in order. Refusals by the
// business rules must end with status 1, while the badUsage rows expect status 2 and some error
// text.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Waits up to a minute for the program, then parses all of standard output as one JSON document.
// Output that is not a JSON object yields an empty object, whose lookups return default values.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestRunningCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roadOfAMembersTable();
    void badUsage_data();
    void badUsage();

private:
    // Created with the test object and removed with it, as QTemporaryDir does by default. Every
    // run in this file points at it through with().
    QTemporaryDir home_;
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    // Builds the shared command line command --table table --at at, then appends the extra
    // options, so each step of the road can set its own clock time.
    Run run(const QString &command, const QString &table, const QString &at, QStringList more = {})
    {
        return runAdmin(with(QStringList{command, QStringLiteral("--table"), table, QStringLiteral("--at"), at} + more));
    }
};

void TestRunningCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    // Seeds the demo data with an administrator password. On failure the program's standard error
    // is printed, and QTest skips the remaining tests once initTestCase fails.
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

void TestRunningCommands::roadOfAMembersTable()
{
    const QString table = QStringLiteral("2号台");
    // open is run directly because it needs --card. Card 80000002 is the member whose balance and
    // points are checked at the end.
    QVERIFY(runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), table, QStringLiteral("--card"),
                           QStringLiteral("80000002"), QStringLiteral("--at"), QStringLiteral("2026-12-16 20:00:00")}))
                .exitCode == 0);

    // The table is already running, so resume is refused with status 1 and the changed-state
    // message rather than treated as bad usage.
    const Run resumeRunning = run(QStringLiteral("resume"), table, QStringLiteral("2026-12-16 20:10:00"));
    QCOMPARE(resumeRunning.exitCode, 1);
    QVERIFY2(resumeRunning.err.contains(QStringLiteral("对不起，此桌台状态在您操作前已经发生变化")),
             qPrintable(resumeRunning.err));
    const Run paused = run(QStringLiteral("pause"), table, QStringLiteral("2026-12-16 20:30:00"));
    QVERIFY2(paused.exitCode == 0, qPrintable(paused.err));
    QCOMPARE(paused.json.value(QStringLiteral("tableState")).toInt(), 2);
    // A second pause on a paused table is refused the same way. The pause from 20:30 to 21:00 is
    // what leaves 60 billed minutes at checkout: 20:00 to 20:30 plus 21:00 to 21:30.
    QCOMPARE(run(QStringLiteral("pause"), table, QStringLiteral("2026-12-16 20:31:00")).exitCode, 1);
    const Run resumed = run(QStringLiteral("resume"), table, QStringLiteral("2026-12-16 21:00:00"));
    QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.err));
    QCOMPARE(resumed.json.value(QStringLiteral("tableState")).toInt(), 1);

    // A member's deposit cannot settle the bill by itself; another action can.
    const Run auto_ = run(QStringLiteral("deposit"), table, QStringLiteral("2026-12-16 21:05:00"),
                          {QStringLiteral("--add"), QStringLiteral("50"), QStringLiteral("--action"),
                           QStringLiteral("自动结账")});
    // The refused top-up records nothing, so the next top-up of 50 starts from no deposit and
    // reports 50.
    QCOMPARE(auto_.exitCode, 1);
    QVERIFY2(auto_.err.contains(QStringLiteral("对不起，会员交押金消费时不能使用自动结账！")), qPrintable(auto_.err));
    const Run deposit = run(QStringLiteral("deposit"), table, QStringLiteral("2026-12-16 21:05:00"),
                            {QStringLiteral("--add"), QStringLiteral("50"), QStringLiteral("--action"),
                             QStringLiteral("提醒客人")});
    QVERIFY2(deposit.exitCode == 0, qPrintable(deposit.err));
    QCOMPARE(deposit.json.value(QStringLiteral("deposit")).toDouble(), 50.0);
    // A negative --add lowers the deposit: 50 + (-20.5) = 29.5. With no --action given, the
    // earlier action stays in place.
    const Run less = run(QStringLiteral("deposit"), table, QStringLiteral("2026-12-16 21:06:00"),
                         {QStringLiteral("--add"), QStringLiteral("-20.5")});
    QVERIFY2(less.exitCode == 0, qPrintable(less.err));
    QCOMPARE(less.json.value(QStringLiteral("deposit")).toDouble(), 29.5);
    QCOMPARE(less.json.value(QStringLiteral("depositAction")).toString(), QStringLiteral("提醒客人"));
    // 29.5 + (-30) = -0.5, which is below zero, so the command ends with status 1.
    const Run below = run(QStringLiteral("deposit"), table, QStringLiteral("2026-12-16 21:07:00"),
                          {QStringLiteral("--add"), QStringLiteral("-30")});
    QCOMPARE(below.exitCode, 1);
    QVERIFY2(below.err.contains(QStringLiteral("补交押金额与已交押金额之和不能小于0！")), qPrintable(below.err));

    // Checked out with the card: 60 minutes at the members' 56 an hour.
    const Run paid = run(QStringLiteral("checkout"), table, QStringLiteral("2026-12-16 21:30:00"),
                         {QStringLiteral("--password"), QStringLiteral("2468")});
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    // Kept so it can be compared with what the restore gives back. Only its sign is checked here.
    const double deducted = paid.json.value(QStringLiteral("cardDeduction")).toDouble();
    QVERIFY(deducted > 0);

    // The administrator's role needs a supervisor for a restore.
    {
        // The handle lives only in this block, so it ends before the next program opens the same
        // folder. The first row makes the administrator's role need a supervisor's password for
        // the restore. The second adds user 领班 of that role, holding the restore right, with a
        // login digest and a separate authorisation digest of sup.
        auto db = openConfiguredDatabase(DataFolder(home_.path()));
        QVERIFY(db);
        db->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '权限', :v2)"),
                    {QStringLiteral("系统管理员"), QStringLiteral("恢复到结账前需密码,")});
        db->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, su_ty) "
                                   "VALUES ('099', '领班', :v1, '系统管理员', '恢复到结账前,', :v2, 0)"),
                    {passwordDigest(QStringLiteral("login")), passwordDigest(QStringLiteral("sup"))});
    }
    // Without --authoriser the restore is refused outright.
    const Run unauthorised = run(QStringLiteral("restore"), table, QStringLiteral("2026-12-16 21:35:00"));
    QCOMPARE(unauthorised.exitCode, 1);
    const Run wrong = run(QStringLiteral("restore"), table, QStringLiteral("2026-12-16 21:35:00"),
                          {QStringLiteral("--authoriser"), QStringLiteral("领班"),
                           QStringLiteral("--authoriser-password"), QStringLiteral("bad")});
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("授权密码错误！")), qPrintable(wrong.err));
    const QStringList supervisor{QStringLiteral("--authoriser"), QStringLiteral("领班"),
                                 QStringLiteral("--authoriser-password"), QStringLiteral("sup")};
    // 21:41 is 11 minutes after the 21:30 checkout and is refused; 21:39, 9 minutes after,
    // succeeds.
    const Run late = run(QStringLiteral("restore"), table, QStringLiteral("2026-12-16 21:41:00"), supervisor);
    QCOMPARE(late.exitCode, 1);
    QVERIFY2(late.err.contains(QStringLiteral("已经超过10分钟")), qPrintable(late.err));
    const Run restored = run(QStringLiteral("restore"), table, QStringLiteral("2026-12-16 21:39:00"), supervisor);
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    // The play returns to state 0 and the table to 1, the same table state resume gave. Both the
    // refund and the points taken must equal the amount deducted at checkout.
    QCOMPARE(restored.json.value(QStringLiteral("state")).toInt(), 0);
    QCOMPARE(restored.json.value(QStringLiteral("tableState")).toInt(), 1);
    QCOMPARE(restored.json.value(QStringLiteral("refunded")).toDouble(), deducted);
    QCOMPARE(restored.json.value(QStringLiteral("pointsTaken")).toDouble(), deducted);

    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    QVERIFY(db);
    // After the restore, the card's balance and points must be back at fixed values. Exactly one
    // log line may name the supervisor authorising Admin, so the refused attempts wrote none of
    // that type.
    Query m = db->exec(QStringLiteral("SELECT M_YE, M_JF FROM Member WHERE M_id = '80000002'"));
    QVERIFY(m.next());
    QCOMPARE(m.number(0), 200.0);
    QCOMPARE(m.number(1), 120.0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                        {QStringLiteral("领班 授权 Admin 恢复到结账前")})
                 .toInt(),
             1);
}

void TestRunningCommands::badUsage_data()
{
    // Each row is a complete argument list; badUsage adds only --home, so no row carries --at
    // unless it is testing a bad one.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("pause without a table") << QStringList{QStringLiteral("pause")};
    QTest::newRow("resume an unknown table") << QStringList{QStringLiteral("resume"), QStringLiteral("--table"),
                                                            QStringLiteral("99号台")};
    QTest::newRow("deposit without an amount") << QStringList{QStringLiteral("deposit"), QStringLiteral("--table"),
                                                              QStringLiteral("5号台")};
    QTest::newRow("deposit in letters") << QStringList{QStringLiteral("deposit"), QStringLiteral("--table"),
                                                       QStringLiteral("5号台"), QStringLiteral("--add"),
                                                       QStringLiteral("5x")};
    QTest::newRow("restore at a bad time") << QStringList{QStringLiteral("restore"), QStringLiteral("--table"),
                                                          QStringLiteral("5号台"), QStringLiteral("--at"),
                                                          QStringLiteral("tonight")};
    QTest::newRow("unknown operator") << QStringList{QStringLiteral("pause"), QStringLiteral("--table"),
                                                     QStringLiteral("5号台"), QStringLiteral("--operator"),
                                                     QStringLiteral("nobody")};
}

void TestRunningCommands::badUsage()
{
    // Status 2 separates misuse of the command line, including a table or operator the data does
    // not know, from rule refusals, which end with 1. Some explanation must appear on standard
    // error.
    QFETCH(QStringList, arguments);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestRunningCommands)
#include "test_runningcommands.moc"
