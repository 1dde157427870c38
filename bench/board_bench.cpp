// The board benchmark: a demo hall grown to N running tables (each with a pause behind it
// and goods on the bill), refreshed the way the main window does it — the tariff revision
// read, the kept tariff, every row rebuilt and the changed line fees stored — on SQLite and,
// when LANVIRA_TEST_PG_HOST is set, on PostgreSQL.
#include "billing/tariffloader.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "setup/demohistory.h"
#include "setup/installer.h"
#include "tables/board.h"
#include "venue/tariffrevision.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lanvira;

namespace {

// Saturday evening: the evening window of the demo tariff.
const QString kNow = QStringLiteral("2026-12-19 21:30:00");

QTextStream &out()
{
    // One stream shared by every report; each block flushes it itself.
    static QTextStream s(stdout);
    return s;
}

// The demo hall's eight tables and as many more as asked, every one of them running.
void fillHall(Db &db, int tables)
{
    // initialiseDatabase is given a clock fixed at kNow, so the installed data is dated tonight.
    FixedClock clock(parseDateTimeText(kNow));
    Transaction tx(db);
    initialiseDatabase(db, InitOptions{QStringLiteral("bench"), true}, clock);
    QStringList classes;
    // Classes are sorted so the class assigned to each added table is the same on every run and
    // engine.
    Query c = db.exec(QStringLiteral("SELECT TC_Name FROM TableClass ORDER BY TC_Name"));
    while (c.next())
        classes << c.text(0);
    // Added tables are numbered from after the installed ones up to the requested count; if the
    // demo already has that many, none are added.
    const int existing = db.scalar(QStringLiteral("SELECT count(*) FROM TableInf")).toInt();
    for (int n = existing + 1; n <= tables; ++n)
        db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_Waiter, "
                                  "T_CurrentState, T_LightState, T_LastOP, T_Memo) VALUES (:v1, :v2, :v3, :v4, '', 0, "
                                  "0, '0', '')"),
                   {QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("%1号台").arg(n),
                    classes.at(n % classes.size()), n});
    // The default plan is taken for every play record.
    const QString plan = db.scalar(QStringLiteral("SELECT DS_Name FROM DisCountStyle WHERE DS_IsDefault = 1")).toString();
    QStringList goods;
    Query g = db.exec(QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_ClassName = '消费类商品' ORDER BY CM_Name"));
    while (g.next())
        goods << g.text(0);

    // Every table, installed or added, gets an open play record, in T_No order.
    Query t = db.exec(QStringLiteral("SELECT T_Name, TC_Name FROM TableInf ORDER BY T_No"));
    std::vector<std::pair<QString, QString>> all;
    while (t.next())
        all.emplace_back(t.text(0), t.text(1));
    const qint64 now = *civilSeconds(kNow);
    int n = 0;
    for (const auto &[table, tableClass] : all) {
        ++n;
        // Play id is B and a four-digit count: the first table gets B0001.
        const QString playId = QStringLiteral("B%1").arg(n, 4, 10, QLatin1Char('0'));
        // (n·37) mod 200 lies in 0..199, so a play started 40 to 239 minutes ago: n = 1 gives 77
        // minutes, n = 6 gives 40 + 22 = 62.
        const qint64 start = now - 60 * (40 + (n * 37) % 200);
        // Paused after 20 minutes and resumed 5 minutes later; since start is at least 40 minutes
        // back, the resume always lies before now.
        const qint64 pauseAt = start + 60 * 20;
        const qint64 resumeAt = pauseAt + 60 * 5;
        // The timed base item for this table class, taken from ConsumerStyle.
        const QString item =
            db.scalar(QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1"), {tableClass}).toString();
        db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, M_Class, P_FeeType, "
                                  "P_Oprationer, P_TCName, P_DisCountType, P_State) VALUES (:v1, :v2, :v3, '', '无', "
                                  "'计时收费', 'Admin', :v4, :v5, 0)"),
                   {playId, table, civilSecondsText(start), tableClass, plan});
        // The base fee line: timed (fee type 2) with P_ISBaseFee −1 and fees zero until a refresh
        // stores them.
        db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                  "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) VALUES (:v1, :v2, :v3, 1, 2, "
                                  ":v4, 0, 0, -1, 1)"),
                   {playId, table, item, civilSecondsText(start)});
        // Three goods lines booked 10, 20 and 30 minutes after start with counts 1 to 3; INSERT …
        // SELECT copies fee type and price from Consumer, so a name not found inserts nothing, and
        // an empty goods list skips the loop.
        for (int k = 0; k < 3 && !goods.isEmpty(); ++k)
            db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                      "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) SELECT :v1, :v2, CM_Name, "
                                      ":v3, CM_FeeType, :v4, CM_Fee, 0, 0, 1 FROM Consumer WHERE CM_Name = :v5"),
                       {playId, table, 1 + k, civilSecondsText(start + 600 * (k + 1)), goods.at((n + k) % goods.size())});
        // The first stretch is closed at the pause; the second has end "0", which marks it
        // running.
        db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime, P_EndTime, P_Memo) VALUES (:v1, :v2, "
                                  ":v3, '暂停')"),
                   {playId, civilSecondsText(start), civilSecondsText(pauseAt)});
        db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime, P_EndTime, P_Memo) VALUES (:v1, :v2, "
                                  "'0', '0')"),
                   {playId, civilSecondsText(resumeAt)});
        // The table is marked busy and lit to match its open record.
        db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LightState = 1 WHERE T_Name = :v1"),
                   {table});
    }
    tx.commit();
    // Refreshes PostgreSQL's planner statistics before anything is timed.
    if (db.dialect() == Dialect::Postgres)
        db.exec(QStringLiteral("ANALYZE"));
}

