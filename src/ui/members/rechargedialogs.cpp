// The recharge, points exchange and guest storage windows.
#include "members/rechargedialogs.h"

#include "access/authorisedialog.h"
#include "checkout/announcer.h"
#include "checkout/cardbox.h"
#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/session.h"
#include "common/sortablegrid.h"
#include "members/cardcheck.h"
#include "members/memberclasses.h"
#include "members/memberqueries.h"
#include "members/pointsexchange.h"
#include "members/storage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Card numbers are up to 15 digits.
constexpr int kCardLength = 15;

// Builds the date pickers used by the list filters. Each one shows dates as yyyy-MM-dd and opens a
// calendar popup. The object name is set so that each filter box can be told apart.
QDateEdit *makeDate(QWidget *parent, const QString &objectName, const QDate &date)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(objectName);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// Builds a display-only box for figures and card details. Because it is read-only, the text in it
// comes only from readCard(), recompute() or goodsChosen(), never from the operator.
QLineEdit *shownBox(QWidget *parent, const QString &objectName, const QString &hint)
{
    QLineEdit *e = makeEdit(parent, objectName, hint, 40);
    e->setReadOnly(true);
    return e;
}

// Builds the card-number entry shared by the recharge and exchange dialogs. The validator accepts
// digits only, including an empty box, and the length is capped at kCardLength. The required tag
// lets checkRequiredFields() catch an empty card. The box's typedByHand() result is passed on with
// every card check and request.
CardNumberBox *makeCardBox(QWidget *parent, const Clock &clock)
{
    auto *box = new CardNumberBox(clock, parent);
    box->setObjectName(QStringLiteral("Edt_CN"));
    box->setToolTip(QStringLiteral("会员卡号"));
    box->setMaxLength(kCardLength);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), box));
    setFieldTag(box, kRequiredTag);
    return box;
}

// The operator box: the logged-in operator, shown only.
QComboBox *operatorBox(QWidget *parent, const QString &objectName, const QString &operatorName)
{
    // Builds a one-item, disabled combo that holds the logged-in operator's name. The operator
    // recorded is therefore always the session's own, and the user cannot pick another.
    QComboBox *c = makeCombo(parent, objectName, QStringLiteral("经手人"), false, true);
    c->addItem(operatorName);
    c->setEnabled(false);
    return c;
}

// Formats a money figure with the same cellText rule as the grids' Money columns, so the dialog
// and the lists show amounts alike.
QString shown(double v)
{
    return cellText(Column::Money, v);
}

QString pointsShown(double v)
{
    return QString::number(v, 'f', 0);
}

// The value of a signed number box for the live figures; 0 while it is not a number.
double typedValue(const QLineEdit *box)
{
    // Negatives are allowed and up to 10 decimals are accepted, so any text the box validators let
    // through still parses. Text that does not parse, such as "" or a lone "-", counts as 0. That
    // keeps the live figures from failing while the operator is typing; confirm() does the strict
    // check.
    MoneyRules rules;
    rules.allowNegative = true;
    rules.decimals = 10;
    const ParsedMoney p = parseMoney(box->text(), rules);
    return p.ok() ? p.value : 0;
}

// Returns a callable that opens a fresh modal password box on every call. It yields nullopt when
// the box is closed without accepting, and otherwise the typed text, which may be empty. The three
// strings are captured by value, so the callable stays valid after this function returns.
PasswordAsker passwordBox(const QString &caption, const QString &label, const QString &button)
{
    return [caption, label, button](QWidget *parent) -> std::optional<QString> {
        TInputMemberPasswordF box(caption, label, button, parent);
        if (box.exec() != QDialog::Accepted)
            return std::nullopt;
        return box.password();
    };
}

} // namespace

// The password prompt used when a card holder takes stored goods out, in
// TGuestStoreRecordInfF::takeOut().
PasswordAsker takeOutPasswordBox()
{
    return passwordBox(QStringLiteral("取物密码"), QStringLiteral("请输入会员卡密码："), QStringLiteral("取 物"));
}

// The password prompt used by TCentExRecordF before points are exchanged.
PasswordAsker exchangePasswordBox()
{
    return passwordBox(QStringLiteral("请输入会员卡密码"), QStringLiteral("会员卡密码："), QStringLiteral("确定"));
}

// ---------------------------------------------------------------------------------------
// Receipt and password boxes

