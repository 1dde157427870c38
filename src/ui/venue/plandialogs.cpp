// The charge-plan windows.
#include "venue/plandialogs.h"

#include "access/authorisedialog.h"
#include "common/formfields.h"
#include "common/messages.h"
#include "common/session.h"
#include "billing/feeclasses.h"
#include "venue/chargeplans.h"
#include "venue/ruleeditor.h"
#include "venue/tableclasses.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// The roles start at Qt::UserRole, so they cannot collide with Qt's own item roles. Each tree node
// keeps its level and rule key in column 0 under these roles, and levelOf and keyOf read them
// back.
enum NodeRole {
    LevelRole = Qt::UserRole,
    PlanRole,
    ClassRole,
    ItemRole,
    IsClassRole,
    MemberRole,
};

QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &caption, int level, const RuleKey &key)
{
    // The new node is created under the parent, with the caption in column 0, and receives the
    // level and every field of the key.
    auto *n = new QTreeWidgetItem(parent, {caption});
    n->setData(0, LevelRole, level);
    n->setData(0, PlanRole, key.plan);
    n->setData(0, ClassRole, key.tableClass);
    n->setData(0, ItemRole, key.item);
    n->setData(0, IsClassRole, key.isClass);
    n->setData(0, MemberRole, key.memberClass);
    return n;
}

// Refills a combo box with an empty first entry, keeping the choice when it is still there.
void refill(QComboBox *box, const QStringList &entries)
{
    // The current text is read before the clear, which would otherwise lose it.
    const QString kept = box->currentText();
    // Blocking signals keeps currentTextChanged from firing during the rebuild, so the chained
    // fill slots do not run on half-built lists. Each fill method calls the next one explicitly
    // instead.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString());
    box->addItems(entries);
    const int at = box->findText(kept);
    // If the old choice is gone, index 0, the empty entry, is selected. A kept "A" that is missing
    // from the new list leaves the box blank.
    box->setCurrentIndex(at < 0 ? 0 : at);
}

const QString kInstruction = QStringLiteral(
    "(生成方案后，双击方案下方列表可进行方案规则设置，双击第三层可进行对应项目的基本价格设置，其中第一时段的第一个价格为"
    "基本价格，其他会员折扣在此价格基础上进行)");

} // namespace

// ---------------------------------------------------------------------------------------
// Clone

