// Opening a table: refusals in order, the rows written, deposits, the lamp first, the
// race between two desks, card checks and the card reader timer.
#include "common/clock.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "lights/lampswitch.h"
#include "members/cardcheck.h"
#include "tables/opentable.h"
#include "tables/tablenotifier.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Bundles one open-table service with the lamp switch and notifier it needs. The LampSwitch is
// built over a FakeLampLine and a fake light-server link, with options that skip waits. Members
// are constructed in declaration order: line, then lamps, then notifier, then service. So lamps
// and notifier already exist when the service receives their addresses.
struct Desk {
    Desk(Db &db, const Clock &clock)
        : line(new FakeLampLine), lamps(db, clock, std::unique_ptr<LampLine>(line),
                                        std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits()),
          service(db, clock, &lamps, &notifier)
    {
    }
    // Non-owning view of the fake line. The unique_ptr handed to LampSwitch owns it, so it lives
    // as long as lamps does. Tests use it to flip openSucceeds and read written after ownership
    // has moved.
    FakeLampLine *line;
    LampSwitch lamps;
    TableNotifier notifier;
    OpenTableService service;
};

// Baseline walk-in request with table, class, waiter, fee mode and operator filled in. Member
// card, deposit and deposit action stay unset, so each test sets only the fields it is about.
OpenTableRequest walkIn(const QString &table = QStringLiteral("1号台"))
{
    OpenTableRequest r;
    r.table = table;
    r.tableClass = QStringLiteral("斯诺克");
    r.waiter = QStringLiteral("小王");
    r.feeMode = QStringLiteral("计时收费");
    r.operatorName = QStringLiteral("Admin");
    r.operatorId = QStringLiteral("001");
    return r;
}

// Runs one scalar query and converts the value to int. It is also used for a plain column value
// (T_CurrentState) in lampFailureWritesNothing, where 0 stands for the idle state the test
// expects.
int count(Db &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

} // namespace

// Every slot runs once per dialect row added by initTestCase_data. Each TestDb is built for
// currentDialect(), so the same assertions cover each engine.
class TestOpenTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void refusals_data();
    void refusals();
    void rowsOfAnOpenTable();
    void deposits_data();
    void deposits();
    void lampFailureWritesNothing();
    void twoDesksCannotOpenOneTable();
    void playIdTakesNextFreeSecond();
    void defaultFeeMode();
    void cardReaderTimer();
};

