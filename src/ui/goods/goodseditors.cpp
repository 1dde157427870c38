// The goods, bundle and partner editors.
#include "goods/goodseditors.h"

#include "access/roleadmin.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/gbk.h"
#include "common/messages.h"
#include "common/session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Every number field is required unless `required` is false, and makeNumberBox restricts what can
// be typed.
QLineEdit *numberEdit(QWidget *parent, const char *objectName, const char *hint, bool required = true)
{
    QLineEdit *e = makeEdit(parent, QString::fromUtf8(objectName), QString::fromUtf8(hint), 12, required);
    makeNumberBox(e);
    return e;
}

// The C locale makes "." the decimal separator whatever the system locale is. Empty or unparsable
// text gives 0, so a blank optional field is stored as 0.
double numberOf(const QLineEdit *e)
{
    return QLocale::c().toDouble(e->text().trimmed());
}

// Used for every number put into a field or a member count, when loading a record.
QString numberText(double v)
{
    return goods::numberText(v);
}

// The member grid's count column takes digits only.
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The pattern [0-9]* accepts only digits or nothing, so counts are whole numbers. An emptied
    // cell is turned back into "1" by the cellChanged handler in the constructor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    }
};

} // namespace

TConsumerGoodsF::TConsumerGoodsF(GoodsContext context, bool bundle, const QString &name, QWidget *parent)
    : QDialog(parent), ctx_(context), bundle_(bundle), loadedName_(name)
{
    // The same class serves both editors; only the object name, the title and the bundle-only
    // widgets below differ.
    setObjectName(bundle ? QStringLiteral("TBindSaleGoodsF") : QStringLiteral("TConsumerGoodsF"));
    setWindowTitle(bundle ? QStringLiteral("套餐设置") : QStringLiteral("商品设置"));
    name_ = makeEdit(this, QStringLiteral("Edt_GN"), bundle ? QStringLiteral("套餐名称") : QStringLiteral("商品名称"),
                     50, true);
    shortName_ = makeEdit(this, QStringLiteral("Edt_GSN"), QStringLiteral("名称缩写"), 50);
    category_ = makeCombo(this, QStringLiteral("Edt_GCN"), QStringLiteral("所属类别"), false);
    category_->addItems(goodsCategories(ctx_.db));
    // No category is chosen at first, so save refuses until one is picked.
    category_->setCurrentIndex(-1);
    unit_ = makeCombo(this, QStringLiteral("cmb_JLDW"), QStringLiteral("计量单位"), true);
    unit_->addItems(goodsUnits());
    origin_ = makeEdit(this, QStringLiteral("Edt_GAddress"), QStringLiteral("产地"), 50);
    supplier_ = makeCombo(this, QStringLiteral("Edt_GS"), QStringLiteral("供应商"), true);
    // The leading empty entry lets the supplier be left blank. openPartners rebuilds the list the
    // same way.
    supplier_->addItem(QString());
    for (const PartnerRecord &p : partners(ctx_.db))
        supplier_->addItem(p.name);
    purchasePrice_ = numberEdit(this, "Edt_GPrice", "进货价格");
    salePrice_ = numberEdit(this, "Edt_GPrice1", "销售价格");
    takeAwayPrice_ = numberEdit(this, "Edt_GPrice2", "外卖价格");
    // The upper stock limit is required for a plain good only. A bundle may leave it empty, which
    // numberOf reads as 0.
    upperLimit_ = numberEdit(this, "Edt_GnSL1", "库存上限", !bundle);
    lowerLimit_ = numberEdit(this, "Edt_GNSL2", "库存下限");
    points_ = numberEdit(this, "Edt_point", "兑换所需积分");
    commission_ = numberEdit(this, "Edt_TC_point", "提成比例");
    commissionRole_ = makeCombo(this, QStringLiteral("Cmb_Tc_role"), QStringLiteral("提成角色"), false);
    commissionRole_->addItem(QString());
    commissionRole_->addItems(roleNames(ctx_.db));
    commissionPerson_ = makeCombo(this, QStringLiteral("Cmb_Tc_Employee"), QStringLiteral("具体提成人"), false);
    commissionPerson_->addItem(QString());
    commissionPerson_->addItems(commissionPeople(ctx_.db));
    // Role and person stay disabled until commissionChanged sees a nonzero ratio; the tooltip says
    // so.
    for (QComboBox *c : {commissionRole_, commissionPerson_})
        c->setToolTip(QStringLiteral("*提成比例不为0时可用！"));
    memo_ = makeEdit(this, QStringLiteral("Edt_GMemo"), QStringLiteral("备注"), 100);

    auto *form = new QFormLayout;
    form->addRow(bundle ? QStringLiteral("套餐名称：") : QStringLiteral("商品名称："), name_);
    form->addRow(QStringLiteral("名称缩写："), shortName_);
    form->addRow(QStringLiteral("所属类别："), category_);
    form->addRow(QStringLiteral("计量单位："), unit_);
    form->addRow(QStringLiteral("产地："), origin_);
    auto *supplierRow = new QHBoxLayout;
    supplierRow->addWidget(supplier_, 1);
    auto *partnersButton = makeButton(this, QStringLiteral("Btn_Partners"), QStringLiteral("..."));
    partnersButton->setFocusPolicy(Qt::NoFocus);
    partnersButton->setToolTip(QStringLiteral("往来客户信息管理"));
    supplierRow->addWidget(partnersButton);
    form->addRow(QStringLiteral("供应商："), supplierRow);
    form->addRow(QStringLiteral("进货价格："), purchasePrice_);
    form->addRow(QStringLiteral("销售价格："), salePrice_);
    form->addRow(QStringLiteral("外卖价格："), takeAwayPrice_);
    form->addRow(QStringLiteral("库存上限："), upperLimit_);
    form->addRow(QStringLiteral("库存下限："), lowerLimit_);
    form->addRow(QStringLiteral("兑换所需积分："), points_);
    form->addRow(QStringLiteral("提成比例："), commission_);
    form->addRow(QStringLiteral("提成角色："), commissionRole_);
    form->addRow(QStringLiteral("具体提成人："), commissionPerson_);
    form->addRow(QStringLiteral("备注："), memo_);

    // The caption follows the mode: an empty name means adding ("保存"), and anything else means
    // modifying ("修改").
    auto *save = makeButton(this, QStringLiteral("Btn_Save"),
                            name.isEmpty() ? QStringLiteral("保存") : QStringLiteral("修改"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    // A bundle shows the form, the member grid and the goods choice list side by side. A plain
    // good shows the form alone, and members_, search_ and choices_ stay null.
    if (bundle) {
        auto *columns = new QHBoxLayout;
        columns->addLayout(form);
        auto *membersBox = new QGroupBox(QStringLiteral("套餐包含商品"), this);
        members_ = new QTableWidget(0, 2, membersBox);
        members_->setObjectName(QStringLiteral("Sg_BindGoods"));
        members_->setHorizontalHeaderLabels({QStringLiteral("商品名称"), QStringLiteral("数量")});
        members_->horizontalHeader()->setStretchLastSection(true);
        members_->setSelectionBehavior(QAbstractItemView::SelectRows);
        members_->setItemDelegateForColumn(1, new CountDelegate(members_));
        members_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(members_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            QMenu menu(this);
            QAction *remove = menu.addAction(QStringLiteral("删除此商品"));
            if (menu.exec(members_->viewport()->mapToGlobal(at)) == remove)
                removeSelectedMember();
        });
        // Calling setText here raises cellChanged again for the same cell. That second call sees
        // "1" and changes nothing, so the handler does not loop.
        connect(members_, &QTableWidget::cellChanged, this, [this](int row, int column) {
            QTableWidgetItem *item = members_->item(row, column);
            if (column == 1 && item && item->text().trimmed().isEmpty())
                item->setText(QStringLiteral("1"));
        });
        (new QVBoxLayout(membersBox))->addWidget(members_);
        auto *choicesBox = new QGroupBox(QStringLiteral("商品列表"), this);
        search_ = makeEdit(choicesBox, QStringLiteral("Edt_Search"), QStringLiteral("名称缩写"), 20);
        choices_ = new QListWidget(choicesBox);
        choices_->setObjectName(QStringLiteral("Lb_Goods"));
        auto *join = makeButton(choicesBox, QStringLiteral("Btn_Join"), QStringLiteral("加入到套餐中"));
        auto *choicesLayout = new QVBoxLayout(choicesBox);
        choicesLayout->addWidget(search_);
        choicesLayout->addWidget(choices_);
        choicesLayout->addWidget(join);
        // Each keystroke in the search box reloads the choices from the database.
        connect(search_, &QLineEdit::textChanged, this, &TConsumerGoodsF::filterChoices);
        connect(choices_, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *item) { addMember(item->text()); });
        connect(join, &QPushButton::clicked, this, [this] {
            if (choices_->currentItem())
                addMember(choices_->currentItem()->text());
        });
        columns->addWidget(membersBox);
        columns->addWidget(choicesBox);
        layout->addLayout(columns);
        // The choices are filled once with the empty search text before the dialog is shown.
        filterChoices();
    } else {
        layout->addLayout(form);
    }
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TConsumerGoodsF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::editingFinished, this, &TConsumerGoodsF::fillShortName);
    connect(partnersButton, &QPushButton::clicked, this, &TConsumerGoodsF::openPartners);
    connect(commission_, &QLineEdit::textChanged, this, &TConsumerGoodsF::commissionChanged);

    // If no record has that name, the fields stay empty. The name is still made read-only and save
    // still runs in modify mode.
    if (!loadedName_.isEmpty()) {
        if (const auto r = goodsRecord(ctx_.db, loadedName_)) {
            name_->setText(r->name);
            shortName_->setText(r->shortName);
            category_->setCurrentText(r->category);
            unit_->setCurrentText(r->unit);
            origin_->setText(r->origin);
            supplier_->setCurrentText(r->supplier);
            purchasePrice_->setText(numberText(r->purchasePrice));
            salePrice_->setText(numberText(r->salePrice));
            takeAwayPrice_->setText(numberText(r->takeAwayPrice));
            upperLimit_->setText(numberText(r->upperLimit));
            lowerLimit_->setText(numberText(r->lowerLimit));
            points_->setText(numberText(r->exchangePoints));
            commission_->setText(numberText(r->commissionPercent));
            commissionRole_->setCurrentText(r->commissionRole);
            commissionPerson_->setCurrentText(r->commissionPerson);
            memo_->setText(r->memo);
            // Stored members are loaded only into the bundle editor; a plain editor ignores them.
            // addMember appends a row with count 1, and the stored count then overwrites the count
            // in the last row.
            for (const BundleMember &m : r->members) {
                if (members_) {
                    addMember(m.name);
                    members_->item(members_->rowCount() - 1, 1)->setText(numberText(m.count));
                }
            }
        }
        // A read-only name also stops fillShortName from replacing the loaded short name.
        name_->setReadOnly(true);
    }
    // Sets the enabled state of role and person for the loaded commission, or for an empty one in
    // add mode.
    commissionChanged();
    markRequiredFields(this);
    new EditingKeys(this);
}

