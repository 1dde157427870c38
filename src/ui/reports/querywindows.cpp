/*
 * Builds the desk's query list windows on top of RecordList. QueryListWindow keeps a shared State
 * whose rows callback runs the window's current BuiltQuery, remembers the resulting table and
 * resets the grid's columns when the query's columns differ. Each concrete window adds filter
 * widgets through addPeriod and addChoice, which refresh the list on every change, installs a
 * query read from those widgets with setQuery, and then calls refresh. Some windows also open
 * receipt or commission slips, and TTCQDF settles commissions after asking for a password.
 */
#include "reports/querywindows.h"

#include "access/rolerights.h"
#include "checkout/dialoglists.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "members/memberclasses.h"
#include "reports/reportgrid.h"
#include "shift/shiftreport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {

// Shared between the window and the rows callback of its Definition. It has to exist before the
// RecordList base is built, because the Definition handed to that base already captures it; grid
// is filled in only once the base exists.
struct QueryListWindow::State {
    ListContext ctx;
    std::function<BuiltQuery()> build;
    // The table from the latest run, read through table() for totals and for paying out.
    QueryTable last;
    SortableGrid *grid = nullptr;
};

namespace {

// Maps the query's column kinds onto the grid's; Text becomes Column::Text, and so does any value
// outside the listed cases.
Column::Kind kindOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Number: return Column::Number;
    case ColumnKind::Money: return Column::Money;
    case ColumnKind::Date: return Column::Date;
    case ColumnKind::DateTime: return Column::DateTime;
    case ColumnKind::Text: break;
    }
    return Column::Text;
}

RecordList::Definition queryDefinition(const std::shared_ptr<QueryListWindow::State> &state, const QString &name,
                                       const QString &title, const QList<QueryColumn> &columns, const QString &exportTitle)
{
    RecordList::Definition d;
    d.name = name;
    d.title = title;
    d.exportTitle = exportTitle;
    d.actions = RecordList::Export;
    d.doubleClickModifies = false;
    // Nothing is loaded while the base is built, because the query is set afterwards; each
    // concrete window calls refresh itself.
    d.loadOnCreate = false;
    d.columns = listColumns(columns);
    d.rows = [state] {
        // Without a query there are no rows, which covers a refresh that comes before setQuery.
        if (!state->build)
            return QList<ListRow>{};
        // The table is kept in state so that table() and the refreshed handlers see the same rows
        // the grid shows.
        state->last = runQuery(state->ctx.db, state->build());
        const QList<Column> wanted = listColumns(state->last.columns);
        // Columns are replaced when their count or any caption differs from the query's, and equal
        // columns are kept as they are. A null grid, during base construction, skips the check.
        if (state->grid && state->grid->columns().size() != wanted.size())
            state->grid->setColumns(wanted);
        else if (state->grid) {
            for (int i = 0; i < wanted.size(); ++i)
                if (state->grid->columns().at(i).caption != wanted.at(i).caption) {
                    state->grid->setColumns(wanted);
                    break;
                }
        }
        return state->last.rows;
    };
    return d;
}

QStringList withAny(const QString &any, const QStringList &items)
{
    // The any entry is always at index 0, so code that reads indexes finds the real items from
    // index 1 on.
    return QStringList{any} + items;
}

void fillGrid(SortableGrid *grid, const QueryTable &t)
{
    // The ledger's tabs are created without columns, so each fill sets the columns from the table
    // before the rows.
    grid->setColumns(listColumns(t.columns));
    grid->setRecords(t.rows);
}

} // namespace

QList<Column> listColumns(const QList<QueryColumn> &columns)
{
    QList<Column> out;
    for (const QueryColumn &c : columns)
        out << Column{c.caption, kindOf(c.kind)};
    return out;
}

QueryListWindow::QueryListWindow(ListContext context, const QString &name, const QString &title,
                                 const QList<QueryColumn> &columns, const QString &exportTitle, QWidget *parent)
    : QueryListWindow(context, name, title, columns, exportTitle, parent, std::make_shared<State>(State{context, {}, {}, nullptr}))
{
}