// Each row sets up exactly one condition the service must refuse. The message column is the exact
// text expected back. Setup SQL edits member 80000001 or the charge tables of the demo hall before
// the desk is built.
void TestOpenTable::refusals_data()
{
    QTest::addColumn<QString>("setup"); // SQL run on the demo hall first, may be empty
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("feeMode");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<QString>("message");
    // Every row except "no fee mode chosen" uses the same valid fee mode, so only the column under
    // test differs from a request that would pass.
    const QString mode = QStringLiteral("计时收费");
    QTest::newRow("card with deposit and automatic checkout")
        << QString() << QStringLiteral("80000001") << mode << QStringLiteral("50") << QStringLiteral("自动结账") << false
        << QStringLiteral("对不起，会员交押金消费时不能使用自动结账！");
    QTest::newRow("unknown card") << QString() << QStringLiteral("9999") << mode << QString() << QString() << false
                                  << QStringLiteral("此会员号不存在！");
    QTest::newRow("lost card") << QStringLiteral("UPDATE Member SET M_State = '挂失' WHERE M_id = '80000001'")
                               << QStringLiteral("80000001") << mode << QString() << QString() << false
                               << QStringLiteral("对不起，此卡已挂失，不能消费！");
    QTest::newRow("frozen card") << QStringLiteral("UPDATE Member SET M_State = '冻结' WHERE M_id = '80000001'")
                                 << QStringLiteral("80000001") << mode << QString() << QString() << false
                                 << QStringLiteral("对不起，此卡已冻结，不能消费！");
    QTest::newRow("IC card") << QStringLiteral("UPDATE Member SET M_IsICCard = -1 WHERE M_id = '80000001'")
                             << QStringLiteral("80000001") << mode << QString() << QString() << false
                             << QStringLiteral("对不起，此卡是IC卡，不能消费！");
    QTest::newRow("swipe-only card typed by hand")
        << QStringLiteral("UPDATE Member SET M_Swip = '是' WHERE M_id = '80000001'") << QStringLiteral("80000001") << mode
        << QString() << QString() << true << QStringLiteral("对不起，此卡必须刷卡消费，不能手动输入卡号！");
    // The clock in refusals() is fixed at 2026-12-16 20:00, so a maximum date of 2026-12-01 lies
    // in the past.
    QTest::newRow("expired card") << QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-01 00:00:00' WHERE M_id = "
                                                    "'80000001'")
                                  << QStringLiteral("80000001") << mode << QString() << QString() << false
                                  << QStringLiteral("对不起，此卡已经过了有效期！");
    QTest::newRow("card class gone") << QStringLiteral("UPDATE Member SET MC_MemberClass = '旧卡' WHERE M_id = '80000001'")
                                     << QStringLiteral("80000001") << mode << QString() << QString() << false
                                     << QStringLiteral("对不起，此会员卡类别在本系统中不存在，不能消费！");
    // From here on the card column is empty, so these refusals come from the charge setup and form
    // fields rather than from a member check.
    QTest::newRow("no default plan") << QStringLiteral("UPDATE DisCountStyle SET DS_IsDefault = 0") << QString()
                                     << mode << QString() << QString() << false
                                     << QStringLiteral("对不起，您没有设置默认的收费方案，请用管理员进入后，在“收费方案管理”"
                                                       "菜单中进行设置！");
    QTest::newRow("class without fee modes") << QStringLiteral("DELETE FROM ConsumerStyle") << QString() << mode
                                             << QString() << QString() << false
                                             << QStringLiteral("对不起，您还没有设置计费模式，请用管理员登陆，通过“消费"
                                                               "方案设置”菜单进行设置！");
    // An empty fee mode is refused before any deposit check. This row carries no deposit.
    QTest::newRow("no fee mode chosen") << QString() << QString() << QString() << QString() << QString() << false
                                        << QStringLiteral("请选择计费模式！");
    // A non-zero deposit needs a deposit action. The deposits test shows that a deposit of "0"
    // does not.
    QTest::newRow("deposit without action") << QString() << QString() << mode << QStringLiteral("50") << QString()
                                            << false << QStringLiteral("请选择押金消费完毕后的处理方式！");
}

// Applies the row's setup, fills the request from the row and opens at a fixed 20:00 clock.
// Besides the exact refusal text, it asserts that nothing was written: no PlayRecord row and no
// table left in a non-zero state.
void TestOpenTable::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, card);
    QFETCH(QString, feeMode);
    QFETCH(QString, deposit);
    QFETCH(QString, action);
    QFETCH(bool, byHand);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    if (!setup.isEmpty())
        t->execute(setup);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
    Desk desk(*t, clock);
    OpenTableRequest r = walkIn();
    r.memberCard = card;
    r.feeMode = feeMode;
    r.deposit = deposit;
    r.depositAction = action;
    r.cardTypedByHand = byHand;
    const OpenTableOutcome out = desk.service.openAndWait(r);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, message);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM PlayRecord")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableInf WHERE T_CurrentState <> 0")), 0);
}

