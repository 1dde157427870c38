// DataBase.ini: which database to open, the scrambled server settings, the automatic
// backup settings.
#pragma once

#include "data/datafolder.h"
#include "data/db.h"

#include <QString>

namespace lanvira {

// The INI value scrambler: every byte XOR-ed with our 8-byte constant, written as
// two-digit hexadecimal. An odd trailing digit is ignored on reading.
QString scrambleIniValue(const QString &plain);
QString descrambleIniValue(const QString &stored);

struct DatabaseSettings {
    bool sharedServer = false; // Dbt == "0"
    QString server;            // IP: host, optional ":port"
    QString database;
    QString user;
    QString password;
    QString localPassword; // the embedded database's password setting (kept, unused by SQLite)
};

inline const QString kDefaultLocalDatabasePassword = QStringLiteral("plumbarn4417");

// A missing file means the embedded database.
DatabaseSettings readDatabaseSettings(const DataFolder &folder);
// Writes the shared-server settings (scrambled, file mode 0600).
bool writeServerSettings(const DataFolder &folder, const QString &server, const QString &database,
                         const QString &user, const QString &password);
// Makes sure DataBase.ini exists (embedded database) without touching an existing one.
bool ensureDatabaseIni(const DataFolder &folder);

// The connection settings for Db::open.
DbConfig connectionConfig(const DataFolder &folder, const DatabaseSettings &settings);

// Opens the configured database; throws DbError on failure.
std::unique_ptr<Db> openConfiguredDatabase(const DataFolder &folder);

inline const QString kConnectionFailedMessage = QStringLiteral("数据库连接失败，请查看数据库连接配置是否正确！");

} // namespace lanvira