QueryListWindow::QueryListWindow(ListContext context, const QString &name, const QString &title,
                                 const QList<QueryColumn> &columns, const QString &exportTitle, QWidget *parent,
                                 std::shared_ptr<State> state)
    : RecordList(context, queryDefinition(state, name, title, columns, exportTitle), parent), state_(std::move(state))
{
    // The base's grid exists only from here on; after this the rows callback can adjust its
    // columns.
    state_->grid = grid();
}

QueryListWindow::~QueryListWindow() = default;

const QueryTable &QueryListWindow::table() const
{
    return state_->last;
}

void QueryListWindow::setQuery(std::function<BuiltQuery()> build)
{
    state_->build = std::move(build);
}

void QueryListWindow::setExportTitle(std::function<QString()> title)
{
    const_cast<Definition &>(listDef()).exportTitleOf = std::move(title);
}

QDateTimeEdit *QueryListWindow::addPeriod(QLayout *row, const QString &caption, const QDateTime &value)
{
    auto *box = new QDateTimeEdit(value, this);
    box->setDisplayFormat(QString::fromLatin1(kDateTimeFormat));
    box->setCalendarPopup(true);
    row->addWidget(new QLabel(caption, this));
    row->addWidget(box);
    // Every edit of the time reruns the query at once.
    connect(box, &QDateTimeEdit::dateTimeChanged, this, &RecordList::refresh);
    return box;
}

QComboBox *QueryListWindow::addChoice(QLayout *row, const QString &caption, const QStringList &items)
{
    auto *box = new QComboBox(this);
    box->addItems(items);
    row->addWidget(new QLabel(caption, this));
    row->addWidget(box);
    // Choosing another entry reruns the query at once.
    connect(box, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    return box;
}

// ---- receipt dialogs

TPayPrintF2::TPayPrintF2(Db &db, const QString &text, QWidget *parent, const QString &outputDir)
    : TPayPrintF(db, text, parent, outputDir)
{
    setObjectName(QStringLiteral("TPayPrintF2"));
}

TPayPrintViewF::TPayPrintViewF(Db &db, const QString &text, QWidget *parent, const QString &outputDir)
    : TPayPrintF(db, text, parent, outputDir)
{
    setObjectName(QStringLiteral("TPayPrintViewF"));
}

// ---- recent checkouts

TQueryyyF::TQueryyyF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQueryyyF"), QStringLiteral("近期结账查询"),
                      recentCheckoutsQuery({}).columns, QStringLiteral("结账主账单列表"), parent)
{
    // Default period: from yesterday at the business day start to today at the same time, or
    // midnight when the stored start does not parse.
    const QDateTime now = context.clock.now();
    const QTime dayStart =
        QTime::fromString(businessDayStart(context.db, context.session.operatorName), QString::fromLatin1(kTimeFormat));
    const QTime at = dayStart.isValid() ? dayStart : QTime(0, 0);
    auto *row = new QHBoxLayout;
    // Who may see every cashier is a right of the role, not an account name.
    const bool anyCashier = mayChooseAnyCashier(context.db, context.session.role);
    // Without the right, the list holds only the operator's own name and the box is disabled, so
    // the query is always limited to that cashier.
    operator_ = addChoice(row, QStringLiteral("结账操作员："),
                          anyCashier ? withAny(anyentry::Cashiers, operatorNames(context.db))
                                     : QStringList{context.session.operatorName});
    operator_->setEnabled(anyCashier);
    start_ = addPeriod(row, QStringLiteral("从"), QDateTime(now.date().addDays(-1), at));
    end_ = addPeriod(row, QStringLiteral("至"), QDateTime(now.date(), at));
    // The shift box is not added through addChoice: fillShifts rebuilds it, and it is connected to
    // refresh further down.
    shifts_ = new QComboBox(this);
    row->addWidget(new QLabel(QStringLiteral("营业班次："), this));
    row->addWidget(shifts_, 1);
    topArea()->addLayout(row);

    // The lines grid takes its columns from the column list of the lines query.
    lines_ = new SortableGrid(listColumns(checkoutLinesQuery(QString()).columns), this);
    summary_ = new ReportGrid(checkoutSummaryLayout(), this);
    summary_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *linesBox = new QGroupBox(QStringLiteral("消费明细（红色：已退货  绿色：已结束）"), this);
    (new QVBoxLayout(linesBox))->addWidget(lines_);
    auto *summaryBox = new QGroupBox(QStringLiteral("总体概况（右键菜单中提供打印功能）："), this);
    (new QVBoxLayout(summaryBox))->addWidget(summary_);
    sideArea()->addWidget(linesBox, 1);
    sideArea()->addWidget(summaryBox, 1);

    // The list query reads the filter, in which a chosen shift overrides the period boxes.
    setQuery([this] { return recentCheckoutsQuery(filter()); });
    connect(this, &RecordList::currentChanged, this, &TQueryyyF::showLines);
    connect(this, &RecordList::refreshed, this, [this] {
        // The summary cells are recomputed from the same filter after each refresh.
        summary_->setCells(checkoutSummaryCells(this->context().db, filter(), this->context().clock.now()));
    });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        // The key of the double-clicked row is the P_ID whose P_Undefined column holds the receipt
        // text shown in the dialog.
        const QString id = grid()->currentKey().toString();
        const QVariant text = this->context().db.scalar(
            QStringLiteral("SELECT P_Undefined FROM PlayRecord WHERE P_ID = :v1"), {id});
        TPayPrintF dialog(this->context().db, text.toString(), this, this->context().outputDir);
        dialog.exec();
    });
    connect(summary_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("打印报表"), this, [this] {
            summary_->printPreview(QStringLiteral("营业报表"), printerNamed(reportPrinterSetting(this->context().db)));
        });
        menu.exec(summary_->viewport()->mapToGlobal(at));
    });
    // A change of operator or period rebuilds the shift list for the new operator and dates.
    connect(operator_, &QComboBox::currentIndexChanged, this, &TQueryyyF::fillShifts);
    connect(start_, &QDateTimeEdit::dateTimeChanged, this, &TQueryyyF::fillShifts);
    connect(end_, &QDateTimeEdit::dateTimeChanged, this, &TQueryyyF::fillShifts);
    connect(shifts_, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    // Shifts are filled before the first refresh, so the filter sees the any-shift entry.
    fillShifts();
    refresh();
}

