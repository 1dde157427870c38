// The role and operator windows save through the services: a role ticked in the tree, a
// cashier added in the editor who then logs in with his own password and sees his
// commands only, and an edit that leaves the password boxes alone.
#include "access/admindialogs.h"
#include "access/login.h"
#include "access/menumodel.h"
#include "access/rolerights.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/password.h"
#include "testdb.h"
#include "common/sortablegrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Searches only the top-level items, matching the first-column text exactly, and returns nullptr
// when no command matches; child nodes are never found here.
QTreeWidgetItem *commandNode(QTreeWidget *tree, const QString &command)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == command)
            return tree->topLevelItem(i);
    return nullptr;
}

// Looks only at the direct children of parent; a null parent makes the loop condition false at
// once, so the result is nullptr rather than a dereference.
QTreeWidgetItem *childNode(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// Members are built in declaration order, so `shown` exists before the interceptor whose lambda
// appends each message text to it; the last entry is the most recent message.
struct Answers {
    QStringList shown;
    MessageInterceptor interceptor{[this](MessageKind, const QString &text, const QStringList &) {
        shown << text;
        return 0; // 确定 / 是
    }};
};

} // namespace

class TestAdminDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs every test function below once for each global data row added here, and each
    // test builds its database from currentDialect().
    void initTestCase_data() { addDialectRows(); }
    void roleTickedInTheTree();
    void cashierAddedLogsInWithOwnRights();
    void roleWithoutOperatorsClearsTicks();
    void editKeepsUntouchedPasswords();
};

// A ticked top-level command is stored in SR_PMS1 as its text plus a comma, while a ticked child
// is stored in RoePMSItem as parent text followed by child text, e.g. 桌台设置 + 删除需密码 becomes
// 桌台设置删除需密码, each entry ending in a comma.
void TestAdminDialogs::roleTickedInTheTree()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    OperatorSession admin;
    admin.operatorName = QStringLiteral("Admin");
    admin.role = QStringLiteral("系统管理员");
    Answers answers;
    TSysRoleF dialog({*t, clock, admin, QString()});
    dialog.nameBox()->setText(QStringLiteral("领班"));
    QTreeWidgetItem *tables = commandNode(dialog.commandTree(), QStringLiteral("桌台设置"));
    QVERIFY(tables);
    tables->setCheckState(0, Qt::Checked);
    childNode(tables, QStringLiteral("删除需密码"))->setCheckState(0, Qt::Checked);
    dialog.save();
    QCOMPARE(answers.shown.last(), QStringLiteral("系统角色信息保存成功！"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = '领班'")).toString(),
             QStringLiteral("桌台设置,"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT SR_PMSItem FROM RoePMSItem WHERE sr_Name = '领班'")).toString(),
             QStringLiteral("桌台设置,桌台设置删除需密码,"));

    // Loading it again ticks exactly those nodes.
    tables->setCheckState(0, Qt::Unchecked);
    // The node was unticked just before, so a checked state afterwards can only come from loadRole
    // reading the saved rows.
    dialog.loadRole(QStringLiteral("领班"));
    QCOMPARE(tables->checkState(0), Qt::Checked);
    QCOMPARE(childNode(tables, QStringLiteral("删除需密码"))->checkState(0), Qt::Checked);
    // A sibling that was never ticked stays unchecked, so loading does not simply tick every child
    // of a ticked command.
    QCOMPARE(childNode(tables, QStringLiteral("添加需密码"))->checkState(0), Qt::Unchecked);
    QCOMPARE(dialog.nameBox()->text(), QStringLiteral("领班"));
}

void TestAdminDialogs::cashierAddedLogsInWithOwnRights()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    OperatorSession admin;
    admin.operatorName = QStringLiteral("Admin");
    admin.role = QStringLiteral("系统管理员");
    Answers answers;
    // A role made in the role window with two commands ticked...
    {
        // The role window lives in its own block and is gone before the operator editor below is
        // built.
        TSysRoleF roles({*t, clock, admin, QString()});
        roles.nameBox()->setText(QStringLiteral("领班"));
        for (const QString &command : {QStringLiteral("开台"), QStringLiteral("桌台设置")}) {
            QTreeWidgetItem *node = commandNode(roles.commandTree(), command);
            // The failure message names the command, so a missing node is identified.
            QVERIFY2(node, qPrintable(command));
            node->setCheckState(0, Qt::Checked);
        }
        roles.save();
        QCOMPARE(answers.shown.last(), QStringLiteral("系统角色信息保存成功！"));
    }
    // ...and an operator of that role made in the operator editor.
    TSysUserSetF editor({*t, clock, admin, QString()}, QString());
    editor.numberBox()->setText(QStringLiteral("010"));
    editor.accountBox()->setText(QStringLiteral("小赵"));
    editor.passwordBox()->setText(QStringLiteral("zhao-pw"));
    editor.roleBox()->setCurrentText(QStringLiteral("领班"));
    editor.save();
    QCOMPARE(answers.shown.last(), QStringLiteral("系统操作员添加成功！"));

    LoginService login(*t, clock);
    // The operator signs in with the password typed in the editor; the same account with another
    // password is then refused with the wrong-password message.
    LoginOutcome out = login.login({QStringLiteral("小赵"), QStringLiteral("zhao-pw"), QString(), QString(), true});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.role, QStringLiteral("领班"));
    QCOMPARE(login.login({QStringLiteral("小赵"), QStringLiteral("secret"), QString(), QString(), true}).message,
             QStringLiteral("对不起，登录密码不正确！"));
    // The menus his session gets offer exactly the two ticked commands.
    const ShellMenus menus =
        readShellMenus(*t, roleMenuRights(*t, out.session.role), out.session.operatorName);
    QStringList offered = menus.commandNames();
    offered.sort();
    QStringList ticked{QStringLiteral("开台"), QStringLiteral("桌台设置")};
    ticked.sort();
    QCOMPARE(offered, ticked);
}