TInputPrintF::TInputPrintF(Db &db, const QString &text, QWidget *parent) : QDialog(parent), db_(db)
{
    // Both callers here create this dialog on the stack and run exec(). It therefore must not
    // delete itself on close, or the stack object would be destroyed twice.
    setObjectName(QStringLiteral("TInputPrintF"));
    setWindowTitle(QStringLiteral("打印充值小票"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    box_ = new QPlainTextEdit(this);
    box_->setObjectName(QStringLiteral("Memo_Print"));
    box_->setFont(receiptFont());
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setReadOnly(true);
    box_->setPlainText(text);
    // Sets the minimum width to fit 50 'M' characters in the receipt font. Together with NoWrap,
    // receipt lines keep the layout they were printed with.
    box_->setMinimumWidth(QFontMetrics(receiptFont()).horizontalAdvance(QString(50, QLatin1Char('M'))));
    box_->setMinimumHeight(380);
    auto *panel = new QGroupBox(QStringLiteral("充值信息："), this);
    (new QVBoxLayout(panel))->addWidget(box_);
    QPushButton *printButton = makeButton(this, QStringLiteral("Btn_Print"), QStringLiteral("  打印"));
    QPushButton *closeButton = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("   关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttonRow({printButton, closeButton}));
    // Printing leaves the dialog open, so the operator can print again or close it afterwards.
    // Only the close button ends exec(), with reject.
    connect(printButton, &QPushButton::clicked, this, &TInputPrintF::print);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    printButton->setDefault(true);
}

QString TInputPrintF::text() const
{
    // The box is read-only, so this is always the text the dialog was built with. That text is
    // what gets printed and what the job title is derived from.
    return box_->toPlainText();
}

QString TInputPrintF::jobTitle() const
{
    return rechargeReceiptJobTitle(text());
}

void TInputPrintF::print()
{
    // When printing fails, the error text from printPlainText() is shown and the dialog stays open
    // for another try.
    QString error;
    if (!printPlainText(text(), receiptPrinterName(db_), jobTitle(), &error))
        warn(this, error);
}

TInputMemberPasswordF::TInputMemberPasswordF(const QString &caption, const QString &label, const QString &button,
                                             QWidget *parent)
    : QDialog(parent)
{
    // Pressing Enter in the password box accepts, just like the OK button. Neither path checks for
    // an empty password; that is left to whoever reads password().
    setObjectName(QStringLiteral("TInputMemberPasswordF"));
    setWindowTitle(caption);
    password_ = makeEdit(this, QStringLiteral("Edt_Password"), QStringLiteral("会员卡密码"), 20, true);
    password_->setEchoMode(QLineEdit::Password);
    QPushButton *ok = makeButton(this, QStringLiteral("Btn_OK"), button);
    QPushButton *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *form = new QFormLayout;
    form->addRow(label, password_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({ok, close}));
    installFormBehaviour(this)->onEnter(password_, [this] { accept(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TInputMemberPasswordF::password() const
{
    // Returns the raw text without trimming, so leading or trailing spaces are part of the
    // password that is checked.
    return password_->text();
}

// ---------------------------------------------------------------------------------------
// Recharge

QLineEdit *TResultRecordF::money(const QString &objectName, const QString &hint, bool whole)
{
    // Builds an editable amount box that starts at "0". With whole set, it accepts an optional
    // minus and up to 9 digits. Otherwise it accepts up to 8 integer digits and up to 4 decimals,
    // for example "-12345678.1234". When editing finishes, an empty box or a lone "-" is reset to
    // "0", and the live figures are recomputed.
    QLineEdit *e = makeEdit(this, objectName, hint, 12, true);
    const QString pattern = whole ? QStringLiteral("-?\\d{0,9}") : QStringLiteral("-?\\d{0,8}(\\.\\d{0,4})?");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    e->setText(QStringLiteral("0"));
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
        if (e->text().isEmpty() || e->text() == QLatin1String("-"))
            e->setText(QStringLiteral("0"));
        recompute();
    });
    return e;
}

TResultRecordF::TResultRecordF(ListContext context, std::function<void(const RechargeOutcome &)> recharged,
                               QWidget *parent)
    : QDialog(parent), ctx_(context), recharged_(std::move(recharged))
{
    // The dialog recharges one card. The operator reads a card, types an amount, a gift and extra
    // points, watches the figures update, and confirms. A successful recharge closes the dialog.
    setObjectName(QStringLiteral("TResultRecordF"));
    setWindowTitle(QStringLiteral("会员卡充值"));
    card_ = makeCardBox(this, ctx_.clock);
    name_ = shownBox(this, QStringLiteral("Edt_Name"), QStringLiteral("会员姓名"));
    class_ = shownBox(this, QStringLiteral("Edt_Class"), QStringLiteral("会员类别"));
    cashier_ = operatorBox(this, QStringLiteral("CMB_Op"), ctx_.session.operatorName);
    before_ = shownBox(this, QStringLiteral("Edt_Before"), QStringLiteral("充值前金额"));
    // Amount and gift accept decimals. Extra points use the whole-number pattern.
    amount_ = money(QStringLiteral("Edt_Input"), QStringLiteral("充值金额"), false);
    gift_ = money(QStringLiteral("Edt_sendMoney"), QStringLiteral("赠送金额"), false);
    after_ = shownBox(this, QStringLiteral("Edt_After"), QStringLiteral("充值后金额"));
    pointsBeforeBox_ = shownBox(this, QStringLiteral("Edt_PointsBefore"), QStringLiteral("充值前积分"));
    pointsGiven_ = shownBox(this, QStringLiteral("Edt_PointsGiven"), QStringLiteral("充值赠送积分"));
    extra_ = money(QStringLiteral("edt_ewzsjf"), QStringLiteral("额外赠送积分"), true);
    pointsAfter_ = shownBox(this, QStringLiteral("Edt_PointsAfter"), QStringLiteral("充值后积分"));
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), card_);
    form->addRow(QStringLiteral("会员姓名："), name_);
    form->addRow(QStringLiteral("会员类别："), class_);
    form->addRow(QStringLiteral("收款人："), cashier_);
    form->addRow(QStringLiteral("充值前金额："), before_);
    form->addRow(QStringLiteral("充值金额："), amount_);
    form->addRow(QStringLiteral("赠送金额："), gift_);
    form->addRow(QStringLiteral("充值后金额："), after_);
    form->addRow(QStringLiteral("充值前积分："), pointsBeforeBox_);
    form->addRow(QStringLiteral("充值赠送积分："), pointsGiven_);
    form->addRow(QStringLiteral("额外赠送积分："), extra_);
    form->addRow(QStringLiteral("充值后积分："), pointsAfter_);
    form->addRow(QStringLiteral("备注："), memo_);
    QPushButton *ok = makeButton(this, QStringLiteral("Btn_OK"), QStringLiteral("确定"));
    QPushButton *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({ok, close}));
    // Enter in the card box reads the card, and Enter in the memo confirms. Enter in the other
    // boxes is handled by the shared form behaviour.
    EditingKeys *keys = installFormBehaviour(this);
    keys->onEnter(card_, [this] { readCard(); });
    keys->onEnter(memo_, [this] { confirm(); });
    // The card box's own enterPressed signal also reads the card. The duplicate guard in
    // readCard() makes a second trigger for the same number a no-op.
    connect(card_, &CardNumberBox::enterPressed, this, &TResultRecordF::readCard);
    // When focus leaves the card box, the card is checked again only if the text differs from the
    // last accepted number. Leaving an unchanged box therefore does not query the card again.
    connect(card_, &CardNumberBox::left, this, [this] {
        if (card_->text().trimmed() != cardRead_)
            readCard();
    });
    connect(ok, &QPushButton::clicked, this, &TResultRecordF::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // resetTimer() is called here and wherever the card box is cleared or refocused for new input.
    card_->resetTimer();
    // Fills the figure boxes before any card is read, using a before-balance and before-points of
    // 0.
    recompute();
}

void TResultRecordF::readCard()
{
    // An empty number, or the number already accepted, is skipped, so repeated Enter presses and
    // focus changes do not query the card again.
    const QString number = card_->text().trimmed();
    if (number.isEmpty() || number == cardRead_)
        return;
    // A failed check clears cardRead_ and zeroes the before-figures. Neither confirm() nor the
    // live figures can then work from a card that was refused.
    const CardCheck check = checkCard(ctx_.db, ctx_.clock, number, card_->typedByHand(), CardUse::Recharge);
    if (!check.ok) {
        cardRead_.clear();
        warn(this, check.message);
        if (check.clearBox)
            card_->clear();
        card_->resetTimer();
        card_->setFocus();
        name_->clear();
        class_->clear();
        balanceBefore_ = pointsBefore_ = 0;
        recompute();
        return;
    }
    // cardRead_ holds the last accepted number. confirm() and the focus-leave handler compare the
    // box text against it.
    cardRead_ = number;
    name_->setText(check.card.name);
    class_->setText(check.card.memberClass);
    balanceBefore_ = check.card.balance;
    pointsBefore_ = check.card.points;
    recompute();
}

void TResultRecordF::recompute()
{
    // Every figure comes from rechargeFigures(), given the card class shown, the stored
    // before-values and the three typed boxes. A box that does not parse counts as 0. For example,
    // typing "-" in the amount gives the same figures as typing 0.
    const RechargeFigures f = rechargeFigures(ctx_.db, class_->text(), balanceBefore_, pointsBefore_,
                                              typedValue(amount_), typedValue(gift_), typedValue(extra_));
    before_->setText(shown(f.balanceBefore));
    after_->setText(shown(f.balanceAfter));
    pointsBeforeBox_->setText(pointsShown(f.pointsBefore));
    pointsGiven_->setText(pointsShown(f.pointsGiven));
    pointsAfter_->setText(pointsShown(f.pointsAfter));
}

// Gathers the request from the current boxes and the session. The amounts go through typedValue(),
// so unparsable text would become 0. That is why confirm() validates amount and gift before
// calling this.
RechargeRequest TResultRecordF::request() const
{
    RechargeRequest r;
    r.card = card_->text().trimmed();
    r.typedByHand = card_->typedByHand();
    r.amount = typedValue(amount_);
    r.gift = typedValue(gift_);
    r.extraPoints = typedValue(extra_);
    r.memo = memo_->text();
    r.operatorName = ctx_.session.operatorName;
    r.moneyDecimals = ctx_.session.moneyDecimals;
    r.venue = readVenue(ctx_.db);
    return r;
}

void TResultRecordF::focusField(const QString &field)
{
    // Maps the field named by a failed outcome to its widget. Any name other than Gift,
    // ExtraPoints or Card focuses the amount box.
    QWidget *w = field == rechargefield::Gift          ? static_cast<QWidget *>(gift_)
                 : field == rechargefield::ExtraPoints ? static_cast<QWidget *>(extra_)
                 : field == rechargefield::Card        ? static_cast<QWidget *>(card_)
                                                       : static_cast<QWidget *>(amount_);
    w->setFocus();
}

void TResultRecordF::confirm()
{
    // If the card text changed since the last read, the card is read now. When the box is
    // non-empty and still not accepted, readCard() has already warned, so confirm stops. An empty
    // box falls through to the required-field check below.
    if (card_->text().trimmed() != cardRead_) {
        readCard();
        if (!card_->text().trimmed().isEmpty() && card_->text().trimmed() != cardRead_)
            return; // refused, and said so
    }
    // checkRequiredFields() returning true means a tagged field is missing, and the save is
    // abandoned.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    // Every box must hold a number the service takes (the live figures read 0 otherwise).
    MoneyRules rules;
    // Amount and gift are checked against the session's money decimals, which can be stricter than
    // the validator's 4. For example, with 2 decimals, "1.234" is refused here and the failing box
    // gets focus.
    rules.allowNegative = true;
    rules.decimals = ctx_.session.moneyDecimals;
    for (QLineEdit *box : {amount_, gift_}) {
        const ParsedMoney p = parseMoney(box->text(), rules);
        if (!p.ok()) {
            warn(this, moneyErrorMessage(p.error, rules));
            box->setFocus();
            return;
        }
    }
    RechargeRequest r = request();
    // Each authorisation the request needs must be granted, and the first refusal abandons the
    // recharge. A granted GiftRecharge sets giftAuthorised; any other kind sets
    // correctionAuthorised on the request sent.
    for (const AuthKind kind : rechargeAuthorisations(r)) {
        if (!authorise(this, ctx_.db, ctx_.clock, ctx_.session, kRechargeModule, kind))
            return;
        (kind == AuthKind::GiftRecharge ? r.giftAuthorised : r.correctionAuthorised) = true;
    }
    // A refused recharge may ask for the card to be cleared. cardRead_ is cleared with it, so the
    // next confirm re-reads the card. Focus goes to the field the outcome names.
    const RechargeOutcome out = recharge(ctx_.db, ctx_.clock, r);
    if (!out.ok) {
        warn(this, out.message);
        if (out.clearCard) {
            card_->clear();
            cardRead_.clear();
            card_->resetTimer();
        }
        focusField(out.focusField);
        return;
    }
    // On success, the stored before-values and the after boxes are set from the service's figures
    // rather than the local preview.
    lastReceipt_ = out.receipt;
    balanceBefore_ = out.figures.balanceAfter;
    pointsBefore_ = out.figures.pointsAfter;
    after_->setText(shown(out.figures.balanceAfter));
    pointsAfter_->setText(pointsShown(out.figures.pointsAfter));
    // Spoken only when the operator's 结账语音提示 is 是.
    announce(announcerProgramFor(ctx_.session.parameters), rechargeAnnouncement(r.amount, out.figures.balanceAfter));
    // The caller is notified before the print question, so its lists can update whether or not a
    // receipt is printed.
    if (recharged_)
        recharged_(out);
    // The operator is always asked. The receipt dialog opens only when the answer is yes and
    // showReceipt_ is set. The dialog closes either way.
    if (ask(this, rechargemsg::PrintQuestion) && showReceipt_) {
        TInputPrintF receipt(ctx_.db, out.receipt, this);
        receipt.exec();
    }
    accept();
}

// ---------------------------------------------------------------------------------------
// Recharge list

struct TResultRecordInfF::Filters {
    // These filter widgets are created in the constructor body, after RecordList is built. They
    // are shared with the rows lambda through a shared_ptr and stay null until then.
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;
    QComboBox *operatorBox = nullptr;
    QComboBox *cardClass = nullptr;
};

TResultRecordInfF::TResultRecordInfF(ListContext context, std::function<void()> recharged, QWidget *parent)
    : TResultRecordInfF(context, std::make_shared<Filters>(), std::move(recharged), parent)
{
}

// The Definition is built by a lambda called inside the base initializer, because RecordList needs
// it before any member exists. The rows and edit callbacks capture the context and the shared
// filters by value.
TResultRecordInfF::TResultRecordInfF(ListContext context, std::shared_ptr<Filters> filters,
                                     std::function<void()> recharged, QWidget *parent)
    : RecordList(context,
                 [&] {
                     RecordList::Definition listDef;
                     listDef.name = QStringLiteral("TResultRecordInfF");
                     listDef.title = QStringLiteral("历史充值信息");
                     listDef.exportTitle = QStringLiteral("充值清单");
                     listDef.module = kRechargeModule;
                     listDef.actions = RecordList::Add | RecordList::Export;
                     listDef.addCaption = QStringLiteral("新建");
                     // Nothing is loaded while the base is being built. The constructor body calls
                     // refresh() once the filter widgets exist.
                     listDef.loadOnCreate = false;
                     listDef.doubleClickModifies = false;
                     listDef.columns = {{QStringLiteral("流水号")},
                                        {QStringLiteral("充值卡号")},
                                        {QStringLiteral("充值前金额"), Column::Money},
                                        {QStringLiteral("充值金额"), Column::Money},
                                        {QStringLiteral("赠送金额"), Column::Money},
                                        {QStringLiteral("充值后金额"), Column::Money},
                                        {QStringLiteral("赠送积分"), Column::Number},
                                        {QStringLiteral("充值经手人")},
                                        {QStringLiteral("充值日期")},
                                        {QStringLiteral("备注")}};
                     // Returns no rows while the filters are null, so a refresh before the body
                     // runs is harmless. Each row is keyed by its record id.
                     listDef.rows = [context, filters] {
                         QList<ListRow> out;
                         if (!filters->from)
                             return out;
                         for (const RechargeRow &r :
                              rechargeRows(context.db, filters->from->date(), filters->to->date(),
                                           filters->operatorBox->currentText(), filters->cardClass->currentText()))
                             out << ListRow{r.id, {r.id, r.card, r.before, r.amount, r.gift, r.after, r.points,
                                                   r.cashier, r.date, r.receipt.section(QLatin1Char('\n'), 13, 13).mid(3)}};
                         return out;
                     };
                     // Add always opens a new recharge dialog and ignores the key. Each successful
                     // recharge calls the no-argument recharged callback, if one was given.
                     listDef.edit = [context, recharged](QWidget *p, const QVariant &) {
                         TResultRecordF dialog(context, [recharged](const RechargeOutcome &) {
                             if (recharged)
                                 recharged();
                         }, p);
                         dialog.exec();
                     };
                     return listDef;
                 }(),
                 parent),
      filters_(filters)
{
    // The default range is the three days before today through today. For example, with today as
    // the 10th, the range is the 7th to the 10th.
    const QDate today = context.clock.now().date();
    filters_->from = makeDate(this, QStringLiteral("Edt_Start"), today.addDays(-3));
    filters_->to = makeDate(this, QStringLiteral("Edt_End"), today);
    filters_->operatorBox = makeCombo(this, QStringLiteral("Cmb_Op"), QStringLiteral("操作员"), false);
    filters_->operatorBox->addItems(rechargeOperators(context.db));
    filters_->cardClass = makeCombo(this, QStringLiteral("Cmb_Class"), QStringLiteral("卡类别"), false);
    filters_->cardClass->addItems(rechargeCardClasses(context.db));
    QPushButton *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("开始日期："), this));
    row->addWidget(filters_->from);
    row->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    row->addWidget(filters_->to);
    row->addWidget(new QLabel(QStringLiteral("操作员："), this));
    row->addWidget(filters_->operatorBox);
    row->addWidget(new QLabel(QStringLiteral("卡类别："), this));
    row->addWidget(filters_->cardClass);
    row->addWidget(query);
    row->addStretch();
    topArea()->addLayout(row);
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    // Totals rows are re-marked after every refresh, because refreshing rebuilds the model items.
    connect(this, &RecordList::refreshed, this, &TResultRecordInfF::markTotals);
    // Double-clicking reprints the stored receipt instead of opening an edit, since
    // doubleClickModifies is off.
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { reprint(currentKey()); });
    refresh();
}

