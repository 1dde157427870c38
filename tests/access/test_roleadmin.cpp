// Role texts round trip, role and operator maintenance with their guards, on both engines.
#include "access/authorise.h"
#include "access/roleadmin.h"
#include "common/clock.h"
#include "common/password.h"
#include "common/permissions.h"
#include "data/parameters.h"
#include "testdb.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

// Each test builds a Hall holding a small menu catalogue, the four built-in roles and Admin. It
// then drives the role and operator maintenance functions and checks both the returned step or
// message and the rows left behind.
class TestRoleAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void roleTextsRoundTrip();
    void scopeRoundTrip();
    void saveRoleGuards();
    void modifyRoleMovesOperators();
    void deleteRoleGuards_data();
    void deleteRoleGuards();
    void addOperatorCopiesParameters();
    void addOperatorReplacesExactlyOne();
    void modifyOperatorKeepsAndRenames();
    void existingOperatorGuards_data();
    void existingOperatorGuards();
    void presetForRoleWithoutOperators();
    void deleteOperatorGuards_data();
    void deleteOperatorGuards();

private:
    // catalogue is read from SysMenu after the fixture rows exist. It is passed to every build and
    // parse call.
    struct Hall {
        explicit Hall(Dialect d);
        TestDb t;
        FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 0))};
        QList<MenuCommand> catalogue;
        OperatorRequest cashier(const QString &number, const QString &account) const;
    };
};

TestRoleAdmin::Hall::Hall(Dialect d) : t(d, Content::Schema)
{
    Db &db = *t;
    // Two menu classes are created. SM_FatherID puts "开台" and "结账" under class 1 and the two table
    // settings under class 2, which is where the role texts' menuClasses come from. SM_IsShortcuts
    // -1 marks the first two commands, the source of "开台,结账," for a role nobody holds.
    db.execute(QStringLiteral("INSERT INTO SysMenuClass (SMC_ID, SMC_Name, smc_order) VALUES (1, '前台操作', 1), "
                              "(2, '基础设置', 2)"));
    const QString cmd = QStringLiteral("INSERT INTO SysMenu (sm_id, SM_Name, SM_FatherID, SM_Order, SM_IsShortcuts) "
                                       "VALUES (:v1, :v2, :v3, :v4, :v5)");
    db.execute(cmd, {1, QStringLiteral("开台"), 1, 1, -1});
    db.execute(cmd, {2, QStringLiteral("结账"), 1, 2, -1});
    db.execute(cmd, {3, QStringLiteral("桌台设置"), 2, 1, 0});
    db.execute(cmd, {4, QStringLiteral("桌台类别设置"), 2, 2, 0});
    // The tests treat these roles as built in: renaming "收银员" and deleting "服务员" are both refused.
    for (const QString &r : {QStringLiteral("系统管理员"), QStringLiteral("收银员"), QStringLiteral("库管"),
                             QStringLiteral("服务员")})
        db.execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1) VALUES (:v1, '', '')"), {r});
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES ('001', 'Admin', "
                              ":v1, '系统管理员', 0)"),
               {passwordDigest(QStringLiteral("admin"))});
    // Admin has exactly two parameter rows. The first operator added copies them, and the later
    // size check counts on there being two.
    writeParameter(db, QStringLiteral("Admin"), param::MoneyDecimals, QStringLiteral("2"));
    writeParameter(db, QStringLiteral("Admin"), param::PrintReceipt, QStringLiteral("是"));
    // The setup step row for operators starts with isover 0; adding the first operator sets it to
    // 1.
    db.execute(QStringLiteral("INSERT INTO SysSetStemp (stemp, stips, isover) VALUES (1, '操作员', 0)"));
    catalogue = menuCommands(db);
}

// Builds a valid new cashier saved by Admin, with a login password and an authorisation password
// that is set but empty. password and authPassword are optional. An engaged empty value is refused
// for the login password and stored empty for the authorisation password. A reset value keeps what
// is stored, as modifyOperatorKeepsAndRenames shows.
OperatorRequest TestRoleAdmin::Hall::cashier(const QString &number, const QString &account) const
{
    OperatorRequest r;
    r.number = number;
    r.account = account;
    r.password = QStringLiteral("pw");
    r.role = QStringLiteral("收银员");
    r.authPassword = QString();
    r.operatorName = QStringLiteral("Admin");
    return r;
}

