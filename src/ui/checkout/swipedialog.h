// The swipe window "刷卡" (TSwipeF): before a checkout, the guest's card is swiped and put on
// the bill ("刷卡结账"), or the bill goes on without one ("直接结账").
#pragma once

#include "tables/board.h"

#include <QDialog>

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

} // namespace lanvira::ui