void TQueryyyF::setPeriod(const QDateTime &start, const QDateTime &end)
{
    start_->setDateTime(start);
    end_->setDateTime(end);
}

CheckoutFilter TQueryyyF::filter() const
{
    CheckoutFilter f{start_->dateTime(), end_->dateTime(), operator_->currentText()};
    // Index 0 is the any-shift entry, so shift is -1 there and the period boxes are used; index 1
    // selects shiftList_[0].
    const int shift = shifts_->currentIndex() - 1;
    if (shift >= 0 && shift < shiftList_.size()) {
        // A chosen shift replaces both ends of the period, while the operator still comes from its
        // box.
        f.start = shiftList_.at(shift).start;
        // An open shift covers up to now.
        f.end = shiftList_.at(shift).end.isValid() ? shiftList_.at(shift).end : context().clock.now();
    }
    return f;
}

void TQueryyyF::fillShifts()
{
    // Blocking shifts_ keeps the clear and the refill from firing a refresh for each change; the
    // choice always returns to the any-shift entry.
    const QSignalBlocker block(shifts_);
    // Shifts are looked up by the date parts of the two boxes only; their times are ignored.
    shiftList_ = shiftChoices(context().db, start_->date(), end_->date(), operator_->currentText());
    shifts_->clear();
    shifts_->addItem(anyentry::Shifts);
    for (const ShiftChoice &c : shiftList_)
        shifts_->addItem(c.text);
}

void TQueryyyF::showLines(const QVariant &key)
{
    const QueryTable t = runQuery(context().db, checkoutLinesQuery(key.toString()));
    lines_->setRecords(t.rows);
    for (int r = 0; r < lines_->rowCount(); ++r) {
        // Column 5 of the lines holds the line state, which chooses the colour of the whole row;
        // any other state keeps the default colour.
        const QString state = lines_->gridModel()->item(r, 5)->text();
        const QColor colour = state == QStringLiteral("已退货") ? Qt::red
                              : state == QStringLiteral("已结束") ? Qt::darkGreen
                                                                 : QColor();
        if (colour.isValid())
            for (int c = 0; c < lines_->gridModel()->columnCount(); ++c)
                lines_->gridModel()->item(r, c)->setForeground(colour);
    }
}

