// The business query windows' statements on both engines: "contains" takes the typed text
// literally and matches number columns the same way on both engines, the item statistics by
// operator and source, the stored receipt of a checked-out slip only, and commission
// settlement: exactly the listed lines, a right and the person's password, one payout when
// two desks pay the same slip at once.
#include "common/clock.h"
#include "common/password.h"
#include "common/timetext.h"
#include "queries/businessqueries.h"
#include "queries/commissions.h"
#include "reports/sqlfilter.h"
#include "reports/xlsxexport.h"
#include "testdb.h"

#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Runs the business query and commission statements against a test database of each dialect,
// seeded with reference rows and two users. Hall owns the database and offers helpers that insert
// users, play slips and consumption lines; results come back through runQuery and keys, or through
// direct SQL. The ledger cases build their filter with wholeDay. The settlement cases list lines
// with commissionsQuery, then pass the line ids to settleCommissions under a FixedClock. The
// concurrency case opens two further connections from the Hall's config, so the Hall must outlive
// both threads.
const QString kWaiter = QStringLiteral("阿强");
const QString kLi = QStringLiteral("小李");

// Builds a moment on the given day of one fixed month and year, so every seeded time and filter
// bound in this file falls in the same month; minute defaults to 0.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Owns one test database for the current dialect and adds a cashier and a waiter on construction.
// t is declared before db, so it is built first; db refers into it and is valid only while the
// Hall lives.
struct Hall {
    TestDb t{currentDialect(), Content::ReferenceRows};
    Db &db = *t;

    Hall()
    {
        user(QStringLiteral("201"), kLi, QStringLiteral("收银员"), QStringLiteral("li-pass"));
        user(QStringLiteral("203"), kWaiter, QStringLiteral("服务员"), QStringLiteral("qiang-pass"));
    }
    // Stores the password as passwordDigest of the plain text, so settlement requests must pass
    // that same plain text to be accepted.
    void user(const QString &id, const QString &name, const QString &role, const QString &password)
    {
        db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SR_NAME, SU_PASS, su_ty) VALUES (:v1, :v2, "
                                  ":v3, :v4, 0)"),
                   {id, name, role, passwordDigest(password)});
    }
    // Inserts a slip on table A1 that ended at 12:00 on the test day. An empty cashTime marks it
    // not checked out: P_State 0 and a NULL cash time, otherwise P_State 1. The receipt goes into
    // P_Undefined, and both operator columns hold the cashier.
    void play(const QString &id, double base, double total, const QString &cashTime, const QString &receipt = {})
    {
        db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_TCName, P_State, P_EndTime, P_CashTime, "
                                  "P_BaseFee, P_TotalFee, P_TotalPlayTime, P_Undefined, P_CashOp, P_Oprationer) VALUES "
                                  "(:v1, 'A1', '中式', :v2, :v3, :v4, :v5, :v6, 61, :v7, :v8, :v9)"),
                   {id, cashTime.isEmpty() ? 0 : 1, dateTimeText(at(16, 12)), cashTime.isEmpty() ? QVariant() : cashTime,
                    base, total, receipt, kLi, kLi});
    }
    // Inserts one line of count 1 on table A1 and returns its generated TCD_ID. tcr is the person
    // credited and tce the commission; p_tc starts at 0, meaning not yet settled.
    qint64 line(const QString &playId, const QString &item, double fee, const QDateTime &time, const QString &tcr,
                double tce, int state = 2)
    {
        return db.insertReturningId(
            QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_ssFee, p_state, "
                           "P_ConsumerTime, P_Tcr, p_tce, p_tc, P_ISBaseFee) VALUES (:v1, 'A1', :v2, 1, :v3, :v4, :v5, "
                           ":v6, :v7, 0, 0)"),
            {playId, item, fee, state, dateTimeText(time), tcr, tce}, QStringLiteral("TCD_ID"));
    }
    // Lines with a zero commission are never counted, whether settled or not.
    int unsettled()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM TableConsumerDetail WHERE p_tc = 0 AND p_tce <> 0"))
            .toInt();
    }
};

