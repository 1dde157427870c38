// The stock status and the warehouse-to-bar transfer.
#include "stock/stockstatedialogs.h"

#include "access/authorisedialog.h"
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
// Transfer

TTransferF::TTransferF(ListContext context, const QString &goods, const QString &bar, QWidget *parent)
    : QDialog(parent), ctx_(context)
{
    // The goods list holds only goods that have a stock row for the warehouse (kWarehouse), and
    // `goods` is then set as the current text.
    setObjectName(QStringLiteral("TTransferF"));
    setWindowTitle(QStringLiteral("商品调拨"));
    goods_ = makeCombo(this, QStringLiteral("Cmb_Goods"), QStringLiteral("调拨商品名称"), true, true);
    for (const StockRow &r : stockStatus(ctx_.db, kWarehouse))
        goods_->addItem(r.goods);
    goods_->setCurrentText(goods);
    bar_ = makeCombo(this, QStringLiteral("Cmb_Bar"), QStringLiteral("调入吧台"), false, true);
    bar_->addItems(barCounters(ctx_.db));
    // With an empty `bar` the combo keeps the first bar counter, since QComboBox selects the first
    // item added.
    if (!bar.isEmpty())
        bar_->setCurrentText(bar);
    count_ = makeNumberEdit(this, QStringLiteral("Edt_Count"), QStringLiteral("调拨数量"), 12, true);
    quantities_ = new QLabel(this);
    quantities_->setObjectName(QStringLiteral("Lbl_Quantities"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品名称："), goods_);
    form->addRow(QStringLiteral("调入吧台："), bar_);
    form->addRow(QStringLiteral("调拨数量："), count_);
    form->addRow(QStringLiteral("当前库存："), quantities_);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("调拨"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TTransferF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing either the good or the receiving bar rebuilds the quantities label.
    connect(goods_, &QComboBox::currentTextChanged, this, &TTransferF::showQuantities);
    connect(bar_, &QComboBox::currentTextChanged, this, &TTransferF::showQuantities);
    installFormBehaviour(this);
    // The preselection above ran before these connections existed, so the label is filled here
    // once by hand.
    showQuantities();
}

// Builds one line from stockOverview: the warehouse quantity and the chosen bar's quantity, with
// "无" for a side that has none. For example, 12 in the warehouse and no row for bar A gives
// "<warehouse>：12    A：无". If no entry matches the good, the label is cleared.
void TTransferF::showQuantities()
{
    const QString goods = goods_->currentText().trimmed();
    const QString bar = bar_->currentText();
    QString text;
    for (const GoodsStock &s : stockOverview(ctx_.db, goods)) {
        // The overview is asked for `goods` but may return other names, so only an exact match of
        // the trimmed name counts.
        if (s.goods != goods)
            continue;
        text = kWarehouse + QStringLiteral("：") +
               (s.warehouse ? goods::numberText(*s.warehouse) : QStringLiteral("无")) + QStringLiteral("    ") + bar +
               QStringLiteral("：") + (s.bars.contains(bar) ? goods::numberText(s.bars.value(bar)) : QStringLiteral("无"));
    }
    quantities_->setText(text);
}

void TTransferF::save()
{
    // A true result from checkRequiredFields means a required box is empty; nothing is sent.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    TransferRequest r;
    r.goods = goods_->currentText().trimmed();
    r.bar = bar_->currentText();
    // QLocale::c() parses with a dot as the decimal separator whatever the system locale is. Text
    // it cannot parse becomes 0, and the service then judges that count.
    r.count = QLocale::c().toDouble(count_->text().trimmed());
    r.operatorName = ctx_.session.operatorName;
    const GoodsOutcome out = runService(this, [&](bool) { return transferToBar(ctx_.db, ctx_.clock, r); });
    // The label is rebuilt whether or not the transfer went through, so it always shows what the
    // database holds now.
    showQuantities();
    if (!out.ok()) {
        // The service names the field to blame. Only "count" and "bar" are mapped, and any other
        // value, an empty one included, puts the focus on the goods box.
        if (out.focusField == QLatin1String("count"))
            count_->setFocus();
        else if (out.focusField == QLatin1String("bar"))
            bar_->setFocus();
        else
            goods_->setFocus();
        return;
    }
    // After a success the good and the bar are kept and the count is reset to 0, ready for the
    // next transfer.
    count_->setText(QStringLiteral("0"));
    goods_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Stock status

namespace {

// The rows callback reads the window's place and filter boxes and fills `levels`. Those boxes
// exist only after the window's constructor body has run, so loadOnCreate is false and
// placeChanged does the first load.
RecordList::Definition stateDefinition(const ListContext &ctx, TStorageStateInfF *window, QHash<QString, StockLevel> *levels)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TStorageStateInfF");
    listDef.title = QStringLiteral("库存状态查询");
    listDef.exportTitle = QStringLiteral("库存状态清单");
    listDef.actions = {RecordList::Export};
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("商品名称")},
                    {QStringLiteral("库存数量"), Column::Number},
                    {QStringLiteral("库存上限"), Column::Number},
                    {QStringLiteral("库存下限"), Column::Number},
                    {QStringLiteral("总库数量"), Column::Number}};
    listDef.rows = [ctx, window, levels] {
        QList<ListRow> rows;
        // The levels are rebuilt on every load so the colours match the rows shown; an empty place
        // gives no rows and no levels.
        levels->clear();
        const QString place = window->placeBox()->currentText();
        if (place.isEmpty())
            return rows;
        QHash<QString, double> warehouse;
        // Warehouse quantities are only gathered when a bar is listed. Goods with no warehouse
        // value are left out of the map.
        if (place != kWarehouse) {
            for (const GoodsStock &s : stockOverview(ctx.db))
                if (s.warehouse)
                    warehouse.insert(s.goods, *s.warehouse);
        }
        for (const StockRow &r : stockStatus(ctx.db, place, window->filterBox()->text().trimmed())) {
            // The last column holds the row's own quantity when the warehouse is listed. For a bar
            // it holds the warehouse quantity, or a null value that leaves the cell empty, e.g.
            // beer at bar A with 30 in the warehouse shows 30.
            const QVariant inWarehouse =
                place == kWarehouse ? QVariant(r.quantity)
                                    : (warehouse.contains(r.goods) ? QVariant(warehouse.value(r.goods)) : QVariant());
            // The row key is the goods name, which is what paintStockLevels and transfer read
            // back.
            rows << ListRow{r.goods, {r.goods, r.quantity, r.upper, r.lower, inWarehouse}};
            levels->insert(r.goods, r.level);
        }
        return rows;
    };
    return listDef;
}

} // namespace

// `this` and `&levels_` are handed to the definition before they are built; the callback only uses
// them later, when a refresh runs.
TStorageStateInfF::TStorageStateInfF(ListContext context, QWidget *parent)
    : RecordList(context, stateDefinition(context, this, &levels_), parent)
{
    place_ = makeCombo(this, QStringLiteral("Cmb_Place"), QStringLiteral("库名"), false);
    place_->addItem(kWarehouse);
    place_->addItems(barCounters(context.db));
    filter_ = makeEdit(this, QStringLiteral("Edt_ShortName"), QStringLiteral("商品名称缩写"), 20);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("库名："), this));
    row->addWidget(place_);
    row->addWidget(new QLabel(QStringLiteral("商品名称缩写："), this));
    row->addWidget(filter_, 1);
    topArea()->addLayout(row);
    auto *legend = new QLabel(kStockLegend, this);
    legend->setObjectName(QStringLiteral("Lbl_Legend"));
    topArea()->addWidget(legend);
    QPushButton *transferButton = addListButton(*this, QStringLiteral("Btn_Transfer"), QStringLiteral("调拨到吧台"));
    // With no bar counters there is nowhere to transfer to, so the button stays disabled.
    transferButton->setEnabled(!barCounters(context.db).isEmpty());
    connect(transferButton, &QPushButton::clicked, this, &TStorageStateInfF::transfer);
    connect(place_, &QComboBox::currentIndexChanged, this, &TStorageStateInfF::placeChanged);
    connect(filter_, &QLineEdit::textChanged, this, &RecordList::refresh);
    // Every refresh rebuilds the grid items, so the level colours are painted again afterwards.
    connect(this, &RecordList::refreshed, this, [this] { paintStockLevels(grid(), levels_); });
    // First load; this also sets whether the warehouse column is visible for the initial place.
    placeChanged();
}

void TStorageStateInfF::placeChanged()
{
    // The warehouse quantity stands beside a bar's only.
    grid()->setColumnHidden(4, place_->currentText() == kWarehouse);
    refresh();
    // Columns are sized after the refresh so the widths fit the rows just loaded.
    grid()->resizeColumnsToContents();
}

// Needs the Add right of the stock-in module. The current row's key, a goods name, preselects the
// good. When the warehouse itself is listed, no bar is passed, so the dialog starts on its first
// bar. The list is reloaded after the dialog closes.
void TStorageStateInfF::transfer()
{
    if (!authorise(this, context().db, context().clock, context().session, kTransferModule, AuthKind::Add))
        return;
    const QString place = place_->currentText();
    TTransferF dialog(context(), currentKey().toString(), place == kWarehouse ? QString() : place, this);
    dialog.exec();
    refresh();
}

} // namespace lanvira::ui
