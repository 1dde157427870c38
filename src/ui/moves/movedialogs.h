// The dialogs of merged bills and the change of table: "并单结账" (TBindPayF) attaches the
// selected table's bill to another running table's, "取消并单" (TCancelBindf) detaches a
// table merged into the selected one, "换台" (TChangeTableF) moves the guests to an idle
// table. Each collects its choice, asks its question and calls one service.
#pragma once

#include "tables/board.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lanvira::ui {

struct DeskContext;

class TBindPayF : public QDialog {
    Q_OBJECT
public:
    TBindPayF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    QComboBox *targetBox() const { return target_; }
    QPushButton *mergeButton() const { return merge_; }
    void mergeChosen(); // "  并单"

private:
    DeskContext &ctx_;
    BoardRow row_;
    QComboBox *target_ = nullptr;
    QPushButton *merge_ = nullptr;
};

class TCancelBindf : public QDialog {
    Q_OBJECT
public:
    TCancelBindf(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    QComboBox *tableBox() const { return table_; }
    QPushButton *cancelButton() const { return cancel_; }
    void cancelChosen(); // "取消并单"

private:
    DeskContext &ctx_;
    BoardRow row_;
    QComboBox *table_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

class TChangeTableF : public QDialog {
    Q_OBJECT
public:
    TChangeTableF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    QComboBox *targetBox() const { return target_; }
    QLineEdit *timeBox() const { return time_; }
    QPushButton *okButton() const { return ok_; }
    void change(); // "确定"

protected:
    void done(int result) override; // closing clears target, operator and time

private:
    void showTime();

    DeskContext &ctx_;
    BoardRow row_;
    QLineEdit *current_ = nullptr;
    QComboBox *target_ = nullptr;
    QLineEdit *operator_ = nullptr;
    QLineEdit *time_ = nullptr;
    QPushButton *ok_ = nullptr;
    QTimer clock_;
};

} // namespace lanvira::ui
