// The member class windows.
#include "members/memberclassdialogs.h"

#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"
#include "members/memberclasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Formats in the C locale with up to 12 significant digits in 'g' form, which drops trailing
// zeros: 100.0 shows as "100" and 0.85 as "0.85". The text then parses back through numberOf
// whatever the user's locale is.
QString numberText(double v)
{
    return QLocale::c().toString(v, 'g', 12);
}

double numberOf(const QLineEdit *box)
{
    return QLocale::c().toDouble(box->text().trimmed());
}

// Lays out one sentence-like row: a label, a field, a label, then an optional second field and
// label. A stretch at the end keeps the row to the left. The labels are parented to `parent`, and
// the returned layout belongs to whichever layout the caller adds it to.
QHBoxLayout *labelled(QWidget *parent, const QString &before, QWidget *field, const QString &after,
                      QWidget *field2 = nullptr, const QString &after2 = QString())
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(before, parent));
    row->addWidget(field);
    row->addWidget(new QLabel(after, parent));
    if (field2) {
        row->addWidget(field2);
        row->addWidget(new QLabel(after2, parent));
    }
    row->addStretch();
    return row;
}

} // namespace

// Builds the member class editor. An empty className adds a class; otherwise the stored class
// fills the fields. The payable list and the discount grid are both built from one
// cardPayableChoices() result, so row r of the grid and item r of the list name the same
// consumption class.
TMemberClassF::TMemberClassF(ListContext context, const QString &className, QWidget *parent)
    : QDialog(parent), ctx_(context), loadedName_(className)
{
    setObjectName(QStringLiteral("TMemberClassF"));
    setWindowTitle(QStringLiteral("会员类别管理"));
    name_ = makeCombo(this, QStringLiteral("Cmb_MemberClass"), QStringLiteral("会员类别"), true, true);
    name_->lineEdit()->setMaxLength(50);
    payable_ = new QListWidget(this);
    payable_->setObjectName(QStringLiteral("CardConsumers"));
    // The same list fills the checkable payable entries and the discount rows, in the same order
    // and with the same texts.
    const QStringList choices = cardPayableChoices(ctx_.db);
    for (const QString &c : choices) {
        auto *item = new QListWidgetItem(c, payable_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    basePoint_ = makeNumberEdit(this, QStringLiteral("Edt_basePoint"), QStringLiteral("升级点数"), 9, true);
    changeUnit_ = makeNumberEdit(this, QStringLiteral("Edt_ChangeUnit"), QStringLiteral("积分消费额"), 9, true);
    changePoint_ = makeNumberEdit(this, QStringLiteral("Edt_ChangePoint"), QStringLiteral("积分量"), 9, true);
    inputUnit_ = makeNumberEdit(this, QStringLiteral("Edt_InputUnit"), QStringLiteral("充值额"), 9, true);
    inputSend_ = makeNumberEdit(this, QStringLiteral("Edt_InputSend"), QStringLiteral("充值积分"), 9, true);
    autoChange_ = makeNumberEdit(this, QStringLiteral("Edt_AutoChange"), QStringLiteral("计时转包场时长"), 6);
    // Every numeric box starts at "0", so a new class keeps zeros wherever nothing is typed.
    for (QLineEdit *box : {basePoint_, changeUnit_, changePoint_, inputUnit_, inputSend_, autoChange_})
        box->setText(QStringLiteral("0"));
    zero_ = new QCheckBox(QStringLiteral("余额为0允许卡结"), this);
    zero_->setObjectName(QStringLiteral("Chk_Zero"));
    swipe_ = new QCheckBox(QStringLiteral("必须刷卡消费"), this);
    swipe_->setObjectName(QStringLiteral("swip_chk"));
    // The grid has one row per consumption class and three columns: class, discount at zero
    // balance, discount with balance.
    discounts_ = new QTableWidget(int(choices.size()), 3, this);
    discounts_->setObjectName(QStringLiteral("DiscountGrid"));
    discounts_->setHorizontalHeaderLabels(
        {QStringLiteral("消费类别"), QStringLiteral("卡额为0折扣"), QStringLiteral("卡额不为0折扣")});
    discounts_->verticalHeader()->hide();
    discounts_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < choices.size(); ++r) {
        auto *cls = new QTableWidgetItem(choices[r]);
        // The class column is read-only because loading and saving match discounts to rows by this
        // exact text.
        cls->setFlags(cls->flags() & ~Qt::ItemIsEditable);
        discounts_->setItem(r, 0, cls);
        // Both discount columns default to "1", which the grid's label describes as no discount.
        discounts_->setItem(r, 1, new QTableWidgetItem(QStringLiteral("1")));
        discounts_->setItem(r, 2, new QTableWidgetItem(QStringLiteral("1")));
    }

    // Loading runs after every widget already holds its default. If no record has this name, the
    // defaults stay in place but loadedName_ keeps the name and the button still reads 修改.
    if (!loadedName_.isEmpty()) {
        if (const auto r = memberClass(ctx_.db, loadedName_)) {
            name_->setEditText(r->name);
            // An entry is checked only when the record's cardPayable list contains its text.
            // Stored names that are not among the current choices have no entry and are not shown.
            for (int i = 0; i < payable_->count(); ++i)
                payable_->item(i)->setCheckState(r->cardPayable.contains(payable_->item(i)->text()) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
            basePoint_->setText(numberText(r->upgradePoints));
            changeUnit_->setText(numberText(r->changeUnit));
            changePoint_->setText(numberText(r->changePoints));
            inputUnit_->setText(numberText(r->rechargeUnit));
            inputSend_->setText(numberText(r->rechargePoints));
            autoChange_->setText(numberText(r->autoChangeMinutes));
            zero_->setChecked(r->zeroBalancePays);
            swipe_->setChecked(r->mustSwipe);
            // Stored discounts are matched to grid rows by class text. A row with no stored
            // discount keeps its "1"s. A stored discount whose class has no row is not shown, and
            // save() writes only the grid's rows.
            for (int row = 0; row < discounts_->rowCount(); ++row)
                for (const CardDiscount &d : r->discounts)
                    if (d.consumptionClass == discounts_->item(row, 0)->text()) {
                        discounts_->item(row, 1)->setText(numberText(d.zeroBalance));
                        discounts_->item(row, 2)->setText(numberText(d.withBalance));
                    }
        }
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员类别："), name_);
    form->addRow(QStringLiteral("卡支付消费项目类别："), payable_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(labelled(this, QStringLiteral("积分到"), basePoint_,
                               QStringLiteral("点升级到此级别。(0表示不采用自动升级)")));
    layout->addLayout(labelled(this, QStringLiteral("此类会员卡每消费"), changeUnit_, QStringLiteral("元送"),
                               changePoint_, QStringLiteral("积分。")));
    layout->addLayout(labelled(this, QStringLiteral("此类会员卡每充值"), inputUnit_, QStringLiteral("元送"), inputSend_,
                               QStringLiteral("积分。")));
    layout->addLayout(labelled(this, QStringLiteral("计时转包场时长："), autoChange_,
                               QStringLiteral("分（0 表示不自动转换）")));
    auto *flags = new QHBoxLayout;
    flags->addWidget(zero_);
    flags->addWidget(swipe_);
    flags->addStretch();
    layout->addLayout(flags);
    layout->addWidget(new QLabel(QStringLiteral("卡结各类消费折扣设定（不打折时为 1）："), this));
    layout->addWidget(discounts_);
    // The caption tells adding (保存) from editing (修改), using the same empty-name test as the rest
    // of the dialog.
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), loadedName_.isEmpty() ? QStringLiteral("保存")
                                                                                    : QStringLiteral("修改"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TMemberClassF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    installFormBehaviour(this);
}

// Reads every field into a MemberClassSaveRequest, parses the discount grid row by row, then
// passes the request to saveMemberClass through runService. On success the dialog is accepted; on
// failure focus moves to the field the outcome names.
void TMemberClassF::save()
{
    // A true result from the required-field check stops the save before anything is read.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    MemberClassSaveRequest r;
    // The name the dialog opened with is sent alongside the possibly edited name in record.name.
    // An empty value marks an add.
    r.loadedName = loadedName_;
    r.operatorName = ctx_.session.operatorName;
    r.record.name = name_->currentText();
    for (int i = 0; i < payable_->count(); ++i)
        if (payable_->item(i)->checkState() == Qt::Checked)
            r.record.cardPayable << payable_->item(i)->text();
    r.record.upgradePoints = numberOf(basePoint_);
    r.record.changeUnit = numberOf(changeUnit_);
    r.record.changePoints = numberOf(changePoint_);
    r.record.rechargeUnit = numberOf(inputUnit_);
    r.record.rechargePoints = numberOf(inputSend_);
    r.record.autoChangeMinutes = numberOf(autoChange_);
    r.record.zeroBalancePays = zero_->isChecked();
    r.record.mustSwipe = swipe_->isChecked();
    for (int row = 0; row < discounts_->rowCount(); ++row) {
        const QString zero = discounts_->item(row, 1)->text().trimmed();
        // Only the first discount column decides whether a row is kept. A filled first column with
        // an empty second one fails parsing below.
        if (zero.isEmpty())
            continue; // a row without its first discount is not stored
        bool ok1 = false, ok2 = false;
        // Both discounts are parsed in the C locale with success flags, so "0.9" parses and "0,9"
        // does not.
        CardDiscount d{discounts_->item(row, 0)->text(), QLocale::c().toDouble(zero, &ok1),
                       QLocale::c().toDouble(discounts_->item(row, 2)->text().trimmed(), &ok2)};
        // Only whether parsing succeeded is checked here. The first bad row stops the whole save.
        if (!ok1 || !ok2) {
            warn(this, QStringLiteral("折扣必须在0到1之间！"));
            // Focus goes to the cell that failed first. For "0.9" and "x", ok1 is true, so column
            // 2 is selected. For "x" and "0.9", column 1 is selected.
            discounts_->setCurrentCell(row, ok1 ? 2 : 1);
            discounts_->setFocus();
            return;
        }
        r.record.discounts.push_back(d);
    }
    // runService passes a confirmation flag. The lambda copies it into the request, which it
    // captures by reference, before each call to saveMemberClass.
    const AdminOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveMemberClass(ctx_.db, ctx_.clock, r);
    });
    if (out.ok()) {
        accept();
        return;
    }
    // Only the "name" and "payable" focus fields are mapped to widgets. Any other value leaves
    // focus where it was.
    if (out.focusField == QLatin1String("name"))
        name_->setFocus();
    else if (out.focusField == QLatin1String("payable"))
        payable_->setFocus();
}

namespace {

// Describes the class list to RecordList: its titles, columns, row loader, editor and delete
// callback. Each callback captures its own copy of ctx, and every row is keyed by the class name
// that edit and remove receive.
RecordList::Definition classListDefinition(const ListContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TMemberClassInfF");
    listDef.title = QStringLiteral("会员类别管理");
    listDef.exportTitle = QStringLiteral("会员类别列表");
    listDef.module = kMemberClassModule;
    listDef.addCaption = QStringLiteral("增加");
    listDef.columns = {{QStringLiteral("会员卡类别")},
                    {QStringLiteral("卡结类别")},
                    {QStringLiteral("升级到本类需点数"), Column::Number},
                    {QStringLiteral("消费兑换单元"), Column::Number},
                    {QStringLiteral("单元兑换点数"), Column::Number},
                    {QStringLiteral("充值赠送单位"), Column::Number},
                    {QStringLiteral("充值单元赠送积分"), Column::Number},
                    {QStringLiteral("必须刷卡消费")},
                    {QStringLiteral("计时自动转包场时长"), Column::Number},
                    {QStringLiteral("余额为0时可以卡结")}};
    // Values must follow the order of listDef.columns. Payable classes are joined with commas,
    // e.g. two classes A and B show as "A,B", and flags show as 是 or 否.
    listDef.rows = [ctx] {
        auto yes = [](bool b) { return b ? QStringLiteral("是") : QStringLiteral("否"); };
        QList<ListRow> rows;
        for (const MemberClassRecord &r : memberClasses(ctx.db))
            rows << ListRow{r.name,
                            {r.name, r.cardPayable.join(QLatin1Char(',')), r.upgradePoints, r.changeUnit,
                             r.changePoints, r.rechargeUnit, r.rechargePoints, yes(r.mustSwipe), r.autoChangeMinutes,
                             yes(r.zeroBalancePays)}};
        return rows;
    };
    // The row key becomes the class name. A key whose text is empty opens TMemberClassF in add
    // mode, and the editor runs modally.
    listDef.edit = [ctx](QWidget *parent, const QVariant &name) {
        TMemberClassF editor(ctx, name.toString(), parent);
        editor.exec();
    };
    // Passes the row's name, the operator and the list's confirmation flag straight to
    // deleteMemberClass and returns its outcome.
    listDef.remove = [ctx](const QVariant &name, bool confirmed) {
        return deleteMemberClass(ctx.db, ctx.clock, name.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

// The definition is built from the same context before the RecordList base is constructed.
TMemberClassInfF::TMemberClassInfF(ListContext context, QWidget *parent)
    : RecordList(context, classListDefinition(context), parent)
{
}

} // namespace lanvira::ui
