// The checkout window.
#include "checkout/checkoutdialog.h"

#include "access/authorisedialog.h"
#include "billing/feeclasses.h"
#include "checkout/announcer.h"
#include "checkout/receipt.h"
#include "checkout/receiptdialog.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/timetext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

const QStringList kFeeRows{QStringLiteral("基础消费"), QStringLiteral("商品消费"), QStringLiteral("服务消费"),
                           QStringLiteral("租赁消费"), QStringLiteral("合计")};
const QStringList kMemberRows{QStringLiteral("卡号"), QStringLiteral("会员类别"), QStringLiteral("姓名"),
                              QStringLiteral("卡余额"), QStringLiteral("卡积分")};

// Read-only boxes also get NoFocus, so Tab and focus changes skip them.
QLineEdit *box(QWidget *parent, const QString &name, bool readOnly)
{
    auto *b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setReadOnly(readOnly);
    if (readOnly)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A money box as the live arithmetic reads it: empty or not (yet) an amount counts as none.
std::optional<double> amountIn(const QLineEdit *box, const MoneyRules &rules = MoneyRules{})
{
    const ParsedMoney parsed = parseMoney(box->text(), rules);
    return parsed.ok() ? std::optional<double>(parsed.value) : std::nullopt;
}

// Unlike box(), this also gives StrongFocus back when a box becomes editable.
void setReadOnly(QLineEdit *box, bool readOnly)
{
    box->setReadOnly(readOnly);
    box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

} // namespace

// checkoutTime_ is read once here, so every later repricing and the shown checkout time use the
// same moment.
TToPayF::TToPayF(DeskContext &context, const BoardRow &row, QWidget *parent, Mode mode)
    : QDialog(parent), ctx_(context), mode_(mode),
      service_(context.db, context.clock, &context.lamps, &context.notifier), checkoutTime_(context.clock.now())
{
    setObjectName(automatic() ? QStringLiteral("TToPay_AutoF") : QStringLiteral("TToPayF"));
    setWindowTitle(automatic() ? QStringLiteral("自动结账") : QStringLiteral("结账"));
    // Nobody stands at the desk: the cash received is what was taken, none until typed.
    if (automatic())
        cashTyped_ = 0.0;
    service_.setAnnouncerProgram(announcerProgramFor(ctx_.session.parameters));
    // A row without a play id is resolved through the table's open play record.
    playId_ = row.playId.isEmpty() ? openPlayIdOfTable(ctx_.db, row.tableName) : row.playId;

    id_ = box(this, QStringLiteral("Edt_ID"), true);
    tableName_ = box(this, QStringLiteral("Edt_Tname"), true);
    payStyle_ = new QComboBox(this);
    payStyle_->setObjectName(QStringLiteral("Cmb_PayStyle"));
    payStyle_->addItems(payStyles());
    plan_ = new QComboBox(this);
    plan_->setObjectName(QStringLiteral("CMB_DiscountStyle"));
    operator_ = box(this, QStringLiteral("Edt_Op"), true);
    payTime_ = box(this, QStringLiteral("Edt_PayTime"), true);
    fee_ = box(this, QStringLiteral("Edt_Fee"), true);
    amountDue_ = box(this, QStringLiteral("Edt_YS"), true);
    cardDeduction_ = box(this, QStringLiteral("Edt_KNKC"), true);
    cashPart_ = box(this, QStringLiteral("Edt_YSXJ"), true);
    voucher_ = box(this, QStringLiteral("Edt_djq"), false);
    // The voucher accepts digits only, while cash and card deduction accept at most one decimal
    // point. These validators still let through an empty box or a lone ".", which the money parser
    // handles later.
    voucher_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), voucher_));
    voucher_->setText(QStringLiteral("0"));
    deposit_ = box(this, QStringLiteral("Edt_yj"), true);
    cashReceived_ = box(this, QStringLiteral("Edt_SS"), false);
    cashReceived_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), cashReceived_));
    cardDeduction_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), cardDeduction_));
    change_ = box(this, QStringLiteral("Edt_ZL"), true);
    card_ = box(this, QStringLiteral("Edt_Pid"), true);
    password_ = box(this, QStringLiteral("edt_pass"), false);
    password_->setEchoMode(QLineEdit::Password);
    totalTime_ = box(this, QStringLiteral("Edt_TotalTime"), true);
    memo_ = box(this, QStringLiteral("BS_Memo"), false);
    memo_->setMaxLength(100);

    // Five rows match kFeeRows; fillBill replaces the single column with one per record plus the
    // checkout table.
    fees_ = new QTableWidget(int(kFeeRows.size()), 1, this);
    fees_->setObjectName(QStringLiteral("BSLV_TableConsumerDetail"));
    fees_->setVerticalHeaderLabels(kFeeRows);
    fees_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fees_->setFocusPolicy(Qt::NoFocus);
    member_ = new QTableWidget(int(kMemberRows.size()), 1, this);
    member_->setObjectName(QStringLiteral("BSLV_Member"));
    member_->setVerticalHeaderLabels(kMemberRows);
    member_->horizontalHeader()->hide();
    member_->horizontalHeader()->setStretchLastSection(true);
    member_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    member_->setFocusPolicy(Qt::NoFocus);
    tableList_ = new QListWidget(this);
    tableList_->setObjectName(QStringLiteral("Table_List"));
    tableList_->setFocusPolicy(Qt::NoFocus);
    tableListLabel_ = new QLabel(QStringLiteral("当前结账桌台列表"), this);
    billText_ = new QPlainTextEdit(this);
    billText_->setObjectName(QStringLiteral("Print_Inf"));
    billText_->setReadOnly(true);
    billText_->setFont(receiptFont());
    billText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    billText_->setFocusPolicy(Qt::NoFocus);
    // At least 44 'M' widths of the receipt font, with wrapping off, so a receipt line shows
    // without horizontal scrolling.
    billText_->setMinimumWidth(QFontMetrics(receiptFont()).horizontalAdvance(QString(44, QLatin1Char('M'))));
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("HintLab"));

    auto *grid = new QGridLayout;
    int line = 0;
    // Each call fills the next grid row with a label and its field. labelOut hands the label back,
    // which fillBill uses to colour the deposit label.
    auto add = [&](const QString &label, QWidget *field, QLabel **labelOut = nullptr) {
        field->setMinimumWidth(170);
        auto *l = new QLabel(label, this);
        grid->addWidget(l, line, 0);
        grid->addWidget(field, line, 1);
        ++line;
        if (labelOut)
            *labelOut = l;
    };
    add(QStringLiteral("小票号："), id_);
    add(QStringLiteral("桌台号："), tableName_);
    add(QStringLiteral("结账方式："), payStyle_);
    add(QStringLiteral("优惠方案："), plan_);
    add(QStringLiteral("操作员："), operator_);
    add(QStringLiteral("结账时间："), payTime_);
    add(QStringLiteral("默认款额："), fee_);
    add(QStringLiteral("应收金额："), amountDue_);
    add(QStringLiteral("卡内扣除："), cardDeduction_);
    add(QStringLiteral("现金支付："), cashPart_);
    add(QStringLiteral("代金券金额："), voucher_);
    add(QStringLiteral("预交押金额："), deposit_, &depositLabel_);
    add(QStringLiteral("实收现金："), cashReceived_);
    add(QStringLiteral("找零："), change_);
    add(QStringLiteral("会员卡号："), card_);
    add(QStringLiteral("卡密码："), password_);
    add(QStringLiteral("消费时长："), totalTime_);
    add(QStringLiteral("备注："), memo_);

    auto *feesBox = new QGroupBox(QStringLiteral("桌台消费类别明细："), this);
    (new QVBoxLayout(feesBox))->addWidget(fees_);
    auto *memberBox = new QGroupBox(QStringLiteral("会员信息："), this);
    (new QVBoxLayout(memberBox))->addWidget(member_);
    auto *listBox = new QVBoxLayout;
    listBox->addWidget(tableListLabel_);
    listBox->addWidget(tableList_);
    auto *textBox = new QGroupBox(QStringLiteral("账单信息："), this);
    (new QVBoxLayout(textBox))->addWidget(billText_);
    auto *middle = new QVBoxLayout;
    middle->addWidget(feesBox, 2);
    middle->addWidget(memberBox, 2);
    middle->addLayout(listBox, 1);

    ok_ = new QPushButton(QStringLiteral("  结账"), this);
    ok_->setObjectName(QStringLiteral("Btn_add"));
    close_ = new QPushButton(QStringLiteral("   关闭"), this);
    close_->setObjectName(QStringLiteral("Btn_Close"));
    ok_->setAutoDefault(true); // Enter on the focused button checks out
    close_->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(close_);

    auto *columns = new QHBoxLayout;
    columns->addLayout(grid);
    columns->addLayout(middle, 1);
    columns->addWidget(textBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Opening: the bill priced with the record's plan (or 无 when that plan is not offered).
    filling_ = true;
    // The bill is priced before the plan list exists, because the offered plans depend on the
    // bill's table and member classes. A second pricing runs only when the chosen plan differs
    // from the plan the first pricing used. filling_ keeps addItems and setCurrentText from
    // reaching planChanged.
    price(row.plan.isEmpty() ? kNoPlan : row.plan);
    if (bill_.ok) {
        const QStringList choices = checkoutPlanChoices(ctx_.db, bill_.tableClass, bill_.memberClass);
        plan_->addItems(choices);
        initialPlan_ = choices.contains(bill_.recordPlan) ? bill_.recordPlan : kNoPlan;
        if (initialPlan_ != bill_.pricingPlan)
            price(initialPlan_);
        plan_->setCurrentText(initialPlan_);
    }
    filling_ = false;
    fillBill();
    recompute();
    restartCountdown();
    if (bill_.ok) {
        const PaymentSplit s = currentSplit();
        // The opening announcement gives the amount due and the card deduction of the first split.
        announce(announcerProgramFor(ctx_.session.parameters), amountDueAnnouncement(s.amountDue, s.cardDeduction));
    }

    connect(plan_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            planChanged();
    });
    // Before the first show (activated_ false) the bill text is not yet built, so pay-style
    // changes are ignored until showEvent has built it.
    connect(payStyle_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_ && activated_)
            rebuildText();
    });
    // In manual mode a voucher edit drops the typed cash, so the suggested cash follows the new
    // amount due; in automatic mode the received cash stays as it was.
    connect(voucher_, &QLineEdit::textEdited, this, [this] {
        if (!automatic())
            cashTyped_.reset();
        recompute();
    });
    // The typed card deduction is kept, but the cash is dropped, so the cash suggestion follows
    // the remaining amount.
    connect(cardDeduction_, &QLineEdit::textEdited, this, [this] {
        cardTyped_ = amountIn(cardDeduction_);
        cashTyped_.reset();
        recompute();
    });
    connect(cashReceived_, &QLineEdit::textEdited, this, [this] {
        cashTyped_ = amountIn(cashReceived_);
        recompute();
    });
    connect(voucher_, &QLineEdit::editingFinished, this, &TToPayF::voucherLeft);
    connect(cardDeduction_, &QLineEdit::editingFinished, this, &TToPayF::cardDeductionLeft);
    connect(cashReceived_, &QLineEdit::editingFinished, this, &TToPayF::cashLeft);
    // Unchecking an entry is undone at once.
    connect(tableList_, &QListWidget::itemChanged, this, [](QListWidgetItem *item) {
        // Every play record of the bill is settled with it.
        if (item->checkState() != Qt::Checked)
            item->setCheckState(Qt::Checked);
    });
    connect(ok_, &QPushButton::clicked, this, &TToPayF::checkout);
    connect(close_, &QPushButton::clicked, this, &TToPayF::reject);
    connect(&countdown_, &QTimer::timeout, this, &TToPayF::tick);
    // The cashier is still at work: every edit in the window gives him the full 90 seconds
    // again; an abandoned window still closes.
    for (QLineEdit *edit : {voucher_, cardDeduction_, cashReceived_, password_, memo_})
        connect(edit, &QLineEdit::textEdited, this, &TToPayF::editedByCashier);
    for (QComboBox *combo : {plan_, payStyle_})
        connect(combo, &QComboBox::activated, this, &TToPayF::editedByCashier);
    // The filter on these five boxes turns Enter into moves between fields.
    for (QWidget *w : {static_cast<QWidget *>(cashReceived_), static_cast<QWidget *>(cardDeduction_),
                       static_cast<QWidget *>(voucher_), static_cast<QWidget *>(memo_),
                       static_cast<QWidget *>(password_)})
        w->installEventFilter(this);
}

