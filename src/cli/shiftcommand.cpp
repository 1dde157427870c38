// lanvira-admin shift: the takings report of the open shift, the handover to the next
// operator and the close of the business day, over the same service as the handover dialog.
#include "cli.h"

#include "access/roles.h"
#include "common/clock.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "shift/handover.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Flattens a shift report into one JSON object. Moments are written with dateTimeText, the
// operators and unreadable deposits become string arrays, and the figures sit in a nested
// "figures" object.
QJsonObject reportJson(const ShiftReport &r)
{
    const ShiftFigures &f = r.figures;
    QJsonObject figures{{QStringLiteral("cashCheckouts"), f.cashCheckouts},
                        {QStringLiteral("cardRecharges"), f.cardRecharges},
                        {QStringLiteral("takeAway"), f.takeAway},
                        {QStringLiteral("corrections"), f.corrections},
                        {QStringLiteral("deposits"), f.deposits},
                        {QStringLiteral("vouchers"), f.vouchers},
                        {QStringLiteral("cashDue"), f.cashDue},
                        {QStringLiteral("newCards"), f.newCards}};
    return {{QStringLiteral("station"), r.period.shift.station},
            {QStringLiteral("operator"), r.period.shift.operatorName},
            {QStringLiteral("shift"), r.period.shift.id},
            {QStringLiteral("closeOfDay"), r.period.closeOfDay},
            {QStringLiteral("start"), dateTimeText(r.period.start)},
            {QStringLiteral("end"), dateTimeText(r.period.end)},
            {QStringLiteral("operators"), QJsonArray::fromStringList(r.period.operators)},
            {QStringLiteral("figures"), figures},
            {QStringLiteral("unreadableDeposits"), QJsonArray::fromStringList(r.figures.unreadableDeposits)},
            {QStringLiteral("text"), r.text}};
}

// The operator as a desk session would hold them after login at `station`.
OperatorSession sessionOf(Db &db, const QString &name, const QString &station)
{
    // This is built from the database alone and involves no password or login step.
    OperatorSession s;
    s.operatorName = name;
    // A name with no SysUser row gives an empty role here and is not reported as an error.
    s.role = db.scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {name}).toString();
    s.station = station;
    applyOperatorParameters(s, readOperatorParameters(db, name));
    Query b = db.exec(QStringLiteral("SELECT bc_name FROM CashBar WHERE cb_name = :v1"), {station});
    // The stock bar counter is the bc_name that CashBar links to the station. For a station with
    // no CashBar row, the station name itself is used.
    s.stockBarCounter = b.next() ? b.text(0) : station;
    return s;
}

bool operatorExists(Db &db, const QString &name)
{
    // A name counts as known when at least one SysUser row carries it.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM SysUser WHERE SU_Name = :v1"), {name}).toInt() > 0;
}

// The station given, else the one where `operatorName` (or, without one, anybody) is on duty.
std::optional<OpenShift> shiftFor(Db &db, const QString &station, const QString &operatorName)
{
    // A named operator takes precedence, and their open shift is looked up together with the
    // station (possibly empty). The all-cashiers name is not an operator, so it falls through to
    // the station rules.
    if (!operatorName.isEmpty() && operatorName != kAllCashiers)
        return openShiftOf(db, operatorName, station);
    if (!station.isEmpty())
        return openShiftAt(db, station);
    // With neither an operator nor a station, the open records (cr_state 0) decide. Exactly one
    // distinct station must have one; with none, or with two stations open, the result is empty
    // and is reported as no open shift.
    Query q = db.exec(QStringLiteral("SELECT DISTINCT cr_bar FROM ChangeUserRecord WHERE cr_state = 0"));
    QStringList stations;
    while (q.next())
        stations << q.text(0);
    if (stations.size() != 1)
        return std::nullopt;
    return openShiftAt(db, stations.first());
}

