// Restoring the embedded database from a copy.
#include "backup/restore.h"

#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "data/databaseini.h"
#include "data/schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace lanvira {
namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kDamagedMessage = QStringLiteral("备份文件已损坏，不能还原！");
const QString kForeignMessage = QStringLiteral("所选文件不是本系统的数据库备份，不能还原！");
const QString kInUseMessage = QStringLiteral("数据库正在被其他程序使用，请关闭其他程序后再还原！");

QAtomicInt g_restoreConnection;

// A plain SQLite connection of our own (no WAL switch, short busy wait), closed with it.
class RawSqlite {
public:
    RawSqlite(const QString &file, bool readOnly)
        : name_(QStringLiteral("lanvira-restore-%1").arg(g_restoreConnection.fetchAndAddRelaxed(1)))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file);
        db_.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000")
                                       : QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
        open_ = db_.open();
    }
    ~RawSqlite()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    bool isOpen() const { return open_; }
    // The first column of every row; nothing when the statement fails.
    std::optional<QStringList> run(const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q(db_);
        if (!q.prepare(sql))
            return std::nullopt;
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(QStringLiteral(":v%1").arg(i + 1), params.at(i));
        if (!q.exec())
            return std::nullopt;
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    QString name_;
    QSqlDatabase db_;
    bool open_ = false;
};

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A byte copy readable by its owner only; false when it cannot be made whole.
bool copyPrivately(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    return true;
}

QString stagedFile(const DataFolder &folder)
{
    return folder.path(QStringLiteral("database/QZ_Mis_Db.restore"));
}

// The checked file copied into the database folder under a temporary name.
std::optional<QString> copyChecked(const DataFolder &folder, const QString &file, QString *refusal)
{
    if (file.trimmed().isEmpty()) {
        *refusal = kChooseRestoreFileMessage;
        return std::nullopt;
    }
    const QString tmp = folder.path(QStringLiteral("database/.restore-%1.db").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // The copy is checked, not the original: what is checked is what is put back.
    if (!copyPrivately(file, tmp)) {
        QFile::remove(tmp);
        *refusal = QFileInfo::exists(file) ? QStringLiteral("备份文件读取失败：") + file
                                           : QStringLiteral("备份文件不存在：") + file;
        return std::nullopt;
    }
    if (auto why = backupFileRefusal(tmp)) {
        QFile::remove(tmp);
        *refusal = *why;
        return std::nullopt;
    }
    // Copies are plain rollback-journal files. Put back as they are, a program that opened
    // the database before our own connections switched it to WAL would hold no lock while
    // idle, and the next restore could not see it.
    {
        RawSqlite wal(tmp, false);
        const auto mode = wal.isOpen() ? wal.run(QStringLiteral("PRAGMA journal_mode=WAL")) : std::nullopt;
        if (!mode || mode->value(0) != QLatin1String("wal")) {
            QFile::remove(tmp);
            *refusal = QStringLiteral("备份文件读取失败：") + file;
            return std::nullopt;
        }
    }
    return tmp;
}

std::optional<QString> installationRefusal(const DataFolder &folder)
{
    const DatabaseSettings s = readDatabaseSettings(folder);
    if (!s.singleStation() || s.sharedServer)
        return kSingleStationOnlyMessage;
    return std::nullopt;
}

} // namespace

std::optional<QString> backupFileRefusal(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("备份文件不存在：") + file;
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly))
        return QStringLiteral("备份文件读取失败：") + file;
    if (!probe.read(16).startsWith("SQLite format 3"))
        return kForeignMessage;
    probe.close();

    RawSqlite db(file, true);
    if (!db.isOpen())
        return kDamagedMessage;
    const auto check = db.run(QStringLiteral("PRAGMA integrity_check"));
    if (!check || check->value(0) != QLatin1String("ok"))
        return kDamagedMessage;
    const auto tables = db.run(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return kDamagedMessage;
    if (!tables->contains(QStringLiteral("schemainfo")))
        return kForeignMessage;
    const auto version = db.run(QStringLiteral("SELECT SI_Value FROM SchemaInfo WHERE SI_Key = :v1"),
                                {QStringLiteral("schema_version")});
    const int v = version && !version->isEmpty() ? version->constFirst().toInt() : 0;
    if (v <= 0)
        return kForeignMessage;
    if (v > kSchemaVersion)
        return QStringLiteral("备份文件的数据库版本(%1)高于本程序(%2)，不能还原！").arg(v).arg(kSchemaVersion);
    // A copy of the current version has every table; an older one lacks what later versions
    // added, which opening it adds (upgradeSchema).
    if (v == kSchemaVersion)
        for (const TableDef &t : schemaTables())
            if (!tables->contains(t.name.toLower()))
                return kForeignMessage;
    return std::nullopt;
}