// Keys keep the query's row order; callers sort before comparing.
QStringList keys(const QueryTable &t)
{
    QStringList out;
    for (const ListRow &r : t.rows)
        out << r.key.toString();
    return out;
}

// Covers 00:00 to 23:59 of the test day for every member class and cash operator, with only the
// contains text varying.
LedgerFilter wholeDay(const QString &text)
{
    LedgerFilter f;
    f.memberClass = anyentry::Classes;
    f.cashOperator = anyentry::Operators;
    f.start = at(16, 0);
    f.end = at(16, 23, 59);
    f.text = text;
    return f;
}

} // namespace

class QueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test slot runs once per dialect row, so every case checks both engines.
    void initTestCase_data() { addDialectRows(); }

    void containsPattern_data();
    void containsPattern();
    void ledgerContains_data();
    void ledgerContains();
    void itemSalesByOperatorAndSource();
    void storedReceiptOnlyWhenCheckedOut();
    void settlesExactlyTheListedLines();
    void settlementRefusals();
    void twoDesksPaySameSlipOnce();
    void exportNameFromTablesStaysInFolder();
};

// Each pattern wraps the text in % and escapes %, _ and the backslash itself with a backslash, so
// 50% becomes %50\%%; a single quote is left unchanged.
void QueriesTest::containsPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << QStringLiteral("A1") << QStringLiteral("%A1%");
    QTest::newRow("percent") << QStringLiteral("50%") << QStringLiteral("%50\\%%");
    QTest::newRow("underscore") << QStringLiteral("A_1") << QStringLiteral("%A\\_1%");
    QTest::newRow("escape itself") << QStringLiteral("a\\b") << QStringLiteral("%a\\\\b%");
    QTest::newRow("quote stays a value") << QStringLiteral("x' OR '1'='1") << QStringLiteral("%x' OR '1'='1%");
}

void QueriesTest::containsPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QCOMPARE(lanvira::containsPattern(text), pattern);
}

// Against the six slips seeded below: 1216 finds the two ids that hold it. A_1 and 5% find only
// their literal ids, so AB1 is not matched through a wildcard. 12 finds the three ids containing
// it. .0 finds nothing, so whole fees such as 30 are not matched as 30.0. 7.5 finds B5% only
// through its base fee, since no id contains it.
void QueriesTest::ledgerContains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("slip number fragment") << QStringLiteral("1216") << QStringList{"20261216001", "20261216012"};
    QTest::newRow("underscore is literal") << QStringLiteral("A_1") << QStringList{"A_1"};
    QTest::newRow("percent is literal") << QStringLiteral("5%") << QStringList{"B5%"};
    QTest::newRow("whole fee as 12") << QStringLiteral("12") << QStringList{"20261216001", "20261216012", "X12"};
    QTest::newRow("no .0 on whole numbers") << QStringLiteral(".0") << QStringList{};
    QTest::newRow("decimal fee") << QStringLiteral("7.5") << QStringList{"B5%"};
    QTest::newRow("quote is a value") << QStringLiteral("' OR '1'='1") << QStringList{};
}

// All six slips are checked out at 13:00; both lists are sorted, so row order does not matter.
void QueriesTest::ledgerContains()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Hall h;
    const QString paid = dateTimeText(at(16, 13));
    h.play(QStringLiteral("20261216001"), 30, 30, paid);
    h.play(QStringLiteral("20261216012"), 40, 40, paid);
    h.play(QStringLiteral("A_1"), 30, 30, paid);
    h.play(QStringLiteral("AB1"), 30, 30, paid);
    h.play(QStringLiteral("B5%"), 7.5, 30, paid);
    h.play(QStringLiteral("X12"), 12, 30, paid);
    QueryTable t = runQuery(h.db, ledgerQuery(wholeDay(text)));
    QStringList got = keys(t);
    got.sort();
    found.sort();
    QCOMPARE(got, found);
}

