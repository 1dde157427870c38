// Clearing data (and the emergency repair of a table's state): the password and role checks that change nothing, the backup made first,
// the tables each group empties, the partial clearing by date that keeps open bills with
// everything that hangs on them, and the log row written after.
#include "common/clock.h"
#include "data/datafolder.h"
#include "data/inifile.h"
#include "settings/dataclearing.h"
#include "settings/emergencysql.h"
#include "settings/tablerepair.h"
#include "testdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// The fixed time given to every clock here; all bills below are dated before it.
const QDateTime kNow(QDate(2026, 12, 5), QTime(10, 0));

// Counts the rows of a table; the optional condition is appended as raw SQL after WHERE.
int count(Db &db, const QString &table, const QString &where = QString())
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + table +
                     (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

// A bill with one line, one stretch of time and one reminder.
void addBill(Db &db, const QString &id, const QString &table, const QString &start, int state,
             const QString &parent = QString())
{
    // The bill row carries the state and the optional parent bill id; the three rows that follow
    // hang on it by P_ID and take its start time as their own date.
    db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, P_State, p_parentid) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5)"),
               {id, table, start, state, parent});
    db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_ConsumerTime, "
                              "p_state) VALUES (:v1, :v2, '台费', 1, :v3, 1)"),
               {id, table, start});
    db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {id, start});
    db.execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_SetTime) VALUES (:v1, :v2, :v3)"),
               {id, table, start});
}

// Builds a request from the Admin operator in the administrator role, with the given backup folder
// and the administrator's password unless another one is passed.
ClearRequest adminRequest(const QString &folder, const QString &password = TestDb::kAdminPassword)
{
    return {QStringLiteral("Admin"), QStringLiteral("系统管理员"), password, folder};
}

} // namespace

class TestDataClearing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once per database dialect row, and currentDialect() names the dialect in use.
    void initTestCase_data() { addDialectRows(); }
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void clearBusinessAfterABackup();
    void groups_data();
    void groups();
    void partialClearingKeepsOpenBills();
    void tableRepair_data();
    void tableRepair();
    void emergencyStatement_data();
    void emergencyStatement();
};

void TestDataClearing::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "系统管理员" << "wrong" << "清空密码错误！";
    QTest::newRow("empty password") << "系统管理员" << "" << "清空密码错误！";
    // The right password is refused too when the role is not the administrator's.
    QTest::newRow("not an administrator") << "收银员" << TestDb::kAdminPassword << "只有系统管理员才能清空数据！";
}