// buildRoleTexts turns ticks into three comma-terminated texts: command names, role items, and the
// menu classes of those commands. One ticked command "桌台设置" with a password for "删除" gives items
// "桌台设置,桌台设置删除需密码," and class "基础设置,". Parsing those texts gives back equal ticks.
void TestRoleAdmin::roleTextsRoundTrip()
{
    Hall h(currentDialect());
    QCOMPARE(h.catalogue.size(), 4);
    RoleTicks only;
    only.commands = {QStringLiteral("桌台设置")};
    only.passwordFor.insert(QStringLiteral("桌台设置"), {QStringLiteral("删除")});
    RoleTexts texts = buildRoleTexts(only, h.catalogue);
    QCOMPARE(texts.commands, QStringLiteral("桌台设置,"));
    QCOMPARE(texts.items, QStringLiteral("桌台设置,桌台设置删除需密码,"));
    QCOMPARE(texts.menuClasses, QStringLiteral("基础设置,"));
    QCOMPARE(parseRoleTexts(texts, h.catalogue), only);

    RoleTicks many;
    many.commands = {QStringLiteral("结账"), QStringLiteral("开台"), QStringLiteral("桌台类别设置")};
    many.passwordFor.insert(QStringLiteral("结账"), {QStringLiteral("修改"), QStringLiteral("添加")});
    many.specialItems = {QStringLiteral("特殊结账"), QStringLiteral("平账充值")};
    texts = buildRoleTexts(many, h.catalogue);
    // Items come out in this fixed order, whatever the tick order. Special items with "需密码" come
    // first, then commands in catalogue order, then password items with "添加" ahead of "修改". That
    // is why back is compared field by field with ordered lists instead of with many.
    QCOMPARE(texts.items, QStringLiteral("平账充值需密码,特殊结账需密码,开台,结账,桌台类别设置,结账添加需密码,"
                                         "结账修改需密码,"));
    QCOMPARE(texts.menuClasses, QStringLiteral("前台操作,基础设置,"));
    const RoleTicks back = parseRoleTexts(texts, h.catalogue);
    QCOMPARE(back.commands, (QStringList{QStringLiteral("开台"), QStringLiteral("结账"), QStringLiteral("桌台类别设置")}));
    QCOMPARE(back.passwordFor.value(QStringLiteral("结账")), (QStringList{QStringLiteral("添加"), QStringLiteral("修改")}));
    QCOMPARE(back.specialItems, (QStringList{QStringLiteral("平账充值"), QStringLiteral("特殊结账")}));
    // The stored items are exactly what the authorisation check looks for.
    QVERIFY(grantsItem(texts.items, authRoleItem(QStringLiteral("结账"), AuthKind::Modify)));
    // Modify on "结账" and BalanceAdjust were ticked and are granted; Delete on "结账" was not ticked.
    QVERIFY(grantsItem(texts.items, authRoleItem(QString(), AuthKind::BalanceAdjust)));
    QVERIFY(!grantsItem(texts.items, authRoleItem(QStringLiteral("结账"), AuthKind::Delete)));
}

// The scope holds authoriser items without "需密码": special items by name, then each command joined
// with its action. Parsing the scope gives back equal ticks, and grantsItem finds
// authAuthoriserItem results in it.
void TestRoleAdmin::scopeRoundTrip()
{
    Hall h(currentDialect());
    ScopeTicks s;
    s.specialItems = {QStringLiteral("平账充值"), QStringLiteral("免单结账")};
    s.actionsFor.insert(QStringLiteral("桌台设置"), {QStringLiteral("删除")});
    const QString scope = buildAuthorisationScope(s, h.catalogue);
    QCOMPARE(scope, QStringLiteral("平账充值,免单结账,桌台设置删除,"));
    QCOMPARE(parseAuthorisationScope(scope, h.catalogue), s);
    QVERIFY(grantsItem(scope, authAuthoriserItem(QString(), AuthKind::BalanceAdjust)));
    QVERIFY(grantsItem(scope, authAuthoriserItem(QStringLiteral("桌台设置"), AuthKind::Delete)));
}

