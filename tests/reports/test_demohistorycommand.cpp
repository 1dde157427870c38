// lanvira-admin demo-history run as a program on a demo hall of each engine: the finance summary
// of the generated days equals the sums of the rows it wrote (read back here, independently of
// the summary's own statements); a clashing second run writes nothing; bad usage is status 2.
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace lanvira;

namespace {

// exitCode stays -1 unless it is set from the process. json is the program's standard output
// parsed as a JSON object, and err is its standard error.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the admin program at the path given by the LANVIRA_ADMIN build definition. Input is
// written to standard input, which is then closed, so a command reading a password from "-" sees
// end of input after it. The wait is up to 120 s. Output that is not a JSON object yields an empty
// object, so later value lookups give defaults.
Run runAdmin(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Connection settings for the server engine, taken from the environment. Database and user fall
// back to lanvira_test and postgres.
DbConfig serverAdmin()
{
    DbConfig c;
    c.dialect = Dialect::Postgres;
    c.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric port, and 0 falls back to
    // 5432.
    c.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT") ? qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT")
                                                                 : 5432;
    c.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
    c.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
    c.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
    return c;
}

// A NULL result, as SUM gives over no rows, converts to 0.
double sum(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toDouble();
}

} // namespace

class TestDemoHistoryCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryEqualsTheWrittenRows_data();
    void summaryEqualsTheWrittenRows();
    void badUsage_data();
    void badUsage();
};