void TConsumerGoodsF::openPartners()
{
    if (partnerList_)
        partnerList_(this);
    // Partners entered there are offered at once.
    const QString typed = supplier_->currentText();
    // The list is rebuilt so that partners entered in the partner list are offered at once. The
    // text the user had typed is put back afterwards.
    supplier_->clear();
    supplier_->addItem(QString());
    for (const PartnerRecord &p : partners(ctx_.db))
        supplier_->addItem(p.name);
    supplier_->setCurrentText(typed);
}

void TConsumerGoodsF::fillShortName()
{
    // Works only in add mode. Each time editing of the name finishes, the short name is derived
    // again from the trimmed name, overwriting any short name typed by hand.
    if (!name_->isReadOnly())
        shortName_->setText(shortNameOf(name_->text().trimmed()));
}

void TConsumerGoodsF::commissionChanged()
{
    const QString text = commission_->text().trimmed();
    // The ratio counts as set only when it is non-empty and nonzero. For example, "0" and "0.0"
    // disable both combos, and "5" enables them. Disabled combos are still read by
    // recordFromFields.
    const bool on = !text.isEmpty() && numberOf(commission_) != 0;
    commissionRole_->setEnabled(on);
    commissionPerson_->setEnabled(on);
}

void TConsumerGoodsF::filterChoices()
{
    // choices_ exists only in the bundle editor.
    if (!choices_)
        return;
    choices_->clear();
    choices_->addItems(bundleMemberChoices(ctx_.db, search_->text().trimmed()));
}

