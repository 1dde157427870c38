// Reading and writing the automatic backup settings.
#include "backup/backupsettings.h"

#include "data/inifile.h"

#include <QDir>

namespace lanvira {
namespace {

// Every key of the automatic backup lives in this section of DataBase.ini.
const QString kSection = QStringLiteral("AutoBak");

} // namespace

QString defaultBackupFolder(const DataFolder &folder)
{
    return folder.path(QStringLiteral("backup"));
}

BackupSettings readBackupSettings(const DataFolder &folder)
{
    const QString file = folder.databaseIni();
    BackupSettings s;
    const QString on = readIniString(file, kSection, QStringLiteral("IsAutoBak")).trimmed().toLower();
    // Case and spaces are ignored, and a missing or empty value also counts as on: "1", "yes" and
    // "" turn it on.
    s.automatic = !(on == QLatin1String("0") || on == QLatin1String("false"));
    bool ok = false;
    const int minutes = readIniString(file, kSection, QStringLiteral("Interval")).trimmed().toInt(&ok);
    // Non-numeric, zero or negative values keep the default of 60.
    if (ok && minutes > 0)
        s.intervalMinutes = minutes;
    const QString path = readIniString(file, kSection, QStringLiteral("Path")).trimmed();
    // A relative path is resolved against the data folder root, and cleanPath strips trailing
    // separators and resolves ".." segments.
    s.folder = path.isEmpty() ? defaultBackupFolder(folder) : QDir::cleanPath(QDir(folder.root()).absoluteFilePath(path));
    return s;
}

bool writeBackupSettings(const DataFolder &folder, const BackupSettings &s)
{
    // The interval is clamped to at least 1. Path is written with a trailing slash, which reading
    // removes again through cleanPath.
    return writeIniStrings(folder.databaseIni(),
                           {{kSection, QStringLiteral("IsAutoBak"), s.automatic ? QStringLiteral("1") : QStringLiteral("0")},
                            {kSection, QStringLiteral("Interval"), QString::number(qMax(1, s.intervalMinutes))},
                            {kSection, QStringLiteral("Path"), QDir::cleanPath(s.folder) + QLatin1Char('/')}},
                           true);
}

} // namespace lanvira