// Traces every table a successful open writes, with a member card and the default fee mode. A
// pending temporary-lamp row is inserted first, to show that the open consumes it (no op_do = 0
// rows remain afterwards).
void TestOpenTable::rowsOfAnOpenTable()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 15, 7)));
    Desk desk(*t, clock);
    QSignalSpy notices(&desk.notifier, &TableNotifier::changed);
    t->execute(QStringLiteral("INSERT INTO LightOPTempRecord (T_Name, OP_Action, OP_Name, OP_Time, op_type, op_do) "
                              "VALUES ('1号台', 1, 'Admin', '2026-12-16 20:14:00', 2, 0)"));
    OpenTableRequest r = walkIn();
    r.memberCard = QStringLiteral("80000001");
    const OpenTableOutcome out = desk.service.openAndWait(r);
    QVERIFY2(out.ok, qPrintable(out.message));
    // The play id is operator id "001" followed by the clock as yyyyMMddhhmmss: 001 + 20261216 +
    // 201507.
    QCOMPARE(out.playId, QStringLiteral("00120261216201507"));

    Query p = t->exec(QStringLiteral("SELECT T_Name, P_StartTime, M_ID, M_Class, P_FeeType, P_Oprationer, P_TCName, "
                                     "P_DisCountType, P_State FROM PlayRecord"));
    QVERIFY(p.next());
    QCOMPARE(p.text(0), QStringLiteral("1号台"));
    QCOMPARE(p.text(1), QStringLiteral("2026-12-16 20:15:07"));
    QCOMPARE(p.text(2), QStringLiteral("80000001"));
    QVERIFY(!p.text(3).isEmpty());
    QCOMPARE(p.text(4), QStringLiteral("计时收费"));
    QCOMPARE(p.text(5), QStringLiteral("Admin"));
    QCOMPARE(p.text(6), QStringLiteral("斯诺克"));
    // The discount type stored is whatever defaultChargePlan reads from this database, not a fixed
    // name.
    QCOMPARE(p.text(7), defaultChargePlan(*t));
    QCOMPARE(p.integer(8), 0);

    Query tbl = t->exec(QStringLiteral("SELECT T_CurrentState, T_LastOP, T_Waiter, T_LightState FROM TableInf WHERE "
                                       "T_Name = '1号台'"));
    QVERIFY(tbl.next());
    // State 1 marks the table as open. The refusal tests check that it stays 0 on failure.
    QCOMPARE(tbl.integer(0), 1);
    QCOMPARE(tbl.text(1), QStringLiteral("Admin"));
    QCOMPARE(tbl.text(2), QStringLiteral("小王"));
    QCOMPARE(tbl.integer(3), 1); // the lamp went on (bookkeeping controller of the demo settings)

    // Base lines: the mode's items, timed ones at fee 0, count 1, state 1.
    Query lines = t->exec(QStringLiteral("SELECT d.CM_Name, d.P_Count, d.P_FeeType, d.P_Fee, d.p_state, c.CM_FeeType, "
                                         "c.CM_Fee, d.P_ConsumerTime FROM TableConsumerDetail d JOIN Consumer c ON "
                                         "c.CM_Name = d.CM_Name"));
    // Inside the loop the fee type is compared with the Consumer row's CM_FeeType. The fee is 0
    // when that type is 2 and the item's own CM_Fee otherwise.
    int n = 0;
    while (lines.next()) {
        ++n;
        QCOMPARE(lines.number(1), 1.0);
        QCOMPARE(lines.integer(2), lines.integer(5));
        QCOMPARE(lines.number(3), lines.integer(5) == 2 ? 0.0 : lines.number(6));
        QCOMPARE(lines.integer(4), 1);
        QCOMPARE(lines.text(7), QStringLiteral("2026-12-16 20:15:07"));
    }
    // n must equal the number of ConsumerStyle rows for this fee mode and table class, so exactly
    // one base line is written per item. The n > 0 check keeps the loop from passing with no rows.
    QCOMPARE(n, count(*t, QStringLiteral("SELECT count(*) FROM ConsumerStyle WHERE CS_Name = '计时收费' AND TC_Name = "
                                         "'斯诺克'")));
    QVERIFY(n > 0);
    // One open time segment starts at the open time, and its end time is stored as the text "0".
    Query seg = t->exec(QStringLiteral("SELECT P_StartTime, P_EndTime, P_Memo FROM TimeRecord"));
    QVERIFY(seg.next());
    QCOMPARE(seg.text(0), QStringLiteral("2026-12-16 20:15:07"));
    QCOMPARE(seg.text(1), QStringLiteral("0"));
    // The log line names the table, the play id, the fee mode and the member card.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '开台%'")).toString(),
             QStringLiteral("开台 1号台,对应小票号：00120261216201507; 计费模式 计时收费 会员卡 80000001"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM LightOPTempRecord WHERE op_do = 0")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM WarningRecord")), 0);
    // The notifier emits changed exactly once per successful open.
    QCOMPARE(notices.count(), 1);
}

