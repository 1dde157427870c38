// The open-table dialog.
#include "checkout/opentabledialog.h"

#include "checkout/cardbox.h"
#include "checkout/dialoglists.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "members/cardcheck.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// A display-only box: read-only and taking no focus, so Tab skips it and the cashier cannot place
// a cursor in it.
QLineEdit *readOnlyBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Up to 15 significant digits in 'g' form drops trailing zeros: 100.0 shows as "100" and 12.50 as
// "12.5".
QString amountText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

// Builds the form, fills it from the board row, takes a new play id and puts the focus in the card
// box. The service is built from the context's database, clock, lamps and notifier.
TToSaleF::TToSaleF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), service_(context.db, context.clock, &context.lamps, &context.notifier)
{
    setObjectName(QStringLiteral("TToSaleF"));
    setWindowTitle(QStringLiteral("开台"));

    id_ = readOnlyBox(this, QStringLiteral("EDT_ID"));
    table_ = new QComboBox(this);
    table_->setObjectName(QStringLiteral("CMB_TName"));
    table_->setEnabled(false);
    tableClass_ = new QComboBox(this);
    tableClass_->setObjectName(QStringLiteral("CMB_TClass"));
    tableClass_->setEnabled(false);
    waiter_ = new QComboBox(this);
    waiter_->setObjectName(QStringLiteral("cmb_waiter"));
    feeMode_ = new QComboBox(this);
    feeMode_->setObjectName(QStringLiteral("CMB_ConsumerStyle"));
    card_ = new CardNumberBox(ctx_.clock, this);
    card_->setObjectName(QStringLiteral("Edt_MemberId"));
    memberName_ = readOnlyBox(this, QStringLiteral("Edt_MemberName"));
    memberClass_ = readOnlyBox(this, QStringLiteral("Edt_MemberClass"));
    balance_ = readOnlyBox(this, QStringLiteral("Edt_MemberYE"));
    balance_->setText(QStringLiteral("0"));
    deposit_ = new QLineEdit(this);
    deposit_->setObjectName(QStringLiteral("Edt_yj"));
    // The length limit and the validator together allow only whole amounts of up to five digits, 0
    // to 99999. An empty box also passes the pattern.
    deposit_->setMaxLength(5);
    deposit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), deposit_));
    deposit_->setText(QStringLiteral("0"));
    action_ = new QComboBox(this);
    action_->setObjectName(QStringLiteral("cmb_style"));
    action_->addItems(depositActions());
    // No handling choice is selected, and the box stays disabled until depositChanged sees a
    // deposit other than empty or "0".
    action_->setCurrentIndex(-1);
    action_->setEnabled(false);

    auto *depositRow = new QHBoxLayout;
    depositRow->addWidget(deposit_);
    depositRow->addWidget(new QLabel(QStringLiteral("元"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("营业流水号："), id_);
    form->addRow(QStringLiteral("桌台号："), table_);
    form->addRow(QStringLiteral("桌台类型："), tableClass_);
    form->addRow(QStringLiteral("服务员："), waiter_);
    form->addRow(QStringLiteral("计费模式："), feeMode_);
    form->addRow(QStringLiteral("会员卡号："), card_);
    form->addRow(QStringLiteral("会员姓名："), memberName_);
    form->addRow(QStringLiteral("会员类型："), memberClass_);
    form->addRow(QStringLiteral("卡内金额："), balance_);
    form->addRow(QStringLiteral("预交押金："), depositRow);
    form->addRow(QStringLiteral("处理方式："), action_);

    ok_ = new QPushButton(QStringLiteral("  开台"), this);
    ok_->setObjectName(QStringLiteral("Btn_Ok"));
    close_ = new QPushButton(QStringLiteral("  关闭"), this);
    close_->setObjectName(QStringLiteral("Btn_Close"));
    // Enter on the focused OK button opens; Enter elsewhere never does.
    ok_->setAutoDefault(true);
    close_->setAutoDefault(false);
    for (QWidget *w : {static_cast<QWidget *>(id_), static_cast<QWidget *>(table_), static_cast<QWidget *>(card_)})
        w->setMinimumWidth(200);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(close_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Show: idle tables, waiters, the row's table and waiter, its class and fee modes, a play id.
    table_->addItems(idleTableNames(ctx_.db));
    // The row's own table need not be idle, so it is appended when it is missing from the list;
    // otherwise setCurrentText could not select it.
    if (table_->findText(row.tableName) < 0)
        table_->addItem(row.tableName);
    table_->setCurrentText(row.tableName);
    tableClass_->addItem(row.tableClass);
    tableClass_->setCurrentIndex(0);
    waiter_->addItems(operatorNames(ctx_.db));
    // findText gives -1 when the trimmed waiter name is not listed, and index -1 leaves no waiter
    // selected.
    waiter_->setCurrentIndex(waiter_->findText(row.waiter.trimmed()));
    // The class box holds only the row's class, so the fee modes are filled once here, before the
    // dialog shows.
    classChanged();
    id_->setText(newPlayId(ctx_.db, ctx_.session.operatorId, ctx_.clock.now()));

    connect(deposit_, &QLineEdit::textChanged, this, &TToSaleF::depositChanged);
    // Enter in the card box only moves the focus to OK. Because OK is auto-default, a second Enter
    // opens the table.
    connect(card_, &CardNumberBox::enterPressed, this, [this] { ok_->setFocus(); });
    connect(card_, &CardNumberBox::left, this, &TToSaleF::cardLeft);
    // A hand edit forgets the checked number, so leaving the box checks the card again.
    connect(card_, &QLineEdit::textEdited, this, [this] { checkedCard_.clear(); });
    connect(ok_, &QPushButton::clicked, this, &TToSaleF::openTable);
    connect(close_, &QPushButton::clicked, this, &TToSaleF::reject);
    card_->resetTimer();
    card_->setFocus();
}

// The list is cleared first so modes of an earlier class never remain. The selection is the index
// that defaultFeeModeIndex picks from the new list.
void TToSaleF::classChanged()
{
    feeMode_->clear();
    const QStringList modes = feeModesForClass(ctx_.db, tableClass_->currentText());
    feeMode_->addItems(modes);
    feeMode_->setCurrentIndex(defaultFeeModeIndex(modes));
}

void TToSaleF::depositChanged()
{
    const QString d = deposit_->text().trimmed();
    action_->setEnabled(!d.isEmpty() && d != QLatin1String("0"));
}

// With keepNumber true the typed number stays in the box. The member fields are cleared either
// way, the balance goes back to "0" and the checked number is forgotten.
void TToSaleF::clearCard(bool keepNumber)
{
    if (!keepNumber)
        card_->clear();
    memberName_->clear();
    memberClass_->clear();
    balance_->setText(QStringLiteral("0"));
    checkedCard_.clear();
}

// An empty number counts as valid, meaning no member. On a failed check the number is cleared only
// when check.clearBox asks for it. On success the name, class and balance are filled and the
// number is remembered as checked.
bool TToSaleF::validateCard()
{
    const QString number = card_->text().trimmed();
    if (number.isEmpty()) {
        clearCard(false);
        return true;
    }
    const CardCheck check = checkCardForUse(ctx_.db, ctx_.clock, number, card_->typedByHand());
    if (!check.ok) {
        warn(this, check.message);
        clearCard(!check.clearBox);
        card_->resetTimer();
        // The zero-delay call is queued, so the focus returns to the card box only after the
        // current event, the warning included, has finished.
        QTimer::singleShot(0, card_, [box = card_] { box->setFocus(); });
        return false;
    }
    memberName_->setText(check.card.name);
    memberClass_->setText(check.card.memberClass);
    balance_->setText(amountText(check.card.balance));
    checkedCard_ = number;
    return true;
}

void TToSaleF::cardLeft()
{
    // A message box taking the focus, or leaving a number already checked, checks nothing.
    if (checkingCard_ || busy_ || card_->text().trimmed().isEmpty() || card_->text().trimmed() == checkedCard_)
        return;
    // The warning box in validateCard takes the focus, which can emit left again. This flag keeps
    // that from starting a second check inside the first.
    checkingCard_ = true;
    validateCard();
    checkingCard_ = false;
}

OpenTableRequest TToSaleF::request() const
{
    OpenTableRequest r;
    r.table = table_->currentText();
    r.tableClass = tableClass_->currentText();
    r.waiter = waiter_->currentText();
    r.feeMode = feeMode_->currentText();
    r.memberCard = card_->text().trimmed();
    r.cardTypedByHand = card_->typedByHand();
    r.deposit = deposit_->text().trimmed();
    // A disabled action box sends an empty action, so an empty or zero deposit never carries a
    // leftover choice.
    r.depositAction = action_->isEnabled() ? action_->currentText() : QString();
    r.operatorName = ctx_.session.operatorName;
    r.operatorId = ctx_.session.operatorId;
    r.playId = id_->text();
    return r;
}

// Turns the service's field names into widgets. An empty or unknown name leaves the focus where it
// is.
void TToSaleF::focusField(const QString &field)
{
    if (field == QLatin1String("card"))
        card_->setFocus();
    else if (field == QLatin1String("feeMode"))
        feeMode_->setFocus();
    else if (field == QLatin1String("depositAction"))
        action_->setFocus();
    else if (field == QLatin1String("deposit"))
        deposit_->setFocus();
}

void TToSaleF::openTable()
{
    if (busy_)
        return;
    // Makes sure a play id is present before the request is built.
    if (id_->text().isEmpty())
        id_->setText(newPlayId(ctx_.db, ctx_.session.operatorId, ctx_.clock.now()));
    // Every check before the question; the card is checked again even if it was when left.
    const OpenTableRequest r = request();
    const OpenTableOutcome checked = service_.check(r);
    if (!checked.ok) {
        warn(this, checked.message);
        // After a card failure the card is checked again only to learn whether check.clearBox
        // wants the number removed from the box.
        if (checked.focusField == QLatin1String("card") && !r.memberCard.isEmpty()) {
            const CardCheck card = checkCardForUse(ctx_.db, ctx_.clock, r.memberCard, r.cardTypedByHand);
            clearCard(!card.clearBox);
        }
        focusField(checked.focusField);
        return;
    }
    // Answering no clears the card, number included, and starts over in the card box.
    if (!ask(this, QStringLiteral("您是否真的要开台？"))) {
        clearCard(false);
        card_->resetTimer();
        card_->setFocus();
        return;
    }
    // busy_ stops a second openTable, cardLeft and reject until the service calls back. Both
    // buttons are disabled for the same span.
    busy_ = true;
    ok_->setEnabled(false);
    close_->setEnabled(false);
    // The callback always re-enables the buttons. On failure it warns and focuses the field the
    // service names. On success it stores the id that playId() returns and accepts.
    service_.open(r, [this](const OpenTableOutcome &out) {
        busy_ = false;
        ok_->setEnabled(true);
        close_->setEnabled(true);
        if (!out.ok) {
            warn(this, out.message);
            focusField(out.focusField);
            return;
        }
        playId_ = out.playId;
        accept();
    });
}

void TToSaleF::reject()
{
    // This covers Esc and the window's close box as well as the disabled Close button.
    if (busy_)
        return;
    QDialog::reject();
}

} // namespace lanvira::ui
