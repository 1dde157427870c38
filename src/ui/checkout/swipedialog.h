// The swipe window "刷卡" (TSwipeF): before a checkout, the guest's card is swiped and put on
// the bill ("刷卡结账"), or the bill goes on without one ("直接结账").
#pragma once

#include "members/cardpayment.h"
#include "tables/board.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lanvira::ui {

struct DeskContext;
class CardNumberBox;

class TSwipeF : public QDialog {
    Q_OBJECT
public:
    TSwipeF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    // After acceptance: the card now on the bill (empty for "直接结账") and its class.
    QString card() const { return card_; }
    QString memberClass() const { return memberClass_; }

private:
    void numberChanged();
    void enterPressed();
    void swipe();
    void withoutCard();
    void refuse(const QString &message);

    DeskContext &ctx_;
    BoardRow row_;
    QString card_;
    QString memberClass_;
    CardNumberBox *number_ = nullptr;
    QTableWidget *member_ = nullptr;
    QPushButton *swipeButton_ = nullptr;
};

// The card-payment window "刷卡消费" (TSwipCardF): the buyer of a take-away order pays it
// whole from his card. The take-away window gives the order (total, number, and the writer
// of its sale lines) and, after acceptance, prints and starts a new order.
class TSwipCardF : public QDialog {
    Q_OBJECT
public:
    // `order` carries the total, the take-away number, the operator and writeSale; the card,
    // its password and how it was entered come from the window.
    TSwipCardF(DeskContext &context, CardPaymentRequest order, QWidget *parent = nullptr);

    // After acceptance: what the payment did.
    const CardPaymentOutcome &outcome() const { return outcome_; }
    QString card() const;
    void pay();

private:
    DeskContext &ctx_;
    CardPaymentRequest order_;
    CardPaymentOutcome outcome_;
    CardNumberBox *number_ = nullptr;
    QLineEdit *password_ = nullptr;
};

} // namespace lanvira::ui
