// The table-class and table windows.
#include "venue/tabledialogs.h"

#include "common/formfields.h"
#include "common/messages.h"
#include "common/session.h"
#include "venue/tableclasses.h"
#include "venue/tables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Each icon's item data is its list index, so a combo index is the icon number that is saved and
// loaded.
void fillIcons(QComboBox *box)
{
    const QStringList names = tableClassIconNames();
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names[i], i);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Class editor

TTableClassSetF::TTableClassSetF(VenueContext context, const QString &className, QWidget *parent)
    : QDialog(parent), ctx_(context), loadedName_(className)
{
    // An empty class name opens a blank form for a new class. Otherwise the named class is loaded
    // and saving sends it as loadedName.
    setObjectName(QStringLiteral("TTableClassSetF"));
    setWindowTitle(QStringLiteral("桌台类别设置"));
    name_ = makeEdit(this, QStringLiteral("Edt_ClassName"), QStringLiteral("桌台类别"), 30, true);
    icon_ = makeCombo(this, QStringLiteral("Cmb_Ico"), QStringLiteral("图标"), false);
    fillIcons(icon_);
    icon_->setCurrentIndex(kDefaultTableClassIcon);
    classes_ = new QListWidget(this);
    classes_->setObjectName(QStringLiteral("ConsumerClassList"));
    // Every consumption class is listed as a checkable, unchecked item. Loading a class ticks the
    // ones it holds.
    for (const QString &c : tickableConsumptionClasses(ctx_.db)) {
        auto *item = new QListWidgetItem(c, classes_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 100);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("桌台类别："), name_);
    form->addRow(QStringLiteral("图标："), icon_);
    form->addRow(QStringLiteral("可消费类别："), classes_);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral(" 保 存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TTableClassSetF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // All classes are scanned for the loaded name. If none matches, the form keeps its defaults.
    if (!loadedName_.isEmpty()) {
        for (const TableClassRow &row : tableClasses(ctx_.db)) {
            if (row.name != loadedName_)
                continue;
            name_->setText(row.name);
            // The stored icon is clamped into the combo's range. With 10 icons, a stored 12 shows
            // the last icon, index 9.
            icon_->setCurrentIndex(qBound(0, row.icon, icon_->count() - 1));
            memo_->setText(row.memo);
            for (int i = 0; i < classes_->count(); ++i)
                classes_->item(i)->setCheckState(row.consumptionClasses.contains(classes_->item(i)->text())
                                                     ? Qt::Checked
                                                     : Qt::Unchecked);
        }
    }
    installFormBehaviour(this);
}

void TTableClassSetF::save()
{
    // A true result means a required field is empty, and the save stops there.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    TableClassRequest r;
    r.loadedName = loadedName_;
    r.name = name_->text();
    r.icon = icon_->currentIndex();
    r.memo = memo_->text();
    for (int i = 0; i < classes_->count(); ++i) {
        if (classes_->item(i)->checkState() == Qt::Checked)
            r.consumptionClasses << classes_->item(i)->text();
    }
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveTableClass(ctx_.db, ctx_.clock, r);
    });
    // After a declined confirmation, the focus goes back to the name so a different name can be
    // entered.
    if (out.step == VenueStep::Confirm) {
        name_->setFocus(); // "覆盖？" answered no
        return;
    }
    if (!out.ok()) {
        if (out.focusField == QLatin1String("name"))
            name_->setFocus();
        return;
    }
    // An edited class closes the dialog. A new class leaves it open with a reset form, so the next
    // class can be entered at once.
    if (!loadedName_.isEmpty()) {
        accept();
        return;
    }
    clearForm(this);
    // The icon and the ticks are reset here explicitly, after clearForm.
    icon_->setCurrentIndex(kDefaultTableClassIcon);
    for (int i = 0; i < classes_->count(); ++i)
        classes_->item(i)->setCheckState(Qt::Unchecked);
    name_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Class list

namespace {

// Rows are keyed by class name and reread from the database on each call. icons.value gives an
// empty cell for an icon number outside the name list.
RecordList::Definition classListDefinition(const VenueContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TTableClassInfF");
    listDef.title = QStringLiteral("桌台类别设置");
    listDef.module = kTableClassModule;
    listDef.columns = {{QStringLiteral("桌台类别")},
                    {QStringLiteral("图标")},
                    {QStringLiteral("计费转换时长_分"), Column::Number},
                    {QStringLiteral("最低消费额"), Column::Number},
                    {QStringLiteral("包场最大时长"), Column::Number},
                    {QStringLiteral("备注")}};
    listDef.rows = [ctx] {
        const QStringList icons = tableClassIconNames();
        QList<ListRow> rows;
        for (const TableClassRow &r : tableClasses(ctx.db))
            rows << ListRow{r.name, {r.name, icons.value(r.icon), r.changeMinutes, r.minMinutes, r.maxMinutes, r.memo}};
        return rows;
    };
    listDef.edit = [ctx](QWidget *parent, const QVariant &name) {
        TTableClassSetF editor(ctx, name.toString(), parent);
        editor.exec();
    };
    listDef.remove = [ctx](const QVariant &name, bool confirmed) {
        return deleteTableClass(ctx.db, ctx.clock, name.toString(), ctx.session.operatorName, confirmed);
    };
    listDef.doubleClickModifies = false;
    return listDef;
}

} // namespace

