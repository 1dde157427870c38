// Role and operator maintenance.
#include "access/roleadmin.h"

#include "access/authorise.h"
#include "access/roles.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/permissions.h"
#include "data/db.h"

#include <QSet>

namespace lanvira {
namespace {

QString roleExistsMessage(const QString &name)
{
    return name + QStringLiteral(" 角色已经存在，请重新输入角色名称！");
}

using maintenance::done;
using maintenance::question;
using maintenance::refused;

// Exact match on SR_Name; callers pass the trimmed name.
bool roleExists(Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM SysRole WHERE SR_Name = :v1"), {name}).toInt() > 0;
}

// Wizard step 1 (operators) is done once an operator was added.
void markSetupStepDone(Db &db, int step)
{
    db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {step});
}

} // namespace

// Both the builders and the parsers walk this list, so its order fixes the order of the special
// items in the stored texts.
QStringList specialAuthorisationItems()
{
    return {QStringLiteral("平账充值"),       QStringLiteral("免单结账"),       QStringLiteral("特殊结账"),
            QStringLiteral("恢复到结账前"),   QStringLiteral("台内销售退货"),   QStringLiteral("外卖销售退货"),
            QStringLiteral("赠送充值"),       QStringLiteral("修改会员卡密码"), QStringLiteral("修改会员卡类别"),
            QStringLiteral("修改会员卡状态"), QStringLiteral("修改会员卡有效期")};
}

// Likewise, this order fixes the order of the per-command action items.
QStringList commandActions()
{
    return {QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("删除")};
}

// The LEFT JOIN keeps a command whose SM_FatherID matches no class, with no class name joined. Any
// nonzero SM_IsShortcuts marks it as a default shortcut.
QList<MenuCommand> menuCommands(Db &db)
{
    QList<MenuCommand> out;
    Query q = db.exec(QStringLiteral("SELECT m.SM_Name, c.SMC_Name, m.SM_IsShortcuts FROM SysMenu m LEFT JOIN "
                                     "SysMenuClass c ON c.SMC_ID = m.SM_FatherID ORDER BY m.SM_FatherID, m.SM_Order, "
                                     "m.sm_id"));
    while (q.next())
        out.append({q.text(0), q.text(1), q.integer(2) != 0});
    return out;
}

// Items hold, in this order: the ticked special items with the needs-password suffix, the ticked
// commands, then each command-and-action that needs a password, with the suffix. Example: commands
// {会员管理} with passwordFor {会员管理: [删除]} gives commands 会员管理, and items 会员管理 followed by 会员管理删除 plus
// the suffix. Ticks naming anything outside the catalogue, the special list or the three actions
// are dropped.
RoleTexts buildRoleTexts(const RoleTicks &ticks, const QList<MenuCommand> &catalogue)
{
    QStringList classes;
    QStringList commands;
    QStringList items;
    for (const QString &s : specialAuthorisationItems())
        if (ticks.specialItems.contains(s))
            items << s + kNeedsPasswordSuffix;
    // Commands in catalogue order, so the texts do not depend on the order of ticking.
    for (const MenuCommand &c : catalogue) {
        if (!ticks.commands.contains(c.name))
            continue;
        commands << c.name;
        // Each class enters once, at its first ticked command. A command without a class name adds
        // no class.
        if (!c.menuClass.isEmpty() && !classes.contains(c.menuClass))
            classes << c.menuClass;
    }
    items << commands;
    // Walked in catalogue order and action order, not in the map's key order.
    for (const MenuCommand &c : catalogue) {
        const QStringList actions = ticks.passwordFor.value(c.name);
        for (const QString &a : commandActions())
            if (actions.contains(a))
                items << c.name + a + kNeedsPasswordSuffix;
    }
    return {joinPermissionItems(classes), joinPermissionItems(commands), joinPermissionItems(items)};
}

