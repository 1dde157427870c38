// lanvira-admin order and end-service: put an item on a running table's bill, or end a timed
// line early, as the consumption panel does, and print the bill's lines as JSON.
#include "cli.h"
#include "orderoptions.h"
#include "tableoperator.h"

#include "billing/classfee.h"
#include "billing/playloader.h"
#include "billing/tariffloader.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "orders/orders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

using namespace orderopt;

// Resolves the operator, the bar and station, the goods and the table's open play, then places one
// order per unit of --count through orderItem with a shared clock. It prints the bill with the
// last new line id. Unknown names return kExitUsage, while a closed table, a refused order or a
// DbError returns kExitFailed.
int runOrder(const QStringList &arguments)
{
    QCommandLineParser parser;
    addTableOperatorOptions(parser, QStringLiteral("Order at this moment (default: now)."));
    addBarOptions(parser);
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Item to order (CM_Name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("How many, one order each (default 1)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("waiter"),
                      QStringLiteral("Commission person (default: from the goods row)."), QStringLiteral("NAME")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Puts an item on a running table's bill as the consumption panel does "
                                         "(stock taken at the bar, the commission person written) and prints "
                                         "the bill's lines as one JSON object.")))
        return kExitUsage;
    QString table;
    QString goods;
    if (!requiredOption(parser, QStringLiteral("table"), &table) ||
        !requiredOption(parser, QStringLiteral("goods"), &goods))
        return kExitUsage;
    bool countOk = false;
    // --count must be a whole number from 1 to 999. "0", "1000" and "abc" are all refused, and
    // each unit becomes its own order, so --count 3 makes three orderItem calls.
    const int count = parser.value(QStringLiteral("count")).trimmed().toInt(&countOk);
    if (!countOk || count < 1 || count > 999) {
        printError(QStringLiteral("--count must be a whole number from 1 to 999"));
        return kExitUsage;
    }
    QDateTime at;
    // parseMoment also refuses a given moment that isSaneMoment rejects.
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto who = lookUpTableOperator(*db, parser);
        // An empty result ends with a usage exit, and nothing is printed here.
        if (!who)
            return kExitUsage;
        const auto place = placeFrom(*db, parser);
        if (!place)
            return kExitUsage;
        // The goods are checked before the open play is looked up, so unknown goods give a usage
        // exit even when the table is closed.
        if (db->scalar(QStringLiteral("SELECT count(*) FROM Consumer WHERE CM_Name = :v1"), {goods}).toInt() == 0) {
            printError(ordermsg::UnknownGoods);
            return kExitUsage;
        }
        const auto playId = openPlayOf(*db, table);
        if (!playId)
            return kExitFailed;
        OrderRequest r = orderRequestFor(*db, *who, *place, *playId, goods);
        // Set after orderRequestFor fills the rest. It stays empty when --waiter is absent, and
        // then orderItem receives an empty waiter.
        r.waiter = parser.value(QStringLiteral("waiter"));
        // A single clock serves every unit, so with --at all the orders carry the same moment.
        CommandClock clock(at);
        qint64 lastLine = 0;
        for (int i = 0; i < count; ++i) {
            const OrderOutcome out = orderItem(*db, clock, r);
            // Orders that already succeeded are not undone here. If the third of five fails, the
            // message ends with "(2 of 5 ordered)".
            if (!out.ok) {
                printError(i == 0 ? out.message
                                  : QStringLiteral("%1 (%2 of %3 ordered)").arg(out.message).arg(i).arg(count));
                return kExitFailed;
            }
            // Only the id of the last successful line survives the loop, and it is printed as the
            // bill's "line".
            lastLine = out.lineId;
        }
        printBill(*db, *playId, table, lastLine);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

