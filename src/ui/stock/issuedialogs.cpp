// The issue dialogs.
#include "stock/issuedialogs.h"

#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

namespace {

// Print title for a stored slip or a manual issue; the pending-entry issue uses a title with the
// slip number instead.
const QString kSlipTitle = QStringLiteral("出库小票");

// Asks (unless told not to) and prints; a failed print is reported.
void offerPrint(QWidget *parent, const SlipPrinter &printer, const QString &question, bool askFirst,
                const QString &text, const QString &title)
{
    // With askFirst false the question is skipped and printing starts at once; a "no" answer ends
    // here with no print and no warning.
    if (askFirst && !ask(parent, question))
        return;
    QString error;
    // An empty printer is skipped silently; only a printer that returns false is reported, using
    // the error text it filled in.
    if (printer && !printer(text, title, &error))
        warn(parent, error);
}

} // namespace

SlipPrinter receiptPrinterFor(Db &db)
{
    // The lambda captures db by reference, so the Db must outlive every printer made here and
    // every dialog that holds one.
    return [&db](const QString &text, const QString &title, QString *error) {
        return printSlip(db, text, title, error);
    };
}

QPlainTextEdit *makeSlipBox(QWidget *parent, const QString &objectName)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setFont(receiptFont());
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setReadOnly(true);
    // The box is at least as wide as sixty 'M' characters in the receipt font, so slip lines of
    // that length show unwrapped, since wrapping is off.
    box->setMinimumWidth(QFontMetrics(receiptFont()).horizontalAdvance(QString(60, QLatin1Char('M'))));
    box->setMinimumHeight(300);
    return box;
}

// ---------------------------------------------------------------------------------------
// Issue of one pending entry