int runShift(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("report, hand-over or close-day"));
    parser.addOption({QStringLiteral("station"),
                      QStringLiteral("Cashier station (default: the one with the operator's or the only open shift)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"),
                      QStringLiteral("report: whose report (所有收银员: everybody's; default: the operator on duty). "
                                     "hand-over, close-day: the operator at the desk (default: the one on duty)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("close-day"), QStringLiteral("report: the figures of the whole business day.")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("hand-over: the operator handing over."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("hand-over: the operator taking over."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("to-password"),
                      QStringLiteral("hand-over: the incoming operator's password (asked for when absent; \"-\" "
                                     "reads it from standard input)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("close-day: the closing operator's password (asked for when absent; \"-\" "
                                     "reads it from standard input)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("The moment of the report or handover (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Shift handover: report prints the figures and the report text of the open "
                                         "shift as JSON; hand-over ends the shift and opens the successor's; "
                                         "close-day ends the shift and closes the business day of the station."),
                          1))
        return kExitUsage;
    // parseCommandLine is given 1 as its last argument, and any action other than the three names
    // is a usage error.
    const QString action = parser.positionalArguments().value(0);
    if (action != QLatin1String("report") && action != QLatin1String("hand-over") &&
        action != QLatin1String("close-day")) {
        printError(QStringLiteral("the action is one of report, hand-over, close-day"));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    QString from;
    QString to;
    // Only hand-over needs --from and --to. For report and close-day both stay empty, so
    // `r.incoming` is empty for them.
    if (action == QLatin1String("hand-over") &&
        (!requiredOption(parser, QStringLiteral("from"), &from) || !requiredOption(parser, QStringLiteral("to"), &to)))
        return kExitUsage;

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    SystemClock systemClock;
    FixedClock fixedClock(at);
    // --at fixes the clock, and otherwise the system clock is used. Both clock objects are
    // declared outside the try block, so the reference stays valid for the whole command.
    const Clock &clock = at.isValid() ? static_cast<const Clock &>(fixedClock) : systemClock;
    try {
        const QString station = parser.value(QStringLiteral("station")).trimmed();
        const QString named = parser.value(QStringLiteral("operator")).trimmed();
        // Every name that was given is checked before any shift lookup. The all-cashiers name is
        // exempt because it names no operator.
        for (const QString &name : {named, from, to}) {
            if (!name.isEmpty() && name != kAllCashiers && !operatorExists(*db, name)) {
                printError(QStringLiteral("no operator named %1").arg(name));
                return kExitUsage;
            }
        }
        // The shift is found through --from for hand-over and through --operator for report. For
        // close-day it is found through the station, or the only open station, never through
        // --operator.
        const QString outgoingName = action == QLatin1String("hand-over") ? from
                                     : action == QLatin1String("report")  ? named
                                                                          : QString();
        std::optional<OpenShift> shift = shiftFor(*db, station, outgoingName);
        if (!shift) {
            printError(shiftmsg::NoOpenShift);
            return kExitFailed;
        }
        // A report always runs as the shift's own operator. Hand-over and close-day use --operator
        // as the desk operator when it is given, and the shift's operator otherwise.
        const QString deskOperator =
            action == QLatin1String("report") || named.isEmpty() ? shift->operatorName : named;
        const OperatorSession desk = sessionOf(*db, deskOperator, shift->station);

        HandOverRequest r;
        r.station = shift->station;
        r.stockBarCounter = desk.stockBarCounter;
        r.loggedInOperator = desk.operatorName;
        r.loggedInRole = desk.role;
        r.outgoing = shift->operatorName;
        r.incoming = to;
        // The --close-day flag sets closeDay for any action, including hand-over, not only for
        // report.
        r.closeDay = action == QLatin1String("close-day") || parser.isSet(QStringLiteral("close-day"));
        r.venueName = readVenue(*db).name;
        r.decimals = desk.moneyDecimals;

        // The report path computes and prints the figures without ShiftService, so it ends the
        // command without handing over or closing anything.
        if (action == QLatin1String("report")) {
            const QDateTime now = clock.now();
            OpenShift reported = *shift;
            // With the all-cashiers name, the period and the report are computed for that name
            // instead of the shift's operator.
            if (named == kAllCashiers)
                reported.operatorName = kAllCashiers;
            // With closeDay the period is the whole business day; otherwise it is the current
            // handover period. Both end at the clock's present moment.
            const ShiftPeriod period =
                r.closeDay ? dayClosePeriod(*db, reported, now) : handOverPeriod(*db, reported, now);
            ShiftReportContext context;
            context.barCounter = r.stockBarCounter;
            context.venueName = r.venueName;
            context.loggedInOperator = r.loggedInOperator;
            context.decimals = r.decimals;
            printOut(QString::fromUtf8(
                QJsonDocument(reportJson(computeShiftReport(*db, period, context))).toJson(QJsonDocument::Compact)));
            return kExitOk;
        }

        ShiftService service(*db, clock);
        // handOver is called again with the same request each time it asks for a password, after
        // the answer has been added to the request. Only Refused and Done leave the loop.
        for (;;) {
            const HandOverOutcome out = service.handOver(r);
            if (out.step == HandOverStep::Refused) {
                printError(out.message);
                return kExitFailed;
            }
            if (out.step == HandOverStep::Done) {
                QJsonObject json = reportJson(out.report);
                json.insert(QStringLiteral("message"), out.message);
                // When the business day is being closed, the successor is kDayCloseSuccessor
                // rather than the incoming operator.
                json.insert(QStringLiteral("successor"), r.closeDay ? kDayCloseSuccessor : r.incoming);
                // newShift appears only when the outcome carries a positive shift id.
                if (out.newShiftId > 0)
                    json.insert(QStringLiteral("newShift"), out.newShiftId);
                printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
                return kExitOk;
            }
            // AskIncomingPassword is answered from --to-password; every other asking step is
            // answered from --password.
            const bool incoming = out.step == HandOverStep::AskIncomingPassword;
            const QString option = incoming ? QStringLiteral("to-password") : QStringLiteral("password");
            std::optional<QString> typed;
            // A password given on the command line is used without a prompt. Without the option,
            // the service's message is shown as the prompt text.
            if (parser.isSet(option))
                typed = parser.value(option);
            else
                typed = promptSecret(out.message);
            // An empty prompt result ends the command before the request is sent again, so nothing
            // is handed over or closed.
            if (!typed) {
                printError(QStringLiteral("no password given: nothing done"));
                return kExitFailed;
            }
            (incoming ? r.incomingPassword : r.closingPassword) = *typed;
        }
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace

// Registers runShift under the command name "shift".
LANVIRA_CLI_COMMAND(shift, "shift",
                    QStringLiteral("shift report, hand-over to the next operator, close of the business day (JSON)"),
                    runShift)

} // namespace lanvira::cli