void TestDataClearing::refusalsChangeNothing()
{
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    QTemporaryDir dir;
    FixedClock clock(kNow);
    const int tables = count(t.db(), QStringLiteral("TableInf"));
    ClearRequest r{QStringLiteral("Admin"), role, password, dir.path()};
    // Each refusal is checked both unconfirmed and confirmed, so the password and role checks must
    // run ahead of the confirm step.
    for (bool confirmed : {false, true}) {
        QCOMPARE(clearBusinessData(t.db(), clock, r, confirmed).message, message);
        QCOMPARE(clearBaseData(t.db(), clock, r, confirmed).message, message);
        // Initialising every group together with all business data is the widest clearing, and it
        // must be refused just the same.
        const AdminOutcome init = initialiseData(
            t.db(), clock, r, {initialisationGroups(), InitialisationRequest::Business::All, {}}, confirmed);
        QCOMPARE(init.step, AdminStep::Refused);
        QCOMPARE(init.message, message);
    }
    // Nothing is deleted, nothing is logged and no backup is written into the folder.
    QCOMPARE(count(t.db(), QStringLiteral("TableInf")), tables);
    QCOMPARE(count(t.db(), QStringLiteral("SysLog")), 0);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestDataClearing::clearBusinessAfterABackup()
{
    TestDb t(currentDialect(), Content::DemoHall);
    QTemporaryDir dir;
    FixedClock clock(kNow);
    const QString table = t->scalar(QStringLiteral("SELECT min(T_Name) FROM TableInf")).toString();
    addBill(t.db(), QStringLiteral("P1"), table, QStringLiteral("2026-12-05 09:00:00"), 0);
    // Marks the table busy and lit so the clearing can be seen to reset it.
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LightState = 1 WHERE T_Name = :v1"), {table});
    // This earlier log row must be gone after the clearing.
    t->execute(QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES ('Admin', '开台', :v1)"),
               {QStringLiteral("2026-12-05 09:00:00")});
    const ClearRequest r = adminRequest(dir.filePath(QStringLiteral("backup")));
    // Without confirmation the call stops at the confirm step and deletes nothing.
    AdminOutcome out = clearBusinessData(t.db(), clock, r, false);
    QCOMPARE(out.step, AdminStep::Confirm);
    QCOMPARE(count(t.db(), QStringLiteral("PlayRecord")), 1);
    out = clearBusinessData(t.db(), clock, r, true);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("营业数据已经被清空！"));
    for (const char *cleared : {"PlayRecord", "TableConsumerDetail", "TimeRecord", "WarningRecord"})
        QCOMPARE(count(t.db(), QString::fromLatin1(cleared)), 0);
    // Every table ends idle with its light off.
    QCOMPARE(count(t.db(), QStringLiteral("TableInf"), QStringLiteral("T_CurrentState <> 0 OR T_LightState <> 0")), 0);
    // Members are not business data and survive this clearing.
    QVERIFY(count(t.db(), QStringLiteral("Member")) > 0);
    // The log keeps one row: the clearing itself, written after.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog")).toString(), QStringLiteral("清空:全部营业数据"));
    QCOMPARE(count(t.db(), QStringLiteral("SysLog")), 1);
    // The copy made first holds the bill.
    const QStringList copies = QDir(r.backupFolder).entryList(QDir::Files);
    // A SQLite backup is one file; the other dialect leaves two.
    QCOMPARE(copies.size(), currentDialect() == Dialect::Sqlite ? 1 : 2);

    // A backup that cannot be made stops the clearing.
    addBill(t.db(), QStringLiteral("P2"), table, QStringLiteral("2026-12-05 09:30:00"), 0);
    // A plain file named "file" makes it impossible to create "file/backup" as a folder, so the
    // backup step fails.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    out = clearBusinessData(t.db(), clock, adminRequest(dir.filePath(QStringLiteral("file/backup"))), true);
    QVERIFY(!out.ok());
    QVERIFY2(out.message.startsWith(QStringLiteral("清空前备份数据库失败，数据未清空：")), qPrintable(out.message));
    QCOMPARE(count(t.db(), QStringLiteral("PlayRecord")), 1);
}

void TestDataClearing::groups_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QStringList>("kept");
    // Clearing operators empties none of these tables; its effect on users and settings is checked
    // further down.
    QTest::newRow("operators") << "系统操作员信息" << QStringList{}
                               << QStringList{"TableInf", "Goods", "Member", "BarCounter"};
    QTest::newRow("bar counters") << "吧台信息" << QStringList{"BarCounter"} << QStringList{"Goods", "TableInf"};
    QTest::newRow("goods") << "商品类消费品" << QStringList{"Goods"} << QStringList{"TableInf", "ConsumerStyle"};
    QTest::newRow("not goods") << "非商品类消费品" << QStringList{"DisCountStyle", "ConsumerStyle"}
                               << QStringList{"Goods"};
    // Clearing tables also removes discount styles and the table-class consumption rows, but
    // leaves goods and members.
    QTest::newRow("tables") << "桌台信息（此信息包含消费模式及收费方案信息）"
                            << QStringList{"TableInf", "TableClass", "DisCountStyle", "TableClassConsumerInf"}
                            << QStringList{"Goods", "Member", "MemberClass"};
    // Clearing members also removes discount styles, so DisCountStyle is emptied by three
    // different groups.
    QTest::newRow("members") << "会员信息（此信息包含消费模式及收费方案信息）"
                             << QStringList{"Member", "MemberClass", "ConsumerDiscount", "DisCountStyle"}
                             << QStringList{"TableInf", "Goods"};
    QTest::newRow("stock") << "仓库信息" << QStringList{"Bar_Stocks", "Stocks"} << QStringList{"Goods"};
}

