// Copies of the business database: the embedded SQLite database is copied with VACUUM INTO
// into a temporary file that is then renamed (a reader never sees half a copy); a PostgreSQL
// database is dumped with pg_dump, and four tables (SysLog, Bar_Stocks, Member,
// Memberchange_Log) are copied into a small SQLite file beside the dump that can be read
// without the server. Every file is readable by its owner only. Old dated copies are pruned.
#pragma once

#include "data/db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

inline const QString kBackupPrefix = QStringLiteral("QZ_Mis_Db");
// Copies this many days old or older are pruned.
inline constexpr int kBackupKeepDays = 15;

// "QZ_Mis_Db" + yyyy-MM-dd + HHmm: QZ_Mis_Db2026-03-050904 at 09:04.
QString backupStem(const QDateTime &at);
// The file names a copy at `at` gets: stem.db (SQLite) or stem.dump (PostgreSQL).
QString backupFileName(Dialect dialect, const QDateTime &at);
// The auxiliary SQLite file of a PostgreSQL dump: beside it, its base name + "-log.db".
QString auxiliaryFileFor(const QString &dumpFile);
// The date in the name of a dated copy (also of an auxiliary file), nothing for other names.
std::optional<QDate> backupCopyDate(const QString &fileName);

struct BackupOutcome {
    bool ok = false;
    QString message;   // the failure, or the done message
    QStringList files; // the files written
};

// "目录" + path + "创建失败！" when the folder is missing and cannot be made (0700).
std::optional<QString> ensureBackupFolder(const QString &folder);

// A dated copy of the database in `folder` (created when missing); a copy of the same minute
// is replaced. `db` must not be inside a transaction.
BackupOutcome backupDatabase(Db &db, const QString &folder, const QDateTime &at);
// The same into a chosen file (PostgreSQL: its auxiliary file beside it).
BackupOutcome backupDatabaseToFile(Db &db, const QString &file, const QDateTime &at);

// The close-time copy: the embedded database only (a shared server is not copied by each
// desk that closes).
BackupOutcome closeTimeCopy(Db &db, const QString &folder, const QDateTime &at);

struct PruneOutcome {
    QStringList removed;
    QStringList failed; // files that could not be removed
};
// Removes every dated copy in `folder` made kBackupKeepDays days before `today` or earlier.
PruneOutcome pruneBackups(const QString &folder, const QDate &today);

// Writes a consistent copy of an embedded database through `db` (VACUUM INTO a temporary
// file, synced, renamed over `target`, mode 0600). False with the reason on failure.
bool writeSqliteCopy(Db &db, const QString &target, QString *error);

// Where the PostgreSQL client programs are found ("pg_dump", "pg_restore"): on the PATH.
QString postgresTool(const QString &name);

} // namespace lanvira