// A side list shows the consumption classes of the selected class. It follows currentChanged and
// is filled once here for the initial row.
TTableClassInfF::TTableClassInfF(VenueContext context, QWidget *parent)
    : RecordList(context, classListDefinition(context), parent)
{
    consumptionClasses_ = new QListWidget(this);
    consumptionClasses_->setObjectName(QStringLiteral("Lst_ConsumerClass"));
    sideArea()->addWidget(new QLabel(QStringLiteral("对应可消费类别："), this));
    sideArea()->addWidget(consumptionClasses_);
    connect(this, &RecordList::currentChanged, this, &TTableClassInfF::showConsumptionClasses);
    showConsumptionClasses(currentKey());
}

// The list is emptied first, so an invalid key (no row selected) leaves it blank.
void TTableClassInfF::showConsumptionClasses(const QVariant &className)
{
    consumptionClasses_->clear();
    if (!className.isValid())
        return;
    for (const TableClassRow &r : tableClasses(context().db)) {
        if (r.name == className.toString())
            consumptionClasses_->addItems(r.consumptionClasses);
    }
}

// ---------------------------------------------------------------------------------------
// Table editor

TTableSetF::TTableSetF(VenueContext context, const QString &tableName, QWidget *parent)
    : QDialog(parent), ctx_(context), loadedName_(tableName)
{
    setObjectName(QStringLiteral("TTableSetF"));
    setWindowTitle(QStringLiteral("桌台信息设置"));
    number_ = makeEdit(this, QStringLiteral("Edt_TableNo"), QStringLiteral("桌台编号"), 10, true);
    name_ = makeEdit(this, QStringLiteral("Edt_tableName"), QStringLiteral("桌台名称"), 30, true);
    tableClass_ = makeCombo(this, QStringLiteral("Cmb_TableType"), QStringLiteral("桌台类型"), true, true);
    tableClass_->addItems(tableClassNames(ctx_.db));
    icon_ = makeCombo(this, QStringLiteral("Cmb_Ico"), QStringLiteral("图标"), false);
    fillIcons(icon_);
    icon_->setCurrentIndex(kDefaultTableClassIcon);
    // Each channel's item data is its number, so findData maps a stored channel back to an index.
    // A channel outside the range gives -1, which leaves nothing selected.
    channel_ = makeCombo(this, QStringLiteral("Cmb_ControlIndex"), QStringLiteral("灯控编号"), false, true);
    for (int c = kFirstLampChannel; c <= kLastLampChannel; ++c)
        channel_->addItem(QString::number(c), c);
    waiter_ = makeCombo(this, QStringLiteral("Cmb_Waiter"), QStringLiteral("服务生"), false);
    // A leading blank entry lets a table have no waiter.
    waiter_->addItem(QString());
    waiter_->addItems(waiterNames(ctx_.db));
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("桌台编号："), number_);
    form->addRow(QString(), new QLabel(QStringLiteral("* 图标显示顺序也以此编号为准！"), this));
    form->addRow(QStringLiteral("桌台名称："), name_);
    form->addRow(QStringLiteral("桌台类型："), tableClass_);
    form->addRow(QStringLiteral("图标："), icon_);
    form->addRow(QStringLiteral("灯控编号："), channel_);
    form->addRow(QStringLiteral("服务生："), waiter_);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"),
                            tableName.isEmpty() ? QStringLiteral("保存") : QStringLiteral("修改"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TTableSetF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(tableClass_, &QComboBox::currentTextChanged, this, &TTableSetF::classChosen);

    if (!loadedName_.isEmpty()) {
        for (const TableRow &t : tableList(ctx_.db)) {
            if (t.name != loadedName_)
                continue;
            number_->setText(t.number);
            name_->setText(t.name);
            tableClass_->setCurrentText(t.tableClass);
            channel_->setCurrentIndex(channel_->findData(t.channel));
            waiter_->setCurrentText(t.waiter);
            memo_->setText(t.memo);
        }
        // When a table is edited, its number is shown but cannot be changed.
        number_->setReadOnly(true);
    } else {
        // A new table starts with no class chosen and an empty class text.
        tableClass_->setCurrentIndex(-1);
        tableClass_->setCurrentText(QString());
    }
    // Called once so the icon follows the class the form starts with.
    classChosen();
    installFormBehaviour(this);
}

