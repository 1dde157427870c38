// Putting a copy of the embedded database back: the chosen file is checked (a whole SQLite
// database of this system, of a schema version this program knows), the current database
// is copied aside as "QZ_Mis_Db_还原前" + its full time stamp, and the file replaces the
// database in one rename. Only on a single station, with no other program on the database.
#pragma once

#include "data/datafolder.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lanvira {

inline const QString kRestoreDoneMessage = QStringLiteral("数据库还原成功！");
inline const QString kChooseRestoreFileMessage = QStringLiteral("请选择要还原的文件！");
inline const QString kSingleStationOnlyMessage = QStringLiteral("此项设置只能在单机版中使用！");

struct RestoreOutcome {
    bool ok = false;
    QString message;
    QString safetyCopy; // where the database was copied before it was replaced
};

// Why `file` cannot be put back, or nothing when it can.
std::optional<QString> backupFileRefusal(const QString &file);

// "QZ_Mis_Db_还原前" + yyyy-MM-ddHHmmss + ".db".
QString safetyCopyName(const QDateTime &at);

// Restores at once. Refused (nothing changed) when the installation is not a single station
// on the embedded database, the file is refused, another connection has the database open,
// or the safety copy cannot be made.
RestoreOutcome restoreDatabase(const DataFolder &folder, const QString &file, const QDateTime &at);

// For the running desk, which holds the database open: the file is checked and kept in the
// database folder; the next start puts it back (applyStagedRestore) before it opens the
// database.
RestoreOutcome stageRestore(const DataFolder &folder, const QString &file);
// Nothing when no restore is waiting; the waiting file is used up either way.
std::optional<RestoreOutcome> applyStagedRestore(const DataFolder &folder, const QDateTime &at);

} // namespace lanvira
