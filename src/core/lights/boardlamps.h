// The table board's lamp commands (temporary lamp, re-sent on and off), the automatic
// lamp-off three minutes after a temporary lamp, and the clean-up when a table is opened.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace lanvira {

class Clock;
class Db;
class LampSwitch;

enum class BoardLampCommand {
    TemporaryOn, // "临时开灯(3分钟后自动关灯)": an idle table, lamp off
    ResendOn,    // "重发开灯命令": a table in use
    ResendOff,   // "重发关灯命令": an idle table, or a paused one whose lamp goes off on pause
};

struct BoardLampRequest {
    BoardLampCommand command = BoardLampCommand::TemporaryOn;
    QString table;
    QString operatorName;
    QString permittedItems; // the role's permitted-item list (SR_PMS1)
};

struct BoardLampOutcome {
    bool ok = false;
    QStringList messages;  // to show in this order: the switch's own message, then the command's
    QString refreshNotice; // "开台" / "结账" for the other windows after success; empty when none
    bool lampOn = false;   // the lamp column after success
};

// Kind codes of LightOPTempRecord.op_type.
inline constexpr int kTemporaryLamp = 2;
inline constexpr int kResentOn = 1;
inline constexpr int kResentOff = 0;

// Checks the permission (and, for a temporary lamp, that the table is idle: a lamp lit on a
// table in use or under maintenance would never be switched off automatically), switches,
// and on success writes the LightOPTempRecord row and the log row in one transaction. `done`
// runs from the event loop.
void runBoardLampCommand(LampSwitch &lamps, Db &db, const Clock &clock, const BoardLampRequest &request,
                         std::function<void(const BoardLampOutcome &)> done);
BoardLampOutcome runBoardLampCommandAndWait(LampSwitch &lamps, Db &db, const Clock &clock,
                                            const BoardLampRequest &request);

// Idle tables with the lamp on whose newest pending temporary lamp was switched on more than
// two whole minutes ago.
QStringList dueTemporaryLamps(Db &db, const Clock &clock);

// One tick of the automatic lamp-off (the board runs it every 10 s, not while a previous tick
// is still running): switches every due lamp off with the operator's settings and marks the
// table's records done when that succeeded. `done` gets the tables whose lamp went off.
void autoLampOff(LampSwitch &lamps, Db &db, const Clock &clock, const QString &operatorName,
                 std::function<void(const QStringList &switchedOff)> done);
QStringList autoLampOffAndWait(LampSwitch &lamps, Db &db, const Clock &clock, const QString &operatorName);

// Marks every pending lamp record of the table done. Opening a table does it in its own
// transaction once the table is taken, so no pending automatic lamp-off reaches the new guest.
void markTemporaryLampsDone(Db &db, const QString &table);

} // namespace lanvira
