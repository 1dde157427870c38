// The data folder: where DataBase.ini, SysSet.ini, the SQLite database, exports and
// backups live. The program itself may be installed read-only elsewhere.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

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

    // Creates the folder and its sub-folders, readable by their owner only (0700); false
    // when that is impossible.
    bool create() const;
    // A folder that holds neither DataBase.ini nor the embedded database: the only kind
    // for which the program offers to create a database.
    bool isNew() const;
    // Makes the embedded database file readable by its owner only (0600), creating it
    // empty when missing (SQLite takes an empty file as a new database; its journals
    // follow the file's mode). False when that is impossible.
    bool restrictDatabaseFile() const;

private:
    QString root_;
};

// The lock that keeps a second copy of the program off one data folder ("lanvira.lock" in
// it): held while the program runs and released when the returned lock goes; a lock left by
// a copy that is no longer running (a crash) is taken over. Null when a running copy holds it
// (`heldElsewhere` true) or when the folder takes no lock file (`heldElsewhere` false).
std::unique_ptr<QLockFile> lockDataFolder(const DataFolder &folder, bool *heldElsewhere = nullptr);

} // namespace lanvira
