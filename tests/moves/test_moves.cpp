// Merged bills on both engines: a merge of a merge points every bill at the one that is
// checked out, a cancel detaches one table and leaves the others, returned lines stay
// returned, a paused table comes back paused, the played minutes come from the stretches,
// a lamp failure changes nothing, the deposit goes with the bill, and the state checks.
#include "checkout/bill.h"
#include "checkout/receipt.h"
#include "checkoutfixture.h"
#include "data/parameters.h"
#include "moves/merge.h"
#include "moves/move.h"
#include "tables/tablestate.h"
#include "tables/timing.h"
#include "testdb.h"

using namespace lanvira;
using namespace lanvira::test;

namespace {

// The names are chosen so the merge chain reads C into A, then A into B. The operator name is
// passed to every service and parameter write.
const QString kC = QStringLiteral("1号台");
const QString kA = QStringLiteral("2号台");
const QString kB = QStringLiteral("3号台");
const QString kOp = QStringLiteral("Admin");

// Returns the table's state and lamp state as one text, such as "1|1" for busy with the lamp on. A
// missing table gives an empty string.
QString tableRow(Db &db, const QString &table)
{
    return rowTexts(db, QStringLiteral("SELECT T_CurrentState, T_LightState FROM TableInf WHERE T_Name = :v1"), {table})
        .value(0);
}

// Returns state, parent bill id, end time and total played minutes of one bill as one text, such
// as "1|<parent>|<end>|40".
QString playRow(Db &db, const QString &playId)
{
    return rowTexts(db,
                    QStringLiteral("SELECT P_State, p_parentid, P_EndTime, P_TotalPlayTime FROM PlayRecord WHERE "
                                   "P_ID = :v1"),
                    {playId})
        .value(0);
}

// Returns the bill's non-base-fee lines in insertion order, each as name, state, end time and
// parent id. This shows how merges and unmerges rewrite each line.
QStringList lineRows(Db &db, const QString &playId)
{
    return rowTexts(db,
                    QStringLiteral("SELECT CM_Name, p_state, p_EndTime, p_parentid FROM TableConsumerDetail WHERE "
                                   "P_ID = :v1 AND P_ISBaseFee = 0 ORDER BY TCD_ID"),
                    {playId});
}

// Returns the timing stretches in start order, each as start, end and memo. A stretch still
// running shows "0" for both end and memo.
QStringList stretches(Db &db, const QString &playId)
{
    return rowTexts(db,
                    QStringLiteral("SELECT P_StartTime, P_EndTime, P_Memo FROM TimeRecord WHERE P_ID = :v1 ORDER BY "
                                   "P_StartTime"),
                    {playId});
}

// Adds a returned line (state -1, count 1, fee 0) with its table name copied from the bill's own
// row. The tests use it to show that returned lines stay returned through merges and changes.
void returnedLine(Db &db, const QString &playId, const QString &goods, const QDateTime &when)
{
    db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, p_EndTime, P_Fee, P_ISBaseFee, p_state) SELECT P_ID, T_Name, :v1, 1, 1, "
                              ":v2, :v3, 0, 0, -1 FROM PlayRecord WHERE P_ID = :v4"),
               {goods, dateTimeText(when), dateTimeText(when), playId});
}

// Gives the stored text form of a time today, so expected rows can be compared with the text
// columns.
QString ts(int h, int m)
{
    return dateTimeText(at(h, m));
}

} // namespace

class TestMoves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Adds one global data row per database dialect, so every test below runs once on each engine.
    void initTestCase_data() { addDialectRows(); }
    void mergeChainAndCancel_data();
    void mergeChainAndCancel();
    void pausedTableComesBackPaused();
    void lampFailureChangesNothing();
    void depositGoesWithTheBill();
    void refusals();
    void sameClassChangeKeepsTheBill();
    void timedChange();
    void packageChange();
    void moveRefusals_data();
    void moveRefusals();
    void twoDesksOntoOneTarget();
    void targetLampFailureRelightsTheOld_data();
    void targetLampFailureRelightsTheOld();
    void receiptOfAMovedAndMergedBill();
};

void TestMoves::mergeChainAndCancel_data()
{
    QTest::addColumn<QString>("lampSetting");
    QTest::newRow("lamps switched") << QStringLiteral("1");
    QTest::newRow("lamps not switched") << QStringLiteral("0");
}