void TToPayF::price(const QString &plan)
{
    // Any DbError replaces the bill with an empty CheckoutBill that carries the message, and
    // checkout() and planChanged show it through say().
    try {
        // Money is charged at the tariff as saved now, not as the board last read it.
        const auto tariff = ctx_.tariff.current(ctx_.db);
        bill_ = prepareBill(ctx_.db, *tariff, playId_, plan, checkoutTime_, ctx_.session.operatorName);
    } catch (const DbError &e) {
        bill_ = CheckoutBill{};
        bill_.error = e.message();
    }
}

void TToPayF::fillBill()
{
    // filling_ covers the whole refill, so setting the merged pay style here does not trigger the
    // pay-style handler.
    filling_ = true;
    id_->setText(bill_.playId);
    tableName_->setText(bill_.table);
    operator_->setText(ctx_.session.operatorName);
    payTime_->setText(dateTimeText(checkoutTime_));
    totalTime_->setText(QString::number(bill_.playedMinutes));
    card_->setText(bill_.card.card);
    password_->setEnabled(bill_.hasCard());
    deposit_->setText(moneyText(bill_.deposit.amount));
    depositLabel_->setStyleSheet(bill_.deposit.found ? QStringLiteral("color: red;") : QStringLiteral("color: grey;"));
    // A bill with merged records is forced to the merged pay style, and the cashier cannot change
    // it.
    if (bill_.mergedCount > 0) {
        payStyle_->setCurrentText(kPayStyleMerged);
        payStyle_->setEnabled(false);
    }

    // The fee grid: column 0 is the table checked out, then one column per record.
    fees_->setColumnCount(int(bill_.entries.size()) + 1);
    QStringList headers{bill_.table};
    for (const BillEntry &e : bill_.entries)
        headers << e.listEntry();
    fees_->setHorizontalHeaderLabels(headers);
    auto setColumn = [this](int column, const BillEntry &e) {
        for (int r = 0; r < 4; ++r)
            fees_->setItem(r, column, new QTableWidgetItem(moneyText(e.fees[size_t(r)])));
        fees_->setItem(4, column, new QTableWidgetItem(moneyText(e.total)));
    };
    // Without entries only the header is set, and the fee cells stay empty.
    if (!bill_.entries.empty()) {
        setColumn(0, bill_.checkoutEntry());
        for (size_t i = 0; i < bill_.entries.size(); ++i)
            setColumn(int(i) + 1, bill_.entries[i]);
    }
    fees_->resizeColumnsToContents();

    // Values follow the kMemberRows order; without a card, class, balance and points are left
    // blank.
    const QStringList memberValues{bill_.card.card, bill_.hasCard() ? bill_.memberClass : QString(), bill_.card.name,
                                   bill_.hasCard() ? moneyText(bill_.card.balance) : QString(),
                                   bill_.hasCard() ? moneyText(bill_.card.points) : QString()};
    for (int r = 0; r < memberValues.size(); ++r)
        member_->setItem(r, 0, new QTableWidgetItem(memberValues[r]));

    tableList_->clear();
    for (const BillEntry &e : bill_.entries) {
        auto *item = new QListWidgetItem(e.listEntry(), tableList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    tableListLabel_->setText(QStringLiteral("当前结账桌台列表__并单数：") + QString::number(bill_.mergedCount) +
                             QStringLiteral("  换台数：") + QString::number(bill_.changeCount));
    filling_ = false;
}

PaymentSplit TToPayF::currentSplit() const
{
    if (!bill_.ok)
        return {};
    return service_.splitFor(request(), bill_.card.balance);
}

// The request is rebuilt from the widgets on every call. cashReceived is the typed amount or
// empty, and empty leaves the choice to the service. A card deduction is passed only in Special
// mode. A voucher the parser refuses counts as 0.
CheckoutRequest TToPayF::request() const
{
    CheckoutRequest r;
    r.bill = &bill_;
    r.planText = plan_->currentText();
    r.payStyle = payStyle_->currentText();
    r.memo = memo_->text().trimmed();
    r.cardPassword = password_->text();
    r.cashReceived = cashTyped_;
    if (checkoutModeForPlan(r.planText) == CheckoutMode::Special)
        r.cardDeduction = cardTyped_;
    r.voucher = amountIn(voucher_).value_or(0);
    r.operatorName = ctx_.session.operatorName;
    r.operatorRole = ctx_.session.role;
    r.operatorBar = ctx_.session.stockBarCounter;
    r.operatorStation = ctx_.session.station;
    r.venue = ctx_.venue;
    r.automatic = automatic();
    return r;
}

void TToPayF::recompute()
{
    if (!bill_.ok)
        return;
    const PaymentSplit s = currentSplit();
    fee_->setText(moneyText(bill_.amountDue));
    amountDue_->setText(moneyText(s.amountDue));
    // The card deduction box is not overwritten while the cashier is editing it (focused and
    // editable), so the typed text is not replaced in the middle of an entry.
    if (!(cardDeduction_->hasFocus() && !cardDeduction_->isReadOnly()))
        cardDeduction_->setText(moneyText(s.cardDeduction));
    cashPart_->setText(moneyText(s.cashPart));
    // What the cashier is typing stays, also an amount the money parser will refuse.
    const bool typing = cashReceived_->hasFocus() && (cashTyped_ || !cashReceived_->text().trimmed().isEmpty());
    if (!typing)
        cashReceived_->setText(moneyText(s.cashReceived));
    change_->setText(moneyText(s.change));
}

void TToPayF::rebuildText()
{
    if (!bill_.ok)
        return;
    BillTextInput in;
    in.bill = &bill_;
    in.split = currentSplit();
    in.planText = plan_->currentText();
    in.payStyle = payStyle_->currentText();
    in.operatorName = ctx_.session.operatorName;
    in.venue = ctx_.venue;
    in.balanceBefore = bill_.card.balance;
    in.pointsBefore = bill_.card.points;
    try {
        // A DbError while building the lines is shown in the bill pane in place of the bill.
        billText_->setPlainText(receiptText(billTextLines(ctx_.db, in)));
    } catch (const DbError &e) {
        billText_->setPlainText(e.message());
    }
}

// A new plan drops both typed amounts. FreeOrder locks cash and card with no cash. Special opens
// cash, and opens card only when a card is present. Ordinary locks card, opens cash and reprices.
// The repricing is skipped only while the window is not yet shown and the plan is the initial one,
// which the constructor already priced.
void TToPayF::planChanged()
{
    const QString plan = plan_->currentText();
    const CheckoutMode mode = checkoutModeForPlan(plan);
    cardTyped_.reset();
    cashTyped_.reset();
    if (automatic())
        cashTyped_ = 0.0;
    if (mode == CheckoutMode::FreeOrder) {
        setReadOnly(cardDeduction_, true);
        setReadOnly(cashReceived_, true);
        cashTyped_ = 0.0;
    } else if (mode == CheckoutMode::Special) {
        setReadOnly(cashReceived_, false);
        setReadOnly(cardDeduction_, !bill_.hasCard());
    } else {
        setReadOnly(cardDeduction_, true);
        setReadOnly(cashReceived_, false);
        if (plan != initialPlan_ || activated_) {
            price(plan);
            fillBill();
            if (!bill_.ok)
                say(bill_.error);
        }
    }
    recompute();
    rebuildText();
}

void TToPayF::voucherLeft()
{
    // editingFinished also fires when a message box takes the focus, so these guards stop the
    // handler while a question or a checkout is under way.
    if (busy_ || modalDepth_ > 0)
        return;
    // The limit is the bill's default amount, not the split's amount due. With 50 due, a voucher
    // of 60 is reset to 0.
    if (amountIn(voucher_).value_or(0) > bill_.amountDue) {
        say(checkoutmsg::VoucherAboveDue);
        voucher_->setText(QStringLiteral("0"));
        cashTyped_.reset();
        recompute();
        voucher_->setFocus();
        return;
    }
    if (voucher_->text().isEmpty())
        voucher_->setText(QStringLiteral("0"));
    announce(announcerProgramFor(ctx_.session.parameters), amountReceivedAnnouncement(currentSplit().cashTaken()));
    rebuildText();
}

void TToPayF::cardDeductionLeft()
{
    if (busy_ || modalDepth_ > 0 || cardDeduction_->isReadOnly())
        return;
    // The balance limit applies only when a card is present. Focus stays in the box, and nothing
    // is recomputed or announced.
    if (bill_.hasCard() && amountIn(cardDeduction_).value_or(0) > bill_.card.balance) {
        say(checkoutmsg::CardAboveBalance);
        cardDeduction_->setFocus();
        return;
    }
    recompute();
    const PaymentSplit s = currentSplit();
    announce(announcerProgramFor(ctx_.session.parameters), amountDueAnnouncement(s.amountDue, s.cardDeduction));
    rebuildText();
}

void TToPayF::cashLeft()
{
    if (busy_ || modalDepth_ > 0)
        return;
    // An empty editable cash box becomes an explicit 0, so nothing taken replaces the suggested
    // amount.
    if (cashReceived_->text().isEmpty() && !cashReceived_->isReadOnly()) {
        cashReceived_->setText(QStringLiteral("0"));
        cashTyped_ = 0.0;
        recompute();
    }
    announce(announcerProgramFor(ctx_.session.parameters), amountReceivedAnnouncement(currentSplit().cashTaken()));
    rebuildText();
}

void TToPayF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    // The flag is set before the bill check, so later shows never redo this. It also opens the
    // pay-style and repricing paths that wait for the window to be shown.
    activated_ = true;
    if (!bill_.ok)
        return;
    rebuildText();
    const PaymentSplit s = currentSplit();
    // With a card, focus starts at the card password when no cash is owed or in automatic mode;
    // otherwise it starts at the cash box.
    if (bill_.hasCard() && (s.cashPart == 0 || automatic()))
        password_->setFocus();
    else
        cashReceived_->setFocus();
    cashReceived_->selectAll();
}

bool TToPayF::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Any plan other than Ordinary routes Enter in the password box to the memo instead of
    // checking out.
    const bool override = checkoutModeForPlan(plan_->currentText()) != CheckoutMode::Ordinary;
    if (watched == cashReceived_) {
        if (bill_.hasCard())
            password_->setFocus();
        else
            ok_->setFocus();
    } else if (watched == cardDeduction_ || watched == voucher_) {
        cashReceived_->setFocus();
    } else if (watched == memo_) {
        ok_->setFocus();
    } else if (watched == password_) {
        if (override)
            memo_->setFocus();
        else
            ok_->click();
    } else {
        return QDialog::eventFilter(watched, event);
    }
    // Consuming Enter keeps it from reaching the auto-default OK button through the dialog.
    return true;
}

