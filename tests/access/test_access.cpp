// Authorisation rules, role menu rights, shift times and plan names on both engines.
#include "access/authorise.h"
#include "access/rolerights.h"
#include "common/clock.h"
#include "common/password.h"
#include "testdb.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

// Every test function runs once for each database engine row that initTestCase_data adds. Each
// test that touches the database opens its own schema-only TestDb, so rows written in one test are
// never seen by another.
class TestAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void itemTexts_data();
    void itemTexts();
    void whoMustAsk();
    void whoMayAuthorise();
    void authoriserCheck_data();
    void authoriserCheck();
    void logRows();
    void roleRights();
    void shiftTimesOpenAndNone();
    void planNames();

private:
    static void addOperator(Db &db, const QString &id, const QString &name, const QString &scope,
                            const QString &authPassword);
};

// Writes one SysUser row for the authorisation tests. The login password is the digest of one
// fixed text, the role is "收银员", and su_ty is 0, the value the login tests use for an enabled
// operator. Only the id, the name, the authorisation scope (su_pms) and the authorisation password
// vary.
void TestAccess::addOperator(Db &db, const QString &id, const QString &name, const QString &scope,
                             const QString &authPassword)
{
    // An empty authPassword is stored as a null QString rather than as a digest. This gives the
    // "无密码" operator in authoriserCheck an empty su_pmspass column, which is the case that row
    // checks.
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, su_ty) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, 0)"),
               {id, name, passwordDigest(QStringLiteral("login")), QStringLiteral("收银员"), scope,
                authPassword.isEmpty() ? QString() : passwordDigest(authPassword)});
}

// Each row maps one AuthKind, given as its integer value, to three texts. For kind 0 with module
// "桌台设置", the role item is the module, then the action "添加", then the suffix "需密码". The authoriser
// item is the same text without the suffix, and the password item does not depend on the module.
// In the "table return" row, the password item equals the role item.
void TestAccess::itemTexts_data()
{
    // itemTexts casts these integers straight to AuthKind, so they must stay equal to the enum's
    // underlying values. If the enum is renumbered, these rows silently test other kinds.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("roleItem");
    QTest::addColumn<QString>("authoriserItem");
    QTest::addColumn<QString>("passwordItem");
    QTest::newRow("add") << 0 << QStringLiteral("桌台设置") << QStringLiteral("桌台设置添加需密码")
                         << QStringLiteral("桌台设置添加") << QStringLiteral("添加密码");
    QTest::newRow("delete") << 2 << QStringLiteral("商品设置") << QStringLiteral("商品设置删除需密码")
                            << QStringLiteral("商品设置删除") << QStringLiteral("删除密码");
    QTest::newRow("balance") << 3 << QString() << QStringLiteral("平账充值需密码") << QStringLiteral("平账充值")
                             << QStringLiteral("平账充值密码");
    QTest::newRow("restore") << 5 << QString() << QStringLiteral("恢复到结账前需密码")
                             << QStringLiteral("恢复到结账前") << QStringLiteral("重新结账密码");
    QTest::newRow("table return") << 6 << QString() << QStringLiteral("台内销售退货需密码")
                                  << QStringLiteral("台内销售退货") << QStringLiteral("台内销售退货需密码");
    QTest::newRow("special checkout") << 9 << QString() << QStringLiteral("特殊结账需密码")
                                      << QStringLiteral("特殊结账") << QStringLiteral("特殊结账密码");
    QTest::newRow("card validity") << 13 << QString() << QStringLiteral("修改会员卡有效期需密码")
                                   << QStringLiteral("修改会员卡有效期") << QStringLiteral("修改会员卡有效期密码");
}

void TestAccess::itemTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, module);
    QFETCH(QString, roleItem);
    QFETCH(QString, authoriserItem);
    QFETCH(QString, passwordItem);
    const auto k = static_cast<AuthKind>(kind);
    QCOMPARE(authRoleItem(module, k), roleItem);
    QCOMPARE(authAuthoriserItem(module, k), authoriserItem);
    QCOMPARE(authPasswordItemName(k), passwordItem);
}

// The role's single RoePMSItem row holds a comma-separated list with a trailing comma. A check is
// true only when the exact item for that module and kind is in the list. "桌台设置删除需密码" is there, so
// Delete on "桌台设置" asks; the bare command "桌台设置" does not make Modify ask.
void TestAccess::whoMustAsk()
{
    TestDb t(currentDialect(), Content::Schema);
    t->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '权限', :v2)"),
               {QStringLiteral("收银员"),
                QStringLiteral("特殊结账需密码,平账充值需密码,桌台设置,桌台设置删除需密码,类别设置修改需密码,")});
    QVERIFY(authorisationRequired(*t, QStringLiteral("收银员"), QString(), AuthKind::SpecialCheckout));
    QVERIFY(authorisationRequired(*t, QStringLiteral("收银员"), QString(), AuthKind::BalanceAdjust));
    QVERIFY(authorisationRequired(*t, QStringLiteral("收银员"), QStringLiteral("桌台设置"), AuthKind::Delete));
    QVERIFY(!authorisationRequired(*t, QStringLiteral("收银员"), QStringLiteral("桌台设置"), AuthKind::Modify));
    // "类别设置修改需密码" must not be read into "桌台类别设置修改需密码" or the other way round.
    QVERIFY(!authorisationRequired(*t, QStringLiteral("收银员"), QStringLiteral("桌台类别设置"), AuthKind::Modify));
    // FreeCheckout's role item is not in the list, so the same role is not asked for it.
    QVERIFY(!authorisationRequired(*t, QStringLiteral("收银员"), QString(), AuthKind::FreeCheckout));
    // A role without rows is never asked.
    QVERIFY(!authorisationRequired(*t, QStringLiteral("库管"), QString(), AuthKind::SpecialCheckout));
}