// Runs once with lamp switching enabled and once with it disabled. The bill rows must come out the
// same either way; only `lampSwitched` differs. C opens at 20:00, A at 20:10 and B at 20:20. The
// lamp states are set directly so both rows start with all three lamps on.
void TestMoves::mergeChainAndCancel()
{
    QFETCH(QString, lampSetting);
    const bool lamps = lampSetting == QStringLiteral("1");
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, lampSetting);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0));
    const QString a = desk.open(kA, at(20, 10));
    const QString b = desk.open(kB, at(20, 20));
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 1 WHERE T_Name IN (:v1, :v2, :v3)"), {kC, kA, kB});
    desk.order(c, QStringLiteral("可乐"), 2, at(20, 5));
    returnedLine(*t, c, QStringLiteral("可乐"), at(20, 6));
    desk.order(a, QStringLiteral("可乐"), 1, at(20, 15));
    // A service of A that ended before the merges.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, p_EndTime, P_Fee, P_ISBaseFee, p_state) VALUES (:v1, :v2, '可乐', 1, 2, "
                              ":v3, :v4, 0, 0, 3)"),
               {a, kA, ts(20, 12), ts(20, 20)});
    // A finished service on A, with state 3 and an end of 20:20. It must keep that state and end
    // when A is later detached.
    MergeService service(*t, clock, &desk.lamps, &desk.notifier);

    // Merge candidates for C are the other busy tables: never C itself, and never the idle 4号台.
    const QStringList candidates = mergeCandidates(*t, kC);
    QVERIFY(!candidates.contains(kC));
    QVERIFY(candidates.contains(kA) && candidates.contains(kB));
    QVERIFY(!candidates.contains(QStringLiteral("4号台"))); // idle

    // C's own amount is read at 20:40 before the merge. The receiving bill's merged fees must
    // equal it.
    const double cOwn = desk.bill(c, at(20, 40)).amountDue;
    clock.set(at(20, 40));
    const MergeOutcome first = service.mergeAndWait({kC, kA, kOp});
    QVERIFY2(first.ok, qPrintable(first.message));
    QCOMPARE(first.lampSwitched, lamps);
    // The merge at 20:40 closes C under A. The total is 40, the minutes from 20:00 to 20:40.
    QCOMPARE(playRow(*t, c), QStringLiteral("1|%1|%2|40").arg(a, ts(20, 40)));
    QCOMPARE(tableRow(*t, kC), QStringLiteral("0|0"));
    // The ordered line takes state 2 and the merge time as its end. The returned line keeps -1 and
    // its own 20:06 end. Both now point at A.
    QCOMPARE(lineRows(*t, c), (QStringList{QStringLiteral("可乐|2|%1|%2").arg(ts(20, 40), a),
                                           QStringLiteral("可乐|-1|%1|%2").arg(ts(20, 6), a)}));
    // C's single running stretch is closed at the merge time with a merge memo.
    QCOMPARE(stretches(*t, c), QStringList{QStringLiteral("%1|%2|并单").arg(ts(20, 0), ts(20, 40))});
    QVERIFY(!mergeCandidates(*t, kA).contains(kC));
    // The receiving table's checkout charges C what C played under its own class.
    const CheckoutBill withC = desk.bill(a, at(20, 40));
    QCOMPARE(withC.mergedCount, 1);
    QCOMPARE(withC.mergedFees, cOwn);

    // A, holding C, goes into B: both point straight at B; C keeps its own minutes.
    clock.set(at(21, 0));
    QVERIFY(service.mergeAndWait({kA, kB, kOp}).ok);
    // Merging A into B moves C's parent straight to B and updates C's end to 21:00. C's minutes
    // stay 40, while A gets 50 (20:10 to 21:00).
    QCOMPARE(playRow(*t, c), QStringLiteral("1|%1|%2|40").arg(b, ts(21, 0)));
    QCOMPARE(playRow(*t, a), QStringLiteral("1|%1|%2|50").arg(b, ts(21, 0)));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID IN (:v1, :v2) AND "
                                      "p_parentid <> :v3"),
                   {a, c, b}),
             0);
    // The order of `mergedTables` is not fixed, so the list is sorted before comparing.
    QStringList merged = mergedTables(*t, b);
    merged.sort();
    QCOMPARE(merged, (QStringList{kC, kA}));

    // Cancelling A gives A back running from where it was; C stays with B.
    clock.set(at(21, 10));
    const MergeOutcome cancel = service.unmergeAndWait({kB, kA, kOp});
    QVERIFY2(cancel.ok, qPrintable(cancel.message));
    // After the cancel at 21:10, A's bill is running again: no parent, no end, and the total reset
    // to 0.
    QCOMPARE(playRow(*t, a), QStringLiteral("0|0||0"));
    QCOMPARE(tableRow(*t, kA), QStringLiteral("1|1"));
    // The ordered line returns to state 1 with no end. The service that ended before the merges
    // keeps state 3 and its 20:20 end.
    QCOMPARE(lineRows(*t, a), (QStringList{QStringLiteral("可乐|1||0"), QStringLiteral("可乐|3|%1|0").arg(ts(20, 20))}));
    // The stretch from 20:10 is open again. Because minutes come from stretches, the time A spent
    // merged counts as played.
    QCOMPARE(stretches(*t, a), QStringList{QStringLiteral("%1|0|0").arg(ts(20, 10))});
    QCOMPARE(mergedTables(*t, b), QStringList{kC});
    QCOMPARE(playRow(*t, c), QStringLiteral("1|%1|%2|40").arg(b, ts(21, 0)));
    // Exactly one log entry records this cancel, naming both tables.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("从桌台 3号台中取消并入的 2号台")}),
             1);

    // C is opened again for new guests: its old bill can no longer be detached.
    desk.open(kC, at(21, 20));
    const MergeOutcome refused = service.unmergeAndWait({kB, kC, kOp});
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, mergemsg::ReopenedAfterMerge);
    QCOMPARE(playRow(*t, c), QStringLiteral("1|%1|%2|40").arg(b, ts(21, 0)));
}

