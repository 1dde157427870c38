// lanvira-admin report run as the program it is on a demo data folder: a table opened, served
// and checked out through the other commands shows up in the finance figures, the tree and the
// checkout list, and in the workbook; a payout that cannot be made exits 1, bad usage 2.
#include "data/datafolder.h"
#include "data/db.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

namespace {

// Result of one run of the admin program: the exit code (-1 until the run sets it), standard
// output parsed as a JSON object, and standard error as text.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the program named by LANVIRA_ADMIN and waits up to 60 seconds for it to finish. If
// standard output is not a JSON object, QJsonDocument::fromJson yields a null document and
// object() is empty. Every lookup on it then reads as undefined, which converts to 0 or an empty
// string.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    // Closing standard input lets a command that reads input see end of input instead of waiting
    // for text that never comes.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestReportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void checkedOutBillIsReported();
    void refusals_data();
    void refusals();

private:
    // One temporary data folder is shared by every test function. The bill made in initTestCase is
    // what checkedOutBillIsReported later finds, and the refusals run against the same folder.
    QTemporaryDir home_;
    // Takes the list by value and appends --home with the temporary folder, so every command works
    // on that folder and the caller's list is left untouched.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    // Runs a command that must succeed. On a nonzero exit code the failure message shows the full
    // command line and the program's standard error.
    void ok(const QStringList &args)
    {
        const Run r = runAdmin(with(args));
        QVERIFY2(r.exitCode == 0, qPrintable(args.join(QLatin1Char(' ')) + QStringLiteral(": ") + r.err));
    }
};

