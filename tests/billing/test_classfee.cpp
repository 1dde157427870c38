// Pricing stored play records on SQLite and PostgreSQL: reading the tariff, loading many
// records with a fixed number of statements, storing line fees, the board refresh and bills
// with linked play records.
#include "billing/classfee.h"
#include "billing/playloader.h"
#include "billing/tariffloader.h"
#include "billingfixtures.h"
#include "billingrows.h"
#include "testdb.h"
#include "venue/tariffrevision.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

using namespace lanvira::test::rows;

// The member class is left at the request's default; tests that need a card class set it
// afterwards.
ClassFeeRequest classRequest(const QString &className, const QString &playId, const QString &now)
{
    ClassFeeRequest r;
    r.className = className;
    r.plan = kPlan;
    r.tableClass = kTableClass;
    r.playId = playId;
    r.now = at(now);
    return r;
}

// A running table with one base line, goods and a service, for the board.
void addRunningTable(Db &db, int n)
{
    // Ids are zero-padded to three digits, so n = 4 gives P004 on T004. The text order of ids then
    // follows n, which the board test relies on when it reads records[3].
    const QString id = QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0'));
    addPlayRecord(db, id, QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0')), monday("10:00:00"));
    // Play runs 10:00-10:20, pauses, then runs again from 10:30. That gives 20 + 45 = 65 played
    // minutes at 11:15.
    addStretch(db, id, monday("10:00:00"), monday("10:20:00"));
    addStretch(db, id, monday("10:30:00"));
    addLine(db, id, kTableFee, 1, 2, monday("10:00:00"));
    // The cola count cycles from 1 to 4 with n; for n = 4 it is 1, worth 5.
    addLine(db, id, kCola, n % 4 + 1, 1, monday("10:05:00"));
    // The coach is booked at 10:10. At 11:15 its played minutes are 10 + 45 = 55, below its 60
    // free minutes, so it stays uncharged.
    addLine(db, id, kCoach, 1, 2, monday("10:10:00"));
}

} // namespace

class TestClassFee : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test slot runs once per database dialect row, and each one builds its own TestDb for
    // currentDialect().
    void initTestCase_data() { addDialectRows(); }
    void tariffIsReadInFourStatements();
    void tariffCacheReloads();
    void calcClassFeeStoresEveryLineOfTheClass();
    void brokenTariffStoresNothing();
    void unreadableTimesAreReported();
    void storedTimesReadAsTheSharedRule_data();
    void storedTimesReadAsTheSharedRule();
    void boardPricesManyRecordsWithFixedStatements();
    void billPricesLinkedRecordsFirst();
    void billChargesCarriedRecordsAtTheSettlingClass_data();
    void billChargesCarriedRecordsAtTheSettlingClass();
};

void TestClassFee::tariffIsReadInFourStatements()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    // This window's start time cannot be read. It sits under its own plan so the test can check
    // that it spoils only that key.
    addWindow(*t, QStringLiteral("坏方案"), kTableFee, kNoMemberClass, false, QStringLiteral("8 点"),
              QStringLiteral("23:59:59"), 30);
    int statements = 0;
    // loadTariff reports through the pointer how many statements it ran. The count is four however
    // many rows each table holds.
    const auto tariff = loadTariff(*t, &statements);
    QCOMPARE(statements, 4);
    QCOMPARE(tariff->itemCount(), 3);
    const TariffItem *coach = tariff->item(kCoach);
    QVERIFY(coach);
    QCOMPARE(coach->className, kServicesFeeClass);
    QCOMPARE(coach->freeMinutes, 60);
    QCOMPARE(coach->countUnit, 60.0);
    const FeeMode *mode = tariff->feeMode(kPlan, kTableFee, kNonMemberFeeMode);
    QVERIFY(mode);
    QCOMPARE(mode->feeUnit, 30);
    const WindowSet *gold = tariff->windows(kPlan, kTableClass, kTableFee, QStringLiteral("金卡"));
    QVERIFY(gold);
    QCOMPARE(gold->windows.size(), size_t(1));
    QVERIFY(gold->windows[0].isDiscount); // stored as -1
    // The end 23:59:59 is read as 86400, the end of the day, so the window covers the last second
    // too.
    QCOMPARE(gold->windows[0].end, 86400);
    QCOMPARE(gold->windows[0].rate(3), 0.5);
    QVERIFY(tariff->isHoliday(10, 1));
    QVERIFY(tariff->planHasWindows(kPlan));
    // The unreadable window is kept as an error of its own key only.
    QCOMPARE(tariff->problems().size(), 1);
    // windows() still returns an entry for the unreadable key, carrying its error.
    QVERIFY(
        !tariff->windows(QStringLiteral("坏方案"), kTableClass, kTableFee, kNoMemberClass)->error.isEmpty());
}