// Seeds a table slip with a drink line credited to the waiter (fee 10, commission 1) and a voucher
// line with no fee or commission. It also adds two take-away sales of the drink, 6 by the cashier
// and 9 by the waiter, each with commission 0.5.
void QueriesTest::itemSalesByOperatorAndSource()
{
    Hall h;
    h.db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name) VALUES ('消费类商品', '可乐'), "
                                "('消费类商品', '代金券50')"));
    h.play(QStringLiteral("P1"), 30, 30, dateTimeText(at(16, 13)));
    h.line(QStringLiteral("P1"), QStringLiteral("可乐"), 10, at(16, 9), kWaiter, 1);
    h.line(QStringLiteral("P1"), QStringLiteral("代金券50"), 0, at(16, 9), QString(), 0);
    for (const auto &[seller, fee] : {std::pair{kLi, 6.0}, std::pair{kWaiter, 9.0}})
        h.db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_Fee, OS_Time, OS_OP, "
                                    "OS_State, OS_TCE) VALUES ('W1', '可乐', 1, :v1, :v2, :v3, 1, 0.5)"),
                     {fee, dateTimeText(at(16, 10)), seller});
    // Waiter and take-away only: the single row is the waiter's sale, with its amount 9 in value
    // column 3.
    ItemSalesFilter f;
    f.start = at(16, 0);
    f.end = at(16, 23);
    f.itemClass = anyentry::Classes;
    f.operatorName = kWaiter;
    f.source = SaleSource::TakeAway;
    QueryTable t = runQuery(h.db, itemSalesQuery(f));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.first().values.at(3).toDouble(), 9.0);

    // All operators and sources, grouped, over all classes: count 3, amount 10 + 6 + 9 = 25 and
    // commission 1 + 0.5 + 0.5 = 2.
    f.operatorName = anyentry::Operators;
    f.source = SaleSource::All;
    f.grouped = true;
    t = runQuery(h.db, itemSalesQuery(f));
    QCOMPARE(t.rows.size(), 1); // the voucher is not an item of "all classes"
    QCOMPARE(itemSalesTotals(t), QStringLiteral("数量合计：3  金额合计：25 元  提成合计：2 元"));

    // The voucher class on the table source, ungrouped, leaves only the voucher line, with its
    // name in value column 2.
    f.itemClass = kVoucherClass;
    f.source = SaleSource::Table;
    f.grouped = false;
    t = runQuery(h.db, itemSalesQuery(f));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.first().values.at(2).toString(), QStringLiteral("代金券50"));
}

// Only a slip with a cash time yields its receipt; an open slip and an unknown id both give an
// empty optional.
void QueriesTest::storedReceiptOnlyWhenCheckedOut()
{
    Hall h;
    h.play(QStringLiteral("P1"), 30, 30, dateTimeText(at(16, 13)), QStringLiteral("消费概况：\n..."));
    h.play(QStringLiteral("P2"), 30, 30, QString(), QString());
    QCOMPARE(storedReceipt(h.db, QStringLiteral("P1")).value_or(QString()), QStringLiteral("消费概况：\n..."));
    QVERIFY(!storedReceipt(h.db, QStringLiteral("P2")));
    QVERIFY(!storedReceipt(h.db, QStringLiteral("nope")));
}