// Builds one settled bill through the commands, in order: a demo data folder with an admin
// password, then a table opened at 10:00, two of one goods ordered at 10:30, everything issued,
// the bill priced at 12:00, and a cash checkout at 12:00. Each later step needs the state that the
// step before it left.
void TestReportCommand::initTestCase()
{
    QVERIFY(home_.isValid());
    ok({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--admin-password"), QStringLiteral("pw")});
    const QString table = QStringLiteral("1号台");
    ok({QStringLiteral("open"), QStringLiteral("--table"), table, QStringLiteral("--at"), QStringLiteral("2026-12-16 10:00:00")});
    ok({QStringLiteral("order"), QStringLiteral("--table"), table, QStringLiteral("--goods"), QStringLiteral("可乐"),
        QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--at"), QStringLiteral("2026-12-16 10:30:00")});
    ok({QStringLiteral("issue"), QStringLiteral("--all")});
    // The bill is addressed by a literal id. The total in the price command's JSON is the amount
    // the checkout is then paid in cash, so the payment matches the bill exactly.
    const Run price = runAdmin(with({QStringLiteral("price"), QStringLiteral("--play"), QStringLiteral("00120261216100000"),
                                     QStringLiteral("--at"), QStringLiteral("2026-12-16 12:00:00")}));
    QCOMPARE(price.exitCode, 0);
    ok({QStringLiteral("checkout"), QStringLiteral("--table"), table, QStringLiteral("--cash"),
        QString::number(price.json.value(QStringLiteral("total")).toDouble()), QStringLiteral("--at"),
        QStringLiteral("2026-12-16 12:00:00")});
}

// Reads the one settled bill (P_State = 1) straight from the database. Column 1 is the base fee, 2
// the goods fee, 3 the total fee and 4 the cash payment. Each finance figure is compared with its
// column, so the report and the stored bill must agree.
void TestReportCommand::checkedOutBillIsReported()
{
    DbConfig c;
    c.sqlitePath = DataFolder(home_.path()).sqliteDatabase();
    auto db = Db::open(c);
    Query bill = db->exec(QStringLiteral("SELECT P_ID, P_BaseFee, P_GoodsFee, P_TotalFee, P_XJZF FROM PlayRecord WHERE "
                                         "P_State = 1"));
    QVERIFY(bill.next());
    // A positive total keeps the comparisons below from passing on two zeros.
    QVERIFY(bill.number(3) > 0);

    const QString xlsx = home_.filePath(QStringLiteral("finance.xlsx"));
    const Run r = runAdmin(with({QStringLiteral("report"), QStringLiteral("finance"), QStringLiteral("--from"),
                                 QStringLiteral("2026-12-16"), QStringLiteral("--to"), QStringLiteral("2026-12-16"),
                                 QStringLiteral("--xlsx"), xlsx}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject f = r.json.value(QStringLiteral("figures")).toObject();
    QCOMPARE(f.value(QStringLiteral("base")).toDouble(), bill.number(1));
    QCOMPARE(f.value(QStringLiteral("goods")).toDouble(), bill.number(2));
    QCOMPARE(f.value(QStringLiteral("totalConsumption")).toDouble(), bill.number(3));
    QCOMPARE(f.value(QStringLiteral("tableCash")).toDouble(), bill.number(4));
    QCOMPARE(f.value(QStringLiteral("checkouts")).toInt(), 1);
    // The tree's first root is expected to hold the total consumption as its first child, with the
    // same value as the bill's total fee.
    const QJsonObject total = r.json.value(QStringLiteral("tree")).toArray().first().toObject()
                                  .value(QStringLiteral("children")).toArray().first().toObject();
    QCOMPARE(total.value(QStringLiteral("label")).toString(), QStringLiteral("总消费金额"));
    QCOMPARE(total.value(QStringLiteral("value")).toDouble(), bill.number(3));
    QVERIFY(QFile::exists(xlsx));

    // The day before knows nothing of it.
    const Run before = runAdmin(with({QStringLiteral("report"), QStringLiteral("finance"), QStringLiteral("--from"),
                                      QStringLiteral("2026-12-15"), QStringLiteral("--to"), QStringLiteral("2026-12-15")}));
    // A period that holds no checkout reports a total consumption of 0.
    QCOMPARE(before.json.value(QStringLiteral("figures")).toObject().value(QStringLiteral("totalConsumption")).toDouble(), 0.0);

    // The checkout list for the day, filtered to the Admin cashier, must hold exactly one row
    // whose first cell is the bill's id.
    const Run list = runAdmin(with({QStringLiteral("report"), QStringLiteral("checkouts"), QStringLiteral("--from"),
                                    QStringLiteral("2026-12-16"), QStringLiteral("--to"), QStringLiteral("2026-12-16"),
                                    QStringLiteral("--cashier"), QStringLiteral("Admin")}));
    QCOMPARE(list.exitCode, 0);
    const QJsonArray rows = list.json.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toArray().first().toString(), bill.text(0));
}

// Each row gives the arguments that follow "report" and the exit code expected. Usage errors
// (unknown kind, no period, unreadable or reversed days, unknown cashier) exit 2. A commission
// payout that cannot be made exits 1.
void TestReportCommand::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    const QStringList day{QStringLiteral("--from"), QStringLiteral("2026-12-16"), QStringLiteral("--to"),
                          QStringLiteral("2026-12-16")};
    QTest::newRow("unknown kind") << (QStringList{QStringLiteral("sales")} + day) << 2;
    QTest::newRow("no period") << QStringList{QStringLiteral("finance")} << 2;
    // A day written as 16.12.2026 is rejected; the accepted form in these tests is yyyy-MM-dd.
    QTest::newRow("bad day") << QStringList{QStringLiteral("finance"), QStringLiteral("--from"), QStringLiteral("16.12.2026"),
                                            QStringLiteral("--to"), QStringLiteral("2026-12-16")}
                             << 2;
    QTest::newRow("end before start") << QStringList{QStringLiteral("finance"), QStringLiteral("--from"),
                                                     QStringLiteral("2026-12-17"), QStringLiteral("--to"),
                                                     QStringLiteral("2026-12-16")}
                                      << 2;
    QTest::newRow("unknown cashier") << (QStringList{QStringLiteral("finance"), QStringLiteral("--cashier"),
                                                     QStringLiteral("nobody")} + day)
                                     << 2;
    // A payout asked for without naming anyone to pay is refused at run time, so it exits 1 and
    // not 2.
    QTest::newRow("payout for everybody") << (QStringList{QStringLiteral("commission"), QStringLiteral("--settle"),
                                                          QStringLiteral("--operator"), QStringLiteral("Admin")} + day)
                                          << 1;
}

// Besides the exit code, every refusal must write something to standard error.
void TestReportCommand::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const Run r = runAdmin(with(QStringList{QStringLiteral("report")} + args));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportCommand)
#include "test_reportcommand.moc"
