// DataBase.ini reading and writing.
#include "data/databaseini.h"

#include "data/inifile.h"

#include <QFile>

namespace lanvira {
namespace {

// This eight-byte XOR key is cycled over the UTF-8 bytes of every stored value. Applying the same
// table again undoes it.
constexpr unsigned char kScramble[8] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x64, 0x3B, 0xE8};
const QString kSection = QStringLiteral("DBSet");
const QString kModeKey = QStringLiteral("Mode");

} // namespace

QString scrambleIniValue(const QString &plain)
{
    const QByteArray bytes = plain.toUtf8();
    QString out;
    for (int i = 0; i < bytes.size(); ++i) {
        // Byte i uses key byte i % 8, so a value longer than eight bytes reuses the key from its
        // start.
        const unsigned char b = static_cast<unsigned char>(bytes.at(i)) ^ kScramble[i % 8];
        // Each byte becomes exactly two upper-case hex digits, so the output is twice the UTF-8
        // length.
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString descrambleIniValue(const QString &stored)
{
    const QString s = stored.trimmed();
    QByteArray bytes;
    // The loop steps two digits at a time. The i + 1 < size test drops an odd trailing digit
    // instead of reading past the end.
    for (int i = 0; i + 1 < s.size(); i += 2) {
        bool ok = false;
        const int b = s.mid(i, 2).toInt(&ok, 16);
        // A single non-hex pair makes the whole value empty rather than half decoded.
        if (!ok)
            return {};
        // bytes.size() is the index of the byte being decoded, which matches the i % 8 used when
        // scrambling.
        bytes.append(static_cast<char>(b ^ kScramble[bytes.size() % 8]));
    }
    return QString::fromUtf8(bytes);
}

DatabaseSettings readDatabaseSettings(const DataFolder &folder)
{
    const QString file = folder.databaseIni();
    DatabaseSettings s;
    // Only the exact text "0" selects the shared server. Any other text, including none, means the
    // embedded database.
    s.sharedServer = readIniString(file, kSection, QStringLiteral("Dbt")) == QLatin1String("0");
    s.server = descrambleIniValue(readIniString(file, kSection, QStringLiteral("IP")));
    s.database = descrambleIniValue(readIniString(file, kSection, QStringLiteral("DataBase")));
    s.user = descrambleIniValue(readIniString(file, kSection, QStringLiteral("User")));
    s.password = descrambleIniValue(readIniString(file, kSection, QStringLiteral("Pass")));
    const QString local = readIniString(file, kSection, QStringLiteral("LocalPass"));
    // An empty or absent LocalPass falls back to the built-in default instead of descrambling to
    // an empty text.
    s.localPassword = local.isEmpty() ? kDefaultLocalDatabasePassword : descrambleIniValue(local);
    const std::optional<InstallMode> mode = parseInstallMode(readIniString(file, kSection, kModeKey));
    s.modeStored = mode.has_value();
    // Without a valid Mode, the installation kind follows Dbt: a shared server means networked,
    // otherwise single station. modeStored lets callers tell this guess from a stored choice.
    s.mode = mode.value_or(s.sharedServer ? InstallMode::Networked : InstallMode::SingleStation);
    return s;
}

QString installModeName(InstallMode mode)
{
    return mode == InstallMode::Networked ? QStringLiteral("networked") : QStringLiteral("single");
}

std::optional<InstallMode> parseInstallMode(const QString &text)
{
    // The comparison uses the same names installModeName writes, so writing and reading
    // round-trip. Surrounding spaces and letter case are ignored.
    for (const InstallMode m : {InstallMode::SingleStation, InstallMode::Networked})
        if (text.trimmed().compare(installModeName(m), Qt::CaseInsensitive) == 0)
            return m;
    return std::nullopt;
}

bool writeDatabaseIni(const DataFolder &folder, const std::optional<ServerSettings> &server,
                      const std::optional<InstallMode> &mode)
{
    QList<IniValue> values;
    // Dbt "0" is written together with the server values, so saving server settings always
    // switches the folder to the shared database.
    if (server) {
        values << IniValue{kSection, QStringLiteral("Dbt"), QStringLiteral("0")}
               << IniValue{kSection, QStringLiteral("IP"), scrambleIniValue(server->server)}
               << IniValue{kSection, QStringLiteral("DataBase"), scrambleIniValue(server->database)}
               << IniValue{kSection, QStringLiteral("User"), scrambleIniValue(server->user)}
               << IniValue{kSection, QStringLiteral("Pass"), scrambleIniValue(server->password)};
    }
    if (mode)
        values << IniValue{kSection, kModeKey, installModeName(*mode)};
    return writeIniStrings(folder.databaseIni(), values, true);
}

bool writeServerSettings(const DataFolder &folder, const QString &server, const QString &database,
                         const QString &user, const QString &password)
{
    // No mode is passed, so the Mode key stays as it is.
    return writeDatabaseIni(folder, ServerSettings{server, database, user, password}, std::nullopt);
}

bool ensureDatabaseIni(const DataFolder &folder)
{
    // An existing file is never rewritten, whatever it holds.
    if (QFile::exists(folder.databaseIni()))
        return true;
    // A fresh file selects the embedded database (Dbt "1") and turns automatic backup on with an
    // Interval value of 60.
    return writeIniStrings(folder.databaseIni(),
                           {{kSection, QStringLiteral("Dbt"), QStringLiteral("1")},
                            {QStringLiteral("AutoBak"), QStringLiteral("IsAutoBak"), QStringLiteral("1")},
                            {QStringLiteral("AutoBak"), QStringLiteral("Interval"), QStringLiteral("60")}},
                           true);
}

DbConfig connectionConfig(const DataFolder &folder, const DatabaseSettings &s)
{
    DbConfig c;
    // Anything but a shared server is the SQLite file inside the data folder, and the server
    // fields are ignored.
    if (!s.sharedServer) {
        c.dialect = Dialect::Sqlite;
        c.sqlitePath = folder.sqliteDatabase();
        return c;
    }
    c.dialect = Dialect::Postgres;
    c.host = s.server;
    const int colon = s.server.lastIndexOf(QLatin1Char(':'));
    // A port is split off only for a single colon with no bracket. "host:5433" gives host "host"
    // and port 5433, while an IPv6 address or a bracketed form stays whole as the host. colon > 0
    // also rejects a leading colon.
    if (colon > 0 && !s.server.contains(QLatin1Char(']')) && s.server.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int port = s.server.mid(colon + 1).toInt(&ok);
        // A non-numeric suffix keeps the whole text as the host and leaves c.port unchanged.
        if (ok) {
            c.host = s.server.left(colon);
            c.port = port;
        }
    }
    c.database = s.database;
    c.user = s.user;
    c.password = s.password;
    return c;
}

std::unique_ptr<Db> openConfiguredDatabase(const DataFolder &folder)
{
    const DatabaseSettings s = readDatabaseSettings(folder);
    if (!s.sharedServer) {
        // Only openNewDatabase creates the file; here a missing file is a connection error, so no
        // empty database is made in an existing folder.
        if (!QFile::exists(folder.sqliteDatabase()))
            throw DbError(DbError::Kind::Connection, QStringLiteral("database file missing"));
        // Older folders were made readable by everyone; the business data is the owner's.
        folder.restrictDatabaseFile();
    }
    return Db::open(connectionConfig(folder, s));
}

std::unique_ptr<Db> openNewDatabase(const DataFolder &folder)
{
    // The folders are created first because ensureDatabaseIni writes into the root. The settings
    // are then read back, so an existing DataBase.ini that points at a server is honoured.
    if (!folder.create() || !ensureDatabaseIni(folder))
        throw DbError(DbError::Kind::Connection, QStringLiteral("cannot write in %1").arg(folder.root()));
    const DatabaseSettings s = readDatabaseSettings(folder);
    // restrictDatabaseFile creates the empty SQLite file owner-only before the driver opens it.
    // For a shared server, no local file is made.
    if (!s.sharedServer && !folder.restrictDatabaseFile())
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("cannot create %1 readable by its owner only").arg(folder.sqliteDatabase()));
    return Db::open(connectionConfig(folder, s));
}

} // namespace lanvira
