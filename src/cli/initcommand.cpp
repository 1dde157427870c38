// lanvira-admin init / dbconfig / check: creating and configuring the database.
#include "cli.h"

#include "common/clock.h"
#include "data/databaseini.h"
#include "setup/installer.h"
#include "data/schema.h"

#include <QFile>
#include <QTextStream>

namespace lanvira::cli {
namespace {

QString promptPassword()
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    out << "Initial password of the administrator account Admin: " << Qt::flush;
    return in.readLine().trimmed();
}

int runInit(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("admin-password"),
                      QStringLiteral("Initial password of Admin (asked for when not given)."), QStringLiteral("P")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Add a small demo hall (tables, tariff, goods, members).")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Creates the data folder, DataBase.ini when missing, and the database with "
                                         "its schema and reference rows.")))
        return kExitUsage;
    const DataFolder folder = dataFolderFrom(parser);
    if (!folder.create()) {
        printError(QStringLiteral("cannot create the data folder %1").arg(folder.root()));
        return kExitFailed;
    }
    if (!ensureDatabaseIni(folder)) {
        printError(QStringLiteral("cannot write %1").arg(folder.databaseIni()));
        return kExitFailed;
    }
    QString password = parser.value(QStringLiteral("admin-password"));
    if (!parser.isSet(QStringLiteral("admin-password")))
        password = promptPassword();
    if (password.isEmpty()) {
        printError(QStringLiteral("an initial password for Admin is required"));
        return kExitUsage;
    }
    const DatabaseSettings settings = readDatabaseSettings(folder);
    try {
        auto db = Db::open(connectionConfig(folder, settings));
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
                      QStringLiteral("Password (empty: libpq's password file is used)."), QStringLiteral("P")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Points DataBase.ini at a shared PostgreSQL database (values are stored "
                                         "scrambled, the file readable by its owner only).")))
        return kExitUsage;
    for (const char *required : {"server", "database", "user"}) {
        if (parser.value(QString::fromLatin1(required)).isEmpty()) {
            printError(QStringLiteral("--%1 is required").arg(QString::fromLatin1(required)));
            return kExitUsage;
        }
    }
    const DataFolder folder = dataFolderFrom(parser);
    if (!folder.create() ||
        !writeServerSettings(folder, parser.value(QStringLiteral("server")), parser.value(QStringLiteral("database")),
                             parser.value(QStringLiteral("user")), parser.value(QStringLiteral("password")))) {
        printError(QStringLiteral("cannot write %1").arg(folder.databaseIni()));
        return kExitFailed;
    }
    printOut(QStringLiteral("%1 now points at the shared database %2 on %3.")
                 .arg(folder.databaseIni(), parser.value(QStringLiteral("database")),
                      parser.value(QStringLiteral("server"))));
    return kExitOk;
}

int runCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Opens the configured database and reports its schema version.")))
        return kExitUsage;
    const DataFolder folder = dataFolderFrom(parser);
    const DatabaseSettings settings = readDatabaseSettings(folder);
    auto db = openDatabase(folder);
    if (!db)
        return kExitFailed;
    printOut(QStringLiteral("data folder: %1\ndatabase: %2\nschema version: %3")
                 .arg(folder.root(),
                      settings.sharedServer
                          ? QStringLiteral("PostgreSQL %1/%2").arg(settings.server, settings.database)
                          : QStringLiteral("SQLite %1").arg(folder.sqliteDatabase()))
                 .arg(storedSchemaVersion(*db)));
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(init, "init", QStringLiteral("create the data folder and a new database"), runInit)
LANVIRA_CLI_COMMAND(dbconfig, "dbconfig", QStringLiteral("point DataBase.ini at a shared PostgreSQL database"),
                    runDbConfig)
LANVIRA_CLI_COMMAND(check, "check", QStringLiteral("open the configured database and report its schema"), runCheck)

} // namespace lanvira::cli
