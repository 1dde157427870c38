// The swipe window.
#include "checkout/swipedialog.h"

#include "checkout/cardbox.h"
#include "checkout/cardswipe.h"
#include "checkout/receipt.h"
#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Captions of the member grid, one row each. numberChanged() fills the rows in this same order, so
// a caption added or moved here needs the same change in its list of values.
const QStringList kRows{QStringLiteral("卡号"),     QStringLiteral("会员类别"), QStringLiteral("姓名"),
                        QStringLiteral("身份证号"), QStringLiteral("出生日期"), QStringLiteral("电话"),
                        QStringLiteral("卡余额"),   QStringLiteral("卡积分")};

} // namespace

// Builds the card box, a one-column member grid that cannot be edited or focused, and three
// buttons. The swipe button stays disabled until the typed number finds a card.
TSwipeF::TSwipeF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TSwipeF"));
    setWindowTitle(QStringLiteral("刷卡"));
    number_ = new CardNumberBox(ctx_.clock, this);
    number_->setObjectName(QStringLiteral("Edt_CardId"));
    member_ = new QTableWidget(int(kRows.size()), 1, this);
    member_->setObjectName(QStringLiteral("BSLV_Member"));
    member_->setVerticalHeaderLabels(kRows);
    member_->horizontalHeader()->hide();
    member_->horizontalHeader()->setStretchLastSection(true);
    member_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    member_->setFocusPolicy(Qt::NoFocus);
    swipeButton_ = new QPushButton(QStringLiteral("刷卡结账"), this);
    swipeButton_->setObjectName(QStringLiteral("Btn_Swipe"));
    swipeButton_->setEnabled(false);
    auto *direct = new QPushButton(QStringLiteral("直接结账"), this);
    direct->setObjectName(QStringLiteral("Btn_Direct"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    for (QPushButton *b : {direct, cancel})
        b->setAutoDefault(false);
    // Only the swipe button is auto-default, so Enter can never press 直接结账 or 取消 by accident.
    swipeButton_->setAutoDefault(true); // Enter in the card box focuses it, Enter again swipes

    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(new QLabel(QStringLiteral("会员卡号："), this));
    cardRow->addWidget(number_);
    auto *memberBox = new QGroupBox(QStringLiteral("会员信息："), this);
    (new QVBoxLayout(memberBox))->addWidget(member_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(swipeButton_);
    buttons->addWidget(direct);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cardRow);
    layout->addWidget(memberBox);
    layout->addLayout(buttons);

    // Each edit of the number looks the card up again. Enter from the card box goes to
    // enterPressed() rather than to a default button.
    connect(number_, &QLineEdit::textChanged, this, &TSwipeF::numberChanged);
    connect(number_, &CardNumberBox::enterPressed, this, &TSwipeF::enterPressed);
    connect(swipeButton_, &QPushButton::clicked, this, &TSwipeF::swipe);
    connect(direct, &QPushButton::clicked, this, &TSwipeF::withoutCard);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The timer is restarted here and again in refuse(), together with the emptied box, before the
    // entry that typedByHand() later reports on.
    number_->resetTimer();
    number_->setFocus();
}

// Runs on every keystroke. When no card is found, `values` stays empty and values.value(r) yields
// an empty string, so each row is blanked rather than left showing the previous card.
void TSwipeF::numberChanged()
{
    const CardInfo card = readCard(ctx_.db, number_->text().trimmed());
    const QStringList values = card.found ? QStringList{card.card,     card.memberClass, card.name,
                                                        card.idCode,   card.birthDate,   card.telephone,
                                                        moneyText(card.balance), moneyText(card.points)}
                                          : QStringList();
    for (int r = 0; r < kRows.size(); ++r)
        member_->setItem(r, 0, new QTableWidgetItem(values.value(r)));
    // The only place that enables the swipe button, and only for a card that readCard() found.
    swipeButton_->setEnabled(card.found);
}

// The shared failure path: warn, empty the box, restart the timer and disable the swipe button, so
// the next attempt starts from a blank entry.
void TSwipeF::refuse(const QString &message)
{
    warn(this, message);
    number_->clear();
    number_->resetTimer();
    swipeButton_->setEnabled(false);
    number_->setFocus();
}

void TSwipeF::enterPressed()
{
    // With a found card, Enter only moves the focus to the swipe button; a second Enter presses it
    // because it is the auto-default.
    if (swipeButton_->isEnabled()) {
        swipeButton_->setFocus();
        return;
    }
    // Otherwise the message tells an empty box apart from an unknown number, and the entry is
    // reset.
    refuse(number_->text().trimmed().isEmpty() ? QStringLiteral("请输入卡号！") : QStringLiteral("对不起，无此卡号！"));
}

// checkSwipe gets the untrimmed text and how it was entered, and decides whether this card may go
// on this play. A refusal only restarts the entry. A failed attach rejects the dialog, so the
// caller's checkout returns false without opening the bill.
void TSwipeF::swipe()
{
    const SwipeCheck check = checkSwipe(ctx_.db, ctx_.clock, row_.playId, number_->text(), number_->typedByHand());
    if (!check.ok) {
        refuse(check.message);
        return;
    }
    if (!attachCardToPlay(ctx_.db, row_.playId, check.card)) {
        warn(this, QStringLiteral("对不起，此桌台状态在此之前已经发生改变，结账不成功！"));
        reject();
        return;
    }
    // Set only after the card is attached. The caller copies both into the BoardRow it bills.
    card_ = check.card.card;
    memberClass_ = check.card.memberClass;
    accept();
}

// 直接结账 detaches any card from the play and clears both values, so the caller bills the row with
// empty member fields.
void TSwipeF::withoutCard()
{
    detachCardFromPlay(ctx_.db, row_.playId);
    card_.clear();
    memberClass_.clear();
    accept();
}

// ---------------------------------------------------------------------------------------
// Card payment of a take-away order

TSwipCardF::TSwipCardF(DeskContext &context, CardPaymentRequest order, QWidget *parent)
    : QDialog(parent), ctx_(context), order_(std::move(order))
{
    setObjectName(QStringLiteral("TSwipCardF"));
    setWindowTitle(QStringLiteral("刷卡消费"));
    number_ = new CardNumberBox(ctx_.clock, this);
    number_->setObjectName(QStringLiteral("Edt_CardId"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Edt_Password"));
    password_->setEchoMode(QLineEdit::Password);
    auto *total = new QLabel(QStringLiteral("消费金额：") + moneyText(order_.total) + QStringLiteral(" 元"), this);
    total->setObjectName(QStringLiteral("Lbl_Total"));
    auto *pay = makeButton(this, QStringLiteral("Btn_Pay"), QStringLiteral("消费"));
    auto *cancel = makeButton(this, QStringLiteral("Btn_Cancel"), QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0);
    form->addWidget(number_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会员卡密码："), this), 1, 0);
    form->addWidget(password_, 1, 1);
    layout->addWidget(total);
    layout->addLayout(form);
    layout->addLayout(buttonRow({pay, cancel}));
    // Enter in the card box moves to the password, and Enter in the password pays, so a reader's
    // Enter never pays without a password.
    connect(number_, &CardNumberBox::enterPressed, this, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &TSwipCardF::pay);
    connect(pay, &QPushButton::clicked, this, &TSwipCardF::pay);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    number_->resetTimer();
    number_->setFocus();
}

QString TSwipCardF::card() const
{
    return number_->text().trimmed();
}

// Copies the order, adds the card, the password and how the card was entered, and keeps
// payByCard's outcome for the caller to read after acceptance.
void TSwipCardF::pay()
{
    CardPaymentRequest request = order_;
    request.card = card();
    request.password = password_->text();
    request.typedByHand = number_->typedByHand();
    outcome_ = payByCard(ctx_.db, ctx_.clock, request);
    if (!outcome_.ok) {
        warn(this, outcome_.message);
        // A refused password clears only the password, so the card stays entered. Any other
        // failure clears the card box and restarts its timer.
        if (outcome_.passwordRefused) {
            password_->clear();
            password_->setFocus();
        } else {
            number_->clear();
            number_->resetTimer();
            number_->setFocus();
        }
        return;
    }
    accept();
}

} // namespace lanvira::ui
