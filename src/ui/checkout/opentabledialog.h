// The dialog "开台" (TToSaleF): opens an idle table for a guest, with an optional member card
// and deposit. Thin over OpenTableService.
#pragma once

#include "tables/board.h"
#include "tables/opentable.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lanvira::ui {

struct DeskContext;
class CardNumberBox;

class TToSaleF : public QDialog {
    Q_OBJECT
public:
    TToSaleF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    // The play id of the table opened (after the dialog was accepted).
    QString playId() const { return playId_; }

    void reject() override; // not while the lamp is being switched

private:
    void classChanged();
    void depositChanged();
    void cardLeft();
    void clearCard(bool keepNumber);
    bool validateCard();
    void openTable();
    void focusField(const QString &field);
    OpenTableRequest request() const;

    DeskContext &ctx_;
    OpenTableService service_;
    QString playId_;
    bool busy_ = false;
    bool checkingCard_ = false;
    QString checkedCard_; // the number last checked on leaving the box

    QLineEdit *id_ = nullptr;
    QComboBox *table_ = nullptr;
    QComboBox *tableClass_ = nullptr;
    QComboBox *waiter_ = nullptr;
    QComboBox *feeMode_ = nullptr;
    CardNumberBox *card_ = nullptr;
    QLineEdit *memberName_ = nullptr;
    QLineEdit *memberClass_ = nullptr;
    QLineEdit *balance_ = nullptr;
    QLineEdit *deposit_ = nullptr;
    QComboBox *action_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *close_ = nullptr;
};

} // namespace lanvira::ui