// Two lines on the test day carry commissions of 1.5 and 2 for the waiter, so the listing totals
// 3.5.
void QueriesTest::settlesExactlyTheListedLines()
{
    Hall h;
    h.play(QStringLiteral("P1"), 30, 30, dateTimeText(at(16, 13)));
    const qint64 a = h.line(QStringLiteral("P1"), QStringLiteral("可乐"), 10, at(16, 9), kWaiter, 1.5);
    const qint64 b = h.line(QStringLiteral("P1"), QStringLiteral("花生"), 8, at(16, 10), kWaiter, 2);
    h.line(QStringLiteral("P1"), QStringLiteral("可乐"), 10, at(14, 9), kWaiter, 4); // outside the listed period
    CommissionFilter f{kWaiter, false, false, at(16, 0), at(16, 23)};
    const QueryTable listed = runQuery(h.db, commissionsQuery(f));
    QCOMPARE(listed.rows.size(), 2);
    QCOMPARE(commissionTotal(listed), 3.5);

    // The fixed clock at 22:00 supplies the settle moment stored in TcRecord.
    FixedClock clock(at(16, 22));
    // Passes exactly the two listed ids with the waiter's own password, and an administrator as
    // the settling operator.
    SettleRequest r{false, kWaiter, {a, b}, QStringLiteral("qiang-pass"), QStringLiteral("Admin"),
                    QStringLiteral("系统管理员")};
    const SettleOutcome out = settleCommissions(h.db, clock, r);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, commissionmsg::Done);
    QCOMPARE(out.total, 3.5);
    // Only the out-of-period line remains unsettled, and the same listing is now empty.
    QCOMPARE(h.unsettled(), 1);
    QCOMPARE(runQuery(h.db, commissionsQuery(f)).rows.size(), 0);
    // Exactly one record holds the person, the amount 3.5, the clock's moment, the settling
    // operator and the printed list.
    Query tc = h.db.exec(QStringLiteral("SELECT tcr, tcje, tcrq, tcjsr, tcjl FROM TcRecord"));
    QVERIFY(tc.next());
    QCOMPARE(tc.text(0), kWaiter);
    QCOMPARE(tc.number(1), 3.5);
    QCOMPARE(tc.text(2), QStringLiteral("2026-12-16 22:00:00"));
    QCOMPARE(tc.text(3), QStringLiteral("Admin"));
    QVERIFY(tc.text(4).startsWith(QStringLiteral("台内消费提成领取清单\n-----------------------------\n")));
    QVERIFY(tc.text(4).contains(QStringLiteral("提成合计：3.5 元             提成人：阿强        提成日期：2026-12-16 22:00:00")));
    QVERIFY(!tc.next());
    QCOMPARE(runQuery(h.db, commissionHistoryQuery(at(16, 0), at(16, 23))).rows.size(), 1);
}

// Each case alters one field of a valid request and expects its own message. Afterwards the single
// line is still unsettled and no TcRecord row exists, so every refusal writes nothing.
void QueriesTest::settlementRefusals()
{
    Hall h;
    h.play(QStringLiteral("P1"), 30, 30, dateTimeText(at(16, 13)));
    const qint64 a = h.line(QStringLiteral("P1"), QStringLiteral("可乐"), 10, at(16, 9), kWaiter, 1.5);
    FixedClock clock(at(16, 22));
    struct Case {
        SettleRequest request;
        QString message;
    };
    const QList<Case> cases{
        {{false, anyentry::People, {a}, QStringLiteral("qiang-pass"), QStringLiteral("Admin"), QStringLiteral("系统管理员")},
         commissionmsg::ChoosePerson},
        {{false, kWaiter, {}, QStringLiteral("qiang-pass"), QStringLiteral("Admin"), QStringLiteral("系统管理员")},
         commissionmsg::NothingToPay},
        // A cashier's role holds no right to the commissions window.
        {{false, kWaiter, {a}, QStringLiteral("qiang-pass"), kLi, QStringLiteral("收银员")}, commissionmsg::NoRight},
        {{false, kWaiter, {a}, QStringLiteral("wrong"), QStringLiteral("Admin"), QStringLiteral("系统管理员")},
         commissionmsg::WrongPassword},
        // Someone else's line is never settled for this person.
        {{false, kLi, {a}, QStringLiteral("li-pass"), QStringLiteral("Admin"), QStringLiteral("系统管理员")},
         commissionmsg::AlreadyPaid},
    };
    for (const Case &c : cases) {
        const SettleOutcome out = settleCommissions(h.db, clock, c.request);
        QVERIFY(!out.ok);
        QCOMPARE(out.message, c.message);
    }
    QCOMPARE(h.unsettled(), 1);
    QCOMPARE(h.db.scalar(QStringLiteral("SELECT COUNT(*) FROM TcRecord")).toInt(), 0);
}

