// The parameters saved per operator (digests for passwords, refusals that write nothing)
// and read back as the parameter window shows them; the system log's filters.
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "data/parameters.h"
#include "settings/syslogquery.h"
#include "testdb.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Fixed instant for every FixedClock in this file, so any time the code under test reads comes
// from here and not from the wall clock.
const QDateTime kNow(QDate(2026, 12, 5), QTime(10, 0));

// Inserts a SysUser row whose SU_ID and SU_Name are both the given name, because the :v1
// placeholder is bound once and used twice, with an empty password. It then calls
// ensureOperatorParameters so that operator has parameter rows before a test saves for him.
void addOperator(Db &db, const QString &name)
{
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME) VALUES (:v1, :v1, '', :v2)"),
               {name, QStringLiteral("收银员")});
    ensureOperatorParameters(db, name);
}

// Counts the SysSet rows for one parameter across all operators, so a test can check that a save
// wrote one row per operator and no more.
int rowsOf(Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM SysSet WHERE ss_in = :v1"), {name}).toInt();
}

QString stored(Db &db, const QString &op, const QString &name)
{
    return readParameter(db, op, name).value_or(QStringLiteral("<none>"));
}

} // namespace

// initTestCase_data adds one row per database dialect, so each slot runs once per engine. Each
// test builds its own TestDb, so no data carries over between cases.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void savedPerOperator();
    void savedValues_data();
    void savedValues();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void rowsAsTheWindowShowsThem();
    void logFilters_data();
    void logFilters();
};

// The target list holds kAllOperators beside two named operators. The checks below show that entry
// is dropped as a target, and Admin, who is not listed, keeps the value 2 from the reference rows.
void TestSettings::savedPerOperator()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    addOperator(t.db(), QStringLiteral("小王"));
    addOperator(t.db(), QStringLiteral("小李"));
    FixedClock clock(kNow);
    const AdminOutcome out = saveParameters(t.db(), clock, QStringLiteral("Admin"),
                                            {kAllOperators, QStringLiteral("小王"), QStringLiteral("小李")},
                                            {{param::MoneyDecimals, QStringLiteral("1")}});
    // QVERIFY2 prints the outcome's message on failure, so a refused save shows its reason.
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("系统信息设置成功,有些设置需重新启动软件！"));
    QCOMPARE(stored(t.db(), QStringLiteral("小王"), param::MoneyDecimals), QStringLiteral("1"));
    QCOMPARE(stored(t.db(), QStringLiteral("小李"), param::MoneyDecimals), QStringLiteral("1"));
    QCOMPARE(stored(t.db(), QStringLiteral("Admin"), param::MoneyDecimals), QStringLiteral("2"));
    // One row per operator, none for "所有操作员", the catalogue's page and row kept.
    QCOMPARE(rowsOf(t.db(), param::MoneyDecimals), 3);
    // No SysSet row may carry kAllOperators as its operator, even though it was in the target
    // list.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM SysSet WHERE ss_op = :v1"), {kAllOperators}).toInt(), 0);
    // SS_Ip of the new row for 小王 is read as an integer and must be 1.
    QCOMPARE(t->scalar(QStringLiteral("SELECT SS_Ip FROM SysSet WHERE ss_op = '小王' AND ss_in = :v1"),
                       {param::MoneyDecimals})
                 .toInt(),
             1);
    // Only the operator it was saved for follows it.
    QCOMPARE(readOperatorParameters(t.db(), QStringLiteral("小王")).value(param::MoneyDecimals), QStringLiteral("1"));
    QCOMPARE(readOperatorParameters(t.db(), QStringLiteral("Admin")).value(param::MoneyDecimals), QStringLiteral("2"));
    // The newest SysLog row, the one with the highest log_id, names the parameter and then only
    // the two named operators, joined by a comma. kAllOperators does not appear in it.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id DESC")).toString(),
             QStringLiteral("修改系统参数:计算金额保留小数位 针对:小王,小李"));
}

// Each row pairs a parameter with what the user typed and what must be stored. A password is
// stored as passwordDigest of the typed text, but the typed values 是 and 否 are kept as they are. A
// time and a number are kept verbatim, and free text loses its surrounding spaces.
void TestSettings::savedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("password as digest") << param::ClearDataPassword << "清空123" << passwordDigest(QStringLiteral("清空123"));
    QTest::newRow("password typed 是") << param::ClearDataPassword << "是" << "是";
    QTest::newRow("password typed 否") << param::ClearDataPassword << "否" << "否";
    QTest::newRow("time") << param::BusinessDayStart << "06:30:00" << "06:30:00";
    QTest::newRow("number") << param::MoneyDecimals << "0" << "0";
    QTest::newRow("text trimmed") << param::SyncServer << " 10.0.0.9 " << "10.0.0.9";
}

