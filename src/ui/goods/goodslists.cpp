// The goods, partner and picker lists.
#include "goods/goodslists.h"

#include "access/authorisedialog.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace lanvira::ui {

// Passes the list's database, clock and session references, along with its export folder, to the
// editors.
GoodsContext goodsContext(const ListContext &context)
{
    return GoodsContext{context.db, context.clock, context.session, context.outputDir};
}

// The new button goes just before Btn_Close, in the first horizontal layout that holds it. If
// there is no close button, or no layout holds it, the button goes to the top area instead.
QPushButton *addListButton(RecordList &list, const QString &objectName, const QString &text)
{
    QPushButton *b = makeButton(&list, objectName, text);
    QPushButton *close = list.findChild<QPushButton *>(QStringLiteral("Btn_Close"));
    // The close button stands last in the list window's button row; the new one goes before it.
    const auto rows = list.findChildren<QHBoxLayout *>();
    for (QHBoxLayout *row : rows) {
        const int at = close ? row->indexOf(close) : -1;
        if (at >= 0) {
            row->insertWidget(at, b);
            return b;
        }
    }
    list.topArea()->addWidget(b);
    return b;
}

// ---------------------------------------------------------------------------------------
// Goods and bundles

namespace {

// ctx is captured by value, so the opener can be kept by an editor after the caller's ListContext
// object is gone.
std::function<void(QWidget *)> partnerListOpener(const ListContext &ctx)
{
    return [ctx](QWidget *parent) {
        TCustomerInf_PrvF list(ctx, parent);
        list.exec();
    };
}

RecordList::Definition goodsListDefinition(const ListContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TConsumerGoodsInfF");
    listDef.title = QStringLiteral("商品及套餐管理");
    listDef.exportTitle = QStringLiteral("消费类商品列表");
    listDef.module = kGoodsModule;
    listDef.addCaption = QStringLiteral("新建");
    // Prices are Money columns, and limits and points are Number columns, so they sort by value;
    // the rest sort as text.
    listDef.columns = {{QStringLiteral("商品名称")},
                    {QStringLiteral("名称缩写")},
                    {QStringLiteral("所属类别")},
                    {QStringLiteral("计量单位")},
                    {QStringLiteral("产地")},
                    {QStringLiteral("供应商")},
                    {QStringLiteral("进货价格"), Column::Money},
                    {QStringLiteral("销售价格"), Column::Money},
                    {QStringLiteral("外卖价格"), Column::Money},
                    {QStringLiteral("库存上限"), Column::Number},
                    {QStringLiteral("库存下限"), Column::Number},
                    {QStringLiteral("兑换所需积分"), Column::Number},
                    {QStringLiteral("提成角色")},
                    {QStringLiteral("提成人")},
                    {QStringLiteral("是否为套餐")}};
    // Each row is keyed by the goods name, and its cells follow the column order exactly. The
    // bundle flag is shown as 是 or 否.
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const GoodsRecord &g : goodsList(ctx.db))
            rows << ListRow{g.name,
                            {g.name, g.shortName, g.category, g.unit, g.origin, g.supplier, g.purchasePrice,
                             g.salePrice, g.takeAwayPrice, g.upperLimit, g.lowerLimit, g.exchangePoints,
                             g.commissionRole, g.commissionPerson,
                             g.bundle ? QStringLiteral("是") : QStringLiteral("否")}};
        return rows;
    };
    // An empty key opens a plain-good editor in add mode. An existing name opens a bundle editor
    // only when the record is flagged as a bundle and has members.
    listDef.edit = [ctx](QWidget *parent, const QVariant &key) {
        const QString name = key.toString();
        bool bundle = false;
        if (!name.isEmpty()) {
            // A shared item without members is edited as a plain good, as it always was.
            const auto record = goodsRecord(ctx.db, name);
            bundle = record && record->bundle && !record->members.empty();
        }
        TConsumerGoodsF editor(goodsContext(ctx), bundle, name, parent);
        editor.setPartnerList(partnerListOpener(ctx));
        editor.exec();
    };
    // The confirmed flag from the list is passed through to deleteGoods.
    listDef.remove = [ctx](const QVariant &key, bool confirmed) {
        return deleteGoods(ctx.db, ctx.clock, key.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TConsumerGoodsInfF::TConsumerGoodsInfF(ListContext context, QWidget *parent)
    : RecordList(context, goodsListDefinition(context), parent)
{
    // Every other row is shaded, as the goods list always was.
    QPalette shaded = grid()->palette();
    shaded.setColor(QPalette::AlternateBase, QColor(246, 246, 246));
    grid()->setPalette(shaded);
    grid()->setAlternatingRowColors(true);
    // The bundle button is placed just before the close button.
    QPushButton *bundle = addListButton(*this, QStringLiteral("Btn_Bundle"), kBundleButton);
    connect(bundle, &QPushButton::clicked, this, &TConsumerGoodsInfF::addBundle);
}

void TConsumerGoodsInfF::addBundle()
{
    // Adding a bundle needs Add authorisation for the goods module; a refusal returns without
    // opening the editor. After the editor closes, the list is refreshed whatever the outcome.
    if (!authorise(this, context().db, context().clock, context().session, kGoodsModule, AuthKind::Add))
        return;
    TConsumerGoodsF editor(goodsContext(context()), true, QString(), this);
    editor.setPartnerList(partnerListOpener(context()));
    editor.exec();
    refresh();
}

// ---------------------------------------------------------------------------------------
// Partners

namespace {

RecordList::Definition partnerListDefinition(const ListContext &ctx)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TCustomerInf_PrvF");
    listDef.title = QStringLiteral("往来客户信息管理");
    listDef.exportTitle = QStringLiteral("往来客户列表");
    listDef.addCaption = QStringLiteral("新建");
    // Partners are entered and deleted; there is no partner editor for a stored row.
    listDef.actions = {RecordList::Add, RecordList::Delete, RecordList::Export};
    // Double-clicking does not open an editor, because stored partners have none.
    listDef.doubleClickModifies = false;
    listDef.columns = {{QStringLiteral("客户名称")}, {QStringLiteral("客户类型")}, {QStringLiteral("联系人")},
                    {QStringLiteral("地址")},     {QStringLiteral("电话")},     {QStringLiteral("银行账号")},
                    {QStringLiteral("企业注册号")}, {QStringLiteral("备注")}};
    listDef.rows = [ctx] {
        QList<ListRow> rows;
        for (const PartnerRecord &p : partners(ctx.db))
            rows << ListRow{p.name, {p.name, p.type, p.contact, p.address, p.phone, p.bankAccount, p.registration,
                                     p.memo}};
        return rows;
    };
    // The key is ignored: the editor always opens empty, for a new partner.
    listDef.edit = [ctx](QWidget *parent, const QVariant &) {
        TCustomerF editor(goodsContext(ctx), parent);
        editor.exec();
    };
    listDef.remove = [ctx](const QVariant &key, bool confirmed) {
        return deletePartner(ctx.db, ctx.clock, key.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TCustomerInf_PrvF::TCustomerInf_PrvF(ListContext context, QWidget *parent)
    : RecordList(context, partnerListDefinition(context), parent)
{
}

// ---------------------------------------------------------------------------------------
// The goods picker

namespace {

// filter points at the member filter_, which is not yet set while RecordList's constructor runs.
// rows checks for null, and loadOnCreate is false, so the first real load is the refresh in this
// class's constructor, after filter_ exists.
RecordList::Definition pickerDefinition(const ListContext &ctx, QLineEdit **filter)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TConsumerGoodsInfprvF");
    listDef.title = QStringLiteral("商品管理");
    // The picker only chooses: goods are kept in the goods list.
    listDef.actions = {};
    listDef.doubleClickModifies = false;
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("商品名称")}, {QStringLiteral("历史单价"), Column::Money},
                    {QStringLiteral("计量单位")}};
    listDef.rows = [ctx, filter] {
        QList<ListRow> rows;
        // With no filter edit yet, the picks are fetched with empty text.
        const QString text = *filter ? (*filter)->text().trimmed() : QString();
        for (const GoodsPick &p : goodsPicks(ctx.db, text))
            rows << ListRow{p.name, {p.name, p.purchasePrice, p.unit}};
        return rows;
    };
    return listDef;
}

} // namespace

TConsumerGoodsInfprvF::TConsumerGoodsInfprvF(ListContext context, QWidget *parent)
    : RecordList(context, pickerDefinition(context, &filter_), parent)
{
    filter_ = makeEdit(this, QStringLiteral("Edt_ShortName"), QStringLiteral("商品名称缩写"), 20);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("商品名称缩写："), this));
    row->addWidget(filter_, 1);
    topArea()->addLayout(row);
    // Every change to the filter text reloads the rows.
    connect(filter_, &QLineEdit::textChanged, this, &RecordList::refresh);
    connect(grid(), &QAbstractItemView::doubleClicked, this, &TConsumerGoodsInfprvF::choose);
    // Both a double-click and activation (for example, Enter on a row) choose the current row.
    connect(grid(), &QAbstractItemView::activated, this, &TConsumerGoodsInfprvF::choose);
    refresh();
    filter_->setFocus();
}

void TConsumerGoodsInfprvF::choose()
{
    const QString name = currentKey().toString();
    if (name.isEmpty())
        return;
    // The current key is looked up in the unfiltered picks. A match is stored in chosen_ and
    // closes the dialog with accept. No selection, or no matching name, leaves the picker open.
    for (const GoodsPick &p : goodsPicks(context().db)) {
        if (p.name == name) {
            chosen_ = p;
            accept();
            return;
        }
    }
}

} // namespace lanvira::ui
