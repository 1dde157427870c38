// The consumption panel.
#include "orders/consumptionpanel.h"

#include "access/authorisedialog.h"
#include "billing/feeclasses.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "goods/goodsoutcome.h"
#include "orders/orderdialogs.h"
#include "tables/board.h"
#include "tables/mainform.h"
#include "tables/tableboard.h"
#include "tables/tablestate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// followBoard counts a table as running only when its state text equals one of these two strings.
const QString kInUse = QStringLiteral("使用中");
const QString kPaused = QStringLiteral("暂停中");
// These default captions return whenever no running table is shown. While a table runs, the first
// two tabs get table-specific captions.
const QString kDetailCaption = QStringLiteral("已消费项目明细");
const QString kMergedCaption = QStringLiteral("已消费项目合并(按商品名)");
const QString kOverviewCaption = QStringLiteral("桌台概况");
// The same role holds the goods name in the goods list and an index into lines_ in the detail
// list.
constexpr int kIdRole = Qt::UserRole;

// Each list is a flat, read-only tree with no expand decoration, in which a click selects the
// whole row.
QTreeWidget *makeList(QWidget *parent, const QString &name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    return list;
}

// Enter on the goods list orders, as a double-click does.
class EnterKey : public QObject {
public:
    EnterKey(QObject *parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}

protected:
    // The filter is installed on the view it watches. It consumes both Return and the keypad Enter
    // and runs the callback, so the view never sees those keys. Every other event falls through to
    // the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                run_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> run_;
};

QString quoted(const QString &text)
{
    // The result is used to set goods names off in the confirmation questions.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

TConsumptionPanel::TConsumptionPanel(DeskContext &context, TMainForm &window, QWidget *parent)
    : QWidget(parent), ctx_(context), window_(window)
{
    setObjectName(QStringLiteral("ConsumptionPanel"));
    caption_ = new QLabel(kConsumptionCaption, this);
    caption_->setObjectName(QStringLiteral("ConsumptionCaption"));
    body_ = new QWidget(this);
    auto *split = new QSplitter(Qt::Horizontal, body_);
    split->setObjectName(QStringLiteral("Splitter_Consumption"));
    auto *left = new QWidget(split);
    auto *right = new QWidget(split);
    buildGoodsSide(left);
    buildPages(right);
    // The goods side takes two parts and the pages take three parts of extra width.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(split);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption_);
    // The body gets all extra height; the caption keeps its own height.
    layout->addWidget(body_, 1);

    // The batch dialog is parented to the main window. The first callback supplies the request, or
    // nothing when no table is running. The second callback refreshes after a batch order.
    batch_ = new TPLCusmerF(
        ctx_,
        [this]() -> std::optional<OrderRequest> {
            // The table selected when "消费" is pressed.
            followBoard();
            if (refuseWithoutRunningTable())
                return std::nullopt;
            // The request carries no goods name. A goods preset reaches the batch dialog
            // separately through setGoods in openBatch.
            return orderRequest(QString());
        },
        [this] { afterChange(QStringLiteral("批量消费")); }, &window_);
    // The panel starts collapsed, showing only its caption, until followBoard finds a running
    // table.
    setExpanded(false);
}

TConsumptionPanel::~TConsumptionPanel() = default;

void TConsumptionPanel::buildGoodsSide(QWidget *side)
{
    tabs_ = new QTabBar(side);
    tabs_->setObjectName(QStringLiteral("BSTC"));
    tabs_->setExpanding(false);
    // fillTabs blocks this signal while it rebuilds the tabs and then fills the goods list once
    // itself.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { fillGoods(); });

    goods_ = makeList(side, QStringLiteral("BSLV_Consumers"),
                      {QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("计量单元"),
                       QStringLiteral("价格"), QStringLiteral("外卖价格"), QStringLiteral("计费模式"),
                       QStringLiteral("提成角色"), QStringLiteral("提成人"), QStringLiteral("是否为套餐")});
    goods_->setSelectionMode(QAbstractItemView::SingleSelection);
    goods_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(goods_, &QTreeWidget::itemDoubleClicked, this, [this] { orderCurrentGoods(); });
    // The filter is parented to the list, so it is deleted with it.
    goods_->installEventFilter(new EnterKey(goods_, [this] { orderCurrentGoods(); }));

    goodsIcons_ = new QListWidget(side);
    goodsIcons_->setObjectName(QStringLiteral("BSLV_ConsumersIcons"));
    goodsIcons_->setViewMode(QListView::IconMode);
    goodsIcons_->setResizeMode(QListView::Adjust);
    goodsIcons_->setMovement(QListView::Static);
    goodsIcons_->setIconSize(QSize(32, 32));
    goodsIcons_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The icon view picks the same row of the list.
    connect(goodsIcons_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < goods_->topLevelItemCount())
            goods_->setCurrentItem(goods_->topLevelItem(row));
    });
    connect(goodsIcons_, &QListWidget::itemDoubleClicked, this, [this] { orderCurrentGoods(); });
    goodsIcons_->installEventFilter(new EnterKey(goodsIcons_, [this] { orderCurrentGoods(); }));

    goodsViews_ = new QStackedWidget(side);
    // The list is page 0 and the icon view is page 1. The view actions below switch between them
    // by these indices.
    goodsViews_->addWidget(goods_);
    goodsViews_->addWidget(goodsIcons_);

    goodsMenu_ = new QMenu(this);
    goodsMenu_->setObjectName(QStringLiteral("BSPM1"));
    // A QActionGroup is exclusive by default, so only one view entry is ever checked.
    auto *views = new QActionGroup(this);
    for (const QString &entry : {consumemenu::ListView, consumemenu::IconView}) {
        QAction *a = goodsMenu_->addAction(entry);
        a->setObjectName(entry);
        a->setCheckable(true);
        // The list entry starts checked, matching the stacked widget's initial page 0.
        a->setChecked(entry == consumemenu::ListView);
        views->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, entry] { goodsViews_->setCurrentIndex(entry == consumemenu::ListView ? 0 : 1); });
        // actions_ holds every menu action so that action() can find it by object name, which is
        // set to the entry text.
        actions_ << a;
    }
    goodsMenu_->addSeparator();
    QAction *batch = goodsMenu_->addAction(consumemenu::Batch);
    batch->setObjectName(consumemenu::Batch);
    connect(batch, &QAction::triggered, this, &TConsumptionPanel::openBatch);
    actions_ << batch;
    // For item views, customContextMenuRequested gives the position in viewport coordinates, so
    // each popup maps from its own view's viewport. The menu is updated before every popup.
    auto popup = [this](QWidget *view) {
        return [this, view](const QPoint &at) {
            updateGoodsMenu();
            goodsMenu_->popup(view->mapToGlobal(at));
        };
    };
    connect(goods_, &QWidget::customContextMenuRequested, this, popup(goods_->viewport()));
    connect(goodsIcons_, &QWidget::customContextMenuRequested, this, popup(goodsIcons_->viewport()));

    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(goodsViews_, 1);
}

