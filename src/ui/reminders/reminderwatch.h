// The desk's reminder watch: every 20 seconds (and after a reminder is closed by hand) one
// reminder pass over the board's rows; its notices in the left panel's group "到时提醒：",
// the reminder animation in the status bar (hint "查看到点提醒", a click opens the reminder
// list) and the alarm sound while a timed reminder is due; a used-up deposit with
// 自动结账 opens the automatic checkout window, one at a time.
#pragma once

#include "reminders/reminderexecutor.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace lanvira::ui {

struct DeskContext;
class TMainForm;
class TToPayF;

inline constexpr int kReminderIntervalMs = 20000;

// The status bar's reminder animation: two pictures in turn while an alarm is on.
class ReminderAnimation : public QToolButton {
    Q_OBJECT
public:
    explicit ReminderAnimation(QWidget *parent = nullptr);
    void start(); // from the first picture
    void stop();
    bool running() const { return frames_.isActive(); }

private:
    void showFrame(int frame);
    QTimer frames_;
    int frame_ = 0;
};

class ReminderWatch : public QObject {
    Q_OBJECT
public:
    ReminderWatch(TMainForm &window, DeskContext &context);

    void start(); // the 20-second timer
    void stop();
    bool started() const { return timer_.isActive(); }
    // One pass now; skipped while the previous one is still under way.
    void runPass();
    void showList();

    ReminderAnimation *animation() const { return animation_; }
    // The automatic checkout window in progress, or null.
    TToPayF *autoCheckoutWindow() const;
    const ReminderPassResult &lastPass() const { return last_; }

Q_SIGNALS:
    void passFinished();
    void alarmSounded();

private:
    bool openAutoCheckout(const ReminderStep &step, QString *why);
    void showPass(const ReminderPassResult &result);

    TMainForm &window_;
    DeskContext &ctx_;
    ReminderExecutor executor_;
    ReminderAnimation *animation_;
    QPointer<TToPayF> autoCheckout_;
    ReminderPassResult last_;
    QTimer timer_;
};

} // namespace lanvira::ui
