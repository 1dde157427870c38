// Several desks on one database at once: a query kept alive leaves no snapshot behind, a
// checkout waits for another desk's lock instead of failing, eight opens by one operator in
// the same second all succeed, and lanvira-admin lamp refuses an operator it does not know.
#include "checkoutfixture.h"
#include "data/datafolder.h"
#include "tables/board.h"
#include "tables/opentable.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <latch>
#include <semaphore>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Another desk's connection, on its own thread, holding the write lock for `holdMs`: on
// SQLite its transaction (BEGIN IMMEDIATE) has written; on PostgreSQL it has also locked
// every table row.
class LockHolder {
public:
    LockHolder(const DbConfig &config, int holdMs)
    {
        thread_ = std::thread([this, config, holdMs] {
            auto db = Db::open(config);
            {
                Transaction tx(*db);
                if (config.dialect == Dialect::Postgres)
                    db->exec(QStringLiteral("SELECT T_Name FROM TableInf FOR UPDATE"));
                db->execute(QStringLiteral("UPDATE TableInf SET T_Memo = T_Memo"));
                locked_.release();
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                tx.commit();
            }
        });
        locked_.acquire();
    }
    ~LockHolder() { thread_.join(); }

private:
    std::binary_semaphore locked_{0};
    std::thread thread_;
};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void keptQueryLeavesNoSnapshot();
    void checkoutWaitsForAnotherDesksLock();
    void sameSecondOpensOfEightTables();
    void lampCommandRefusesUnknownOperator();
};

void TestDesks::keptQueryLeavesNoSnapshot()
{
    TestDb t(currentDialect(), Content::DemoHall);
    auto other = t.openAnother();
    // A list read row by row, kept while the desk goes on to write...
    Query tables = t->exec(QStringLiteral("SELECT T_Name FROM TableInf ORDER BY T_No"));
    QVERIFY(tables.next());
    // ...while another desk commits a write meanwhile.
    other->execute(QStringLiteral("UPDATE TableInf SET T_Memo = 'x' WHERE T_Name = '8号台'"));
    Transaction tx(*t);
    QCOMPARE(t->execute(QStringLiteral("UPDATE TableInf SET T_Memo = 'y' WHERE T_Name = :v1"), {tables.text(0)}), 1);
    tx.commit();
    int rows = 1;
    while (tables.next())
        ++rows;
    QCOMPARE(rows, 8);
    QCOMPARE(other->scalar(QStringLiteral("SELECT T_Memo FROM TableInf WHERE T_Name = '1号台'")).toString(),
             QStringLiteral("y"));
}