// ---- consumption ledger

TQueryHisConsumerF::TQueryHisConsumerF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQueryHisConsumerF"), QStringLiteral("消费流水查询"),
                      ledgerQuery({}).columns, QStringLiteral("消费流水"), parent)
{
    const QDateTime now = context.clock.now();
    auto *row = new QHBoxLayout;
    memberClass_ = addChoice(row, QStringLiteral("会员类别："), withAny(anyentry::Classes, memberClassNames(context.db)));
    text_ = new QLineEdit(this);
    row->addWidget(new QLabel(QStringLiteral("模糊查询："), this));
    row->addWidget(text_);
    connect(text_, &QLineEdit::textChanged, this, &RecordList::refresh);
    // Default period: from yesterday at midnight until now.
    start_ = addPeriod(row, QStringLiteral("从："), QDateTime(now.date().addDays(-1), QTime(0, 0)));
    end_ = addPeriod(row, QStringLiteral("到："), now);
    operator_ = addChoice(row, QStringLiteral("经手人："), withAny(anyentry::Operators, operatorNames(context.db)));
    // The order of these entries has to follow SlipKind, because the query casts the current index
    // straight to it.
    kind_ = addChoice(row, QStringLiteral("小票类型："),
                      {QStringLiteral("已结账小票"), QStringLiteral("被并单小票"), QStringLiteral("特殊结账小票"),
                       QStringLiteral("免单结账小票")});
    topArea()->addLayout(row);

    tabs_ = new QTabWidget(this);
    // There is one grid per tab, and the tab index is passed to ledgerLines as the view, so the
    // order of these captions decides which lines each tab shows.
    for (const QString &caption : {QStringLiteral("全部"), QStringLiteral("基础消费"), QStringLiteral("消费类商品"),
                                   QStringLiteral("服务类商品"), QStringLiteral("租赁类商品")}) {
        // Created without columns; fillGrid sets them from each table.
        auto *view = new SortableGrid(QStringList{}, this);
        views_ << view;
        tabs_->addTab(view, caption);
    }
    auto *detail = new QGroupBox(QStringLiteral("历史消费明细列表"), this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addWidget(tabs_);
    sideArea()->addWidget(detail, 1);

    setQuery([this] {
        LedgerFilter f;
        f.memberClass = memberClass_->currentText();
        f.text = text_->text();
        f.start = start_->dateTime();
        f.end = end_->dateTime();
        f.cashOperator = operator_->currentText();
        f.kind = SlipKind(kind_->currentIndex());
        return ledgerQuery(f);
    });
    connect(this, &RecordList::currentChanged, this, &TQueryHisConsumerF::showLines);
    // Switching tabs reloads the current row's lines for the newly shown view.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { showLines(grid()->currentKey()); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { showReceipt(grid()->currentKey().toString()); });
    refresh();
}

void TQueryHisConsumerF::setText(const QString &text)
{
    text_->setText(text);
}

void TQueryHisConsumerF::setPeriod(const QDateTime &start, const QDateTime &end)
{
    start_->setDateTime(start);
    end_->setDateTime(end);
}

void TQueryHisConsumerF::showReceipt(const QString &playId)
{
    const std::optional<QString> text = storedReceipt(context().db, playId);
    // A slip without a stored receipt is reported as not checked out instead of opening an empty
    // dialog.
    if (!text) {
        warn(this, kNotCheckedOut);
        return;
    }
    TPayPrintF2 dialog(context().db, *text, this, context().outputDir);
    dialog.exec();
}

void TQueryHisConsumerF::showLines(const QVariant &key)
{
    const int view = tabs_->currentIndex();
    // With no current row the key is invalid, and the tab is emptied instead of queried.
    fillGrid(views_.at(view), key.isValid() ? ledgerLines(context().db, key.toString(), view) : QueryTable{});
}

// ---- item sales

TConsumerQueryF::TConsumerQueryF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TConsumerQueryF"), QStringLiteral("消费项目销售查询统计"),
                      itemSalesQuery({}).columns, QString(), parent)
{
    // The default start is the first two entries of the shift times joined as a date and a time;
    // when that does not parse, it is today at midnight.
    const QStringList shift = shiftTimes(context.db, context.clock, context.session.operatorName, context.session.station);
    const QDateTime from = parseDateTimeText(shift.value(0) + QLatin1Char(' ') + shift.value(1));
    auto *row = new QHBoxLayout;
    start_ = addPeriod(row, QStringLiteral("从："), from.isValid() ? from : QDateTime(context.clock.now().date(), QTime(0, 0)));
    end_ = addPeriod(row, QStringLiteral("到："), context.clock.now());
    itemClass_ = addChoice(row, QStringLiteral("商品类型："),
                           withAny(anyentry::Classes, consumerClassNames(context.db) << kVoucherClass));
    operator_ = addChoice(row, QStringLiteral("经手人："), withAny(anyentry::Operators, operatorNames(context.db)));
    // The index is cast to SaleSource, so these three entries have to stay in that enum's order.
    source_ = addChoice(row, QStringLiteral("消费方式："),
                        {QStringLiteral("台内消费"), QStringLiteral("外卖消费"), anyentry::All});
    grouped_ = new QCheckBox(QStringLiteral("汇总显示"), this);
    row->addWidget(grouped_);
    connect(grouped_, &QCheckBox::toggled, this, &RecordList::refresh);
    topArea()->addLayout(row);
    totals_ = new QLabel(this);
    topArea()->addWidget(totals_);

    setQuery([this] { return itemSalesQuery(filter()); });
    setExportTitle([this] {
        return QStringLiteral("消费项目查询__") + dateTimeText(start_->dateTime()) + QStringLiteral("--") +
               dateTimeText(end_->dateTime());
    });
    // The totals line is rebuilt from the table of each run.
    connect(this, &RecordList::refreshed, this, [this] { totals_->setText(itemSalesTotals(table())); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        const ItemSalesFilter f = filter();
        // Grouped rows and take-away sales open no receipt.
        if (f.grouped || f.source == SaleSource::TakeAway)
            return;
        // Column 0 is read as the play id; when no receipt is stored, the dialog opens with empty
        // text.
        const QString playId = grid()->currentText(0);
        TPayPrintViewF dialog(this->context().db, storedReceipt(this->context().db, playId).value_or(QString()), this,
                              this->context().outputDir);
        dialog.exec();
    });
    refresh();
}