void TestClassFee::tariffCacheReloads()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    // The large maximum age means only invalidate or reload makes this cache read the database
    // again.
    TariffCache cache(3600 * 1000);
    int statements = 0;
    QCOMPARE(cache.get(*t, &statements)->item(kCola)->fee, 5.0);
    QCOMPARE(cache.get(*t, &statements)->item(kCola)->fee, 5.0);
    // Statements are counted only while loading, so a total that stays at 4 shows the second get
    // reused the tariff.
    QCOMPARE(statements, 4); // the second get reused the tariff
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Fee = 6 WHERE CM_Name = :v1"), {kCola});
    // A direct change to the database is not seen while the cached tariff is within its age.
    QCOMPARE(cache.get(*t)->item(kCola)->fee, 5.0);
    cache.invalidate();
    QCOMPARE(cache.get(*t)->item(kCola)->fee, 6.0);
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Fee = 7 WHERE CM_Name = :v1"), {kCola});
    // reload reads the database again at once, with no invalidate needed first.
    QCOMPARE(cache.reload(*t)->item(kCola)->fee, 7.0);
    // A maximum age of 0 makes the cached tariff stale once any time has passed, which qWait(2)
    // ensures.
    TariffCache shortLived(0);
    shortLived.get(*t);
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Fee = 8 WHERE CM_Name = :v1"), {kCola});
    QTest::qWait(2);
    QCOMPARE(shortLived.get(*t)->item(kCola)->fee, 8.0); // older than its maximum age

    // Money is charged at the tariff as saved: current() follows the tariff revision, however
    // young the cached tariff is.
    QCOMPARE(cache.current(*t)->item(kCola)->fee, 8.0);
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Fee = 9 WHERE CM_Name = :v1"), {kCola});
    QCOMPARE(cache.current(*t)->item(kCola)->fee, 8.0); // saved around the editors: not announced
    raiseTariffRevision(*t);
    // Raising the revision makes current() load again, and get() then returns that new tariff as
    // well.
    QCOMPARE(cache.current(*t)->item(kCola)->fee, 9.0);
    QCOMPARE(cache.get(*t)->item(kCola)->fee, 9.0);
}