TColoneF::TColoneF(VenueContext context, const QString &plan, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TColoneF"));
    setWindowTitle(QStringLiteral("克隆收费细则"));
    // Only the target plan box is built editable, so a new plan name can be typed as the clone
    // target.
    auto combo = [this](const QString &name, const QString &hint, bool editable) {
        return makeCombo(this, name, hint, editable);
    };
    srcPlan_ = combo(QStringLiteral("Cmb_SrcPlan"), QStringLiteral("收费方案"), false);
    srcClass_ = combo(QStringLiteral("Cmb_SrcClass"), QStringLiteral("桌台类别"), false);
    srcItem_ = combo(QStringLiteral("Cmb_SrcItem"), QStringLiteral("消费项目"), false);
    srcMember_ = combo(QStringLiteral("Cmb_SrcMember"), QStringLiteral("会员类别"), false);
    dstPlan_ = combo(QStringLiteral("Cmb_DstPlan"), QStringLiteral("收费方案"), true);
    dstClass_ = combo(QStringLiteral("Cmb_DstClass"), QStringLiteral("桌台类别"), false);
    dstItem_ = combo(QStringLiteral("Cmb_DstItem"), QStringLiteral("消费项目"), false);
    dstMember_ = combo(QStringLiteral("Cmb_DstMember"), QStringLiteral("会员类别"), false);

    const QStringList plans = chargePlanNames(ctx_.db);
    refill(srcPlan_, plans);
    srcPlan_->setCurrentText(plan);
    refill(dstPlan_, plans);
    dstPlan_->setCurrentText(plan);
    refill(dstClass_, tableClassNames(ctx_.db));
    refill(dstMember_, memberClassChoices(ctx_.db));
    // The currentTextChanged connections are made further down, so this first chain runs by hand:
    // source classes, then items, then member classes, then the target items.
    fillSourceClasses();
    fillTargetItems();

    auto *source = new QGroupBox(QStringLiteral("克隆来源"), this);
    auto *sf = new QFormLayout(source);
    sf->addRow(QStringLiteral("收费方案："), srcPlan_);
    sf->addRow(QStringLiteral("桌台类别："), srcClass_);
    sf->addRow(QStringLiteral("消费项目："), srcItem_);
    sf->addRow(QStringLiteral("会员类别："), srcMember_);
    auto *target = new QGroupBox(QStringLiteral("克隆目标"), this);
    auto *tf = new QFormLayout(target);
    tf->addRow(QStringLiteral("收费方案："), dstPlan_);
    tf->addRow(QStringLiteral("桌台类别："), dstClass_);
    tf->addRow(QStringLiteral("消费项目："), dstItem_);
    tf->addRow(QStringLiteral("会员类别："), dstMember_);
    auto *run = makeButton(this, QStringLiteral("Btn_Clone"), QStringLiteral("克隆"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *groups = new QHBoxLayout;
    groups->addWidget(source);
    groups->addWidget(target);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttonRow({run, close}));
    connect(run, &QPushButton::clicked, this, &TColoneF::cloneRules);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the source plan refills the classes, items and member classes in turn. Because
    // refill blocks signals, each step is driven by the previous fill method.
    connect(srcPlan_, &QComboBox::currentTextChanged, this, &TColoneF::fillSourceClasses);
    connect(srcClass_, &QComboBox::currentTextChanged, this, &TColoneF::fillSourceItems);
    connect(srcItem_, &QComboBox::currentTextChanged, this, &TColoneF::fillSourceMembers);
    // The target items come from the base fee items of the target class, not from existing rules,
    // so any item of that class can receive a clone.
    connect(dstClass_, &QComboBox::currentTextChanged, this, &TColoneF::fillTargetItems);
    installFormBehaviour(this);
}

QComboBox *TColoneF::box(const QString &objectName) const
{
    return findChild<QComboBox *>(objectName);
}

void TColoneF::fillSourceClasses()
{
    refill(srcClass_, ruleTableClasses(ctx_.db, srcPlan_->currentText()));
    fillSourceItems();
}

void TColoneF::fillSourceItems()
{
    refill(srcItem_, ruleItems(ctx_.db, srcPlan_->currentText(), srcClass_->currentText()));
    fillSourceMembers();
}

void TColoneF::fillSourceMembers()
{
    refill(srcMember_,
           ruleMemberClasses(ctx_.db, srcPlan_->currentText(), srcClass_->currentText(), srcItem_->currentText()));
}

void TColoneF::fillTargetItems()
{
    refill(dstItem_, baseFeeItemsOfClass(ctx_.db, dstClass_->currentText()));
}

void TColoneF::cloneRules()
{
    CloneRequest r;
    r.source = RulePath{srcPlan_->currentText(), srcClass_->currentText(), srcItem_->currentText(),
                        srcMember_->currentText()};
    // Only the target plan is trimmed, since it is the one box where text can be typed.
    r.target = RulePath{dstPlan_->currentText().trimmed(), dstClass_->currentText(), dstItem_->currentText(),
                        dstMember_->currentText()};
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return cloneChargeRules(ctx_.db, ctx_.clock, r);
    });
    // The window closes only when the clone succeeds.
    if (out.ok())
        accept();
}

// ---------------------------------------------------------------------------------------
// Add a table class to a plan

TAddTabaleClassToF::TAddTabaleClassToF(VenueContext context, const QString &plan, QWidget *parent)
    : QDialog(parent), ctx_(context), plan_(plan)
{
    setObjectName(QStringLiteral("TAddTabaleClassToF"));
    setWindowTitle(QStringLiteral("新增桌台类别至此方案"));
    classes_ = new QListWidget(this);
    classes_->setObjectName(QStringLiteral("Lst_TableClass"));
    // Only the table classes that are not yet in the plan are offered.
    classes_->addItems(tableClassesNotInPlan(ctx_.db, plan_));
    auto *add = makeButton(this, QStringLiteral("Btn_Add"), QStringLiteral("添加"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("收费方案：") + plan_, this));
    layout->addWidget(classes_);
    layout->addLayout(buttonRow({add, close}));
    connect(add, &QPushButton::clicked, this, &TAddTabaleClassToF::addClass);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click adds the class directly, exactly as the add button does.
    connect(classes_, &QListWidget::itemDoubleClicked, this, &TAddTabaleClassToF::addClass);
    installFormBehaviour(this);
}