// Twenty lines of commission 1, a minute apart, are paid by two threads at once. Exactly one
// payout of all 20 lines and one record of 20 must result, and the other desk is refused.
void QueriesTest::twoDesksPaySameSlipOnce()
{
    Hall h;
    h.play(QStringLiteral("P1"), 30, 30, dateTimeText(at(16, 13)));
    QList<qint64> ids;
    for (int i = 0; i < 20; ++i)
        ids << h.line(QStringLiteral("P1"), QStringLiteral("可乐"), 10, at(16, 9, i), kWaiter, 1);
    const DbConfig config = h.t.config();
    std::atomic<int> paid{0};
    std::atomic<int> refused{0};
    std::atomic<int> settledLines{0};
    // Each desk opens its own connection from the shared config. A busy error is retried while
    // attempt is at most 5, so at most seven tries; any other error is rethrown.
    const auto desk = [&] {
        auto db = Db::open(config);
        FixedClock clock(at(16, 22));
        for (int attempt = 0;; ++attempt) {
            try {
                const SettleOutcome out =
                    settleCommissions(*db, clock,
                                      SettleRequest{false, kWaiter, ids, QStringLiteral("qiang-pass"),
                                                    QStringLiteral("Admin"), QStringLiteral("系统管理员")});
                if (out.ok) {
                    ++paid;
                    settledLines += int(out.settled.size());
                } else {
                    ++refused;
                }
                return;
            } catch (const DbError &e) {
                if (!e.isBusy() || attempt > 5)
                    throw;
            }
        }
    };
    // Both threads start before either is joined, so their settlements can overlap; the counters
    // are read only after both joins.
    std::thread one(desk);
    std::thread two(desk);
    one.join();
    two.join();
    QCOMPARE(paid.load(), 1);
    QCOMPARE(refused.load(), 1);
    QCOMPARE(settledLines.load(), 20);
    QCOMPARE(h.db.scalar(QStringLiteral("SELECT COUNT(*) FROM TcRecord")).toInt(), 1);
    QCOMPARE(h.db.scalar(QStringLiteral("SELECT tcje FROM TcRecord")).toDouble(), 20.0);
}

// The title keeps both table names as typed, separators included. The path built from it must
// still lie directly in the given folder, with no slash in the file name.
void QueriesTest::exportNameFromTablesStaysInFolder()
{
    // Table names are data: the title built from them never chooses the folder.
    const TableChangeFilter f{QStringLiteral("../../etc/A1"), QStringLiteral("B\\2:*?"), QDate(2026, 12, 1),
                              QDate(2026, 12, 16)};
    const QString title = tableChangesExportTitle(f);
    QVERIFY(title.startsWith(QStringLiteral("换台信息列表___../../etc/A1---->")));
    QVERIFY(title.endsWith(QStringLiteral("(2026-12-01---2026-12-16)")));
    // The folder is only compared as a path; nothing is written to it here.
    const QString dir = QStringLiteral("/tmp/lanvira-out");
    const QString path = exportFilePath(dir, title, QDate(2026, 12, 16));
    QCOMPARE(QFileInfo(path).absolutePath(), dir);
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("换台信息列表___")));
    QVERIFY(!QFileInfo(path).fileName().contains(QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(QueriesTest)
#include "test_queries.moc"