void TestClassFee::calcClassFeeStoresEveryLineOfTheClass()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    addPlayRecord(*t, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"));
    addStretch(*t, QStringLiteral("P1"), monday("10:00:00"));
    // The table fee line carries a stale 1.5 that the base calculation must overwrite.
    const qint64 table = addLine(*t, QStringLiteral("P1"), kTableFee, 1, 2, monday("10:00:00"), 1, 1.5);
    const qint64 cola = addLine(*t, QStringLiteral("P1"), kCola, 3, 1, monday("10:05:00"));
    // A returned line, state -1, with fee 99 must be skipped and left as stored.
    const qint64 returned = addLine(*t, QStringLiteral("P1"), kCola, 1, 1, monday("10:06:00"), -1, 99.0);
    const qint64 coach = addLine(*t, QStringLiteral("P1"), kCoach, 1, 2, monday("10:30:00"), 1, 12.0);
    // Lines of other bills carried to this one: one counts, the returned one does not.
    addLine(*t, QStringLiteral("P0"), kCola, 1, 1, monday("09:00:00"), 2, 4.5, QStringLiteral("P1"));
    addLine(*t, QStringLiteral("P0"), kCola, 1, 1, monday("09:00:00"), -1, 100.0, QStringLiteral("P1"));
    const auto tariff = loadTariff(*t);

    // Only lines of the requested class are priced and stored. Play from 10:00 to 11:15 is 75
    // minutes, rounded up to three 30-minute units: 90 minutes at 60 per 60. That leaves 15
    // minutes before a fourth unit.
    const ClassFee base = calcClassFee(*t, *tariff, classRequest(kBaseFeeClass, "P1", monday("11:15:00")));
    QVERIFY2(base.ok, qPrintable(base.error));
    QCOMPARE(base.total, 90.0); // 75 minutes in 30-minute units
    QCOMPARE(base.minutesToNextUnit, 15);
    QCOMPARE(storedFee(*t, table).toDouble(), 90.0);
    QVERIFY(storedFee(*t, cola).isNull()); // another class: untouched

    const ClassFee goods = calcClassFee(*t, *tariff, classRequest(kGoodsFeeClass, "P1", monday("11:15:00")));
    QVERIFY2(goods.ok, qPrintable(goods.error));
    QCOMPARE(goods.ownTotal, 15.0);
    // The own lines are 3 colas at 5, giving 15. The total adds the carried line's stored 4.5 as
    // it stands, giving 19.5, while the returned carried line's 100 is left out.
    QCOMPARE(goods.total, 19.5);
    QCOMPARE(storedFee(*t, cola).toDouble(), 15.0);
    QCOMPARE(storedFee(*t, returned).toDouble(), 99.0);

    // 45 of 60 free minutes: not charged, and the stale fee no longer stands.
    const ClassFee services =
        calcClassFee(*t, *tariff, classRequest(kServicesFeeClass, "P1", monday("11:15:00")));
    QVERIFY2(services.ok, qPrintable(services.error));
    QCOMPARE(services.lines.size(), size_t(1));
    QVERIFY(!services.lines[0].charged);
    QCOMPARE(storedFee(*t, coach).toDouble(), 0.0);
    const ClassFee later =
        calcClassFee(*t, *tariff, classRequest(kServicesFeeClass, "P1", monday("11:45:00")));
    // At 11:45 the coach has 75 minutes since 10:30, past the free 60. All 75 minutes are then
    // charged at 60 per 60 minutes.
    QCOMPARE(later.total, 75.0);
    QCOMPARE(storedFee(*t, coach).toDouble(), 75.0);

    // A member's class.
    ClassFeeRequest gold = classRequest(kBaseFeeClass, "P1", monday("11:15:00"));
    gold.memberClass = QStringLiteral("金卡");
    // The 金卡 window's rate of 0.5 halves the 90.
    QCOMPARE(calcClassFee(*t, *tariff, gold).total, 45.0);
}

void TestClassFee::brokenTariffStoresNothing()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    // A count unit of 0 makes the table fee impossible to price.
    t->execute(QStringLiteral("UPDATE Consumer SET CM_CountUnit = 0 WHERE CM_Name = :v1"), {kTableFee});
    addPlayRecord(*t, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"));
    addStretch(*t, QStringLiteral("P1"), monday("10:00:00"));
    const qint64 table = addLine(*t, QStringLiteral("P1"), kTableFee, 1, 2, monday("10:00:00"), 1, 12.5);
    const auto tariff = loadTariff(*t);
    const ClassFee base = calcClassFee(*t, *tariff, classRequest(kBaseFeeClass, "P1", monday("11:00:00")));
    QVERIFY(!base.ok);
    // The error names the item, and the stale 12.5 stays stored.
    QVERIFY2(base.error.contains(kTableFee), qPrintable(base.error));
    QCOMPARE(storedFee(*t, table).toDouble(), 12.5);

    // The board also marks the record failed and writes nothing for it.
    const BoardPricing board = priceOpenPlayRecords(*t, *tariff, 2, at(monday("11:00:00")), true);
    QCOMPARE(board.records.size(), size_t(1));
    QVERIFY(!board.records[0].ok);
    QCOMPARE(board.linesStored, 0);
    QCOMPARE(storedFee(*t, table).toDouble(), 12.5);
}