void TToPayF::restartCountdown()
{
    // The automatic and manual countdowns have separate lengths; the timer then fires once a
    // second.
    secondsLeft_ = automatic() ? kAutoCheckoutCountdownSeconds : kCheckoutCountdownSeconds;
    showCountdown();
    countdown_.start(1000);
}

void TToPayF::showCountdown()
{
    hint_->setText((automatic() ? QStringLiteral("离自动结账还剩：") : QStringLiteral("离自动取消结账还剩：")) +
                   QString::number(secondsLeft_) + QStringLiteral(" 秒"));
}

void TToPayF::editedByCashier()
{
    // The automatic countdown is not put back by typing.
    if (!busy_ && countdown_.isActive() && !automatic())
        restartCountdown();
}

// The count stops at 0. While a checkout or a message box holds it there, each later tick checks
// again, so the action happens on the first tick after they clear.
void TToPayF::tick()
{
    if (secondsLeft_ > 0)
        --secondsLeft_;
    showCountdown();
    if (automatic()) {
        // At 0 the window checks out by itself; a refusal leaves it open for the cashier.
        if (secondsLeft_ == 0 && !busy_ && modalDepth_ == 0) {
            countdown_.stop();
            checkout();
        }
        return;
    }
    // A question on the screen or a checkout under way keeps the window; it closes after.
    if (secondsLeft_ == 0 && !busy_ && modalDepth_ == 0) {
        countdown_.stop();
        QDialog::reject();
    }
}

