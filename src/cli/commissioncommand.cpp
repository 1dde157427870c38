// lanvira-admin commission: set the person who earns the commission of lines of a running
// table's bill, as the commission dialog does; JSON of the bill's lines.
#include "cli.h"
#include "orderoptions.h"
#include "tableoperator.h"

#include "orders/consumption.h"
#include "orders/orders.h"

namespace lanvira::cli {
namespace {

using namespace orderopt;

// Checks all input before opening the database, then requires the operator to exist, reads each
// line's bill and table, assigns the person through assignCommission and prints the bill.
int runCommission(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("line"), QStringLiteral("A line of the bill (TCD_ID); repeat for more."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("person"), QStringLiteral("The commission person."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Sets the commission person of lines of one running table's bill (neither "
                                         "returned nor settled) and prints the bill's lines as one JSON object.")))
        return kExitUsage;
    QString person;
    if (!requiredOption(parser, QStringLiteral("person"), &person))
        return kExitUsage;
    // values() returns every --line given, in order; repeated ids are kept.
    const QStringList lineTexts = parser.values(QStringLiteral("line"));
    if (lineTexts.isEmpty()) {
        printError(QStringLiteral("--line is required"));
        return kExitUsage;
    }
    QList<qint64> ids;
    for (const QString &text : lineTexts) {
        bool ok = false;
        // Each value is trimmed and must be a positive integer: " 12 " is accepted, while "0",
        // "-3" and "abc" are refused.
        const qint64 id = text.trimmed().toLongLong(&ok);
        if (!ok || id <= 0) {
            printError(QStringLiteral("--line must be a line id"));
            return kExitUsage;
        }
        ids << id;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const QString op = parser.value(QStringLiteral("operator"));
        // The operator must match a SysUser name; when --operator is not given it is Admin.
        if (db->scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {op}).toInt() == 0) {
            printError(QStringLiteral("no operator named %1").arg(op));
            return kExitUsage;
        }
        QString playId;
        QString table;
        std::vector<CommissionRow> rows;
        // The first line fixes the bill (P_ID), and a later line from another bill refuses the
        // whole command before anything is written. table ends up as the last line's T_Name.
        for (const qint64 id : ids) {
            Query q = db->exec(QStringLiteral("SELECT P_ID, T_Name, CM_Name FROM TableConsumerDetail WHERE TCD_ID = :v1"),
                               {id});
            if (!q.next()) {
                printError(ordermsg::LineNotFound);
                return kExitUsage;
            }
            if (!playId.isEmpty() && q.text(0) != playId) {
                printError(QStringLiteral("the lines belong to different bills"));
                return kExitUsage;
            }
            playId = q.text(0);
            table = q.text(1);
            // Each row carries the line's present CM_Name and the new person; the third field
            // stays empty.
            rows.push_back({id, q.text(2), QString(), person});
        }
        CommandClock clock({});
        const CommissionOutcome out = assignCommission(*db, clock, playId, rows, op);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // Handles fewer lines set than given. For 3 lines with 2 set, it prints "2 of 3 lines set"
        // and the bill, then exits with kExitFailed.
        if (out.linesSet != int(rows.size())) {
            // Lines already returned or settled keep their person.
            printError(QStringLiteral("%1 of %2 lines set; the others are returned or settled")
                           .arg(out.linesSet)
                           .arg(rows.size()));
            // The bill is still printed so the caller sees the lines as they now stand.
            printBill(*db, playId, table, ids.first());
            return kExitFailed;
        }
        printBill(*db, playId, table, ids.first());
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Runs during static initialization, so the command is in the registry before main starts.
LANVIRA_CLI_COMMAND(commission, "commission",
                    QStringLiteral("set the commission person of lines of a running table's bill (JSON of the "
                                   "bill's lines)"),
                    runCommission)

} // namespace lanvira::cli
