// lanvira-admin restore: undoes a table's last checkout within ten minutes as the board's
// "恢复到结账前状态" does, with a supervisor when the operator's role needs one, and prints the
// reopened play record as JSON. With --from it puts a copy of the database back instead.
#include "cli.h"
#include "tableoperator.h"

#include "access/authorise.h"
#include "checkout/playsummary.h"
#include "common/timetext.h"
#include "tables/restorecheckout.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// `restore --from FILE` puts a copy of the database back, as `dbrestore` does; the table
// restore never takes a file.
bool restoresDatabase(const QStringList &arguments)
{
    // Every argument is scanned, so `--from` anywhere in the list selects the database copy. Both
    // the `--from FILE` and the `--from=FILE` forms count, and a bare `--from` counts as well.
    for (const QString &a : arguments)
        if (a == QLatin1String("--from") || a.startsWith(QLatin1String("--from=")))
            return true;
    return false;
}

int runRestore(const QStringList &arguments)
{
    // The unchanged argument list is handed to the registered command named "dbrestore", and its
    // exit code is returned. If no command has that name, control falls through to the table
    // restore below.
    if (restoresDatabase(arguments)) {
        for (const Command &command : commands())
            if (command.name == QLatin1String("dbrestore"))
                return command.run(arguments);
    }
    QCommandLineParser parser;
    addTableOperatorOptions(parser, QStringLiteral("Restore at this moment (default: now)."));
    parser.addOption({QStringLiteral("authoriser"),
                      QStringLiteral("Supervisor who authorises the restore when the operator's role needs one."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("authoriser-password"), QStringLiteral("The supervisor's authorisation password."),
                      QStringLiteral("P")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Restores a table to before its last checkout (within ten minutes of it): the "
                                         "bill reopened, the card payment and its points given back, the vouchers "
                                         "back in stock, the table running or paused again. Prints the play record as "
                                         "one JSON object.")))
        return kExitUsage;
    QString table;
    if (!requiredOption(parser, QStringLiteral("table"), &table))
        return kExitUsage;
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    // An invalid `at` means --at was not given, and the clock then uses the present moment. A
    // moment that was given must pass isSaneMoment, or the command stops with a usage error before
    // the database is opened.
    if (at.isValid() && !isSaneMoment(at)) {
        printError(insaneMomentMessage(at));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    // Any DbError thrown by the lookups, checks or restore below is turned into a printed message
    // and kExitFailed.
    try {
        const auto who = lookUpTableOperator(*db, parser);
        // An empty operator lookup ends with the usage code; no message is printed at this point.
        if (!who)
            return kExitUsage;
        CommandClock clock(at);
        const AuthKind kind = AuthKind::RestoreBeforeCheckout;
        QString authoriser;
        // Whether a supervisor is needed depends only on the operator's role. When no supervisor
        // is needed, --authoriser is never read, `authoriser` stays empty and no authorised action
        // is logged.
        if (authorisationRequired(*db, who->role, QString(), kind)) {
            authoriser = parser.value(QStringLiteral("authoriser"));
            if (authoriser.isEmpty()) {
                printError(QStringLiteral("%1 needs a supervisor's authorisation: give --authoriser and "
                                          "--authoriser-password")
                               .arg(authActionWord(kind)));
                return kExitFailed;
            }
            const AuthCheck check =
                checkAuthoriser(*db, QString(), kind, authoriser, parser.value(QStringLiteral("authoriser-password")));
            if (!check.ok) {
                printError(check.message);
                return kExitFailed;
            }
        }
        // checkRestore runs before anything changes and supplies the play record id that
        // restoreCheckout acts on. A refused check stops the command with nothing restored.
        const RestoreCheck check = checkRestore(*db, clock, table);
        if (!check.ok) {
            printError(check.message);
            return kExitFailed;
        }
        const RestoreOutcome out = restoreCheckout(*db, clock, nullptr, {table, check.playId, who->operatorName});
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The log entry is written only after the restore has succeeded, so a failed restore
        // leaves no authorised-action record.
        if (!authoriser.isEmpty())
            logAuthorisedAction(*db, clock, who->operatorName, authoriser, kind);
        QJsonObject json = playRecordSummary(*db, out.playId);
        // tableState is 2 when the restore left the table paused and 1 otherwise. The other fields
        // come from the outcome, alongside the summary of the reopened play record.
        json.insert(QStringLiteral("tableState"), out.paused ? 2 : 1);
        json.insert(QStringLiteral("refunded"), out.refunded);
        json.insert(QStringLiteral("pointsTaken"), out.pointsTaken);
        json.insert(QStringLiteral("vouchersBack"), out.vouchers);
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers runRestore under the command name "restore". The same name also serves the --from
// database copy through the dispatch at the top of runRestore.
LANVIRA_CLI_COMMAND(restore, "restore",
                    QStringLiteral("restore a table to before its last checkout, within ten minutes (JSON of the play "
                                   "record); with --from FILE put a copy of the database back"),
                    runRestore)

} // namespace lanvira::cli