void TestDesks::checkoutWaitsForAnotherDesksLock()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));

    desk.open(QStringLiteral("2号台"), at(20, 30));

    QElapsedTimer waited;
    LockHolder other(t.config(), 2000);
    waited.start();
    // The board's refresh stores the running line fees...
    const Board board = buildBoard(*t, *loadTariff(*t), 2, civilSeconds(at(21, 0)), true);
    QVERIFY2(board.errors.isEmpty(), qPrintable(board.errors.join(QLatin1Char('\n'))));
    QVERIFY(board.linesStored > 0);
    // ...and the checkout prices its bill and commits.
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(Desk::request(bill, 200.0), answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QVERIFY2(waited.elapsed() >= 1500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(count(*t, QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = '1号台'")), 0);
}

void TestDesks::sameSecondOpensOfEightTables()
{
    // A clash is handled, not reported: no driver complaint about the aborted statement.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement|aborted")));
    TestDb t(currentDialect(), Content::DemoHall);
    const QDateTime second(QDate(2026, 12, 16), QTime(20, 0, 0));
    const QString firstId = QStringLiteral("00120261216200000");
    constexpr int kDesks = 8;

    // A ninth desk holds the first id of the second (PostgreSQL) or the write lock (SQLite)
    // until all eight desks are on their way, so that they meet in the same second.
    auto blocker = t.openAnother();
    auto blocking = std::make_unique<Transaction>(*blocker);
    if (currentDialect() == Dialect::Postgres)
        blocker->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, P_State) "
                                        "VALUES (:v1, '8号台', :v2, 0)"),
                         {firstId, second});
    else
        blocker->execute(QStringLiteral("UPDATE TableInf SET T_Memo = T_Memo"));

    struct Result {
        bool ok = false;
        QString playId;
        QString message;
    };
    std::vector<Result> results(kDesks);
    std::latch started(kDesks);
    std::vector<std::thread> desks;
    const DbConfig config = t.config();
    for (int i = 0; i < kDesks; ++i) {
        desks.emplace_back([&, i] {
            try {
                auto db = Db::open(config);
                FixedClock clock(second);
                OpenTableService service(*db, clock, nullptr);
                OpenTableRequest r;
                r.table = QStringLiteral("%1号台").arg(i + 1);
                r.tableClass =
                    db->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {r.table}).toString();
                const QStringList modes = feeModesForClass(*db, r.tableClass);
                r.feeMode = modes.value(defaultFeeModeIndex(modes));
                r.operatorName = QStringLiteral("Admin");
                r.operatorId = QStringLiteral("001");
                started.arrive_and_wait();
                service.open(r, [&results, i](const OpenTableOutcome &o) {
                    results[size_t(i)] = {o.ok, o.playId, o.message};
                });
            } catch (const DbError &e) {
                started.count_down();
                results[size_t(i)].message = e.message();
            }
        });
    }
    if (currentDialect() == Dialect::Postgres) {
        // Until the desks wait on the held id (or five seconds have passed).
        QElapsedTimer waiting;
        waiting.start();
        while (waiting.elapsed() < 5000 &&
               blocker->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                              "AND query LIKE 'INSERT INTO PlayRecord%'"))
                       .toInt() < kDesks)
            QTest::qWait(50);
    } else {
        QTest::qWait(1000);
    }
    blocking.reset(); // rolled back: the first id is free again
    for (std::thread &d : desks)
        d.join();

    QSet<QString> ids;
    for (int i = 0; i < kDesks; ++i) {
        QVERIFY2(results[size_t(i)].ok, qPrintable(QStringLiteral("desk %1: %2").arg(i + 1).arg(results[size_t(i)].message)));
        ids.insert(results[size_t(i)].playId);
    }
    QSet<QString> expected;
    for (int s = 0; s < kDesks; ++s)
        expected.insert(QStringLiteral("0012026121620000%1").arg(s));
    QCOMPARE(ids, expected);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM PlayRecord")), kDesks);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableInf WHERE T_CurrentState = 1")), kDesks);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TimeRecord")), kDesks);
}

void TestDesks::lampCommandRefusesUnknownOperator()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("lanvira-admin runs here on the data folder's SQLite database");
    QTemporaryDir home;
    const QStringList at{QStringLiteral("--home"), home.path()};
    const Run init = runAdmin(QStringList{QStringLiteral("init"), QStringLiteral("--demo"),
                                          QStringLiteral("--admin-password"), QStringLiteral("pw")} + at);
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));

    const Run stranger = runAdmin(QStringList{QStringLiteral("lamp"), QStringLiteral("--table"),
                                              QStringLiteral("2号台"), QStringLiteral("--operator"),
                                              QStringLiteral("nobody"), QStringLiteral("on")} + at);
    QCOMPARE(stranger.exitCode, 2);
    QVERIFY2(stranger.err.contains(QStringLiteral("no operator named nobody")), qPrintable(stranger.err));
    {
        DbConfig c;
        c.sqlitePath = DataFolder(home.path()).sqliteDatabase();
        auto db = Db::open(c);
        QCOMPARE(db->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = '2号台'")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '%灯%'")).toInt(), 0);
    }

    // A known operator switches it (bookkeeping controller of the demo hall) and gets JSON.
    const Run admin = runAdmin(QStringList{QStringLiteral("lamp"), QStringLiteral("--table"), QStringLiteral("2号台"),
                                           QStringLiteral("on")} + at);
    QVERIFY2(admin.exitCode == 0, qPrintable(admin.err));
    const QJsonObject json = QJsonDocument::fromJson(admin.out.toUtf8()).object();
    QCOMPARE(json.value(QStringLiteral("table")).toString(), QStringLiteral("2号台"));
    QCOMPARE(json.value(QStringLiteral("lamp")).toString(), QStringLiteral("on"));
    DbConfig c;
    c.sqlitePath = DataFolder(home.path()).sqliteDatabase();
    auto db = Db::open(c);
    QCOMPARE(db->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = '2号台'")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestDesks)
#include "test_desks.moc"