void TResultRecordInfF::markTotals()
{
    // Finds every row keyed kTotalsRowId and gives each of its cells a bold font and a background
    // colour. Cells with no item are skipped.
    QStandardItemModel *model = grid()->gridModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (grid()->keyOfRow(row).toString() != kTotalsRowId)
            continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            QStandardItem *item = model->item(row, column);
            if (!item)
                continue;
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setBackground(QColor(255, 255, 204));
        }
    }
}

void TResultRecordInfF::reprint(const QVariant &key)
{
    // An invalid key or the totals row has no receipt. Otherwise the receipt text is read from
    // R_Memo by record id and shown in the print dialog.
    if (!key.isValid() || key.toString() == kTotalsRowId)
        return;
    const QString receipt =
        context().db.scalar(QStringLiteral("SELECT R_Memo FROM ResultRecord WHERE R_ID = :v1"), {key.toLongLong()})
            .toString();
    TInputPrintF dialog(context().db, receipt, this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------
// Points exchange

TCentExRecordF::TCentExRecordF(ListContext context, QWidget *parent)
    : QDialog(parent), ctx_(context), askPassword_(exchangePasswordBox())
{
    // The exchange dialog trades a card's points for a goods item. It then clears itself and stays
    // open for the next exchange.
    setObjectName(QStringLiteral("TCentExRecordF"));
    setWindowTitle(QStringLiteral("积分兑换"));
    card_ = makeCardBox(this, ctx_.clock);
    name_ = shownBox(this, QStringLiteral("Edt_Name"), QStringLiteral("会员姓名"));
    points_ = shownBox(this, QStringLiteral("Edt_Points"), QStringLiteral("现有积分"));
    balance_ = shownBox(this, QStringLiteral("Edt_Balance"), QStringLiteral("卡内余额"));
    goods_ = makeCombo(this, QStringLiteral("Cmb_Goods"), QStringLiteral("兑换商品"), false, true);
    // The leading empty entry means no goods are chosen. Each goods entry carries its point cost
    // as item data, which goodsChosen() reads.
    goods_->addItem(QString());
    for (const ExchangeGoods &g : exchangeGoods(ctx_.db))
        goods_->addItem(g.name, g.points);
    need_ = shownBox(this, QStringLiteral("Edt_Need"), QStringLiteral("所需积分"));
    after_ = shownBox(this, QStringLiteral("Edt_After"), QStringLiteral("兑换后积分"));
    operator_ = operatorBox(this, QStringLiteral("CMB_Op"), ctx_.session.operatorName);
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), card_);
    form->addRow(QStringLiteral("会员姓名："), name_);
    form->addRow(QStringLiteral("现有积分："), points_);
    form->addRow(QStringLiteral("卡内余额："), balance_);
    form->addRow(QStringLiteral("兑换商品："), goods_);
    form->addRow(QStringLiteral("所需积分："), need_);
    form->addRow(QStringLiteral("兑换后积分："), after_);
    form->addRow(QStringLiteral("经手人："), operator_);
    form->addRow(QStringLiteral("备注："), memo_);
    QPushButton *ok = makeButton(this, QStringLiteral("Btn_OK"), QStringLiteral("兑换"));
    QPushButton *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({ok, close}));
    // The card is checked on Enter, on the box's enterPressed and on leaving the box. There is no
    // last-read guard here, so each of these events checks the card again.
    installFormBehaviour(this)->onEnter(card_, [this] { readCard(); });
    connect(card_, &CardNumberBox::enterPressed, this, &TCentExRecordF::readCard);
    connect(card_, &CardNumberBox::left, this, &TCentExRecordF::readCard);
    connect(goods_, &QComboBox::currentIndexChanged, this, &TCentExRecordF::goodsChosen);
    connect(ok, &QPushButton::clicked, this, &TCentExRecordF::exchange);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    card_->resetTimer();
}