// Each row is one engine: the false row runs on a local SQLite file, the true row on a PostgreSQL
// server.
void TestDemoHistoryCommand::summaryEqualsTheWrittenRows_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void TestDemoHistoryCommand::summaryEqualsTheWrittenRows()
{
    QFETCH(bool, server);
    QTemporaryDir home;
    const QStringList at{QStringLiteral("--home"), home.path()};
    QString serverDatabase;
    // Without a configured host the server row is skipped, unless LANVIRA_TEST_PG_REQUIRED is "1",
    // in which case it fails.
    if (server) {
        if (qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST")) {
            if (qEnvironmentVariable("LANVIRA_TEST_PG_REQUIRED") == QLatin1String("1"))
                QFAIL("LANVIRA_TEST_PG_REQUIRED=1 but no PostgreSQL server is configured");
            QSKIP("no PostgreSQL server");
        }
        const DbConfig admin = serverAdmin();
        // A fresh database per run. Id128 renders the UUID as 32 hex digits without braces or
        // dashes, so the name is a plain identifier.
        serverDatabase = QStringLiteral("lv_demo_") + QUuid::createUuid().toString(QUuid::Id128);
        Db::open(admin)->exec(QStringLiteral("CREATE DATABASE ") + serverDatabase +
                              QStringLiteral(" TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C' ENCODING 'UTF8'"));
        // dbconfig points the temporary home at the new database. The password is passed as "-"
        // and fed on standard input followed by a newline.
        const Run r = runAdmin(QStringList{QStringLiteral("dbconfig"), QStringLiteral("--server"),
                                           QStringLiteral("%1:%2").arg(admin.host).arg(admin.port),
                                           QStringLiteral("--database"), serverDatabase, QStringLiteral("--user"),
                                           admin.user, QStringLiteral("--password"), QStringLiteral("-")} +
                                   at,
                               admin.password.toUtf8() + '\n');
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    // Drops the created database however the test function leaves, including an early return from
    // a failed QVERIFY. For SQLite the name stays empty and nothing is dropped.
    const auto dropServerDatabase = qScopeGuard([&] {
        if (!serverDatabase.isEmpty())
            Db::open(serverAdmin())->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + serverDatabase);
    });
    // The demo hall is initialised with admin password "pw" read from standard input.
    Run r = runAdmin(QStringList{QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--admin-password"),
                                 QStringLiteral("-")} +
                         at,
                     "pw\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // 12 days at 40 bills per day with seed 5 gives 480 bills. The same argument list is reused
    // for the clashing second run.
    const QStringList generate = QStringList{QStringLiteral("demo-history"), QStringLiteral("--days"),
                                             QStringLiteral("12"), QStringLiteral("--per-day"), QStringLiteral("40"),
                                             QStringLiteral("--seed"), QStringLiteral("5")} +
                                 at;
    const Run written = runAdmin(generate);
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    const QJsonObject &w = written.json;
    QCOMPARE(w.value(QStringLiteral("bills")).toInt(), 480);
    const QString from = w.value(QStringLiteral("from")).toString();
    const QString to = w.value(QStringLiteral("to")).toString();
    // The 12 days are counted inclusively, so from and to are 11 days apart.
    QCOMPARE(QDate::fromString(from, Qt::ISODate).daysTo(QDate::fromString(to, Qt::ISODate)), 11);

    // The rows as written, summed here over the period.
    {
        auto db = openConfiguredDatabase(DataFolder(home.path()));
        // The bounds cover whole days from 00:00:00 on the first day to 23:59:59 on the last.
        const QVariantList period{from + QStringLiteral(" 00:00:00"), to + QStringLiteral(" 23:59:59")};
        // P_State = 1 restricts the sums to checked-out bills whose cash time falls within the
        // period.
        const QString bills = QStringLiteral(" FROM PlayRecord WHERE P_State = 1 AND P_CashTime >= :v1 AND "
                                             "P_CashTime <= :v2");
        const double billTotal = sum(*db, QStringLiteral("SELECT SUM(P_YS)") + bills, period);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*)") + bills, period).toInt(), 480);
        // The check after this one runs over all PlayRecord rows, not just the period. A bill with
        // no detail lines compares against a NULL sum, and that comparison is not true, so such a
        // bill is not counted as a mismatch.
        QCOMPARE(billTotal, w.value(QStringLiteral("billTotal")).toDouble());
        // Each bill's lines add up to its total, and card, cash and free checkouts cover it.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PlayRecord p WHERE p.P_YS <> (SELECT SUM(d.P_ssFee) "
                                           "FROM TableConsumerDetail d WHERE d.P_ID = p.P_ID)"))
                     .toInt(),
                 0);
        const double free = sum(*db, QStringLiteral("SELECT COALESCE(SUM(P_YS), 0)") + bills +
                                         QStringLiteral(" AND P_DisCountType = '免单结账'"),
                                period);
        // Card (P_KNKC) plus cash (P_XJZF) plus free checkouts must cover the bill total exactly.
        QCOMPARE(sum(*db, QStringLiteral("SELECT SUM(P_KNKC) + SUM(P_XJZF)") + bills, period) + free, billTotal);
        const double takeAway = sum(*db,
                                    QStringLiteral("SELECT SUM(OS_Fee) FROM OutSaleRecord WHERE OS_Time >= :v1 AND "
                                                   "OS_Time <= :v2"),
                                    period);
        QCOMPARE(takeAway, w.value(QStringLiteral("takeAwayTotal")).toDouble());
        // Here the lower bound is the bare date. Where R_date is compared as text, this also takes
        // in rows that hold only the date, because those sort before the same date with a time
        // appended.
        const double recharged = sum(*db,
                                     QStringLiteral("SELECT SUM(R_InputMoney) FROM ResultRecord WHERE R_date >= :v1 "
                                                    "AND R_date <= :v2"),
                                     {from, to + QStringLiteral(" 23:59:59")});
        QCOMPARE(recharged, w.value(QStringLiteral("rechargeTotal")).toDouble());

        // The finance summary of the same days.
        const Run report = runAdmin(QStringList{QStringLiteral("report"), QStringLiteral("finance"),
                                                QStringLiteral("--from"), from, QStringLiteral("--to"), to} +
                                    at);
        // The report is produced by a separate run of the program and compared with the sums
        // above, not with its own queries.
        QVERIFY2(report.exitCode == 0, qPrintable(report.err));
        const QJsonObject f = report.json.value(QStringLiteral("figures")).toObject();
        // A missing figure reads as 0.
        const auto figure = [&f](const char *name) { return f.value(QLatin1String(name)).toDouble(); };
        QCOMPARE(figure("checkouts"), 480.0);
        QCOMPARE(figure("base") + figure("goods") + figure("services") + figure("rent"), billTotal);
        QCOMPARE(figure("tableCash") + figure("tableCard") + figure("freeDiscount"), billTotal);
        QCOMPARE(figure("takeAway"), takeAway);
        QCOMPARE(figure("totalConsumption"), billTotal + takeAway);
        // Ordinary top-ups and corrections together equal all recharge input in the period, and
        // the corrections are expected to be negative.
        QCOMPARE(figure("topUps") + figure("corrections"), recharged);
        QVERIFY(figure("corrections") < 0); // the generated corrections are in the period
    }

    // The same seed again clashes with the rows already there: refused, nothing added.
    const Run again = runAdmin(generate);
    // A refused run exits with 1, while bad usage exits with 2. The row counts afterwards show
    // that nothing was added.
    QCOMPARE(again.exitCode, 1);
    auto db = openConfiguredDatabase(DataFolder(home.path()));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PlayRecord")).toInt(), 480);
    // The ResultRecord count must still equal the number of recharges reported by the first run.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ResultRecord")).toInt(),
             w.value(QStringLiteral("recharges")).toInt());
}

// Each row is invalid on its own: no days, zero, a non-number, a negative seed, or 3000 × 1000 =
// 3,000,000 bills, which is refused.
void TestDemoHistoryCommand::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no days") << QStringList{};
    QTest::newRow("zero days") << QStringList{QStringLiteral("--days"), QStringLiteral("0")};
    QTest::newRow("days not a number") << QStringList{QStringLiteral("--days"), QStringLiteral("x")};
    QTest::newRow("negative seed") << QStringList{QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--seed"),
                                                  QStringLiteral("-4")};
    QTest::newRow("too many bills") << QStringList{QStringLiteral("--days"), QStringLiteral("3000"),
                                                   QStringLiteral("--per-day"), QStringLiteral("1000")};
}

void TestDemoHistoryCommand::badUsage()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    // The home is never initialised here; only the exit status is checked.
    const Run r = runAdmin(QStringList{QStringLiteral("demo-history"), QStringLiteral("--home"), home.path()} + arguments);
    QCOMPARE(r.exitCode, 2);
}

QTEST_GUILESS_MAIN(TestDemoHistoryCommand)
#include "test_demohistorycommand.moc"
