// Several desks on one database at once: a query kept alive leaves no snapshot behind, and
// the board and a checkout wait for another desk's lock instead of failing.
#include "checkoutfixture.h"
#include "tables/board.h"
#include "tables/opentable.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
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

} // namespace

class TestDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void keptQueryLeavesNoSnapshot();
    void checkoutWaitsForAnotherDesksLock();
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

QTEST_GUILESS_MAIN(TestDesks)
#include "test_desks.moc"