// text is the reminder expected in WarningRecord, and state is its WR_state. Automatic checkout is
// accepted here because no member card is given. The refusals test rejects it only together with a
// card.
void TestOpenTable::deposits_data()
{
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text"); // empty = no reminder
    QTest::addColumn<int>("state");
    QTest::newRow("deposit 50, pause") << QStringLiteral("50") << QStringLiteral("暂停计时")
                                       << QStringLiteral("押金50元，处理方式为：暂停计时_50") << 0;
    QTest::newRow("automatic checkout without a card") << QStringLiteral("200") << QStringLiteral("自动结账")
                                                       << QStringLiteral("押金200元，处理方式为：自动结账_200") << 0;
    QTest::newRow("no action: inactive from the start") << QStringLiteral("30") << QStringLiteral("无动作")
                                                        << QStringLiteral("押金30元，处理方式为：无动作_30") << 1;
    // A deposit of "0" with no action opens normally and writes no reminder.
    QTest::newRow("zero deposit needs no action") << QStringLiteral("0") << QString() << QString() << 0;
}

// Opens at 21:00 with the row's deposit and action, then reads the single reminder row. The due
// time does not depend on the amount: 50, 200 and 30 all expect 2026-12-17 02:00, five hours after
// the open. The reminder carries the new play id.
void TestOpenTable::deposits()
{
    QFETCH(QString, deposit);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, state);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(21, 0)));
    Desk desk(*t, clock);
    OpenTableRequest r = walkIn();
    r.deposit = deposit;
    r.depositAction = action;
    const OpenTableOutcome out = desk.service.openAndWait(r);
    QVERIFY2(out.ok, qPrintable(out.message));
    Query w = t->exec(QStringLiteral("SELECT WR_dis, WR_SetTime, WR_Time, WR_state, p_id FROM WarningRecord"));
    if (text.isEmpty()) {
        QVERIFY(!w.next());
        return;
    }
    QVERIFY(w.next());
    QCOMPARE(w.text(0), text);
    QCOMPARE(w.text(1), QStringLiteral("2026-12-16 21:00:00"));
    QCOMPARE(w.text(2), QStringLiteral("2026-12-17 02:00:00"));
    QCOMPARE(w.integer(3), state);
    QCOMPARE(w.text(4), out.playId);
    // Each reminder also adds exactly one SysLog entry.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '对小票号为：%'")), 1);
}

// Replaces the demo lamp settings for Admin with a controller on /dev/ttyS0 at 9600, so the open
// has to send a command through the fake line before anything is written.
void TestOpenTable::lampFailureWritesNothing()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
    writeParameter(*t, QStringLiteral("Admin"), param::LampMake, QStringLiteral("2"));
    writeParameter(*t, QStringLiteral("Admin"), param::LampLocation, QStringLiteral("0"));
    writeParameter(*t, QStringLiteral("Admin"), param::LampType, QStringLiteral("0"));
    writeParameter(*t, QStringLiteral("Admin"), param::LampPort, QStringLiteral("/dev/ttyS0"));
    writeParameter(*t, QStringLiteral("Admin"), param::LampBaudRate, QStringLiteral("9600"));
    // A temporary lamp of the table is pending: it must still go off if the open fails.
    t->execute(QStringLiteral("INSERT INTO LightOPTempRecord (T_Name, OP_Action, OP_Name, OP_Time, op_type, op_do) "
                              "VALUES ('1号台', 1, 'Admin', '2026-12-16 19:59:00', 2, 0)"));
    const QString pending = QStringLiteral("SELECT count(*) FROM LightOPTempRecord WHERE op_do = 0");
    Desk desk(*t, clock);
    // Makes the fake line report failure for the lamp command.
    desk.line->openSucceeds = false;
    const OpenTableOutcome out = desk.service.openAndWait(walkIn());
    QVERIFY(!out.ok);
    // Only the ending is compared, because the service may put other text before this failure
    // sentence.
    QVERIFY2(out.message.endsWith(QStringLiteral("对不起，灯控指令执行失败，开台不成功！")), qPrintable(out.message));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM PlayRecord")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = '1号台'")), 0);
    // The pending temporary-lamp row survives the failed open.
    QCOMPARE(count(*t, pending), 1);

    // With the controller answering, the same open succeeds, the command went out and the
    // temporary lamp is done with.
    desk.line->openSucceeds = true;
    // Same request, same desk and same clock. The failed attempt left no PlayRecord row behind, so
    // this open proceeds.
    const OpenTableOutcome again = desk.service.openAndWait(walkIn());
    QVERIFY2(again.ok, qPrintable(again.message));
    // Across both attempts the fake line recorded one written command.
    QCOMPARE(desk.line->written.size(), 1);
    QCOMPARE(count(*t, pending), 0);
}

