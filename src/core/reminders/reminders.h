// Reminders of running tables (WarningRecord): the timed reminder the desk sets (play so many
// minutes more, or until so many minutes in all, then pause, switch the lamp off or tell the
// guest) and the deposit reminder written at opening (act when the bill reaches the deposit).
// What a reminder pass does is decided by a pure function of the time, the active reminders
// and the board's rows; the executor then carries the decided steps out.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

namespace remindmsg {
inline const QString NoMinutes = QStringLiteral("请输入提醒时间！");
inline const QString BeforePlayed = QStringLiteral("您所设的时间必须大于目前此桌台已经玩的时间！");
inline const QString Set = QStringLiteral(" 到时提醒设置成功！");
inline const QString Note = QStringLiteral("系统会在设定时间上提前一分钟处理！");
inline const QString AllClosed = QStringLiteral("所有提醒预约处理成功！");
QString closed(qint64 id); // 流水号为：<id>的提醒预约处理成功！
} // namespace remindmsg

inline const QString kPlayMore = QStringLiteral("再玩");
inline const QString kPlayInAll = QStringLiteral("共玩");
QStringList reminderModes();   // 再玩, 共玩
QStringList reminderActions(); // 暂停计时, 关灯, 通知客人

// What a reminder's text asks for.
enum class ReminderKind { Timed, Deposit };
enum class ReminderAction { None, Pause, LampOff, AutoCheckout, Notify };

struct ParsedReminder {
    ReminderKind kind = ReminderKind::Timed;
    ReminderAction action = ReminderAction::None;
    double deposit = 0; // deposit reminders: the amount after the first "_"
};
// A text with 押金 is a deposit reminder, its action the first of 暂停, 关灯, 自动结账, 提醒 it
// names; a timed reminder pauses (暂停), switches the lamp off (关灯) or tells the guest (通知).
ParsedReminder parseReminder(const QString &text);

struct Reminder {
    qint64 id = 0;
    QString playId;
    QString table;
    QString text;
    QDateTime setAt;
    QDateTime due;
};

// The active reminders in the order they were written.
QList<Reminder> activeReminders(Db &db);

// ---- setting a timed reminder

struct TimedReminderRequest {
    QString table;
    QString mode = kPlayInAll; // 再玩 or 共玩
    QString minutes;           // as typed
    QString action = QStringLiteral("暂停计时");
    QString operatorName;
    QDateTime dueAt; // when valid: due then (mode 再玩, minutes counted from now); minutes unused
};

struct TimedReminderOutcome {
    bool ok = false;
    QString message;
    qint64 id = 0;
    QString playId;
    QString text;
    QDateTime due;
    qint64 playedMinutes = 0;
};

// Checks the minutes ("请输入提醒时间！"), counts 共玩 from the minutes the bill has been
// played (its stretches, not board text), and writes the reminder for the table's open bill
// (still open when it is written) with its log row.
TimedReminderOutcome setTimedReminder(Db &db, const Clock &clock, const TimedReminderRequest &request);

// Closing by hand in the reminder list: one reminder, or every active one. Each writes its log.
bool closeReminder(Db &db, const Clock &clock, qint64 id, const QString &operatorName);
int closeAllReminders(Db &db, const Clock &clock, const QString &operatorName);

// ---- one pass

// What the pass reads of a board row.
struct BoardFacts {
    QString table;
    QString playId; // the table's open bill
    double total = 0;
    int minutesToNextUnit = 0;
};

enum class ReminderStepKind {
    Close,        // the reminder's bill is no longer a table's open bill: closed, not acted on
    Pause,        // automatic pause of the bill
    LampOff,      // the table's lamp off
    AutoCheckout, // the automatic checkout of the bill
};

struct ReminderStep {
    ReminderStepKind kind = ReminderStepKind::Close;
    qint64 reminderId = 0;
    QString playId;
    QString table;
    bool deposit = false; // a deposit reminder fired (else a timed one came due)
};

struct ReminderPlan {
    std::vector<ReminderStep> steps;
    QStringList notices; // lines of the notice group 到时提醒：
    bool alarm = false;  // a timed reminder is due: the animation runs and the alarm sounds
};

// Whether a deposit is used up: below the total, or equal to it (to the cent) with at most
// two minutes before the next charging period begins.
bool depositUsedUp(double deposit, double total, int minutesToNextUnit);

// Pure: what one pass does at `now`. A timed reminder acts from one minute before its time
// (通知 shows its notice from three minutes before); a reminder whose bill is on no board
// row is closed.
ReminderPlan planReminders(const QDateTime &now, const QList<Reminder> &reminders, const QList<BoardFacts> &rows);

} // namespace lanvira
