// Reminders: parsing, setting, closing, and the plan of one pass.
#include "reminders/reminders.h"

#include "billing/playloader.h"
#include "checkout/bill.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "tables/board.h"
#include "tables/tablestate.h"

#include <QHash>
#include <cmath>

namespace lanvira {

namespace remindmsg {
// Confirmation text for a closed reminder, with its id in it.
QString closed(qint64 id)
{
    return QStringLiteral("流水号为：") + QString::number(id) + QStringLiteral("的提醒预约处理成功！");
}
} // namespace remindmsg

// setTimedReminder accepts only these two modes. kPlayMore counts minutes from now; kPlayInAll
// counts total minutes played.
QStringList reminderModes()
{
    return {kPlayMore, kPlayInAll};
}

QStringList reminderActions()
{
    // A request's trimmed action must be one of these words. The word ends up in the stored
    // reminder text, which parseReminder reads on each pass.
    return {QStringLiteral("暂停计时"), QStringLiteral("关灯"), QStringLiteral("通知客人")};
}

ParsedReminder parseReminder(const QString &text)
{
    ParsedReminder p;
    // Any text with the deposit word is a deposit reminder, and depositFromReminderText gives its
    // amount.
    if (text.contains(QStringLiteral("押金"))) {
        p.kind = ReminderKind::Deposit;
        p.deposit = depositFromReminderText(text);
        // The words are checked in this order and the first match wins, so a text naming both
        // pause and lamp-off is a pause. A text with none of them keeps the default action.
        const std::pair<const char16_t *, ReminderAction> words[] = {{u"暂停", ReminderAction::Pause},
                                                                     {u"关灯", ReminderAction::LampOff},
                                                                     {u"自动结账", ReminderAction::AutoCheckout},
                                                                     {u"提醒", ReminderAction::Notify}};
        for (const auto &[word, action] : words)
            if (text.contains(QString::fromUtf16(word))) {
                p.action = action;
                break;
            }
        return p;
    }
    // Timed reminders know only pause, lamp-off and notify, and they match notify by a different
    // word than deposit reminders do. Automatic checkout comes only from deposit texts.
    if (text.contains(QStringLiteral("暂停")))
        p.action = ReminderAction::Pause;
    else if (text.contains(QStringLiteral("关灯")))
        p.action = ReminderAction::LampOff;
    else if (text.contains(QStringLiteral("通知")))
        p.action = ReminderAction::Notify;
    return p;
}

QList<Reminder> activeReminders(Db &db)
{
    QList<Reminder> out;
    // Reads only active rows (WR_state 0), oldest id first; the set and due times come back as
    // text and are parsed.
    Query q = db.exec(QStringLiteral("SELECT ID, p_id, T_Name, WR_dis, WR_SetTime, WR_Time FROM WarningRecord WHERE "
                                     "WR_state = 0 ORDER BY ID"));
    while (q.next()) {
        Reminder r;
        r.id = q.value(0).toLongLong();
        r.playId = q.text(1);
        r.table = q.text(2);
        r.text = q.text(3);
        r.setAt = parseDateTimeText(q.text(4));
        r.due = parseDateTimeText(q.text(5));
        out << r;
    }
    return out;
}

namespace {

// A refusal carries only the message; every other field keeps its default.
TimedReminderOutcome refuse(const QString &message)
{
    TimedReminderOutcome o;
    o.message = message;
    return o;
}

} // namespace

TimedReminderOutcome setTimedReminder(Db &db, const Clock &clock, const TimedReminderRequest &r)
{
    const QDateTime now = clock.now();
    const QString action = r.action.trimmed();
    if (!reminderActions().contains(action))
        return refuse(QStringLiteral("请选择提醒方式！"));
    // An explicit due time always counts as play-more minutes, whatever mode the request named.
    const QString mode = r.dueAt.isValid() ? kPlayMore : r.mode.trimmed();
    if (!reminderModes().contains(mode))
        return refuse(remindmsg::NoMinutes);

    qint64 minutes = 0;
    if (r.dueAt.isValid()) {
        const qint64 seconds = now.secsTo(r.dueAt);
        if (seconds <= 0)
            return refuse(remindmsg::NoMinutes);
        // Seconds round up to whole minutes: 61 seconds gives (61 + 59) / 60 = 2, and 60 seconds
        // gives 1.
        minutes = (seconds + 59) / 60;
    } else {
        bool ok = false;
        minutes = r.minutes.trimmed().toLongLong(&ok);
        // Typed minutes must be a whole number from 1 to 10080 (24 × 60 × 7).
        if (!ok || minutes <= 0 || minutes > 24 * 60 * 7)
            return refuse(remindmsg::NoMinutes);
    }

    TimedReminderOutcome out;
    try {
        Transaction tx(db);
        // The table must have an open bill and a table state of 1 or 2; otherwise the request is
        // refused before anything is written.
        Query open = db.exec(QStringLiteral("SELECT p.P_ID FROM PlayRecord p JOIN TableInf t ON t.T_Name = p.T_Name "
                                            "WHERE p.T_Name = :v1 AND p.P_State = 0 AND t.T_CurrentState IN (1, 2)"),
                             {r.table});
        if (!open.next())
            return refuse(kStateChangedMessage);
        out.playId = open.text(0);
        out.playedMinutes =
            playedMinutes(loadPlayInputs(db, {out.playId}).value(out.playId).input.stretches, civilSeconds(now));
        // Example: 90 minutes in all with 30 already played gives a due time 60 minutes ahead. 20
        // in all with 30 played gives -10, which is refused.
        const qint64 offset = mode == kPlayMore ? minutes : minutes - out.playedMinutes;
        if (offset < 0)
            return refuse(remindmsg::BeforePlayed);
        out.due = r.dueAt.isValid() ? r.dueAt : now.addSecs(offset * 60);
        // Milliseconds are cut off, so the returned due time is in whole seconds.
        out.due = out.due.addMSecs(-out.due.time().msec());
        // parseReminder reads this text on every pass, so the action word must stay in it.
        out.text = mode + QString::number(minutes) + QStringLiteral("分钟") + action;
        db.execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_Time, WR_state) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, 0)"),
                   {out.playId, r.table, out.text, dateTimeText(now), dateTimeText(out.due)});
        // The new id is read back as the largest id among the bill's reminders, inside the same
        // transaction.
        out.id = db.scalar(QStringLiteral("SELECT max(ID) FROM WarningRecord WHERE p_id = :v1"), {out.playId})
                     .toLongLong();
        writeSysLog(db, clock, r.operatorName,
                    QStringLiteral("对小票号为：") + out.playId + QStringLiteral("的桌台：") + r.table +
                        QStringLiteral(" 设置了到时提醒，提醒方式为：") + mode + QString::number(minutes) +
                        QStringLiteral(" 分钟 ") + action);
        tx.commit();
    } catch (const DbError &e) {
        return refuse(e.message());
    }
    out.ok = true;
    out.message = remindmsg::Set;
    return out;
}