void TAddTabaleClassToF::addClass()
{
    AddClassToPlanRequest r;
    r.plan = plan_;
    // With no class chosen, an empty class name goes to the service, which decides the outcome.
    r.tableClass = classes_->currentItem() ? classes_->currentItem()->text() : QString();
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return addTableClassToPlan(ctx_.db, ctx_.clock, r);
    });
    if (out.ok())
        accept();
}

// ---------------------------------------------------------------------------------------
// Plan window

TChargeRulesF::TChargeRulesF(VenueContext context, const QString &plan, QWidget *parent)
    : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TChargeRulesF"));
    setWindowTitle(QStringLiteral("优惠方案设置"));
    name_ = makeCombo(this, QStringLiteral("Cmb_Name"), QStringLiteral("方案名称"), true);
    name_->addItems(chargePlanNames(ctx_.db));
    name_->setCurrentText(plan);
    auto *create = makeButton(this, QStringLiteral("Btn_Create"), QStringLiteral("生成新方案"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("BsTV"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The slot parameter is generic, so it accepts both member-function pointers and the lambda
    // used for "设定细则".
    auto action = [this](const QString &name, const QString &caption, auto slot) {
        auto *a = new QAction(caption, tree_);
        a->setObjectName(name);
        tree_->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("Act_Default"), QStringLiteral("将此方案设置为默认方案"), &TChargeRulesF::makeDefault);
    action(QStringLiteral("Act_Inherit"), QStringLiteral("继承上一级收费细则"), &TChargeRulesF::inheritRules);
    action(QStringLiteral("Act_Clone"), QStringLiteral("克隆某收费细则"), &TChargeRulesF::openClone);
    // This action acts on the current node; editRules ignores a null node.
    action(QStringLiteral("Act_SetRule"), QStringLiteral("设定细则"), [this] { editRules(tree_->currentItem()); });
    action(QStringLiteral("Act_AddClass"), QStringLiteral("添加新桌台类别到此方案"), &TChargeRulesF::openAddClass);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("方案名称："), this));
    top->addWidget(name_, 1);
    top->addWidget(create);
    auto *note = new QLabel(kInstruction, this);
    note->setWordWrap(true);
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(note);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttonRow({close}));
    connect(create, &QPushButton::clicked, this, &TChargeRulesF::createPlan);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QComboBox::textActivated, this, &TChargeRulesF::showTree);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) { editRules(n); });
    // Enter on the plan name shows its tree, as choosing it does.
    installFormBehaviour(this)->onEnter(name_, [this] { showTree(); });
    // The tree for the passed plan is built once at open.
    showTree();
}

QString TChargeRulesF::plan() const
{
    // Every use of the plan name passes through this trim, so padded input and list entries
    // compare equal.
    return name_->currentText().trimmed();
}

void TChargeRulesF::createPlan()
{
    CreatePlanRequest r;
    r.name = plan();
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return createChargePlan(ctx_.db, ctx_.clock, r);
    });
    // A refusal that names the field "name" puts the focus back in the plan box.
    if (out.step == VenueStep::Refused && out.focusField == QLatin1String("name"))
        name_->setFocus();
    // A successfully created name is added to the combo only if it is missing, so the list holds
    // no duplicates. The tree is redrawn whatever the outcome.
    if (out.ok() && name_->findText(r.name.trimmed()) < 0)
        name_->addItem(r.name.trimmed());
    showTree();
}

void TChargeRulesF::showTree()
{
    // The tree is rebuilt from scratch each time, so selection and expansion reset.
    tree_->clear();
    const QString p = plan();
    if (p.isEmpty())
        return;
    const PlanTree t = planTree(ctx_.db, p);
    // The root is level 0 and stores only the plan, so keyOf reads empty class and item fields for
    // it.
    auto *root = new QTreeWidgetItem(tree_, {p});
    root->setData(0, LevelRole, 0);
    root->setData(0, PlanRole, p);
    for (const PlanClassNode &c : t.classes) {
        // Levels run 0 plan, 1 table class, 2 item, 3 member class. Class and item nodes carry
        // kNoMemberClass, and only level-3 nodes carry a real member class.
        QTreeWidgetItem *cn = node(root, c.tableClass, 1, RuleKey{p, c.tableClass, {}, kNoMemberClass, false});
        for (const PlanItemNode &i : c.items) {
            QTreeWidgetItem *in = node(cn, i.name, 2, RuleKey{p, c.tableClass, i.name, kNoMemberClass, i.isClass});
            for (const PlanMemberNode &m : i.members)
                node(in, m.caption, 3, RuleKey{p, c.tableClass, i.name, m.memberClass, i.isClass});
        }
    }
    // Expanding to depth 1 opens the root and each class, so the items show while member classes
    // stay folded.
    tree_->expandToDepth(1);
}

