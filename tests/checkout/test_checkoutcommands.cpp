// lanvira-admin open and checkout run as programs against a demo data folder: the road of one
// guest, JSON of the play record, refusals with status 1 and bad usage with status 2, and
// refusals that leave every row as it was.
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

namespace {

// Runs the lanvira-admin program as a child process against one temporary home folder and checks
// its exit status, the JSON object it prints and its error text. initTestCase fills the folder
// with demo data, and every later test passes the same folder through with(), so the tables they
// open and pay stay in place for the tests after them. Qt runs the test functions in the order
// they are declared, which makes that order matter. One table is taken through open and checkout,
// a card guest is paid, bad arguments must give status 2, and refused checkouts must leave the
// compared rows unchanged.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Waits up to 60 seconds for the program to finish. Standard output is read as one JSON object, so
// output that is not a JSON object gives an empty json. A run that never ends leaves its exitCode
// as QProcess reports it, not the -1 default of Run.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestCheckoutCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roadOfOneGuest();
    void cardGuest();
    void badUsage_data();
    void badUsage();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();

private:
    QTemporaryDir home_;
    // Appends --home with the temporary folder to every argument list, so each run works on the
    // data set up by initTestCase and never on another folder.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

// Must pass before any other test, since every later test expects the demo tables and the admin
// operator that init --demo creates.
void TestCheckoutCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

void TestCheckoutCommands::roadOfOneGuest()
{
    // A fixed --at time keeps the play ID and the fee below reproducible; the ID is built from
    // that time.
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--at"), QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    const QString playId = open.json.value(QStringLiteral("id")).toString();
    QCOMPARE(playId, QStringLiteral("00120261216200000")); // Admin's SU_ID and the time
    QCOMPARE(open.json.value(QStringLiteral("state")).toInt(), 0);
    QCOMPARE(open.json.value(QStringLiteral("plan")).toString(), QStringLiteral("标准收费"));

    // A second open on a table that is already in use is refused with status 1, not 2: the
    // arguments are valid, but the table's state forbids the open.
    const Run twice = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("3号台")}));
    QCOMPARE(twice.exitCode, 1);
    QVERIFY2(twice.err.contains(QStringLiteral("对不起，此桌台状态在此之前已经发生改变，开台不成功！")),
             qPrintable(twice.err));

    // 20:00 to 21:30 is 90 minutes, billed at 105. The 200 typed is more than enough, so the JSON
    // reports the 105 that was due as cash and 200 - 105 = 95 as change.
    const Run paid = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--cash"), QStringLiteral("200"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 21:30:00")}));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    QCOMPARE(paid.json.value(QStringLiteral("id")).toString(), playId);
    QCOMPARE(paid.json.value(QStringLiteral("state")).toInt(), 1);
    QCOMPARE(paid.json.value(QStringLiteral("amountDue")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("fees")).toObject().value(QStringLiteral("base")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("cash")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("change")).toDouble(), 95.0);
    QVERIFY(paid.json.value(QStringLiteral("receipt")).toString().startsWith(QStringLiteral("消费概况：\n")));

    // After a checkout the table is no longer in use, so a second checkout is refused with status
    // 1.
    const Run again = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("3号台")}));
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("当前选定桌台不是处于使用状态，不能结账！")), qPrintable(again.err));
}

void TestCheckoutCommands::cardGuest()
{
    // Opening with --card makes the checkout a card checkout, which asks for the card password.
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("4号台"),
                                    QStringLiteral("--card"), QStringLiteral("80000002"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    const QStringList checkout{QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("4号台"),
                               QStringLiteral("--at"), QStringLiteral("2026-12-16 21:30:00")};
    // Without --password the checkout is refused with status 1 and leaves the table in use, so the
    // same arguments can be run again with the password.
    const Run noPassword = runAdmin(with(checkout));
    QCOMPARE(noPassword.exitCode, 1);
    QVERIFY2(noPassword.err.contains(QStringLiteral("请输入会员卡密码")), qPrintable(noPassword.err));
    const Run paid = runAdmin(with(QStringList(checkout) << QStringLiteral("--password") << QStringLiteral("2468")));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    // The same 90 minutes come to 84 here, all taken from the card; the 84 taken and the 116 left
    // add up to 200, and the points added equal the deduction.
    QCOMPARE(paid.json.value(QStringLiteral("cardDeduction")).toDouble(), 84.0);
    QCOMPARE(paid.json.value(QStringLiteral("balanceAfter")).toDouble(), 116.0);
    QCOMPARE(paid.json.value(QStringLiteral("pointsAdded")).toDouble(), 84.0);
}

void TestCheckoutCommands::badUsage_data()
{
    // Each row must end with status 2 and some error text, which is how the program reports bad
    // usage as opposed to a refusal.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("open without a table") << QStringList{QStringLiteral("open")};
    QTest::newRow("open an unknown table") << QStringList{QStringLiteral("open"), QStringLiteral("--table"),
                                                          QStringLiteral("99号台")};
    QTest::newRow("deposit with letters") << QStringList{QStringLiteral("open"), QStringLiteral("--table"),
                                                         QStringLiteral("5号台"), QStringLiteral("--deposit"),
                                                         QStringLiteral("5x")};
    // Checkout rows also give status 2, so argument errors are reported with that status on
    // checkout just as on open.
    QTest::newRow("bad time") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                             QStringLiteral("5号台"), QStringLiteral("--at"), QStringLiteral("tonight")};
    QTest::newRow("negative cash") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                                  QStringLiteral("5号台"), QStringLiteral("--cash"),
                                                  QStringLiteral("-5")};
    QTest::newRow("unknown operator") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                                     QStringLiteral("5号台"), QStringLiteral("--operator"),
                                                     QStringLiteral("nobody")};
}

void TestCheckoutCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
}

void TestCheckoutCommands::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("options");
    // The setup column holds SQL run before the checkout; an empty string means nothing is run.
    QTest::addColumn<QString>("setup"); // SQL run first (undone after the row)
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Adds one ordered item with p_state 0 to whatever play record on table 6 is still open, which
    // is the case the last row expects to be refused.
    const QString ordered = QStringLiteral(
        "INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, P_ConsumerTime, P_Fee, "
        "p_state, P_Tcr, P_BarCounter) SELECT P_ID, T_Name, '可乐', 1, 1, '2026-12-16 20:30:00', 5, 0, '无', '吧台' "
        "FROM PlayRecord WHERE T_Name = '6号台' AND P_State = 0");
    // Each option list is added after the base arguments, which already hold --cash 200 and --at
    // 21:30; every row expects its own message, so the later option of the two is the one that
    // gets checked.
    QTest::newRow("inf") << QStringList{"--cash", "inf"} << QString() << 2 << "金额必须是数字";
    QTest::newRow("nan") << QStringList{"--cash", "nan"} << QString() << 2 << "金额必须是数字";
    QTest::newRow("1e308") << QStringList{"--cash", "1e308"} << QString() << 2 << "金额必须是数字";
    QTest::newRow("beyond the field") << QStringList{"--cash", "1000000000"} << QString() << 2 << "金额不能大于";
    QTest::newRow("too many decimals") << QStringList{"--cash", "200.001"} << QString() << 2 << "最多保留2位小数";
    QTest::newRow("voucher in cents") << QStringList{"--voucher", "1.5"} << QString() << 2 << "金额只能是整数";
    QTest::newRow("negative") << QStringList{"--cash", "-5"} << QString() << 2 << "金额不能为负数";
    QTest::newRow("empty") << QStringList{"--cash", ""} << QString() << 2 << "请输入金额";
    QTest::newRow("year 9999") << QStringList{"--at", "9999-12-16 21:30:00"} << QString() << 2 << "超出范围";
    // One second before the 20:00 open time is a refusal with status 1, not bad usage, while a
    // time beyond range in the row above gives 2.
    QTest::newRow("before the start") << QStringList{"--at", "2026-12-16 19:59:59"} << QString() << 1
                                      << "早于开台时间";
    QTest::newRow("unknown plan") << QStringList{"--plan", "没有的方案"} << QString() << 2 << "没有的方案";
    // No extra options here: the base arguments would pay the table, so only the unissued item
    // from the setup SQL can cause the refusal.
    QTest::newRow("goods not issued") << QStringList{} << ordered << 1
                                      << "对不起，此桌台目前仍存在未出库的消费品，不能结账";
}

void TestCheckoutCommands::refusalsWriteNothing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    QVERIFY(db);
    // Opens table 6 only when it has no open play record. The first row opens it, and each later
    // row finds it still open because a refused checkout writes nothing.
    if (db->scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE T_Name = '6号台' AND P_State = 0")).toInt() ==
        0) {
        const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("6号台"),
                                        QStringLiteral("--at"), QStringLiteral("2026-12-16 20:00:00")}));
        QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    }
    if (!setup.isEmpty())
        db->execute(setup);
    // Collects every row of the detail, play record and table tables plus the counts of the two
    // log tables, each row's columns joined with '|', so any change to a compared column, any new
    // row and any new log entry shows up as a difference.
    auto snapshot = [&] {
        QStringList rows;
        for (const QString &sql :
             {QStringLiteral("SELECT TCD_ID, P_ssFee, p_state FROM TableConsumerDetail ORDER BY TCD_ID"),
              QStringLiteral("SELECT P_ID, P_State, P_EndTime, P_TotalFee FROM PlayRecord ORDER BY P_ID"),
              QStringLiteral("SELECT T_Name, T_CurrentState, T_LightState FROM TableInf ORDER BY T_Name"),
              QStringLiteral("SELECT count(*) FROM SysLog"), QStringLiteral("SELECT count(*) FROM Memberchange_Log")}) {
            Query q = db->exec(sql);
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.raw().record().count(); ++i)
                    cols << q.text(i);
                rows << cols.join(QLatin1Char('|'));
            }
        }
        return rows;
    };
    const QStringList before = snapshot();
    const Run run = runAdmin(with(QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                              QStringLiteral("6号台"), QStringLiteral("--at"),
                                              QStringLiteral("2026-12-16 21:30:00"), QStringLiteral("--cash"),
                                              QStringLiteral("200")} +
                                  options));
    const QStringList after = snapshot();
    // Removes every unissued item, including the one the setup inserted. It runs before the checks
    // because a failing QCOMPARE returns at once and would otherwise leave the item to refuse
    // later rows.
    if (!setup.isEmpty())
        db->execute(QStringLiteral("DELETE FROM TableConsumerDetail WHERE p_state = 0"));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestCheckoutCommands)
#include "test_checkoutcommands.moc"