void TestDataClearing::groups()
{
    QFETCH(QString, group);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    TestDb t(currentDialect(), Content::DemoHall);
    QTemporaryDir dir;
    FixedClock clock(kNow);
    // Adds a second operator and one setting of theirs, so the operators group can be seen to
    // remove both.
    t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME) VALUES ('009', '小王', '', '收银员')"));
    t->execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv) VALUES ('小王', '暂停时关灯', '是')"));
    // Precondition: the demo hall must fill every listed table, otherwise an emptied check would
    // pass without anything being done.
    for (const QString &table : emptied + kept)
        QVERIFY2(count(t.db(), table) > 0, qPrintable(table + QStringLiteral(" is empty in the demo hall")));
    // With Business::None, only the named group is cleared and no business data is touched.
    const AdminOutcome out = initialiseData(t.db(), clock, adminRequest(dir.path()),
                                            {{group}, InitialisationRequest::Business::None, {}}, true);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("数据清理完毕！"));
    for (const QString &table : emptied)
        QVERIFY2(count(t.db(), table) == 0, qPrintable(table));
    for (const QString &table : kept)
        QVERIFY2(count(t.db(), table) > 0, qPrintable(table));
    if (group == QLatin1String("系统操作员信息")) {
        // Only one user survives, and of the settings only those belonging to Admin.
        QCOMPARE(count(t.db(), QStringLiteral("SysUser")), 1);
        QCOMPARE(count(t.db(), QStringLiteral("SysSet"), QStringLiteral("ss_op <> 'Admin'")), 0);
        QVERIFY(count(t.db(), QStringLiteral("SysSet"), QStringLiteral("ss_op = 'Admin'")) > 0);
    }
    // Clearing goods also removes the consumer rows of class 消费类商品.
    if (group == QLatin1String("商品类消费品"))
        QCOMPARE(count(t.db(), QStringLiteral("Consumer"), QStringLiteral("CM_ClassName = '消费类商品'")), 0);
    // Clearing the other consumables removes every other consumer row but keeps the 消费类商品 ones.
    if (group == QLatin1String("非商品类消费品")) {
        QCOMPARE(count(t.db(), QStringLiteral("Consumer"), QStringLiteral("CM_ClassName <> '消费类商品'")), 0);
        QVERIFY(count(t.db(), QStringLiteral("Consumer"), QStringLiteral("CM_ClassName = '消费类商品'")) > 0);
    }
    // The log records the group name exactly as given, after the 清空: prefix.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog")).toString(), QStringLiteral("清空:") + group);
}

void TestDataClearing::partialClearingKeepsOpenBills()
{
    TestDb t(currentDialect(), Content::DemoHall);
    QTemporaryDir dir;
    FixedClock clock(kNow);
    const QString table = t->scalar(QStringLiteral("SELECT min(T_Name) FROM TableInf")).toString();
    // Three settled bills straddle the cut-off: one before it, one exactly at midnight and one a
    // second after.
    addBill(t.db(), QStringLiteral("OLD"), table, QStringLiteral("2019-12-31 20:00:00"), 1);
    addBill(t.db(), QStringLiteral("EDGE"), table, QStringLiteral("2020-01-01 00:00:00"), 1);
    addBill(t.db(), QStringLiteral("AFTER"), table, QStringLiteral("2020-01-01 00:00:01"), 1);
    // Still open since 2019 (a long-forgotten table), and a moved part of it.
    addBill(t.db(), QStringLiteral("OPEN"), table, QStringLiteral("2019-12-30 10:00:00"), 0);
    addBill(t.db(), QStringLiteral("MOVED"), table, QStringLiteral("2019-12-30 09:00:00"), 3, QStringLiteral("OPEN"));
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LightState = 1 WHERE T_Name = :v1"), {table});
    // Two OutSaleRecord rows from 2019, one in state -1 and one in state 1, plus one from 2020.
    for (const auto &[time, state] : {std::pair{"2019-06-01 10:00:00", -1}, std::pair{"2019-06-01 10:00:00", 1},
                                      std::pair{"2020-02-01 10:00:00", 1}})
        t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_Time, OS_State) "
                                  "VALUES ('W1', '可乐', :v1, :v2)"),
                   {QString::fromLatin1(time), state});
    // Log rows one second before midnight, at midnight and one second after.
    for (const char *time : {"2019-12-31 23:59:59", "2020-01-01 00:00:00", "2020-01-01 00:00:01"})
        t->execute(QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES ('Admin', '开台', :v1)"),
                   {QString::fromLatin1(time)});

    // Before 2020-01-01 with no group named: only business data older than the date is cleared.
    const AdminOutcome out = initialiseData(t.db(), clock, adminRequest(dir.path()),
                                            {{}, InitialisationRequest::Business::Before, QDate(2020, 1, 1)}, true);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QStringList bills;
    Query q = t->exec(QStringLiteral("SELECT P_ID FROM PlayRecord ORDER BY P_ID"));
    while (q.next())
        bills << q.text(0);
    // EDGE, at exactly 00:00:00, is removed along with OLD, so the cut-off includes midnight
    // itself; OPEN and MOVED stay despite their 2019 dates.
    QCOMPARE(bills, (QStringList{"AFTER", "MOVED", "OPEN"}));
    // The lines, times and reminders follow their bill, whatever their own dates.
    for (const char *child : {"TableConsumerDetail", "TimeRecord", "WarningRecord"}) {
        // Three rows in each table, those of AFTER, OPEN and MOVED.
        QCOMPARE(count(t.db(), QString::fromLatin1(child)), 3);
        QCOMPARE(count(t.db(), QString::fromLatin1(child), QStringLiteral("P_ID IN ('OLD', 'EDGE')")), 0);
    }
    QCOMPARE(count(t.db(), QStringLiteral("OutSaleRecord")), 2);
    // The 2019 row in state -1 is kept despite its date; the 2019 row in state 1 is removed.
    QCOMPARE(count(t.db(), QStringLiteral("OutSaleRecord"), QStringLiteral("OS_State = -1")), 1);
    // The table with the open bill keeps its busy, lit state.
    QCOMPARE(count(t.db(), QStringLiteral("TableInf"), QStringLiteral("T_CurrentState = 1 AND T_LightState = 1")), 1);
    // The 00:00:01 row stays; the log row of the clearing is written after.
    QStringList log;
    q = t->exec(QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id"));
    while (q.next())
        log << q.text(0);
    // The 23:59:59 and 00:00:00 log rows are removed, so the log follows the same inclusive
    // cut-off.
    QCOMPARE(log, (QStringList{"开台", "清空:2020-01-01之前营业数据"}));
}