ItemSalesFilter TConsumerQueryF::filter() const
{
    ItemSalesFilter f;
    f.start = start_->dateTime();
    f.end = end_->dateTime();
    f.itemClass = itemClass_->currentText();
    f.operatorName = operator_->currentText();
    f.source = SaleSource(source_->currentIndex());
    f.grouped = grouped_->isChecked();
    return f;
}

QString TConsumerQueryF::totalsText() const
{
    return totals_->text();
}

// ---- commissions

TQuerytcF::TQuerytcF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQuerytcF"), QStringLiteral("提成信息查询"),
                      commissionsQuery({}).columns, QStringLiteral("提成信息列表"), parent)
{
    const QDateTime now = context.clock.now();
    auto *row = new QHBoxLayout;
    person_ = addChoice(row, QStringLiteral("提成人："), commissionPersonChoices(context.db));
    // Index 1 of this box sets the filter's take-away flag, and index 1 of the next box selects
    // commissions already taken.
    kind_ = addChoice(row, QString(), {QStringLiteral("台内销售提成"), QStringLiteral("外卖提成")});
    state_ = addChoice(row, QString(), {QStringLiteral("未领取提成"), QStringLiteral("已提取提成")});
    // Default period: the last 30 days up to now.
    start_ = addPeriod(row, QStringLiteral("从"), now.addDays(-30));
    end_ = addPeriod(row, QStringLiteral("到"), now);
    topArea()->addLayout(row);
    auto *actions = new QHBoxLayout;
    total_ = new QLabel(this);
    pay_ = new QPushButton(QStringLiteral("领取提成"), this);
    pay_->setObjectName(QStringLiteral("Btn_Pay"));
    auto *history = new QPushButton(QStringLiteral("查看历史提成记录"), this);
    actions->addWidget(total_, 1);
    actions->addWidget(pay_);
    actions->addWidget(history);
    topArea()->addLayout(actions);

    setQuery([this] { return commissionsQuery(filter()); });
    connect(this, &RecordList::refreshed, this, [this] {
        total_->setText(QStringLiteral("提成合计：") + shortestNumberText(commissionTotal(table())) + QStringLiteral(" 元"));
        // Paying out is enabled only while the list shows commissions not yet taken (index 0).
        pay_->setEnabled(state_->currentIndex() == 0);
    });
    connect(pay_, &QPushButton::clicked, this, &TQuerytcF::payOut);
    connect(history, &QPushButton::clicked, this, &TQuerytcF::showHistory);
    refresh();
}

