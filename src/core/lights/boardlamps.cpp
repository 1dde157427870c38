// Board lamp commands and the automatic lamp-off.
#include "lights/boardlamps.h"

#include "common/clock.h"
#include "common/logs.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/db.h"
#include "lights/lampmessages.h"
#include "lights/lampswitch.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace lanvira {
namespace {

// Per-command data that rulesFor fills: whether the lamp goes on, the op_type kind code written to
// LightOPTempRecord, the refusal and failure texts, and the notice other windows get after success
// (empty for a temporary lamp).
struct CommandRules {
    BoardLampCommand command;
    bool on;
    int kind;
    QString refused;
    QString failed;
    QString refreshNotice;
};

// All three commands are gated by this one permitted item, though each shows its own refusal text.
const QString kOpenItem = QStringLiteral("开台");

// T_CurrentState 0 means idle. A table name with no row gives an invalid value and counts as not
// idle, so a temporary lamp on it is refused.
bool tableIsIdle(Db &db, const QString &table)
{
    const QVariant state = db.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table});
    return state.isValid() && state.toInt() == 0;
}

// ResendOff, and any value outside the enum, falls through to the lamp-off rules after the switch.
CommandRules rulesFor(BoardLampCommand command)
{
    switch (command) {
    case BoardLampCommand::TemporaryOn:
        return {
            command,  true, kTemporaryLamp, lampmsg::TemporaryLampNotPermitted, lampmsg::TemporaryLampFailed,
            QString()};
    case BoardLampCommand::ResendOn:
        return {command,
                true,
                kResentOn,
                lampmsg::ResendOnNotPermitted,
                lampmsg::ResendOnFailed,
                QStringLiteral("开台")};
    case BoardLampCommand::ResendOff:
        break;
    }
    return {BoardLampCommand::ResendOff,
            false,
            kResentOff,
            lampmsg::ResendOffNotPermitted,
            lampmsg::ResendOffFailed,
            QStringLiteral("结账")};
}

// As in rulesFor, ResendOff and anything unmatched get the re-sent-off text.
QString logType(BoardLampCommand command, const QString &table)
{
    switch (command) {
    case BoardLampCommand::TemporaryOn:
        return QStringLiteral("临时开灯：") + table;
    case BoardLampCommand::ResendOn:
        return QStringLiteral("对 ") + table + QStringLiteral(" 重发开灯命令");
    case BoardLampCommand::ResendOff:
        break;
    }
    return QStringLiteral("对 ") + table + QStringLiteral(" 重发关灯命令");
}

// The pending record (op_do 0) and the log row are committed together, and only after both writes
// succeed. A temporary-lamp row written here is what dueTemporaryLamps later finds.
void recordCommand(Db &db, const Clock &clock, const BoardLampRequest &request, const CommandRules &rules)
{
    Transaction tx(db);
    db.execute(
        QStringLiteral("INSERT INTO LightOPTempRecord (T_Name, OP_Action, OP_Name, OP_Time, op_type, op_do) "
                       "VALUES (:v1, :v2, :v3, :v4, :v5, 0)"),
        {request.table, rules.on ? 1 : 0, request.operatorName, dateTimeText(clock.now()), rules.kind});
    writeSysLog(db, clock, request.operatorName, logType(rules.command, request.table));
    tx.commit();
}

} // namespace

// `done` is never called before this function returns: refusals are posted with a zero timer, and
// the switch reports through its own callback.
void runBoardLampCommand(LampSwitch &lamps, Db &db, const Clock &clock, const BoardLampRequest &request,
                         std::function<void(const BoardLampOutcome &)> done)
{
    const CommandRules rules = rulesFor(request.command);
    if (!grantsItem(request.permittedItems, kOpenItem)) {
        // With `lamps` as the timer's context, Qt drops the call if the switch is destroyed first.
        QTimer::singleShot(0, &lamps, [done, rules] { done({false, {rules.refused}, {}, false}); });
        return;
    }
    // A temporary lamp only on an idle table, checked again when the switch's turn comes.
    const bool temporary = request.command == BoardLampCommand::TemporaryOn;
    // Captures `db` by reference and may run later inside the switch, so `db` must outlive the
    // pending switch.
    auto idle = [&db, table = request.table] { return tableIsIdle(db, table); };
    if (temporary && !idle()) {
        QTimer::singleShot(0, &lamps, [done] { done({false, {lampmsg::TemporaryLampNotIdle}, {}, false}); });
        return;
    }
    LampRequest switchRequest{request.table, rules.on, request.operatorName};
    // Only a temporary lamp asks the switch to re-check idleness when its turn comes; a refusal
    // there comes back as `notWanted`.
    if (temporary)
        switchRequest.stillWanted = idle;
    lamps.switchLamp(switchRequest,
                     [&db, &clock, request, rules, temporary, done](const LampOutcome &switched) {
                         BoardLampOutcome out;
                         // Messages on failure: the switch's own text if any, otherwise the
                         // not-idle text for a temporary lamp the switch dropped, then always the
                         // command's failure text. For example, a table taken while the switch was
                         // queued gives [TemporaryLampNotIdle, TemporaryLampFailed].
                         if (!switched.ok) {
                             if (!switched.message.isEmpty())
                                 out.messages << switched.message;
                             else if (temporary && switched.notWanted)
                                 out.messages << lampmsg::TemporaryLampNotIdle;
                             out.messages << rules.failed;
                             done(out);
                             return;
                         }
                         try {
                             // The record is written only after the switch succeeded, so a failed
                             // switch leaves no pending temporary lamp behind.
                             recordCommand(db, clock, request, rules);
                         } catch (const DbError &e) {
                             // The lamp did switch (T_LightState says so); only its record is missing.
                             out.messages << e.message();
                             done(out);
                             return;
                         }
                         out.ok = true;
                         out.refreshNotice = rules.refreshNotice;
                         out.lampOn = rules.on;
                         done(out);
                     });
}