// Reads back only what buildRoleTexts can write, testing each candidate with grantsItem. Menu
// classes are not read, since saving derives them from the commands again.
RoleTicks parseRoleTexts(const RoleTexts &texts, const QList<MenuCommand> &catalogue)
{
    RoleTicks t;
    for (const QString &s : specialAuthorisationItems())
        if (grantsItem(texts.items, s + kNeedsPasswordSuffix))
            t.specialItems << s;
    for (const MenuCommand &c : catalogue) {
        if (grantsItem(texts.commands, c.name))
            t.commands << c.name;
        QStringList actions;
        for (const QString &a : commandActions())
            if (grantsItem(texts.items, c.name + a + kNeedsPasswordSuffix))
                actions << a;
        if (!actions.isEmpty())
            t.passwordFor.insert(c.name, actions);
    }
    return t;
}

// Same layout as the role items, but without the suffix and without plain command entries. A
// command with no ticked action contributes nothing.
QString buildAuthorisationScope(const ScopeTicks &ticks, const QList<MenuCommand> &catalogue)
{
    QStringList items;
    for (const QString &s : specialAuthorisationItems())
        if (ticks.specialItems.contains(s))
            items << s;
    for (const MenuCommand &c : catalogue) {
        const QStringList actions = ticks.actionsFor.value(c.name);
        for (const QString &a : commandActions())
            if (actions.contains(a))
                items << c.name + a;
    }
    return joinPermissionItems(items);
}

// A command gets an entry in actionsFor only when at least one action is granted, so an empty list
// is never stored.
ScopeTicks parseAuthorisationScope(const QString &scope, const QList<MenuCommand> &catalogue)
{
    ScopeTicks t;
    for (const QString &s : specialAuthorisationItems())
        if (grantsItem(scope, s))
            t.specialItems << s;
    for (const MenuCommand &c : catalogue) {
        QStringList actions;
        for (const QString &a : commandActions())
            if (grantsItem(scope, c.name + a))
                actions << a;
        if (!actions.isEmpty())
            t.actionsFor.insert(c.name, actions);
    }
    return t;
}

// The checks run in a fixed order, and each refusal returns before anything is written: empty
// name, renaming a built-in role, a name taken by another role, and only then the modify question.
// Add mode never asks. The name is trimmed, but loadedName is compared as given.
AdminOutcome saveRole(Db &db, const Clock &clock, const RoleSaveRequest &r)
{
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return refused(QStringLiteral("请输入角色名称！"), QStringLiteral("name"));
    const bool modifying = !r.loadedName.isEmpty();
    const bool renaming = modifying && name != r.loadedName;
    if (renaming && role::builtIn().contains(r.loadedName))
        return refused(QStringLiteral("此角色为系统预置角色，不能改名！"), QStringLiteral("name"));
    const bool exists = roleExists(db, name);
    // When modifying without a rename, the existing row is the role itself, so only add mode and
    // renames count it as a clash.
    if (exists && (!modifying || renaming))
        return refused(roleExistsMessage(name), QStringLiteral("name"));
    if (modifying && !r.confirmed)
        return question(name + QStringLiteral(" 角色已经存在，是否要修改？"));

    // The texts are built from the current menu catalogue before the transaction opens.
    const RoleTexts texts = buildRoleTexts(r.ticks, menuCommands(db));
    Transaction tx(db);
    // A modification deletes both rows of the old name and inserts fresh ones under the new name,
    // so SR_PMS0, SR_PMS1 and the item text are always rewritten whole.
    if (modifying) {
        db.execute(QStringLiteral("DELETE FROM SysRole WHERE SR_Name = :v1"), {r.loadedName});
        db.execute(QStringLiteral("DELETE FROM RoePMSItem WHERE sr_Name = :v1"), {r.loadedName});
        // Operators of a renamed role follow it to the new name.
        if (renaming)
            db.execute(QStringLiteral("UPDATE SysUser SET SR_NAME = :v1 WHERE SR_NAME = :v2"), {name, r.loadedName});
    }
    db.execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1, SR_Memo) VALUES (:v1, :v2, :v3, :v4)"),
               {name, texts.menuClasses, texts.commands, r.memo});
    // The item text is stored in one RoePMSItem row whose SR_Pms is 权限.
    db.execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, :v2, :v3)"),
               {name, QStringLiteral("权限"), texts.items});
    writeSysLog(db, clock, r.operatorName,
                (modifying ? QStringLiteral("修改系统角色 ") : QStringLiteral("添加系统角色 ")) + name);
    tx.commit();
    return done(QStringLiteral("系统角色信息保存成功！"));
}