TSaleOutMainF::TSaleOutMainF(ListContext context, const PendingIssue &entry, QWidget *parent)
    : QDialog(parent), ctx_(context), entry_(entry), printer_(receiptPrinterFor(context.db))
{
    setObjectName(QStringLiteral("TSaleOutMainF"));
    setWindowTitle(QStringLiteral("销售出库"));
    receiver_ = makeCombo(this, QStringLiteral("cmb_geter"), QStringLiteral("领取人"), false);
    receiver_->addItems(issueReceivers(ctx_.db));
    // The entry's own receiver is appended when the stored list lacks it, so setCurrentText below
    // can select it rather than leave the box on another name.
    if (receiver_->findText(entry_.receiver) < 0)
        receiver_->addItem(entry_.receiver);
    receiver_->setCurrentText(entry_.receiver);
    slipBox_ = makeSlipBox(this, QStringLiteral("Memo_Slip"));
    issue_ = makeButton(this, QStringLiteral("Btn_Out"), QStringLiteral("出库"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("领取人："), receiver_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(slipBox_, 1);
    layout->addLayout(buttonRow({issue_, close}));
    connect(issue_, &QPushButton::clicked, this, [this] { issue(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after slipBox_ and issue_ exist, because buildSlip writes to both;
    // setCurrentText above ran before this connection, so the first slip is built explicitly at
    // the end.
    connect(receiver_, &QComboBox::currentTextChanged, this, &TSaleOutMainF::buildSlip);
    installFormBehaviour(this);
    buildSlip();
}

void TSaleOutMainF::buildSlip()
{
    // The slip is rebuilt from the stored entry whenever the receiver changes, since the receiver
    // is part of the slip; slip_ is what issue() sends.
    slip_ = buildIssueSlip(ctx_.db, entry_.kind, entry_.number, entry_.table, operatorBar(ctx_),
                           receiver_->currentText());
    slipBox_->setPlainText(slip_.text);
    // An empty slip leaves nothing to issue, so the button is disabled and issueGoods is never run
    // on it.
    issue_->setEnabled(!slip_.empty());
}

bool TSaleOutMainF::issue(bool automatic)
{
    // First call with the confirmed flag false; when the service answers AdminStep::Confirm it is
    // called again with true, after the user agrees, or at once in automatic mode.
    IssueOutcome out = issueGoods(ctx_.db, ctx_.clock, slip_, ctx_.session.operatorName, false);
    if (out.step == AdminStep::Confirm) {
        if (!automatic && !ask(this, out.message))
            return false;
        out = issueGoods(ctx_.db, ctx_.clock, slip_, ctx_.session.operatorName, true);
    }
    if (!out.ok()) {
        warn(this, out.message);
        // A receiver error only moves focus; any other failure rebuilds the slip, so the box shows
        // the entry's current state before another try.
        if (out.focusField == QLatin1String("receiver"))
            receiver_->setFocus();
        else
            buildSlip();
        return false;
    }
    // issued is emitted before the print offer and accept(), so listeners update even when
    // printing fails or is declined.
    Q_EMIT issued();
    // The service's message is the print question, skipped in automatic mode; the title carries
    // the slip number returned by the service.
    offerPrint(this, printer_, out.message, !automatic, out.slip.text, QStringLiteral("出库小票:") + out.slip.number);
    accept();
    return true;
}

// ---------------------------------------------------------------------------------------
// A stored slip

TOutSalePrintF::TOutSalePrintF(const QString &text, SlipPrinter printer, QWidget *parent)
    : QDialog(parent), text_(text), printer_(std::move(printer))
{
    setObjectName(QStringLiteral("TOutSalePrintF"));
    setWindowTitle(QStringLiteral("销售出库小票"));
    QPlainTextEdit *box = makeSlipBox(this, QStringLiteral("Memo_Slip"));
    box->setPlainText(text);
    auto *print = makeButton(this, QStringLiteral("Btn_Print"), QStringLiteral("打印"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttonRow({print, close}));
    connect(print, &QPushButton::clicked, this, &TOutSalePrintF::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TOutSalePrintF::print()
{
    // No question here: pressing 打印 is the answer, and a failed print still shows a warning.
    offerPrint(this, printer_, QString(), false, text_, kSlipTitle);
}

// ---------------------------------------------------------------------------------------
// Manual issue

TSaleOutF::TSaleOutF(ListContext context, QWidget *parent)
    : QDialog(parent), ctx_(context), printer_(receiptPrinterFor(context.db))
{
    setObjectName(QStringLiteral("TSaleOutF"));
    setWindowTitle(QStringLiteral("销售出库"));
    tables_ = makeCombo(this, QStringLiteral("Cmb_Table"), QStringLiteral("台内消费"), false);
    receipts_ = makeCombo(this, QStringLiteral("Cmb_OutSale"), QStringLiteral("外卖"), false);
    receiver_ = makeCombo(this, QStringLiteral("Cmb_Geter"), QStringLiteral("领取人"), false);
    slipBox_ = makeSlipBox(this, QStringLiteral("Memo_Slip"));
    auto *ok = makeButton(this, QStringLiteral("Btn_OK"), QStringLiteral("确定"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("台内消费："), tables_);
    form->addRow(QStringLiteral("外卖："), receipts_);
    form->addRow(QStringLiteral("领取人："), receiver_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(slipBox_, 1);
    layout->addLayout(buttonRow({ok, close}));
    connect(ok, &QPushButton::clicked, this, &TSaleOutF::issue);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A table and a receipt exclude each other.
    connect(tables_, &QComboBox::activated, this, [this] {
        if (!tables_->currentText().isEmpty())
            receipts_->setCurrentIndex(0);
        buildSlip();
    });
    connect(receipts_, &QComboBox::activated, this, [this] {
        if (!receipts_->currentText().isEmpty())
            tables_->setCurrentIndex(0);
        buildSlip();
    });
    // Receiver changes use currentTextChanged, which reload() silences with signal blockers while
    // it refills.
    connect(receiver_, &QComboBox::currentTextChanged, this, &TSaleOutF::buildSlip);
    installFormBehaviour(this);
    reload();
}

void TSaleOutF::reload()
{
    const QString bar = operatorBar(ctx_);
    // Each box gets a blank first entry and stays on it, so after every reload nothing is chosen
    // and the slip comes out empty.
    for (QComboBox *box : {tables_, receipts_, receiver_}) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(QString());
    }
    {
        const QSignalBlocker block(tables_);
        tables_->addItems(manualIssueTables(ctx_.db, bar));
    }
    {
        const QSignalBlocker block(receipts_);
        receipts_->addItems(manualIssueReceipts(ctx_.db, bar));
    }
    {
        const QSignalBlocker block(receiver_);
        // Blank receiver names are dropped so the leading blank stays the only empty choice.
        for (const QString &r : issueReceivers(ctx_.db))
            if (!r.isEmpty())
                receiver_->addItem(r);
    }
    // The blockers kept buildSlip from running once per box, so it runs once here on the final
    // state.
    buildSlip();
}

void TSaleOutF::buildSlip()
{
    const QString bar = operatorBar(ctx_);
    const QString receiver = receiver_->currentText();
    // When both boxes hold a value the table wins; the activated handlers normally clear the other
    // box. With neither chosen, slip_ becomes an empty IssueSlip.
    if (!tables_->currentText().isEmpty())
        slip_ = buildManualIssueSlip(ctx_.db, IssueKind::Table, tables_->currentText(), bar, receiver);
    else if (!receipts_->currentText().isEmpty())
        slip_ = buildManualIssueSlip(ctx_.db, IssueKind::TakeAway, receipts_->currentText(), bar, receiver);
    else
        slip_ = IssueSlip{};
    slipBox_->setPlainText(slip_.text);
}

void TSaleOutF::issue()
{
    // Checked before the service so an empty choice gets its own message rather than an error on
    // an empty slip.
    if (tables_->currentText().isEmpty() && receipts_->currentText().isEmpty()) {
        warn(this, QStringLiteral("请选择消费桌台或者外卖小票号！"));
        return;
    }
    IssueOutcome out = issueGoods(ctx_.db, ctx_.clock, slip_, ctx_.session.operatorName, false);
    if (out.step == AdminStep::Confirm) {
        if (!ask(this, out.message))
            return;
        out = issueGoods(ctx_.db, ctx_.clock, slip_, ctx_.session.operatorName, true);
    }
    // A receiver error moves focus there; any other failure reloads the lists, which also clears
    // the current choice.
    if (!out.ok()) {
        warn(this, out.message);
        if (out.focusField == QLatin1String("receiver"))
            receiver_->setFocus();
        else
            reload();
        return;
    }
    Q_EMIT issued();
    // Printed under the fixed title; unlike TSaleOutMainF this dialog stays open and reloads for
    // the next issue.
    offerPrint(this, printer_, out.message, true, out.slip.text, kSlipTitle);
    reload();
}

// ---------------------------------------------------------------------------------------
// Issue history

namespace {

// The entries of "销售类型", in their order; the last lists the warehouse-to-bar transfers.
enum HistoryKind { AllIssues, TableIssues, TakeAwayIssues, Transfers };

// Listed in HistoryKind order; the rows callback compares the combo's index with those values, so
// the two must stay aligned.
const QStringList &issueKinds()
{
    static const QStringList kinds{QStringLiteral("全部出库"), QStringLiteral("台内销售出库"),
                                   QStringLiteral("外卖销售出库"), QStringLiteral("总库调拨到吧台")};
    return kinds;
}

// The callbacks read window's range and kind box and fill slips, which window owns; both must
// outlive the definition.
RecordList::Definition issueHistoryDefinition(const ListContext &ctx, TSaleOutInF *window, QHash<qint64, QString> *slips)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TSaleOutInF");
    listDef.title = QStringLiteral("历史销售出库列表");
    listDef.exportTitle = QStringLiteral("销售出库列表");
    listDef.module = kIssueModule;
    listDef.addCaption = QStringLiteral("增加");
    listDef.actions = {RecordList::Add, RecordList::Delete, RecordList::Export};
    listDef.doubleClickModifies = false;
    // The rows callback dereferences window's kind box and range, set only after the RecordList
    // base is built, so the first load is the constructor's final refresh().
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("对应小票号")}, {QStringLiteral("出库商品")},
                    {QStringLiteral("出库数量"), Column::Number}, {QStringLiteral("领取人")},
                    {QStringLiteral("出库时间"), Column::DateTime}, {QStringLiteral("出库类型")},
                    {QStringLiteral("出库人")},     {QStringLiteral("出库小票")}};
    listDef.rows = [ctx, window, slips] {
        QList<ListRow> rows;
        // Emptied first so slips holds only this load's rows; slipOf returns an empty string for
        // any other id.
        slips->clear();
        const DateTimeRange range = window->range();
        const int kind = window->kindBox()->currentIndex();
        // Transfers reads the transfer history; TableIssues and TakeAwayIssues narrow the issue
        // history; AllIssues, or -1 from an empty box, falls through to IssueFilter::All.
        const std::vector<OutHistoryRow> history =
            kind == Transfers ? transferHistory(ctx.db, range.fromText(), range.toText())
                              : issueHistory(ctx.db, range.fromText(), range.toText(),
                                             kind == TableIssues      ? IssueFilter::Table
                                             : kind == TakeAwayIssues ? IssueFilter::TakeAway
                                                                      : IssueFilter::All);
        const QString type = kind == Transfers ? QStringLiteral("调拨") : QStringLiteral("销售出库");
        for (const OutHistoryRow &r : history) {
            slips->insert(r.id, r.slip);
            // The grid shows the slip on one line; the whole text opens with a double-click.
            rows << ListRow{r.id, {r.number, r.kind, r.count, r.receiver,
                                   QDateTime::fromString(r.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")), type,
                                   r.operatorName, QString(r.slip).replace(QLatin1Char('\n'), QLatin1Char(' '))}};
        }
        return rows;
    };
    // The key is ignored; each call opens a fresh manual issue dialog.
    listDef.edit = [ctx](QWidget *parent, const QVariant &) {
        TSaleOutF dialog(ctx, parent);
        dialog.exec();
    };
    // The key is the row id set in rows; confirmed goes through to the service unchanged.
    listDef.remove = [ctx](const QVariant &key, bool confirmed) {
        return deleteIssueHistory(ctx.db, ctx.clock, key.toLongLong(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

TSaleOutInF::TSaleOutInF(ListContext context, QWidget *parent)
    : RecordList(context, issueHistoryDefinition(context, this, &slips_), parent), printer_(receiptPrinterFor(context.db))
{
    auto *row = new QHBoxLayout;
    range_ = addDateTimeRange(this, row, context.clock.now(), 30, QTime(0, 0), QStringLiteral("起始日期："),
                              QStringLiteral("结束日期："));
    kind_ = makeCombo(this, QStringLiteral("Cmb_Kind"), QStringLiteral("销售类型"), false);
    kind_->addItems(issueKinds());
    row->addWidget(new QLabel(QStringLiteral("销售类型"), this));
    row->addWidget(kind_);
    auto *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    row->addWidget(query);
    row->addStretch();
    topArea()->addLayout(row);
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int kind) {
        // Transfers are kept for the record: they are not deleted here.
        if (QPushButton *b = button(RecordList::Delete))
            b->setEnabled(kind != Transfers);
        refresh();
    });
    // A double-click shows the full stored slip of the current row.
    connect(grid(), &QAbstractItemView::doubleClicked, this, &TSaleOutInF::showSlip);
    // First load, now that kind_ and range_ are in place.
    refresh();
}

QString TSaleOutInF::slipOf(const QVariant &key) const
{
    // QHash::value gives an empty string for an id the last refresh did not load.
    return slips_.value(key.toLongLong());
}

void TSaleOutInF::showSlip()
{
    const QVariant key = currentKey();
    if (!key.isValid())
        return;
    // printer_ is copied into the dialog, so a later setPrinter does not reach a dialog already
    // open.
    TOutSalePrintF dialog(slipOf(key), printer_, this);
    dialog.exec();
}

} // namespace lanvira::ui
