// lanvira-admin merge, unmerge and move: attach a running table's bill to another's, detach
// it again, or move the guests of a table to another, as the board does, and print the play
// records concerned as JSON.
#include "cli.h"
#include "tableoperator.h"

#include "checkout/playsummary.h"
#include "common/timetext.h"
#include "lights/lampswitch.h"
#include "moves/merge.h"
#include "moves/move.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

struct Common {
    QString operatorName;
    QDateTime at;
};

// --operator defaults to "Admin". --at has no default, so without it the moment stays invalid.
void addCommonOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("At this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
}

// --at, sane when given; false (bad usage) otherwise, the reason printed.
bool momentFrom(const QCommandLineParser &parser, QDateTime *at)
{
    // An invalid moment, meaning --at was not given, skips the sanity check. A given but
    // implausible moment is refused with a usage exit.
    if (!momentOption(parser, at))
        return false;
    if (at->isValid() && !isSaneMoment(*at)) {
        printError(insaneMomentMessage(*at));
        return false;
    }
    return true;
}

// Every named table and the operator exist; prints which does not otherwise. Throws DbError.
bool known(Db &db, const QStringList &tables, const QString &operatorName)
{
    // Tables are checked in the order given, and the check stops at the first one that is missing.
    // The operator is checked last, by exact name.
    for (const QString &t : tables) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM TableInf WHERE T_Name = :v1"), {t}).toInt() == 0) {
            printError(QStringLiteral("no table named %1").arg(t));
            return false;
        }
    }
    if (db.scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toInt() == 0) {
        printError(QStringLiteral("no operator named %1").arg(operatorName));
        return false;
    }
    return true;
}

// An empty play id gives an empty object, so the key still appears in the printed JSON.
QJsonObject summaryOrNull(Db &db, const QString &playId)
{
    return playId.isEmpty() ? QJsonObject{} : playRecordSummary(db, playId);
}

