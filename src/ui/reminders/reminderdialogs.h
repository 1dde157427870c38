// The reminder windows: "到时提醒设置" (TWarningSetF) sets a timed reminder on the selected
// table; "所有到点提醒" (TWarningListF) lists the active reminders and closes them by hand
// from its context menu, after which the reminders are processed once more.
#pragma once

#include "common/recordlist.h"
#include "tables/board.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lanvira::ui {

struct DeskContext;

class TWarningSetF : public QDialog {
    Q_OBJECT
public:
    TWarningSetF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr);

    QComboBox *modeBox() const { return mode_; }
    QLineEdit *minutesBox() const { return minutes_; }
    QComboBox *actionBox() const { return action_; }
    void confirm(); // "确定"

private:
    DeskContext &ctx_;
    BoardRow row_;
    QComboBox *mode_ = nullptr;
    QLineEdit *minutes_ = nullptr;
    QComboBox *action_ = nullptr;
};

class TWarningListF : public RecordList {
    Q_OBJECT
public:
    // `processed` runs the reminder processing once (after a reminder is closed here).
    TWarningListF(DeskContext &context, std::function<void()> processed, QWidget *parent = nullptr);

    QAction *closeOneAction() const { return closeOne_; }
    QAction *closeAllAction() const { return closeAll_; }
    void closeSelected(); // "提醒此预约"
    void closeAll();      // "提醒所有预约"

private:
    void paintRows();

    DeskContext &ctx_;
    std::function<void()> processed_;
    QAction *closeOne_ = nullptr;
    QAction *closeAll_ = nullptr;
};

} // namespace lanvira::ui