void TToPayF::say(const QString &text)
{
    // modalDepth_ counts open message boxes; the countdown and the edit handlers wait while it is
    // above 0.
    ++modalDepth_;
    warn(this, text);
    --modalDepth_;
}

void TToPayF::focusField(const QString &field)
{
    // An unknown field name leaves the focus where it is.
    if (field == checkoutfield::Password)
        password_->setFocus();
    else if (field == checkoutfield::CashReceived)
        cashReceived_->setFocus();
    else if (field == checkoutfield::CardDeduction)
        cardDeduction_->setFocus();
    else if (field == checkoutfield::Memo)
        memo_->setFocus();
    else if (field == checkoutfield::Voucher) {
        voucher_->setFocus();
        voucher_->selectAll();
    }
}

void TToPayF::checkout()
{
    if (busy_ || !bill_.ok) {
        if (!bill_.ok)
            say(bill_.error);
        return;
    }
    // Typed amounts go through the money parser first: a refused one is named and focused.
    if (!typedAmountsAccepted())
        return;
    // The countdown never closes the window from here on; it restarts if the attempt fails.
    countdown_.stop();
    busy_ = true;
    ok_->setEnabled(false);
    close_->setEnabled(false);
    // An empty cash box is sent as untyped. A box still showing recompute's suggestion is taken as
    // the amount received.
    if (cashReceived_->text().trimmed().isEmpty())
        cashTyped_.reset();
    else if (!cashTyped_)
        cashTyped_ = amountIn(cashReceived_); // the suggested amount, accepted as it stands
    CheckoutQuestions questions;
    // Each question runs inside modalDepth_, so the countdown and the edit handlers hold while it
    // is open.
    questions.authorise = [this](AuthKind kind) {
        ++modalDepth_;
        const bool granted = authorise(this, ctx_.db, ctx_.clock, ctx_.session, QStringLiteral("结账"), kind);
        --modalDepth_;
        return granted;
    };
    questions.confirm = [this](const QString &question) {
        ++modalDepth_;
        const bool yes = ask(this, question);
        --modalDepth_;
        return yes;
    };
    // The outcome comes back through finished(), which clears busy_ and enables the buttons again.
    service_.checkout(request(), questions, [this](const CheckoutOutcome &out) { finished(out); });
}