// saveRole checks the name first: an empty name is refused, then a name already taken, with that
// name at the start of the message. A new role with one command stores "开台," both as SR_PMS1 and
// as its RoePMSItem row.
void TestRoleAdmin::saveRoleGuards()
{
    Hall h(currentDialect());
    RoleSaveRequest r;
    r.operatorName = QStringLiteral("Admin");
    QCOMPARE(saveRole(*h.t, h.clock, r).message, QStringLiteral("请输入角色名称！"));
    r.name = QStringLiteral("收银员");
    QCOMPARE(saveRole(*h.t, h.clock, r).message, QStringLiteral("收银员 角色已经存在，请重新输入角色名称！"));
    r.name = QStringLiteral("领班");
    r.ticks.commands = {QStringLiteral("开台")};
    QVERIFY(saveRole(*h.t, h.clock, r).ok());
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = '领班'")).toString(),
             QStringLiteral("开台,"));
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT SR_PMSItem FROM RoePMSItem WHERE sr_Name = '领班'")).toString(),
             QStringLiteral("开台,"));
    // Built-in roles keep their names: login and the guards key on them.
    RoleSaveRequest rename;
    // A loadedName different from name makes this save a rename. For a built-in role the rename is
    // refused even when already confirmed, and the old row stays.
    rename.loadedName = QStringLiteral("收银员");
    rename.name = QStringLiteral("前台");
    rename.confirmed = true;
    QCOMPARE(saveRole(*h.t, h.clock, rename).step, AdminStep::Refused);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysRole WHERE SR_Name = '收银员'")).toInt(), 1);
}

// Renaming asks first and returns Confirm. The confirmed save moves the role's operators to the
// new name, removes the old SysRole and RoePMSItem rows, and stores the new command list.
void TestRoleAdmin::modifyRoleMovesOperators()
{
    Hall h(currentDialect());
    RoleSaveRequest add;
    add.name = QStringLiteral("领班");
    add.ticks.commands = {QStringLiteral("开台")};
    QVERIFY(saveRole(*h.t, h.clock, add).ok());
    OperatorRequest op = h.cashier(QStringLiteral("010"), QStringLiteral("小赵"));
    op.role = QStringLiteral("领班");
    QVERIFY(addOperator(*h.t, h.clock, op).ok());

    RoleSaveRequest mod;
    mod.loadedName = QStringLiteral("领班");
    mod.name = QStringLiteral("值班经理");
    mod.ticks.commands = {QStringLiteral("开台"), QStringLiteral("结账")};
    QCOMPARE(saveRole(*h.t, h.clock, mod).step, AdminStep::Confirm);
    mod.confirmed = true;
    QVERIFY(saveRole(*h.t, h.clock, mod).ok());
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = '小赵'")).toString(),
             QStringLiteral("值班经理"));
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysRole WHERE SR_Name = '领班'")).toInt(), 0);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM RoePMSItem WHERE sr_Name = '领班'")).toInt(), 0);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = '值班经理'")).toString(),
             QStringLiteral("开台,结账,"));

    // Renaming onto another role is refused and leaves both intact.
    RoleSaveRequest clash;
    // The clash is caught even when the save is confirmed, before anything is renamed.
    clash.loadedName = QStringLiteral("值班经理");
    clash.name = QStringLiteral("库管");
    clash.confirmed = true;
    QCOMPARE(saveRole(*h.t, h.clock, clash).message, QStringLiteral("库管 角色已经存在，请重新输入角色名称！"));
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysRole WHERE SR_Name IN ('值班经理', '库管')")).toInt(),
             2);
}

// "领班" and "临时" are created by the test itself, and 小赵 is put in "领班"; "服务员" comes from the
// fixture.
void TestRoleAdmin::deleteRoleGuards_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("message");
    QTest::newRow("built-in") << QStringLiteral("服务员") << QStringLiteral("此角色为系统预置角色，不能删除！");
    QTest::newRow("has operators") << QStringLiteral("领班")
                                   << QStringLiteral("已经创建了此角色的操作员，不能删除此角色！");
    QTest::newRow("free") << QStringLiteral("临时") << QStringLiteral("系统角色删除成功！");
}