void printObject(const QJsonObject &json)
{
    printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

enum class Kind { Merge, Unmerge, Move };

// Shared body of merge, unmerge and move. Each kind registers its own table options and
// description. Then come the common options, the required names, the moment, the existence checks,
// and one service call. The affected play records are printed as a single JSON object.
int run(const QStringList &arguments, Kind kind)
{
    QCommandLineParser parser;
    QString description;
    switch (kind) {
    case Kind::Merge:
        parser.addOption({QStringLiteral("table"), QStringLiteral("The running table whose bill is attached."),
                          QStringLiteral("NAME")});
        parser.addOption({QStringLiteral("into"), QStringLiteral("The running table that receives the bill."),
                          QStringLiteral("NAME")});
        description = QStringLiteral("Attaches a running table's bill to another running table's bill as the front "
                                     "desk's 并单 does (the table's lamp off) and prints both play records as JSON.");
        break;
    case Kind::Unmerge:
        parser.addOption({QStringLiteral("table"), QStringLiteral("The merged table to detach."),
                          QStringLiteral("NAME")});
        description = QStringLiteral("Detaches a merged table's bill from the bill that received it as the front "
                                     "desk's 取消并单 does (the table running again) and prints both play records as "
                                     "JSON.");
        break;
    case Kind::Move:
        parser.addOption({QStringLiteral("from"), QStringLiteral("The running table the guests leave."),
                          QStringLiteral("NAME")});
        parser.addOption({QStringLiteral("to"), QStringLiteral("The idle table they move to."),
                          QStringLiteral("NAME")});
        description = QStringLiteral("Moves the guests of a running table to an idle one as the front desk's 换台 "
                                     "does (lamps switched over) and prints the old and the new play record as JSON.");
        break;
    }
    addCommonOptions(parser);
    if (!parseCommandLine(parser, arguments, description))
        return kExitUsage;

    QString first;
    QString second;
    // move needs --from and --to, and merge needs --table and --into. unmerge needs only --table,
    // which leaves second empty.
    if (kind == Kind::Move) {
        if (!requiredOption(parser, QStringLiteral("from"), &first) || !requiredOption(parser, QStringLiteral("to"), &second))
            return kExitUsage;
    } else {
        if (!requiredOption(parser, QStringLiteral("table"), &first))
            return kExitUsage;
        if (kind == Kind::Merge && !requiredOption(parser, QStringLiteral("into"), &second))
            return kExitUsage;
    }
    QDateTime at;
    if (!momentFrom(parser, &at))
        return kExitUsage;
    const QString operatorName = parser.value(QStringLiteral("operator"));

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // For unmerge, second is empty, so only the merged table is checked.
        QStringList tables{first};
        if (!second.isEmpty())
            tables << second;
        if (!known(*db, tables, operatorName))
            return kExitUsage;
        // The clock is built from the --at moment and handed to both the lamp switch and the
        // service. The lamp switch is passed by raw pointer and lives in this scope, alongside the
        // service.
        CommandClock clock(at);
        auto lamps = LampSwitch::withDevices(*db, clock);
        QJsonObject json;
        if (kind == Kind::Move) {
            MoveRequest r;
            r.fromTable = first;
            r.toTable = second;
            r.operatorName = operatorName;
            // The operator's id is looked up by name, which known() has already shown to exist.
            r.operatorId = db->scalar(QStringLiteral("SELECT SU_ID FROM SysUser WHERE SU_Name = :v1"), {operatorName})
                               .toString();
            MoveService service(*db, clock, lamps.get());
            const MoveOutcome out = service.moveAndWait(r);
            if (!out.ok) {
                printError(out.message);
                return kExitFailed;
            }
            json.insert(QStringLiteral("message"), out.message);
            json.insert(QStringLiteral("changeType"), out.changeType);
            json.insert(QStringLiteral("path"), out.path);
            json.insert(QStringLiteral("play"), summaryOrNull(*db, out.newPlayId));
            // A timed change closes the old bill and opens a new one; otherwise the bill moves.
            if (out.oldPlayId != out.newPlayId)
                json.insert(QStringLiteral("oldPlay"), summaryOrNull(*db, out.oldPlayId));
            // Reports whether the lamps were switched over as part of the move.
            json.insert(QStringLiteral("lampSwitched"), out.lampSwitched);
        } else {
            MergeService service(*db, clock, lamps.get());
            MergeOutcome out;
            if (kind == Kind::Merge) {
                out = service.mergeAndWait({first, second, operatorName});
            } else {
                // The receiving table is the one whose open bill holds this table's merged bill.
                const QString receiving =
                    db->scalar(QStringLiteral("SELECT r.T_Name FROM PlayRecord m JOIN PlayRecord r ON r.P_ID = "
                                              "m.p_parentid WHERE m.T_Name = :v1 AND m.P_State = 1 AND r.P_State = 0 "
                                              "ORDER BY m.P_EndTime DESC LIMIT 1"),
                               {first})
                        .toString();
                // The receiving table is the parent of this table's newest record with P_State 1,
                // ordered by P_EndTime and limited to one, and that parent's record must have
                // P_State 0. If no such pair exists, receiving is empty and the merge module's
                // NoCancelChoice message is printed.
                if (receiving.isEmpty()) {
                    printError(mergemsg::NoCancelChoice);
                    return kExitFailed;
                }
                // The receiving table goes first and the merged table second, matching the
                // into/table order that merge uses.
                out = service.unmergeAndWait({receiving, first, operatorName});
            }
            if (!out.ok) {
                printError(out.message);
                return kExitFailed;
            }
            // play is this table's record and intoPlay is the receiving table's record, each an
            // empty object when its id is empty.
            json.insert(QStringLiteral("play"), summaryOrNull(*db, out.playId));
            json.insert(QStringLiteral("intoPlay"), summaryOrNull(*db, out.intoPlayId));
            json.insert(QStringLiteral("lampSwitched"), out.lampSwitched);
        }
        // The result is printed as one compact JSON line, and only on success.
        printObject(json);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Three subcommands share run, and each lambda fixes the Kind.
LANVIRA_CLI_COMMAND(merge, "merge",
                    QStringLiteral("attach a running table's bill to another's (JSON of both play records)"),
                    [](const QStringList &arguments) { return run(arguments, Kind::Merge); })
LANVIRA_CLI_COMMAND(unmerge, "unmerge",
                    QStringLiteral("detach a merged table's bill again (JSON of both play records)"),
                    [](const QStringList &arguments) { return run(arguments, Kind::Unmerge); })
LANVIRA_CLI_COMMAND(move, "move",
                    QStringLiteral("move a running table's guests to an idle table (JSON of the play records)"),
                    [](const QStringList &arguments) { return run(arguments, Kind::Move); })

} // namespace lanvira::cli
