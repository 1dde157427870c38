// The table board: rows, pictures, played time, fees, menu rules, double-click checks,
// ownership guards and refresh notices, on the demo hall and both engines.
#include "billing/tariffloader.h"
#include "checkout/admission.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "tables/board.h"
#include "tables/boardentry.h"
#include "tables/tablenotifier.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Wednesday 2026-12-16, inside the demo tariff's day window.
const QString kOpenedAt = QStringLiteral("2026-12-16 10:00:00");

// Writes the rows of a table in play straight into the store: a PlayRecord in state 0, one
// base-fee line (P_ISBaseFee -1) for the consumption item of the table's class, one open
// TimeRecord interval, and TableInf set to the given state, lamp on, with the opener as last
// operator. Class, item and the default discount plan are looked up first, so the hall must hold
// them.
void openTable(Db &db, const QString &table, const QString &playId, const QString &opener,
               const QString &at = kOpenedAt, int state = 1)
{
    const QString tableClass =
        db.scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
    const QString item =
        db.scalar(QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1"), {tableClass}).toString();
    const QString plan =
        db.scalar(QStringLiteral("SELECT DS_Name FROM DisCountStyle WHERE DS_IsDefault = 1")).toString();
    db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, M_Class, P_FeeType, "
                              "P_Oprationer, P_TCName, P_DisCountType, P_State) VALUES (:v1, :v2, :v3, '', '无', "
                              "'计时收费', :v4, :v5, :v6, 0)"),
               {playId, table, at, opener, tableClass, plan});
    db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) VALUES (:v1, :v2, :v3, 1, 2, "
                              ":v4, 0, 0, -1, 1)"),
               {playId, table, item, at});
    db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {playId, at});
    db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1, T_LightState = 1, T_LastOP = :v2 WHERE "
                              "T_Name = :v3"),
               {state, opener, table});
}

// Turns "yyyy-MM-dd hh:mm:ss" text into seconds; the result is dereferenced unchecked, so every
// text passed here must parse.
qint64 at(const QString &text)
{
    return *civilSeconds(text);
}

// Finds a table's row by linear search. An absent table ends the test run through qFatal instead
// of returning a dangling reference.
const BoardRow &rowOf(const Board &b, const QString &table)
{
    for (const BoardRow &r : b.rows)
        if (r.tableName == table)
            return r;
    qFatal("no such row");
}

} // namespace

// Every slot that calls currentDialect runs once per engine row added by initTestCase_data.
class TestBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void rowsOfADemoHall();
    void pausedTimeAndPausedFees();
    void statementsDoNotGrowWithTables();
    void checkedOutElsewhereTurnsIdle();
    void menuRules_data();
    void menuRules();
    void entryChecks();
    void ownershipGuards_data();
    void ownershipGuards();
    void namedCommands();
    void noticesFollowCommit();
};