// Choosing the administrator role presets scope ticks and leaves the shortcut defaults to be
// changed by hand; choosing a role held by no operator then clears every scope tick and puts the
// shortcut list back to its defaults, including the one unticked by hand.
void TestAdminDialogs::roleWithoutOperatorsClearsTicks()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    OperatorSession admin;
    admin.operatorName = QStringLiteral("Admin");
    Answers answers;
    TSysUserSetF editor({*t, clock, admin, QString()}, QString());
    // Counts checked entries of the special-scope list plus checked second-level items of the
    // scope tree; top-level tree items are not counted.
    auto tickedCount = [&] {
        int n = 0;
        for (int i = 0; i < editor.specialScope()->count(); ++i)
            n += editor.specialScope()->item(i)->checkState() == Qt::Checked;
        QTreeWidget *tree = editor.scopeTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                n += tree->topLevelItem(i)->child(c)->checkState(0) == Qt::Checked;
        return n;
    };
    // Texts of the checked shortcut items, in list order.
    auto shortcuts = [&] {
        QStringList out;
        for (int i = 0; i < editor.shortcutList()->count(); ++i)
            if (editor.shortcutList()->item(i)->checkState() == Qt::Checked)
                out << editor.shortcutList()->item(i)->text();
        return out;
    };
    // Captured before any role is chosen, so it holds the editor's own default ticks.
    const QStringList defaultShortcuts = shortcuts();
    // Admin, the administrator, may authorise everything: his ticks preset the editor.
    editor.roleBox()->setCurrentText(QStringLiteral("系统管理员"));
    QVERIFY(tickedCount() > 0);
    QVERIFY(!defaultShortcuts.isEmpty());
    // The item exists because its text came from this same list, so first() on the match list is
    // not empty.
    editor.shortcutList()->findItems(defaultShortcuts.first(), Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
    // Nobody holds the storekeeper's role: nothing stays ticked from the administrator.
    QVERIFY(operatorRows(*t, QStringLiteral("库管")).isEmpty());
    editor.roleBox()->setCurrentText(QStringLiteral("库管"));
    QCOMPARE(tickedCount(), 0);
    QCOMPARE(shortcuts(), defaultShortcuts);
}

// Editing an operator while the password boxes still show the placeholder must keep both stored
// digests unchanged.
void TestAdminDialogs::editKeepsUntouchedPasswords()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    OperatorSession admin;
    admin.operatorName = QStringLiteral("Admin");
    Answers answers;
    {
        // The first editor, opened with an empty number, adds operator 011 with a login and an
        // authorisation password.
        TSysUserSetF editor({*t, clock, admin, QString()}, QString());
        editor.numberBox()->setText(QStringLiteral("011"));
        editor.accountBox()->setText(QStringLiteral("小钱"));
        editor.passwordBox()->setText(QStringLiteral("qian"));
        editor.authPasswordBox()->setText(QStringLiteral("qian-auth"));
        editor.roleBox()->setCurrentText(QStringLiteral("收银员"));
        editor.save();
    }
    // Opened with an existing number, the editor edits that operator: the number cannot be changed
    // and the password box shows the placeholder, not the stored digest.
    TSysUserSetF editor({*t, clock, admin, QString()}, QStringLiteral("011"));
    QVERIFY(editor.numberBox()->isReadOnly());
    QCOMPARE(editor.passwordBox()->text(), TSysUserSetF::placeholder());
    editor.accountBox()->setText(QStringLiteral("钱经理"));
    // Only the account name changed; both password boxes still hold the placeholder.
    editor.save();
    QCOMPARE(answers.shown.last(), QStringLiteral("系统操作员修改成功！"));
    Query q = t->exec(QStringLiteral("SELECT SU_Name, SU_PASS, su_pmspass FROM SysUser WHERE SU_ID = '011'"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("钱经理"));
    // The columns still hold the digests of the original passwords, so the placeholder text was
    // neither digested nor saved.
    QCOMPARE(q.text(1), passwordDigest(QStringLiteral("qian")));
    QCOMPARE(q.text(2), passwordDigest(QStringLiteral("qian-auth")));
}

// QTEST_MAIN creates a QApplication, which the widgets in these dialogs need.
QTEST_MAIN(TestAdminDialogs)
#include "test_admindialogs.moc"
