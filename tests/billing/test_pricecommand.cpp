// lanvira-admin price, run as a program against a data folder: its JSON, the plan and
// changed-table options, --write, the operator's decimals and the refusals with status 2.
#include "billing/feeclasses.h"
#include "billingrows.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/parameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test::rows;

namespace {

// Result of one run of the admin program: its exit status, the raw standard output (which the
// price checks parse as JSON) and standard error decoded from UTF-8; exitCode stays -1 until a run
// fills it in.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Starts the program whose path LANVIRA_ADMIN holds and blocks for up to 60000 ms before reading
// both output streams in full, so each test sees the whole output of one finished run.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// All cases share one temporary data folder seeded once in initTestCase; init puts back the stored
// fees, the table-fee unit and the decimals before each case, because some cases change them.
class TestPriceCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void prices_data();
    void prices();
    void writeStoresTheLineFees_data();
    void writeStoresTheLineFees();
    void writeLeavesASettledBill();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir home_;
    // Row ids returned by addLine for the table-fee line and the cola line, used to look up each
    // line's stored fee and its JSON entry.
    qint64 tableLine_ = 0;
    qint64 colaLine_ = 0;
    // Each call opens a new connection to the database configured in home_, so a check made after
    // a run reads what the program wrote.
    std::unique_ptr<Db> open() { return openConfiguredDatabase(DataFolder(home_.path())); }
};

void TestPriceCommand::initTestCase()
{
    QVERIFY(home_.isValid());
    // The init command has to create the data folder and its database before open() can connect
    // and the rows can be seeded.
    const Run init = runAdmin({QStringLiteral("init"), QStringLiteral("--home"), home_.path(),
                               QStringLiteral("--admin-password"), QStringLiteral("pw")});
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    auto db = open();
    seedTariff(*db);
    // P1 opens at 10:00 on Monday, so pricing at 11:15 covers 75 minutes; three colas are added at
    // 10:05.
    addPlayRecord(*db, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"));
    addStretch(*db, QStringLiteral("P1"), monday("10:00:00"));
    tableLine_ = addLine(*db, QStringLiteral("P1"), kTableFee, 1, 2, monday("10:00:00"));
    colaLine_ = addLine(*db, QStringLiteral("P1"), kCola, 3, 1, monday("10:05:00"));
}

// Undoes the changes other cases make: the 39.17 fees from writeLeavesASettledBill, the zero count
// unit set by the broken-tariff refusal, and any decimals other than 2 written by a data row.
void TestPriceCommand::init()
{
    auto db = open();
    db->execute(QStringLiteral("UPDATE TableConsumerDetail SET P_ssFee = NULL"));
    db->execute(QStringLiteral("UPDATE Consumer SET CM_CountUnit = 60 WHERE CM_Name = :v1"), {kTableFee});
    writeParameter(*db, QStringLiteral("Admin"), param::MoneyDecimals, QStringLiteral("2"));
}

void TestPriceCommand::prices_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<double>("baseFee");
    QTest::addColumn<int>("toNextUnit");
    QTest::addColumn<double>("total");

    // 75 minutes at 1 a minute in 30-minute units; 可乐 3 x 5.
    QTest::newRow("own plan") << QStringList{} << "2" << 90.0 << 15 << 105.0;
    // The total is the base fee plus the goods class: 75 + 15 = 90, and for the own plan 90 + 15 =
    // 105.
    QTest::newRow("no plan") << QStringList{"--plan", "无"} << "2" << 75.0 << 1 << 90.0;
    QTest::newRow("left by a change of table") << QStringList{"--changed-table"} << "2" << 82.5 << 15 << 97.5;
    // The operator's decimals round the total only: the line keeps its cents.
    QTest::newRow("operator's decimals") << QStringList{"--changed-table"} << "0" << 82.5 << 15 << 98.0;
}

