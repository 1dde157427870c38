// Locating the data folder.
#include "data/datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lanvira {

DataFolder::DataFolder(QString root) : root_(QDir::cleanPath(QDir(root).absolutePath())) {}

DataFolder DataFolder::resolve(const QString &homeOption, const QString &executableDir)
{
    if (!homeOption.isEmpty())
        return DataFolder(homeOption);
    const QString env = qEnvironmentVariable("LANVIRA_HOME");
    if (!env.isEmpty())
        return DataFolder(env);
    if (!executableDir.isEmpty() && QFileInfo::exists(executableDir + QStringLiteral("/DataBase.ini")))
        return DataFolder(executableDir);
    QString app = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (app.isEmpty())
        app = QDir::homePath() + QStringLiteral("/.local/share/lanvira");
    return DataFolder(app);
}

QString DataFolder::homeOption(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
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
    const QStringList found = dir.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files);
    for (const QString &name : found)
        if (name.compare(QLatin1String("SysSet.ini"), Qt::CaseInsensitive) == 0)
            return path(name);
    return path(QStringLiteral("SysSet.ini"));
}

bool DataFolder::create() const
{
    QDir dir;
    return dir.mkpath(root_) && dir.mkpath(path(QStringLiteral("database"))) && dir.mkpath(outputDir());
}

} // namespace lanvira
