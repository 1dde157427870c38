// The return history and the stock-return dialog.
#include "stock/returndialogs.h"

#include "common/clock.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"
#include "goods/goodsoutcome.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {

namespace {

// Each waiting return becomes an unchecked checkable item labelled number/goods/count/time; its id
// is kept under kReturnIdRole so putBack sends ids, not labels.
void fillChecks(QListWidget *list, const std::vector<WaitingReturn> &returns)
{
    // Clearing first also drops earlier ticks, so every refill starts with nothing ticked.
    list->clear();
    for (const WaitingReturn &r : returns) {
        auto *item = new QListWidgetItem(QStringList{r.number, r.goods, goods::numberText(r.count), r.time}.join(
                                             QLatin1Char('/')),
                                         list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kReturnIdRole, r.id);
    }
}

// Ids come back in list order, only for checked items; the list is empty when nothing is ticked.
QList<qint64> tickedIds(const QListWidget *list)
{
    QList<qint64> ids;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->data(kReturnIdRole).toLongLong();
    }
    return ids;
}

// Refills with a leading blank and keeps the previous choice if still listed; otherwise findText
// gives -1 and qMax makes it 0, the blank. For example, with "T3" chosen and a new list lacking
// it, the box ends on the blank.
void refill(QComboBox *box, const QStringList &items)
{
    const QString was = box->currentText();
    // Signals are blocked, so dependent boxes and lists do not follow by themselves; callers such
    // as reload() run the fill methods afterwards.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString());
    box->addItems(items);
    box->setCurrentIndex(qMax(0, box->findText(was)));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Stock-return dialog

TBackInputF::TBackInputF(ListContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TBackInputF"));
    setWindowTitle(QStringLiteral("退货入库商品信息"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl"));

    auto *tablePage = new QWidget(tabs_);
    station_ = makeCombo(tablePage, QStringLiteral("Cmb_Bar"), QStringLiteral("退货收银台"), false);
    table_ = makeCombo(tablePage, QStringLiteral("Cmb_Table"), QStringLiteral("退货桌台"), false);
    tableReturns_ = new QListWidget(tablePage);
    tableReturns_->setObjectName(QStringLiteral("Clb_TableReturns"));
    auto *tableForm = new QFormLayout(tablePage);
    tableForm->addRow(QStringLiteral("退货收银台："), station_);
    tableForm->addRow(QStringLiteral("退货桌台："), table_);
    tableForm->addRow(QStringLiteral("已退商品列表："), tableReturns_);
    // The table page is added first, so tab index 0 means table returns in putBack.
    tabs_->addTab(tablePage, QStringLiteral("台内退货入库信息："));

    auto *takeAwayPage = new QWidget(tabs_);
    receipt_ = makeCombo(takeAwayPage, QStringLiteral("Cmb_Receipt"), QStringLiteral("外卖小票"), false);
    takeAwayReturns_ = new QListWidget(takeAwayPage);
    takeAwayReturns_->setObjectName(QStringLiteral("Clb_TakeAwayReturns"));
    auto *takeAwayForm = new QFormLayout(takeAwayPage);
    takeAwayForm->addRow(QStringLiteral("外卖小票："), receipt_);
    takeAwayForm->addRow(QStringLiteral("已退商品列表："), takeAwayReturns_);
    tabs_->addTab(takeAwayPage, QStringLiteral("外卖退货入库"));

    auto *barLabel = new QLabel(QStringLiteral("入库吧台：") + operatorBar(ctx_), this);
    barLabel->setObjectName(QStringLiteral("Lbl_Bar"));
    auto *back = makeButton(this, QStringLiteral("Btn_Back"), QStringLiteral("退货"));
    auto *refresh = makeButton(this, QStringLiteral("Btn_Refresh"), QStringLiteral("刷新"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(barLabel);
    layout->addLayout(buttonRow({back, refresh, close}));
    connect(back, &QPushButton::clicked, this, &TBackInputF::putBack);
    connect(refresh, &QPushButton::clicked, this, &TBackInputF::reload);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // These connections cascade on user picks: a station change refills tables, which refills that
    // table's returns; refill() does not trigger them.
    connect(station_, &QComboBox::currentTextChanged, this, &TBackInputF::fillTables);
    connect(table_, &QComboBox::currentTextChanged, this, &TBackInputF::fillTableReturns);
    connect(receipt_, &QComboBox::currentTextChanged, this, &TBackInputF::fillTakeAwayReturns);
    reload();
    resize(560, 420);
}

void TBackInputF::reload()
{
    refill(station_, returnStations(ctx_.db));
    refill(receipt_, returnReceipts(ctx_.db));
    // Called directly because refill() blocked currentTextChanged on station_ and receipt_.
    fillTables();
    fillTakeAwayReturns();
}

void TBackInputF::fillTables()
{
    // With no station there are no tables to offer, so the box gets only its blank.
    refill(table_, station_->currentText().isEmpty() ? QStringList{} : returnTables(ctx_.db, station_->currentText()));
    // The table box kept or lost its choice silently, so its returns list is refreshed here.
    fillTableReturns();
}

void TBackInputF::fillTableReturns()
{
    // Table returns need both a station and a table; without either the list is emptied.
    if (station_->currentText().isEmpty() || table_->currentText().isEmpty())
        tableReturns_->clear();
    else
        fillChecks(tableReturns_, waitingTableReturns(ctx_.db, station_->currentText(), table_->currentText()));
}

void TBackInputF::fillTakeAwayReturns()
{
    if (receipt_->currentText().isEmpty())
        takeAwayReturns_->clear();
    else
        fillChecks(takeAwayReturns_, waitingTakeAwayReturns(ctx_.db, receipt_->currentText()));
}

void TBackInputF::putBack()
{
    PutBackRequest r;
    // All three selections go into the request whatever the tab; kind tells the service which
    // apply, and only the current tab's ticks are sent.
    r.kind = tabs_->currentIndex() == 0 ? IssueKind::Table : IssueKind::TakeAway;
    r.station = station_->currentText();
    r.table = table_->currentText();
    r.receipt = receipt_->currentText();
    r.ids = tickedIds(r.kind == IssueKind::Table ? tableReturns_ : takeAwayReturns_);
    r.bar = operatorBar(ctx_);
    r.operatorName = ctx_.session.operatorName;
    // r is captured by reference, so r.confirmed is set from the flag on every call runService
    // makes.
    const GoodsOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return putBackReturns(ctx_.db, ctx_.clock, r);
    });
    if (out.ok()) {
        // When these change, currentTextChanged empties the table box and both lists before
        // reload() fills stations and receipts again.
        station_->setCurrentIndex(0);
        receipt_->setCurrentIndex(0);
        reload();
    }
}

// ---------------------------------------------------------------------------------------
// Return history

namespace {

// Order must match ReturnFilter, since the combo's index is cast straight to it in the rows
// callback and in kindChanged.
const QStringList &returnKinds()
{
    static const QStringList kinds{QStringLiteral("未入库退货"), QStringLiteral("已入库退货"),
                                   QStringLiteral("台内已入库退货"), QStringLiteral("外卖已入库退货")};
    return kinds;
}

RecordList::Definition returnHistoryDefinition(const ListContext &ctx, TBackInputInfF *window)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TBackInputInfF");
    listDef.title = QStringLiteral("退货入库管理");
    listDef.exportTitle = QStringLiteral("退货入库清单");
    listDef.module = kReturnModule;
    listDef.addCaption = QStringLiteral("增加");
    listDef.actions = {RecordList::Add, RecordList::Delete, RecordList::Export};
    listDef.doubleClickModifies = false;
    // The rows callback reads window's kind box and range, set only after the RecordList base is
    // built, so the first load is the constructor's kindChanged().
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("消费小票号")},
                    {QStringLiteral("提成人")},
                    {QStringLiteral("退货商品")},
                    {QStringLiteral("退货数量"), Column::Number},
                    {QStringLiteral("退货时间"), Column::DateTime},
                    {QStringLiteral("退货入库时间"), Column::DateTime},
                    {QStringLiteral("退货人")},
                    {QStringLiteral("退货桌台")},
                    {QStringLiteral("退货原因")}};
    listDef.rows = [ctx, window] {
        QList<ListRow> rows;
        const DateTimeRange range = window->range();
        // An empty box gives index -1, clamped to 0, the first filter.
        const auto filter = static_cast<ReturnFilter>(qMax(0, window->kindBox()->currentIndex()));
        auto time = [](const QString &text) {
            return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        // Each key pairs the kind with the id as [kind, id], because deleteReturnRecord needs both
        // to find the record.
        for (const ReturnHistoryRow &r : returnHistory(ctx.db, range.fromText(), range.toText(), filter))
            rows << ListRow{QVariantList{int(r.kind), r.id},
                            {r.number, r.commissionPerson, r.goods, r.count, time(r.time), time(r.backTime),
                             r.operatorName, r.table, r.reason}};
        return rows;
    };
    // The key is ignored; each call opens a fresh stock-return dialog.
    listDef.edit = [ctx](QWidget *parent, const QVariant &) {
        TBackInputF dialog(ctx, parent);
        dialog.exec();
    };
    listDef.remove = [ctx](const QVariant &key, bool confirmed) {
        // Unpacks the [kind, id] key built in rows; value() yields 0 for a missing element.
        const QVariantList k = key.toList();
        return deleteReturnRecord(ctx.db, ctx.clock, static_cast<IssueKind>(k.value(0).toInt()),
                                  k.value(1).toLongLong(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TBackInputInfF::TBackInputInfF(ListContext context, QWidget *parent)
    : RecordList(context, returnHistoryDefinition(context, this), parent)
{
    auto *note = new QLabel(QStringLiteral("此功能只供吧台与收银台分开，且收银台发生退货时使用！"), this);
    note->setObjectName(QStringLiteral("Lbl_Note"));
    auto *row = new QHBoxLayout;
    range_ = addDateTimeRange(this, row, context.clock.now(), 30, QTime(0, 0), QStringLiteral("起始日期："),
                              QStringLiteral("结束日期："));
    kind_ = makeCombo(this, QStringLiteral("Cmb_Kind"), QStringLiteral("退货类型"), false);
    kind_->addItems(returnKinds());
    row->addWidget(new QLabel(QStringLiteral("退货类型"), this));
    row->addWidget(kind_);
    auto *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    row->addWidget(query);
    row->addStretch();
    topArea()->addWidget(note);
    topArea()->addLayout(row);
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    connect(kind_, &QComboBox::currentIndexChanged, this, &TBackInputInfF::kindChanged);
    // Sets the column visibility and does the first load.
    kindChanged();
}

void TBackInputInfF::kindChanged()
{
    // Column indices count from 0 in the definition's order, 7 being 退货桌台 and 8 退货原因, so
    // reordering the columns must move these numbers.
    const auto filter = static_cast<ReturnFilter>(qMax(0, kind_->currentIndex()));
    // The table column belongs to table returns, the reason to take-away returns.
    grid()->setColumnHidden(7, filter == ReturnFilter::TakeAwayPutBack);
    grid()->setColumnHidden(8, filter == ReturnFilter::TablePutBack);
    // Every kind change reloads, so 查询 is only needed after changing the dates.
    refresh();
}

} // namespace lanvira::ui