void TestClassFee::unreadableTimesAreReported()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    addPlayRecord(*t, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"));
    // A stretch start that is not a readable time.
    addStretch(*t, QStringLiteral("P1"), QStringLiteral("昨天"));
    addRunningTable(*t, 2);
    const std::vector<LoadedPlayRecord> loaded =
        loadPlayRecords(*t, {QStringLiteral("P1"), QStringLiteral("P002")});
    QCOMPARE(loaded.size(), size_t(2));
    // Loading still returns both records in the order asked, and the failing one's error quotes
    // the unreadable text.
    QVERIFY(loaded[0].error.contains(QStringLiteral("昨天")));
    QVERIFY(loaded[1].error.isEmpty());
    const auto tariff = loadTariff(*t);
    const BoardPricing board = priceOpenPlayRecords(*t, *tariff, 2, at(monday("11:00:00")), true);
    QCOMPARE(board.records.size(), size_t(2));
    for (const PlayRecordFees &r : board.records)
        QCOMPARE(r.ok, r.header.playId != QLatin1String("P1"));
}

void TestClassFee::storedTimesReadAsTheSharedRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "2026-06-01 10:00:00";
    QTest::newRow("leap day") << "2024-02-29 23:59:59";
    QTest::newRow("last century") << "1999-12-31 00:00:01";
    QTest::newRow("blanks around") << " 2026-06-01 10:00:00 ";
    QTest::newRow("date only") << "2026-06-01";
    QTest::newRow("no such day") << "2026-02-29 10:00:00";
    QTest::newRow("hour 24") << "2026-06-01 24:00:00";
    QTest::newRow("T between") << "2026-06-01T10:00:00";
    QTest::newRow("letters") << "2026-06-0a 10:00:00";
}

void TestClassFee::storedTimesReadAsTheSharedRule()
{
    QFETCH(QString, text);
    TestDb t(currentDialect(), Content::Schema);
    // Only a stretch is inserted, with no play record; loadPlayInputs is asked for P1's stretches
    // by id.
    addStretch(*t, QStringLiteral("P1"), text, monday("10:00:00"));
    const QHash<QString, LoadedPlayRecord> loaded = loadPlayInputs(*t, {QStringLiteral("P1")});
    const LoadedPlayRecord &r = loaded[QStringLiteral("P1")];
    const std::optional<qint64> expected = civilSeconds(text);
    QCOMPARE(r.error.isEmpty(), expected.has_value());
    if (expected) {
        QCOMPARE(r.input.stretches.size(), size_t(1));
        QCOMPARE(r.input.stretches[0].start, *expected);
    }
}

