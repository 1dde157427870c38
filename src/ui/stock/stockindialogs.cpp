// The stock-in history and the stock-in dialog.
#include "stock/stockindialogs.h"

#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"
#include "goods/goods.h"
#include "goods/goodslists.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

// ---------------------------------------------------------------------------------------
// Stock-in dialog

TStorageF::TStorageF(ListContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TStorageF"));
    // The single-station title says stock goes straight to the bar store; refreshStock and save
    // follow the same session flag.
    setWindowTitle(ctx_.session.singleStation
                       ? QStringLiteral("入库商品信息__本版本为单机版，直接入库到吧台库，无需调拨")
                       : QStringLiteral("入库商品信息"));
    name_ = makeEdit(this, QStringLiteral("edt_gn"), QStringLiteral("入库商品名称"), 50, true);
    auto *pick = makeButton(this, QStringLiteral("Btn_Pick"), QStringLiteral("..."));
    // The "..." button takes no focus, so tabbing moves from the name straight to the count.
    pick->setFocusPolicy(Qt::NoFocus);
    count_ = makeNumberEdit(this, QStringLiteral("edt_gc"), QStringLiteral("入库数量"), 12);
    price_ = makeNumberEdit(this, QStringLiteral("Edt_Price"), QStringLiteral("采购单价"), 12);
    handler_ = makeCombo(this, QStringLiteral("cmb_jsr"), QStringLiteral("入库经手人"), true, true);
    handler_->addItems(commissionPeople(ctx_.db));
    // The handler defaults to the signed-in operator.
    handler_->setCurrentText(ctx_.session.operatorName);
    supplier_ = makeCombo(this, QStringLiteral("Cmb_Supplier"), QStringLiteral("供应商"), false);
    // A leading blank lets a stock-in be saved without a supplier.
    supplier_->addItem(QString());
    for (const PartnerRecord &p : partners(ctx_.db))
        supplier_->addItem(p.name);
    date_ = makeEdit(this, QStringLiteral("edt_rkrq"), QStringLiteral("入库日期"), 10);
    // Today's date comes from the context's clock, in yyyy-MM-dd.
    date_->setText(ctx_.clock.now().date().toString(QStringLiteral("yyyy-MM-dd")));
    // The record takes the time of entry; the date box only shows the day.
    date_->setReadOnly(true);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(pick);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("入库商品名称："), nameRow);
    form->addRow(QStringLiteral("入库数量："), count_);
    form->addRow(QStringLiteral("采购单价："), price_);
    form->addRow(QStringLiteral("供应商："), supplier_);
    form->addRow(QStringLiteral("入库经手人："), handler_);
    form->addRow(QStringLiteral("入库日期："), date_);

    stock_ = new SortableGrid(QList<Column>{{QStringLiteral("商品名称")},
                                            {QStringLiteral("库存数量"), Column::Number},
                                            {QStringLiteral("库存上限"), Column::Number},
                                            {QStringLiteral("库存下限"), Column::Number}},
                              this);
    stock_->setObjectName(QStringLiteral("Grid_Stock"));
    stock_->setFocusPolicy(Qt::NoFocus);

    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("保存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(stock_, 1);
    auto *legend = new QLabel(kStockLegend, this);
    legend->setWordWrap(true);
    right->addWidget(legend);
    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TStorageF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(pick, &QPushButton::clicked, this, &TStorageF::pickGoods);
    // Each keystroke in the name refilters the stock grid.
    connect(name_, &QLineEdit::textChanged, this, &TStorageF::refreshStock);

    // Enter in an empty name opens the goods picker; with a name typed it moves on to the count.
    installFormBehaviour(this)->onEnter(name_, [this] {
        if (name_->text().trimmed().isEmpty())
            pickGoods();
        else
            count_->setFocus();
    });
    refreshStock();
    resize(760, 420);
}

void TStorageF::refreshStock()
{
    const QString text = name_->text().trimmed();
    // With one station and exactly one bar counter, stock is read from that bar, where the
    // stock-in goes; otherwise from kWarehouse.
    const QString place = ctx_.session.singleStation && barCounters(ctx_.db).size() == 1
                              ? barCounters(ctx_.db).constFirst()
                              : kWarehouse;
    QList<ListRow> rows;
    QHash<QString, StockLevel> levels;
    // The dialog's list follows the name typed (the stock status filters by abbreviation).
    for (const StockRow &r : stockStatus(ctx_.db, place)) {
        // An empty text is contained in every name, so an empty box lists all goods; matching
        // ignores case.
        if (!r.goods.contains(text, Qt::CaseInsensitive))
            continue;
        rows << ListRow{r.goods, {r.goods, r.quantity, r.upper, r.lower}};
        // levels is keyed by goods name, the same key as the row, so paintStockLevels can colour
        // each row.
        levels.insert(r.goods, r.level);
    }
    stock_->setRecords(rows);
    paintStockLevels(stock_, levels);
}

void TStorageF::pickGoods()
{
    QString name;
    double price = 0;
    bool chosen = false;
    // When picker_ is set it replaces the goods dialog; either way takePick gets the chosen name
    // and purchase price.
    if (picker_) {
        chosen = picker_(this, &name, &price);
    } else {
        TConsumerGoodsInfprvF picker(ctx_, this);
        if (picker.exec() == QDialog::Accepted) {
            chosen = true;
            name = picker.chosen().name;
            price = picker.chosen().purchasePrice;
        }
    }
    if (chosen)
        takePick(name, price);
}

