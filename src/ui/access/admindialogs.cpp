// Role and operator administration windows.
#include "access/admindialogs.h"

#include "access/authorisedialog.h"
#include "access/roles.h"
#include "common/formfields.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "common/session.h"
#include "common/formwidgets.h"
#include "common/sortablegrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Applies `state` to every top node and then to each of its direct children, in order. Deeper
// levels are not visited, which fits the two-level trees that fillCommandTree builds. Each item's
// new state is computed just before it is set, so a flipping callback sees that item's own old
// state.
void setAllChecked(QTreeWidget *tree, std::function<Qt::CheckState(QTreeWidgetItem *)> state)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        top->setCheckState(0, state(top));
        for (int c = 0; c < top->childCount(); ++c)
            top->child(c)->setCheckState(0, state(top->child(c)));
    }
}

// List counterpart of the tree version: each item gets whatever state the callback returns for it.
void setAllChecked(QListWidget *list, std::function<Qt::CheckState(QListWidgetItem *)> state)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(state(list->item(i)));
}

// Anything other than Checked, including PartiallyChecked, becomes Checked; only Checked becomes
// Unchecked.
Qt::CheckState flipped(Qt::CheckState s)
{
    return s == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}

// The popups of the command tree and the special-item list: 全选, 反选, 只选择模块权限.
void addSelectionMenu(QTreeWidget *tree, QListWidget *list)
{
    // With the custom policy the tree emits customContextMenuRequested with a viewport position
    // instead of showing a default menu.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built on the stack for each request and run with exec, so it is gone once a
    // choice is made or it is dismissed. The first action ticks every node, the second flips each
    // node's own state, and the third ticks the top nodes (no parent) and clears every child.
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("全选"), [tree] { setAllChecked(tree, [](auto *) { return Qt::Checked; }); });
        menu.addAction(QStringLiteral("反选"),
                       [tree] { setAllChecked(tree, [](auto *i) { return flipped(i->checkState(0)); }); });
        menu.addAction(QStringLiteral("只选择模块权限"), [tree] {
            setAllChecked(tree, [](QTreeWidgetItem *i) { return i->parent() ? Qt::Unchecked : Qt::Checked; });
        });
        menu.exec(tree->viewport()->mapToGlobal(at));
    });
    // A null list leaves only the tree menu installed.
    if (!list)
        return;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list menu offers only the tick-all and flip actions, since a flat list has no module
    // level to tell apart.
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [list](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("全选"), [list] { setAllChecked(list, [](auto *) { return Qt::Checked; }); });
        menu.addAction(QStringLiteral("反选"),
                       [list] { setAllChecked(list, [](auto *i) { return flipped(i->checkState()); }); });
        menu.exec(list->viewport()->mapToGlobal(at));
    });
}

// One top node per command with a child per action text.
void fillCommandTree(QTreeWidget *tree, const QList<MenuCommand> &catalogue, const QStringList &childTexts)
{
    // Clearing first makes the call repeatable. Every node starts unchecked, and each command gets
    // the same children in the order of `childTexts`.
    tree->clear();
    tree->setHeaderHidden(true);
    for (const MenuCommand &c : catalogue) {
        auto *top = new QTreeWidgetItem(tree, QStringList{c.name});
        top->setCheckState(0, Qt::Unchecked);
        for (const QString &child : childTexts) {
            auto *item = new QTreeWidgetItem(top, QStringList{child});
            item->setCheckState(0, Qt::Unchecked);
        }
    }
}

// Creates one unchecked, checkable item per text in the given order, so row i matches texts[i];
// the shortcut list in the operator editor relies on that.
QListWidget *checkList(const QStringList &texts, const QString &objectName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(objectName);
    for (const QString &t : texts) {
        auto *item = new QListWidgetItem(t, list);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Collects the texts of fully Checked items only, so PartiallyChecked ones are skipped. A text
// ending in `suffixToDrop` loses it: with suffix S, an item "Add"+S yields "Add". An empty suffix
// leaves texts unchanged.
QStringList checkedTexts(const QListWidget *list, const QString &suffixToDrop = QString())
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked)
            continue;
        QString t = list->item(i)->text();
        if (!suffixToDrop.isEmpty() && t.endsWith(suffixToDrop))
            t.chop(suffixToDrop.size());
        out << t;
    }
    return out;
}