// The refusals come before the question: a built-in role, or any operator still holding the role,
// stops the delete even when confirmed is true.
AdminOutcome deleteRole(Db &db, const Clock &clock, const QString &roleName, const QString &operatorName,
                        bool confirmed)
{
    if (role::builtIn().contains(roleName))
        return refused(QStringLiteral("此角色为系统预置角色，不能删除！"));
    if (db.scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SR_NAME = :v1"), {roleName}).toInt() > 0)
        return refused(QStringLiteral("已经创建了此角色的操作员，不能删除此角色！"));
    if (!confirmed)
        return question(QStringLiteral("是否真的要删除此角色？"));
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM SysRole WHERE SR_Name = :v1"), {roleName});
    db.execute(QStringLiteral("DELETE FROM RoePMSItem WHERE sr_Name = :v1"), {roleName});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除系统角色 ") + roleName);
    tx.commit();
    return done(QStringLiteral("系统角色删除成功！"));
}

// Checks number, account, role and password in that order, so the first missing field is the one
// focused. An outcome of Done with empty texts means every check passed.
static AdminOutcome checkRequired(const OperatorRequest &r, bool adding)
{
    if (r.number.trimmed().isEmpty())
        return refused(QStringLiteral("请输入操作员编号！"), QStringLiteral("number"));
    if (r.account.trimmed().isEmpty())
        return refused(QStringLiteral("请输入操作员帐号！"), QStringLiteral("account"));
    if (r.role.trimmed().isEmpty())
        return refused(QStringLiteral("请选择操作员角色！"), QStringLiteral("role"));
    // An empty login password is refused on modify as on add; nullopt on modify keeps it.
    if ((adding && !r.password) || (r.password && r.password->isEmpty()))
        return refused(QStringLiteral("请输入操作员密码！"), QStringLiteral("password"));
    return {AdminStep::Done, QString(), QString()};
}

// The guards every save of an existing operator passes, whether it comes through 修改 or
// through 新建 with his number or account: Admin keeps his account, his role and stays
// enabled; the operator who is logged in cannot disable himself.
static AdminOutcome checkExistingOperator(const QString &storedAccount, const OperatorRequest &r)
{
    // The account is compared trimmed; the role is compared as given.
    const QString account = r.account.trimmed();
    if (storedAccount == role::AdminAccount) {
        if (account != role::AdminAccount)
            return refused(QStringLiteral("系统管理员帐号 Admin 不能改名！"), QStringLiteral("account"));
        if (r.role != role::Administrator)
            return refused(QStringLiteral("系统管理员帐号 Admin 必须属于系统管理员角色！"), QStringLiteral("role"));
        if (r.disabled)
            return refused(QStringLiteral("系统管理员帐号 Admin 不能停用！"), QStringLiteral("disabled"));
    }
    // The stored account is compared with the logged-in name, so an operator cannot disable
    // himself even while renaming his account in the same save.
    if (r.disabled && !r.operatorName.isEmpty() && storedAccount == r.operatorName)
        return refused(QStringLiteral("不能停用当前登录的操作员！"), QStringLiteral("disabled"));
    return {AdminStep::Done, QString(), QString()};
}

// Gives an empty digest for nullopt as well as for empty text; callers decide whether nullopt
// keeps or clears the stored value.
static QString digestOrEmpty(const std::optional<QString> &typed)
{
    return typed && !typed->isEmpty() ? passwordDigest(*typed) : QString();
}

AdminOutcome addOperator(Db &db, const Clock &clock, const OperatorRequest &r)
{
    const AdminOutcome required = checkRequired(r, true);
    if (!required.ok())
        return required;
    const QString number = r.number.trimmed();
    const QString account = r.account.trimmed();

    // Who already holds this number or this account?
    QSet<QString> holders; // numbers of the matching rows
    QString holderAccount;
    // Example: number 005 belongs to Li and account Wang belongs to 007. The query returns both
    // rows, holders holds two numbers, and the save is refused. When both match the same operator,
    // holders has one number.
    Query q = db.exec(QStringLiteral("SELECT SU_ID, SU_Name FROM SysUser WHERE SU_ID = :v1 OR SU_Name = :v2"),
                      {number, account});
    while (q.next()) {
        holders.insert(q.text(0));
        holderAccount = q.text(1);
    }
    if (holders.size() > 1)
        return refused(QStringLiteral("此操作员编号和帐号分别属于两个不同的操作员，不能覆盖！"),
                       QStringLiteral("number"));
    // The guards and the question both come before the transaction, so answering yes cannot get
    // past a guard.
    if (holders.size() == 1) {
        // Replacing an operator is a modification of him: the same guards, before the question.
        const AdminOutcome guard = checkExistingOperator(holderAccount, r);
        if (!guard.ok())
            return guard;
        if (!r.confirmed)
            return question(QStringLiteral("此操作员编号或账号已经存在，您是否要修改此操作员信息？"));
    }

    Transaction tx(db);
    if (holders.size() == 1) {
        // Replace exactly that operator; his parameters follow him to the new account.
        const QString oldNumber = *holders.begin();
        // Keyed by the old number, so the operator can receive a new number and account at once.
        // Every column is overwritten: the password is required on this path, and a nullopt
        // authorisation password is stored as empty.
        const int replaced = db.execute(QStringLiteral("UPDATE SysUser SET SU_ID = :v1, SU_Name = :v2, SU_PASS = :v3, SR_NAME = :v4, "
                                  "su_pms = :v5, su_pmspass = :v6, su_shortMenu = :v7, su_ty = :v8 WHERE SU_ID = :v9"),
                   {number, account, passwordDigest(*r.password), r.role, r.scope, digestOrEmpty(r.authPassword),
                    r.shortcuts, r.disabled ? 1 : 0, oldNumber});
        if (replaced == 0) // deleted meanwhile at another desk
            return refused(QStringLiteral("此操作员不存在！"), QStringLiteral("number"));
        // His parameter rows in SysSet move to the new account.
        if (holderAccount != account)
            db.execute(QStringLiteral("UPDATE SysSet SET ss_op = :v1 WHERE ss_op = :v2"), {account, holderAccount});
        writeSysLog(db, clock, r.operatorName, QStringLiteral("修改系统操作员 ") + account);
        tx.commit();
        return done(QStringLiteral("系统操作员修改成功！"));
    }

    // A new operator starts with the parameters of a colleague of the same role, else Admin's.
    QString source = db.scalar(QStringLiteral("SELECT SU_Name FROM SysUser WHERE SR_NAME = :v1 ORDER BY SU_ID"),
                               {r.role})
                         .toString();
    // The query orders the role's operators by SU_ID. When the role has none, the text is empty
    // and Admin's parameters are copied instead.
    if (source.isEmpty())
        source = role::AdminAccount;
    // Leftover SysSet rows under the new account are removed first, so the copy does not add to
    // them.
    db.execute(QStringLiteral("DELETE FROM SysSet WHERE ss_op = :v1"), {account});
    db.execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv, ss_It, SS_Ip, ss_index) SELECT :v1, ss_in, "
                              "ss_iv, ss_It, SS_Ip, ss_index FROM SysSet WHERE ss_op = :v2"),
               {account, source});
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, "
                              "su_shortMenu, su_ty) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
               {number, account, passwordDigest(*r.password), r.role, r.scope, digestOrEmpty(r.authPassword),
                r.shortcuts, r.disabled ? 1 : 0});
    markSetupStepDone(db, 1);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("添加系统操作员 ") + account);
    tx.commit();
    return done(QStringLiteral("系统操作员添加成功！"));
}

