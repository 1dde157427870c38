// The dialogs of the running-table operations: "补交押金" (deposit top-up, stays on top, not
// modal), "加局/结账" (another round, or on to checkout, at a per-round table) and
// "快速查找桌台" (find a table by its abbreviation, opened by typing on the main window).
// Each collects its input, calls one service and shows its outcome.
#pragma once

#include "tables/board.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lanvira::ui {

struct DeskContext;

class TDepositTopUpF : public QDialog {
    Q_OBJECT
public:
    TDepositTopUpF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    QLineEdit *topUpBox() const { return topUp_; }
    QComboBox *actionBox() const { return action_; }
    void confirm(); // "  确定"

private:
    DeskContext &ctx_;
    BoardRow row_;
    QLineEdit *table_ = nullptr;
    QLineEdit *paid_ = nullptr;
    QLineEdit *topUp_ = nullptr;
    QComboBox *action_ = nullptr;
};

class TRoundsF : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended: a round was added (checkout does not follow), 结账 (it does), or
    // closed (it does not).
    enum class Choice { RoundAdded, Checkout, Closed };

    TRoundsF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);
    Choice choice() const { return choice_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *checkoutButton() const { return checkout_; }

private:
    void addRound();

    DeskContext &ctx_;
    BoardRow row_;
    Choice choice_ = Choice::Closed;
    QPushButton *add_ = nullptr;
    QPushButton *checkout_ = nullptr;
};

class TQuickFindF : public QDialog {
    Q_OBJECT
public:
    // `find` gets the typed text on Enter and returns true when it selected a table.
    explicit TQuickFindF(std::function<bool(const QString &typed)> find, QWidget *parent = nullptr);

    // Opens at the bottom right of the screen with `first` in the box, the caret after it.
    void start(QChar first);
    QLineEdit *box() const { return box_; }

protected:
    void done(int result) override; // closing empties the box

private:
    std::function<bool(const QString &)> find_;
    QLineEdit *box_ = nullptr;
};

} // namespace lanvira::ui