// Two desks on separate connections to the same database, sharing one fixed clock. check() alone
// cannot stop both desks opening the table. The state is tested again when openAndWait writes, so
// the second desk fails there.
void TestOpenTable::twoDesksCannotOpenOneTable()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
    auto otherConnection = t.openAnother();
    Desk a(*t, clock);
    Desk b(*otherConnection, clock);
    OpenTableRequest ra = walkIn();
    OpenTableRequest rb = walkIn();
    rb.operatorName = QStringLiteral("小李");
    rb.operatorId = QStringLiteral("002");
    // Both desks pass their checks while the table is idle...
    QVERIFY(a.service.check(ra).ok);
    QVERIFY(b.service.check(rb).ok);
    // ...one wins, the other is told the table changed.
    QVERIFY(a.service.openAndWait(ra).ok);
    const OpenTableOutcome lost = b.service.openAndWait(rb);
    QVERIFY(!lost.ok);
    QCOMPARE(lost.message, QStringLiteral("对不起，此桌台状态在此之前已经发生改变，开台不成功！"));
    // Only the winner's rows exist, and T_LastOP still names the winner's operator.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM PlayRecord")), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_LastOP FROM TableInf WHERE T_Name = '1号台'")).toString(),
             QStringLiteral("Admin"));
}

// Both opens happen at the same fixed second, 20:00:00. The second play id would repeat the first,
// so the service moves to the next free second: ...200000 becomes ...200001.
void TestOpenTable::playIdTakesNextFreeSecond()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0, 0)));
    Desk desk(*t, clock);
    QCOMPARE(desk.service.openAndWait(walkIn(QStringLiteral("1号台"))).playId, QStringLiteral("00120261216200000"));
    QCOMPARE(desk.service.openAndWait(walkIn(QStringLiteral("2号台"))).playId, QStringLiteral("00120261216200001"));
}

void TestOpenTable::defaultFeeMode()
{
    // The expected indexes pick the later of two 计时 entries (2, not 0), the only such entry when
    // there is one, and -1 when the list has none.
    QCOMPARE(defaultFeeModeIndex({QStringLiteral("计时A"), QStringLiteral("包场"), QStringLiteral("计时B")}), 2);
    QCOMPARE(defaultFeeModeIndex({QStringLiteral("计时A"), QStringLiteral("包场")}), 0);
    QCOMPARE(defaultFeeModeIndex({QStringLiteral("包场")}), -1);
}

// Ten key presses 30 ms apart, finished at 320 ms, count as a card reader. Two presses 400 ms
// apart, finished at 700 ms, count as typed by hand. After reset() the earlier presses are
// forgotten, and one press finished 100 ms later counts as not typed by hand.
void TestOpenTable::cardReaderTimer()
{
    const QDateTime t0(QDate(2026, 12, 16), QTime(20, 0));
    CardEntryTimer reader;
    for (int i = 0; i < 10; ++i)
        reader.keyPressed(t0.addMSecs(i * 30));
    reader.finished(t0.addMSecs(320));
    QVERIFY(!reader.typedByHand());
    CardEntryTimer person;
    person.keyPressed(t0);
    person.keyPressed(t0.addMSecs(400));
    person.finished(t0.addMSecs(700));
    QVERIFY(person.typedByHand());
    person.reset();
    person.keyPressed(t0.addSecs(5));
    person.finished(t0.addSecs(5).addMSecs(100));
    QVERIFY(!person.typedByHand());
}

QTEST_GUILESS_MAIN(TestOpenTable)
#include "test_opentable.moc"