// The operator is found by number as given, not trimmed. Unlike add, a missing operator is refused
// rather than created. The account-in-use check runs only when the account changes.
AdminOutcome modifyOperator(Db &db, const Clock &clock, const OperatorRequest &r)
{
    const AdminOutcome required = checkRequired(r, false);
    if (!required.ok())
        return required;
    const QString account = r.account.trimmed();
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE SU_ID = :v1"), {r.number});
    if (!q.next())
        return refused(QStringLiteral("此操作员不存在！"), QStringLiteral("number"));
    const QString oldAccount = q.text(0);
    const AdminOutcome guard = checkExistingOperator(oldAccount, r);
    if (!guard.ok())
        return guard;
    if (oldAccount != account &&
        db.scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {account}).toInt() > 0)
        return refused(QStringLiteral("此操作员帐号已经存在，请重新输入！"), QStringLiteral("account"));

    Transaction tx(db);
    // Account, role, scope, shortcuts and the disabled flag are always written. The two passwords
    // are written only when given; an empty authorisation password stores an empty digest.
    db.execute(QStringLiteral("UPDATE SysUser SET SU_Name = :v1, SR_NAME = :v2, su_pms = :v3, su_shortMenu = :v4, "
                              "su_ty = :v5 WHERE SU_ID = :v6"),
               {account, r.role, r.scope, r.shortcuts, r.disabled ? 1 : 0, r.number});
    if (r.password)
        db.execute(QStringLiteral("UPDATE SysUser SET SU_PASS = :v1 WHERE SU_ID = :v2"),
                   {passwordDigest(*r.password), r.number});
    if (r.authPassword)
        db.execute(QStringLiteral("UPDATE SysUser SET su_pmspass = :v1 WHERE SU_ID = :v2"),
                   {digestOrEmpty(r.authPassword), r.number});
    // A renamed account takes its SysSet rows with it, along with the open shift records (cr_state
    // 0) that name it as Cr_Jbr.
    if (oldAccount != account) {
        db.execute(QStringLiteral("UPDATE SysSet SET ss_op = :v1 WHERE ss_op = :v2"), {account, oldAccount});
        db.execute(QStringLiteral("UPDATE ChangeUserRecord SET Cr_Jbr = :v1 WHERE Cr_Jbr = :v2 AND cr_state = 0"),
                   {account, oldAccount});
    }
    writeSysLog(db, clock, r.operatorName, QStringLiteral("修改系统操作员 ") + account);
    tx.commit();
    return done(QStringLiteral("系统操作员修改成功！"));
}