void TestMoves::pausedTableComesBackPaused()
{
    // The lamp parameters make paused tables keep their lamps on, which decides `lampSwitched` at
    // the end.
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    writeParameter(*t, kOp, param::LampOffOnPause, QStringLiteral("否"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString a = desk.open(kA, at(20, 0));
    const QString b = desk.open(kB, at(20, 0));
    TimingService timing(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    // Stops A's timing at 20:30. Its only stretch then carries the pause memo.
    QVERIFY(timing.runAndWait({kA, a, false, false, kOp}).ok);
    MergeService service(*t, clock, &desk.lamps, &desk.notifier);

    // Played minutes come from the stretches: the pause does not count.
    clock.set(at(21, 0));
    QVERIFY(service.mergeAndWait({kA, kB, kOp}).ok);
    // The total is 30, not 60: only the stretch from 20:00 to 20:30 counts, even though the merge
    // happens at 21:00.
    QCOMPARE(playRow(*t, a), QStringLiteral("1|%1|%2|30").arg(b, ts(21, 0)));
    const QStringList pausedStretch{QStringLiteral("%1|%2|暂停").arg(ts(20, 0), ts(20, 30))};
    QCOMPARE(stretches(*t, a), pausedStretch);

    clock.set(at(21, 10));
    const MergeOutcome back = service.unmergeAndWait({kB, kA, kOp});
    QVERIFY2(back.ok, qPrintable(back.message));
    // State 2 means the table comes back paused, with its lamp on.
    QCOMPARE(tableRow(*t, kA), QStringLiteral("2|1"));
    QCOMPARE(playRow(*t, a), QStringLiteral("0|0||0"));
    // No stretch is reopened or added, because a paused table runs no time.
    QCOMPARE(stretches(*t, a), pausedStretch); // nothing runs while paused
    // Paused lamps stay on here, so the lamp was switched on again.
    QVERIFY(back.lampSwitched);
}

void TestMoves::lampFailureChangesNothing()
{
    // The lamp make is changed only after both tables are open, so opening succeeds and only the
    // merge meets the failing switch.
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString a = desk.open(kA, at(20, 0));
    desk.open(kB, at(20, 0));
    // A controller make the switch does not know: every switch fails.
    writeParameter(*t, kOp, param::LampMake, QStringLiteral("0"));
    // The snapshots are taken just before the merge. Any row the failed merge wrote or left
    // changed would show in the comparisons below.
    const QStringList tables = rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No"));
    const QStringList plays = rowTexts(*t, QStringLiteral("SELECT * FROM PlayRecord ORDER BY P_ID"));
    const QStringList lines = rowTexts(*t, QStringLiteral("SELECT * FROM TableConsumerDetail ORDER BY TCD_ID"));
    MergeService service(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    const MergeOutcome out = service.mergeAndWait({kA, kB, kOp});
    QVERIFY(!out.ok);
    // The message is checked with `endsWith`, so only its final text is fixed.
    QVERIFY2(out.message.endsWith(mergemsg::MergeLampFailed), qPrintable(out.message));
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No")), tables);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM PlayRecord ORDER BY P_ID")), plays);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM TableConsumerDetail ORDER BY TCD_ID")), lines);
    // A's stretch from 20:00 is still running. The merge did not close it.
    QCOMPARE(stretches(*t, a), QStringList{QStringLiteral("%1|0|0").arg(ts(20, 0))});
}

void TestMoves::depositGoesWithTheBill()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("0"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // Deposits are 50 on A, 100 on B and 30 on C.
    const QString a = desk.open(kA, at(20, 0), QString(), QStringLiteral("50"));
    const QString b = desk.open(kB, at(20, 0), QString(), QStringLiteral("100"));
    const QString c = desk.open(kC, at(20, 0), QString(), QStringLiteral("30"));
    MergeService service(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    QVERIFY(service.mergeAndWait({kA, kB, kOp}).ok); // onto a bill with its own deposit
    // The receiving bill holds the sum: 100 + 50 = 150.
    QCOMPARE(readDeposit(*t, b).amount, 150.0);
    QVERIFY(service.mergeAndWait({kB, kC, kOp}).ok); // the receiving bill's one deposit grows
    // The chain carries A's deposit along with B's: 150 + 30 = 180 on C.
    QCOMPARE(readDeposit(*t, c).amount, 180.0);
    // Nothing is left open on the merged bills.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM WarningRecord WHERE p_id IN (:v1, :v2) AND WR_state = 0"),
                   {a, b}),
             0);
}

