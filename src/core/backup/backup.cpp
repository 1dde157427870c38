// Database copies, the auxiliary file of a dump, and pruning.
#include "backup/backup.h"

#include "common/timetext.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lanvira {
namespace {

// Files get mode 0600. Folders add the execute bit (0700) so the owner can enter and list them.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;
// A dump may take long on a big hall; a hung server must still not hold the worker for ever.
constexpr int kDumpTimeoutMs = 30 * 60 * 1000;

// Each name must have a schema definition; findTable is asserted to find it.
const char *const kAuxiliaryTables[] = {"SysLog", "Bar_Stocks", "Member", "Memberchange_Log"};

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Files are opened read-write and directories read-only to fsync them; false if either the open or
// the fsync fails.
bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// An empty file readable by its owner only, beside `target`, for the copy to be written to.
QString newTemporaryBeside(const QString &target, QString *error)
{
    const QFileInfo info(target);
    // Hidden (leading dot) and unique through a random UUID, in the target's own folder, so the
    // later rename stays within one file system.
    const QString tmp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    QFile f(tmp);
    // NewOnly never reuses an existing file, and the owner-only mode is set at creation.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile)) {
        *error = QStringLiteral("%1: %2").arg(tmp, f.errorString());
        return {};
    }
    // Left empty; pg_dump or SQLite writes the copy into it later.
    f.close();
    return tmp;
}

// Syncs the finished temporary file and renames it over `target` (atomic replace).
bool publish(const QString &tmp, const QString &target, QString *error)
{
    // The data is synced before the rename, so the published name never points at unsynced
    // content. On failure the temporary is removed and the old target stays.
    if (!syncPath(tmp, false)) {
        *error = QStringLiteral("%1: %2").arg(tmp, systemError());
        QFile::remove(tmp);
        return false;
    }
    // rename replaces the target in one step; if it fails, the previous target is untouched.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("%1: %2").arg(target, systemError());
        QFile::remove(tmp);
        return false;
    }
    // Syncing the folder makes the rename durable; its result is ignored and the copy still counts
    // as done.
    syncPath(QFileInfo(target).absolutePath(), true);
    return true;
}

