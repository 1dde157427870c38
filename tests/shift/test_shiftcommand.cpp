// lanvira-admin shift run as the program it is on a demo data folder: a cashier's evening
// (a table checked out, the report, the handover to a second cashier, the close of the day),
// refusals with status 1 that write nothing and bad usage with status 2.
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

// What one run of the admin program leaves behind: its exit status, its standard output parsed as
// a JSON object, and its standard error as text to show when a check fails. exitCode starts at -1,
// which matches none of the statuses the tests expect (0, 1 or 2).
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the program whose path LANVIRA_ADMIN holds and blocks for up to a minute. Output that is
// not a JSON object gives an empty QJsonObject, so a missing key fails its comparison instead of
// crashing the test.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    // Closing standard input means a password prompt meets end of input at once; the hand-over run
    // without a password relies on this to be refused rather than wait.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each slot runs the real program as a separate process against one temporary home folder that
// lives as long as the test object. QtTest runs the slots in declaration order, so state written
// by one slot is seen by the next: badUsage runs after cashiersEvening has closed the day.
class TestShiftCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cashiersEvening();
    void badUsage_data();
    void badUsage();

private:
    // The data folder that every run is pointed at with --home; the demo data created in
    // initTestCase stays there for all later slots.
    QTemporaryDir home_;
    // Appends --home and the temporary folder to any argument list, so every run works on the same
    // data.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    // Opens a separate in-process connection to the SQLite file inside the data folder, for
    // seeding and checking. Each call returns its own Db, owned by the unique_ptr.
    std::unique_ptr<Db> db()
    {
        DbConfig c;
        c.sqlitePath = DataFolder(home_.path()).sqliteDatabase();
        return Db::open(c);
    }
    // Snapshots the shift table as one outgoing|start|incoming|end|state string per row, in id
    // order. Comparing whole lists shows both the fields a command wrote and that a refused
    // command wrote nothing. An empty column gives an empty field, as in the open row expected
    // after the hand-over.
    QStringList shifts()
    {
        QStringList out;
        auto d = db();
        Query q = d->exec(QStringLiteral("SELECT Cr_Jbr, CR_kssj, CR_Jsr, CR_Jbsj, cr_state FROM ChangeUserRecord ORDER "
                                         "BY cr_Id"));
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}.join(QLatin1Char('|'));
        return out;
    }
};

// Creates the demo data with the init command, then adds two cashiers and one open shift straight
// through SQL. The later commands need an open shift to report on and a second cashier whose
// password is known.
void TestShiftCommand::initTestCase()
{
    // If the temporary folder could not be created, every later run would point at a bad path.
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    auto d = db();
    // Passwords are stored as passwordDigest of the plain text. The hand-over and close-day below
    // succeed only with the plain passwords given here.
    for (const auto &[id, name, password] :
         {std::tuple{"101", "小李", "li-pass"}, std::tuple{"102", "小周", "zhou-pass"}})
        d->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES (:v1, :v2, :v3, "
                                  "'收银员', 0)"),
                   {QString::fromUtf8(id), QString::fromUtf8(name), passwordDigest(QString::fromUtf8(password))});
    // 小李 logged in at the cashier station at six.
    d->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES ('小李', "
                              "'2026-12-16 18:00:00', '收银台', 0)"));
}