// Table 1 running since 10:00, table 8 in state 3, table 7 idle with its lamp on, the rest idle
// and dark.
void TestBoard::rowsOfADemoHall()
{
    TestDb t(currentDialect(), Content::DemoHall);
    openTable(*t, QStringLiteral("1号台"), QStringLiteral("P1"), QStringLiteral("Admin"));
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 3 WHERE T_Name = '8号台'"));
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 1 WHERE T_Name = '7号台'"));
    const auto tariff = loadTariff(*t);
    // The final true makes buildBoard store changed line fees, checked below against P_ssFee.
    const Board b = buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 11:30:00")), true);
    // The demo hall has eight tables, ordered so that table number 01 comes first.
    QCOMPARE(b.rows.size(), 8);
    QCOMPARE(b.rows.first().tableNo, QStringLiteral("01"));
    QVERIFY(b.errors.isEmpty());

    const BoardRow &running = rowOf(b, QStringLiteral("1号台"));
    QCOMPARE(running.stateText(), QStringLiteral("使用中"));
    // Pictures are offsets from the class's base: running 0, idle with lamp off 6, paused 12, idle
    // with lamp on 18; a table under repair has none (-1).
    QCOMPARE(running.imageIndex(), running.imageBase);
    // 10:00 to 11:30 is 90 minutes, shown as 01:30.
    QCOMPARE(running.playedMinutes, 90);
    QCOMPARE(running.playedTimeText(), QStringLiteral("01:30"));
    // 90 minutes of the day window at 50 an hour, billed in half hours.
    QCOMPARE(running.baseFee, 75.0);
    QCOMPARE(running.total, 75.0);
    // Column 1 holds the play ID, 3 the state text, 10 the fee without decimals, 16 the lamp
    // state.
    const QStringList cols = running.columns();
    QCOMPARE(cols.size(), kBoardColumns);
    QCOMPARE(cols.at(1), QStringLiteral("P1"));
    QCOMPARE(cols.at(3), QStringLiteral("使用中"));
    QCOMPARE(cols.at(10), QStringLiteral("75"));
    QCOMPARE(cols.at(15), QStringLiteral("0"));
    QCOMPARE(cols.at(16), QStringLiteral("开"));
    // The stored line fee was written by the refresh.
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_ssFee FROM TableConsumerDetail WHERE P_ID = 'P1'")).toDouble(), 75.0);

    const BoardRow &idle = rowOf(b, QStringLiteral("2号台"));
    QCOMPARE(idle.stateText(), QStringLiteral("空闲"));
    QCOMPARE(idle.imageIndex(), idle.imageBase + 6);
    QCOMPARE(idle.columns().at(16), QStringLiteral("关"));
    QCOMPARE(rowOf(b, QStringLiteral("7号台")).imageIndex(), rowOf(b, QStringLiteral("7号台")).imageBase + 18);
    const BoardRow &repair = rowOf(b, QStringLiteral("8号台"));
    QCOMPARE(repair.stateText(), QStringLiteral("维修中"));
    QCOMPARE(repair.imageIndex(), -1);
}

// Table 1 is opened directly in state 2, paused, and its time intervals are rewritten to test how
// played minutes and goods fees are summed.
void TestBoard::pausedTimeAndPausedFees()
{
    TestDb t(currentDialect(), Content::DemoHall);
    openTable(*t, QStringLiteral("1号台"), QStringLiteral("P1"), QStringLiteral("Admin"), kOpenedAt, 2);
    // Two pauses: 10:00-10:20:59, 10:40-11:00:30, then running from 11:10.
    t->execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = '2026-12-16 10:20:59', P_Memo = '暂停'"));
    t->execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime, P_EndTime, P_Memo) VALUES ('P1', "
                              "'2026-12-16 10:40:00', '2026-12-16 11:00:30', '暂停')"));
    // Each closed interval adds whole minutes only: 10:00:00 to 10:20:59 gives 20, 10:40:00 to
    // 11:00:30 gives 20, so 12:00 still shows 40 while paused.
    const auto tariff = loadTariff(*t);
    Board b = buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 12:00:00")), false);
    QCOMPARE(rowOf(b, QStringLiteral("1号台")).stateText(), QStringLiteral("暂停中"));
    QCOMPARE(rowOf(b, QStringLiteral("1号台")).imageIndex(), rowOf(b, QStringLiteral("1号台")).imageBase + 12);
    QCOMPARE(rowOf(b, QStringLiteral("1号台")).playedMinutes, 20 + 20);
    // Goods ordered while paused show on the paused row.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) VALUES ('P1', '1号台', '可乐', 2, "
                              "1, '2026-12-16 11:05:00', 5, 0, 0, 1)"));
    // A new open interval from 11:10 to the 12:00 refresh adds 50 minutes, making 90.
    t->execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES ('P1', '2026-12-16 11:10:00')"));
    b = buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 12:00:00")), false);
    const BoardRow &r = rowOf(b, QStringLiteral("1号台"));
    QCOMPARE(r.playedMinutes, 20 + 20 + 50);
    // Two items at 5 each make a goods fee of 10, which the total adds to the base fee.
    QCOMPARE(r.goodsFee, 10.0);
    QCOMPARE(r.total, r.baseFee + 10.0);
}

