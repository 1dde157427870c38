// lanvira-admin return: take back a line of a running table's bill (or part of it), with a
// supervisor where the operator's role needs one; JSON of the bill's lines.
#include "cli.h"
#include "orderoptions.h"
#include "tableoperator.h"

#include "access/authorise.h"
#include "orders/orders.h"

#include <QLocale>
#include <cmath>

namespace lanvira::cli {
namespace {

using namespace orderopt;

int runReturn(const QStringList &arguments)
{
    QCommandLineParser parser;
    addBarOptions(parser);
    parser.addOption({QStringLiteral("line"), QStringLiteral("The line to return (TCD_ID)."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("How many of it (default: the whole line)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("authoriser"), QStringLiteral("Supervisor who authorises the return."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("authoriser-password"), QStringLiteral("The supervisor's authorisation password."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Return at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Returns a line of a running table's bill (a timed item within 10 minutes "
                                         "of its order, any item within 3 hours): the goods go back to the bar they "
                                         "came from, or wait for the bar when it has already handed them out. "
                                         "Prints the bill's lines as one JSON object.")))
        return kExitUsage;
    QString lineText;
    if (!requiredOption(parser, QStringLiteral("line"), &lineText))
        return kExitUsage;
    bool lineOk = false;
    // The trimmed text must be a whole number above 0. For example, " 12 " gives 12, while "0",
    // "-3" and "12a" are usage errors.
    const qint64 lineId = lineText.trimmed().toLongLong(&lineOk);
    if (!lineOk || lineId <= 0) {
        printError(QStringLiteral("--line must be a line id"));
        return kExitUsage;
    }
    // A count of 0 stands for the whole line. Any --count that is given must be above 0, so 0 can
    // only mean the option was absent.
    double count = 0;
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        const QString text = parser.value(QStringLiteral("count")).trimmed();
        count = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(count) || count <= 0 || text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            printError(QStringLiteral("--count must be a number above 0"));
            return kExitUsage;
        }
    }
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const QString op = parser.value(QStringLiteral("operator"));
        // The role comes from the SysUser row of that name. An empty result, from a missing row or
        // an empty role, is reported as an unknown operator.
        const QString role = db->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {op}).toString();
        if (role.isEmpty()) {
            printError(QStringLiteral("no operator named %1").arg(op));
            return kExitUsage;
        }
        const auto place = placeFrom(*db, parser);
        if (!place)
            return kExitUsage;
        // Only the line id is taken from the user; the play record and the table are read from the
        // line itself. This means the bill a return touches is always the one the line belongs to.
        Query line = db->exec(QStringLiteral("SELECT P_ID, T_Name FROM TableConsumerDetail WHERE TCD_ID = :v1"), {lineId});
        if (!line.next()) {
            printError(ordermsg::LineNotFound);
            return kExitUsage;
        }
        const QString playId = line.text(0);
        const QString table = line.text(1);
        // The lookup's result set is released here, before the check and return below run their
        // own statements on the same database.
        line.raw().finish();

        CommandClock clock(at);
        // The return is checked before any supervisor password is tested. A line that cannot be
        // returned fails without the authorisation step being reached.
        const ReturnCheck check = checkReturn(*db, clock, playId, lineId);
        if (!check.ok) {
            printError(check.message);
            return kExitFailed;
        }
        const AuthKind kind = AuthKind::TableSaleReturn;
        const QString authoriser = parser.value(QStringLiteral("authoriser"));
        // Unlike restore, --authoriser is read whether or not the role needs it. Its absence is an
        // error only when the role requires a supervisor.
        const bool required = authorisationRequired(*db, role, QString(), kind);
        if (required && authoriser.isEmpty()) {
            printError(QStringLiteral("%1 needs a supervisor's authorisation: give --authoriser and "
                                      "--authoriser-password")
                           .arg(authActionWord(kind)));
            return kExitFailed;
        }
        // A supervisor named without need is still checked: a wrong password never passes.
        if (!authoriser.isEmpty()) {
            const AuthCheck auth =
                checkAuthoriser(*db, QString(), kind, authoriser, parser.value(QStringLiteral("authoriser-password")));
            if (!auth.ok) {
                printError(auth.message);
                return kExitFailed;
            }
        }
        // The station comes from placeFrom, and count 0 asks for the whole line.
        ReturnRequest r;
        r.playId = playId;
        r.lineId = lineId;
        r.count = count;
        r.operatorName = op;
        r.station = place->station;
        const OrderOutcome out = returnLine(*db, clock, r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // Logging follows whether a supervisor was named, not whether one was required. A
        // supervisor given without need is still recorded.
        if (!authoriser.isEmpty())
            logAuthorisedAction(*db, clock, op, authoriser, kind);
        // The bill is printed with the line id reported by the return outcome, which may differ
        // from the id that was given.
        printBill(*db, playId, table, out.lineId);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers runReturn under the command name "return".
LANVIRA_CLI_COMMAND(returnLine, "return",
                    QStringLiteral("return a line of a running table's bill, with a supervisor where needed (JSON of "
                                   "the bill's lines)"),
                    runReturn)

} // namespace lanvira::cli
