// lanvira-admin backup / dbrestore: a copy of the database now, and putting a copy back.
#include "cli.h"

#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "backup/restore.h"
#include "common/clock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Prints the object as one compact JSON line on standard output.
void printJson(const QJsonObject &object)
{
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// With --to, the copy goes to that one file and nothing is pruned; without it, a dated copy goes
// to the configured backup folder, followed by pruning.
int runBackup(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("Write the copy to this file instead of a dated copy in the backup folder."),
                      QStringLiteral("FILE")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Copies the database now (SQLite: a consistent copy; PostgreSQL: pg_dump "
                                         "plus the auxiliary SQLite file of the system log, bar stocks, members and "
                                         "member changes), prunes dated copies 15 days old or older, and prints "
                                         "the files written as JSON.")))
        return kExitUsage;
    // `--to ""` or `--to " "` is refused as a usage error instead of being passed on as a file
    // name.
    if (parser.isSet(QStringLiteral("to")) && parser.value(QStringLiteral("to")).trimmed().isEmpty()) {
        printError(QStringLiteral("--to needs a file name"));
        return kExitUsage;
    }
    const DataFolder folder = dataFolderFrom(parser);
    auto db = openDatabase(folder);
    // A null database ends the command with kExitFailed before any file is written.
    if (!db)
        return kExitFailed;
    SystemClock clock;
    const QDateTime at = clock.now();
    const BackupSettings settings = readBackupSettings(folder);
    BackupOutcome out;
    PruneOutcome pruned;
    if (parser.isSet(QStringLiteral("to"))) {
        out = backupDatabaseToFile(*db, parser.value(QStringLiteral("to")), at);
    } else {
        out = backupDatabase(*db, settings.folder, at);
        // Pruning runs only after a successful copy, so a failed backup leaves the older dated
        // copies in place.
        if (out.ok)
            pruned = pruneBackups(settings.folder, at.date());
    }
    if (!out.ok) {
        printError(out.message);
        return kExitFailed;
    }
    // With --to, pruned is never filled, so the output carries "pruned": [].
    QJsonObject json{{QStringLiteral("files"), QJsonArray::fromStringList(out.files)},
                     {QStringLiteral("pruned"), QJsonArray::fromStringList(pruned.removed)}};
    // Copies that could not be removed do not fail the command: they are listed under notPruned
    // and on stderr, and the exit status stays kExitOk.
    if (!pruned.failed.isEmpty()) {
        json.insert(QStringLiteral("notPruned"), QJsonArray::fromStringList(pruned.failed));
        printError(QStringLiteral("could not remove: %1").arg(pruned.failed.join(QStringLiteral(", "))));
    }
    printJson(json);
    return kExitOk;
}

// Puts a copy back without opening a database here; restoreDatabase works on the data folder with
// the file and the current time.
int runRestore(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("from"), QStringLiteral("The copy to put back (a copy of the embedded database)."),
                      QStringLiteral("FILE")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Puts a copy of the embedded database back (single station only): the "
                                         "file is checked, the current database is copied aside into the backup "
                                         "folder, then replaced. Refused while another program has the database "
                                         "open. Prints the safety copy as JSON.")))
        return kExitUsage;
    QString from;
    // A missing --from is a usage error, caught before any file is touched.
    if (!requiredOption(parser, QStringLiteral("from"), &from))
        return kExitUsage;
    SystemClock clock;
    const RestoreOutcome out = restoreDatabase(dataFolderFrom(parser), from, clock.now());
    if (!out.ok) {
        printError(out.message);
        return kExitFailed;
    }
    // The JSON reports the absolute path of the copy put back, the safety copy made of the
    // database it replaced, and the outcome's message.
    printJson({{QStringLiteral("restored"), QFileInfo(from).absoluteFilePath()},
               {QStringLiteral("safetyCopy"), out.safetyCopy},
               {QStringLiteral("message"), out.message}});
    return kExitOk;
}

} // namespace

// Registers the two commands under their command-line names with their one-line help texts.
LANVIRA_CLI_COMMAND(backup, "backup", QStringLiteral("copy the database now (JSON: the files written)"), runBackup)
LANVIRA_CLI_COMMAND(dbrestore, "dbrestore", QStringLiteral("put a copy of the embedded database back (single station)"),
                    runRestore)

} // namespace lanvira::cli