void TConsumptionPanel::buildPages(QWidget *side)
{
    pages_ = new QTabWidget(side);
    pages_->setObjectName(QStringLiteral("bsSkinPageControl1"));
    detail_ = makeList(pages_, QStringLiteral("BSLV_TableConsumerDetail"),
                       {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("费用"),
                        QStringLiteral("消费时间"), QStringLiteral("项目类别"), QStringLiteral("单项消费状态"),
                        QStringLiteral("提成金额"), QStringLiteral("提成人")});
    // Extended selection lets commission be set on several lines at once. The other detail
    // commands act only on the first selected line.
    detail_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    detail_->setToolTip(QStringLiteral("已消费项目列表，右键可设置提成人。"));
    detail_->setContextMenuPolicy(Qt::CustomContextMenu);
    merged_ = makeList(pages_, QStringLiteral("BSLV_TableConsumerDetail2"),
                       {QStringLiteral("项目类别"), QStringLiteral("商品名称"), QStringLiteral("数量")});
    overview_ = makeList(pages_, QStringLiteral("Bslv_GK"), {QStringLiteral("项目名称"), QStringLiteral("项目值")});
    pages_->addTab(detail_, kDetailCaption);
    pages_->addTab(merged_, kMergedCaption);
    pages_->addTab(overview_, kOverviewCaption);
    // A page is filled only when a board row is selected. fillPage also returns early while the
    // panel is collapsed.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // Choosing a page without a board row: the warning, and the panel closes.
        if (window_.board()->selectedTable().isEmpty()) {
            warn(&window_, ordermsg::NoTableChosen);
            setExpanded(false);
            return;
        }
        fillPage(page);
    });

    detailMenu_ = new QMenu(this);
    detailMenu_->setObjectName(QStringLiteral("BSPM3"));
    // Each entry pairs its menu text with the member it runs. Refresh simply reruns fillDetail.
    const std::pair<QString, void (TConsumptionPanel::*)()> entries[] = {
        {consumemenu::EndService, &TConsumptionPanel::endService},
        {consumemenu::Return, &TConsumptionPanel::returnGoods},
        {consumemenu::Commission, &TConsumptionPanel::setCommission},
        {consumemenu::Refresh, &TConsumptionPanel::fillDetail}};
    for (const auto &[entry, run] : entries) {
        QAction *a = detailMenu_->addAction(entry);
        a->setObjectName(entry);
        connect(a, &QAction::triggered, this, run);
        actions_ << a;
    }
    connect(detail_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateDetailMenu();
        detailMenu_->popup(detail_->viewport()->mapToGlobal(at));
    });

    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