QString conninfoValue(QString value)
{
    // Backslashes are escaped before quotes so the added escapes are not doubled: O'Brien becomes
    // 'O\'Brien'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString passfileField(QString value)
{
    // Backslash, then colon, because both are special in a password file line: a:b becomes a\:b.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return value;
}

// pg_dump of the connection's database (its schema only when the connection works in one)
// into `target`. The password goes to pg_dump in a password file readable by its owner
// only, never on the command line.
bool dumpPostgres(const DbConfig &c, const QString &target, QString *error)
{
    const QString program = postgresTool(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        *error = QStringLiteral("pg_dump 未安装（postgresql-client）");
        return false;
    }
    const QString tmp = newTemporaryBeside(target, error);
    if (tmp.isEmpty())
        return false;
    // The port is numeric and left unquoted; the other values are quoted.
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                 .arg(conninfoValue(c.host), QString::number(c.port), conninfoValue(c.database),
                                      conninfoValue(c.user));
    // --no-password makes pg_dump fail instead of waiting for a prompt that no one can answer.
    QStringList arguments{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                          QStringLiteral("--file=") + tmp, QStringLiteral("--dbname=") + conninfo};
    if (!c.schema.isEmpty())
        arguments << QStringLiteral("--schema=") + c.schema;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The libpq environment password takes precedence over a password file, so an inherited one is
    // removed.
    env.remove(QStringLiteral("PGPASSWORD"));
    // Deleted when it goes out of scope at return, after pg_dump has finished with it.
    QTemporaryFile passfile; // created 0600
    if (!c.password.isEmpty()) {
        if (!passfile.open()) {
            *error = passfile.errorString();
            QFile::remove(tmp);
            return false;
        }
        // One wildcard line for any host, port and database, for this user.
        passfile.write(QStringLiteral("*:*:*:%1:%2\n").arg(passfileField(c.user), passfileField(c.password)).toUtf8());
        // Flushed so pg_dump reads the whole line from disk.
        passfile.flush();
        env.insert(QStringLiteral("PGPASSFILE"), passfile.fileName());
    }
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start(program, arguments);
    // A failed start, a timeout, a crash or a non-zero exit all count as failure.
    if (!dump.waitForStarted() || !dump.waitForFinished(kDumpTimeoutMs) || dump.exitStatus() != QProcess::NormalExit ||
        dump.exitCode() != 0) {
        // Only after a timeout is the process still running; it is killed and reaped before its
        // output is read.
        if (dump.state() != QProcess::NotRunning) {
            dump.kill();
            dump.waitForFinished();
        }
        // pg_dump's own error text is preferred; QProcess's message is the fallback when there is
        // none.
        const QString text = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        *error = QStringLiteral("pg_dump: ") + (text.isEmpty() ? dump.errorString() : text);
        QFile::remove(tmp);
        return false;
    }
    return publish(tmp, target, error);
}

// The four tables into a new SQLite file beside the dump: the last days of the system log,
// every bar stock, member and member change.
bool writeAuxiliaryCopy(Db &source, const QString &target, const QDateTime &at, QString *error)
{
    const QString tmp = newTemporaryBeside(target, error);
    if (tmp.isEmpty())
        return false;
    try {
        DbConfig c;
        c.dialect = Dialect::Sqlite;
        c.sqlitePath = tmp;
        auto aux = Db::open(c);
        {
            // All four tables are copied in one transaction; an error anywhere throws and the
            // temporary file is removed.
            Transaction tx(*aux);
            for (const char *name : kAuxiliaryTables) {
                const TableDef *table = findTable(QString::fromLatin1(name));
                Q_ASSERT(table);
                aux->exec(createTableStatement(*table, Dialect::Sqlite));
                const QStringList columns = table->columnNames();
                QString select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table->name);
                QVariantList params;
                // Only SysLog is filtered: for a copy on day 10, rows after the start of day 8 are
                // kept (day 8, day 9 and day 10).
                if (table->name == QLatin1String("SysLog")) {
                    select += QStringLiteral(" WHERE log_time > :v1");
                    params << dayStartText(at.date().addDays(-2));
                }
                QStringList marks;
                // One placeholder per column, :v1 to :vN, in the order of the column list used for
                // both the SELECT and the INSERT.
                for (int i = 1; i <= columns.size(); ++i)
                    marks << QStringLiteral(":v%1").arg(i);
                const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table->name, columns.join(QStringLiteral(", ")),
                                                marks.join(QStringLiteral(", ")));
                Query rows = source.exec(select, params);
                while (rows.next()) {
                    QVariantList values;
                    // Values are copied by position, which matches because the SELECT names the
                    // same columns.
                    for (int i = 0; i < columns.size(); ++i)
                        values << rows.value(i);
                    aux->exec(insert, values);
                }
            }
            tx.commit();
        }
        // A plain rollback-journal file: readable on its own, without -wal or -shm beside it.
        aux->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    } catch (const DbError &e) {
        *error = e.message();
        QFile::remove(tmp);
        return false;
    }
    return publish(tmp, target, error);
}

// A failure that names no written files.
BackupOutcome failed(const QString &message)
{
    return {false, message, {}};
}

} // namespace

QString backupStem(const QDateTime &at)
{
    // Minute precision, so two copies in the same minute share a name and the later one replaces
    // the earlier.
    return kBackupPrefix + at.toString(QStringLiteral("yyyy-MM-ddHHmm"));
}

QString backupFileName(Dialect dialect, const QDateTime &at)
{
    return backupStem(at) + (dialect == Dialect::Sqlite ? QStringLiteral(".db") : QStringLiteral(".dump"));
}

QString auxiliaryFileFor(const QString &dumpFile)
{
    const QFileInfo info(dumpFile);
    // completeBaseName drops only the last suffix: X.dump becomes X-log.db in the same folder.
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-log.db");
}