void TCentExRecordF::readCard()
{
    const QString number = card_->text().trimmed();
    // An empty box is ignored, and the previous card details stay on screen.
    if (number.isEmpty())
        return;
    const CardCheck check = checkCard(ctx_.db, ctx_.clock, number, card_->typedByHand(), CardUse::Exchange);
    if (!check.ok) {
        warn(this, check.message);
        if (check.clearBox)
            card_->clear();
        card_->resetTimer();
        card_->setFocus();
        name_->clear();
        points_->clear();
        balance_->clear();
        // The details are cleared before calling goodsChosen(), so the after-points box goes empty
        // while the needed points stay shown.
        goodsChosen();
        return;
    }
    name_->setText(check.card.name);
    points_->setText(pointsShown(check.card.points));
    balance_->setText(shown(check.card.balance));
    goodsChosen();
}

void TCentExRecordF::goodsChosen()
{
    // With no goods chosen, both point boxes are cleared. Otherwise the after-points are the
    // current points minus the cost. For example, 1200 points minus a cost of 500 shows 700. With
    // no card read, the after box stays empty.
    if (goods_->currentText().isEmpty()) {
        need_->clear();
        after_->clear();
        return;
    }
    const double need = goods_->currentData().toDouble();
    need_->setText(pointsShown(need));
    after_->setText(points_->text().isEmpty() ? QString() : pointsShown(points_->text().toDouble() - need));
}