// Ticked children of every command node, with the child text cut to its action word.
QMap<QString, QStringList> checkedChildren(const QTreeWidget *tree, const QString &suffixToDrop = QString())
{
    // Keyed by top-node text; QMap keeps its keys sorted, not in tree order.
    QMap<QString, QStringList> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *top = tree->topLevelItem(i);
        QStringList actions;
        for (int c = 0; c < top->childCount(); ++c) {
            if (top->child(c)->checkState(0) != Qt::Checked)
                continue;
            QString t = top->child(c)->text(0);
            if (!suffixToDrop.isEmpty() && t.endsWith(suffixToDrop))
                t.chop(suffixToDrop.size());
            actions << t;
        }
        // Commands with no ticked child are left out, so an untouched tree yields an empty map
        // rather than keys with empty lists.
        if (!actions.isEmpty())
            out.insert(top->text(0), actions);
    }
    return out;
}

// Reverse of checkedChildren: each child is compared after `suffix` is dropped, so stored action
// words match children displayed with the suffix. A command missing from `actions` gets an empty
// list from value(), and all its children are cleared. Top nodes are not touched.
void tickChildren(QTreeWidget *tree, const QMap<QString, QStringList> &actions, const QString &suffix = QString())
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        const QStringList wanted = actions.value(top->text(0));
        for (int c = 0; c < top->childCount(); ++c) {
            QString t = top->child(c)->text(0);
            if (!suffix.isEmpty() && t.endsWith(suffix))
                t.chop(suffix.size());
            top->child(c)->setCheckState(0, wanted.contains(t) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Every item is set, not only the wanted ones, so earlier ticks never survive. The comparison is
// exact, after the suffix is dropped.
void tickList(QListWidget *list, const QStringList &wanted, const QString &suffix = QString())
{
    for (int i = 0; i < list->count(); ++i) {
        QString t = list->item(i)->text();
        if (!suffix.isEmpty() && t.endsWith(suffix))
            t.chop(suffix.size());
        list->item(i)->setCheckState(wanted.contains(t) ? Qt::Checked : Qt::Unchecked);
    }
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    // The text colour is set through a style sheet on this label only.
    l->setStyleSheet(QStringLiteral("color: #8a2be2;"));
    return l;
}

// Appends the suffix to each text; with an empty suffix the texts come back unchanged.
QStringList withSuffix(const QStringList &texts, const QString &suffix)
{
    QStringList out;
    for (const QString &t : texts)
        out << t + suffix;
    return out;
}

} // namespace

// ---------------------------------------------------------------- roles

TSysRoleF::TSysRoleF(AdminContext context, QWidget *parent)
    : QDialog(parent), ctx_(context), catalogue_(menuCommands(context.db))
{
    setObjectName(QStringLiteral("TSysRoleF"));
    setWindowTitle(QStringLiteral("系统角色管理"));
    name_ = makeEdit(this, QStringLiteral("Edt_Rolename"), QStringLiteral("角色名称"), 30, true);
    memo_ = makeEdit(this, QStringLiteral("Edt_memo"), QStringLiteral("备注"), 100);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("BSTV"));
    // Tree children and special items are both shown with kNeedsPasswordSuffix attached. ticks()
    // and showTicks() strip it again, so the suffix only lives in the widgets.
    fillCommandTree(tree_, catalogue_, withSuffix(commandActions(), kNeedsPasswordSuffix));
    items_ = checkList(withSuffix(specialAuthorisationItems(), kNeedsPasswordSuffix), QStringLiteral("bsckItem1"), this);
    // Installs the tick popups on both the tree and the special-item list.
    addSelectionMenu(tree_, items_);

    grid_ = new SortableGrid({QStringLiteral("角色名称"), QStringLiteral("主菜单"), QStringLiteral("子菜单"),
                              QStringLiteral("需授权"), QStringLiteral("备注")},
                             this);
    grid_->setObjectName(QStringLiteral("DBG"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("删除此角色"), this, &TSysRoleF::deleteSelectedRole);
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    // The grid's current key is the role name (see refresh), so a double-click loads that role
    // into the editor.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { loadRole(grid_->currentKey().toString()); });

    save_ = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("保存"));
    connect(save_, &QPushButton::clicked, this, &TSysRoleF::save);
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("角色名称："), name_);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *lists = new QHBoxLayout;
    auto *treeBox = new QGroupBox(QStringLiteral("角色权限："), this);
    (new QVBoxLayout(treeBox))->addWidget(tree_);
    auto *itemBox = new QGroupBox(QStringLiteral("具体限制："), this);
    (new QVBoxLayout(itemBox))->addWidget(items_);
    lists->addWidget(treeBox, 2);
    lists->addWidget(itemBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(lists, 2);
    layout->addWidget(note(QStringLiteral("※ 说明：角色权限处将决定此角色的操作员进入系统后能看到的功能项，以及对这些功能项进行"
                                          "各种操作时是否需要密码双击角色列表，可修改角色信息，右键可删除！"),
                           this));
    layout->addWidget(grid_, 1);
    layout->addWidget(note(QStringLiteral("*  双击列表可修改角色信息!"), this));
    layout->addLayout(buttonRow({save_, close}));
    installFormBehaviour(this);
    resize(860, 680);
    // Fills the grid once at construction; save and delete call refresh again after a change.
    refresh();
}