bool TToPayF::typedAmountsAccepted()
{
    // Cash and card use the bill's decimal setting, while the voucher must be a whole amount.
    // Boxes are checked in the order cash, card, voucher, and the first one refused is named,
    // focused and selected.
    MoneyRules money;
    money.decimals = bill_.settings.decimals;
    MoneyRules whole = money;
    whole.decimals = 0;
    const struct {
        QLineEdit *box;
        const MoneyRules &rules;
        QString field;
    } boxes[] = {{cashReceived_, money, checkoutfield::CashReceived},
                 {cardDeduction_, money, checkoutfield::CardDeduction},
                 {voucher_, whole, checkoutfield::Voucher}};
    for (const auto &b : boxes) {
        // An empty box is the service's to refuse (or to take as 0): it knows whether cash is owed.
        if (b.box->isReadOnly() || b.box->text().trimmed().isEmpty())
            continue;
        const ParsedMoney parsed = parseMoney(b.box->text(), b.rules);
        if (!parsed.ok()) {
            say(moneyErrorMessage(parsed.error, b.rules));
            focusField(b.field);
            b.box->selectAll();
            return false;
        }
    }
    return true;
}

void TToPayF::finished(const CheckoutOutcome &out)
{
    busy_ = false;
    ok_->setEnabled(true);
    close_->setEnabled(true);
    if (!out.ok) {
        // A cancelled attempt ends without a message.
        if (!out.cancelled) {
            say(out.message);
            focusField(out.focusField);
        }
        // After a failed automatic checkout the countdown stays stopped, so the window waits for
        // the cashier.
        if (!automatic())
            restartCountdown();
        return;
    }
    result_ = out.result;
    // The receipt dialog runs modally before accept(), so the checkout window closes only after
    // the receipt is dismissed.
    if (bill_.settings.printReceipt) {
        TPayPrintF receipt(ctx_.db, out.result.receipt, this, ctx_.folder.outputDir());
        receipt.exec();
    }
    accept();
}

void TToPayF::reject()
{
    // While a checkout is running, Close, Esc and the window's close button are ignored. tick()
    // calls QDialog::reject directly and checks busy_ itself.
    if (busy_)
        return;
    countdown_.stop();
    QDialog::reject();
}

} // namespace lanvira::ui
