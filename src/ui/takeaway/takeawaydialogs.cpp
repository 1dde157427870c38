// The take-away window and the take-away return dialog.
#include "takeaway/takeawaydialogs.h"

#include "access/authorisedialog.h"
#include "checkout/receipt.h"
#include "checkout/swipedialog.h"
#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "goods/goodsoutcome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lanvira::ui {

namespace {

// Context-menu entry texts. The menu handlers compare the chosen action object, not these texts.
const QString kDeleteLineEntry = QStringLiteral("删除此条记录");
const QString kExportEntry = QStringLiteral("导出数据到Excel");
const QString kReprintEntry = QStringLiteral("重新打印此小票");
// The role that carries a hidden key on a grid cell. Column 0 of the orders grid holds the order's
// amount, and column 0 of the order-lines grid holds the line id.
constexpr int kKeyRole = Qt::UserRole + 7;

// Formats quantities, commissions and percentages, as opposed to money values, which go through
// moneyText.
QString num(double v)
{
    return goods::numberText(v);
}

double valueOf(const QLineEdit *box)
{
    return box->text().trimmed().toDouble();
}

// Every grid here is read-only and selects one whole row at a time. The last column stretches to
// fill the width.
QTableWidget *makeGrid(QWidget *parent, const QString &objectName, const QStringList &captions)
{
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setObjectName(objectName);
    grid->setHorizontalHeaderLabels(captions);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The key is stored only when it is valid. Cells set without a key therefore return an invalid
// QVariant for kKeyRole.
void setCell(QTableWidget *grid, int row, int column, const QString &text, const QVariant &key = {})
{
    auto *item = new QTableWidgetItem(text);
    if (key.isValid())
        item->setData(kKeyRole, key);
    grid->setItem(row, column, item);
}

// A list window placed inside the take-away window: no window frame, no buttons of its own.
RecordList *embeddedList(ListContext context, RecordList::Definition def, QWidget *parent)
{
    // Qt::Widget turns the list from a dialog into a child widget so it can sit inside the page.
    // Each named button is hidden only if the list has one with that name.
    auto *list = new RecordList(context, std::move(def), parent);
    list->setWindowFlags(Qt::Widget);
    list->setSizeGripEnabled(false);
    for (const QString &name : {QStringLiteral("Btn_Modify"), QStringLiteral("Btn_Excel"), QStringLiteral("Btn_Close")})
        if (auto *b = list->findChild<QPushButton *>(name))
            b->hide();
    return list;
}

// Enter on the goods list takes the row, as a double-click does.
class EnterKeys : public QObject {
public:
    // Takes the row on Enter and returns true, so the table never sees the key and does not move
    // its current row.
    EnterKeys(QObject *parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                action_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The take-away window

TOutSaleF::TOutSaleF(DeskContext &context, bool ordersWaiting, QWidget *parent)
    : QDialog(parent), ctx_(context), printer_(receiptPrinterFor(context.db))
{
    setObjectName(QStringLiteral("TOutSaleF"));
    setWindowTitle(QStringLiteral("商品外卖与外卖退货"));
    setSizeGripEnabled(true);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->addTab(buildSaleTab(), QStringLiteral("外卖"));
    tabs_->addTab(buildOrderTab(), QStringLiteral("触摸屏外卖收费"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);

    // Enter moves the cursor through the form: goods, then quantity or price to the received
    // amount, then the commission person, then the add button.
    EditingKeys *keys = installFormBehaviour(this);
    keys->onEnter(goods_, [this] { goodsEnter(); });
    keys->onEnter(quantity_, [this] { received_->setFocus(); });
    keys->onEnter(price_, [this] { received_->setFocus(); });
    keys->onEnter(received_, [this] { person_->setFocus(); });
    // Btn_Add is created in buildSaleTab, which runs before this line, so the lookup finds it.
    keys->onEnter(person_, [this] { findChild<QPushButton *>(QStringLiteral("Btn_Add"))->setFocus(); });

    // Order matters. The receipt number and the empty line grid with its total row come first,
    // then the shift's records. reloadWaiters fills the orders grid before the rowCount check
    // below.
    newReceiptNumber();
    showLines();
    refreshRecords();
    reloadWaiters();
    resize(1100, 760);
    // When orders are waiting, the window opens on the touch-screen order tab with the first order
    // selected and its lines shown.
    if (ordersWaiting) {
        tabs_->setCurrentIndex(1);
        if (orders_->rowCount() > 0) {
            orders_->selectRow(0);
            showOrderLines();
        }
    } else {
        goods_->setFocus();
    }
}

QWidget *TOutSaleF::buildSaleTab()
{
    auto *page = new QWidget(this);
    receipt_ = makeEdit(page, QStringLiteral("Edt_id"), QStringLiteral("外卖小票号"), 40);
    receipt_->setReadOnly(true);
    receipt_->setMinimumWidth(190);
    goods_ = makeEdit(page, QStringLiteral("edt_gn"), QStringLiteral("商品名称"), 40);
    goods_->setPlaceholderText(takeawaymsg::Prompt);
    // The prompt is read whole: the box is at least as wide as it.
    goods_->setMinimumWidth(goods_->fontMetrics().horizontalAdvance(takeawaymsg::Prompt) + 16);
    quantity_ = makeNumberEdit(page, QStringLiteral("Edt_SL"), QStringLiteral("销售数量"), 10);
    price_ = makeNumberEdit(page, QStringLiteral("Edt_Price"), QStringLiteral("销售单价"), 12);
    receivable_ = makeEdit(page, QStringLiteral("edt_ys"), QStringLiteral("应收"), 14);
    receivable_->setReadOnly(true);
    received_ = makeNumberEdit(page, QStringLiteral("Edt_SS"), QStringLiteral("实收"), 12);
    change_ = makeEdit(page, QStringLiteral("Edt_ZL"), QStringLiteral("找零"), 14);
    change_->setReadOnly(true);
    commission_ = makeNumberEdit(page, QStringLiteral("edt_tce"), QStringLiteral("提成额"), 12);
    person_ = makeCombo(page, QStringLiteral("edt_tcr"), QStringLiteral("提成人"), false);
    person_->addItems(takeAwayCommissionPersons(ctx_.db));
    // Index -1 leaves the commission person empty until one is chosen.
    person_->setCurrentIndex(-1);

    auto *form = new QGridLayout;
    const QList<QPair<QString, QWidget *>> fields{
        {QStringLiteral("外卖小票号："), receipt_}, {QStringLiteral("商品名称(或缩写)："), goods_},
        {QStringLiteral("销售数量："), quantity_},   {QStringLiteral("销售单价："), price_},
        {QStringLiteral("应收："), receivable_},     {QStringLiteral("实收："), received_},
        {QStringLiteral("找零："), change_},         {QStringLiteral("提成额："), commission_},
        {QStringLiteral("提成人："), person_}};
    // Three fields per grid row, each a label followed by its box. Example: i = 4 (应收) goes to row
    // 4/3 = 1, with the label in column (4%3)·2 = 2 and the box in column 3.
    for (int i = 0; i < fields.size(); ++i) {
        form->addWidget(new QLabel(fields[i].first, page), i / 3, (i % 3) * 2);
        form->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
    }
    auto *add = makeButton(page, QStringLiteral("Btn_Add"), QStringLiteral("录单"));
    auto *pay = makeButton(page, QStringLiteral("Btn_Pay"), QStringLiteral("结账"));
    auto *next = makeButton(page, QStringLiteral("Btn_Next"), QStringLiteral("下一份外卖"));
    auto *close = makeButton(page, QStringLiteral("Btn_Close"), QStringLiteral(" 关闭"));
    connect(add, &QPushButton::clicked, this, &TOutSaleF::addLine);
    connect(pay, &QPushButton::clicked, this, &TOutSaleF::checkOut);
    connect(next, &QPushButton::clicked, this, &TOutSaleF::nextReceipt);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    goodsList_ = makeGrid(page, QStringLiteral("Grid_Goods"),
                          {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("外售价格"),
                           QStringLiteral("提成百分比")});
    // The quantity column stays hidden. The quantity is still kept in found_, where takeGoods
    // reads it for the stock check.
    goodsList_->setColumnHidden(1, true);
    goodsList_->hide();
    goodsList_->installEventFilter(new EnterKeys(goodsList_, [this] { takeGoods(goodsList_->currentRow()); }));
    connect(goodsList_, &QTableWidget::cellDoubleClicked, this, [this](int row) { takeGoods(row); });
    auto *goodsBox = new QGroupBox(QStringLiteral("商品列表："), page);
    (new QVBoxLayout(goodsBox))->addWidget(goodsList_);

    lineGrid_ = makeGrid(page, QStringLiteral("Grid_Lines"),
                         {QStringLiteral("商品名称"), QStringLiteral("销售单价"), QStringLiteral("销售数量"),
                          QStringLiteral("应收金额"), QStringLiteral("实收金额"), QStringLiteral("提成金额"),
                          QStringLiteral("点单时间")});
    lineGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The total row sits at index lines_.size(), so the bounds check keeps it out of deletion.
    connect(lineGrid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int row = lineGrid_->rowAt(at.y());
        if (row < 0 || row >= int(lines_.size()))
            return; // the total row stays
        QMenu menu(this);
        QAction *remove = menu.addAction(kDeleteLineEntry);
        if (menu.exec(lineGrid_->viewport()->mapToGlobal(at)) == remove)
            removeLine(row);
    });
    auto *linesBox = new QGroupBox(QStringLiteral("已点商品(可通过右键删除)："), page);
    (new QVBoxLayout(linesBox))->addWidget(lineGrid_);

    // textEdited fires only when the user types. takeGoods and clearFields set the box without
    // reopening the goods list, which is why typeGoods calls showGoodsList itself.
    connect(goods_, &QLineEdit::textEdited, this, [this] { showGoodsList(); });
    // Changes to quantity and price made by code also recalculate. takeGoods suppresses this with
    // filling_ while it fills both boxes.
    connect(quantity_, &QLineEdit::textChanged, this, [this] { recalculate(); });
    connect(price_, &QLineEdit::textChanged, this, [this] { recalculate(); });
    // Only a typed received amount recomputes the change. recalculate writes received_ and zeroes
    // the change itself.
    connect(received_, &QLineEdit::textEdited, this, [this] { receivedChanged(); });

    // The record list of the shift, with its filters.
    filterReceipt_ = makeEdit(page, QStringLiteral("Edt_FilterId"), QStringLiteral("外卖小票号"), 40);
    onlyReturns_ = new QCheckBox(QStringLiteral("只显示已退货外卖"), page);
    onlyReturns_->setObjectName(QStringLiteral("Chk_Back"));
    cardSales_ = new QCheckBox(QStringLiteral("会员卡消费"), page);
    cardSales_->setObjectName(QStringLiteral("Chk_Card"));
    auto *reprint = makeButton(page, QStringLiteral("Btn_Reprint"), QStringLiteral("重打外卖小票"));
    connect(reprint, &QPushButton::clicked, this, &TOutSaleF::reprint);
    connect(filterReceipt_, &QLineEdit::textChanged, this, [this] { refreshRecords(); });
    connect(onlyReturns_, &QCheckBox::toggled, this, [this] { refreshRecords(); });
    connect(cardSales_, &QCheckBox::toggled, this, [this] { refreshRecords(); });

    const ListContext lc = listContext(ctx_);
    RecordList::Definition saleDef;
    saleDef.name = QStringLiteral("TOutSaleF_Records");
    saleDef.title = kTakeAwayListTitle;
    saleDef.columns = {{QStringLiteral("外卖流水号")},
                       {QStringLiteral("商品名称")},
                       {QStringLiteral("销售数量"), Column::Number},
                       {QStringLiteral("销售价格"), Column::Money},
                       {QStringLiteral("销售金额"), Column::Money},
                       {QStringLiteral("销售时间"), Column::DateTime},
                       {QStringLiteral("销售人员")},
                       {QStringLiteral("提成人")},
                       {QStringLiteral("提成额"), Column::Money},
                       {QStringLiteral("收费人")},
                       {QStringLiteral("会员卡")},
                       {QStringLiteral("收费时间"), Column::DateTime}};
    // The shift runs from takeAwayPeriodStart to now. The card box switches between card sales and
    // cash sales; the returns box does not filter here but switches pages in refreshRecords.
    saleDef.rows = [this] {
        const QDateTime now = ctx_.clock.now();
        TakeAwayListFilter f;
        f.from = takeAwayPeriodStart(ctx_.db, ctx_.session.operatorName, ctx_.session.station, now);
        f.to = now;
        f.receipt = filterReceipt_->text();
        f.payment = cardSales_->isChecked() ? SalePayment::Card : SalePayment::Cash;
        return takeAwayListRows(ctx_.db, f);
    };
    // The list's edit action, reached from the list (the caption says by double-click), opens a
    // return for the line with that key.
    saleDef.edit = [this](QWidget *, const QVariant &key) { openReturn(key); };
    saleDef.actions = RecordList::Modify | RecordList::Export;
    saleDef.exportTitle = kTakeAwayListTitle;
    // Neither list loads when it is created. The constructor's refreshRecords call loads the
    // visible page.
    saleDef.loadOnCreate = false;
    sales_ = embeddedList(lc, saleDef, page);

    RecordList::Definition backDef;
    backDef.name = QStringLiteral("TOutSaleF_Returns");
    backDef.title = kTakeAwayListTitle;
    backDef.columns = {{QStringLiteral("外卖流水号")},
                       {QStringLiteral("商品名称")},
                       {QStringLiteral("销售数量"), Column::Number},
                       {QStringLiteral("退还金额"), Column::Money},
                       {QStringLiteral("退货时间"), Column::DateTime},
                       {QStringLiteral("销售人员")},
                       {QStringLiteral("退货原因")}};
    backDef.rows = [this] {
        const QDateTime now = ctx_.clock.now();
        return takeAwayReturnRows(ctx_.db, ctx_.session.operatorName,
                                  takeAwayPeriodStart(ctx_.db, ctx_.session.operatorName, ctx_.session.station, now),
                                  now, filterReceipt_->text());
    };
    backDef.actions = RecordList::Export;
    backDef.exportTitle = kTakeAwayListTitle;
    backDef.loadOnCreate = false;
    returns_ = embeddedList(lc, backDef, page);

    // The two lists share one menu handler. The handler checks chosen against null because, on the
    // returns list, again is null, and a dismissed menu would otherwise match it.
    for (RecordList *list : {sales_, returns_}) {
        list->grid()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list->grid(), &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            QMenu menu(this);
            QAction *exportRows = menu.addAction(kExportEntry);
            QAction *again = list == sales_ ? menu.addAction(kReprintEntry) : nullptr;
            QAction *chosen = menu.exec(list->grid()->viewport()->mapToGlobal(at));
            if (chosen == exportRows)
                list->exportRows();
            else if (chosen && chosen == again)
                reprintRow();
        });
    }
    // Page 0 holds sales and page 1 holds returns. refreshRecords picks the page from the returns
    // box.
    recordPages_ = new QStackedWidget(page);
    recordPages_->addWidget(sales_);
    recordPages_->addWidget(returns_);
    recordCaption_ = new QLabel(QStringLiteral("外卖记录列表（如果要退货，可双击列表中需退项）："), page);
    recordCaption_->setObjectName(QStringLiteral("Lbl_Records"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("外卖小票号："), page));
    filters->addWidget(filterReceipt_);
    filters->addWidget(onlyReturns_);
    filters->addWidget(cardSales_);
    filters->addWidget(reprint);
    filters->addStretch(1);

    // The form side and the goods list share the top in a 3:2 ratio, and the record lists take the
    // rest of the height.
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(buttonRow({add, pay, next, close}));
    left->addWidget(linesBox, 1);
    top->addLayout(left, 3);
    top->addWidget(goodsBox, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addWidget(recordCaption_);
    layout->addLayout(filters);
    layout->addWidget(recordPages_, 1);
    return page;
}

QWidget *TOutSaleF::buildOrderTab()
{
    auto *page = new QWidget(this);
    waiter_ = makeCombo(page, QStringLiteral("cmb_waiter"), QStringLiteral("外卖服务员"), false);
    waiter_->setMinimumWidth(140);
    orders_ = makeGrid(page, QStringLiteral("Grid_Orders"),
                       {QStringLiteral("外卖单据号"), QStringLiteral("外卖商品数量"), QStringLiteral("应收费用"),
                        QStringLiteral("点单人"), QStringLiteral("提成人")});
    orderLines_ = makeGrid(page, QStringLiteral("Grid_OrderLines"),
                           {QStringLiteral("外卖单据号"), QStringLiteral("外卖商品"), QStringLiteral("外卖数量"),
                            QStringLiteral("外卖价格"), QStringLiteral("外卖人"), QStringLiteral("提成人"),
                            QStringLiteral("外卖时间"), QStringLiteral("收费时间")});
    auto *charge = makeButton(page, QStringLiteral("Btn_Charge"), QStringLiteral("收费(&F)"));
    auto *close = makeButton(page, QStringLiteral("Btn_Close2"), QStringLiteral("关闭"));
    connect(charge, &QPushButton::clicked, this, &TOutSaleF::chargeCurrentOrder);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A single click shows the order's lines, and a double-click charges the order at once.
    connect(orders_, &QTableWidget::cellClicked, this, [this] { showOrderLines(); });
    connect(orders_, &QTableWidget::cellDoubleClicked, this, [this] { chargeCurrentOrder(); });
    // Changing the waiter reloads the orders. reloadWaiters blocks this signal while it refills
    // the combo.
    connect(waiter_, &QComboBox::currentIndexChanged, this, [this] { reloadOrders(); });

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("外卖服务员："), page));
    head->addWidget(waiter_);
    head->addStretch(1);
    auto *ordersBox = new QGroupBox(QStringLiteral("外卖单据信息"), page);
    (new QVBoxLayout(ordersBox))->addWidget(orders_);
    auto *linesBox = new QGroupBox(QStringLiteral("外卖明细"), page);
    (new QVBoxLayout(linesBox))->addWidget(orderLines_);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addWidget(ordersBox, 1);
    layout->addWidget(linesBox, 1);
    layout->addLayout(buttonRow({charge, close}));
    return page;
}

int TOutSaleF::decimals() const
{
    return ctx_.session.moneyDecimals;
}

// Whether goods with no stock left may be sold, from the session's zero-stock setting.
bool TOutSaleF::zeroStockAllowed() const
{
    return isYes(ctx_.session.zeroStockSale);
}

QString TOutSaleF::receiptNumber() const
{
    return receipt_->text();
}

double TOutSaleF::runningTotal() const
{
    return takeAwayTotal(lines_);
}

// The number comes from the operator id and the current time. checkOut may swap it for a free one
// when paying by card.
void TOutSaleF::newReceiptNumber()
{
    receipt_->setText(takeAwayReceiptNumber(ctx_.session.operatorId, ctx_.clock.now()));
}

void TOutSaleF::typeGoods(const QString &text)
{
    goods_->setText(text);
    showGoodsList();
}

// found_ and the grid rows share the same index, which takeGoods relies on. The grid is hidden
// while the box holds only spaces, and the first match is preselected.
void TOutSaleF::showGoodsList()
{
    found_ = takeAwayGoods(ctx_.db, ctx_.session.stockBarCounter, goods_->text());
    goodsList_->setRowCount(0);
    goodsList_->setVisible(!goods_->text().trimmed().isEmpty());
    for (const TakeAwayGoods &g : found_) {
        const int row = goodsList_->rowCount();
        goodsList_->insertRow(row);
        setCell(goodsList_, row, 0, g.name);
        setCell(goodsList_, row, 1, num(g.quantity));
        setCell(goodsList_, row, 2, moneyText(g.price));
        setCell(goodsList_, row, 3, num(g.percent));
    }
    if (!found_.empty())
        goodsList_->selectRow(0);
}

// Exactly one match is taken at once. With several matches, focus moves to the list, where
// EnterKeys takes the current row. With no match, nothing happens.
void TOutSaleF::goodsEnter()
{
    if (found_.size() == 1)
        takeGoods(0);
    else if (found_.size() > 1)
        goodsList_->setFocus();
}

// Stock at or below zero is refused outright unless zero-stock sales are allowed; if they are, the
// user is asked to confirm.
bool TOutSaleF::takeGoods(int listRow)
{
    if (listRow < 0 || listRow >= int(found_.size()))
        return false;
    const TakeAwayGoods g = found_[size_t(listRow)];
    if (g.quantity <= 0) {
        if (!zeroStockAllowed()) {
            warn(this, takeawaymsg::ZeroStock);
            return false;
        }
        if (!ask(this, takeawaymsg::ZeroStockQuestion))
            return false;
    }
    // filling_ suppresses the recalculation triggered by each setText, so that a single
    // recalculate runs once price and quantity are both set. Example: price 12.5 with quantity 1
    // gives a receivable of 12.5.
    filling_ = true;
    goods_->setText(g.name);
    percent_ = g.percent;
    price_->setText(moneyText(g.price));
    quantity_->setText(QStringLiteral("1"));
    filling_ = false;
    recalculate();
    // The goods list stays on the chosen good: "录单" checks its stock row.
    found_ = {g};
    quantity_->setFocus();
    quantity_->selectAll();
    return true;
}

// The receivable is quantity × price, rounded to the money decimals. Received is set to the same
// value and the change to 0. Example: 3 × 2.5 gives 7.5 received and 0 change. The commission
// comes from the chosen good's percentage.
void TOutSaleF::recalculate()
{
    if (filling_)
        return;
    const double receivable = roundMoney(valueOf(quantity_) * valueOf(price_), decimals());
    receivable_->setText(moneyText(receivable));
    received_->setText(moneyText(receivable));
    commission_->setText(num(takeAwayCommission(receivable, percent_, decimals())));
    change_->setText(QStringLiteral("0"));
}

// The change is the received amount minus the receivable, rounded. Example: 10 received against
// 7.5 gives 2.5. An amount below the receivable gives a negative change.
void TOutSaleF::receivedChanged()
{
    const double receivable = valueOf(receivable_);
    change_->setText(moneyText(roundMoney(valueOf(received_) - receivable, decimals())));
}

// checkTakeAwayLine validates the line and builds it, including its time and receivable. On
// failure it names the field to fix. A name missing from the map gives a null pointer, and then
// focus stays where it is.
void TOutSaleF::addLine()
{
    LineEntry e;
    e.goods = goods_->text();
    e.price = valueOf(price_);
    e.quantity = valueOf(quantity_);
    e.received = valueOf(received_);
    e.commission = valueOf(commission_);
    e.commissionPerson = person_->currentText();
    const LineCheck check =
        checkTakeAwayLine(ctx_.db, ctx_.clock, e, ctx_.session.stockBarCounter, zeroStockAllowed(), decimals());
    if (!check.ok) {
        warn(this, check.message);
        const QHash<QString, QWidget *> fields{{QStringLiteral("goods"), goods_},
                                               {QStringLiteral("price"), price_},
                                               {QStringLiteral("quantity"), quantity_},
                                               {QStringLiteral("received"), received_},
                                               {QStringLiteral("person"), person_}};
        if (QWidget *f = fields.value(check.focusField))
            f->setFocus();
        return;
    }
    // On success, the goods box keeps its text, selected, so the next name typed replaces it.
    lines_.push_back(check.line);
    showLines();
    person_->setCurrentIndex(-1);
    goods_->setFocus();
    goods_->selectAll();
}

void TOutSaleF::removeLine(int row)
{
    if (row < 0 || row >= int(lines_.size()))
        return;
    lines_.erase(lines_.begin() + row);
    showLines();
}

// The grid is rebuilt from lines_ on every change. The total row is always appended last, with its
// amount blank while there are no lines.
void TOutSaleF::showLines()
{
    lineGrid_->setRowCount(0);
    for (const TakeAwayLine &l : lines_) {
        const int row = lineGrid_->rowCount();
        lineGrid_->insertRow(row);
        setCell(lineGrid_, row, 0, l.goods);
        setCell(lineGrid_, row, 1, moneyText(l.price));
        setCell(lineGrid_, row, 2, num(l.quantity));
        setCell(lineGrid_, row, 3, moneyText(l.receivable));
        setCell(lineGrid_, row, 4, moneyText(l.received));
        setCell(lineGrid_, row, 5, num(l.commission));
        setCell(lineGrid_, row, 6, dateTimeText(l.enteredAt));
    }
    const int total = lineGrid_->rowCount();
    lineGrid_->insertRow(total);
    setCell(lineGrid_, total, 0, QStringLiteral("合计金额："));
    setCell(lineGrid_, total, 3, lines_.empty() ? QString() : moneyText(runningTotal()));
}

void TOutSaleF::clearFields()
{
    for (QLineEdit *box : {goods_, quantity_, price_, receivable_, received_, change_, commission_})
        box->clear();
    person_->setCurrentIndex(-1);
    percent_ = 0;
    found_.clear();
    goodsList_->setRowCount(0);
    goodsList_->hide();
}

// A snapshot of the current receipt and session data for the checkout calls. Later edits to the
// form do not change it.
TakeAwaySale TOutSaleF::saleOf() const
{
    TakeAwaySale s;
    s.receipt = receiptNumber();
    s.lines = lines_;
    s.operatorId = ctx_.session.operatorId;
    s.operatorName = ctx_.session.operatorName;
    s.bar = ctx_.session.stockBarCounter;
    s.station = ctx_.session.station;
    s.zeroStockAllowed = zeroStockAllowed();
    return s;
}

// The answers are indexed by button: 0 是 pays by card, 1 否 pays cash, 2 取消 and a closed box
// (negative) do nothing.
void TOutSaleF::checkOut()
{
    if (lines_.empty()) {
        warn(this, takeawaymsg::NoLines);
        return;
    }
    const int answer = showMessage(this, MessageKind::Question, takeawaymsg::HasCardQuestion,
                                   {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")});
    if (answer == 2 || answer < 0)
        return;
    if (answer == 0) {
        payByCard(saleOf());
        return;
    }
    const TakeAwayOutcome out = checkOutTakeAwayCash(ctx_.db, ctx_.clock, saleOf());
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    afterCheckout(out);
}

// The card pays the full receivable of every line, and the receipt number is replaced with a free
// one derived from the receipt's moment.
bool TOutSaleF::payByCard(TakeAwaySale sale)
{
    for (TakeAwayLine &l : sale.lines)
        l.received = l.receivable;
    sale.receipt =
        freeTakeAwayReceiptNumber(ctx_.db, sale.operatorId, receiptMoment(sale.receipt, ctx_.clock.now()));
    // The card payment window writes the lines inside its payment; the card number is the
    // one it read, taken from the window when the lines are written.
    TSwipCardF *window = nullptr;
    // The writeSale callback holds the window pointer by reference. It is set just after the
    // payment window is built, so when exec calls writeSale the callback reads the card from that
    // window. The sale is copied into the callback.
    CardPaymentRequest order;
    order.total = takeAwayTotal(sale.lines);
    order.reference = sale.receipt;
    order.operatorName = sale.operatorName;
    const Clock &clock = ctx_.clock;
    order.writeSale = [&window, &clock, sale](Db &d) {
        return writeTakeAwaySale(d, clock, sale, window ? window->card() : QString());
    };
    TSwipCardF payment(ctx_, order, this);
    window = &payment;
    // A refused or failed card payment returns false and keeps the lines, so the user can try
    // again or pay cash.
    if (payment.exec() != QDialog::Accepted || !payment.outcome().ok)
        return false;
    TakeAwayOutcome out;
    out.ok = true;
    out.receipt = sale.receipt;
    out.total = order.total;
    out.paid = order.total;
    out.card = payment.card();
    out.balanceBefore = payment.outcome().balanceBefore;
    out.balanceAfter = payment.outcome().balanceAfter;
    afterCheckout(out);
    return true;
}

// Printing is offered only when the session enables receipts. A failed print only warns, because
// the sale is already written. After that the form is reset for a new receipt and listeners are
// told through the notifier and salesChanged.
void TOutSaleF::afterCheckout(const TakeAwayOutcome &out)
{
    if (isYes(ctx_.session.printReceipt) && ask(this, takeawaymsg::PrintQuestion)) {
        const auto text = storedTakeAwayReceipt(ctx_.db, out.receipt, ctx_.venue);
        QString error;
        if (text && printer_ && !printer_(*text, kTakeAwayReceiptTitle, &error))
            warn(this, error);
    }
    ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("外卖"));
    lines_.clear();
    showLines();
    clearFields();
    newReceiptNumber();
    refreshRecords();
    Q_EMIT salesChanged();
    goods_->setFocus();
}

// Drops the entered lines without writing anything, then starts a fresh receipt number.
void TOutSaleF::nextReceipt()
{
    lines_.clear();
    showLines();
    clearFields();
    newReceiptNumber();
    goods_->setFocus();
}

// The caption total is computed for the same shift period that the visible list uses.
void TOutSaleF::refreshRecords()
{
    const bool backs = onlyReturns_->isChecked();
    recordPages_->setCurrentWidget(backs ? returns_ : sales_);
    const QDateTime now = ctx_.clock.now();
    const QDateTime from = takeAwayPeriodStart(ctx_.db, ctx_.session.operatorName, ctx_.session.station, now);
    if (backs) {
        returns_->refresh();
        recordCaption_->setText(QStringLiteral("外卖退货记录列表_合计退还金额: ") +
                                moneyText(takeAwayReturnTotal(ctx_.db, ctx_.session.operatorName, from, now)) +
                                QStringLiteral(" 元"));
    } else {
        sales_->refresh();
        recordCaption_->setText(QStringLiteral("外卖记录列表_合计金额: ") +
                                moneyText(takeAwayListTotal(ctx_.db, from, now)) + QStringLiteral(" 元"));
    }
}

// The receipt to reprint is whatever is in the filter box. It must exist in storage, and the user
// is asked before printing.
void TOutSaleF::reprint()
{
    const QString receipt = filterReceipt_->text().trimmed();
    if (receipt.isEmpty()) {
        warn(this, takeawaymsg::ReprintNoNumber);
        return;
    }
    const auto text = storedTakeAwayReceipt(ctx_.db, receipt, ctx_.venue);
    if (!text) {
        warn(this, takeawaymsg::UnknownReceipt);
        return;
    }
    if (!ask(this, reprintQuestion(receipt)))
        return;
    QString error;
    if (printer_ && !printer_(*text, kTakeAwayReceiptTitle, &error))
        warn(this, error);
}

// Copying the row's receipt into the filter box also refilters the list through its textChanged
// connection, and then reprint reads that box.
void TOutSaleF::reprintRow()
{
    const QVariant key = sales_->currentKey();
    if (!key.isValid()) {
        warn(this, takeawaymsg::ReprintNoNumber);
        return;
    }
    if (const auto line = takeAwaySaleLine(ctx_.db, key.toLongLong()))
        filterReceipt_->setText(line->receipt);
    reprint();
}

// Returns are opened only from the sales page. The line must still be within the return time and
// pass authorisation. The records are refreshed whether or not the return is saved.
void TOutSaleF::openReturn(const QVariant &lineKey)
{
    if (onlyReturns_->isChecked() || !lineKey.isValid())
        return;
    const auto line = takeAwaySaleLine(ctx_.db, lineKey.toLongLong());
    if (!line)
        return;
    if (!returnInTime(line->soldAt, ctx_.clock.now())) {
        warn(this, takeawaymsg::TooLate);
        return;
    }
    if (!authorise(this, ctx_.db, ctx_.clock, ctx_.session, QString(), AuthKind::TakeAwayReturn))
        return;
    TOutSaleBackF back(ctx_, *line, true, this);
    if (back.exec() == QDialog::Accepted) {
        ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("外卖退货"));
        Q_EMIT salesChanged();
    }
    refreshRecords();
}

// The signal blocker stops clear and addItems from triggering reloadOrders on each change; one
// reload runs at the end. If the previous waiter is gone, findText gives -1 and qMax falls back to
// the first entry.
void TOutSaleF::reloadWaiters()
{
    const QString chosen = waiter_->currentText();
    const QSignalBlocker quiet(waiter_);
    waiter_->clear();
    waiter_->addItems(stationOrderWaiters(ctx_.db, ctx_.session.stockBarCounter));
    waiter_->setCurrentIndex(qMax(0, waiter_->findText(chosen)));
    reloadOrders();
}

void TOutSaleF::reloadOrders()
{
    orders_->setRowCount(0);
    // The order's amount is stored as the key on column 0, where chargeCurrentOrder reads it for
    // the confirmation.
    for (const StationOrder &o : stationOrders(ctx_.db, ctx_.session.stockBarCounter, waiter_->currentText())) {
        const int row = orders_->rowCount();
        orders_->insertRow(row);
        setCell(orders_, row, 0, o.receipt, o.amount);
        setCell(orders_, row, 1, num(o.count));
        setCell(orders_, row, 2, moneyText(o.amount));
        setCell(orders_, row, 3, o.orderedBy);
        setCell(orders_, row, 4, o.commissionPerson);
    }
    orders_->resizeColumnsToContents();
    // Without a waiter chosen the details show every waiting line.
    orderLines_->setRowCount(0);
    if (waiter_->currentText().isEmpty())
        showOrderLines();
}

// With a waiter chosen but no order selected, it returns and leaves the details empty, since
// reloadOrders already cleared them.
void TOutSaleF::showOrderLines()
{
    const int row = orders_->currentRow();
    const QString receipt = row >= 0 && orders_->item(row, 0) ? orders_->item(row, 0)->text() : QString();
    if (receipt.isEmpty() && !waiter_->currentText().isEmpty())
        return;
    orderLines_->setRowCount(0);
    for (const StationOrderLine &l : stationOrderLines(ctx_.db, ctx_.session.stockBarCounter, receipt)) {
        const int r = orderLines_->rowCount();
        orderLines_->insertRow(r);
        setCell(orderLines_, r, 0, l.receipt, l.id);
        setCell(orderLines_, r, 1, l.goods);
        setCell(orderLines_, r, 2, num(l.count));
        setCell(orderLines_, r, 3, moneyText(l.price));
        setCell(orderLines_, r, 4, l.orderedBy);
        setCell(orderLines_, r, 5, l.commissionPerson);
        setCell(orderLines_, r, 6, l.time);
        setCell(orderLines_, r, 7, l.chargedAt);
    }
    orderLines_->resizeColumnsToContents();
}

// reloadWaiters runs before the outcome is checked, so the orders list is refreshed whether the
// charge succeeds or fails.
void TOutSaleF::chargeCurrentOrder()
{
    const int row = orders_->currentRow();
    if (row < 0 || !orders_->item(row, 0))
        return;
    const QString receipt = orders_->item(row, 0)->text();
    const double amount = orders_->item(row, 0)->data(kKeyRole).toDouble();
    if (!ask(this, chargeQuestion(receipt, amount)))
        return;
    const ChargeOutcome out = chargeStationOrder(ctx_.db, ctx_.clock, receipt, ctx_.session.stockBarCounter,
                                                 ctx_.session.operatorName, zeroStockAllowed());
    reloadWaiters();
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("外卖收费"));
    Q_EMIT salesChanged();
    refreshRecords();
    inform(this, out.message);
}