// One continuous scenario in which each step depends on the one before. The checkout gives the
// cash figure that every later report must repeat, and the hand-over and close-day each change the
// rows that the next step checks. Every command is given --at, so the stored times can be compared
// exactly.
void TestShiftCommand::cashiersEvening()
{
    const QString li = QStringLiteral("小李");
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--operator"), li, QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    const Run paid = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--operator"), li, QStringLiteral("--cash"), QStringLiteral("200"),
                                    QStringLiteral("--station"), QStringLiteral("收银台"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 21:30:00")}));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    // The amount is read back from the checkout instead of being taken as the 200 handed over. The
    // later checks then don't depend on how the checkout works out what was paid.
    const double cash = paid.json.value(QStringLiteral("cash")).toDouble();
    QVERIFY(cash > 0);

    const Run report = runAdmin(with({QStringLiteral("shift"), QStringLiteral("report"), QStringLiteral("--at"),
                                      QStringLiteral("2026-12-16 22:00:00")}));
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    // With no --operator, the report takes the open shift that initTestCase gave to the first
    // cashier.
    QCOMPARE(report.json.value(QStringLiteral("operator")).toString(), li);
    QCOMPARE(report.json.value(QStringLiteral("start")).toString(), QStringLiteral("2026-12-16 18:00:00"));
    QCOMPARE(report.json.value(QStringLiteral("figures")).toObject().value(QStringLiteral("cashCheckouts")).toDouble(),
             cash);
    QVERIFY(report.json.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("营业员 小李 交班状态报表 \n")));
    QCOMPARE(shifts().size(), 1); // a report writes nothing

    // Built once and reused. Each attempt below appends only its own password option, so the three
    // runs differ in the password alone.
    const QStringList handOver{QStringLiteral("shift"),  QStringLiteral("hand-over"),  QStringLiteral("--from"), li,
                               QStringLiteral("--to"),   QStringLiteral("小周"),       QStringLiteral("--at"),
                               QStringLiteral("2026-12-16 22:30:00")};
    // Snapshot taken before the two refused attempts; equality afterwards shows that neither
    // attempt wrote a row.
    const QStringList before = shifts();
    const Run wrong = runAdmin(with(QStringList(handOver) << QStringLiteral("--to-password") << QStringLiteral("x")));
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("接班营业员密码错误！")), qPrintable(wrong.err));
    const Run noPassword = runAdmin(with(handOver)); // standard input is closed: nothing typed
    QCOMPARE(noPassword.exitCode, 1);
    QCOMPARE(shifts(), before);

    const Run handed =
        runAdmin(with(QStringList(handOver) << QStringLiteral("--to-password") << QStringLiteral("zhou-pass")));
    QVERIFY2(handed.exitCode == 0, qPrintable(handed.err));
    QCOMPARE(handed.json.value(QStringLiteral("message")).toString(), QStringLiteral("交班成功，点确定后退出系统后重新登录！"));
    // The only checkout fell in the first shift, so the hand-over figures still equal its cash.
    QCOMPARE(handed.json.value(QStringLiteral("figures")).toObject().value(QStringLiteral("cashCheckouts")).toDouble(),
             cash);
    // The first row is finished with state 1 and given the incoming cashier and the end time. A
    // new row opens for the incoming cashier at that same moment, with state 0 and its incoming
    // and end fields still empty.
    QCOMPARE(shifts(), (QStringList{QStringLiteral("小李|2026-12-16 18:00:00|小周|2026-12-16 22:30:00|1"),
                                    QStringLiteral("小周|2026-12-16 22:30:00|||0")}));

    // The close of day runs on the second cashier's password, because that cashier now holds the
    // open shift.
    const Run closed = runAdmin(with({QStringLiteral("shift"), QStringLiteral("close-day"), QStringLiteral("--password"),
                                      QStringLiteral("zhou-pass"), QStringLiteral("--at"),
                                      QStringLiteral("2026-12-16 23:30:00")}));
    QVERIFY2(closed.exitCode == 0, qPrintable(closed.err));
    // The successor is the fixed marker 打烊结算, not a person; it is also stored as the incoming name
    // of the closed shift.
    QCOMPARE(closed.json.value(QStringLiteral("successor")).toString(), QStringLiteral("打烊结算"));
    // The day's report covers both shifts.
    QCOMPARE(closed.json.value(QStringLiteral("start")).toString(), QStringLiteral("2026-12-16 18:00:00"));
    QCOMPARE(closed.json.value(QStringLiteral("figures")).toObject().value(QStringLiteral("cashCheckouts")).toDouble(),
             cash);
    // Every row of the day moves to state 2. This includes the already handed-over first shift,
    // which keeps its own incoming cashier and end time.
    QCOMPARE(shifts(), (QStringList{QStringLiteral("小李|2026-12-16 18:00:00|小周|2026-12-16 22:30:00|2"),
                                    QStringLiteral("小周|2026-12-16 22:30:00|打烊结算|2026-12-16 23:30:00|2")}));

    // With no open shift left, a plain report is refused with status 1, not with usage status 2.
    const Run none = runAdmin(with({QStringLiteral("shift"), QStringLiteral("report")}));
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains(QStringLiteral("本吧台营业已经打烊或者没有营业记录，不能进行交接班操作！")), qPrintable(none.err));
}

// The rows cover both parse errors and values that are well formed but unknown; the program treats
// all of them as usage errors.
void TestShiftCommand::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no action") << QStringList{QStringLiteral("shift")};
    QTest::newRow("unknown action") << QStringList{QStringLiteral("shift"), QStringLiteral("swap")};
    QTest::newRow("hand-over without --to") << QStringList{QStringLiteral("shift"), QStringLiteral("hand-over"),
                                                           QStringLiteral("--from"), QStringLiteral("小李")};
    QTest::newRow("unknown operator") << QStringList{QStringLiteral("shift"), QStringLiteral("report"),
                                                     QStringLiteral("--operator"), QStringLiteral("无名")};
    // These rows run after the day has been closed. A status of 2 here therefore shows that bad
    // options are rejected before the missing open shift could turn the report into a status-1
    // refusal.
    QTest::newRow("bad time") << QStringList{QStringLiteral("shift"), QStringLiteral("report"), QStringLiteral("--at"),
                                             QStringLiteral("tonight")};
}

// A usage error, like a refusal, must leave the shift table exactly as it was.
void TestShiftCommand::badUsage()
{
    QFETCH(QStringList, arguments);
    const QStringList before = shifts();
    const Run r = runAdmin(with(arguments));
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(shifts(), before);
}

// Only QProcess and SQL are used here, so the test needs no widgets.
QTEST_GUILESS_MAIN(TestShiftCommand)
#include "test_shiftcommand.moc"