// Blocks in a nested event loop, so other events keep being handled while the command waits.
BoardLampOutcome runBoardLampCommandAndWait(LampSwitch &lamps, Db &db, const Clock &clock,
                                            const BoardLampRequest &request)
{
    BoardLampOutcome result;
    bool finished = false;
    QEventLoop loop;
    runBoardLampCommand(lamps, db, clock, request, [&](const BoardLampOutcome &outcome) {
        result = outcome;
        finished = true;
        loop.quit();
    });
    // The flag covers a `done` that already ran. In that case quit() came before exec() and would
    // not end the loop.
    if (!finished)
        loop.exec();
    return result;
}

// The query keeps one row per table, holding its newest pending temporary lamp. Only tables that
// are idle and have the lamp on are counted.
QStringList dueTemporaryLamps(Db &db, const Clock &clock)
{
    // A table may hold several pending temporary lamps (one switched off by hand, then lit
    // again): the newest one decides, so a new temporary lamp gets its full three minutes.
    Query q = db.exec(QStringLiteral("SELECT r.T_Name, MAX(r.OP_Time) FROM LightOPTempRecord r "
                                     "JOIN TableInf t ON t.T_Name = r.T_Name "
                                     "WHERE r.op_type = :v1 AND r.op_do = 0 AND t.T_CurrentState = 0 "
                                     "AND t.T_LightState <> 0 "
                                     "GROUP BY r.T_Name ORDER BY r.T_Name"),
                      {kTemporaryLamp});
    const qint64 now = civilSeconds(clock.now());
    QStringList due;
    while (q.next()) {
        // A time that cannot be read gives no value, and that table is skipped.
        const std::optional<qint64> litAt = civilSeconds(q.text(1));
        // Integer minutes must exceed two, so the lamp needs a full 180 seconds. After 179 s the
        // quotient is 2 (not due); after 180 s it is 3 (due). A lit time after `now` (clock set
        // back) is skipped.
        if (litAt && now >= *litAt && (now - *litAt) / 60 > 2)
            due << q.text(0);
    }
    return due;
}

void autoLampOff(LampSwitch &lamps, Db &db, const Clock &clock, const QString &operatorName,
                 std::function<void(const QStringList &switchedOff)> done)
{
    // With nothing due, `done` gets an empty list, still posted through the event loop.
    const QStringList due = dueTemporaryLamps(db, clock);
    if (due.isEmpty()) {
        QTimer::singleShot(0, &lamps, [done] { done({}); });
        return;
    }
    // Counts the switch callbacks still outstanding. `done` runs once, after the last of them,
    // whether each switch succeeded or failed.
    struct Tick {
        int waiting = 0;
        QStringList switchedOff;
    };
    // Shared ownership keeps the counter alive for as long as any callback holds it.
    auto tick = std::make_shared<Tick>();
    tick->waiting = static_cast<int>(due.size());
    for (const QString &table : due) {
        // A switch queued behind this one (an open of the table switching its lamp on) may
        // have taken the table meanwhile: the lamp goes off only if it is still due then.
        auto stillDue = [&db, &clock, table] { return dueTemporaryLamps(db, clock).contains(table); };
        lamps.switchLamp({table, false, operatorName, stillDue}, [&db, table, tick, done](const LampOutcome &switched) {
            if (switched.ok) {
                try {
                    // Marks every pending record of the table done, not only its temporary-lamp
                    // rows.
                    markTemporaryLampsDone(db, table);
                    tick->switchedOff << table;
                } catch (const DbError &) {
                    // The records stay pending but the lamp is off, so no later tick picks them up.
                }
            }
            if (--tick->waiting == 0)
                done(tick->switchedOff);
        });
    }
}

// The same nested-loop wait as runBoardLampCommandAndWait.
QStringList autoLampOffAndWait(LampSwitch &lamps, Db &db, const Clock &clock, const QString &operatorName)
{
    QStringList result;
    bool finished = false;
    QEventLoop loop;
    autoLampOff(lamps, db, clock, operatorName, [&](const QStringList &switchedOff) {
        result = switchedOff;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

// No op_type filter: re-sent on and off records of the table are closed as well.
void markTemporaryLampsDone(Db &db, const QString &table)
{
    db.execute(QStringLiteral("UPDATE LightOPTempRecord SET op_do = 1 WHERE T_Name = :v1 AND op_do = 0"),
               {table});
}

} // namespace lanvira