// Compares statement counts for one open table against seven, with and without storing line fees.
void TestBoard::statementsDoNotGrowWithTables()
{
    // Counted by the connection itself: a statement the board issues without counting it
    // still shows. A refresh that stores changed line fees is measured as well.
    TestDb t(currentDialect(), Content::DemoHall);
    const auto tariff = loadTariff(*t);
    // Returns the statements one buildBoard call issues and writes out how many line fees it
    // stored.
    auto refresh = [&](const QString &when, bool storeFees, int *linesStored) {
        const quint64 before = t->statementCount();
        *linesStored = buildBoard(*t, *tariff, 2, at(when), storeFees).linesStored;
        return t->statementCount() - before;
    };
    int stored = 0;
    openTable(*t, QStringLiteral("1号台"), QStringLiteral("P1"), QStringLiteral("Admin"));
    const quint64 oneRead = refresh(QStringLiteral("2026-12-16 11:00:00"), false, &stored);
    // Same instant as the read above, but storing: the open base line's stored fee still differs
    // from the computed one, so one line is written.
    const quint64 oneStore = refresh(QStringLiteral("2026-12-16 11:00:00"), true, &stored);
    QCOMPARE(stored, 1);
    for (int i = 2; i <= 7; ++i)
        openTable(*t, QStringLiteral("%1号台").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("Admin"));
    const quint64 sevenRead = refresh(QStringLiteral("2026-12-16 11:00:00"), false, &stored);
    // The store moves to 12:00: table 1's line already holds its 11:00 fee, and the later time
    // makes all seven lines differ, so all seven are written.
    const quint64 sevenStore = refresh(QStringLiteral("2026-12-16 12:00:00"), true, &stored);
    QCOMPARE(stored, 7);
    QVERIFY(oneRead > 0);
    QVERIFY(oneStore > oneRead);
    // Equal counts show that reading and storing take a fixed number of statements however many
    // tables are open, not one or more per table.
    QCOMPARE(sevenRead, oneRead);
    QCOMPARE(sevenStore, oneStore);
}

// A second connection checks table 3 out and commits; the next build on the first connection must
// show it idle without a play.
void TestBoard::checkedOutElsewhereTurnsIdle()
{
    TestDb t(currentDialect(), Content::DemoHall);
    openTable(*t, QStringLiteral("3号台"), QStringLiteral("P3"), QStringLiteral("Admin"));
    const auto tariff = loadTariff(*t);
    QVERIFY(rowOf(buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 11:00:00")), false),
                  QStringLiteral("3号台"))
                .hasPlay);
    {
        auto other = t.openAnother();
        Transaction tx(*other);
        other->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = 'P3'"));
        other->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = '3号台'"));
        tx.commit();
    }
    const BoardRow r =
        rowOf(buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 11:01:00")), false), QStringLiteral("3号台"));
    QVERIFY(!r.hasPlay);
    QCOMPARE(r.stateText(), QStringLiteral("空闲"));
    // Lamp still on: the idle-lamp-on picture of the same class.
    QCOMPARE(r.imageIndex(), r.imageBase + 18);
    // With no play, the play ID column is empty.
    QCOMPARE(r.columns().at(1), QString());
}

void TestBoard::menuRules_data()
{
    // -1 stands for no selected row; the other values go through tableStateFromCode.
    QTest::addColumn<int>("state"); // -1 = no row selected
    QTest::addColumn<bool>("lampOn");
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("pauseSetting");
    // enabled entries, in BoardMenu order: open, merge, cancelMerge, card, change, pause,
    // resume, restore, deposit, tempLamp, resendOn, resendOff, reminder
    QTest::addColumn<QString>("expected");
    QTest::newRow("none selected") << -1 << false << false << QString() << QStringLiteral("0000000000000");
    QTest::newRow("idle, lamp off") << 0 << false << false << QString() << QStringLiteral("1000000101010");
    QTest::newRow("idle, lamp on") << 0 << true << false << QString() << QStringLiteral("1000000100010");
    QTest::newRow("in use with card") << 1 << true << true << QString() << QStringLiteral("1111110010101");
    QTest::newRow("paused") << 2 << false << false << QStringLiteral("是") << QStringLiteral("1110001010011");
    QTest::newRow("paused, lamp stays on") << 2 << true << false << QStringLiteral(" 否 ")
                                           << QStringLiteral("1110001010001");
    // Under maintenance only restore and resendOff stay enabled.
    QTest::newRow("maintenance offers no pause nor temporary lamp") << 3 << false << false << QString()
                                                                    << QStringLiteral("0000000100010");
}

void TestBoard::menuRules()
{
    QFETCH(int, state);
    QFETCH(bool, lampOn);
    QFETCH(bool, card);
    QFETCH(QString, pauseSetting);
    QFETCH(QString, expected);
    BoardRow row;
    row.state = tableStateFromCode(state);
    row.lampOn = lampOn;
    row.memberCard = card ? QStringLiteral("8001") : QString();
    // A negative state passes nullptr; otherwise the row carries only the state, lamp and card
    // that these cases vary.
    const BoardMenu m = boardMenuFor(state < 0 ? nullptr : &row, pauseSetting);
    // This order must match the digit order of expected; reordering either side breaks every row.
    const bool flags[] = {m.openOrCheckout, m.mergeCheckout, m.cancelMerge, m.changeCard, m.changeTable,
                          m.pause,          m.resume,        m.restoreCheckout, m.depositTopUp, m.tempLamp,
                          m.resendOn,       m.resendOff,     m.reminder};
    QString got;
    for (bool f : flags)
        got += f ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, expected);
}

