// lanvira-admin order and end-service: put an item on a running table's bill, or end a timed
// line early, as the consumption panel does, and print the bill's lines as JSON.
#include "cli.h"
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

// The operator's stock bar (--bar, default the first bar counter) and station (--station,
// default the bar).
void addBarOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar whose stock the operator sells from (default: the first)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("station"), QStringLiteral("The operator's station (default: the bar)."),
                      QStringLiteral("NAME")});
}

struct Place {
    QString bar;
    QString station;
};

std::optional<Place> placeFrom(Db &db, const QCommandLineParser &parser)
{
    Place p;
    p.bar = parser.isSet(QStringLiteral("bar"))
                ? parser.value(QStringLiteral("bar"))
                : db.scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
    if (db.scalar(QStringLiteral("SELECT count(*) FROM BarCounter WHERE bc_name = :v1"), {p.bar}).toInt() == 0) {
        printError(QStringLiteral("no bar counter named %1").arg(p.bar));
        return std::nullopt;
    }
    p.station = parser.isSet(QStringLiteral("station")) ? parser.value(QStringLiteral("station")) : p.bar;
    return p;
}

bool parseMoment(const QCommandLineParser &parser, QDateTime *at)
{
    if (!momentOption(parser, at))
        return false;
    if (at->isValid() && !isSaneMoment(*at)) {
        printError(insaneMomentMessage(*at));
        return false;
    }
    return true;
}

void printBill(Db &db, const QString &playId, const QString &table, qint64 lineId)
{
    QJsonArray lines;
    Query q = db.exec(QStringLiteral("SELECT TCD_ID, CM_Name, P_Count, P_FeeType, P_Fee, p_state, P_Tcr, "
                                     "P_ConsumerTime, p_EndTime, P_BarCounter FROM TableConsumerDetail "
                                     "WHERE P_ID = :v1 ORDER BY TCD_ID"),
                      {playId});
    while (q.next()) {
        lines.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                 {QStringLiteral("goods"), q.text(1)},
                                 {QStringLiteral("count"), q.number(2)},
                                 {QStringLiteral("feeType"), q.value(3).toInt()},
                                 {QStringLiteral("fee"), q.number(4)},
                                 {QStringLiteral("state"), q.value(5).toInt()},
                                 {QStringLiteral("commissionPerson"), q.text(6)},
                                 {QStringLiteral("orderedAt"), q.text(7)},
                                 {QStringLiteral("endedAt"), q.text(8)},
                                 {QStringLiteral("bar"), q.text(9)}});
    }
    const QJsonObject out{{QStringLiteral("play"), playId},
                          {QStringLiteral("table"), table},
                          {QStringLiteral("line"), lineId},
                          {QStringLiteral("lines"), lines}};
    printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
}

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
    const int count = parser.value(QStringLiteral("count")).trimmed().toInt(&countOk);
    if (!countOk || count < 1 || count > 999) {
        printError(QStringLiteral("--count must be a whole number from 1 to 999"));
        return kExitUsage;
    }
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto who = lookUpTableOperator(*db, parser);
        if (!who)
            return kExitUsage;
        const auto place = placeFrom(*db, parser);
        if (!place)
            return kExitUsage;
        if (db->scalar(QStringLiteral("SELECT count(*) FROM Consumer WHERE CM_Name = :v1"), {goods}).toInt() == 0) {
            printError(ordermsg::UnknownGoods);
            return kExitUsage;
        }
        const QString playId =
            db->scalar(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"), {table})
                .toString();
        if (playId.isEmpty()) {
            printError(QStringLiteral("table %1 is not open").arg(table));
            return kExitFailed;
        }
        const QString op = who->operatorName;
        OrderRequest r;
        r.playId = playId;
        r.table = table;
        r.goods = goods;
        r.waiter = parser.value(QStringLiteral("waiter"));
        r.operatorName = op;
        r.permittedItems = who->permittedItems;
        r.operateOthersTables = parameterOrDefault(*db, op, param::OperateOthersTables, QStringLiteral("是"));
        r.bar = place->bar;
        r.station = place->station;
        r.zeroStockAllowed = isYes(parameterOrDefault(*db, op, param::ZeroStockSale, QStringLiteral("否")));
        // Selling at a cashier's station (not the bar itself) needs 收银可销售商品.
        r.cashierMaySell = place->station == place->bar ||
                           isYes(parameterOrDefault(*db, op, param::CashierSellsGoods, QStringLiteral("是")));
        r.depositTablesMayOrder =
            isYes(parameterOrDefault(*db, op, param::DepositTablesMayOrder, QStringLiteral("否")));
        CommandClock clock(at);
        qint64 lastLine = 0;
        for (int i = 0; i < count; ++i) {
            const OrderOutcome out = orderItem(*db, clock, r);
            if (!out.ok) {
                printError(i == 0 ? out.message
                                  : QStringLiteral("%1 (%2 of %3 ordered)").arg(out.message).arg(i).arg(count));
                return kExitFailed;
            }
            lastLine = out.lineId;
        }
        printBill(*db, playId, table, lastLine);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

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
        line.raw().finish();

        // The fee the line has run up at the moment it ends, priced as the board prices it.
        CommandClock clock(at);
        const std::vector<LoadedPlayRecord> records = loadPlayRecords(*db, {playId});
        if (records.empty() || records.front().header.state != 0) {
            printError(ordermsg::LineClosed);
            return kExitFailed;
        }
        const LoadedPlayRecord &record = records.front();
        const QString timeProblem = pricingMomentProblem(record.header, clock.now());
        if (!timeProblem.isEmpty()) {
            printError(timeProblem);
            return kExitUsage;
        }
        bool decimalsOk = false;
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
        r.bar = place->bar;
        r.station = place->station;
        const OrderOutcome out = endService(*db, clock, r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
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