// Saves one value for Admin only.
void TestSettings::savedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(kNow);
    const AdminOutcome out = saveParameters(t.db(), clock, QStringLiteral("Admin"), {QStringLiteral("Admin")},
                                            {{name, typed}});
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(stored(t.db(), QStringLiteral("Admin"), name), kept);
    // Admin already has a row for each parameter in the reference data, so a count of 1 shows that
    // the save replaced his row and added none.
    QCOMPARE(rowsOf(t.db(), name), 1);
}

// Each row holds one bad entry and the exact message the save must return. 25:00:00 and 08:00 both
// fail the HH:MM:SS rule. 2a and -1 fail the digits-only rule. A password of blanks counts as
// empty. An unknown parameter or operator is named in the message. A list holding only
// kAllOperators is refused as if no operator were chosen.
void TestSettings::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("operators");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QStringList admin{QStringLiteral("Admin")};
    QTest::newRow("hour 25") << admin << param::BusinessDayStart << "25:00:00"
                             << "营业开始时间格式错误，合法格式为\"HH:MM:SS\"！";
    QTest::newRow("no seconds") << admin << param::BusinessDayStart << "08:00" << "营业开始时间格式错误，合法格式为\"HH:MM:SS\"！";
    QTest::newRow("letters in a number") << admin << param::MoneyDecimals << "2a" << "计算金额保留小数位只能输入数字！";
    QTest::newRow("negative number") << admin << param::MoneyDecimals << "-1" << "计算金额保留小数位只能输入数字！";
    QTest::newRow("empty password") << admin << param::ClearDataPassword << " " << "清空营业数据密码不能为空！";
    QTest::newRow("unknown parameter") << admin << "不存在的参数" << "1" << "没有此系统参数：不存在的参数";
    QTest::newRow("unknown operator") << QStringList{QStringLiteral("Admin"), QStringLiteral("路人")}
                                      << param::MoneyDecimals << "1" << "没有此操作员：路人";
    QTest::newRow("only 所有操作员") << QStringList{kAllOperators} << param::MoneyDecimals << "1" << "请选择操作员！";
}

void TestSettings::refusalsWriteNothing()
{
    QFETCH(QStringList, operators);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(kNow);
    // SysSet is counted before the save, so the check after it proves that no row was added.
    const int before = t->scalar(QStringLiteral("SELECT count(*) FROM SysSet")).toInt();
    // A sound change beside the refused one is not written either.
    const AdminOutcome out = saveParameters(t.db(), clock, QStringLiteral("Admin"), operators,
                                            {{param::SyncServer, QStringLiteral("10.1.1.1")}, {name, typed}});
    QVERIFY(!out.ok());
    QCOMPARE(out.message, message);
    // The count is unchanged and SyncServer still holds its reference value 127.0.0.1. Together
    // they show the save is all or nothing: the valid SyncServer change, listed first, was dropped
    // along with the bad one.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM SysSet")).toInt(), before);
    QCOMPARE(stored(t.db(), QStringLiteral("Admin"), param::SyncServer), QStringLiteral("127.0.0.1"));
    // A refused save writes no SysLog entry.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), 0);
}

// parameterRows takes a page number and the ticked operators and returns the rows that page shows,
// with values as displayed.
void TestSettings::rowsAsTheWindowShowsThem()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    addOperator(t.db(), QStringLiteral("小王"));
    FixedClock clock(kNow);
    QVERIFY(saveParameters(t.db(), clock, QStringLiteral("Admin"), {QStringLiteral("小王")},
                           {{param::LampPort, QStringLiteral("COM3")}})
                .ok());
    const auto valueIn = [](const QList<ParameterRow> &rows, const QString &name) {
        for (const ParameterRow &r : rows)
            if (r.name == name)
                return r.value;
        return QStringLiteral("<none>");
    };
    // One operator: his own values.
    QList<ParameterRow> rows = parameterRows(t.db(), 3, {QStringLiteral("小王")});
    QCOMPARE(valueIn(rows, param::LampPort), QStringLiteral("COM3"));
    rows = parameterRows(t.db(), 3, {QStringLiteral("Admin")});
    // Admin never saved LampPort, so its row is present with an empty value rather than missing.
    QCOMPARE(valueIn(rows, param::LampPort), QString());
    // Only the page's rows, in row order.
    for (int i = 0; i < rows.size(); ++i) {
        // Every row belongs to page 3 and the indexes run 1, 2, 3 with no gap, so rows come back
        // sorted by index.
        QCOMPARE(rows.at(i).page, 3);
        QCOMPARE(rows.at(i).index, i + 1);
    }
    // Several operators: a stored value of one of them.
    rows = parameterRows(t.db(), 3, {kAllOperators, QStringLiteral("Admin"), QStringLiteral("小王")});
    // With several operators ticked, the test accepts either 小王's COM3 or Admin's empty value. It
    // does not fix which operator's value is shown.
    QVERIFY(valueIn(rows, param::LampPort) == QStringLiteral("COM3") || valueIn(rows, param::LampPort).isEmpty());
    // A password shows masked; a yes/no parameter with 密码 in its name would not.
    rows = parameterRows(t.db(), 1, {QStringLiteral("Admin")});
    // Page 1 holds the clear-data password. Its stored digest is displayed as six asterisks.
    QCOMPARE(valueIn(rows, param::ClearDataPassword), QStringLiteral("******"));
    // isPasswordParameter looks at both name and value. A name containing 密码 with the value 是 is
    // not treated as a password, while the clear-data password with an ordinary value is.
    QVERIFY(!isPasswordParameter(QStringLiteral("修改密码需授权"), QStringLiteral("是")));
    QVERIFY(isPasswordParameter(param::ClearDataPassword, QStringLiteral("ABC")));
    const QList<ParameterPage> pages = parameterPages(t.db());
    // The catalogue yields four pages, and the first is the common page.
    QCOMPARE(pages.size(), 4);
    QCOMPARE(pages.constFirst().caption, kCommonParametersPage);
}