QAction *TConsumptionPanel::action(const QString &entry) const
{
    // The search is linear over actions_ and returns null when no action matches. The menu
    // updaters dereference the result directly, so any name they pass must have been added here.
    for (QAction *a : actions_)
        if (a->objectName() == entry)
            return a;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Following the board

void TConsumptionPanel::followBoard()
{
    // A desk without the board (a storekeeper's) has nothing to show here.
    setVisible(window_.boardShown());
    const BoardRow *row = window_.board()->selectedRow();
    current_ = window_.currentObject();
    // A row counts as running only if it exists, has a play, and its state text is one of the two
    // running states.
    const bool running = row && row->hasPlay && (current_.stateText == kInUse || current_.stateText == kPaused);
    if (!running) {
        // Clearing the remembered table and play makes the next running table count as a change,
        // so its goods tabs are rebuilt.
        shownTable_.clear();
        shownPlay_.clear();
        lines_.clear();
        detail_->clear();
        merged_->clear();
        overview_->clear();
        pages_->setTabText(0, kDetailCaption);
        pages_->setTabText(1, kMergedCaption);
        setExpanded(false);
        return;
    }
    pages_->setTabText(0, current_.tableName + QStringLiteral(" 已消费项目明细(下表显示费用按默认价格显示)"));
    pages_->setTabText(1, current_.tableName + QStringLiteral(" 已消费项目合并(按商品名称)"));
    // The goods tabs are rebuilt only when the table, the play or the table class changes.
    // Otherwise they are kept, so the operator's chosen tab survives each refresh.
    const bool otherTable = current_.tableName != shownTable_ || current_.playId != shownPlay_;
    if (otherTable || current_.tableClass != shownClass_) {
        shownTable_ = current_.tableName;
        shownPlay_ = current_.playId;
        shownClass_ = current_.tableClass;
        fillTabs();
    }
    setExpanded(true);
    // The current page is refilled on every call, even when nothing changed.
    fillPage(pages_->currentIndex());
}

void TConsumptionPanel::setExpanded(bool expanded)
{
    const bool changed = expanded != expanded_;
    expanded_ = expanded;
    body_->setVisible(expanded);
    // Collapsed, the panel's height is capped at the caption's size hint, so only the caption
    // stays visible.
    setMaximumHeight(expanded ? QWIDGETSIZE_MAX : caption_->sizeHint().height());
    // The splitter is resized only at the moment the panel expands, so sizes the operator drags to
    // later are kept.
    if (!changed || !expanded)
        return;
    if (auto *split = qobject_cast<QSplitter *>(parentWidget())) {
        const int total = split->height();
        const int index = split->indexOf(this);
        // This applies only when the panel is the second widget of a splitter with some height.
        // The split gives three fifths above, and the rounding remainder goes to the panel: a
        // total of 501 gives 300 above and 201 to the panel.
        if (index == 1 && total > 0)
            split->setSizes({total * 3 / 5, total - total * 3 / 5});
    }
}

void TConsumptionPanel::fillTabs()
{
    // The blocker stops each removal and insertion from emitting currentChanged. fillGoods is
    // called once at the end instead.
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    // On a database error the warning is shown and the tabs added so far remain.
    try {
        for (const QString &tab : orderTabs(ctx_.db, current_.tableClass))
            tabs_->addTab(tab);
    } catch (const DbError &e) {
        warn(&window_, e.message());
    }
    // The goods fee class tab is chosen when present; if it appears twice, the later one wins.
    // Otherwise the first tab is chosen, and with no tabs the index stays -1.
    int goodsTab = 0;
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == kGoodsFeeClass)
            goodsTab = i;
    tabs_->setCurrentIndex(goodsTab);
    // Built while the panel may be collapsed: the bar keeps the height of its tabs.
    tabs_->setMinimumHeight(tabs_->count() > 0 ? tabs_->sizeHint().height() : 0);
    fillGoods();
}

