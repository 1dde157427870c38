// Clock changes reported by the clock guard.
#include "maintenance/clockguard.h"

#include "common/logs.h"
#include "common/timetext.h"

#include <QCoreApplication>
#include <QDir>

namespace lanvira {

QString clockGuardProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("clockguard.exe");
#else
    const QString name = QStringLiteral("clockguard");
#endif
    // The program is looked for in the running executable's directory, with .exe only on Windows.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

std::optional<ClockJumpReport> parseClockGuardLine(const QString &line)
{
    // The line is trimmed, then split on tabs. Exactly three fields are required, and the first
    // must be exactly "clock-jump".
    const QStringList parts = line.trimmed().split(QLatin1Char('\t'));
    if (parts.size() != 3 || parts[0] != QLatin1String("clock-jump"))
        return std::nullopt;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Both times must match the format exactly. A single unreadable time rejects the whole line.
    ClockJumpReport r{QDateTime::fromString(parts[1], format), QDateTime::fromString(parts[2], format)};
    if (!r.before.isValid() || !r.after.isValid())
        return std::nullopt;
    return r;
}

QString recordClockJump(Db &db, const Clock &clock, const QString &operatorName, const ClockJumpReport &jump)
{
    const QString before = dateTimeText(jump.before);
    const QString after = dateTimeText(jump.after);
    // The times are rewritten through dateTimeText, so the log row and the warning show the same
    // text and not the guard's raw fields.
    writeSysLog(db, clock, operatorName,
                kClockChangedLogType + QStringLiteral(" 由 ") + before + QStringLiteral(" 改为 ") + after);
    return QStringLiteral("系统时间被修改：由 %1 改为 %2。\n计时收费以系统时间为准，请通知管理员核对。").arg(before, after);
}

} // namespace lanvira
