// The clock guard as the main program sees it: where the program lies, and what is done
// with the clock changes it reports (one SysLog row each, and a warning for the operator).
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace lanvira {

class Db;
class Clock;

inline const QString kClockChangedLogType = QStringLiteral("修改系统时间");

// The guard beside the running program (bin/clockguard next to bin/lanvira).
QString clockGuardProgram();

struct ClockJumpReport {
    QDateTime before; // where the clock would stand had nobody set it
    QDateTime after;  // where it was set to
};

// One line of the guard's output: "clock-jump<TAB>before<TAB>after" with both times as
// yyyy-MM-dd HH:mm:ss. Anything else is no report.
std::optional<ClockJumpReport> parseClockGuardLine(const QString &line);

// Writes the SysLog row "修改系统时间 由 <before> 改为 <after>" for the operator and returns
// the warning to show him.
QString recordClockJump(Db &db, const Clock &clock, const QString &operatorName, const ClockJumpReport &jump);

} // namespace lanvira