void TestBoard::entryChecks()
{
    TestDb t(currentDialect(), Content::DemoHall);
    const auto tariff = loadTariff(*t);
    // Fields in order: name, permitted items as a comma-ended list, the operator's bar, and the
    // setting for operating others' tables.
    BoardOperator cashier{QStringLiteral("小王"), QStringLiteral("开台,结账,"), QStringLiteral("收银台"),
                          QStringLiteral("是")};
    Board b = buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 10:30:00")), false);
    const BoardRow idle = rowOf(b, QStringLiteral("2号台"));
    QCOMPARE(boardEntryFor(*t, idle, cashier).entry, BoardEntry::OpenTable);
    // These item names only extend 开台 and 结账, and both are refused, so permission must match whole
    // items, not substrings.
    BoardOperator noRights = cashier;
    noRights.permittedItems = QStringLiteral("开台设置,结账设置,");
    QCOMPARE(boardEntryFor(*t, idle, noRights).message, QStringLiteral("对不起，您没有开台权限，请与系统管理员联系！"));

    // Opened meanwhile at another desk: the row still shows idle.
    {
        auto other = t.openAnother();
        openTable(*other, QStringLiteral("2号台"), QStringLiteral("P2"), QStringLiteral("小李"));
    }
    // The stale idle row is rechecked against the store, which now shows the table open, so entry
    // is refused with kStateChangedMessage.
    QCOMPARE(boardEntryFor(*t, idle, cashier).message, kStateChangedMessage);

    b = buildBoard(*t, *tariff, 2, at(QStringLiteral("2026-12-16 10:30:00")), false);
    BoardRow running = rowOf(b, QStringLiteral("2号台"));
    // A running row without a member card asks for one; once a card is set it goes straight to
    // checkout.
    BoardEntryOutcome out = boardEntryFor(*t, running, cashier);
    QCOMPARE(out.entry, BoardEntry::AskForCard);
    QCOMPARE(out.message, QStringLiteral("是否要刷会员卡？"));
    QCOMPARE(boardEntryFor(*t, running, noRights).message,
             QStringLiteral("对不起，您没有结账权限，请与系统管理员联系！"));
    running.memberCard = QStringLiteral("8001");
    QCOMPARE(boardEntryFor(*t, running, cashier).entry, BoardEntry::Checkout);

    // An ordered line not yet issued by the bar refuses checkout.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, p_state) VALUES ('P2', '2号台', '可乐', 1, 1, "
                              "'2026-12-16 10:10:00', 5, 0)"));
    // A line with p_state 0 is still waiting at the bar and blocks checkout.
    QCOMPARE(boardEntryFor(*t, running, cashier).message,
             QStringLiteral("对不起，此桌台目前仍存在未出库的消费品，不能结账，要结账，先到吧台领取已点单商品！"));

    // Per-round mode goes to the rounds dialog first.
    t->execute(QStringLiteral("DELETE FROM TableConsumerDetail WHERE p_state = 0"));
    // Fee type 计局 is per-round mode.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_FeeType = '计局' WHERE P_ID = 'P2'"));
    QCOMPARE(boardEntryFor(*t, running, cashier).entry, BoardEntry::RoundsDialog);

    // Checked out meanwhile.
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = '2号台'"));
    // The row still says running while the store says idle, so the recheck refuses.
    QCOMPARE(boardEntryFor(*t, running, cashier).message, kStateChangedMessage);

    // Maintenance: nothing happens.
    BoardRow repair;
    // A default row set to Maintenance yields Nothing without touching the store.
    repair.state = TableState::Maintenance;
    QCOMPARE(boardEntryFor(*t, repair, cashier).entry, BoardEntry::Nothing);
}