void TSysRoleF::refresh()
{
    QList<ListRow> rows;
    // Each row is keyed by the role name, which is also the first visible column. currentKey()
    // therefore returns a name that loadRole and deleteSelectedRole can use.
    for (const RoleRow &r : roleRows(ctx_.db))
        rows << ListRow{r.name, {r.name, r.texts.menuClasses, r.texts.commands, r.texts.items, r.memo}};
    grid_->setRecords(rows);
}

RoleTicks TSysRoleF::ticks() const
{
    RoleTicks t;
    // A command counts as granted only when its top node is fully Checked; a partially checked
    // node is not included.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->checkState(0) == Qt::Checked)
            t.commands << tree_->topLevelItem(i)->text(0);
    // Ticked children mark actions that need a password. The displayed suffix is cut off, so only
    // the action word is kept.
    t.passwordFor = checkedChildren(tree_, kNeedsPasswordSuffix);
    t.specialItems = checkedTexts(items_, kNeedsPasswordSuffix);
    return t;
}

// Top nodes are matched by exact name. showTicks({}) clears the tree and the list, which
// resetEditor relies on.
void TSysRoleF::showTicks(const RoleTicks &t)
{
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree_->topLevelItem(i);
        top->setCheckState(0, t.commands.contains(top->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
    tickChildren(tree_, t.passwordFor, kNeedsPasswordSuffix);
    tickList(items_, t.specialItems, kNeedsPasswordSuffix);
}

// Clearing loadedName_ makes the next save count as a new role, and the button caption goes back
// to match.
void TSysRoleF::resetEditor()
{
    loadedName_.clear();
    name_->clear();
    memo_->clear();
    showTicks({});
    save_->setText(QStringLiteral("保存"));
}

void TSysRoleF::loadRole(const QString &name)
{
    // Linear search over every role. An unknown name changes nothing and leaves the editor as it
    // was.
    for (const RoleRow &r : roleRows(ctx_.db)) {
        if (r.name != name)
            continue;
        loadedName_ = r.name;
        name_->setText(r.name);
        memo_->setText(r.memo);
        // The stored role texts are turned back into ticks against the catalogue loaded at
        // construction.
        showTicks(parseRoleTexts(r.texts, catalogue_));
        // The caption switches to the modify form while loadedName_ holds the role being edited.
        save_->setText(QStringLiteral("修改"));
        return;
    }
}

void TSysRoleF::save()
{
    RoleSaveRequest r;
    // loadedName_ tells saveRole which stored role, if any, is being changed; it is empty for a
    // new role.
    r.loadedName = loadedName_;
    r.name = name_->text();
    r.memo = memo_->text();
    r.ticks = ticks();
    r.operatorName = ctx_.session.operatorName;
    // `r` is captured by reference and gets the confirmation flag that runService passes before
    // each saveRole call, so the request need not be rebuilt.
    const AdminOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveRole(ctx_.db, ctx_.clock, r);
    });
    // Focus moves before the success check, so a failure tied to the name box leaves the cursor
    // there.
    if (out.focusField == QLatin1String("name"))
        name_->setFocus();
    if (!out.ok())
        return;
    // Reached only on success: the editor goes back to new-role mode and the grid reloads.
    resetEditor();
    refresh();
}

void TSysRoleF::deleteSelectedRole()
{
    // An empty key means no row is current; the user is warned and nothing is deleted.
    const QString name = grid_->currentKey().toString();
    if (name.isEmpty()) {
        warn(this, kChooseRowFirst);
        return;
    }
    const AdminOutcome out = runService(this, [&](bool confirmed) {
        return deleteRole(ctx_.db, ctx_.clock, name, ctx_.session.operatorName, confirmed);
    });
    if (out.ok()) {
        // If the deleted role is the one in the editor, the editor is cleared so a later save does
        // not address the removed name.
        if (loadedName_ == name)
            resetEditor();
        refresh();
    }
}