void TCentExRecordF::exchange()
{
    // The request is checked first, so the password is asked for only when the exchange could go
    // ahead. Cancelling the password box stops without any message. The exchange itself can still
    // be refused, for example over the password, and the shared handler then warns and moves
    // focus.
    ExchangeRequest r;
    r.card = card_->text().trimmed();
    r.typedByHand = card_->typedByHand();
    r.goods = goods_->currentText();
    r.memo = memo_->text();
    r.operatorName = ctx_.session.operatorName;
    r.bar = ctx_.session.stockBarCounter;
    r.zeroStockAllowed = isYes(ctx_.session.zeroStockSale);
    auto refused = [this](const ExchangeOutcome &out) {
        warn(this, out.message);
        if (out.clearCard) {
            card_->clear();
            card_->resetTimer();
        }
        (out.focusField == exchangefield::Card ? static_cast<QWidget *>(card_) : goods_)->setFocus();
    };
    const ExchangeOutcome checked = checkExchange(ctx_.db, ctx_.clock, r);
    if (!checked.ok)
        return refused(checked);
    const std::optional<QString> password = askPassword_(this);
    if (!password)
        return;
    r.password = *password;
    const ExchangeOutcome out = exchangePoints(ctx_.db, ctx_.clock, r);
    if (!out.ok)
        return refused(out);
    inform(this, out.message);
    // Listeners are told before the form is cleared.
    Q_EMIT exchanged();
    clearForNext();
}