std::optional<QDate> backupCopyDate(const QString &fileName)
{
    // Only the prefix, a date, four time digits and one of the three suffixes match. Safety copies
    // named with "_还原前" and seconds do not match, so pruning leaves them alone.
    static const QRegularExpression dated(QStringLiteral("^QZ_Mis_Db(\\d{4}-\\d{2}-\\d{2})\\d{4}(\\.db|\\.dump|-log\\.db)$"));
    const QRegularExpressionMatch m = dated.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    // A name with well-formed digits but an impossible date is treated as undated.
    const QDate day = QDate::fromString(m.captured(1), QLatin1String(kDateFormat));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<QString> ensureBackupFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // An existing folder is accepted as it is; its permissions are not changed.
    if (info.isDir())
        return std::nullopt;
    // Only the last folder of the path gets mode 0700; parents made by mkpath keep the default
    // mode.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder))
        return QStringLiteral("目录") + folder + QStringLiteral("创建失败！");
    return std::nullopt;
}

bool writeSqliteCopy(Db &db, const QString &target, QString *error)
{
    Q_ASSERT(db.dialect() == Dialect::Sqlite);
    const QString tmp = newTemporaryBeside(target, error);
    if (tmp.isEmpty())
        return false;
    try {
        // A read snapshot of the whole database: writers on other connections go on.
        db.exec(QStringLiteral("VACUUM INTO :v1"), {tmp});
    } catch (const DbError &e) {
        *error = e.message();
        QFile::remove(tmp);
        return false;
    }
    return publish(tmp, target, error);
}

BackupOutcome backupDatabaseToFile(Db &db, const QString &file, const QDateTime &at)
{
    // Made absolute so the temporary file and the auxiliary file land in the target's folder.
    const QString target = QFileInfo(file).absoluteFilePath();
    QString error;
    if (db.dialect() == Dialect::Sqlite) {
        if (!writeSqliteCopy(db, target, &error))
            return failed(error);
        return {true, QStringLiteral("数据库备份成功！"), {target}};
    }
    const QString aux = auxiliaryFileFor(target);
    // A failed dump reports no files; a previously published target of that name stays as it was.
    if (!dumpPostgres(db.config(), target, &error))
        return failed(error);
    // The dump is already published, so the failure still lists it.
    if (!writeAuxiliaryCopy(db, aux, at, &error))
        return {false, error, {target}};
    return {true, QStringLiteral("数据库备份成功！"), {target, aux}};
}

BackupOutcome backupDatabase(Db &db, const QString &folder, const QDateTime &at)
{
    if (const auto refusal = ensureBackupFolder(folder))
        return failed(*refusal);
    return backupDatabaseToFile(db, QDir(folder).filePath(backupFileName(db.dialect(), at)), at);
}

BackupOutcome closeTimeCopy(Db &db, const QString &folder, const QDateTime &at)
{
    // Nothing is copied for a server; this reports success with an empty message and no files.
    if (db.dialect() != Dialect::Sqlite)
        return {true, QString(), {}};
    return backupDatabase(db, folder, at);
}

PruneOutcome pruneBackups(const QString &folder, const QDate &today)
{
    PruneOutcome out;
    // With today on day 20, day 5 is the newest date removed and day 6 is kept.
    const QDate newestPruned = today.addDays(-kBackupKeepDays);
    const QDir dir(folder);
    // The wildcard only narrows the listing; backupCopyDate decides which names are dated copies.
    const QStringList names = dir.entryList(QStringList{kBackupPrefix + QLatin1Char('*')}, QDir::Files);
    for (const QString &name : names) {
        const std::optional<QDate> day = backupCopyDate(name);
        if (!day || *day > newestPruned)
            continue;
        // A file that cannot be removed is recorded, and the loop goes on with the rest.
        if (QFile::remove(dir.filePath(name)))
            out.removed << name;
        else
            out.failed << name;
    }
    return out;
}

QString postgresTool(const QString &name)
{
    // Empty when the program is not on the PATH.
    return QStandardPaths::findExecutable(name);
}

} // namespace lanvira