void TConsumptionPanel::fillGoods()
{
    goods_->clear();
    goodsIcons_->clear();
    // With no current tab, both goods views stay empty.
    if (tabs_->currentIndex() < 0)
        return;
    try {
        const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const OrderGoods &g : orderGoods(ctx_.db, tabs_->tabText(tabs_->currentIndex()))) {
            auto *item = new QTreeWidgetItem(
                goods_, {g.name, g.unit, goods::numberText(g.countUnit), goods::numberText(g.price),
                         goods::numberText(g.takeAwayPrice), g.feeTypeText(), g.role, g.person, g.bundleText()});
            // The stored name is what orderCurrentGoods sends in the order request.
            item->setData(0, kIdRole, g.name);
            // Icons are added in the same order as the rows, which the row sync from the icon view
            // relies on.
            goodsIcons_->addItem(new QListWidgetItem(icon, g.name));
        }
    } catch (const DbError &e) {
        warn(&window_, e.message());
    }
}

void TConsumptionPanel::fillPage(int page)
{
    // A collapsed panel fills nothing. Page 0 is the detail, page 1 the merged list, and any other
    // index, including -1, the overview.
    if (!expanded_)
        return;
    if (page == 0)
        fillDetail();
    else if (page == 1)
        fillMerged();
    else
        fillOverview();
}

void TConsumptionPanel::fillDetail()
{
    // With no play shown, the detail list is left as it is.
    if (shownPlay_.isEmpty())
        return;
    // The lines chosen stay chosen across a refill.
    QSet<qint64> chosen;
    for (const DetailLine &l : selectedLines())
        chosen.insert(l.id);
    detail_->clear();
    lines_.clear();
    try {
        const auto tariff = ctx_.tariff.get(ctx_.db);
        const DetailList list =
            lanvira::detailList(ctx_.db, *tariff, {shownPlay_, current_.chargePlan, civilSeconds(ctx_.clock.now())});
        lines_ = list.lines;
    } catch (const DbError &e) {
        warn(&window_, e.message());
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        const DetailLine &l = lines_[i];
        auto *item = new QTreeWidgetItem(
            detail_, {l.goods, goods::numberText(l.count), goods::numberText(l.fee), l.orderedAt, l.className,
                      lineStateText(l.state), l.commission ? goods::numberText(*l.commission) : QString(),
                      l.carried ? QString() : l.person});
        // The row stores its index in lines_, not the line id. selectedLines maps rows back
        // through it, so those indices are valid only until the next fill.
        item->setData(0, kIdRole, qulonglong(i));
        if (chosen.contains(l.id))
            item->setSelected(true);
    }
}

void TConsumptionPanel::fillMerged()
{
    // Rows come straight from mergedList for the shown play; nothing else is kept.
    merged_->clear();
    try {
        for (const MergedLine &m : lanvira::mergedList(ctx_.db, shownPlay_))
            new QTreeWidgetItem(merged_, {m.className, m.goods, goods::numberText(m.count)});
    } catch (const DbError &e) {
        warn(&window_, e.message());
    }
}

void TConsumptionPanel::fillOverview()
{
    overview_->clear();
    // The overview reads the board's selected row directly, not the remembered play.
    const BoardRow *row = window_.board()->selectedRow();
    if (!row)
        return;
    OverviewInput in;
    in.table = row->tableName;
    in.tableClass = row->tableClass;
    in.memberCard = row->memberCard;
    in.startTime = row->startTime;
    in.playedTime = row->playedTimeText();
    // The fees are copied only when the row has no price error. Otherwise the input keeps its
    // default fee values.
    if (row->priceError.isEmpty()) {
        in.baseFee = row->baseFee;
        in.goodsFee = row->goodsFee;
        in.servicesFee = row->servicesFee;
        in.rentFee = row->rentFee;
        in.total = row->total;
    }
    for (const auto &[caption, value] : overviewRows(in))
        new QTreeWidgetItem(overview_, {caption, value});
}

// ---------------------------------------------------------------------------------------
// Commands

