// The left panel of the main window (bsSkinPanel1): the LED clock (RLED) at the top, one
// collapsible category of command buttons per permitted menu class (MB), the hidden group
// "到时提醒：" the reminders write into, and the button " 退出系统" at the bottom.
#pragma once

#include "access/menumodel.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QDateTime;
class QGroupBox;
class QLCDNumber;
class QToolBox;

namespace lanvira::ui {

class LeftPanel : public QWidget {
    Q_OBJECT
public:
    explicit LeftPanel(QWidget *parent = nullptr);

    // Shows the time of day on the clock.
    void showTime(const QDateTime &now);
    // Rebuilds the categories; a button runs `dispatch` with its command. Returns the buttons
    // with their commands, so the frame can enable them as the commands become available.
    QList<QPair<ShellCommand, QAbstractButton *>>
    setCategories(const QList<ShellCategory> &categories, const std::function<void(const ShellCommand &)> &dispatch);

    QLCDNumber *clock() const { return clock_; }
    QToolBox *categories() const { return categories_; }
    QGroupBox *reminderGroup() const { return reminderGroup_; }

Q_SIGNALS:
    void exitWanted();

private:
    QLCDNumber *clock_;
    QToolBox *categories_;
    QGroupBox *reminderGroup_;
};

} // namespace lanvira::ui