void TestClassFee::boardPricesManyRecordsWithFixedStatements()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    const auto tariff = loadTariff(*t);
    const qint64 now = at(monday("11:15:00"));

    addRunningTable(*t, 1);
    // With storing off, one record gives the statement count that must not grow with the number of
    // records.
    const int few = priceOpenPlayRecords(*t, *tariff, 2, now, false).statements;
    for (int n = 2; n <= 25; ++n)
        addRunningTable(*t, n);
    // A settled record is not on the board.
    addPlayRecord(*t, QStringLiteral("P900"), QStringLiteral("T900"), monday("09:00:00"), 1);
    addLine(*t, QStringLiteral("P900"), kCola, 1, 1, monday("09:00:00"), 2, 5.0);

    const BoardPricing board = priceOpenPlayRecords(*t, *tariff, 2, now, true);
    // The 25 running tables, without P900.
    QCOMPARE(board.records.size(), size_t(25));
    QCOMPARE(board.statements - 4, few); // the lock and one UPDATE between BEGIN and COMMIT
    // Three lines per record, each stored for the first time.
    QCOMPARE(board.linesStored, 25 * 3);
    for (const PlayRecordFees &r : board.records) {
        QVERIFY2(r.ok, qPrintable(r.error));
        // Play 10:00-10:20 and 10:30-11:15: 65 minutes, billed as 90 in 30-minute units.
        QCOMPARE(r.byClass(kBaseFeeClass).total, 90.0);
        // 65 played minutes fall within three 30-minute units ending at 90, so 25 minutes remain.
        QCOMPARE(r.minutesToNextUnit(), 25);
        QVERIFY(!r.byClass(kServicesFeeClass).lines.at(0).charged);
    }
    QCOMPARE(board.records[3].header.playId, QStringLiteral("P004"));
    QCOMPARE(board.records[3].byClass(kGoodsFeeClass).total, 5.0);
    // P004 has one cola (4 % 4 + 1), so its total is 90 + 5, with the coach still free.
    QCOMPARE(board.records[3].total, 95.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT sum(P_ssFee) FROM TableConsumerDetail WHERE CM_Name = :v1"),
                       {kTableFee})
                 .toDouble(),
             25 * 90.0);

    // A fee worked out while the record was open is not stored once it has been checked out.
    const qint64 p1Table =
        t->scalar(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail WHERE P_ID = 'P001' AND "
                                 "CM_Name = :v1"),
                  {kTableFee})
            .toLongLong();
    // Setting P001 settled makes setLineFees ignore its line. Reopening lets 120 through. The fee
    // is then set back to 90 so the next board run finds nothing to change.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = 'P001'"));
    setLineFees(*t, {{p1Table, 120.0}});
    QCOMPARE(storedFee(*t, p1Table).toDouble(), 90.0);
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 0 WHERE P_ID = 'P001'"));
    setLineFees(*t, {{p1Table, 120.0}});
    QCOMPARE(storedFee(*t, p1Table).toDouble(), 120.0);
    setLineFees(*t, {{p1Table, 90.0}});

    // Nothing changed since: nothing is written.
    const BoardPricing again = priceOpenPlayRecords(*t, *tariff, 2, now, true);
    QCOMPARE(again.linesStored, 0);
    // With no fee to change, storing adds no statements at all, not even the lock or the
    // transaction.
    QCOMPARE(again.statements, few);
}