void TestMoves::refusals()
{
    // The checks run in an order where each one meets only its own cause. Goods that are not
    // issued are added last, so the earlier checks are not refused for that reason.
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("0"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString a = desk.open(kA, at(20, 0));
    const QString b = desk.open(kB, at(20, 0));
    MergeService service(*t, clock, &desk.lamps, &desk.notifier);
    // C is never opened here, so it is idle as a source. As a target (two checks below), it has no
    // bill.
    QCOMPARE(service.mergeAndWait({kC, kB, kOp}).message, mergemsg::TableIdle);
    QCOMPARE(service.mergeAndWait({kA, QString(), kOp}).message, mergemsg::NoTarget);
    QCOMPARE(service.mergeAndWait({kA, kA, kOp}).message, mergemsg::NoTarget);
    QCOMPARE(service.mergeAndWait({kA, kC, kOp}).message, mergemsg::NoTargetBill);
    QCOMPARE(service.unmergeAndWait({kB, kA, kOp}).message, mergemsg::NothingMerged);
    // A line with state 0 stands for goods not yet issued. Its presence blocks the merge.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state) VALUES (:v1, :v2, :v3, 1, 1, :v4, 0, 0, 0)"),
               {a, kA, QStringLiteral("可乐"), ts(20, 5)});
    QCOMPARE(service.mergeAndWait({kA, kB, kOp}).message, mergemsg::GoodsNotIssued);
    // The refused merge leaves A's bill in state 0 and its table in state 1.
    QCOMPARE(playRow(*t, a).section(QLatin1Char('|'), 0, 0), QStringLiteral("0"));
    QCOMPARE(tableRow(*t, kA).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    Q_UNUSED(b);
}

namespace {

MoveRequest moveOf(const QString &from, const QString &to)
{
    // Builds a move request for the operator. The tests do not read the fourth field.
    return {from, to, kOp, QStringLiteral("001")};
}

QString changeRows(Db &db, const QString &path)
{
    // Returns the change records of one path in time order, each as old id, new id, old table, new
    // table and type, joined with ';'.
    return rowTexts(db,
                    QStringLiteral("SELECT P_oldid, P_NewId, OldTable, NewTable, ChangeType FROM ChangeTableRecord "
                                   "WHERE P_path = :v1 ORDER BY ChangeTime"),
                    {path})
        .join(QLatin1Char(';'));
}

} // namespace

void TestMoves::sameClassChangeKeepsTheBill()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // C opens at 20:00 with two drinks and a reminder due at 22:00. The move must take the
    // reminder along to the new table.
    const QString c = desk.open(kC, at(20, 0));
    desk.order(c, QStringLiteral("可乐"), 2, at(20, 5));
    t->execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_Time, WR_state) "
                              "VALUES (:v1, :v2, '到时提醒', :v3, :v4, 0)"),
               {c, kC, ts(20, 0), ts(22, 0)});
    MoveService service(*t, clock, &desk.lamps, &desk.notifier);

    clock.set(at(20, 30));
    const MoveOutcome first = service.moveAndWait(moveOf(kC, kA));
    QVERIFY2(first.ok, qPrintable(first.message));
    // The tables are of the same class, so the bill id stays the same and only the table changes.
    QCOMPARE(first.message, movemsg::SameClassDone);
    QCOMPARE(first.newPlayId, c);
    QVERIFY(first.lampSwitched);
    QCOMPARE(tableRow(*t, kC), QStringLiteral("0|0"));
    QCOMPARE(tableRow(*t, kA), QStringLiteral("1|1"));
    // The bill now stands on A, still running, with its 20:00 start unchanged.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT T_Name, P_State, P_StartTime FROM PlayRecord WHERE P_ID = :v1"), {c}),
             QStringList{QStringLiteral("%1|0|%2").arg(kA, ts(20, 0))});
    // No line of the bill keeps the old table name.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND T_Name <> :v2"),
                   {c, kA}),
             0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM WarningRecord WHERE p_id = :v1 AND T_Name = :v2"), {c, kA}),
             1);

    // The second change of these guests continues the first one's path.
    clock.set(at(20, 50));
    const MoveOutcome second = service.moveAndWait(moveOf(kA, kB));
    QVERIFY2(second.ok, qPrintable(second.message));
    // The second change reuses the first one's path. Both records keep C's bill id as old and new
    // id.
    QCOMPARE(second.path, first.path);
    QCOMPARE(changeRows(*t, first.path), QStringLiteral("%1|%1|%2|%3|%5;%1|%1|%3|%4|%5")
                                             .arg(c, kC, kA, kB, kSameClassChange));
    // The clock never stopped: an hour played at 21:00.
    QCOMPARE(desk.bill(c, at(21, 0)).playedMinutes, 60);
}