bool TConsumptionPanel::refuseWithoutRunningTable()
{
    // The checks are ordered: first a board selection, then a running play seen by the last
    // followBoard. A true result means a warning was shown and the caller must stop.
    if (window_.board()->selectedTable().isEmpty()) {
        warn(&window_, ordermsg::NoTableChosen);
        return true;
    }
    if (shownPlay_.isEmpty()) {
        warn(&window_, ordermsg::TableNotOpen);
        return true;
    }
    return false;
}

OrderRequest TConsumptionPanel::orderRequest(const QString &goods) const
{
    // The request is a snapshot of the shown table and play, the current goods tab and the
    // operator's session rights. isYes turns the session's flag values into booleans.
    const OperatorSession &s = ctx_.session;
    OrderRequest r;
    r.playId = shownPlay_;
    r.table = shownTable_;
    r.goods = goods;
    // With no current tab, the request carries an empty tab name.
    r.tab = tabs_->currentIndex() >= 0 ? tabs_->tabText(tabs_->currentIndex()) : QString();
    r.operatorName = s.operatorName;
    r.permittedItems = window_.permittedItems();
    r.operateOthersTables = s.operateOthersTables;
    r.bar = s.stockBarCounter;
    r.station = s.station;
    r.zeroStockAllowed = isYes(s.zeroStockSale);
    r.cashierMaySell = isYes(s.cashierSellsGoods);
    r.depositTablesMayOrder = isYes(s.depositTablesMayOrder);
    return r;
}

void TConsumptionPanel::orderCurrentGoods()
{
    QTreeWidgetItem *item = goods_->currentItem();
    if (!item)
        return;
    // followBoard runs first, so the remembered play matches the board's current selection before
    // the check.
    followBoard();
    if (refuseWithoutRunningTable())
        return;
    const OrderOutcome out = orderItem(ctx_.db, ctx_.clock, orderRequest(item->data(0, kIdRole).toString()));
    if (!out.ok) {
        warn(&window_, out.message);
        return;
    }
    afterChange(QStringLiteral("点单"));
    // The detail page is shown after an order. afterChange has already refilled the page that was
    // current through followBoard.
    pages_->setCurrentIndex(0);
}

void TConsumptionPanel::openBatch()
{
    // Unlike ordering, this does not call followBoard first. The check uses the play remembered
    // from the last follow.
    if (refuseWithoutRunningTable())
        return;
    const OperatorSession &s = ctx_.session;
    if (!isYes(s.cashierSellsGoods)) {
        warn(&window_, ordermsg::BatchNoSellRight);
        return;
    }
    // Column 8 is the bundle column. A current item marked True is refused; any other item is
    // preset into the batch dialog. With no current item the dialog starts without a preset.
    if (QTreeWidgetItem *item = goods_->currentItem()) {
        if (item->text(8) == QStringLiteral("True")) {
            warn(&window_, ordermsg::BatchBundle);
            return;
        }
        batch_->setGoods(item->data(0, kIdRole).toString());
    }
    // The hand-over guard and the bill are checked again when the line is put on.
    batch_->start();
}

std::vector<DetailLine> TConsumptionPanel::selectedLines() const
{
    // Lines come out in row order. A row whose stored index is outside lines_ is skipped.
    std::vector<DetailLine> out;
    for (int i = 0; i < detail_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = detail_->topLevelItem(i);
        const size_t index = item->data(0, kIdRole).toULongLong();
        if (item->isSelected() && index < lines_.size())
            out.push_back(lines_[index]);
    }
    return out;
}

void TConsumptionPanel::updateGoodsMenu()
{
    // Batch ordering is offered only while the goods fee class tab is current.
    const bool goodsTab =
        tabs_->currentIndex() >= 0 && tabs_->tabText(tabs_->currentIndex()) == kGoodsFeeClass;
    action(consumemenu::Batch)->setEnabled(goodsTab);
}

void TConsumptionPanel::updateDetailMenu()
{
    const std::vector<DetailLine> chosen = selectedLines();
    bool end = false;
    bool back = false;
    // Only the first selected line decides, and a carried line disables both commands. A services
    // line may be ended and returned, a goods line only returned, and a line already ended cannot
    // be ended again.
    if (!chosen.empty() && !chosen.front().carried) {
        const DetailLine &l = chosen.front();
        if (l.className == kServicesFeeClass)
            end = back = true;
        else if (l.className == kGoodsFeeClass)
            back = true;
        if (l.state == kLineEnded)
            end = false;
    }
    action(consumemenu::EndService)->setEnabled(end);
    action(consumemenu::Return)->setEnabled(back);
    // Commission is offered for any selection, and Refresh always.
    action(consumemenu::Commission)->setEnabled(!chosen.empty());
    action(consumemenu::Refresh)->setEnabled(true);
}