void TCentExRecordF::clearForNext()
{
    // Index 0 is the empty goods entry, so the needed and after points end up cleared as well.
    // Focus returns to the card box for the next card.
    for (QLineEdit *e : {static_cast<QLineEdit *>(card_), name_, points_, balance_, need_, after_, memo_})
        e->clear();
    goods_->setCurrentIndex(0);
    card_->resetTimer();
    card_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Exchange list

struct TCentExRecordInfF::Filters {
    // These filters are filled by the constructor body; the rows lambda reads them through the
    // shared pointer and returns nothing while they are null.
    QComboBox *memberClass = nullptr;
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;
};

TCentExRecordInfF::TCentExRecordInfF(ListContext context, QWidget *parent)
    : TCentExRecordInfF(context, std::make_shared<Filters>(), parent)
{
}

TCentExRecordInfF::TCentExRecordInfF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent)
    : RecordList(context,
                 [&] {
                     RecordList::Definition listDef;
                     listDef.name = QStringLiteral("TCentExRecordInfF");
                     listDef.title = QStringLiteral("积分兑换管理");
                     listDef.exportTitle = QStringLiteral("积分兑换清单");
                     listDef.module = kExchangeModule;
                     // This list also offers Delete. Removal rebuilds the record from the row key.
                     listDef.actions = RecordList::Add | RecordList::Delete | RecordList::Export;
                     listDef.addCaption = QStringLiteral("新建");
                     listDef.loadOnCreate = false;
                     listDef.doubleClickModifies = false;
                     listDef.columns = {{QStringLiteral("会员卡号")},
                                        {QStringLiteral("兑换积分"), Column::Number},
                                        {QStringLiteral("兑换物品")},
                                        {QStringLiteral("兑换日期")},
                                        {QStringLiteral("兑换时间")},
                                        {QStringLiteral("剩余积分"), Column::Number},
                                        {QStringLiteral("经手人")}};
                     // The key holds card, points, goods, the full date, time and operator, in
                     // that order. remove reads the values back by these positions. The grid shows
                     // only the first 10 characters of the date, but the key keeps the full value.
                     // The points left are not part of the key.
                     listDef.rows = [context, filters] {
                         QList<ListRow> out;
                         if (!filters->from)
                             return out;
                         for (const ExchangeRow &r : exchangeRows(context.db, filters->from->date(),
                                                                  filters->to->date(),
                                                                  filters->memberClass->currentText()))
                             out << ListRow{QVariantList{r.card, r.points, r.goods, r.date, r.time, r.operatorName},
                                            {r.card, r.points, r.goods, r.date.left(10), r.time, r.pointsLeft,
                                             r.operatorName}};
                         return out;
                     };
                     // Rebuilds the exchange from the key by position. A missing position yields
                     // an empty value. The confirmed flag is passed straight to deleteExchange().
                     listDef.remove = [context](const QVariant &key, bool confirmed) {
                         const QVariantList k = key.toList();
                         ExchangeRow row;
                         row.card = k.value(0).toString();
                         row.points = k.value(1).toDouble();
                         row.goods = k.value(2).toString();
                         row.date = k.value(3).toString();
                         row.time = k.value(4).toString();
                         row.operatorName = k.value(5).toString();
                         return deleteExchange(context.db, context.clock, row, context.session.operatorName, confirmed);
                     };
                     // Add opens a new exchange dialog and ignores the key.
                     listDef.edit = [context](QWidget *p, const QVariant &) {
                         TCentExRecordF dialog(context, p);
                         dialog.exec();
                     };
                     return listDef;
                 }(),
                 parent),
      filters_(filters)
{
    // Both dates default to today. The class filter starts with the all-classes entry, followed by
    // each class name.
    const QDate today = context.clock.now().date();
    filters_->memberClass = makeCombo(this, QStringLiteral("Cmb_Class"), QStringLiteral("会员类别"), false);
    filters_->memberClass->addItem(kAllMemberClasses);
    filters_->memberClass->addItems(memberClassNames(context.db));
    filters_->from = makeDate(this, QStringLiteral("Edt_Start"), today);
    filters_->to = makeDate(this, QStringLiteral("Edt_End"), today);
    QPushButton *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员类别："), this));
    row->addWidget(filters_->memberClass);
    row->addWidget(new QLabel(QStringLiteral("兑换日期："), this));
    row->addWidget(filters_->from);
    row->addWidget(new QLabel(QStringLiteral("至"), this));
    row->addWidget(filters_->to);
    row->addWidget(query);
    row->addStretch();
    topArea()->addLayout(row);
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    refresh();
}