void TestMoves::timedChange()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("0"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // The deposit is 100, two drinks are ordered at 20:10, and one return is made at 20:12.
    const QString c = desk.open(kC, at(20, 0), QString(), QStringLiteral("100"));
    desk.order(c, QStringLiteral("可乐"), 2, at(20, 10));
    returnedLine(*t, c, QStringLiteral("可乐"), at(20, 12));
    MoveService service(*t, clock, &desk.lamps, &desk.notifier);
    const QString eightBall = QStringLiteral("5号台");

    // The amount is read at 21:00 before the move. It must equal both `oldMoney` and the old
    // bill's stored total fee.
    const double before = desk.bill(c, at(21, 0)).amountDue;
    clock.set(at(21, 0));
    const MoveOutcome moved = service.moveAndWait(moveOf(kC, eightBall));
    QVERIFY2(moved.ok, qPrintable(moved.message));
    QCOMPARE(moved.changeType, kTimedChange);
    QVERIFY(moved.newPlayId != c);
    QCOMPARE(moved.oldMoney, before);
    // The old bill is closed with state 3, points at the new bill, ends at 21:00 and counts 60
    // minutes.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_State, p_parentid, P_EndTime, P_TotalPlayTime FROM PlayRecord "
                                         "WHERE P_ID = :v1"),
                      {c}),
             QStringList{QStringLiteral("3|%1|%2|60").arg(moved.newPlayId, ts(21, 0))});
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_TotalFee FROM PlayRecord WHERE P_ID = :v1"), {c}).toDouble(), before);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT T_Name, P_TCName, P_State FROM PlayRecord WHERE P_ID = :v1"),
                      {moved.newPlayId}),
             QStringList{QStringLiteral("%1|中式八球|0").arg(eightBall)});
    QCOMPARE(tableRow(*t, kC), QStringLiteral("0|0"));
    QCOMPARE(tableRow(*t, eightBall).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    // Each carried line keeps its own fee; the returned line stays returned with the old bill.
    double carried = 0;
    // Every line that was not returned, including the base fee line, moves to state 2 with the new
    // bill as parent. Their fees add up to the old amount.
    Query lines = t->exec(QStringLiteral("SELECT P_ssFee, p_state, p_parentid FROM TableConsumerDetail WHERE P_ID = :v1 "
                                         "AND p_state <> -1"),
                          {c});
    int carriedLines = 0;
    while (lines.next()) {
        ++carriedLines;
        QCOMPARE(lines.integer(1), 2);
        QCOMPARE(lines.text(2), moved.newPlayId);
        carried += lines.number(0);
    }
    QCOMPARE(carriedLines, 2);
    QCOMPARE(carried, before);
    // The returned line stays with the old bill and gets no parent.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = -1 AND "
                                      "p_parentid IS NULL"),
                   {c}),
             1);
    // The deposit reminder follows the old bill's id to the new bill.
    QCOMPARE(readDeposit(*t, moved.newPlayId).amount, 100.0);

    // An hour on the eight-ball table in the evening: 35 more.
    const CheckoutBill after = desk.bill(moved.newPlayId, at(22, 0));
    // With 35 for the hour on the eight-ball table, the new bill's total is the carried amount
    // plus 35.
    QCOMPARE(after.amountDue, before + 35);
    QCOMPARE(after.changeCount, 1);

    // A same-class change afterwards continues the path from the new bill.
    clock.set(at(22, 0));
    const MoveOutcome again = service.moveAndWait(moveOf(eightBall, QStringLiteral("6号台")));
    QVERIFY2(again.ok, qPrintable(again.message));
    // A later same-class change from the new bill continues the same path and raises the change
    // count to 2.
    QCOMPARE(again.path, moved.path);
    QCOMPARE(desk.bill(moved.newPlayId, at(22, 0)).changeCount, 2);
}