void TConsumerGoodsF::addMember(const QString &goods)
{
    if (!members_ || goods.isEmpty())
        return;
    // Names are compared exactly, so each good appears at most once among the members.
    for (int row = 0; row < members_->rowCount(); ++row) {
        if (members_->item(row, 0)->text() == goods)
            return;
    }
    const int row = members_->rowCount();
    members_->insertRow(row);
    auto *name = new QTableWidgetItem(goods);
    // Only the count cell can be edited; the name cell cannot.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    members_->setItem(row, 0, name);
    members_->setItem(row, 1, new QTableWidgetItem(QStringLiteral("1")));
}

void TConsumerGoodsF::removeSelectedMember()
{
    // With no current row, currentRow is -1 and nothing is removed.
    if (members_ && members_->currentRow() >= 0)
        members_->removeRow(members_->currentRow());
}

// Text fields are trimmed, except category, role, person and memo, which are taken as shown.
// Numbers go through numberOf, so a blank field becomes 0. An empty member count becomes 1, and
// "3" becomes 3.0.
GoodsRecord TConsumerGoodsF::recordFromFields() const
{
    GoodsRecord r;
    r.name = name_->text().trimmed();
    r.shortName = shortName_->text().trimmed();
    r.category = category_->currentText();
    r.unit = unit_->currentText().trimmed();
    r.origin = origin_->text().trimmed();
    r.supplier = supplier_->currentText().trimmed();
    r.purchasePrice = numberOf(purchasePrice_);
    r.salePrice = numberOf(salePrice_);
    r.takeAwayPrice = numberOf(takeAwayPrice_);
    r.upperLimit = numberOf(upperLimit_);
    r.lowerLimit = numberOf(lowerLimit_);
    r.exchangePoints = numberOf(points_);
    r.commissionPercent = numberOf(commission_);
    r.commissionRole = commissionRole_->currentText();
    r.commissionPerson = commissionPerson_->currentText();
    r.memo = memo_->text();
    r.bundle = bundle_;
    if (members_) {
        for (int row = 0; row < members_->rowCount(); ++row) {
            const QString count = members_->item(row, 1)->text().trimmed();
            r.members.push_back({members_->item(row, 0)->text(),
                                 count.isEmpty() ? 1.0 : QLocale::c().toDouble(count)});
        }
    }
    return r;
}