void TestClassFee::billPricesLinkedRecordsFirst()
{
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    // P1 played 10:00-10:45 on T1, then moved to T2 as P2 (10:45 on); P1's lines were carried
    // to P2 with the stale fees the change of table left on them.
    addPlayRecord(*t, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"), 3, QStringLiteral("无"),
                  QStringLiteral("P2"));
    addStretch(*t, QStringLiteral("P1"), monday("10:00:00"), monday("10:45:00"));
    const qint64 oldTable =
        addLine(*t, QStringLiteral("P1"), kTableFee, 1, 2, monday("10:00:00"), 2, 1.0, QStringLiteral("P2"));
    const qint64 oldCola =
        addLine(*t, QStringLiteral("P1"), kCola, 2, 1, monday("10:10:00"), 2, 1.0, QStringLiteral("P2"));
    // This change record and its time of 10:45 are what price P1's minutes under the changed-table
    // formula checked below.
    t->execute(
        QStringLiteral("INSERT INTO ChangeTableRecord (P_oldid, P_NewId, OldTable, NewTable, ChangeTime, "
                       "ChangeType) VALUES ('P1', 'P2', 'T1', 'T2', :v1, '不同类桌台计时消费换台')"),
        {monday("10:45:00")});
    // A table merged into P1 before it moved: carried on to P2 as well.
    addPlayRecord(*t, QStringLiteral("P0"), QStringLiteral("T0"), monday("09:30:00"), 3, QStringLiteral("无"),
                  QStringLiteral("P1"));
    addStretch(*t, QStringLiteral("P0"), monday("09:30:00"), monday("10:00:00"));
    const qint64 mergedCola =
        addLine(*t, QStringLiteral("P0"), kCola, 1, 1, monday("09:40:00"), 2, 0.0, QStringLiteral("P2"));
    addPlayRecord(*t, QStringLiteral("P2"), QStringLiteral("T2"), monday("10:45:00"));
    addStretch(*t, QStringLiteral("P2"), monday("10:45:00"));
    const qint64 newTable = addLine(*t, QStringLiteral("P2"), kTableFee, 1, 2, monday("10:45:00"));

    const auto tariff = loadTariff(*t);
    BillRequest bill;
    bill.playId = QStringLiteral("P2");
    bill.plan = kPlan;
    bill.now = at(monday("11:30:00"));
    // Linked records come before the bill's own: P0, which led into P1, then P1, then P2.
    const BillPricing priced = calcBillFees(*t, *tariff, bill);
    QVERIFY(priced.ok);
    const std::vector<PlayRecordFees> &fees = priced.records;
    QCOMPARE(fees.size(), size_t(3));
    QCOMPARE(fees[0].header.playId, QStringLiteral("P0"));
    QCOMPARE(fees[1].header.playId, QStringLiteral("P1"));
    QCOMPARE(fees[2].header.playId, QStringLiteral("P2"));
    for (const PlayRecordFees &f : fees)
        QVERIFY2(f.ok, qPrintable(f.error));

    // Pricing reads only: the stale fees are still stored.
    QCOMPARE(storedFee(*t, oldTable).toDouble(), 1.0);
    QCOMPARE(storedFee(*t, mergedCola).toDouble(), 0.0);
    QVERIFY(storedFee(*t, newTable).isNull());

    // P2 adds the fresh fees of the carried lines: its own 60 (45 minutes) + 52.5, where P1
    // left by the change has 45 minutes under the changed-table formula,
    // 30 + 30 - 15 x (1 - 15/30) = 52.5, not the 60 of ordinary rounding; goods 10 + 5.
    QCOMPARE(fees[2].byClass(kBaseFeeClass).total, 112.5);
    QCOMPARE(fees[2].byClass(kGoodsFeeClass).total, 15.0);
    QCOMPARE(fees[2].total, 127.5);
    // lineFees holds each line's fresh fee by TCD_ID, in the form setLineFees takes.
    const QHash<qint64, double> lineFees(priced.lineFees.begin(), priced.lineFees.end());
    QCOMPARE(lineFees.value(oldTable), 52.5);
    QCOMPARE(lineFees.value(oldCola), 10.0);
    QCOMPARE(lineFees.value(mergedCola), 5.0);
    // P2's own play from 10:45 to 11:30 is 45 minutes, two 30-minute units, so 60.
    QCOMPARE(lineFees.value(newTable), 60.0);

    // Stored while P2 is open: the carried lines too, their bill being open.
    setLineFees(*t, priced.lineFees);
    QCOMPARE(storedFee(*t, oldTable).toDouble(), 52.5);
    QCOMPARE(storedFee(*t, oldCola).toDouble(), 10.0);
    QCOMPARE(storedFee(*t, mergedCola).toDouble(), 5.0);
    QCOMPARE(storedFee(*t, newTable).toDouble(), 60.0);

    // Once P2 is settled nothing of its bill changes any more.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = 'P2'"));
    std::vector<std::pair<qint64, double>> later;
    for (const auto &[id, fee] : priced.lineFees)
        later.emplace_back(id, fee + 1);
    setLineFees(*t, later);
    QCOMPARE(storedFee(*t, oldTable).toDouble(), 52.5);
    QCOMPARE(storedFee(*t, mergedCola).toDouble(), 5.0);
    QCOMPARE(storedFee(*t, newTable).toDouble(), 60.0);
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 0 WHERE P_ID = 'P2'"));

    // A broken tariff fails the bill.
    t->execute(QStringLiteral("UPDATE Consumer SET CM_CountUnit = 0 WHERE CM_Name = :v1"), {kCola});
    const BillPricing broken = calcBillFees(*t, *loadTariff(*t), bill);
    QVERIFY(!broken.ok);
    // The failed record is the last one, P2, which holds the carried cola lines.
    QVERIFY(!broken.records.back().ok);
}