// The rows inserted in logFilters run from 2026-11-30 to 2026-12-03. Each case lists, in log_id
// order, the types one filter must return. A null kind and kEveryLogKind both mean no kind filter;
// kAllOperators and an empty operator both mean no operator filter.
void TestSettings::logFilters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("types");
    const QDate d1(2026, 12, 1);
    const QDate d2(2026, 12, 2);
    // These are the five entries dated 2026-12-01, from 00:00:00 to 23:59:59, so a one-day range
    // includes both ends of the day.
    const QStringList allOfD1{"登录  _   收银台", "开台 1号台", "授权:小李为小王修改密码", "开台 2号台", "100%折扣"};
    QTest::newRow("one day, every entry") << d1 << d1 << kAllOperators << kEveryLogKind << allOfD1;
    QTest::newRow("no kind is every entry") << d1 << d1 << QString() << QString() << allOfD1;
    // The kind 授权 also returns 修改密码 次日, whose text has no 授权, so this kind matches more than its
    // own word.
    QTest::newRow("授权 finds 密码") << d1 << d2 << QString() << "授权"
                                   << QStringList{"授权:小李为小王修改密码", "修改密码 次日"};
    QTest::newRow("kind 开台") << d1 << d1 << QString() << "开台" << QStringList{"开台 1号台", "开台 2号台"};
    // The 授权 entry mentions 小王 in its text but was logged by 小李, and it is not returned. So the
    // operator filter searches log_op only.
    QTest::newRow("operator contained") << d1 << d2 << "小王" << QString()
                                        << QStringList{"开台 1号台", "修改密码 次日"};
    // % is matched as a plain character, not as a LIKE wildcard, so 100% finds only the entry
    // containing 100%.
    QTest::newRow("% taken literally") << d1 << d2 << QString() << "100%" << QStringList{"100%折扣"};
    // In the same way, _ finds only the entry holding an underscore, not every entry.
    QTest::newRow("_ taken literally") << d1 << d2 << QString() << "_" << QStringList{"登录  _   收银台"};
    // A range of 2026-12-02 alone includes the 00:00:00 entry of that day but not the one at
    // 2026-12-03 00:00:00.
    QTest::newRow("next day from midnight") << d2 << d2 << QString() << QString() << QStringList{"修改密码 次日"};
    // Null dates leave both bounds open, and the kind alone picks the single entry.
    QTest::newRow("no bounds") << QDate() << QDate() << QString() << "次日" << QStringList{"修改密码 次日"};
}

void TestSettings::logFilters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, op);
    QFETCH(QString, kind);
    QFETCH(QStringList, types);
    // Content::Schema gives empty tables, so SysLog holds only the eight rows below and their ids
    // follow insertion order.
    TestDb t(currentDialect(), Content::Schema);
    // The first and last rows fall just outside the filtered days, and no case may return them.
    const QList<std::tuple<QString, QString, QString>> rows{
        {"2026-11-30 23:59:59", "小王", "前一天"},
        {"2026-12-01 00:00:00", "Admin", "登录  _   收银台"},
        {"2026-12-01 08:00:00", "小王", "开台 1号台"},
        {"2026-12-01 09:00:00", "小李", "授权:小李为小王修改密码"},
        {"2026-12-01 12:00:00", "Admin", "开台 2号台"},
        {"2026-12-01 23:59:59", "Admin", "100%折扣"},
        {"2026-12-02 00:00:00", "小王", "修改密码 次日"},
        {"2026-12-03 00:00:00", "Admin", "后一天"},
    };
    for (const auto &[time, who, type] : rows)
        t->execute(QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES (:v1, :v2, :v3)"),
                   {who, type, time});
    QStringList got;
    // Ids must rise strictly, so results come back in ascending log_id order, which here is also
    // time order.
    qint64 lastId = 0;
    for (const SysLogRow &r : querySysLog(t.db(), {from, to, op, kind})) {
        QVERIFY(r.id > lastId);
        lastId = r.id;
        got << r.type;
    }
    QCOMPARE(got, types);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