void TestDataClearing::tableRepair_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("lamp");
    QTest::addColumn<int>("billState");
    QTest::addColumn<bool>("suspect");
    QTest::addColumn<int>("repaired");
    // repaired is the table state after repair: 1 when the newest bill is open and 0 when it is
    // settled, whether or not the table was flagged.
    QTest::newRow("idle with an open bill") << 0 << 0 << 0 << true << 1;
    // A table is suspect when its state disagrees with its newest bill, or when it is busy with
    // the light off; the last two rows are consistent.
    QTest::newRow("busy with a settled bill") << 1 << 1 << 1 << true << 0;
    QTest::newRow("busy in the dark") << 1 << 0 << 0 << true << 1;
    QTest::newRow("busy and lit, bill open") << 1 << 1 << 0 << false << 1;
    QTest::newRow("idle, bill settled") << 0 << 0 << 1 << false << 0;
}

void TestDataClearing::tableRepair()
{
    QFETCH(int, state);
    QFETCH(int, lamp);
    QFETCH(int, billState);
    QFETCH(bool, suspect);
    QFETCH(int, repaired);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(kNow);
    const QString table = t->scalar(QStringLiteral("SELECT min(T_Name) FROM TableInf")).toString();
    // An older settled bill, then the newest one that counts.
    addBill(t.db(), QStringLiteral("OLDER"), table, QStringLiteral("2026-12-04 09:00:00"), 1);
    addBill(t.db(), QStringLiteral("NEWEST"), table, QStringLiteral("2026-12-05 09:00:00"), billState);
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1, T_LightState = :v2 WHERE T_Name = :v3"),
               {state, lamp, table});
    // The open NEWEST bill decides even though OLDER is settled, and the repair follows the same
    // bill.
    const QList<SuspectTable> found = suspectTables(t.db());
    QCOMPARE(found.size(), suspect ? 1 : 0);
    if (suspect) {
        QCOMPARE(found.constFirst().name, table);
        QCOMPARE(found.constFirst().playId, QStringLiteral("NEWEST"));
    }
    // A wrong password is refused and leaves the state as it was.
    AdminOutcome out = repairTableState(t.db(), clock, table, QStringLiteral("Admin"), QStringLiteral("wrong"));
    QCOMPARE(out.message, QStringLiteral("权限密码错误！"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table}).toInt(), state);
    out = repairTableState(t.db(), clock, table, QStringLiteral("Admin"), TestDb::kAdminPassword);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("桌台状态改变成功！"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table}).toInt(),
             repaired);
    QVERIFY(t->scalar(QStringLiteral("SELECT log_type FROM SysLog")).toString().startsWith(QStringLiteral("改变桌台状态:")));
}

