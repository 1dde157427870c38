// Dispatcher helpers shared by every lanvira-admin command.
#include "cli.h"

#include "data/databaseini.h"
#include "setup/installer.h"
#include "data/schema.h"
#include "common/timetext.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace lanvira::cli {

static std::vector<Command> &registry()
{
    static std::vector<Command> all;
    return all;
}

bool registerCommand(Command command)
{
    registry().push_back(std::move(command));
    return true;
}

const std::vector<Command> &commands()
{
    return registry();
}

void printError(const QString &message)
{
    QTextStream err(stderr);
    err << message << Qt::endl;
}

void printOut(const QString &text)
{
    QTextStream out(stdout);
    out << text << Qt::endl;
}

bool parseCommandLine(QCommandLineParser &parser, const QStringList &arguments, const QString &description)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("home")},
                                        QStringLiteral("Data folder (default: $LANVIRA_HOME, portable folder or "
                                                       "the user's application data folder)."),
                                        QStringLiteral("DIR")));
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Name the command as it was typed, not the executable's full path.
        QString text = parser.helpText();
        text.replace(QCoreApplication::arguments().constFirst(), arguments.constFirst());
        QTextStream(stdout) << text;
        std::exit(0);
    }
    return true;
}

bool requiredOption(const QCommandLineParser &parser, const QString &name, QString *value)
{
    *value = parser.value(name).trimmed();
    if (!value->isEmpty())
        return true;
    printError(QStringLiteral("--%1 is required").arg(name));
    return false;
}

bool momentOption(const QCommandLineParser &parser, QDateTime *at)
{
    if (!parser.isSet(QStringLiteral("at")))
        return true;
    const QString text = parser.value(QStringLiteral("at")).trimmed();
    const QDateTime parsed = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
    if (!parsed.isValid()) {
        printError(QStringLiteral("--at \"%1\" is not a time of the form yyyy-MM-dd HH:mm:ss").arg(text));
        return false;
    }
    *at = parsed;
    return true;
}

DataFolder dataFolderFrom(const QCommandLineParser &parser)
{
    return DataFolder::resolve(parser.value(QStringLiteral("home")), QCoreApplication::applicationDirPath());
}

std::unique_ptr<Db> openDatabase(const DataFolder &folder)
{
    try {
        auto db = openConfiguredDatabase(folder);
        const int version = storedSchemaVersion(*db);
        if (version == 0) {
            printError(QStringLiteral("%1: no Lanvira database here (run lanvira-admin init)").arg(folder.root()));
            return nullptr;
        }
        if (version > kSchemaVersion) {
            printError(QStringLiteral("the database has schema version %1; this program knows up to %2")
                           .arg(version)
                           .arg(kSchemaVersion));
            return nullptr;
        }
        return db;
    } catch (const DbError &e) {
        printError(kConnectionFailedMessage);
        printError(QStringLiteral("%1: %2").arg(folder.root(), e.message()));
        return nullptr;
    }
}

} // namespace lanvira::cli