// The status-bar text is built from the operator's sums over the current shift period.
QString TOutSaleF::statusText() const
{
    const QDateTime now = ctx_.clock.now();
    return takeAwayStatusText(
        takeAwaySums(ctx_.db, ctx_.session.operatorName,
                     takeAwayPeriodStart(ctx_.db, ctx_.session.operatorName, ctx_.session.station, now), now));
}

// Every way of closing goes through done, including save, close buttons and Escape. So the panel
// always gets fresh sums when the window closes.
void TOutSaleF::done(int result)
{
    Q_EMIT statusChanged(statusText());
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------
// The return

TOutSaleBackF::TOutSaleBackF(DeskContext &context, const TakeAwaySaleLine &line, bool authorised, QWidget *parent)
    : QDialog(parent), ctx_(context), line_(line), authorised_(authorised)
{
    setObjectName(QStringLiteral("TOutSaleBackF"));
    setWindowTitle(QStringLiteral("外卖退货"));
    // Builds a read-only box for each sold-line detail the return shows.
    auto shown = [this](const QString &name, const QString &text) {
        QLineEdit *box = makeEdit(this, name, QString(), 60);
        box->setText(text);
        box->setReadOnly(true);
        return box;
    };
    QLineEdit *receipt = shown(QStringLiteral("Edt_id"), line_.receipt);
    QLineEdit *goods = shown(QStringLiteral("Edt_gn"), line_.goods);
    QLineEdit *sold = shown(QStringLiteral("Edt_SL"), num(line_.count));
    QLineEdit *price = shown(QStringLiteral("Edt_Price"), moneyText(line_.price));
    QLineEdit *time = shown(QStringLiteral("Edt_Time"), dateTimeText(line_.soldAt));
    count_ = makeNumberEdit(this, QStringLiteral("edt_ths"), QStringLiteral("退货数量"), 10);
    refund_ = makeEdit(this, QStringLiteral("Edt_Ytje"), QStringLiteral("应退金额"), 14);
    refund_->setReadOnly(true);
    reason_ = new QPlainTextEdit(this);
    reason_->setObjectName(QStringLiteral("Memo_Reason"));
    reason_->setMaximumHeight(90);
    auto *more = new QToolButton(this);
    more->setObjectName(QStringLiteral("Btn_Reasons"));
    more->setText(QStringLiteral("..."));
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    // Each preset reason is appended as a new line, so several reasons can be combined.
    for (const QString &r : reasons())
        menu->addAction(r, this, [this, r] { appendReason(r); });
    more->setMenu(menu);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("外卖小票号："), receipt);
    form->addRow(QStringLiteral("退货商品："), goods);
    form->addRow(QStringLiteral("销售数量："), sold);
    form->addRow(QStringLiteral("销售单价："), price);
    form->addRow(QStringLiteral("销售时间："), time);
    form->addRow(QStringLiteral("退货数量："), count_);
    form->addRow(QStringLiteral("应退金额："), refund_);
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(reason_, 1);
    reasonRow->addWidget(more, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("退货原因："), reasonRow);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("保存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关闭"));
    connect(save, &QPushButton::clicked, this, &TOutSaleBackF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({save, close}));

    // Connecting before setting the text makes the initial full count run countChanged, which
    // fills the refund.
    connect(count_, &QLineEdit::textChanged, this, &TOutSaleBackF::countChanged);
    count_->setText(num(line_.count));
    installFormBehaviour(this);
    count_->setFocus();
    count_->selectAll();
}