QString safetyCopyName(const QDateTime &at)
{
    return kBackupPrefix + QStringLiteral("_还原前") + at.toString(QStringLiteral("yyyy-MM-ddHHmmss")) +
           QStringLiteral(".db");
}

RestoreOutcome restoreDatabase(const DataFolder &folder, const QString &file, const QDateTime &at)
{
    if (auto refusal = installationRefusal(folder))
        return {false, *refusal, {}};
    QString refusal;
    const std::optional<QString> candidate = copyChecked(folder, file, &refusal);
    if (!candidate)
        return {false, refusal, {}};
    const auto refuse = [&candidate](const QString &message) {
        QFile::remove(*candidate);
        return RestoreOutcome{false, message, {}};
    };

    const QString database = folder.sqliteDatabase();
    QString safety;
    if (QFileInfo::exists(database)) {
        const QString backupFolder = readBackupSettings(folder).folder;
        if (auto failure = ensureBackupFolder(backupFolder))
            return refuse(*failure);
        safety = QDir(backupFolder).filePath(safetyCopyName(at));
        RawSqlite current(database, false);
        // Held while the safety copy is made: no other connection may have the database open,
        // nor open it meanwhile.
        if (!current.isOpen() || !current.run(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) ||
            !current.run(QStringLiteral("BEGIN EXCLUSIVE")) || !current.run(QStringLiteral("COMMIT")))
            return refuse(kInUseMessage);
        const QString tmp = safety + QStringLiteral(".tmp");
        QFile::remove(tmp);
        if (!current.run(QStringLiteral("VACUUM INTO :v1"), {tmp})) {
            // A database too damaged to be read whole is kept byte for byte.
            QFile::remove(tmp);
            if (!copyPrivately(database, tmp)) {
                QFile::remove(tmp);
                return refuse(QStringLiteral("还原前备份失败：") + safety);
            }
        }
        QFile::setPermissions(tmp, kOwnerFile);
        if (!QFile::rename(tmp, safety)) {
            QFile::remove(tmp);
            return refuse(QStringLiteral("还原前备份失败：") + safety);
        }
        // Everything of the old database is in its file; its log is emptied and goes away
        // with this, the last connection.
        current.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(database + QLatin1String(suffix));
    if (::rename(QFile::encodeName(*candidate).constData(), QFile::encodeName(database).constData()) != 0)
        return refuse(QStringLiteral("数据库文件替换失败：") + database);
    syncFolder(QFileInfo(database).absolutePath());
    return {true, kRestoreDoneMessage, safety};
}

RestoreOutcome stageRestore(const DataFolder &folder, const QString &file)
{
    if (auto refusal = installationRefusal(folder))
        return {false, *refusal, {}};
    QString refusal;
    const std::optional<QString> candidate = copyChecked(folder, file, &refusal);
    if (!candidate)
        return {false, refusal, {}};
    if (::rename(QFile::encodeName(*candidate).constData(), QFile::encodeName(stagedFile(folder)).constData()) != 0) {
        QFile::remove(*candidate);
        return {false, QStringLiteral("数据库文件替换失败：") + stagedFile(folder), {}};
    }
    return {true, QStringLiteral("数据库将在程序重新启动时还原。"), {}};
}

std::optional<RestoreOutcome> applyStagedRestore(const DataFolder &folder, const QDateTime &at)
{
    const QString staged = stagedFile(folder);
    if (!QFileInfo::exists(staged))
        return std::nullopt;
    RestoreOutcome out = restoreDatabase(folder, staged, at);
    QFile::remove(staged);
    return out;
}

} // namespace lanvira