CommissionFilter TQuerytcF::filter() const
{
    return CommissionFilter{person_->currentText(), kind_->currentIndex() == 1, state_->currentIndex() == 1,
                            start_->dateTime(), end_->dateTime()};
}

void TQuerytcF::payOut()
{
    const CommissionFilter f = filter();
    // A concrete person is required; the any entry cannot be paid.
    if (isAnyEntry(f.person)) {
        warn(this, commissionmsg::ChoosePerson);
        return;
    }
    // The rows of the last run are what gets paid, so an empty list stops here.
    if (table().rows.isEmpty()) {
        warn(this, commissionmsg::NothingToPay);
        return;
    }
    SettleRequest r;
    r.takeAway = f.takeAway;
    r.person = f.person;
    r.payingOperator = context().session.operatorName;
    r.payingRole = context().session.role;
    QList<SlipLine> lines;
    for (const ListRow &row : table().rows) {
        // Each row's key is kept as a line id for the settlement.
        r.lineIds << row.key.toLongLong();
        const QVariantList &v = row.values;
        // Take-away and in-house rows lay out their columns differently. Take-away uses columns 0,
        // 1, 4, 6 and 7 and leaves the second text empty; in-house uses columns 0 to 3, 5 and 6.
        // The last value is formatted as a date and time.
        lines << (f.takeAway ? SlipLine{v.at(0).toString(), QString(), v.at(1).toString(), v.at(4).toDouble(),
                                        v.at(6).toDouble(), cellText(Column::DateTime, v.at(7))}
                             : SlipLine{v.at(0).toString(), v.at(1).toString(), v.at(2).toString(), v.at(3).toDouble(),
                                        v.at(5).toDouble(), cellText(Column::DateTime, v.at(6))});
    }
    TTCQDF slip(context(), r, commissionSlipText(f.takeAway, lines, f.person, context().clock.now()), this);
    slip.exec();
    // The list is reloaded after the slip closes, whether or not anything was paid, so settled
    // lines drop out of the unpaid view.
    refresh();
}

void TQuerytcF::showHistory()
{
    RecordList::Definition d;
    d.name = QStringLiteral("TQuerytcHisF");
    d.title = QStringLiteral("历史提成记录");
    d.actions = RecordList::Export;
    d.doubleClickModifies = false;
    // The history uses the period in the main window's boxes at the moment it is opened.
    const BuiltQuery q = commissionHistoryQuery(start_->dateTime(), end_->dateTime());
    d.columns = listColumns(q.columns);
    Db &db = context().db;
    // db is captured by reference and the query by value; the list lives only until exec returns
    // within this call.
    d.rows = [&db, q] { return runQuery(db, q).rows; };
    RecordList list(context(), d, this);
    // The total is summed once, from the cell values in column 2 of the rows the list holds after
    // construction, and the label does not follow later refreshes.
    double sum = 0;
    for (int r = 0; r < list.grid()->rowCount(); ++r)
        sum += list.grid()->gridModel()->item(r, 2)->data(kCellValueRole).toDouble();
    list.topArea()->addWidget(new QLabel(QStringLiteral("提成合计：") + shortestNumberText(sum) + QStringLiteral(" 元"), &list));
    connect(list.grid(), &QAbstractItemView::doubleClicked, &list, [&list, this] {
        // Column 5 of a history row holds the slip text that is shown on double-click.
        TPayPrintF slip(context().db, list.grid()->currentText(5), &list, context().outputDir);
        slip.setWindowTitle(QStringLiteral("提成小票"));
        slip.exec();
    });
    list.exec();
}