void TStorageF::takePick(const QString &name, double price)
{
    name_->setText(name);
    // The purchase price is formatted by goods::numberText; the count then takes focus with its
    // text selected, so typing replaces it.
    price_->setText(goods::numberText(price));
    count_->setFocus();
    count_->selectAll();
}

void TStorageF::save()
{
    // A true result means a required field is missing, and nothing is sent.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    StockInRequest r;
    r.goods = name_->text().trimmed();
    // The C locale fixes '.' as the decimal point whatever the system locale; text that does not
    // parse gives 0.
    r.count = QLocale::c().toDouble(count_->text().trimmed());
    r.price = QLocale::c().toDouble(price_->text().trimmed());
    r.supplier = supplier_->currentText();
    r.handler = handler_->currentText().trimmed();
    r.singleStation = ctx_.session.singleStation;
    r.operatorName = ctx_.session.operatorName;
    // The confirmation flag is ignored; stockIn gets r as filled here.
    const GoodsOutcome out = runService(this, [&](bool) { return stockIn(ctx_.db, ctx_.clock, r); });
    if (!out.ok()) {
        // The service names the failing field; anything other than count or price sends focus back
        // to the name.
        if (out.focusField == QLatin1String("count"))
            count_->setFocus();
        else if (out.focusField == QLatin1String("price"))
            price_->setFocus();
        else
            name_->setFocus();
        return;
    }
    // Name, count, price and supplier reset for the next entry while the handler stays; the grid
    // reloads to show the new quantity.
    name_->clear();
    count_->setText(QStringLiteral("0"));
    price_->setText(QStringLiteral("0"));
    supplier_->setCurrentIndex(0);
    refreshStock();
    name_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Stock-in history

namespace {

RecordList::Definition historyDefinition(const ListContext &ctx, TStorageInfF *window)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TStorageInfF");
    listDef.title = QStringLiteral("直接入库管理");
    listDef.exportTitle = QStringLiteral("直接入库清单");
    listDef.module = kStockInModule;
    listDef.addCaption = QStringLiteral("增加");
    listDef.actions = {RecordList::Add, RecordList::Delete, RecordList::Export};
    listDef.doubleClickModifies = false;
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("采购单编号"), Column::Number},
                    {QStringLiteral("入库货物名称")},
                    {QStringLiteral("入库数量"), Column::Number},
                    {QStringLiteral("进货价格"), Column::Money},
                    {QStringLiteral("进货日期"), Column::DateTime},
                    {QStringLiteral("库存数量"), Column::Number}};
    // The callback reads window's range and goods box, created after the RecordList base, so the
    // first load is the constructor's final refresh().
    listDef.rows = [ctx, window] {
        QList<ListRow> rows;
        const DateTimeRange range = window->range();
        for (const StockInRow &r : stockInHistory(ctx.db, range.fromText(), range.toText(),
                                                  window->goodsFilter()->currentText()))
            rows << ListRow{r.id, {r.id, r.goods, r.count, r.price,
                                   QDateTime::fromString(r.date, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   r.warehouse}};
        return rows;
    };
    listDef.edit = [ctx, window](QWidget *parent, const QVariant &) {
        TStorageF dialog(ctx, parent);
        dialog.exec();
        // Reloading the goods filter after the dialog closes lets goods just received appear in
        // it.
        window->reloadGoods();
    };
    listDef.remove = [ctx](const QVariant &key, bool confirmed) -> AdminOutcome {
        // The session's single-station flag is passed along with the id, as it is to stockIn.
        return deleteStockIn(ctx.db, ctx.clock, key.toLongLong(), ctx.session.singleStation,
                             ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TStorageInfF::TStorageInfF(ListContext context, QWidget *parent)
    : RecordList(context, historyDefinition(context, this), parent)
{
    auto *row = new QHBoxLayout;
    range_ = addDateTimeRange(this, row, context.clock.now(), 30, QTime(1, 0), QStringLiteral("入库日期从："),
                              QStringLiteral("到"));
    goods_ = makeCombo(this, QStringLiteral("Cmb_Goods"), QStringLiteral("入库商品"), false);
    // Filled before the connect below, and with signals blocked, so filling does not trigger a
    // refresh.
    reloadGoods();
    row->addWidget(new QLabel(QStringLiteral("入库商品："), this));
    row->addWidget(goods_, 1);
    auto *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    row->addWidget(query);
    topArea()->addLayout(row);
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    // A goods choice reloads at once; new dates take effect on 查询.
    connect(goods_, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    // First load.
    refresh();
}

void TStorageInfF::reloadGoods()
{
    // Goods received for the first time join the filter; the chosen one stays.
    const QString chosen = goods_->currentText();
    // Blocked so the clear and refill do not fire currentIndexChanged and reload the list; any
    // refresh is left to the caller.
    const QSignalBlocker block(goods_);
    goods_->clear();
    goods_->addItem(QString());
    goods_->addItems(stockInGoods(context().db));
    // A choice no longer listed gives findText -1, clamped to 0, the blank; one still listed is
    // selected again at its new index.
    goods_->setCurrentIndex(qMax(0, goods_->findText(chosen)));
}

} // namespace lanvira::ui