// The field name comes from the save outcome. A name not handled here, or "members" in the goods
// editor, leaves focus where it is.
void TConsumerGoodsF::focusField(const QString &field)
{
    if (field == QLatin1String("name"))
        name_->setFocus();
    else if (field == QLatin1String("category"))
        category_->setFocus();
    else if (field == QLatin1String("members") && members_)
        members_->setFocus();
}

void TConsumerGoodsF::save()
{
    // The category first, then the members, then the required fields, as the editor always asked.
    if (category_->currentText().isEmpty()) {
        warn(this, QStringLiteral("请输入所属类别！"));
        category_->setFocus();
        return;
    }
    // Only the bundle editor has members_, and a bundle with no members is refused before the
    // required-field check.
    if (members_ && members_->rowCount() == 0) {
        warn(this, QStringLiteral("请套餐中包含的商品！"));
        return;
    }
    // A true result from the required-field check stops the save.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    GoodsSaveRequest request;
    request.modify = !loadedName_.isEmpty();
    request.record = recordFromFields();
    request.operatorName = ctx_.session.operatorName;
    // runService passes a confirmed flag into the lambda. The request is updated before each
    // saveGoods call, so a call made after confirmation carries confirmed = true.
    const GoodsOutcome out = runService(this, [&](bool confirmed) {
        request.confirmed = confirmed;
        return saveGoods(ctx_.db, ctx_.clock, request);
    });
    // On failure, focus moves to the field that the outcome names, and the dialog stays open.
    if (!out.ok()) {
        focusField(out.focusField);
        return;
    }
    // A modified good or any bundle closes the dialog with accept. A newly added good keeps it
    // open for the next entry.
    if (request.modify || bundle_) {
        accept();
        return;
    }
    // The goods editor stays open for the next good.
    clearForm(this);
    // clearForm empties the fields, so the numeric ones are reset to "0"; the required number
    // fields then start filled.
    for (QLineEdit *n : {purchasePrice_, salePrice_, takeAwayPrice_, upperLimit_, lowerLimit_, points_, commission_})
        n->setText(QStringLiteral("0"));
    category_->setCurrentIndex(-1);
    name_->setFocus();
}