TTCQDF::TTCQDF(ListContext context, SettleRequest request, const QString &slip, QWidget *parent)
    : QDialog(parent), ctx_(context), request_(std::move(request))
{
    setObjectName(QStringLiteral("TTCQDF"));
    setWindowTitle(QStringLiteral("提成清单"));
    // The slip is shown in a fixed-width font without wrapping, so its columns stay aligned.
    box_ = new QPlainTextEdit(slip, this);
    box_->setReadOnly(true);
    box_->setFont(receiptFont());
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setMinimumSize(900, 420);
    auto *pay = new QPushButton(QStringLiteral("领取提成"), this);
    auto *print = new QPushButton(QStringLiteral("打印清单"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pay);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box_, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this] {
        QString error;
        if (!printPlainText(box_->toPlainText(), printerNamed(reportPrinterSetting(ctx_.db)), QStringLiteral("提成清单"),
                            &error))
            warn(this, error);
    });
    connect(pay, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString password = QInputDialog::getText(this, QStringLiteral("请输入密码"),
                                                       QStringLiteral("领取提成密码："), QLineEdit::Password,
                                                       QString(), &ok);
        // Cancelling the password prompt leaves this dialog open.
        if (!ok)
            return;
        // The dialog closes only after a successful settlement; after a failure it stays open for
        // another try.
        if (settle(password).ok)
            accept();
    });
}

SettleOutcome TTCQDF::settle(const QString &password, bool quiet)
{
    // The stored request is copied, so each try adds only its own password.
    SettleRequest r = request_;
    r.personPassword = password;
    const SettleOutcome out = settleCommissions(ctx_.db, ctx_.clock, r);
    if (out.ok)
        box_->setPlainText(out.slipText);
    if (!quiet)
        (out.ok ? inform : warn)(this, out.message);
    return out;
}

// ---- take-away

TQueryOutSaleF::TQueryOutSaleF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQueryOutSaleF"), QStringLiteral("外卖查询"), takeAwayQuery({}).columns,
                      QStringLiteral("外卖查询"), parent)
{
    const QStringList shift = shiftTimes(context.db, context.clock, context.session.operatorName, context.session.station);
    const QDateTime from = parseDateTimeText(shift.value(0) + QLatin1Char(' ') + shift.value(1));
    // Sellers and chargers are chosen from the same staff list, built from these four role names.
    const QStringList staff = namesOfRoles(context.db, {QStringLiteral("收银员"), QStringLiteral("收银"),
                                                        QStringLiteral("服务生"), QStringLiteral("服务员")});
    auto *row = new QHBoxLayout;
    goodsClass_ = addChoice(row, QStringLiteral("商品类型："), withAny(anyentry::Goods, goodsClassNames(context.db)));
    payKind_ = addChoice(row, QStringLiteral("结账类型："), {anyentry::AnyPay, QStringLiteral("现金"), QStringLiteral("卡结")});
    seller_ = addChoice(row, QStringLiteral("经手人："), withAny(anyentry::People, staff));
    charger_ = addChoice(row, QStringLiteral("结账人："), withAny(anyentry::People, staff));
    // The default start is the shift start, or today at midnight when that does not parse.
    start_ = addPeriod(row, QStringLiteral("起始时间："), from.isValid() ? from : QDateTime(context.clock.now().date(), QTime(0, 0)));
    end_ = addPeriod(row, QStringLiteral("结束时间："), context.clock.now());
    topArea()->addLayout(row);
    total_ = new QLabel(this);
    topArea()->addWidget(total_);
    setQuery([this] {
        return takeAwayQuery({start_->dateTime(), end_->dateTime(), goodsClass_->currentText(), payKind_->currentText(),
                              seller_->currentText(), charger_->currentText()});
    });
    connect(this, &RecordList::refreshed, this, [this] {
        total_->setText(QStringLiteral("合计：合计金额: ") + shortestNumberText(takeAwayTotal(table())) + QStringLiteral(" 元"));
    });
    refresh();
}