QStringList TOutSaleBackF::reasons()
{
    return {QStringLiteral("数量录入错误"), QStringLiteral("错点了商品"), QStringLiteral("不是客人想要的商品"),
            QStringLiteral("商品质量问题"), QStringLiteral("无原因")};
}

void TOutSaleBackF::appendReason(const QString &text)
{
    reason_->appendPlainText(text);
}

// The signal blocker stops the reset text from calling this method again. Example: with 3 sold,
// typing 5 resets the count to 3 and the refund is worked out for 3.
void TOutSaleBackF::countChanged()
{
    // Capped at the sold quantity while typed.
    if (valueOf(count_) > line_.count) {
        const QSignalBlocker quiet(count_);
        count_->setText(num(line_.count));
    }
    refund_->setText(moneyText(takeAwayRefund(line_, valueOf(count_), ctx_.session.moneyDecimals)));
}

// The count is checked again before saving. The user confirms, and the request carries the
// session's role, bar and authorisation for returnTakeAway.
void TOutSaleBackF::save()
{
    const double n = valueOf(count_);
    if (n > line_.count) {
        warn(this, takeawaymsg::ReturnTooMany);
        return;
    }
    if (!ask(this, takeawaymsg::ReturnQuestion))
        return;
    TakeAwayReturnRequest r;
    r.lineId = line_.id;
    r.count = n;
    r.reason = reason_->toPlainText().trimmed();
    r.operatorName = ctx_.session.operatorName;
    r.station = ctx_.session.station;
    r.bar = ctx_.session.stockBarCounter;
    r.authorised = authorised_;
    r.role = ctx_.session.role;
    r.moneyDecimals = ctx_.session.moneyDecimals;
    const TakeAwayReturnOutcome out = returnTakeAway(ctx_.db, ctx_.clock, r);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    inform(this, out.message);
    accept();
}

} // namespace lanvira::ui
