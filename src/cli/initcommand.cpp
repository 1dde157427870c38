// lanvira-admin init / dbconfig / check: creating and configuring the database.
#include "cli.h"

#include "common/clock.h"
#include "data/databaseini.h"
#include "setup/installer.h"
#include "data/schema.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// The configured database and installation mode as one JSON object (no password).
QJsonObject settingsJson(const DataFolder &folder, const DatabaseSettings &settings)
{
    // Only one of two shapes is written: a shared server gives engine, server, name and user,
    // while the embedded engine gives the SQLite file path taken from the data folder. No password
    // field from the settings is ever copied into the object.
    QJsonObject database;
    if (settings.sharedServer) {
        database.insert(QStringLiteral("engine"), QStringLiteral("PostgreSQL"));
        database.insert(QStringLiteral("server"), settings.server);
        database.insert(QStringLiteral("name"), settings.database);
        database.insert(QStringLiteral("user"), settings.user);
    } else {
        database.insert(QStringLiteral("engine"), QStringLiteral("SQLite"));
        database.insert(QStringLiteral("file"), folder.sqliteDatabase());
    }
    QJsonObject out;
    out.insert(QStringLiteral("dataFolder"), folder.root());
    out.insert(QStringLiteral("database"), database);
    // The mode goes out as its text name through installModeName, and modeStored is copied as the
    // plain value held in the settings.
    out.insert(QStringLiteral("mode"), installModeName(settings.mode));
    out.insert(QStringLiteral("modeStored"), settings.modeStored);
    return out;
}

// Compact JSON has no indentation or line breaks, so each command's result is one line on standard
// output.
void printJson(const QJsonObject &object)
{
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

int runInit(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("admin-password"),
                      QStringLiteral("Initial password of Admin; \"-\" reads it from standard input (asked for, "
                                     "without echo, when not given)."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Add a small demo hall (tables, tariff, goods, members).")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Creates the data folder (readable by its owner only), DataBase.ini when "
                                         "missing, and the database with its schema and reference rows.")))
        return kExitUsage;
    const DataFolder folder = dataFolderFrom(parser);
    // When the option is absent the user is prompted, and value_or turns a failed prompt into an
    // empty string that the check below rejects. Only the prompted text is trimmed; a value given
    // on the command line is used exactly as typed.
    QString password = parser.value(QStringLiteral("admin-password"));
    if (!parser.isSet(QStringLiteral("admin-password")))
        password = promptSecret(QStringLiteral("Initial password of the administrator account Admin: "))
                       .value_or(QString())
                       .trimmed();
    // An empty password stops the command with a usage exit before the folder or database is
    // touched.
    if (password.isEmpty()) {
        printError(QStringLiteral("an initial password for Admin is required"));
        return kExitUsage;
    }
    DatabaseSettings settings;
    try {
        auto db = openNewDatabase(folder);
        // The settings are read after the database is opened, and here they only choose the engine
        // word of the closing message.
        settings = readDatabaseSettings(folder);
        // A stored schema version above zero means the database already holds a schema, so init
        // refuses with kExitFailed instead of initialising it again.
        if (storedSchemaVersion(*db) > 0) {
            printError(QStringLiteral("%1 already holds a Lanvira database; nothing changed").arg(folder.root()));
            return kExitFailed;
        }
        SystemClock clock;
        initialiseDatabase(*db, InitOptions{password, parser.isSet(QStringLiteral("demo"))}, clock);
    } catch (const DbError &e) {
        printError(QStringLiteral("database creation failed: %1").arg(e.message()));
        return kExitFailed;
    }
    // The chained arg calls fill %1 and %2 first, then %3, then %4. For example, an embedded
    // database without --demo prints "Created the embedded database in <root> (schema version N)."
    // with nothing in place of %4.
    printOut(QStringLiteral("Created the %1 database in %2 (schema version %3)%4.")
                 .arg(settings.sharedServer ? QStringLiteral("shared server") : QStringLiteral("embedded"),
                      folder.root())
                 .arg(kSchemaVersion)
                 .arg(parser.isSet(QStringLiteral("demo")) ? QStringLiteral(" with the demo hall") : QString()));
    return kExitOk;
}