int TChargeRulesF::levelOf(const QTreeWidgetItem *n)
{
    // A null node reads as level -1, which matches no real level.
    return n ? n->data(0, LevelRole).toInt() : -1;
}

RuleKey TChargeRulesF::keyOf(const QTreeWidgetItem *n)
{
    RuleKey k;
    k.plan = n->data(0, PlanRole).toString();
    k.tableClass = n->data(0, ClassRole).toString();
    k.item = n->data(0, ItemRole).toString();
    k.isClass = n->data(0, IsClassRole).toBool();
    const QString member = n->data(0, MemberRole).toString();
    // An empty stored member class leaves k.memberClass as RuleKey default-constructs it.
    if (!member.isEmpty())
        k.memberClass = member;
    return k;
}

void TChargeRulesF::editRules(QTreeWidgetItem *n)
{
    if (!n)
        return;
    // The level number is cast straight to RuleLevel, so the tree's levels 0–3 must keep matching
    // that enum's values.
    TRoleSetF editor(ctx_, keyOf(n), static_cast<RuleLevel>(levelOf(n)), this);
    // The editor can refuse at construction. Its refusal is shown as a warning, and it is never
    // opened.
    if (!editor.refusal().isEmpty()) {
        warn(this, editor.refusal());
        return;
    }
    editor.exec();
    // The tree is rebuilt after the editor closes, so rule changes show at once.
    showTree();
}

void TChargeRulesF::makeDefault()
{
    const QString p = plan();
    // Setting the default takes no confirmation and does not redraw the tree, which does not show
    // the default.
    runService(this, [&](bool) { return setDefaultChargePlan(ctx_.db, ctx_.clock, p, ctx_.session.operatorName); });
}

void TChargeRulesF::inheritRules()
{
    QTreeWidgetItem *n = tree_->currentItem();
    // Only a level-3 member-class node can inherit. Any other node, or no node (-1), is ignored
    // silently.
    if (levelOf(n) != 3)
        return;
    const RuleKey k = keyOf(n);
    // The request starts unconfirmed, and the lambda below overwrites the flag with the one
    // runService passes.
    InheritRequest r{k.plan, k.tableClass, k.item, k.memberClass, false, ctx_.session.operatorName};
    runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return inheritChargeRules(ctx_.db, ctx_.clock, r);
    });
}

void TChargeRulesF::openClone()
{
    // The clone window starts with the current plan as both source and target.
    TColoneF clone(ctx_, plan(), this);
    clone.exec();
    showTree();
}

void TChargeRulesF::openAddClass()
{
    // With no plan named, there is nothing to add a class to.
    if (plan().isEmpty())
        return;
    TAddTabaleClassToF add(ctx_, plan(), this);
    add.exec();
    showTree();
}

// ---------------------------------------------------------------------------------------
// Plan list

namespace {

RecordList::Definition planListDefinition(const VenueContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TChargeRulesInfF");
    listDef.title = QStringLiteral("收费方案管理");
    listDef.module = kPlanModule;
    // Prices are money: creating and changing a plan ask like deleting it does. The list
    // keeps the dialog's label "授权密码:" and writes no row of its own.
    listDef.authorisation.dialog = AuthoriseOptions::Dialog::ItemLabel;
    listDef.authorisation.label = kAuthPasswordLabel;
    listDef.columns = {{QStringLiteral("收费方案")}, {QStringLiteral("是否为默认收费方案")}};
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const ChargePlanRow &p : chargePlans(ctx.db))
            rows << ListRow{p.plan, {p.plan, p.isDefault ? QStringLiteral("是") : QStringLiteral("否")}};
        return rows;
    };
    listDef.edit = [ctx](QWidget *parent, const QVariant &plan) {
        // The plan window opens modally on the plan from the row's key.
        TChargeRulesF window(ctx, plan.toString(), parent);
        window.exec();
    };
    listDef.remove = [ctx](const QVariant &plan, bool confirmed) {
        return deleteChargePlan(ctx.db, ctx.clock, plan.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TChargeRulesInfF::TChargeRulesInfF(VenueContext context, QWidget *parent)
    : RecordList(context, planListDefinition(context), parent)
{
}

} // namespace lanvira::ui