template <typename F>
double medianMs(int iterations, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // The median is element size/2 of the sorted times, the upper middle for an even count; main
    // keeps iterations at least 1.
    return times[times.size() / 2];
}

bool benchBoard(const QString &engine, Db &db, int tables, int iterations, int historyBills)
{
    fillHall(db, tables);
    if (historyBills > 0) {
        // The year before tonight, checked out on the hall's own tables.
        const QDate today = parseDateTimeText(kNow).date();
        QElapsedTimer fill;
        fill.start();
        // A year of checked-out bills ending the day before tonight, written before timing so the
        // board's queries run over a filled history.
        generateHistory(db, HistoryOptions{today.addDays(-365), 365, historyBills, 24, 0});
        if (db.dialect() == Dialect::Postgres)
            db.exec(QStringLiteral("ANALYZE"));
        out() << engine << ": a year of " << historyBills << " checked-out bills behind the board, written in "
              << fill.elapsed() << " ms\n";
    }
    TariffCache cache;
    TariffWatch watch;
    qint64 now = *civilSeconds(kNow);
    // What the main window does every minute and on every notice.
    Board board;
    auto refresh = [&] {
        // The tariff is reloaded only when the watch reports a change, otherwise the cached one is
        // used; cache and watch persist across every refresh.
        std::shared_ptr<const Tariff> tariff = watch.changed(db) ? cache.reload(db) : cache.get(db);
        board = buildBoard(db, *tariff, 2, now, true);
    };
    refresh(); // the first one stores every line fee
    const int firstStored = board.linesStored;

    // now is unchanged, so these refreshes find nothing to store; the statement count is from the
    // last run.
    const double sameMinute = medianMs(iterations, refresh);
    const int statementsSame = board.statements;
    int storedLater = 0;
    // Each run moves now a minute on, and the later steps keep that moved time; stored counts are
    // summed over all runs.
    const double minuteLater = medianMs(iterations, [&] {
        now += 60;
        refresh();
        storedLater += board.linesStored;
    });
    const double readOnly = medianMs(iterations, [&] {
        // false stores nothing, so this times reading and pricing the rows alone.
        board = buildBoard(db, *cache.get(db), 2, now, false);
    });
    const double tariffRead = medianMs(iterations, [&] { loadTariff(db); });

    int running = 0;
    // Counted from the board of the last read-only run.
    for (const BoardRow &r : board.rows)
        running += r.hasPlay ? 1 : 0;
    out() << "\n" << engine << ": " << board.rows.size() << " tables, " << running << " running; median of "
          << iterations << " runs\n";
    out() << QStringLiteral("  refresh, nothing to store          %1 ms (%2 statements)\n")
                 .arg(sameMinute, 0, 'f', 2)
                 .arg(statementsSame);
    out() << QStringLiteral("  refresh a minute later, stored     %1 ms (%2 line fees written over the %3 runs)\n")
                 .arg(minuteLater, 0, 'f', 2)
                 .arg(storedLater)
                 .arg(iterations);
    out() << QStringLiteral("  rows built, nothing stored         %1 ms\n").arg(readOnly, 0, 'f', 2);
    out() << QStringLiteral("  tariff read again (after a save)   %1 ms\n").arg(tariffRead, 0, 'f', 2);
    out() << QStringLiteral("  first refresh stored %1 line fees; rows not priced %2\n")
                 .arg(firstStored)
                 .arg(board.errors.size());
    out().flush();
    // Passes only if no row failed to price and the count of tables with a play equals the
    // requested count.
    return board.errors.isEmpty() && running == tables;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks the main window's board refresh."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("tables"), QStringLiteral("Running tables on the board."), QStringLiteral("N"),
                      QStringLiteral("60")});
    parser.addOption({QStringLiteral("iterations"), QStringLiteral("Runs to take the median of."), QStringLiteral("N"),
                      QStringLiteral("30")});
    parser.addOption({QStringLiteral("history-bills"),
                      QStringLiteral("Checked-out bills of the year before, generated first (default 0)."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.process(app);
    const int historyBills = std::max(0, parser.value(QStringLiteral("history-bills")).toInt());
    // Raised to at least 8, the installed hall's size, so a smaller request still runs the whole
    // demo hall.
    const int tables = std::max(8, parser.value(QStringLiteral("tables")).toInt());
    const int iterations = std::max(1, parser.value(QStringLiteral("iterations")).toInt());
    bool ok = true;

    try {
        QTemporaryDir dir;
        DbConfig sqlite;
        sqlite.dialect = Dialect::Sqlite;
        sqlite.sqlitePath = dir.filePath(QStringLiteral("board.db"));
        auto db = Db::open(sqlite);
        ok = benchBoard(QStringLiteral("SQLite"), *db, tables, iterations, historyBills) && ok;
    } catch (const DbError &e) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(e.message()));
        ok = false;
    }

    if (!qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST")) {
        DbConfig pg;
        pg.dialect = Dialect::Postgres;
        pg.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
        pg.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT");
        if (pg.port == 0)
            pg.port = 5432;
        pg.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
        pg.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
        pg.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
        const QString schema = QStringLiteral("boardbench_") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            {
                auto admin = Db::open(pg);
                admin->exec(QStringLiteral("CREATE SCHEMA ") + schema);
            }
            DbConfig inSchema = pg;
            inSchema.schema = schema;
            // Not in an inner scope, but still destroyed when the try block ends, before the
            // schema is dropped.
            auto db = Db::open(inSchema);
            ok = benchBoard(QStringLiteral("PostgreSQL"), *db, tables, iterations, historyBills) && ok;
        } catch (const DbError &e) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.message()));
            ok = false;
        }
        // Dropped in its own try after success or failure alike, with errors ignored.
        try {
            auto admin = Db::open(pg);
            admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema + QStringLiteral(" CASCADE"));
        } catch (const DbError &) {
        }
    }
    return ok ? 0 : 1;
}