// ---- member changes

TQueryModifyF::TQueryModifyF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQueryModifyF"), QStringLiteral("会员信息修改日志"),
                      memberChangesQuery(true, ModifyRange::All, {}).columns, QStringLiteral("会员修改前信息"), parent)
{
    auto *row = new QHBoxLayout;
    for (const QString &caption : {QStringLiteral("最近一周修改信息"), QStringLiteral("最近一月修改信息"),
                                   QStringLiteral("所有修改信息")}) {
        auto *radio = new QRadioButton(caption, this);
        ranges_ << radio;
        row->addWidget(radio);
        // toggled also fires for the button being turned off, so only the button turned on
        // triggers a refresh.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                refresh();
        });
    }
    row->addStretch(1);
    topArea()->addLayout(row);
    topArea()->addWidget(new QLabel(QStringLiteral("修改前："), this));
    // The main grid lists the values before each change, and this grid shows the values after it,
    // with columns from the after-change query.
    after_ = new SortableGrid(listColumns(memberChangesQuery(false, ModifyRange::All, {}).columns), this);
    auto *afterBox = new QGroupBox(QStringLiteral("修改后："), this);
    (new QVBoxLayout(afterBox))->addWidget(after_);
    sideArea()->addWidget(afterBox, 1);
    setQuery([this] { return memberChangesQuery(true, range(), this->context().clock.now()); });
    connect(this, &RecordList::refreshed, this, [this] {
        // The after-change grid is reloaded with the same range and time after every refresh of
        // the main list.
        after_->setRecords(runQuery(this->context().db, memberChangesQuery(false, range(), this->context().clock.now())).rows);
    });
    // The blocker keeps the initial check from refreshing, so the window loads only once, through
    // the explicit refresh below.
    const QSignalBlocker block(ranges_.first());
    ranges_.first()->setChecked(true);
    refresh();
}

ModifyRange TQueryModifyF::range() const
{
    // When no button is checked, the range is a week, the same as for the first button.
    if (ranges_.at(1)->isChecked())
        return ModifyRange::Month;
    if (ranges_.at(2)->isChecked())
        return ModifyRange::All;
    return ModifyRange::Week;
}

// ---- table changes

TQueryChangeF::TQueryChangeF(ListContext context, QWidget *parent)
    : QueryListWindow(context, QStringLiteral("TQueryChangeF"), QStringLiteral("历史换台信息"),
                      tableChangesQuery({}).columns, QString(), parent)
{
    const QStringList tables = withAny(anyentry::Tables, tableNames(context.db));
    auto *row = new QHBoxLayout;
    oldTable_ = addChoice(row, QStringLiteral("旧桌台："), tables);
    newTable_ = addChoice(row, QStringLiteral("新桌台："), tables);
    // Both dates default to today, and each change of either date refreshes the list.
    from_ = new QDateEdit(context.clock.now().date(), this);
    to_ = new QDateEdit(context.clock.now().date(), this);
    for (QDateEdit *box : {from_, to_}) {
        box->setDisplayFormat(QString::fromLatin1(kDateFormat));
        box->setCalendarPopup(true);
        connect(box, &QDateEdit::dateChanged, this, &RecordList::refresh);
    }
    row->addWidget(new QLabel(QStringLiteral("起始日期："), this));
    row->addWidget(from_);
    row->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    row->addWidget(to_);
    topArea()->addLayout(row);
    setQuery([this] { return tableChangesQuery(filter()); });
    // The title holds table names: the export makes it a safe file name.
    setExportTitle([this] { return tableChangesExportTitle(filter()); });
    refresh();
}

TableChangeFilter TQueryChangeF::filter() const
{
    return TableChangeFilter{oldTable_->currentText(), newTable_->currentText(), from_->date(), to_->date()};
}

} // namespace lanvira::ui