void TConsumptionPanel::endService()
{
    const std::vector<DetailLine> chosen = selectedLines();
    if (chosen.empty() || refuseWithoutRunningTable())
        return;
    const DetailLine &line = chosen.front();
    // Only lines whose feeType is 2 pass. Any other line gets the OnlyTimed warning.
    if (line.feeType != 2) {
        warn(&window_, ordermsg::OnlyTimed);
        return;
    }
    if (!ask(&window_, QStringLiteral("您是否真的要结束服务 ") + shownTable_ + QStringLiteral(" 点的 ") +
                           quoted(line.goods) + QStringLiteral("  ？")))
        return;
    // The fee it has run up at this moment, as the pricing gives it.
    double fee = line.fee;
    try {
        const auto tariff = ctx_.tariff.get(ctx_.db);
        const DetailList now =
            lanvira::detailList(ctx_.db, *tariff, {shownPlay_, current_.chargePlan, civilSeconds(ctx_.clock.now())});
        // The fee is reset to 0 and then taken from the repriced line with the same id, if it is
        // not carried. If that line no longer appears, the service is ended with a fee of 0.
        fee = 0;
        for (const DetailLine &l : now.lines)
            if (l.id == line.id && !l.carried)
                fee = l.fee;
    } catch (const DbError &e) {
        // A database error aborts the command, so no service is ended with a stale fee.
        warn(&window_, e.message());
        return;
    }
    const OrderOutcome out =
        lanvira::endService(ctx_.db, ctx_.clock, {shownPlay_, line.id, fee, ctx_.session.operatorName, ctx_.session.station});
    if (!out.ok) {
        warn(&window_, out.message);
        return;
    }
    inform(&window_, out.message);
    afterChange(QStringLiteral("结束服务"));
}

void TConsumptionPanel::returnGoods()
{
    const std::vector<DetailLine> chosen = selectedLines();
    if (chosen.empty() || refuseWithoutRunningTable())
        return;
    const DetailLine &line = chosen.front();
    // The return check runs before the authorisation prompt, so authorisation is never asked for a
    // line that cannot be returned.
    const ReturnCheck check = checkReturn(ctx_.db, ctx_.clock, shownPlay_, line.id);
    if (!check.ok) {
        warn(&window_, check.message);
        return;
    }
    // An authorisation of the TableSaleReturn kind is required before any return. Refusal ends the
    // command without a message here.
    if (!authorise(&window_, ctx_.db, ctx_.clock, ctx_.session, QString(), AuthKind::TableSaleReturn))
        return;
    // A bundle goes back whole without a question.
    if (!check.line.bundle && !ask(&window_, QStringLiteral("您是否真的要退掉 ") + shownTable_ +
                                                 QStringLiteral("点的  ") + quoted(line.goods) + QStringLiteral("  ？")))
        return;
    const OrderOutcome out =
        returnLine(ctx_.db, ctx_.clock, {shownPlay_, line.id, 0, ctx_.session.operatorName, ctx_.session.station});
    if (!out.ok) {
        warn(&window_, out.message);
        return;
    }
    inform(&window_, out.message);
    afterChange(QStringLiteral("退货"));
}

void TConsumptionPanel::setCommission()
{
    if (refuseWithoutRunningTable())
        return;
    std::vector<DetailLine> chosen;
    // Carried lines are left out, so the dialog can receive an empty list when only carried lines
    // are selected.
    for (const DetailLine &l : selectedLines())
        if (!l.carried)
            chosen.push_back(l);
    TTcSetF dialog(ctx_, shownTable_, shownPlay_, chosen, &window_);
    // Only an accepted dialog refreshes the detail list. Neither the board nor the notifier is
    // updated here.
    if (dialog.exec() == QDialog::Accepted)
        fillDetail();
}

void TConsumptionPanel::afterChange(const QString &notice)
{
    // The board (and through its notice the bar's pending list) follows; the board's
    // refresh brings the panel along.
    try {
        // The notifier is given the database and the notice text, such as the name of the command
        // just run.
        ctx_.notifier.tablesChanged(ctx_.db, notice);
    } catch (const DbError &) {
        // The board's own refresh below still shows the change here.
    }
    // The board is refreshed before followBoard, so the panel follows the board's updated row.
    window_.refreshBoard();
    followBoard();
}

} // namespace lanvira::ui