// ---------------------------------------------------------------------------------------
// Guest storage

TGuestStoreRecordF::TGuestStoreRecordF(ListContext context, QWidget *parent, std::optional<StorageRow> editing)
    : QDialog(parent), ctx_(context), editing_(std::move(editing))
{
    // When editing_ is set, the dialog modifies that stored row. The holder is locked, the other
    // fields are pre-filled, and the button reads 修改. Otherwise the dialog stores new goods.
    setObjectName(QStringLiteral("TGuestStoreRecordF"));
    setWindowTitle(QStringLiteral("物品寄存"));
    // The holder is either a member card number or a walk-in guest's name.
    holder_ = makeEdit(this, QStringLiteral("Edt_CN"), QStringLiteral("会员卡号"), 20, true);
    item_ = makeCombo(this, QStringLiteral("Cmb_Goods"), QStringLiteral("寄存物品"), true, true);
    item_->addItems(storageItemChoices());
    box_ = makeCombo(this, QStringLiteral("Cmb_Box"), QStringLiteral("储物柜"), false, true);
    box_->addItems(storageBoxes(ctx_.db));
    operator_ = operatorBox(this, QStringLiteral("CMB_Op"), ctx_.session.operatorName);
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号：\n或散客姓名"), holder_);
    form->addRow(QStringLiteral("寄存物品："), item_);
    form->addRow(QStringLiteral("储物柜："), box_);
    form->addRow(QStringLiteral("经手人："), operator_);
    form->addRow(QStringLiteral("备注："), memo_);
    auto *hint = new QLabel(storagemsg::WalkInQuestion, this);
    hint->setObjectName(QStringLiteral("Lbl_Hint"));
    hint->setStyleSheet(QStringLiteral("color: #b00000"));
    QPushButton *ok = makeButton(this, QStringLiteral("Btn_OK"), QStringLiteral("寄存"));
    QPushButton *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttonRow({ok, close}));
    if (editing_) {
        holder_->setText(editing_->holder);
        holder_->setReadOnly(true);
        item_->setCurrentText(editing_->item);
        box_->setCurrentText(editing_->box);
        memo_->setText(editing_->memo);
        ok->setText(QStringLiteral("修改"));
    }
    // Enter in the memo box stores the goods, just like the button.
    installFormBehaviour(this)->onEnter(memo_, [this] { store(); });
    connect(ok, &QPushButton::clicked, this, &TGuestStoreRecordF::store);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TGuestStoreRecordF::store()
{
    // An empty holder gets its own message and focus before the generic required-field check runs.
    if (holder_->text().trimmed().isEmpty()) {
        warn(this, storagemsg::HolderRequired);
        holder_->setFocus();
        return;
    }
    if (checkRequiredFields(this, kRequiredTag))
        return;
    StoreRequest r;
    r.holder = holder_->text();
    r.item = item_->currentText();
    r.box = box_->currentText();
    r.memo = memo_->text();
    r.operatorName = ctx_.session.operatorName;
    // In modify mode, the original row is passed with the new values so the service can find the
    // record being changed.
    const StorageOutcome out =
        editing_ ? modifyStorageRow(ctx_.db, ctx_.clock, *editing_, r) : storeGoods(ctx_.db, ctx_.clock, r);
    if (!out.ok) {
        warn(this, out.message);
        (out.focusField == storagefield::Memo   ? static_cast<QWidget *>(memo_)
         : out.focusField == storagefield::Box  ? static_cast<QWidget *>(box_)
         : out.focusField == storagefield::Item ? static_cast<QWidget *>(item_)
                                                : holder_)
            ->setFocus();
        return;
    }
    inform(this, out.message);
    accept();
}

struct TGuestStoreRecordInfF::Filters {
    // The filter widget is created in the constructor body; the rows lambda reads it through the
    // shared pointer and returns nothing while it is null.
    QLineEdit *holder = nullptr;
};

TGuestStoreRecordInfF::TGuestStoreRecordInfF(ListContext context, QWidget *parent)
    : TGuestStoreRecordInfF(context, std::make_shared<Filters>(), parent)
{
}