void TTableSetF::classChosen()
{
    // A negative or out-of-range icon from the class lookup leaves the current icon as it is.
    const int icon = tableClassIcon(ctx_.db, tableClass_->currentText().trimmed());
    if (icon >= 0 && icon < icon_->count())
        icon_->setCurrentIndex(icon);
}

// Maps the field name from a failed save to its widget. Any other name leaves the focus where it
// is.
void TTableSetF::focusField(const QString &field)
{
    if (field == QLatin1String("number"))
        number_->setFocus();
    else if (field == QLatin1String("name"))
        name_->setFocus();
    else if (field == QLatin1String("class"))
        tableClass_->setFocus();
    else if (field == QLatin1String("channel"))
        channel_->setFocus();
}

void TTableSetF::save()
{
    if (checkRequiredFields(this, kRequiredTag))
        return;
    TableRequest r;
    r.loadedName = loadedName_;
    r.number = number_->text();
    r.name = name_->text();
    r.tableClass = tableClass_->currentText();
    r.icon = icon_->currentIndex();
    // With no channel selected, currentData is invalid and toInt gives 0.
    r.channel = channel_->currentData().toInt();
    r.waiter = waiter_->currentText();
    r.memo = memo_->text();
    r.operatorName = ctx_.session.operatorName;
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveTable(ctx_.db, ctx_.clock, r);
    });
    if (!out.ok()) {
        focusField(out.focusField);
        return;
    }
    if (!loadedName_.isEmpty()) {
        accept();
        return;
    }
    // After a new table is saved, the class names are reread and the previous class text is put
    // back, so the next table starts with the same class.
    const QString keepClass = tableClass_->currentText();
    clearForm(this);
    tableClass_->clear();
    tableClass_->addItems(tableClassNames(ctx_.db));
    tableClass_->setCurrentText(keepClass);
    number_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Table list

RecordList::Definition TTableInfF::listDefinition(const VenueContext &ctx, TTableInfF *self)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TTableInfF");
    listDef.title = QStringLiteral("桌台设置");
    listDef.module = kTableModule;
    listDef.columns = {{QStringLiteral("桌台编号")},
                    {QStringLiteral("桌台名称")},
                    {QStringLiteral("桌台类型")},
                    {QStringLiteral("灯控编号"), Column::Number},
                    {QStringLiteral("服务生")},
                    {QStringLiteral("灯光状态")},
                    {QStringLiteral("备注")}};
    // The filter box exists once the window is built; its first rows come after that.
    listDef.rows = [self] { return self->tableRows(); };
    // The table list receives the instance because its rows come from tableRows, which reads that
    // window's filter box.
    listDef.loadOnCreate = false;
    listDef.edit = [ctx](QWidget *parent, const QVariant &name) {
        TTableSetF editor(ctx, name.toString(), parent);
        editor.exec();
    };
    // An empty string allows the modify. Otherwise the message from checkTableEditable is
    // returned.
    listDef.refuseModify = [ctx](const QVariant &name) {
        const VenueOutcome editable = checkTableEditable(ctx.db, name.toString());
        return editable.ok() ? QString() : editable.message;
    };
    listDef.remove = [ctx](const QVariant &name, bool confirmed) {
        return lanvira::deleteTable(ctx.db, ctx.clock, name.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

// The filter box is built first, then refresh loads the first rows. Each later change of the
// filter refreshes the list.
TTableInfF::TTableInfF(VenueContext context, QWidget *parent) : RecordList(context, listDefinition(context, this), parent)
{
    classFilter_ = makeCombo(this, QStringLiteral("Cmb_TableType"), QStringLiteral("桌台类型"), false);
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("桌台类型："), this));
    filter->addWidget(classFilter_);
    filter->addStretch();
    topArea()->addLayout(filter);
    connect(classFilter_, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    refresh();
}

QList<ListRow> TTableInfF::tableRows()
{
    // The filter offers the classes as they are now, keeping the choice.
    const QString chosen = classFilter_->currentText();
    {
        // Without the blocker, clearing and refilling would fire currentIndexChanged and call
        // refresh again from inside refresh.
        const QSignalBlocker block(classFilter_);
        classFilter_->clear();
        classFilter_->addItem(kAllTableClasses);
        classFilter_->addItems(tableClassNames(context().db));
        const int keep = classFilter_->findText(chosen);
        // If the chosen class is gone, the filter falls back to item 0, the all-classes entry.
        classFilter_->setCurrentIndex(keep < 0 ? 0 : keep);
    }
    QList<ListRow> rows;
    // Rows are filtered by the filter's text. A lamp value of 1 shows as 开, and any other value
    // shows as 关.
    for (const TableRow &t : tableList(context().db, classFilter_->currentText()))
        rows << ListRow{t.name, {t.number, t.name, t.tableClass, t.channel, t.waiter,
                                 t.lamp == 1 ? QStringLiteral("开") : QStringLiteral("关"), t.memo}};
    return rows;
}

} // namespace lanvira::ui
