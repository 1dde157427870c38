// Pausing and resuming a running table's clock: the lamp first (when the operator's
// 暂停时关灯 says so), then one transaction guarded on the table still being in the state
// the operation leaves and its bill still open: the timing stretch closed ("暂停") or a new
// one opened, the table state and the log row.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace lanvira {

class Db;
class Clock;
class LampSwitch;
class TableNotifier;

namespace timingmsg {
inline const QString NoPauseRight = QStringLiteral("对不起，您没有暂停计时的权限，请与系统管理员联系！");
inline const QString NoResumeRight = QStringLiteral("对不起，您没有恢复计时的权限，请与系统管理员联系！");
inline const QString PauseLampFailed = QStringLiteral("对不起，灯控指令执行失败，暂停操作未成功！");
inline const QString ResumeLampFailed = QStringLiteral("对不起，灯控指令执行失败，恢复计时操作未成功！");
} // namespace timingmsg

struct TimingRequest {
    QString table;
    QString playId; // the bill the operator (or the reminder) means; empty: the table's open bill
    bool resume = false;
    bool automatic = false; // called by a reminder
    QString operatorName;
};

struct TimingOutcome {
    bool ok = false;
    bool acted = false;       // the clock was stopped or started (an automatic pause may only close reminders)
    QString message;          // why it was refused
    QString playId;           // the bill acted on
    bool lampSwitched = false; // the lamp followed (T_LightState written by the switch)
};

// The menu entries' own checks: the right to open tables ("开台") and the stored state
// (pause only from 使用中, resume only from 暂停中).
TimingOutcome checkTimingEntry(Db &db, const QString &table, bool resume, const QString &permittedItems);

class TimingService : public QObject {
    Q_OBJECT
public:
    TimingService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                  QObject *parent = nullptr);

    // Pause: only a table in use whose open bill is the one meant. An automatic pause of a
    // bill that is no longer the table's open bill in use only marks the bill's reminders done.
    // Resume: only a paused table whose open bill is the one meant. The lamp switches first;
    // when it fails nothing is written. `done` runs from the event loop.
    void run(const TimingRequest &request, std::function<void(const TimingOutcome &)> done);
    TimingOutcome runAndWait(const TimingRequest &request);

private:
    TimingOutcome write(const TimingRequest &request, const QString &playId, bool lampSwitched);
    TimingOutcome closeReminders(const QString &playId);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
};

} // namespace lanvira