// The refusals come first: Admin, the logged-in operator, and an operator with a shift record
// whose CR_Jsr is null or empty, which counts as still on shift. Only then comes the question.
AdminOutcome deleteOperator(Db &db, const Clock &clock, const QString &account, const QString &loggedIn,
                            bool confirmed)
{
    if (account == role::AdminAccount)
        return refused(QStringLiteral("Admin 为系统预置操作员，不能删除！"));
    if (account == loggedIn)
        return refused(QStringLiteral("不能删除当前登录的操作员！"));
    if (db.scalar(QStringLiteral("SELECT count(*) FROM ChangeUserRecord WHERE Cr_Jbr = :v1 AND (CR_Jsr IS NULL OR "
                                 "CR_Jsr = '')"),
                  {account})
            .toInt() > 0)
        return refused(QStringLiteral("您要删除的操作员正在当班，不能被删除！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除操作员：") + account + QStringLiteral("的信息？"));
    Transaction tx(db);
    // Deletes by account. If no row was removed, the delete is refused and the commit is never
    // reached.
    const int removed = db.execute(QStringLiteral("DELETE FROM SysUser WHERE SU_Name = :v1"), {account});
    if (removed == 0)
        return refused(QStringLiteral("此操作员不存在！"));
    // His parameter rows in SysSet go with him.
    db.execute(QStringLiteral("DELETE FROM SysSet WHERE ss_op = :v1"), {account});
    writeSysLog(db, clock, loggedIn, QStringLiteral("删除系统操作员 ") + account);
    tx.commit();
    return done(QStringLiteral("系统操作员删除成功！"));
}