// ---------------------------------------------------------------- operator editor

QString TSysUserSetF::placeholder()
{
    // The constructor and request() share this text; comparing a box against it tells whether a
    // password was changed.
    return QStringLiteral("<未修改>");
}

TSysUserSetF::TSysUserSetF(AdminContext context, const QString &number, QWidget *parent)
    : QDialog(parent), ctx_(context), catalogue_(menuCommands(context.db)), modifying_(!number.isEmpty())
{
    setObjectName(QStringLiteral("TSysUserSetF"));
    setWindowTitle(QStringLiteral("系统操作员管理"));
    number_ = makeEdit(this, QStringLiteral("Edt_id"), QStringLiteral("操作员编号"), 10, true);
    account_ = makeEdit(this, QStringLiteral("Edt_Name"), QStringLiteral("操作员帐号"), 20, true);
    password_ = makeEdit(this, QStringLiteral("Edt_pass"), QStringLiteral("操作员密码"), 20, true);
    password_->setEchoMode(QLineEdit::Password);
    role_ = makeCombo(this, QStringLiteral("Cmb_Role"), QStringLiteral("操作员角色"), false, true);
    // A blank first entry lets a new operator start with no role. It is added before the
    // currentTextChanged connection, so filling the box does not run chooseRole.
    role_->addItem(QString());
    role_->addItems(roleNames(ctx_.db));
    authPassword_ = makeEdit(this, QStringLiteral("edt_pmspass"), QStringLiteral("授权密码"), 20);
    authPassword_->setEchoMode(QLineEdit::Password);
    disabled_ = new QCheckBox(QStringLiteral("停用"), this);
    disabled_->setObjectName(QStringLiteral("bs_ty"));

    // Unlike in the role window, the special items and tree children here carry no password
    // suffix.
    specials_ = checkList(specialAuthorisationItems(), QStringLiteral("chkpms"), this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("BSTV"));
    fillCommandTree(tree_, catalogue_, commandActions());
    addSelectionMenu(tree_, specials_);
    QStringList commandNames;
    for (const MenuCommand &c : catalogue_)
        commandNames << c.name;
    shortcuts_ = checkList(commandNames, QStringLiteral("MenuItem"), this);
    // Row i of the shortcut list is catalogue_[i] because checkList kept the order of
    // commandNames. The catalogue's default shortcuts start ticked.
    for (int i = 0; i < shortcuts_->count(); ++i)
        shortcuts_->item(i)->setCheckState(catalogue_.at(i).shortcutByDefault ? Qt::Checked : Qt::Unchecked);

    roleOperators_ = new SortableGrid({QStringLiteral("操作员编号"), QStringLiteral("操作员帐号"),
                                       QStringLiteral("操作员角色")},
                                      this);
    roleOperators_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(roleOperators_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("删除此操作员"), this, &TSysUserSetF::deleteChosenOperator);
        menu.exec(roleOperators_->viewport()->mapToGlobal(at));
    });

    // `save` is a local pointer, captured later by the Enter handler of the authorisation password
    // box.
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("保存"));
    connect(save, &QPushButton::clicked, this, &TSysUserSetF::save);
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员编号："), number_);
    form->addRow(QStringLiteral("操作员帐号："), account_);
    form->addRow(QStringLiteral("登录密码："), password_);
    form->addRow(QStringLiteral("操作员角色："), role_);
    form->addRow(QStringLiteral("授权密码："), authPassword_);
    form->addRow(QString(), disabled_);

    auto *tabs = new QTabWidget(this);
    auto *scopePage = new QWidget(tabs);
    auto *scopeLayout = new QHBoxLayout(scopePage);
    auto *otherBox = new QGroupBox(QStringLiteral("其他授权"), scopePage);
    (new QVBoxLayout(otherBox))->addWidget(specials_);
    auto *treeBox = new QGroupBox(QStringLiteral("添加、删除及修改授权"), scopePage);
    (new QVBoxLayout(treeBox))->addWidget(tree_);
    scopeLayout->addWidget(otherBox, 1);
    scopeLayout->addWidget(treeBox, 2);
    tabs->addTab(scopePage, QStringLiteral("授权范围"));
    auto *shortcutPage = new QWidget(tabs);
    auto *shortcutLayout = new QVBoxLayout(shortcutPage);
    shortcutLayout->addWidget(new QLabel(QStringLiteral("在快捷工具栏中显示的项目："), shortcutPage));
    shortcutLayout->addWidget(shortcuts_);
    tabs->addTab(shortcutPage, QStringLiteral("快捷方式设置"));

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(roleOperators_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs, 1);
    layout->addWidget(note(QStringLiteral("※说明：新增操作员时，权限默认与系统中最新设置的同角色操作员权限相同，"
                                          "如果系统中未设置该角色操作员，则无默认权限选项。"),
                           this));
    layout->addLayout(buttonRow({save, close}));
    // Enter in the last box moves focus to the save button rather than saving.
    installFormBehaviour(this)->onEnter(authPassword_, [save] { save->setFocus(); });
    resize(860, 700);

    // Connected only after setup, so the initial filling of the box does not trigger it.
    connect(role_, &QComboBox::currentTextChanged, this, &TSysUserSetF::chooseRole);
    if (modifying_) {
        // If no row exists for the number, the form stays blank while modify mode stays on.
        if (const auto row = operatorRow(ctx_.db, number)) {
            number_->setText(row->number);
            number_->setReadOnly(true);
            account_->setText(row->account);
            // Both password boxes show the placeholder; request() sends a password only when a box
            // no longer holds it.
            password_->setText(placeholder());
            authPassword_->setText(placeholder());
            disabled_->setChecked(row->disabled);
            // The blocker keeps setCurrentText from running chooseRole. The operator list is
            // refreshed explicitly right after, and the stored scope is shown.
            const QSignalBlocker block(role_);
            role_->setCurrentText(row->role);
            refreshRoleOperators();
            showScope(row->scope, row->shortcuts);
        }
    }
}