void TestRoleAdmin::deleteRoleGuards()
{
    QFETCH(QString, role);
    QFETCH(QString, message);
    Hall h(currentDialect());
    for (const QString &name : {QStringLiteral("领班"), QStringLiteral("临时")}) {
        RoleSaveRequest r;
        r.name = name;
        QVERIFY(saveRole(*h.t, h.clock, r).ok());
    }
    OperatorRequest op = h.cashier(QStringLiteral("010"), QStringLiteral("小赵"));
    op.role = QStringLiteral("领班");
    QVERIFY(addOperator(*h.t, h.clock, op).ok());
    // Only a deletable role stops at Confirm when unconfirmed. Every row then calls with
    // confirmation, and the SysRole count shows whether the role went.
    const bool deletable = message == QStringLiteral("系统角色删除成功！");
    if (deletable)
        QCOMPARE(deleteRole(*h.t, h.clock, role, QStringLiteral("Admin"), false).step, AdminStep::Confirm);
    QCOMPARE(deleteRole(*h.t, h.clock, role, QStringLiteral("Admin"), true).message, message);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysRole WHERE SR_Name = :v1"), {role}).toInt(),
             deletable ? 0 : 1);
}

void TestRoleAdmin::addOperatorCopiesParameters()
{
    Hall h(currentDialect());
    // No cashier yet: Admin's parameters are copied.
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("002"), QStringLiteral("小王"))).ok());
    QCOMPARE(readOperatorParameters(*h.t, QStringLiteral("小王")).value(param::PrintReceipt), QStringLiteral("是"));
    // Adding the first operator completes the operator setup step.
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 1")).toInt(), 1);
    // The next cashier copies the first cashier, not Admin.
    writeParameter(*h.t, QStringLiteral("小王"), param::PrintReceipt, QStringLiteral("否"));
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("003"), QStringLiteral("小李"))).ok());
    const auto p = readOperatorParameters(*h.t, QStringLiteral("小李"));
    QCOMPARE(p.value(param::PrintReceipt), QStringLiteral("否"));
    QCOMPARE(p.size(), 2);
    // Stored digests; an empty authorisation password is stored empty.
    Query q = h.t->exec(QStringLiteral("SELECT SU_PASS, su_pmspass FROM SysUser WHERE SU_Name = '小李'"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), passwordDigest(QStringLiteral("pw")));
    QCOMPARE(q.text(1), QString());

    // Required fields in order.
    OperatorRequest missing = h.cashier(QString(), QString());
    // Each of these checks is reached only once the field before it is filled in, so their order
    // is fixed: number, then account, then role, then password.
    QCOMPARE(addOperator(*h.t, h.clock, missing).message, QStringLiteral("请输入操作员编号！"));
    missing.number = QStringLiteral("009");
    QCOMPARE(addOperator(*h.t, h.clock, missing).message, QStringLiteral("请输入操作员帐号！"));
    missing.account = QStringLiteral("新人");
    missing.role.clear();
    QCOMPARE(addOperator(*h.t, h.clock, missing).message, QStringLiteral("请选择操作员角色！"));
    missing.role = QStringLiteral("收银员");
    missing.password = QString();
    QCOMPARE(addOperator(*h.t, h.clock, missing).message, QStringLiteral("请输入操作员密码！"));
}