void TestMoves::packageChange()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("0"));
    // Maps the package fee mode to each class's own fee item, so a package bill can change class.
    for (const auto &[cls, item] : {std::pair{QStringLiteral("斯诺克"), QStringLiteral("斯诺克台费")},
                                    std::pair{QStringLiteral("中式八球"), QStringLiteral("中式八球台费")}})
        t->execute(QStringLiteral("INSERT INTO ConsumerStyle (CS_Name, TC_Name, CM_Name) VALUES ('包场', :v1, :v2)"),
                   {cls, item});
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0));
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_FeeType = '包场' WHERE P_ID = :v1"), {c});
    desk.order(c, QStringLiteral("可乐"), 1, at(20, 10));
    MoveService service(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 40));
    const MoveOutcome moved = service.moveAndWait(moveOf(kC, QStringLiteral("5号台")));
    QVERIFY2(moved.ok, qPrintable(moved.message));
    // A package change keeps the bill id. Its base fee line becomes the new class's item, while
    // its 20:00 time is kept.
    QCOMPARE(moved.message, movemsg::PackageDone);
    QCOMPARE(moved.newPlayId, c);
    // The goods line and the base line both move to 5号台. The base line keeps P_ISBaseFee 1 and
    // both keep state 1.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT T_Name, CM_Name, P_ConsumerTime, P_FeeType, P_ISBaseFee, p_state FROM "
                                         "TableConsumerDetail WHERE P_ID = :v1 ORDER BY TCD_ID"),
                      {c}),
             (QStringList{QStringLiteral("5号台|可乐|%1|1|0|1").arg(ts(20, 10)),
                          QStringLiteral("5号台|中式八球台费|%1|1|1|1").arg(ts(20, 0))}));
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_TCName FROM PlayRecord WHERE P_ID = :v1"), {c}).toString(),
             QStringLiteral("中式八球"));
}

void TestMoves::moveRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // Each row gives a setup SQL statement, a target and the expected refusal. An empty setup
    // changes nothing. The value "lamp" is handled separately: it switches the lamp make instead
    // of running SQL.
    QTest::newRow("paused") << QStringLiteral("UPDATE TableInf SET T_CurrentState = 2 WHERE T_Name = '1号台'")
                            << QStringLiteral("2号台") << kStateChangedMessage;
    QTest::newRow("target busy") << QString() << QStringLiteral("3号台") << kStateChangedMessage;
    QTest::newRow("no target") << QString() << QString() << movemsg::Incomplete;
    // No style row maps this fee mode to the target's class, so the request counts as incomplete.
    QTest::newRow("fee mode unknown to the class")
        << QStringLiteral("UPDATE PlayRecord SET P_FeeType = '包时' WHERE T_Name = '1号台'")
        << QStringLiteral("5号台") << movemsg::Incomplete;
    QTest::newRow("goods not issued")
        << QStringLiteral("UPDATE TableConsumerDetail SET p_state = 0 WHERE T_Name = '1号台' AND P_ISBaseFee = 0")
        << QStringLiteral("2号台") << movemsg::GoodsNotIssued;
    QTest::newRow("lamp fails") << QStringLiteral("lamp") << QStringLiteral("2号台") << movemsg::OldLampFailed;
}