TGuestStoreRecordInfF::TGuestStoreRecordInfF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent)
    : RecordList(context,
                 [&] {
                     RecordList::Definition listDef;
                     listDef.name = QStringLiteral("TGuestStoreRecordInfF");
                     listDef.title = QStringLiteral("物品寄存管理");
                     listDef.exportTitle = QStringLiteral("物品寄存清单");
                     listDef.module = kStorageModule;
                     listDef.actions = RecordList::Add | RecordList::Modify | RecordList::Delete | RecordList::Export;
                     listDef.addCaption = QStringLiteral("新建");
                     listDef.loadOnCreate = false;
                     listDef.doubleClickModifies = false;
                     listDef.columns = {{QStringLiteral("会员卡号/散客")}, {QStringLiteral("寄存物品")},
                                        {QStringLiteral("储物柜")},        {QStringLiteral("寄存时间")},
                                        {QStringLiteral("经手人")},        {QStringLiteral("状态")},
                                        {QStringLiteral("备注")}};
                     // The key order differs from the column order: holder, item, memo, box,
                     // storedAt, state. remove, edit and takeOut all read the key by these
                     // positions, so the two lists must stay in step.
                     listDef.rows = [context, filters] {
                         QList<ListRow> out;
                         if (!filters->holder)
                             return out;
                         for (const StorageRow &r : storageRows(context.db, filters->holder->text(), true))
                             out << ListRow{QStringList{r.holder, r.item, r.memo, r.box, r.storedAt, r.state},
                                            {r.holder, r.item, r.box, r.storedAt, r.lastOperator, r.state, r.memo}};
                         return out;
                     };
                     // Rebuilds the row from key positions 0, 1, 3, 4 and 5. The memo at position
                     // 2 is not used for the delete.
                     listDef.remove = [context](const QVariant &key, bool confirmed) {
                         const QStringList k = key.toStringList();
                         StorageRow row;
                         row.holder = k.value(0);
                         row.item = k.value(1);
                         row.box = k.value(3);
                         row.storedAt = k.value(4);
                         row.state = k.value(5);
                         return deleteStorageRow(context.db, context.clock, row, context.session.operatorName,
                                                 confirmed);
                     };
                     // A valid key opens the dialog in modify mode, with a StorageRow built in
                     // member order from the key and two members left empty. With no valid key,
                     // the dialog stores new goods.
                     listDef.edit = [context](QWidget *p, const QVariant &key) {
                         std::optional<StorageRow> editing;
                         if (key.isValid()) {
                             const QStringList k = key.toStringList();
                             editing = StorageRow{k.value(0), k.value(1), k.value(3), k.value(4), QString(),
                                                  QString(), k.value(5), k.value(2)};
                         }
                         TGuestStoreRecordF dialog(context, p, editing);
                         dialog.exec();
                     };
                     return listDef;
                 }(),
                 parent),
      filters_(filters), askPassword_(takeOutPasswordBox())
{
    // The holder filter refreshes on Enter or on the query button. An empty filter passes an empty
    // string to storageRows().
    filters_->holder = makeEdit(this, QStringLiteral("Edt_Holder"), QStringLiteral("会员卡号或散客姓名"), 20);
    QPushButton *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员卡号/散客姓名："), this));
    row->addWidget(filters_->holder);
    row->addWidget(query);
    row->addStretch();
    topArea()->addLayout(row);
    for (const QString &text : {storagemsg::ReleaseHint, storagemsg::WalkInReleaseHint})
        topArea()->addWidget(new QLabel(text, this));
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    connect(filters_->holder, &QLineEdit::returnPressed, this, &RecordList::refresh);
    // Double-clicking a row starts taking its goods out.
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { takeOut(currentKey()); });
    refresh();
}

void TGuestStoreRecordInfF::takeOut(const QVariant &key)
{
    // At least three key entries are needed, since holder, item and memo are read. An invalid key
    // converts to an empty list and is ignored.
    const QStringList row = key.toStringList();
    if (row.size() < 3)
        return;
    ReleaseRequest r;
    r.holder = row.at(0);
    r.item = row.at(1);
    r.operatorName = context().session.operatorName;
    // A card holder must give the card password. The prompt repeats only while the refusal was a
    // password refusal and the card's recorded failures are below kCardPasswordAttempts. Any other
    // refusal, or reaching the limit, refreshes the list and stops. Cancelling the prompt returns
    // without a refresh.
    if (holderIsCard(context().db, r.holder)) {
        for (;;) {
            const std::optional<QString> password = askPassword_(this);
            if (!password)
                return;
            r.password = *password;
            const StorageOutcome out = releaseGoods(context().db, context().clock, r);
            if (out.ok) {
                inform(this, out.message);
                break;
            }
            warn(this, out.message);
            if (!out.passwordRefused || cardPasswordFailures(context().db, r.holder) >= kCardPasswordAttempts) {
                refresh();
                return;
            }
        }
    } else {
        // A walk-in guest has no password, so the operator confirms a question built from the
        // row's memo instead.
        if (!ask(this, storagemsg::memoQuestion(row.at(2))))
            return;
        r.memoConfirmed = true;
        const StorageOutcome out = releaseGoods(context().db, context().clock, r);
        if (out.ok)
            inform(this, out.message);
        else
            warn(this, out.message);
    }
    // Refreshes after a release, whether it succeeded or was refused, so the state column matches
    // the records.
    refresh();
}

} // namespace lanvira::ui