void TestRoleAdmin::addOperatorReplacesExactlyOne()
{
    Hall h(currentDialect());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("002"), QStringLiteral("小王"))).ok());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("003"), QStringLiteral("小李"))).ok());
    writeParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals, QStringLiteral("1"));

    // Same account, new number: asked, then that operator is replaced and keeps his parameters.
    OperatorRequest again = h.cashier(QStringLiteral("012"), QStringLiteral("小王"));
    // The account already exists under another number, so the unconfirmed add only asks.
    QCOMPARE(addOperator(*h.t, h.clock, again).step, AdminStep::Confirm);
    again.confirmed = true;
    QVERIFY(addOperator(*h.t, h.clock, again).ok());
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = '小王'")).toInt(), 1);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT SU_ID FROM SysUser WHERE SU_Name = '小王'")).toString(),
             QStringLiteral("012"));
    QCOMPARE(readParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals).value_or(QString()), QStringLiteral("1"));

    // Number of one operator, account of another: refused, nothing changes.
    OperatorRequest clash = h.cashier(QStringLiteral("003"), QStringLiteral("小王"));
    clash.confirmed = true;
    QCOMPARE(addOperator(*h.t, h.clock, clash).step, AdminStep::Refused);
    // Three rows remain, Admin and the two cashiers; the clash neither replaced 小王 nor touched 小李.
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysUser")).toInt(), 3);
}

void TestRoleAdmin::modifyOperatorKeepsAndRenames()
{
    Hall h(currentDialect());
    OperatorRequest add = h.cashier(QStringLiteral("002"), QStringLiteral("小王"));
    add.authPassword = QStringLiteral("auth");
    QVERIFY(addOperator(*h.t, h.clock, add).ok());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("003"), QStringLiteral("小李"))).ok());
    writeParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals, QStringLiteral("0"));

    OperatorRequest mod = h.cashier(QStringLiteral("002"), QStringLiteral("王经理"));
    mod.password.reset();     // boxes untouched: both digests kept
    mod.authPassword.reset();
    mod.disabled = true;
    QVERIFY(modifyOperator(*h.t, h.clock, mod).ok());
    Query q = h.t->exec(QStringLiteral("SELECT SU_PASS, su_pmspass, su_ty FROM SysUser WHERE SU_ID = '002'"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), passwordDigest(QStringLiteral("pw")));
    QCOMPARE(q.text(1), passwordDigest(QStringLiteral("auth")));
    QCOMPARE(q.integer(2), 1);
    // His parameters follow the new account name.
    QCOMPARE(readParameter(*h.t, QStringLiteral("王经理"), param::MoneyDecimals).value_or(QString()),
             QStringLiteral("0"));
    QVERIFY(!readParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals));

    // A taken account and an empty password are refused.
    OperatorRequest taken = h.cashier(QStringLiteral("002"), QStringLiteral("小李"));
    taken.password.reset();
    QCOMPARE(modifyOperator(*h.t, h.clock, taken).message, QStringLiteral("此操作员帐号已经存在，请重新输入！"));
    OperatorRequest empty = h.cashier(QStringLiteral("002"), QStringLiteral("王经理"));
    empty.password = QString();
    QCOMPARE(modifyOperator(*h.t, h.clock, empty).message, QStringLiteral("请输入操作员密码！"));
    // An emptied authorisation password is stored empty and authorises nothing.
    OperatorRequest clearAuth = h.cashier(QStringLiteral("002"), QStringLiteral("王经理"));
    clearAuth.password.reset();
    clearAuth.authPassword = QString();
    clearAuth.scope = QStringLiteral("特殊结账,");
    QVERIFY(modifyOperator(*h.t, h.clock, clearAuth).ok());
    // The scope includes "特殊结账", so this refusal comes from the empty stored authorisation
    // password alone.
    QVERIFY(!checkAuthoriser(*h.t, QString(), AuthKind::SpecialCheckout, QStringLiteral("王经理"), QString()).ok);
}