void TSysUserSetF::showScope(const QString &scope, const QString &shortcuts)
{
    // The stored scope string is parsed against the catalogue into special items and per-command
    // actions.
    const ScopeTicks t = parseAuthorisationScope(scope, catalogue_);
    tickList(specials_, t.specialItems);
    // Top nodes with listed actions are shown PartiallyChecked and the others Unchecked. request()
    // reads only the children and the lists, so top-node state here is for display only.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        tree_->topLevelItem(i)->setCheckState(0, t.actionsFor.contains(tree_->topLevelItem(i)->text(0))
                                                     ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
    tickChildren(tree_, t.actionsFor);
    // Every shortcut item is reset from the stored list, replacing the defaults ticked by the
    // constructor.
    tickList(shortcuts_, permissionItemsOf(shortcuts));
}

QStringList TSysUserSetF::permissionItemsOf(const QString &list)
{
    return permissionItems(list);
}

void TSysUserSetF::refreshRoleOperators()
{
    QList<ListRow> rows;
    // Lists the operators of the role currently in the box, keyed by account, which
    // deleteChosenOperator passes on.
    for (const OperatorRow &r : operatorRows(ctx_.db, role_->currentText()))
        rows << ListRow{r.account, {r.number, r.account, r.role}};
    roleOperators_->setRecords(rows);
}

void TSysUserSetF::chooseRole(const QString &role)
{
    // Runs in both modes; only a new operator takes over a preset.
    refreshRoleOperators();
    if (modifying_)
        return;
    // A new operator starts with the rights of the newest colleague of the role, or with none.
    const OperatorPreset preset = presetForRole(ctx_.db, role);
    // showScope resets all ticks in the three widgets, so choosing another role discards earlier
    // manual changes.
    showScope(preset.scope, preset.shortcuts);
}

OperatorRequest TSysUserSetF::request() const
{
    OperatorRequest r;
    // Number and account are trimmed; the role is taken as shown, which may be the blank entry.
    r.number = number_->text().trimmed();
    r.account = account_->text().trimmed();
    r.role = role_->currentText();
    // In add mode both passwords are always sent. When modifying, each is sent only if the user
    // replaced the placeholder; otherwise that field of `r` keeps its default.
    if (!modifying_ || password_->text() != placeholder())
        r.password = password_->text();
    if (!modifying_ || authPassword_->text() != placeholder())
        r.authPassword = authPassword_->text();
    ScopeTicks scope;
    // Children are read without a suffix, since this tree shows bare action texts.
    scope.specialItems = checkedTexts(specials_);
    scope.actionsFor = checkedChildren(tree_);
    r.scope = buildAuthorisationScope(scope, catalogue_);
    // The ticked command names are joined into one stored shortcut string.
    r.shortcuts = joinPermissionItems(checkedTexts(shortcuts_));
    r.disabled = disabled_->isChecked();
    r.operatorName = ctx_.session.operatorName;
    return r;
}