void TestMoves::moveRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0));
    desk.order(c, QStringLiteral("可乐"), 1, at(20, 10));
    desk.open(kB, at(20, 0));
    if (setup == QStringLiteral("lamp"))
        writeParameter(*t, kOp, param::LampMake, QStringLiteral("0"));
    else if (!setup.isEmpty())
        t->execute(setup);
    // The snapshots are taken after the setup, so only writes made by the refused move would
    // differ. No change record may exist at all.
    const QStringList tables = rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No"));
    const QStringList plays = rowTexts(*t, QStringLiteral("SELECT * FROM PlayRecord ORDER BY P_ID"));
    MoveService service(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    const MoveOutcome out = service.moveAndWait(moveOf(kC, to));
    QVERIFY(!out.ok);
    QCOMPARE(out.message, message);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM TableInf ORDER BY T_No")), tables);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT * FROM PlayRecord ORDER BY P_ID")), plays);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ChangeTableRecord")), 0);
}

void TestMoves::targetLampFailureRelightsTheOld_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("same class") << QStringLiteral("3号台") << movemsg::SameClassNewLampFailed;
    QTest::newRow("timed") << QStringLiteral("5号台") << movemsg::TimedNewLampFailed;
}

void TestMoves::targetLampFailureRelightsTheOld()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0), QString(), QStringLiteral("50"));
    QCOMPARE(tableRow(*t, kC), QStringLiteral("1|1"));
    // The target has no lamp channel: the old lamp goes off, the new one cannot come on.
    t->execute(QStringLiteral("UPDATE TableInf SET T_ControlIndex = 0 WHERE T_Name = :v1"), {target});
    // Dumps six tables, each ordered by its first column, to show that the failed move left every
    // row as it was.
    const auto snapshot = [&] {
        QStringList all;
        for (const char *table : {"TableInf", "PlayRecord", "TableConsumerDetail", "TimeRecord", "WarningRecord",
                                  "ChangeTableRecord"})
            all << rowTexts(*t, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
        return all;
    };
    const QStringList before = snapshot();
    MoveService service(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    const MoveOutcome out = service.moveAndWait(moveOf(kC, target));
    QVERIFY(!out.ok);
    QCOMPARE(out.message, message);
    // The old table's lamp is switched on again; nothing else was written.
    QTRY_VERIFY(!desk.lamps.busy());
    QCOMPARE(tableRow(*t, kC), QStringLiteral("1|1"));
    QCOMPARE(snapshot(), before);
    // The bill still stands on the old table.
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE P_ID = :v1"), {c}).toString(), kC);
}

void TestMoves::twoDesksOntoOneTarget()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("1"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0));
    const QString a = desk.open(kA, at(20, 0));
    // Two services share the database and the lamps, standing for two desks acting at once.
    MoveService one(*t, clock, &desk.lamps, &desk.notifier);
    MoveService two(*t, clock, &desk.lamps, &desk.notifier);
    clock.set(at(20, 30));
    // Both read the target idle before either writes (the lamps answer from the event loop).
    QList<MoveOutcome> outcomes;
    QEventLoop loop;
    // Collects outcomes in completion order and leaves the loop once both have arrived.
    auto done = [&](const MoveOutcome &o) {
        outcomes << o;
        if (outcomes.size() == 2)
            loop.quit();
    };
    one.move(moveOf(kC, kB), done);
    two.move(moveOf(kA, kB), done);
    // If both moves finished before this point, quitting an event loop that is not yet running
    // would not stop a later `exec`. The loop would then never end, so it is entered only while an
    // outcome is missing.
    if (outcomes.size() < 2)
        loop.exec();
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(outcomes[0].ok);
    // The first to finish wins the target. The second is refused with the state-changed message
    // and leaves A's bill on A.
    QVERIFY(!outcomes[1].ok);
    QCOMPARE(outcomes[1].message, kStateChangedMessage);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE P_ID = :v1"), {c}).toString(), kB);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE P_ID = :v1"), {a}).toString(), kA);
    QCOMPARE(tableRow(*t, kA).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    // Only the successful move wrote a change record.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ChangeTableRecord")), 1);
}