bool closeReminder(Db &db, const Clock &clock, qint64 id, const QString &operatorName)
{
    Transaction tx(db);
    // The bill is read first so the log row can name it.
    const QString playId = db.scalar(QStringLiteral("SELECT p_id FROM WarningRecord WHERE ID = :v1"), {id}).toString();
    // The update is guarded: an unknown id or one already closed returns false and logs nothing.
    if (db.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE ID = :v1 AND WR_state = 0"), {id}) != 1)
        return false;
    writeSysLog(db, clock, operatorName,
                QStringLiteral("对 小票号为") + playId + QStringLiteral("的桌台预约进行了手动处理！"));
    tx.commit();
    return true;
}

int closeAllReminders(Db &db, const Clock &clock, const QString &operatorName)
{
    Transaction tx(db);
    // Returns how many were closed; the log row is written even when that is 0.
    const int closed = db.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE WR_state = 0"));
    writeSysLog(db, clock, operatorName, QStringLiteral("对桌台预约到时提醒进行了一次性手动处理！"));
    tx.commit();
    return closed;
}

// Used up means the total is over the deposit, or equal to it with at most 2 minutes to the next
// billing unit. Example: deposit 50 with total 50.00 and 2 minutes left gives true, and with 3
// minutes left gives false. A total of 50.01 gives true.
bool depositUsedUp(double deposit, double total, int minutesToNextUnit)
{
    // Compared to the cent: 50 and 50.00 are the same amount.
    const qint64 d = std::llround(roundMoney(deposit, 2) * 100);
    const qint64 t = std::llround(roundMoney(total, 2) * 100);
    return d < t || (d == t && minutesToNextUnit <= 2);
}

ReminderPlan planReminders(const QDateTime &now, const QList<Reminder> &reminders, const QList<BoardFacts> &rows)
{
    ReminderPlan plan;
    // Board rows without a bill are left out; the map lets each reminder find the row of its bill.
    QHash<QString, const BoardFacts *> byBill;
    for (const BoardFacts &row : rows)
        if (!row.playId.isEmpty())
            byBill.insert(row.playId, &row);
    const QChar quote(QLatin1Char('"'));
    for (const Reminder &r : reminders) {
        const BoardFacts *row = byBill.value(r.playId);
        const ReminderStep base{ReminderStepKind::Close, r.id, r.playId, row ? row->table : r.table, false};
        // A reminder whose bill is not on the board gets a Close step, and closeStep checks again
        // that the bill is really closed. The table name comes from the board row when there is
        // one, otherwise from the stored reminder.
        if (!row) {
            plan.steps.push_back(base);
            continue;
        }
        const ParsedReminder parsed = parseReminder(r.text);
        if (parsed.kind == ReminderKind::Deposit) {
            // Deposit reminders ignore the due time and act only once the deposit is used up.
            if (!depositUsedUp(parsed.deposit, row->total, row->minutesToNextUnit))
                continue;
            ReminderStep step = base;
            step.deposit = true;
            switch (parsed.action) {
            case ReminderAction::Pause:
                step.kind = ReminderStepKind::Pause;
                plan.steps.push_back(step);
                break;
            case ReminderAction::LampOff:
                step.kind = ReminderStepKind::LampOff;
                plan.steps.push_back(step);
                break;
            case ReminderAction::AutoCheckout:
                step.kind = ReminderStepKind::AutoCheckout;
                plan.steps.push_back(step);
                break;
            // Notify plans no step, only a notice.
            case ReminderAction::Notify:
                plan.notices << QStringLiteral("小票号为") + r.playId + QStringLiteral("的桌台") + quote + step.table +
                                    quote + QStringLiteral("的押金消费提醒时间到了！");
                break;
            case ReminderAction::None:
                break;
            }
            continue;
        }
        // A timed reminder without a valid due time is skipped on this pass.
        if (!r.due.isValid())
            continue;
        // Actions fire one minute early. Example with a due time of 12:10:00: at 12:08:30 a notify
        // reminder gives the nearly-due notice, and at 12:09:00 nothing fires yet. From 12:09:01
        // the alarm is set and a pause or lamp-off step is planned.
        const QDateTime due = r.due.addSecs(-60);
        if (now <= due) {
            if (parsed.action == ReminderAction::Notify && now > r.due.addSecs(-180))
                plan.notices << QStringLiteral("小票号为 ") + r.playId + QStringLiteral("的桌台") + quote + base.table +
                                    quote + QStringLiteral("的预约提醒快到时间了！");
            continue;
        }
        // Every timed reminder that gets here sets the alarm, including a notify reminder, which
        // plans no step.
        plan.alarm = true;
        ReminderStep step = base;
        if (parsed.action == ReminderAction::Pause) {
            step.kind = ReminderStepKind::Pause;
            plan.steps.push_back(step);
        } else if (parsed.action == ReminderAction::LampOff) {
            step.kind = ReminderStepKind::LampOff;
            plan.steps.push_back(step);
        }
    }
    return plan;
}

} // namespace lanvira