// Finds the play and table behind a line id, prices the whole play record at the ending moment,
// and takes the named line's fee from that pricing. It hands that fee to endService, then prints
// the bill. The operator only has to exist in SysUser, because only its name is passed on.
int runEndService(const QStringList &arguments)
{
    QCommandLineParser parser;
    addBarOptions(parser);
    parser.addOption({QStringLiteral("line"), QStringLiteral("The timed line to end (TCD_ID)."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("End at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Ends a timed line of a running table's bill early, charging what it "
                                         "has run up to now, and prints the bill's lines as one JSON object.")))
        return kExitUsage;
    QString lineText;
    if (!requiredOption(parser, QStringLiteral("line"), &lineText))
        return kExitUsage;
    bool lineOk = false;
    const qint64 lineId = lineText.trimmed().toLongLong(&lineOk);
    // The id must parse as a positive 64-bit number. "0", "-3" and "12a" are refused.
    if (!lineOk || lineId <= 0) {
        printError(QStringLiteral("--line must be a line id"));
        return kExitUsage;
    }
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const QString op = parser.value(QStringLiteral("operator"));
        if (db->scalar(QStringLiteral("SELECT count(*) FROM SysUser WHERE SU_Name = :v1"), {op}).toInt() == 0) {
            printError(QStringLiteral("no operator named %1").arg(op));
            return kExitUsage;
        }
        const auto place = placeFrom(*db, parser);
        if (!place)
            return kExitUsage;
        Query line = db->exec(QStringLiteral("SELECT P_ID, T_Name FROM TableConsumerDetail WHERE TCD_ID = :v1"), {lineId});
        if (!line.next()) {
            printError(ordermsg::LineNotFound);
            return kExitUsage;
        }
        const QString playId = line.text(0);
        const QString table = line.text(1);
        // Releases the result set so this statement is no longer active while the following
        // queries run on the same database.
        line.raw().finish();

        // The fee the line has run up at the moment it ends, priced as the board prices it.
        CommandClock clock(at);
        const std::vector<LoadedPlayRecord> records = loadPlayRecords(*db, {playId});
        // A state other than 0 means the play record is no longer open, which matches openPlayOf's
        // P_State = 0 test. A record that fails to load is treated the same way.
        if (records.empty() || records.front().header.state != 0) {
            printError(ordermsg::LineClosed);
            return kExitFailed;
        }
        const LoadedPlayRecord &record = records.front();
        // A moment that cannot be priced is a usage error, not a failure.
        const QString timeProblem = pricingMomentProblem(record.header, clock.now());
        if (!timeProblem.isEmpty()) {
            printError(timeProblem);
            return kExitUsage;
        }
        bool decimalsOk = false;
        // The decimals come from the parameters of the operator who opened the play, not from the
        // one ending the line. Unreadable or out-of-range values fall back to 2, so "x" and "12"
        // both give 2.
        int decimals = parameterOrDefault(*db, record.header.openedBy, param::MoneyDecimals, QStringLiteral("2"))
                           .trimmed()
                           .toInt(&decimalsOk);
        if (!decimalsOk || decimals < 0 || decimals > 10)
            decimals = 2;
        const auto tariff = loadTariff(*db);
        const PlayRecordFees fees =
            pricePlayRecordFees(*tariff, record, record.header.plan, false, decimals, civilSeconds(clock.now()));
        if (!fees.ok) {
            printError(QStringLiteral("play record %1 cannot be priced: %2").arg(playId, fees.error));
            return kExitFailed;
        }
        // The fee stays 0 when no priced line carries this id. If the id appears more than once,
        // the last match wins.
        double fee = 0;
        for (const ClassFee &c : fees.classes)
            for (const LineFee &l : c.lines)
                if (l.id == lineId)
                    fee = l.fee;

        EndServiceRequest r;
        r.playId = playId;
        r.lineId = lineId;
        r.fee = fee;
        r.operatorName = op;
        r.station = place->station;
        const OrderOutcome out = endService(*db, clock, r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The ended line is reported as the bill's "line".
        printBill(*db, playId, table, lineId);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(order, "order", QStringLiteral("put an item on a running table's bill (JSON of the bill's lines)"),
                    runOrder)
LANVIRA_CLI_COMMAND(endService, "end-service",
                    QStringLiteral("end a timed line of a running table early (JSON of the bill's lines)"),
                    runEndService)

} // namespace lanvira::cli
