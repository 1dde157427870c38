// lanvira-admin sync: one member-card synchronisation cycle with the central service, as the
// desk's worker runs it, and the branch's secret for it.
#include "cli.h"

#include "common/clock.h"
#include "common/session.h"
#include "data/parameters.h"
#include "sync/synccycle.h"
#include "sync/syncjournal.h"
#include "sync/syncsettings.h"
#include "sync/syncworker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Serialises the object as one compact JSON line on standard output, so each result of the command
// is a single line a caller can parse.
void printJson(const QJsonObject &object)
{
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// Flattens a cycle outcome into the printed JSON. The card lists become string arrays, each fault
// becomes an object holding its stage marker and message, and the counters and flags are copied as
// they stand. The branch is passed in beside the outcome because the summary names it.
QJsonObject summary(const QString &branch, const sync::CycleOutcome &out)
{
    QJsonArray faults;
    for (const sync::SyncFault &f : out.faults)
        faults.append(QJsonObject{{QStringLiteral("stage"), f.marker}, {QStringLiteral("message"), f.message}});
    return {{QStringLiteral("branch"), branch},
            {QStringLiteral("sent"), QJsonArray::fromStringList(out.sentCards)},
            {QStringLiteral("journalled"), out.journalledSent},
            {QStringLiteral("marked"), out.marked},
            {QStringLiteral("skipped"), QJsonArray::fromStringList(out.skippedCards)},
            {QStringLiteral("noChange"), out.noChange},
            {QStringLiteral("updated"), out.updated},
            {QStringLiteral("inserted"), out.inserted},
            {QStringLiteral("refused"), out.refused},
            {QStringLiteral("changeStateCalls"), out.changeStateCalls},
            {QStringLiteral("faults"), faults},
            {QStringLiteral("sendFailed"), out.sendFailed},
            {QStringLiteral("ended"), out.ended}};
}

// Prompts for the secret and trims it. It then writes the secret into Sync.ini of the data folder
// together with the --trust value, which is an empty string when --trust is not given. A missing
// or blank secret is a usage error and a failed write is a failure; on success the JSON names the
// file written.
int setSecret(const QCommandLineParser &parser)
{
    const std::optional<QString> secret = promptSecret(QStringLiteral("Secret of this branch: "));
    // Input of only whitespace counts as no secret. The trimmed form is what gets stored, so a
    // trailing newline or spaces from a pipe never reach the file.
    if (!secret || secret->trimmed().isEmpty()) {
        printError(QStringLiteral("no secret given on standard input"));
        return kExitUsage;
    }
    const DataFolder folder = dataFolderFrom(parser);
    if (!sync::writeSyncSecret(folder, secret->trimmed(), parser.value(QStringLiteral("trust")))) {
        printError(QStringLiteral("cannot write %1").arg(folder.path(sync::kSyncIni)));
        return kExitFailed;
    }
    printJson({{QStringLiteral("written"), folder.path(sync::kSyncIni)}});
    return kExitOk;
}

// Prints the journal rows of a day range. Either bound that is left out defaults to today, so with
// neither option only today's rows are asked for.
int printJournal(const QCommandLineParser &parser)
{
    const QDate today = QDate::currentDate();
    const QDate from = parser.isSet(QStringLiteral("from"))
                           ? QDate::fromString(parser.value(QStringLiteral("from")), QStringLiteral("yyyy-MM-dd"))
                           : today;
    const QDate to = parser.isSet(QStringLiteral("to"))
                         ? QDate::fromString(parser.value(QStringLiteral("to")), QStringLiteral("yyyy-MM-dd"))
                         : today;
    // QDate::fromString gives an invalid date when the text does not match yyyy-MM-dd exactly, for
    // instance a one-digit month. Either bad bound is reported as bad usage before the database is
    // opened.
    if (!from.isValid() || !to.isValid()) {
        printError(QStringLiteral("--from and --to are days (yyyy-MM-dd)"));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    // A database error raised while the journal is read becomes a printed message and a failed
    // exit instead of leaving the command.
    try {
        QJsonArray rows;
        for (const sync::JournalRow &r : sync::syncJournal(*db, from, to))
            rows.append(QJsonObject{{QStringLiteral("card"), r.card},
                                    {QStringLiteral("reason"), r.reason},
                                    {QStringLiteral("time"), r.time},
                                    {QStringLiteral("type"), r.type},
                                    {QStringLiteral("operator"), r.operatorName},
                                    {QStringLiteral("branch"), r.branch}});
        printJson({{QStringLiteral("journal"), rows}});
        return kExitOk;
    } catch (const DbError &e) {
        printError(e.message());
        return kExitFailed;
    }
}

// The options are checked in a fixed order: --set-secret is handled before --journal, and
// --journal before --once. Without any of the three the command refuses, so running it bare never
// starts a cycle.
int runSync(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("once"), QStringLiteral("Run one cycle and print its summary.")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator whose parameters are used and who is "
                                                                 "journalled (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("set-secret"), QStringLiteral("Store the branch's secret, read from standard "
                                                                   "input, in Sync.ini of the data folder.")});
    parser.addOption({QStringLiteral("trust"), QStringLiteral("With --set-secret: a PEM file of certificates to trust "
                                                                "for the service."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("journal"), QStringLiteral("Print the synchronisation journal of a day range "
                                                                "(newest first).")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("With --journal: first day (default today)."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("With --journal: last day (default today)."),
                      QStringLiteral("yyyy-MM-dd")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Exchanges changed member cards with the central service once: sends the "
                                         "cards of the unsent member change-log rows, applies the cards changed in "
                                         "other branches, and prints the cycle as JSON. The service address, the "
                                         "switch and the operator come from the operator's parameters; the secret "
                                         "from Sync.ini (--set-secret writes it).")))
        return kExitUsage;
    if (parser.isSet(QStringLiteral("set-secret")))
        return setSecret(parser);
    if (parser.isSet(QStringLiteral("journal")))
        return printJournal(parser);
    if (!parser.isSet(QStringLiteral("once"))) {
        printError(QStringLiteral("give --once (one cycle), --journal or --set-secret"));
        return kExitUsage;
    }
    const DataFolder folder = dataFolderFrom(parser);
    auto db = openDatabase(folder);
    if (!db)
        return kExitFailed;
    try {
        const QString op = parser.value(QStringLiteral("operator"));
        // The operator must exist in SysUser, because the settings are read from that operator's
        // parameters and the cycle is run in that name. An unknown name is bad usage.
        if (db->scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {op}).toInt() == 0) {
            printError(QStringLiteral("no operator named %1").arg(op));
            return kExitUsage;
        }
        // The venue name, trimmed, is what names this branch to the service. When it is empty the
        // command stops before any settings are read.
        const QString branch = readVenue(*db).name.trimmed();
        if (branch.isEmpty()) {
            printError(QStringLiteral("the hall has no name: it names this branch to the service"));
            return kExitFailed;
        }
        // The settings are built from the operator's parameters, the data folder that holds
        // Sync.ini, and the branch name.
        const sync::SyncSettings settings = sync::readSyncSettings(readOperatorParameters(*db, op), folder, branch);
        // A switched-off synchronisation parameter ends the command as failed, not as a success
        // that did nothing.
        if (!settings.enabled) {
            printError(QStringLiteral("各分店同步会员卡信息 is not 是 for %1").arg(op));
            return kExitFailed;
        }
        // The system clock drives the cycle; unlike the table and take-away commands, sync takes
        // no --at.
        SystemClock clock;
        const std::unique_ptr<sync::SyncService> service = sync::makeSyncService(settings);
        // The summary is printed whatever the outcome, before the exit code is chosen, so the
        // counts of a cycle whose sending failed are still visible.
        const sync::CycleOutcome out = sync::runSyncCycle(*db, clock, *service, {branch, op});
        printJson(summary(branch, out));
        // Only sendFailed makes the exit code a failure; other faults appear in the JSON but still
        // exit ok. The error shown is the last fault's message, or a generic text when the list is
        // empty.
        if (out.sendFailed) {
            printError(out.faults.isEmpty() ? QStringLiteral("sending failed") : out.faults.constLast().message);
            return kExitFailed;
        }
        return kExitOk;
    } catch (const DbError &e) {
        printError(e.message());
        return kExitFailed;
    }
}

} // namespace

// Registers runSync as the "sync" subcommand with its one-line help.
LANVIRA_CLI_COMMAND(sync, "sync", QStringLiteral("one member-card synchronisation cycle with the central service (JSON)"),
                    runSync)

} // namespace lanvira::cli
