// The consumption-mode and holiday windows.
#include "venue/modedialogs.h"

#include "common/formfields.h"
#include "common/messages.h"
#include "common/session.h"
#include "venue/consumptionmodes.h"
#include "venue/holidays.h"
#include "venue/tableclasses.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {

// ---------------------------------------------------------------------------------------
// Consumption-mode editor

TConsumerStyleF::TConsumerStyleF(VenueContext context, const QString &mode, QWidget *parent)
    : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TConsumerStyleF"));
    setWindowTitle(QStringLiteral("消费方案设置"));
    mode_ = makeCombo(this, QStringLiteral("Cmb_ConsumerStyle"), QStringLiteral("消费方式"), true, true);
    mode_->addItems(consumptionModeNames(ctx_.db));
    // The passed mode becomes the combo's text, and the tree below is loaded for the same mode, so
    // the two start in step.
    mode_->setCurrentText(mode);
    tableClass_ = makeCombo(this, QStringLiteral("Cmb_TableClass"), QStringLiteral("桌台类别"), false);
    tableClass_->addItems(tableClassNames(ctx_.db));
    // Index -1 leaves the class box empty until the user activates an entry. textActivated then
    // adds or selects that class node.
    tableClass_->setCurrentIndex(-1);

    items_ = new QTreeWidget(this);
    items_->setObjectName(QStringLiteral("BsLv"));
    items_->setHeaderLabels({QStringLiteral("消费项目"), QStringLiteral("价格"), QStringLiteral("计费方式")});
    items_->setRootIsDecorated(false);
    // Each choice row shows the item, its price text and its fee type. A double-click passes on
    // only column 0, the item name.
    for (const ModeItemChoice &c : consumptionModeItemChoices(ctx_.db))
        new QTreeWidgetItem(items_, {c.item, c.priceText, c.feeType});

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("BSTV"));
    tree_->setHeaderLabel(QStringLiteral("桌台类别"));
    // With ActionsContextMenu, the two actions added below form the tree's right-click menu.
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *removeOne = new QAction(QStringLiteral("删除选中类别"), tree_);
    auto *removeAll = new QAction(QStringLiteral("删除所有类别"), tree_);
    tree_->addAction(removeOne);
    tree_->addAction(removeAll);
    connect(removeOne, &QAction::triggered, this, &TConsumerStyleF::removeSelected);
    connect(removeAll, &QAction::triggered, this, &TConsumerStyleF::removeAll);

    // Each loaded class is added and selected before its items. addItemToSelectedClass files items
    // under the selected class, so reversing the order would put them under the wrong class.
    for (const ModeClassItems &c : loadConsumptionMode(ctx_.db, mode)) {
        addClassNode(c.tableClass);
        for (const QString &item : c.items)
            addItemToSelectedClass(item);
    }

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("消费方式："), mode_);
    top->addRow(QStringLiteral("桌台类别："), tableClass_);
    auto *lists = new QHBoxLayout;
    lists->addWidget(tree_, 1);
    lists->addWidget(items_, 2);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("保存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TConsumerStyleF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // textActivated fires only on a user choice, not on the programmatic setCurrentIndex(-1)
    // above, so opening the window adds no empty class.
    connect(tableClass_, &QComboBox::textActivated, this, &TConsumerStyleF::addClassNode);
    connect(items_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { addItemToSelectedClass(item->text(0)); });
    installFormBehaviour(this);
}

QTreeWidgetItem *TConsumerStyleF::selectedClassNode() const
{
    // Class nodes are top-level and items are their children, so a selected item resolves to its
    // class. The result is null when nothing is current.
    QTreeWidgetItem *node = tree_->currentItem();
    if (node && node->parent())
        node = node->parent();
    return node;
}

void TConsumerStyleF::addClassNode(const QString &tableClass)
{
    // An empty name, such as the text of an unchosen combo, adds nothing.
    if (tableClass.isEmpty())
        return;
    // Matching top-level captions keeps each class name unique in the tree. An existing match is
    // only selected, and its items are kept.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        if (tree_->topLevelItem(i)->text(0) == tableClass) {
            tree_->setCurrentItem(tree_->topLevelItem(i));
            return;
        }
    }
    auto *node = new QTreeWidgetItem(tree_, {tableClass});
    tree_->setCurrentItem(node);
}

void TConsumerStyleF::addItemToSelectedClass(const QString &item)
{
    QTreeWidgetItem *node = selectedClassNode();
    // With no class selected, the item is dropped silently.
    if (!node || item.isEmpty())
        return;
    // Duplicates are refused only within one class. The same item may sit under several classes.
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == item)
            return;
    }
    new QTreeWidgetItem(node, {item});
    // Expanding the class keeps the newly added item visible.
    node->setExpanded(true);
}

void TConsumerStyleF::removeSelected()
{
    // Deleting a QTreeWidgetItem removes it and its children, so removing a class also drops its
    // items. Deleting a null current item does nothing.
    delete tree_->currentItem();
}

void TConsumerStyleF::removeAll()
{
    // Removals only change the tree. The stored mode changes only when save runs.
    tree_->clear();
}