// Each row saves data that collides with an existing operator, through addOperator when add is
// true and through modifyOperator otherwise. The Admin rows check three guards on that account: it
// keeps the administrator role, it is not disabled, and its number keeps the name "Admin".
// Admin-disabling rows are saved by 小王, so the saver is not the operator being disabled.
void TestRoleAdmin::existingOperatorGuards_data()
{
    QTest::addColumn<bool>("add"); // 新建 with an existing number or account, else 修改
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("by"); // the logged-in operator who saves
    QTest::addColumn<QString>("message"); // empty: saved
    const QString admin = QStringLiteral("Admin");
    const QString adminRole = QStringLiteral("系统管理员");
    const QString cashier = QStringLiteral("收银员");
    const QString demoted = QStringLiteral("系统管理员帐号 Admin 必须属于系统管理员角色！");
    const QString disabledAdmin = QStringLiteral("系统管理员帐号 Admin 不能停用！");
    const QString self = QStringLiteral("不能停用当前登录的操作员！");
    QTest::newRow("add: Admin's account demoted") << true << QStringLiteral("009") << admin << cashier << false
                                                  << admin << demoted;
    QTest::newRow("add: Admin's number demoted") << true << QStringLiteral("001") << admin << cashier << false
                                                 << admin << demoted;
    QTest::newRow("add: Admin's account disabled") << true << QStringLiteral("009") << admin << adminRole << true
                                                   << QStringLiteral("小王") << disabledAdmin;
    QTest::newRow("add: Admin's number, other account")
        << true << QStringLiteral("001") << QStringLiteral("老板") << adminRole << false << admin
        << QStringLiteral("系统管理员帐号 Admin 不能改名！");
    QTest::newRow("add: disables himself") << true << QStringLiteral("002") << QStringLiteral("小王") << cashier
                                           << true << QStringLiteral("小王") << self;
    QTest::newRow("modify: Admin demoted") << false << QStringLiteral("001") << admin << cashier << false << admin
                                           << demoted;
    QTest::newRow("modify: Admin disabled") << false << QStringLiteral("001") << admin << adminRole << true
                                            << QStringLiteral("小王") << disabledAdmin;
    QTest::newRow("modify: disables himself") << false << QStringLiteral("002") << QStringLiteral("小王") << cashier
                                              << true << QStringLiteral("小王") << self;
    // Admin can be replaced under a new number as long as the account stays in the administrator
    // role.
    QTest::newRow("add: Admin replaced as administrator")
        << true << QStringLiteral("009") << admin << adminRole << false << admin << QString();
    QTest::newRow("add: another operator disabled") << true << QStringLiteral("002") << QStringLiteral("小王")
                                                    << cashier << true << admin << QString();
    QTest::newRow("modify: another operator disabled") << false << QStringLiteral("002") << QStringLiteral("小王")
                                                       << cashier << true << admin << QString();
}

// Every row starts from the fixture plus cashier 002 "小王". operators() snapshots each operator's
// id, name, password digest, role and disabled flag.
void TestRoleAdmin::existingOperatorGuards()
{
    QFETCH(bool, add);
    QFETCH(QString, number);
    QFETCH(QString, account);
    QFETCH(QString, role);
    QFETCH(bool, disabled);
    QFETCH(QString, by);
    QFETCH(QString, message);
    Hall h(currentDialect());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("002"), QStringLiteral("小王"))).ok());
    auto operators = [&] {
        QStringList out;
        Query q = h.t->exec(QStringLiteral("SELECT SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty FROM SysUser ORDER BY SU_ID"));
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}.join(QLatin1Char('|'));
        return out;
    };
    const QStringList before = operators();
    const int logRows = h.t->scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt();

    OperatorRequest r = h.cashier(number, account);
    r.password = QStringLiteral("new-pw");
    r.role = role;
    r.disabled = disabled;
    r.operatorName = by;
    // For rows that save, an add first stops at Confirm because the number or the account already
    // exists, and goes through only when confirmed; a modify saves at once. Either way, the stored
    // flag and role must match the request.
    if (message.isEmpty()) {
        if (add) {
            QCOMPARE(addOperator(*h.t, h.clock, r).step, AdminStep::Confirm);
            r.confirmed = true;
        }
        QVERIFY(add ? addOperator(*h.t, h.clock, r).ok() : modifyOperator(*h.t, h.clock, r).ok());
        QCOMPARE(h.t->scalar(QStringLiteral("SELECT su_ty FROM SysUser WHERE SU_Name = :v1"), {account}).toInt(),
                 disabled ? 1 : 0);
        QCOMPARE(h.t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {account}).toString(),
                 role);
        return;
    }
    // Refused before any question, and again when the question was answered yes.
    for (const bool confirmed : {false, true}) {
        r.confirmed = confirmed;
        const AdminOutcome out = add ? addOperator(*h.t, h.clock, r) : modifyOperator(*h.t, h.clock, r);
        QCOMPARE(out.step, AdminStep::Refused);
        QCOMPARE(out.message, message);
    }
    // A refusal must leave every operator row and the log unchanged.
    QCOMPARE(operators(), before);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), logRows);
}