// The emergency statement: each refusal changes nothing and logs nothing; a statement that
// runs reports its rows and is logged whole; a failing one rolls back.
void TestDataClearing::emergencyStatement_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("authoriser");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("message");
    const QString admin = QStringLiteral("系统管理员");
    const QString update = QStringLiteral("UPDATE TableInf SET T_Memo = 'x'");
    // The statement has no WHERE, so it changes every TableInf row and the reported count must
    // equal the table's size.
    QTest::newRow("runs") << true << admin << "Admin" << TestDb::kAdminPassword << update << true << "数据库处理成功！";
    // The feature stays off unless SysSet.ini in the data folder switches it on.
    QTest::newRow("not switched on") << false << admin << "Admin" << TestDb::kAdminPassword << update << false
                                     << "处理数据库语句的功能未在本安装中启用。";
    // A statement of only blanks counts as empty.
    QTest::newRow("empty") << true << admin << "Admin" << TestDb::kAdminPassword << "  " << false << "请输入处理语句！";
    QTest::newRow("cashier") << true << QStringLiteral("收银员") << "Admin" << TestDb::kAdminPassword << update << false
                             << "对不起，只有系统管理员才能处理数据库！";
    QTest::newRow("wrong password") << true << admin << "Admin" << "wrong" << update << false << "权限密码错误！";
    // An authoriser who does not exist gets the same message as a wrong password.
    QTest::newRow("unknown authoriser") << true << admin << "Nobody" << TestDb::kAdminPassword << update << false
                                        << "权限密码错误！";
    // A statement against a missing table fails, and its message starts with this prefix.
    QTest::newRow("failing statement")
        << true << admin << "Admin" << TestDb::kAdminPassword << "UPDATE NoSuchTable SET x = 1" << false
        << "数据库处理失败：";
}

void TestDataClearing::emergencyStatement()
{
    QFETCH(bool, enabled);
    QFETCH(QString, role);
    QFETCH(QString, authoriser);
    QFETCH(QString, password);
    QFETCH(QString, statement);
    QFETCH(bool, runs);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(kNow);
    QTemporaryDir home;
    const DataFolder folder(home.path());
    // Writes the EmergencySql switch into the Sysset section of SysSet.ini in the data folder
    // before the call.
    QVERIFY(writeIniString(QDir(home.path()).filePath(QStringLiteral("SysSet.ini")), QStringLiteral("Sysset"),
                           QStringLiteral("EmergencySql"), enabled ? QStringLiteral("1") : QStringLiteral("0")));
    const int tables = count(t.db(), QStringLiteral("TableInf"));
    QVERIFY(tables > 0);
    // The log rows are counted first; a refusal must leave that count unchanged.
    const int logs = count(t.db(), QStringLiteral("SysLog"));

    const EmergencySqlOutcome out =
        runEmergencySql(t.db(), clock, folder, {statement, QStringLiteral("Admin"), role, authoriser, password});
    // Compared by prefix, since a failure message carries more text after the colon.
    QVERIFY2(out.outcome.message.startsWith(message), qPrintable(out.outcome.message));
    if (!runs) {
        QVERIFY(!out.outcome.ok());
        QCOMPARE(count(t.db(), QStringLiteral("SysLog")), logs);
        // No row was changed: the refusals stop before the statement runs, and the failing
        // statement is rolled back.
        QCOMPARE(count(t.db(), QStringLiteral("TableInf"), QStringLiteral("T_Memo = 'x'")), 0);
        return;
    }
    QVERIFY(out.outcome.ok());
    QCOMPARE(out.affectedRows, tables);
    QCOMPARE(count(t.db(), QStringLiteral("TableInf"), QStringLiteral("T_Memo = 'x'")), tables);
    // The log text names the authoriser and the row count, and holds the statement exactly as
    // entered.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '处理数据库%'")).toString(),
             QStringLiteral("处理数据库(授权:Admin,影响%1行):%2").arg(tables).arg(statement));
}

QTEST_GUILESS_MAIN(TestDataClearing)
#include "test_dataclearing.moc"
