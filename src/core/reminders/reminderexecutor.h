// Carries out the steps of a reminder pass, one after the other: a reminder whose bill is no
// longer open is closed; an automatic pause goes through the pause of running tables; a
// lamp-off through the lamp switch (a failed one keeps the reminder active, to be tried on
// the next pass, and shows a notice); an automatic checkout is handed to whoever settles it
// (the desk's window, or lanvira-admin at once). Each action taken writes its log row.
#pragma once

#include "reminders/reminders.h"

#include <QObject>
#include <functional>

namespace lanvira {

class Db;
class Clock;
class LampSwitch;
class TableNotifier;
class TimingService;

// One action taken by a pass.
struct ReminderTaken {
    QString action; // "close", "pause", "lampOff", "autoCheckout"
    qint64 reminderId = 0;
    QString playId;
    QString table;
    bool deposit = false;
    bool ok = false;
    QString message; // why it did not happen (it is tried again on the next pass)
};

struct ReminderPassResult {
    QList<ReminderTaken> taken;
    QStringList notices;
    bool alarm = false;
};

class ReminderExecutor : public QObject {
    Q_OBJECT
public:
    // Starts the automatic checkout of the step's bill. False (with a message) when it was not
    // started, e.g. because another automatic checkout is under way.
    using AutoCheckout = std::function<bool(const ReminderStep &step, QString *message)>;

    ReminderExecutor(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                     QObject *parent = nullptr);

    void setAutoCheckout(AutoCheckout start) { autoCheckout_ = std::move(start); }

    // Reads the active reminders, plans them against `rows` at the clock's now and runs the
    // plan; `done` runs from the event loop. A pass asked for while one runs is skipped
    // (false, `done` not called).
    bool pass(const QList<BoardFacts> &rows, const QString &operatorName,
              std::function<void(const ReminderPassResult &)> done);
    ReminderPassResult passAndWait(const QList<BoardFacts> &rows, const QString &operatorName);
    bool busy() const { return busy_; }

    // Runs a plan already made.
    void run(const ReminderPlan &plan, const QString &operatorName,
             std::function<void(const ReminderPassResult &)> done);

private:
    void next();
    void finishStep(const ReminderTaken &taken);
    void closeStep(const ReminderStep &step);
    void pauseStep(const ReminderStep &step);
    void lampOffStep(const ReminderStep &step);
    void autoCheckoutStep(const ReminderStep &step);
    void log(const QString &text);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
    TimingService *timing_;
    AutoCheckout autoCheckout_;

    bool busy_ = false;
    QString operator_;
    ReminderPlan plan_;
    size_t index_ = 0;
    ReminderPassResult result_;
    std::function<void(const ReminderPassResult &)> done_;
};

// The texts of the log rows and notices a pass writes.
namespace remindlog {
QString automatic(const ReminderStep &step, const QString &how); // 系统对小票号为…处理方式为<how>！
QString lampOffFailedNotice(const ReminderStep &step);
} // namespace remindlog

} // namespace lanvira