// The cashier preset comes from 小李, who was added after 小王 and has the higher number; 小王's scope
// and shortcuts are not used.
void TestRoleAdmin::presetForRoleWithoutOperators()
{
    Hall h(currentDialect());
    OperatorRequest first = h.cashier(QStringLiteral("002"), QStringLiteral("小王"));
    first.scope = QStringLiteral("免单结账,桌台设置删除,");
    first.shortcuts = QStringLiteral("桌台设置,");
    QVERIFY(addOperator(*h.t, h.clock, first).ok());
    OperatorRequest newest = h.cashier(QStringLiteral("003"), QStringLiteral("小李"));
    newest.scope = QStringLiteral("特殊结账,");
    newest.shortcuts = QStringLiteral("结账,");
    QVERIFY(addOperator(*h.t, h.clock, newest).ok());

    const OperatorPreset cashier = presetForRole(*h.t, QStringLiteral("收银员"));
    QCOMPARE(cashier.account, QStringLiteral("小李"));
    QCOMPARE(cashier.scope, QStringLiteral("特殊结账,"));
    QCOMPARE(cashier.shortcuts, QStringLiteral("结账,"));
    // A role nobody holds: no authorisation, and the shortcuts the menu table marks.
    const OperatorPreset none = presetForRole(*h.t, QStringLiteral("库管"));
    QCOMPARE(none.account, QString());
    QCOMPARE(none.scope, QString());
    QCOMPARE(none.shortcuts, QStringLiteral("开台,结账,"));
}

// Admin is built in, 小李 is the operator doing the delete, 小王 has an open shift record, and 小赵 is
// free.
void TestRoleAdmin::deleteOperatorGuards_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("message");
    QTest::newRow("Admin") << QStringLiteral("Admin") << QStringLiteral("Admin 为系统预置操作员，不能删除！");
    QTest::newRow("logged in") << QStringLiteral("小李") << QStringLiteral("不能删除当前登录的操作员！");
    QTest::newRow("on duty") << QStringLiteral("小王") << QStringLiteral("您要删除的操作员正在当班，不能被删除！");
    QTest::newRow("free") << QStringLiteral("小赵") << QStringLiteral("系统操作员删除成功！");
}

void TestRoleAdmin::deleteOperatorGuards()
{
    QFETCH(QString, account);
    QFETCH(QString, message);
    Hall h(currentDialect());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("002"), QStringLiteral("小王"))).ok());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("003"), QStringLiteral("小李"))).ok());
    QVERIFY(addOperator(*h.t, h.clock, h.cashier(QStringLiteral("004"), QStringLiteral("小赵"))).ok());
    // 小王's record is open (cr_state 0) and blocks deleting him. 小赵's record is closed and names 小王
    // in CR_Jsr, and it does not keep 小赵 from being deleted.
    h.t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) VALUES "
                                "('小王', '2026-12-16 08:00:00', '收银台', '', 0), ('小赵', '2026-12-15 08:00:00', "
                                "'收银台', '小王', 1)"));
    // The fourth argument is the logged-in operator and the last is the confirmation, already
    // given, so each row reaches either its guard or the delete.
    QCOMPARE(deleteOperator(*h.t, h.clock, account, QStringLiteral("小李"), true).message, message);
    const bool deleted = message == QStringLiteral("系统操作员删除成功！");
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {account}).toInt(),
             deleted ? 0 : 1);
    // A deleted operator's SysSet parameter rows go with him. Every refused account still has its
    // rows, copied when it was added or, for Admin, written by the fixture.
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT count(*) FROM SysSet WHERE ss_op = :v1"), {account}).toInt() == 0,
             deleted);
}

QTEST_GUILESS_MAIN(TestRoleAdmin)
#include "test_roleadmin.moc"
