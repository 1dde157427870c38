// lanvira-admin pause and resume: stop or restart a running table's clock as the board's
// "暂停计时" and "恢复计时" do, and print the play record as JSON.
#include "cli.h"
#include "tableoperator.h"

#include "checkout/playsummary.h"
#include "common/timetext.h"
#include "lights/lampswitch.h"
#include "tables/timing.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Serves both pause and resume, and the resume flag picks the direction. Arguments and --at are
// checked first, then the operator and whether the table may be paused or resumed, and only then
// does TimingService act with the lamps. The summary and the table's state are read after it
// finishes.
int runTiming(const QStringList &arguments, bool resume)
{
    QCommandLineParser parser;
    addTableOperatorOptions(parser, resume ? QStringLiteral("Resume at this moment (default: now).")
                                           : QStringLiteral("Pause at this moment (default: now)."));
    if (!parseCommandLine(parser, arguments,
                          resume ? QStringLiteral("Restarts a paused table's clock as the front desk does (the lamp "
                                                  "on first when 暂停时关灯 is 是, a new stretch) and prints the play "
                                                  "record as one JSON object.")
                                 : QStringLiteral("Stops a running table's clock as the front desk does (the lamp off "
                                                  "first when 暂停时关灯 is 是, the stretch closed) and prints the "
                                                  "play record as one JSON object.")))
        return kExitUsage;
    QString table;
    if (!requiredOption(parser, QStringLiteral("table"), &table))
        return kExitUsage;
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    // Unlike open, a given --at that isSaneMoment rejects is refused here.
    if (at.isValid() && !isSaneMoment(at)) {
        printError(insaneMomentMessage(at));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto who = lookUpTableOperator(*db, parser);
        if (!who)
            return kExitUsage;
        // The entry check runs before any clock, lamp or service is created, and it supplies the
        // play id the service needs.
        const TimingOutcome entry = checkTimingEntry(*db, table, resume, who->permittedItems);
        if (!entry.ok) {
            printError(entry.message);
            return kExitFailed;
        }
        CommandClock clock(at);
        auto lamps = LampSwitch::withDevices(*db, clock);
        // The lamp switch is declared before the service, so it outlives the raw pointer given to
        // it.
        TimingService service(*db, clock, lamps.get());
        const TimingOutcome out = service.runAndWait({table, entry.playId, resume, false, who->operatorName});
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        QJsonObject json = playRecordSummary(*db, out.playId);
        // The table's state is read after the service returns, so it shows the result of the pause
        // or resume.
        json.insert(QStringLiteral("tableState"),
                    db->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table}).toInt());
        json.insert(QStringLiteral("lampSwitched"), out.lampSwitched);
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Each lambda fixes the direction flag for its command.
LANVIRA_CLI_COMMAND(pause, "pause", QStringLiteral("pause a running table's clock (JSON of the play record)"),
                    [](const QStringList &arguments) { return runTiming(arguments, false); })
LANVIRA_CLI_COMMAND(resume, "resume", QStringLiteral("resume a paused table's clock (JSON of the play record)"),
                    [](const QStringList &arguments) { return runTiming(arguments, true); })

} // namespace lanvira::cli