// Only adds partners: nothing is ever loaded into these fields.
TCustomerF::TCustomerF(GoodsContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TCustomerF"));
    setWindowTitle(QStringLiteral("往来客户设置"));
    name_ = makeEdit(this, QStringLiteral("Edt_Name"), QStringLiteral("客户名称"), 50, true);
    type_ = makeCombo(this, QStringLiteral("Cmb_Type"), QStringLiteral("客户类型"), false);
    type_->addItems(partnerTypes());
    contact_ = makeEdit(this, QStringLiteral("Edt_Contact"), QStringLiteral("联系人"), 20, true);
    address_ = makeEdit(this, QStringLiteral("Edt_Address"), QStringLiteral("地址"), 100);
    phone_ = makeEdit(this, QStringLiteral("Edt_Phone"), QStringLiteral("电话"), 30);
    bank_ = makeEdit(this, QStringLiteral("Edt_Bank"), QStringLiteral("银行账号"), 50);
    registration_ = makeEdit(this, QStringLiteral("Edt_RegNumber"), QStringLiteral("企业注册号"), 50);
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 100);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("客户名称："), name_);
    form->addRow(QStringLiteral("客户类型："), type_);
    form->addRow(QStringLiteral("联系人："), contact_);
    form->addRow(QStringLiteral("地址："), address_);
    form->addRow(QStringLiteral("电话："), phone_);
    form->addRow(QStringLiteral("银行账号："), bank_);
    form->addRow(QStringLiteral("企业注册号："), registration_);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral(" 保 存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TCustomerF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    markRequiredFields(this);
    new EditingKeys(this);
}

// The texts go to addPartner untrimmed, and the confirmed flag that runService passes is ignored.
// On success the form is cleared and stays open for the next partner; on failure focus returns to
// the name.
void TCustomerF::save()
{
    if (checkRequiredFields(this, kRequiredTag))
        return;
    PartnerRecord p;
    p.name = name_->text();
    p.type = type_->currentText();
    p.contact = contact_->text();
    p.address = address_->text();
    p.phone = phone_->text();
    p.bankAccount = bank_->text();
    p.registration = registration_->text();
    p.memo = memo_->text();
    const GoodsOutcome out =
        runService(this, [&](bool) { return addPartner(ctx_.db, ctx_.clock, p, ctx_.session.operatorName); });
    if (!out.ok()) {
        name_->setFocus();
        return;
    }
    clearForm(this);
    name_->setFocus();
}

} // namespace lanvira::ui