void TConsumerStyleF::save()
{
    // A true result from checkRequiredFields ends the save before any request is built.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    ConsumptionModeRequest r;
    r.name = mode_->currentText();
    r.operatorName = ctx_.session.operatorName;
    // One ModeClassItems is built per top-level node, in tree order, with its children's captions
    // in order. A class with no items is still sent, with an empty list.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = tree_->topLevelItem(i);
        ModeClassItems c{node->text(0), {}};
        for (int k = 0; k < node->childCount(); ++k)
            c.items << node->child(k)->text(0);
        r.classes.push_back(c);
    }
    // Before each call to the service, the lambda copies the flag that runService passes into the
    // request, so the service sees whether the user confirmed.
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveConsumptionMode(ctx_.db, ctx_.clock, r);
    });
    // The editor closes only on a successful outcome. Otherwise it stays open with the edits
    // intact.
    if (out.ok())
        accept();
}

// ---------------------------------------------------------------------------------------
// Consumption-mode list

namespace {

RecordList::Definition modeListDefinition(const VenueContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TConsumerStyleInf");
    listDef.title = QStringLiteral("消费方案设置");
    listDef.module = kModeModule;
    listDef.columns = {{QStringLiteral("消费方案")}, {QStringLiteral("桌台类别")}, {QStringLiteral("基础消费项目")}};
    // The lambda captures the context by value and reads the rows again on each call. Rows use the
    // mode as their key, so several rows, one per class and item, share one key.
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const ConsumptionModeRow &r : consumptionModeRows(ctx.db))
            rows << ListRow{r.mode, {r.mode, r.tableClass, r.item}};
        return rows;
    };
    listDef.edit = [ctx](QWidget *parent, const QVariant &mode) {
        // The editor opens modally for the mode taken from the row's key.
        TConsumerStyleF editor(ctx, mode.toString(), parent);
        editor.exec();
    };
    listDef.remove = [ctx](const QVariant &mode, bool confirmed) {
        return deleteConsumptionMode(ctx.db, ctx.clock, mode.toString(), ctx.session.operatorName, confirmed);
    };
    listDef.doubleClickModifies = false;
    return listDef;
}

RecordList::Definition holidayListDefinition(const VenueContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("THolidayInfF");
    listDef.title = QStringLiteral("节假日管理");
    listDef.module = kHolidayModule;
    listDef.columns = {{QStringLiteral("节假日名称")}, {QStringLiteral("日期")}, {QStringLiteral("备注")}};
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const HolidayRow &h : holidays(ctx.db))
            rows << ListRow{h.name, {h.name, h.monthDay, h.memo}};
        return rows;
    };
    // The row key is ignored, so this always opens an empty add form; holidays are only added and
    // deleted.
    listDef.edit = [ctx](QWidget *parent, const QVariant &) {
        THolidaySetF editor(ctx, parent);
        editor.exec();
    };
    listDef.remove = [ctx](const QVariant &name, bool confirmed) {
        return lanvira::deleteHoliday(ctx.db, ctx.clock, name.toString(), ctx.session.operatorName, confirmed);
    };
    // The actions are limited to add, delete and export, with no modify action.
    listDef.actions = RecordList::Add | RecordList::Delete | RecordList::Export;
    return listDef;
}

} // namespace

TConsumerStyleInf::TConsumerStyleInf(VenueContext context, QWidget *parent)
    : RecordList(context, modeListDefinition(context), parent)
{
}

// ---------------------------------------------------------------------------------------
// Holidays

THolidaySetF::THolidaySetF(VenueContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("THolidaySetF"));
    setWindowTitle(QStringLiteral("假日信息设置"));
    name_ = makeEdit(this, QStringLiteral("Edt_HolidayName"), QStringLiteral("节假日名称"), 30, true);
    month_ = makeCombo(this, QStringLiteral("Cmb_Month"), QStringLiteral("月份"), false);
    for (int m = 1; m <= 12; ++m)
        month_->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
    day_ = makeCombo(this, QStringLiteral("Cmb_Day"), QStringLiteral("日期"), false);
    for (int d = 1; d <= 31; ++d)
        day_->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')), d);
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);
    auto *date = new QHBoxLayout;
    date->addWidget(month_);
    date->addWidget(new QLabel(QStringLiteral("月"), this));
    date->addWidget(day_);
    date->addWidget(new QLabel(QStringLiteral("日"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("节假日名称："), name_);
    form->addRow(QStringLiteral("日期："), date);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral(" 保 存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &THolidaySetF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    installFormBehaviour(this);
}

void THolidaySetF::save()
{
    if (checkRequiredFields(this, kRequiredTag))
        return;
    HolidayRequest r;
    r.name = name_->text();
    r.month = month_->currentData().toInt();
    r.day = day_->currentData().toInt();
    r.memo = memo_->text();
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out =
        runService(this, [&](bool) { return lanvira::addHoliday(ctx_.db, ctx_.clock, r); });
    if (!out.ok()) {
        (out.focusField == QLatin1String("day") ? static_cast<QWidget *>(day_) : name_)->setFocus();
        return;
    }
    // After a successful add, the form is cleared and stays open for the next holiday instead of
    // closing.
    clearForm(this);
    name_->setFocus();
}

THolidayInfF::THolidayInfF(VenueContext context, QWidget *parent)
    : RecordList(context, holidayListDefinition(context), parent)
{
}

} // namespace lanvira::ui