// Setting 是 always allows. With 否, the bar form refuses only when my open shift is at another bar
// than mine; the hand-over form allows when the opener has no shift or handed it to me, refuses
// while the opener's latest shift has no receiver, and a close-of-day receiver allows only at
// close.
void TestBoard::ownershipGuards_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("myShiftBar");     // empty = no shift of mine
    QTest::addColumn<QString>("openerSuccessor"); // the opener's latest shift receiver; "-" = no shift
    QTest::addColumn<bool>("barForm");
    QTest::addColumn<bool>("handOver");
    QTest::addColumn<bool>("handOverAtClose");
    QTest::newRow("others allowed") << QStringLiteral("是") << QStringLiteral("二楼收银") << QStringLiteral("谁")
                                    << true << true << true;
    QTest::newRow("my shift elsewhere") << QStringLiteral("否") << QStringLiteral("二楼收银") << QStringLiteral("-")
                                        << false << true << true;
    QTest::newRow("my shift here") << QStringLiteral(" 否 ") << QStringLiteral("收银台") << QStringLiteral("-") << true
                                   << true << true;
    QTest::newRow("no shift of mine") << QStringLiteral("否") << QString() << QStringLiteral("-") << true << true
                                      << true;
    QTest::newRow("opener handed to me") << QStringLiteral("否") << QString() << QStringLiteral("小王") << true << true
                                         << true;
    QTest::newRow("opener still on duty") << QStringLiteral("否") << QString() << QString() << true << false << false;
    QTest::newRow("opener closed the day") << QStringLiteral("否") << QString() << QStringLiteral("打烊结算") << true
                                           << false << true;
}

void TestBoard::ownershipGuards()
{
    QFETCH(QString, setting);
    QFETCH(QString, myShiftBar);
    QFETCH(QString, openerSuccessor);
    QFETCH(bool, barForm);
    QFETCH(bool, handOver);
    QFETCH(bool, handOverAtClose);
    TestDb t(currentDialect(), Content::Schema);
    const QString shift = QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) "
                                         "VALUES (:v1, '2026-12-16 08:00:00', :v2, :v3, 0)");
    // An open shift of mine at the given bar.
    if (!myShiftBar.isEmpty())
        t->execute(shift, {QStringLiteral("小王"), myShiftBar, QString()});
    if (openerSuccessor != QLatin1String("-")) {
        // An older shift of the opener that must not count: only the latest one does.
        t->execute(shift, {QStringLiteral("小李"), QStringLiteral("收银台"), QStringLiteral("小王")});
        // Both shifts share one start time, so the latest here is the one inserted second, with
        // the row's receiver.
        t->execute(shift, {QStringLiteral("小李"), QStringLiteral("收银台"), openerSuccessor});
    }
    // My bar is 收银台, so a shift of mine there counts as here.
    const BoardOperator me{QStringLiteral("小王"), QStringLiteral("开台,结账,"), QStringLiteral("收银台"), setting};
    QCOMPARE(barFormAllows(*t, QStringLiteral("小李"), me), barForm);
    QCOMPARE(handOverFormAllows(*t, QStringLiteral("小李"), me, false), handOver);
    QCOMPARE(handOverFormAllows(*t, QStringLiteral("小李"), me, true), handOverAtClose);
    // One's own tables are never guarded.
    QVERIFY(barFormAllows(*t, QStringLiteral("小王"), me));
    QVERIFY(handOverFormAllows(*t, QStringLiteral("小王"), me, false));
}

