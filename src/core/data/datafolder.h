// The data folder: where DataBase.ini, SysSet.ini, the SQLite database, exports and
// backups live. The program itself may be installed read-only elsewhere.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

class DataFolder {
public:
    explicit DataFolder(QString root);

    // --home DIR, else $LANVIRA_HOME, else the executable's folder when DataBase.ini stands
    // there (portable mode), else the per-user application data folder.
    static DataFolder resolve(const QString &homeOption, const QString &executableDir);
    // Looks for "--home DIR" or "--home=DIR" in a program's arguments.
    static QString homeOption(const QStringList &arguments);

    QString root() const { return root_; }
    QString path(const QString &relative) const; // root + "/" + relative
    QString databaseIni() const { return path(QStringLiteral("DataBase.ini")); }
    QString sysSetIni() const; // SysSet.ini, found case-insensitively when it exists
    QString sqliteDatabase() const { return path(QStringLiteral("database/QZ_Mis_Db.db")); }
    QString outputDir() const { return path(QStringLiteral("OutPut")); }

    // Creates the folder and its sub-folders; false when that is impossible.
    bool create() const;

private:
    QString root_;
};

} // namespace lanvira