int runDbConfig(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("server"), QStringLiteral("PostgreSQL host, optionally with :port."),
                      QStringLiteral("HOST[:PORT]")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("Database name."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Login."), QStringLiteral("U")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Password; \"-\" reads it from standard input (empty: libpq's password file "
                                     "is used)."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("mode"),
                      QStringLiteral("Installation mode: single (one PC on its own database) or networked "
                                     "(default: networked on a shared database, else single)."),
                      QStringLiteral("single|networked")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Points DataBase.ini at a shared PostgreSQL database and/or sets the "
                                         "installation mode, in one save (values are stored scrambled, the file "
                                         "readable by its owner only); prints the settings as JSON.")))
        return kExitUsage;
    // Giving any one of the four server options switches on the server branch, and that branch
    // then requires all of server, database and user. For example, passing only --password engages
    // it and fails on the missing --server with a usage exit.
    std::optional<ServerSettings> server;
    for (const char *option : {"server", "database", "user", "password"})
        if (parser.isSet(QString::fromLatin1(option)))
            server = ServerSettings{};
    if (server) {
        if (!requiredOption(parser, QStringLiteral("server"), &server->server) ||
            !requiredOption(parser, QStringLiteral("database"), &server->database) ||
            !requiredOption(parser, QStringLiteral("user"), &server->user))
            return kExitUsage;
        // The password is stored as given and may be empty.
        server->password = parser.value(QStringLiteral("password"));
    }
    std::optional<InstallMode> mode;
    if (parser.isSet(QStringLiteral("mode"))) {
        // Unknown mode text leaves the optional empty, and the command exits with a usage error.
        mode = parseInstallMode(parser.value(QStringLiteral("mode")));
        if (!mode) {
            printError(QStringLiteral("--mode takes single or networked"));
            return kExitUsage;
        }
    }
    // At least one of the two changes must be requested, or nothing is written.
    if (!server && !mode) {
        printError(QStringLiteral("nothing to change: give --server, --database and --user, or --mode"));
        return kExitUsage;
    }
    const DataFolder folder = dataFolderFrom(parser);
    // The folder is created before the ini is written, and a failure in either step is reported
    // with the ini path.
    if (!folder.create() || !writeDatabaseIni(folder, server, mode)) {
        printError(QStringLiteral("cannot write %1").arg(folder.databaseIni()));
        return kExitFailed;
    }
    // The printed settings are read back from the folder after the write, not built from the
    // options.
    printJson(settingsJson(folder, readDatabaseSettings(folder)));
    return kExitOk;
}

int runCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Opens the configured database and prints the data folder, the database, "
                                         "the installation mode and the schema version as JSON.")))
        return kExitUsage;
    const DataFolder folder = dataFolderFrom(parser);
    const DatabaseSettings settings = readDatabaseSettings(folder);
    // A null database ends the command with kExitFailed and no output from this function.
    auto db = openDatabase(folder);
    if (!db)
        return kExitFailed;
    QJsonObject out = settingsJson(folder, settings);
    // check prints the same object as dbconfig, plus the schema version read from the opened
    // database.
    out.insert(QStringLiteral("schemaVersion"), storedSchemaVersion(*db));
    printJson(out);
    return kExitOk;
}

} // namespace

// Each macro registers a command under the name that main compares with the first argument.
LANVIRA_CLI_COMMAND(init, "init", QStringLiteral("create the data folder and a new database"), runInit)
LANVIRA_CLI_COMMAND(dbconfig, "dbconfig",
                    QStringLiteral("point DataBase.ini at a shared PostgreSQL database, set the installation mode"),
                    runDbConfig)
LANVIRA_CLI_COMMAND(check, "check",
                    QStringLiteral("open the configured database (JSON: database, mode, schema version)"), runCheck)

} // namespace lanvira::cli