QList<RoleRow> roleRows(Db &db)
{
    QList<RoleRow> out;
    // The LEFT JOIN still lists a role that has no RoePMSItem row. A role with several item rows
    // appears once per row.
    Query q = db.exec(QStringLiteral("SELECT r.SR_Name, r.SR_PMS0, r.SR_PMS1, i.SR_PMSItem, r.SR_Memo FROM SysRole r "
                                     "LEFT JOIN RoePMSItem i ON i.sr_Name = r.SR_Name ORDER BY r.SR_Name"));
    while (q.next())
        out.append({q.text(0), {q.text(1), q.text(2), q.text(3)}, q.text(4)});
    return out;
}

QStringList roleNames(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT SR_Name FROM SysRole ORDER BY SR_Name"));
    while (q.next())
        out << q.text(0);
    return out;
}

// The column order must match the SELECT lists of operatorRows and operatorRow. A su_ty of 1 means
// disabled; any other value means enabled.
static OperatorRow readOperatorRow(Query &q)
{
    return {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.integer(5) == 1};
}

QList<OperatorRow> operatorRows(Db &db, const QString &roleName)
{
    QList<OperatorRow> out;
    const QString sql = QStringLiteral("SELECT SU_ID, SU_Name, SR_NAME, su_pms, su_shortMenu, su_ty FROM SysUser ");
    // An empty role name lists every operator.
    Query q = roleName.isEmpty() ? db.exec(sql + QStringLiteral("ORDER BY SU_ID DESC"))
                                 : db.exec(sql + QStringLiteral("WHERE SR_NAME = :v1 ORDER BY SU_ID DESC"), {roleName});
    while (q.next())
        out << readOperatorRow(q);
    return out;
}

std::optional<OperatorRow> operatorRow(Db &db, const QString &number)
{
    Query q = db.exec(QStringLiteral("SELECT SU_ID, SU_Name, SR_NAME, su_pms, su_shortMenu, su_ty FROM SysUser WHERE "
                                     "SU_ID = :v1"),
                      {number});
    if (!q.next())
        return std::nullopt;
    return readOperatorRow(q);
}

// Takes the first row with numbers descending, so the newest operator of the role is copied,
// account included.
OperatorPreset presetForRole(Db &db, const QString &roleName)
{
    {
        // The braces end this query before menuCommands runs its own.
        Query q = db.exec(QStringLiteral("SELECT SU_Name, su_pms, su_shortMenu FROM SysUser WHERE SR_NAME = :v1 "
                                         "ORDER BY SU_ID DESC"),
                          {roleName});
        if (q.next())
            return OperatorPreset{q.text(0), q.text(1), q.text(2)};
    }
    // Nobody to copy from: no authorisations, the shortcuts the menu table marks.
    QStringList shortcuts;
    // Only commands whose SM_IsShortcuts is nonzero are preset; they are joined with
    // joinPermissionItems.
    for (const MenuCommand &c : menuCommands(db))
        if (c.shortcutByDefault)
            shortcuts << c.name;
    return OperatorPreset{QString(), QString(), joinPermissionItems(shortcuts)};
}

} // namespace lanvira