// authorisers reads each operator's su_pms scope. Operator 003 holds "特殊结账需密码" and "平账"; each
// overlaps an authoriser item without equalling it, and 003 appears in no result, so matching is
// by whole item. The expected order puts "经理" first although "领班" was inserted first.
void TestAccess::whoMayAuthorise()
{
    TestDb t(currentDialect(), Content::Schema);
    addOperator(*t, QStringLiteral("002"), QStringLiteral("领班"), QStringLiteral("特殊结账,桌台设置删除,"),
                QStringLiteral("boss"));
    // This scope has no trailing comma, yet the BalanceAdjust check below still finds its last
    // item, "平账充值".
    addOperator(*t, QStringLiteral("001"), QStringLiteral("经理"), QStringLiteral("特殊结账,平账充值"),
                QStringLiteral("mgr"));
    addOperator(*t, QStringLiteral("003"), QStringLiteral("收银"), QStringLiteral("特殊结账需密码,平账"), QString());
    QCOMPARE(authorisers(*t, QString(), AuthKind::SpecialCheckout),
             (QStringList{QStringLiteral("经理"), QStringLiteral("领班")}));
    QCOMPARE(authorisers(*t, QStringLiteral("桌台设置"), AuthKind::Delete), QStringList{QStringLiteral("领班")});
    QCOMPARE(authorisers(*t, QString(), AuthKind::BalanceAdjust), QStringList{QStringLiteral("经理")});
    QVERIFY(authorisers(*t, QString(), AuthKind::FreeCheckout).isEmpty());
}

// Every refusal except "none chosen" carries the same password message. That includes an
// authoriser whose password is right but whose scope lacks "特殊结账", and an account that does not
// exist. Only an empty authoriser name gets a message of its own.
void TestAccess::authoriserCheck_data()
{
    QTest::addColumn<QString>("authoriser");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("right authoriser") << QStringLiteral("经理") << QStringLiteral("mgr") << true << QString();
    QTest::newRow("none chosen") << QString() << QStringLiteral("mgr") << false << QStringLiteral("请选择授权人！");
    QTest::newRow("wrong password") << QStringLiteral("经理") << QStringLiteral("x") << false
                                    << QStringLiteral("授权密码错误！");
    QTest::newRow("empty stored password never authorises") << QStringLiteral("无密码") << QString() << false
                                                            << QStringLiteral("授权密码错误！");
    QTest::newRow("right password, no scope") << QStringLiteral("收银") << QStringLiteral("c") << false
                                              << QStringLiteral("授权密码错误！");
    QTest::newRow("unknown account") << QStringLiteral("谁") << QString() << false
                                     << QStringLiteral("授权密码错误！");
}

void TestAccess::authoriserCheck()
{
    QFETCH(QString, authoriser);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::Schema);
    addOperator(*t, QStringLiteral("001"), QStringLiteral("经理"), QStringLiteral("特殊结账,"), QStringLiteral("mgr"));
    addOperator(*t, QStringLiteral("002"), QStringLiteral("无密码"), QStringLiteral("特殊结账,"), QString());
    addOperator(*t, QStringLiteral("003"), QStringLiteral("收银"), QStringLiteral("免单结账,"), QStringLiteral("c"));
    // Every row asks for SpecialCheckout with no module, so the authoriser item sought is "特殊结账".
    // 经理 and 无密码 hold it; 收银 does not.
    const AuthCheck r = checkAuthoriser(*t, QString(), AuthKind::SpecialCheckout, authoriser, password);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.message, message);
}