void TSysUserSetF::save()
{
    OperatorRequest r = request();
    const AdminOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        // The same request goes to modifyOperator or addOperator depending on the mode. `r` is
        // captured by reference, so the confirmation flag is set before each call.
        return modifying_ ? modifyOperator(ctx_.db, ctx_.clock, r) : addOperator(ctx_.db, ctx_.clock, r);
    });
    const QString focus = out.focusField;
    // A Confirm step also focuses the number box, whatever the focus field says. Focus is set
    // before the success check, so failures point at the matching box.
    if (focus == QLatin1String("number") || (out.step == AdminStep::Confirm))
        number_->setFocus();
    else if (focus == QLatin1String("account"))
        account_->setFocus();
    else if (focus == QLatin1String("role"))
        role_->setFocus();
    else if (focus == QLatin1String("password"))
        password_->setFocus();
    else if (focus == QLatin1String("disabled"))
        disabled_->setFocus();
    if (!out.ok())
        return;
    // Modify mode closes the dialog with accept; add mode clears the form and stays open for
    // another operator.
    if (modifying_) {
        accept();
        return;
    }
    clearForm(this);
    // The list is reloaded after the form is cleared, so it reflects the role box as it is at that
    // point.
    refreshRoleOperators();
}

void TSysUserSetF::deleteChosenOperator()
{
    // The key is the account (see refreshRoleOperators).
    const QString account = roleOperators_->currentKey().toString();
    if (account.isEmpty()) {
        warn(this, kChooseRowFirst);
        return;
    }
    // The same authorisation, on-duty check and log row as the list's delete.
    if (!authorise(this, ctx_.db, ctx_.clock, ctx_.session, kOperatorModule, AuthKind::Delete))
        return;
    // Asked only after authorisation succeeds; declining at either step returns silently.
    if (!ask(this, QStringLiteral("是否真的要删除此操作员:") + account + QStringLiteral("？")))
        return;
    // The flag from runService is ignored and true is passed, because the user already answered
    // the question above.
    const AdminOutcome out =
        runService(this, [&](bool) { return deleteOperator(ctx_.db, ctx_.clock, account, ctx_.session.operatorName, true); });
    if (out.ok())
        refreshRoleOperators();
}

// ---------------------------------------------------------------- operator list

namespace {

RecordList::Definition operatorListDefinition(const AdminContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TSysUserInfF");
    listDef.title = QStringLiteral("操作员信息管理");
    listDef.exportTitle = QStringLiteral("操作员信息");
    listDef.module = kOperatorModule;
    listDef.addCaption = QStringLiteral("新建");
    listDef.columns = {{QStringLiteral("操作员编号")}, {QStringLiteral("操作员帐号")}, {QStringLiteral("操作员角色")},
                    {QStringLiteral("授权范围")},   {QStringLiteral("快捷项")},     {QStringLiteral("是否停用")}};
    // Captures the context by value, so the lambda holds its own copy for as long as the list
    // keeps it.
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const OperatorRow &r : operatorRows(ctx.db))
            rows << ListRow{r.number, {r.number, r.account, r.role, r.scope, r.shortcuts,
                                       r.disabled ? QStringLiteral("是") : QStringLiteral("否")}};
        return rows;
    };
    // Opens the editor in modify mode for the row's number and blocks until it closes.
    listDef.edit = [ctx](QWidget *parent, const QVariant &number) {
        TSysUserSetF editor(ctx, number.toString(), parent);
        editor.exec();
    };
    // Deleting goes by account, as the service names operators.
    listDef.remove = [ctx](const QVariant &number, bool confirmed) {
        // The number is first resolved to a stored row to get the account.
        const auto row = operatorRow(ctx.db, number.toString());
        // A row that has vanished yields an outcome carrying only the choose-a-row message, and
        // the service is not called.
        if (!row) {
            AdminOutcome gone;
            gone.message = kChooseRowFirst;
            return gone;
        }
        return deleteOperator(ctx.db, ctx.clock, row->account, ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

// All behaviour comes from the definition; the constructor only forwards it.
TSysUserInfF::TSysUserInfF(AdminContext context, QWidget *parent)
    : RecordList(context, operatorListDefinition(context), parent)
{
}

} // namespace lanvira::ui