void TestClassFee::billChargesCarriedRecordsAtTheSettlingClass_data()
{
    QTest::addColumn<QString>("settling");   // member class of the receiving record
    QTest::addColumn<QString>("merged");     // member class the merged table was opened with
    QTest::addColumn<double>("mergedTotal"); // its hour of play at the settling class's price
    QTest::addColumn<double>("billTotal");
    // 台费 60 an hour, 金卡 pays half.
    QTest::newRow("card holder settles a table without card") << "金卡" << "无" << 30.0 << 60.0;
    QTest::newRow("guest without card settles a card table") << "无" << "金卡" << 60.0 << 120.0;
    QTest::newRow("same class") << "金卡" << "金卡" << 30.0 << 60.0;
}

void TestClassFee::billChargesCarriedRecordsAtTheSettlingClass()
{
    QFETCH(QString, settling);
    QFETCH(QString, merged);
    QFETCH(double, mergedTotal);
    QFETCH(double, billTotal);
    TestDb t(currentDialect(), Content::Schema);
    seedTariff(*t);
    // P0 played 10:00-11:00 and was merged into P1 at 11:00; P1 runs from 10:00.
    addPlayRecord(*t, QStringLiteral("P0"), QStringLiteral("T0"), monday("10:00:00"), 1, merged,
                  QStringLiteral("P1"));
    addStretch(*t, QStringLiteral("P0"), monday("10:00:00"), monday("11:00:00"));
    // The merged table's line has fee 0 and is carried to P1.
    const qint64 mergedTable =
        addLine(*t, QStringLiteral("P0"), kTableFee, 1, 2, monday("10:00:00"), 2, 0.0, QStringLiteral("P1"));
    addPlayRecord(*t, QStringLiteral("P1"), QStringLiteral("T1"), monday("10:00:00"), 0, settling);
    addStretch(*t, QStringLiteral("P1"), monday("10:00:00"));
    addLine(*t, QStringLiteral("P1"), kTableFee, 1, 2, monday("10:00:00"));

    BillRequest bill;
    bill.playId = QStringLiteral("P1");
    bill.plan = kPlan;
    bill.now = at(monday("11:00:00"));
    const BillPricing priced = calcBillFees(*t, *loadTariff(*t), bill);
    QVERIFY(priced.ok);
    QCOMPARE(priced.records.size(), size_t(2));
    QCOMPARE(priced.records[0].header.playId, QStringLiteral("P0"));
    // The merged record is priced under the settling record's member class, whatever class it was
    // opened with.
    QCOMPARE(priced.records[0].header.memberClass, settling);
    QCOMPARE(priced.records[0].total, mergedTotal);
    const QHash<qint64, double> lineFees(priced.lineFees.begin(), priced.lineFees.end());
    QCOMPARE(lineFees.value(mergedTable), mergedTotal);
    // P1's total is the merged record's fee plus its own hour.
    QCOMPARE(priced.records[1].total, billTotal);
}

QTEST_MAIN(TestClassFee)
#include "test_classfee.moc"