void TestPriceCommand::prices()
{
    QFETCH(QStringList, options);
    QFETCH(QString, decimals);
    QFETCH(double, baseFee);
    QFETCH(int, toNextUnit);
    QFETCH(double, total);

    // The program reads the decimals from the database, so they have to be written before it
    // starts.
    writeParameter(*open(), QStringLiteral("Admin"), param::MoneyDecimals, decimals);
    const Run r = runAdmin(QStringList{QStringLiteral("price"), QStringLiteral("--home"), home_.path(),
                                       QStringLiteral("--play"), QStringLiteral("P1"), QStringLiteral("--at"),
                                       monday("11:15:00")} +
                           options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(r.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(json.value("play").toString(), QStringLiteral("P1"));
    QCOMPARE(json.value("at").toString(), monday("11:15:00"));
    const QJsonObject classes = json.value("classes").toObject();
    // Four fee classes are expected; the base, goods and rentals classes are checked by name
    // below.
    QCOMPARE(classes.size(), 4);
    const QJsonObject base = classes.value(kBaseFeeClass).toObject();
    QCOMPARE(base.value("total").toDouble(), baseFee);
    QCOMPARE(base.value("minutesToNextUnit").toInt(), toNextUnit);
    const QJsonObject line = base.value("lines").toArray().at(0).toObject();
    QCOMPARE(line.value("id").toInteger(), tableLine_);
    QCOMPARE(line.value("item").toString(), kTableFee);
    QCOMPARE(line.value("fee").toDouble(), baseFee);
    QCOMPARE(line.value("charged").toBool(), true);
    // Three colas at 5 each give the goods total of 15.
    QCOMPARE(classes.value(kGoodsFeeClass).toObject().value("total").toDouble(), 15.0);
    QCOMPARE(classes.value(kRentalsFeeClass).toObject().value("lines").toArray().size(), 0);
    QCOMPARE(json.value("total").toDouble(), total);
    // Without --write nothing is stored.
    QVERIFY(storedFee(*open(), tableLine_).isNull());
}

void TestPriceCommand::writeStoresTheLineFees_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<double>("tableFee");

    QTest::newRow("own plan") << QStringList{} << "2" << 90.0;
    // Stored line fees are cent amounts whatever the operator's decimals.
    QTest::newRow("no decimals, changed table") << QStringList{"--changed-table"} << "0" << 82.5;
}

// Runs the same pricing with --write and reads back the fee stored on each line instead of the
// JSON.
void TestPriceCommand::writeStoresTheLineFees()
{
    QFETCH(QStringList, options);
    QFETCH(QString, decimals);
    QFETCH(double, tableFee);

    writeParameter(*open(), QStringLiteral("Admin"), param::MoneyDecimals, decimals);
    const Run r = runAdmin(QStringList{QStringLiteral("price"), QStringLiteral("--home"), home_.path(),
                                       QStringLiteral("--play"), QStringLiteral("P1"), QStringLiteral("--at"),
                                       monday("11:15:00"), QStringLiteral("--write")} +
                           options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    auto db = open();
    QCOMPARE(storedFee(*db, tableLine_).toDouble(), tableFee);
    QCOMPARE(storedFee(*db, colaLine_).toDouble(), 15.0);
}

// Marks P1 as settled and puts 39.17 on every line, then expects --write to fail with exit status
// 1, name P1 and leave both fees as they were.
void TestPriceCommand::writeLeavesASettledBill()
{
    auto db = open();
    db->execute(QStringLiteral("UPDATE TableConsumerDetail SET P_ssFee = 39.17"));
    db->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = 'P1'"));
    const Run r = runAdmin({QStringLiteral("price"), QStringLiteral("--home"), home_.path(), QStringLiteral("--play"),
                            QStringLiteral("P1"), QStringLiteral("--at"), monday("11:15:00"),
                            QStringLiteral("--write")});
    // P1 is reopened before the checks, because a failed QCOMPARE returns from the test at once
    // and would leave P1 settled for the cases that follow.
    db->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 0 WHERE P_ID = 'P1'"));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("P1")), qPrintable(r.err));
    QCOMPARE(storedFee(*db, tableLine_).toDouble(), 39.17);
    QCOMPARE(storedFee(*db, colaLine_).toDouble(), 39.17);
}

// Each row gives the arguments after --home, whether to break the tariff first, and a text that
// standard error must contain.
void TestPriceCommand::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("breakTariff");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing play record") << QStringList{"--play", "P404"} << false << "P404";
    QTest::newRow("no --play") << QStringList{} << false << "--play";
    QTest::newRow("bad time") << QStringList{"--play", "P1", "--at", "2026-13-01 10:00:00"} << false
                              << "2026-13-01";
    QTest::newRow("time without seconds")
        << QStringList{"--play", "P1", "--at", "2026-06-01 10:00"} << false << "yyyy-MM-dd HH:mm:ss";
    QTest::newRow("unknown plan") << QStringList{"--play", "P1", "--plan", "没有的方案"} << false << "没有的方案";
    QTest::newRow("before the start") << QStringList{"--play", "P1", "--at", monday("09:59:59")} << false
                                      << "早于开台时间";
    QTest::newRow("year 9999") << QStringList{"--play", "P1", "--at", "9999-06-01 10:00:00", "--write"} << false
                               << "超出范围";
    // With the table fee's count unit set to 0 the tariff cannot be used, and the refusal has to
    // name that item.
    QTest::newRow("broken tariff") << QStringList{"--play", "P1", "--at", "2026-06-01 11:00:00", "--write"}
                                   << true << kTableFee;
}

// Every refusal must exit with status 2, write nothing to standard output and store no fee on the
// table line, even in the rows that pass --write.
void TestPriceCommand::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(bool, breakTariff);
    QFETCH(QString, message);

    // The broken count unit lasts only for this case, because init sets it back to 60 before the
    // next one.
    if (breakTariff)
        open()->execute(QStringLiteral("UPDATE Consumer SET CM_CountUnit = 0 WHERE CM_Name = :v1"),
                        {kTableFee});
    const Run r =
        runAdmin(QStringList{QStringLiteral("price"), QStringLiteral("--home"), home_.path()} + options);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(storedFee(*open(), tableLine_).isNull());
}

QTEST_MAIN(TestPriceCommand)
#include "test_pricecommand.moc"