// Three log rows are written in call order and read back by log_id. Passing a second operator and
// true to logAuthoriserAccepted makes log_op the authoriser and that operator joined by two
// underscores. logAuthorisedAction puts the acting operator in log_op and a sentence naming the
// authoriser, the operator and the item in log_type.
void TestAccess::logRows()
{
    TestDb t(currentDialect(), Content::Schema);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    logAuthoriserAccepted(*t, clock, QStringLiteral("经理"), QStringLiteral("授权密码:"));
    logAuthoriserAccepted(*t, clock, QStringLiteral("经理"), QStringLiteral("特殊结账密码:"), QStringLiteral("小王"),
                          true);
    logAuthorisedAction(*t, clock, QStringLiteral("小王"), QStringLiteral("经理"), AuthKind::SpecialCheckout);
    Query q = t->exec(QStringLiteral("SELECT log_op, log_type FROM SysLog ORDER BY log_id"));
    QStringList rows;
    while (q.next())
        rows << q.text(0) + QLatin1Char('|') + q.text(1);
    QCOMPARE(rows, (QStringList{QStringLiteral("经理|授权密码:"), QStringLiteral("经理__小王|特殊结账密码:"),
                                QStringLiteral("小王|经理 授权 小王 特殊结账")}));
}

// SR_PMS0 items are trimmed of surrounding spaces, and the trailing comma adds no empty class, so
// " 前台操作 , 会员管理," yields exactly two classes. allowsCommand compares whole items from SR_PMS1, so
// "结" is refused although "结账" begins with it. A role with no SysRole row reports exists as false.
void TestAccess::roleRights()
{
    TestDb t(currentDialect(), Content::Schema);
    t->execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1) VALUES (:v1, :v2, :v3)"),
               {QStringLiteral("收银员"), QStringLiteral(" 前台操作 , 会员管理,"), QStringLiteral("开台,结账,")});
    const RoleRights r = roleMenuRights(*t, QStringLiteral("收银员"));
    QVERIFY(r.exists);
    QCOMPARE(r.menuClasses, (QStringList{QStringLiteral("前台操作"), QStringLiteral("会员管理")}));
    QVERIFY(r.allowsCommand(QStringLiteral("结账")));
    QVERIFY(!r.allowsCommand(QStringLiteral("结")));
    QVERIFY(!roleMenuRights(*t, QStringLiteral("无此角色")).exists);
}

// With no open shift record, shiftTimes returns the clock's date and time as two entries. An open
// record (cr_state 0) at the same station, even another operator's, puts its start date and start
// time in front of the current time, giving three entries. Once the record is closed, the result
// is back to two entries.
void TestAccess::shiftTimesOpenAndNone()
{
    TestDb t(currentDialect(), Content::Schema);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(18, 30, 5)));
    QCOMPARE(shiftTimes(*t, clock, QStringLiteral("小王"), QStringLiteral("收银台")),
             (QStringList{QStringLiteral("2026-12-16"), QStringLiteral("18:30:05")}));
    t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES (:v1, :v2, "
                              ":v3, 0)"),
               {QStringLiteral("小李"), QStringLiteral("2026-12-15 22:00:00"), QStringLiteral("收银台")});
    // Another operator's open shift at this station counts; a closed one does not.
    QCOMPARE(shiftTimes(*t, clock, QStringLiteral("小王"), QStringLiteral("收银台")),
             (QStringList{QStringLiteral("2026-12-15"), QStringLiteral("22:00:00"), QStringLiteral("18:30:05")}));
    // This UPDATE has no WHERE clause, so it closes every record; here that is only the single row
    // inserted above.
    t->execute(QStringLiteral("UPDATE ChangeUserRecord SET CR_Jbsj = :v1, cr_state = 1"),
               {QStringLiteral("2026-12-16 08:00:00")});
    QCOMPARE(shiftTimes(*t, clock, QStringLiteral("小王"), QStringLiteral("收银台")).size(), 2);
}

// Five plan rows are stored. discountPlanNames keeps only rows of the given table class and
// returns each DS_Name once, although "平日" has two charge rows. With an empty member class, "金卡"
// is left out; with "金卡", only that plan comes back. The expected "假日" before "平日" is not
// insertion order.
void TestAccess::planNames()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString sql = QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass) VALUES "
                                       "(:v1, :v2, :v3, :v4)");
    t->execute(sql, {QStringLiteral("平日"), QStringLiteral("斯诺克"), QStringLiteral("台费"), QStringLiteral("无")});
    t->execute(sql, {QStringLiteral("平日"), QStringLiteral("斯诺克"), QStringLiteral("灯费"), QStringLiteral("无")});
    t->execute(sql, {QStringLiteral("假日"), QStringLiteral("斯诺克"), QStringLiteral("台费"), QStringLiteral("无")});
    t->execute(sql, {QStringLiteral("金卡"), QStringLiteral("斯诺克"), QStringLiteral("台费"), QStringLiteral("金卡")});
    t->execute(sql, {QStringLiteral("八球"), QStringLiteral("中式八球"), QStringLiteral("台费"), QStringLiteral("无")});
    QCOMPARE(discountPlanNames(*t, QStringLiteral("斯诺克"), QString()),
             (QStringList{QStringLiteral("假日"), QStringLiteral("平日")}));
    QCOMPARE(discountPlanNames(*t, QStringLiteral("斯诺克"), QStringLiteral("金卡")),
             QStringList{QStringLiteral("金卡")});
}

QTEST_GUILESS_MAIN(TestAccess)
#include "test_access.moc"
