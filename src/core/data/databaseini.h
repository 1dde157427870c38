// DataBase.ini: which database to open, the scrambled server settings, the automatic
// backup settings.
#pragma once

#include "data/datafolder.h"
#include "data/db.h"

#include <QString>
#include <optional>

namespace lanvira {

// The INI value scrambler: every byte XOR-ed with our 8-byte constant, written as
// two-digit hexadecimal. An odd trailing digit is ignored on reading.
QString scrambleIniValue(const QString &plain);
QString descrambleIniValue(const QString &stored);

// Whether this installation is one PC on its own database or several workstations on a
// shared one. Fixed for an installation ([DBSet] Mode) and read once at start-up.
enum class InstallMode { SingleStation, Networked };

// "single" / "networked", the text stored in DataBase.ini and shown by the tools.
QString installModeName(InstallMode mode);
// The stored text back (case-insensitive); nothing for any other text.
std::optional<InstallMode> parseInstallMode(const QString &text);

struct DatabaseSettings {
    bool sharedServer = false; // Dbt == "0"
    QString server;            // IP: host, optional ":port"
    QString database;
    QString user;
    QString password;
    QString localPassword; // the embedded database's password setting (kept, unused by SQLite)
    // [DBSet] Mode; when absent or unreadable: networked on a shared server, else single station.
    InstallMode mode = InstallMode::SingleStation;
    bool modeStored = false; // Mode holds a valid value
    bool singleStation() const { return mode == InstallMode::SingleStation; }
};

inline const QString kDefaultLocalDatabasePassword = QStringLiteral("plumbarn4417");

// A missing file means the embedded database.
DatabaseSettings readDatabaseSettings(const DataFolder &folder);

struct ServerSettings {
    QString server; // host, optional ":port"
    QString database;
    QString user;
    QString password;
};

// Changes DataBase.ini in one atomic save (file mode 0600): the shared-server settings
// (scrambled, Dbt "0") when given, the installation mode when given; every other value
// stays. A crash leaves either the old file or the new one, whole.
bool writeDatabaseIni(const DataFolder &folder, const std::optional<ServerSettings> &server,
                      const std::optional<InstallMode> &mode);
// Writes the shared-server settings (scrambled, file mode 0600).
bool writeServerSettings(const DataFolder &folder, const QString &server, const QString &database,
                         const QString &user, const QString &password);
// Makes sure DataBase.ini exists (embedded database) without touching an existing one.
bool ensureDatabaseIni(const DataFolder &folder);

// The connection settings for Db::open.
DbConfig connectionConfig(const DataFolder &folder, const DatabaseSettings &settings);

// Opens the configured database; throws DbError on failure. A data folder whose embedded
// database file is missing is a connection failure: only a new folder is created.
std::unique_ptr<Db> openConfiguredDatabase(const DataFolder &folder);

// For a new database: creates the data folder (0700) and DataBase.ini when missing, the
// embedded database file empty and readable by its owner only (0600), and opens the
// configured database. Throws DbError on failure.
std::unique_ptr<Db> openNewDatabase(const DataFolder &folder);

inline const QString kConnectionFailedMessage = QStringLiteral("数据库连接失败，请查看数据库连接配置是否正确！");

} // namespace lanvira
