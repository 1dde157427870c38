// Locating the data folder.
#include "data/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace lanvira {

// The root is stored absolute and cleaned, so relative paths and trailing slashes lead to the same
// results from path().
DataFolder::DataFolder(QString root) : root_(QDir::cleanPath(QDir(root).absolutePath())) {}

DataFolder DataFolder::resolve(const QString &homeOption, const QString &executableDir)
{
    if (!homeOption.isEmpty())
        return DataFolder(homeOption);
    const QString env = qEnvironmentVariable("LANVIRA_HOME");
    if (!env.isEmpty())
        return DataFolder(env);
    // Portable mode needs only a DataBase.ini beside the executable. An empty executableDir skips
    // this check.
    if (!executableDir.isEmpty() && QFileInfo::exists(executableDir + QStringLiteral("/DataBase.ini")))
        return DataFolder(executableDir);
    QString app = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // When Qt reports no application data location, this fixed folder under the home directory is
    // used.
    if (app.isEmpty())
        app = QDir::homePath() + QStringLiteral("/.local/share/lanvira");
    return DataFolder(app);
}

QString DataFolder::homeOption(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // A trailing "--home" with no value is ignored and the search goes on. The first match
        // wins.
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(QLatin1String("--home=")))
            return a.mid(7);
    }
    return {};
}

QString DataFolder::path(const QString &relative) const
{
    return root_ + QLatin1Char('/') + relative;
}

QString DataFolder::sysSetIni() const
{
    const QDir dir(root_);
    // The name is matched case-insensitively, so a "sysset.ini" is found. When none is present,
    // the canonical name is returned so the file can be created.
    const QStringList found = dir.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files);
    for (const QString &name : found)
        if (name.compare(QLatin1String("SysSet.ini"), Qt::CaseInsensitive) == 0)
            return path(name);
    return path(QStringLiteral("SysSet.ini"));
}

namespace {

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool DataFolder::create() const
{
    QDir dir;
    // mkpath also creates any missing parents. Permissions are set on each of the three folders,
    // and the first failure stops the loop.
    for (const QString &folder : {root_, path(QStringLiteral("database")), outputDir()})
        if (!dir.mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder))
            return false;
    return true;
}

bool DataFolder::isNew() const
{
    // Either file being present means the folder already belongs to an installation.
    return !QFileInfo::exists(databaseIni()) && !QFileInfo::exists(sqliteDatabase());
}

bool DataFolder::restrictDatabaseFile() const
{
    const QString file = sqliteDatabase();
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        // Created with the owner-only mode from the start, not narrowed afterwards.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile))
            return false;
        f.close();
    }
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFile::permissions(file);
    // Nothing changes when the mode already has no group or other bits and has both owner read and
    // owner write.
    if (!(now & others) && (now & kOwnerFile) == kOwnerFile)
        return true;
    // Otherwise the mode is set to exactly owner read and write, which also drops any owner
    // execute bit.
    return QFile::setPermissions(file, kOwnerFile);
}

std::unique_ptr<QLockFile> lockDataFolder(const DataFolder &folder, bool *heldElsewhere)
{
    auto lock = std::make_unique<QLockFile>(folder.path(QStringLiteral("lanvira.lock")));
    // No age makes a lock stale: only the death of the process that holds it.
    lock->setStaleLockTime(0);
    // tryLock(0) returns at once instead of waiting for a running copy to exit.
    const bool locked = lock->tryLock(0);
    if (heldElsewhere)
        *heldElsewhere = !locked && lock->error() == QLockFile::LockFailedError;
    if (!locked)
        return nullptr;
    return lock;
}

} // namespace lanvira