void TestMoves::receiptOfAMovedAndMergedBill()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, kOp, param::LampOnOpenOffCheckout, QStringLiteral("0"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString c = desk.open(kC, at(20, 0));
    desk.order(c, QStringLiteral("可乐"), 2, at(20, 10));
    const QString a = desk.open(kA, at(20, 0));
    MoveService moves(*t, clock, &desk.lamps, &desk.notifier);
    // C changes class twice (to 5号台 at 20:30, back to 3号台 at 21:00), then A is merged into 3号台 at
    // 21:10. The bill is printed at 21:30.
    MergeService merges(*t, clock, &desk.lamps, &desk.notifier);
    // C moves to an eight-ball table and back to snooker; A is merged into it.
    clock.set(at(20, 30));
    const MoveOutcome there = moves.moveAndWait(moveOf(kC, QStringLiteral("5号台")));
    QVERIFY2(there.ok, qPrintable(there.message));
    clock.set(at(21, 0));
    const MoveOutcome back = moves.moveAndWait(moveOf(QStringLiteral("5号台"), kB));
    QVERIFY2(back.ok, qPrintable(back.message));
    clock.set(at(21, 10));
    QVERIFY(merges.mergeAndWait({kA, kB, kOp}).ok);

    const CheckoutBill bill = desk.bill(back.newPlayId, at(21, 30));
    BillTextInput in;
    in.bill = &bill;
    in.planText = bill.pricingPlan;
    in.payStyle = QStringLiteral("并单结账");
    in.operatorName = kOp;
    in.venue.name = QStringLiteral("星光台球");
    in.venue.telephone = QStringLiteral("0571-88886666");
    // Each table at its own class: C 35 snooker + 17.5 eight-ball + 35 snooker, 10 of goods;
    // A 105; the chain of both changes with what the bill stood at before each.
    const QString golden = QString::fromUtf8(R"(消费概况：
====================================
小票单号：          00120261216210000
桌台名称：          3号台
开台时间：          2026-12-16 21:00:00
结账时间：          2026-12-16 21:30:00
消费时长：          30
结账方式：          并单结账
优惠方案：          标准收费
基础消费：          ￥192.5 元
商品消费：          ￥10 元
消费合计：          ￥202.5 元
换台次数：            2 次
并单数量：            1
并单结账：          ￥167.5 元
应收合计：          ￥0
现金支付：          ￥0 元
实收现金：          ￥0 元
====================================
  
结账桌台消费合计：  ￥202.5 元
====================================

基础消费：          ￥192.5 元
----------------------------------
斯诺克台费          1  小时 (60/60)
开始时间：2026-12-16 21:00:00
结束时间：2026-12-16 21:30:00
----------------------------------

====================================
 
并单记录：
====================================
并单桌台：          2号台
开台时间：          2026-12-16 20:00:00
结账时间：          2026-12-16 21:10:00
消费金额：          ￥105 元
基础消费：          ￥105 元
----------------------------------
斯诺克台费          1  小时 (60/60)
开始时间：2026-12-16 20:00:00
结束时间：2026-12-16 21:10:00
----------------------------------

====================================

换台记录：
====================================
换台方式：          1号台---->5号台
开台时间：          2026-12-16 20:00:00
换台时间：          2026-12-16 20:30:00
换台类型：          不同类桌台计时消费换台
换前消费：          45

换台方式：          5号台---->3号台
开台时间：          2026-12-16 20:30:00
换台时间：          2026-12-16 21:00:00
换台类型：          不同类桌台计时消费换台
换前消费：          62.5

====================================
====================================
收银员：            Admin
******星光台球******
******欢迎光临******
******咨询电话:0571-88886666******)");
    // Comparing the receipt line by line makes a mismatch report the first differing line rather
    // than the whole text.
    QCOMPARE(receiptText(billTextLines(*t, in)).split(QLatin1Char('\n')), golden.split(QLatin1Char('\n')));
}

QTEST_MAIN(TestMoves)
#include "test_moves.moc"