// Opening and checking out by table name: an empty name and a table in the wrong state get
// messages, an unknown name is Refused.
void TestBoard::namedCommands()
{
    TestDb t(currentDialect(), Content::DemoHall);
    openTable(*t, QStringLiteral("1号台"), QStringLiteral("P1"), QStringLiteral("Admin"));
    QCOMPARE(openCommandFor(*t, QString()).message, QStringLiteral("对不起，请选定要开台的桌台！"));
    QCOMPARE(openCommandFor(*t, QStringLiteral("1号台")).message, QStringLiteral("当前选定桌台不是处于空闲状态，不能开台！"));
    QCOMPARE(openCommandFor(*t, QStringLiteral("2号台")).entry, BoardEntry::OpenTable);
    const BoardOperator me{QStringLiteral("Admin"), QStringLiteral("开台,结账,"), QStringLiteral("收银台"),
                           QStringLiteral("是")};
    QCOMPARE(checkoutCommandFor(*t, QString(), me).message, QStringLiteral("对不起，请选定要结账的桌台！"));
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("2号台"), me).message,
             QStringLiteral("当前选定桌台不是处于使用状态，不能结账！"));
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("无此桌台"), me).entry, BoardEntry::Refused);
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("1号台"), me).entry, BoardEntry::Checkout);

    // The named command refuses as the double-click does: goods not yet issued, another's
    // table; per-round mode goes to the rounds dialog first.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, p_state) VALUES ('P1', '1号台', '可乐', 1, 1, "
                              "'2026-12-16 10:10:00', 5, 0)"));
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("1号台"), me).message, kUnissuedGoodsMessage);
    t->execute(QStringLiteral("DELETE FROM TableConsumerDetail WHERE p_state = 0"));
    // 小王 with others' tables off and an open shift at another bar is the "my shift elsewhere"
    // case, so Admin's table 1 is refused.
    BoardOperator other = me;
    other.name = QStringLiteral("小王");
    other.operateOthersTables = QStringLiteral("否");
    t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) VALUES "
                              "('小王', '2026-12-16 08:00:00', '二楼收银', '', 0)"));
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("1号台"), other).message, kNotYourTableMessage);
    // me still may, since its setting is 是.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_FeeType = '计局' WHERE P_ID = 'P1'"));
    QCOMPARE(checkoutCommandFor(*t, QStringLiteral("1号台"), me).entry, BoardEntry::RoundsDialog);
}

// A notice raised inside a transaction must emit changed only after commit and never after
// rollback.
void TestBoard::noticesFollowCommit()
{
    TestDb t(currentDialect(), Content::Schema);
    TableNotifier local;
    QSignalSpy localSpy(&local, &TableNotifier::changed);
    {
        // The transaction ends without commit, so it rolls back.
        Transaction tx(*t);
        local.tablesChanged(*t, QStringLiteral("开台"));
        QCOMPARE(localSpy.count(), 0);
    } // rolled back: no notice
    QCOMPARE(localSpy.count(), 0);

    TableNotifier remote;
    QSignalSpy remoteSpy(&remote, &TableNotifier::changed);
    auto listener = t.openAnother();
    // Listening succeeds only on Postgres, where another connection can hear the notice; on SQLite
    // only the local signal is checked.
    const bool listening = remote.listen(*listener);
    QCOMPARE(listening, currentDialect() == Dialect::Postgres);

    {
        Transaction tx(*t);
        local.tablesChanged(*t, QStringLiteral("结账"));
        tx.commit();
    }
    // The local signal carries the action text given to tablesChanged.
    QCOMPARE(localSpy.count(), 1);
    QCOMPARE(localSpy.at(0).at(0).toString(), QStringLiteral("结账"));
    if (listening) {
        // Another workstation's board hears it within a second.
        QTRY_COMPARE_WITH_TIMEOUT(remoteSpy.count(), 1, 1000);
        QCOMPARE(remoteSpy.at(0).at(0).toString(), QStringLiteral("结账"));
    }
}

QTEST_GUILESS_MAIN(TestBoard)
#include "test_board.moc"
