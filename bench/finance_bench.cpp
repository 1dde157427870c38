// The finance summary benchmark: a busy hall's year (60 tables, N checked-out bills with their
// lines, take-away sales and card recharges) summarised as the finance window does it, against
// one aggregate statement over the same bill lines, on SQLite and, when LANVIRA_TEST_PG_HOST
// is set, on PostgreSQL. Prints the times and the number of statements the summary sent.
#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "reports/finance.h"
#include "setup/demohistory.h"
#include "setup/installer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>

using namespace lanvira;

namespace {

// The first day of the generated year: fillYear starts the history here, and the year period in
// bench runs from its midnight to 31 December 23:59:59.
const QDate kFirstDay(2025, 1, 1);

// One stdout stream shared by every report line; being static, the text written by each bench call
// stays in order and goes out at the flush at the end of bench.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Installs a fresh database with a clock fixed at 09:00 on kFirstDay, then writes 365 days of
// history holding the requested number of bills.
void fillYear(Db &db, int bills)
{
    FixedClock clock(QDateTime(kFirstDay, QTime(9, 0)));
    initialiseDatabase(db, InitOptions{QStringLiteral("bench"), true}, clock);
    generateHistory(db, HistoryOptions{kFirstDay, 365, bills, 24, 60});
}

// Runs the work `runs` times and keeps the fastest, in milliseconds (nanoseconds divided by 1e6);
// main clamps runs to at least 1, so the 1e18 start is always replaced. Example: runs of 12.4,
// 11.9 and 12.7 ms return 11.9.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Times three things on one connection: the single aggregate statement, the whole finance summary,
// and the summary filtered to one cashier. Returns whether the summary was produced.
bool bench(const QString &engine, Db &db, int bills, int runs)
{
    // The year is written only when PlayRecord is missing, so a --sqlite file from an earlier run
    // keeps its data and skips the fill.
    if (!db.tableExists(QStringLiteral("PlayRecord"))) {
        QElapsedTimer fill;
        fill.start();
        fillYear(db, bills);
        out() << engine << ": a year of " << bills << " bills written in " << fill.elapsed() << " ms\n";
    }
    // The third field is left empty here; oneCashier below fills it with one name.
    const FinancePeriod year{QDateTime(kFirstDay, QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), {}};

    // One aggregate statement over the same rows: the year's settled lines with their bills.
    double lineSum = 0;
    // lineSum keeps the value from the last run, so it can be printed next to the summary's total
    // consumption for comparison.
    const double aggregate = bestOf(runs, [&] {
        lineSum = db.scalar(QStringLiteral("SELECT SUM(d.P_ssFee) FROM TableConsumerDetail d JOIN PlayRecord p ON "
                                           "p.P_ID = d.P_ID WHERE d.p_state = 2 AND p.P_CashTime >= :v1 AND "
                                           "p.P_CashTime <= :v2"),
                            {dateTimeText(year.start), dateTimeText(year.end)})
                      .toDouble();
    });
    std::optional<FinanceSummary> summary;
    quint64 statements = 0;
    // The statement count is the difference around one call, so the printed figure is for a single
    // summary (the last run), not the sum over all runs.
    const double whole = bestOf(runs, [&] {
        const quint64 before = db.statementCount();
        summary = computeFinanceSummary(db, year, QStringLiteral("bench"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        statements = db.statementCount() - before;
    });
    const FinancePeriod oneCashier{year.start, year.end, QStringLiteral("收银甲")};
    // Only the time matters here; the filtered summary itself is discarded.
    const double filtered = bestOf(runs, [&] {
        computeFinanceSummary(db, oneCashier, QStringLiteral("bench"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    });
    // Counts every line in the table, not only the year's settled ones, so "over N lines" reports
    // the table's size.
    const double rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TableConsumerDetail")).toDouble();
    // The ratio divides the summary time by the aggregate time. For example, 250.0 ms against 50.0
    // ms prints "5.00x".
    out() << engine << ": one aggregate over " << rows << " lines " << QString::number(aggregate, 'f', 1)
          << " ms; finance summary " << QString::number(whole, 'f', 1) << " ms (" << statements << " statements, "
          << QString::number(whole / aggregate, 'f', 2) << "x); one cashier " << QString::number(filtered, 'f', 1)
          << " ms\n";
    const double consumption = summary->figures.totalConsumption();
    out() << engine << ": total consumption " << QString::number(consumption, 'f', 2) << ", settled line sum "
          << QString::number(lineSum, 'f', 2) << "\n";
    out().flush();
    return summary.has_value();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("bills"), QStringLiteral("Bills in the year (default 100000)."), QStringLiteral("N"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs; the best counts (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("sqlite"),
                      QStringLiteral("Keep the SQLite year in this file (filled when it does not exist yet)."),
                      QStringLiteral("FILE")});
    parser.process(app);
    // A value that is not a number reads as 0, so bad input falls back to the floors: 100 bills
    // and 1 run.
    const int bills = std::max(100, parser.value(QStringLiteral("bills")).toInt());
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    bool ok = true;
    try {
        // The temporary directory is removed when this block ends, taking the default finance.db
        // with it; with --sqlite the file stays and the next run reuses its year.
        QTemporaryDir dir;
        DbConfig sqlite;
        sqlite.sqlitePath = parser.isSet(QStringLiteral("sqlite")) ? parser.value(QStringLiteral("sqlite"))
                                                                   : dir.filePath(QStringLiteral("finance.db"));
        auto db = Db::open(sqlite);
        // bench is evaluated before ok, so it always runs; ok only accumulates failures.
        ok = bench(QStringLiteral("SQLite"), *db, bills, runs) && ok;
    } catch (const DbError &e) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(e.message()));
        ok = false;
    }
    // PostgreSQL is benchmarked only when the host variable is set and not empty.
    if (!qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST")) {
        DbConfig pg;
        pg.dialect = Dialect::Postgres;
        pg.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
        // An unset or non-numeric port reads as 0 and becomes 5432.
        pg.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT");
        if (pg.port == 0)
            pg.port = 5432;
        pg.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
        pg.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
        pg.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
        // Each run gets its own schema. Id128 renders the UUID as 32 hex digits with no braces or
        // hyphens, so it can be appended directly to an identifier.
        const QString schema = QStringLiteral("financebench_") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            {
                // The admin connection lives in its own block, so it is closed before the schema
                // connection opens.
                auto admin = Db::open(pg);
                admin->exec(QStringLiteral("CREATE SCHEMA ") + schema);
            }
            DbConfig inSchema = pg;
            inSchema.schema = schema;
            {
                // The benchmark connection is closed at the end of this block, before DROP SCHEMA
                // … CASCADE removes everything the run created.
                auto db = Db::open(inSchema);
                ok = bench(QStringLiteral("PostgreSQL"), *db, bills, runs) && ok;
            }
            auto admin = Db::open(pg);
            admin->exec(QStringLiteral("DROP SCHEMA ") + schema + QStringLiteral(" CASCADE"));
        } catch (const DbError &e) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.message()));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
