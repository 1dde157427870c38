// lanvira-admin stock-in, transfer, stock, issue and returns: the stock movements of the
// bar and the warehouse, over the services the stock windows use.
#include "cli.h"
#include "goodsoptions.h"

#include "common/timetext.h"
#include "data/databaseini.h"
#include "goods/goods.h"
#include "stock/issue.h"
#include "stock/stock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

using namespace goodsopt;

// An array is printed as a JSON array, and any other value is printed through toObject as an
// object. A value that is neither would therefore print as an empty object.
void printJson(const QJsonValue &v)
{
    printOut(QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
}

// Prints the message and yields kExitFailed, so a failure path can end with a single return
// statement.
int failed(const QString &message)
{
    printError(message);
    return kExitFailed;
}

// A name is known when a Goods row carries it. The error is printed here, so callers only need to
// return the usage code.
bool goodsKnown(Db &db, const QString &goods)
{
    if (db.scalar(QStringLiteral("SELECT 1 FROM Goods WHERE G_Name = :v1"), {goods}).isValid())
        return true;
    printError(QStringLiteral("no goods named %1").arg(goods));
    return false;
}

// One stock-in history row as JSON, where "record" is the number that --delete accepts.
QJsonObject stockInJson(const StockInRow &r)
{
    return {{QStringLiteral("record"), r.id},         {QStringLiteral("goods"), r.goods},
            {QStringLiteral("count"), r.count},       {QStringLiteral("price"), r.price},
            {QStringLiteral("date"), r.date},         {QStringLiteral("warehouse"), r.warehouse}};
}

// Three modes are chosen by the options: --list prints the history, --delete removes one record,
// and with neither the command receives goods.
int runStockIn(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Goods received."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Quantity received (above 0)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("price"), QStringLiteral("Purchase unit price."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("supplier"), QStringLiteral("Partner who delivered (written to the log)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("delete"), QStringLiteral("Delete the stock-in record with this number "
                                                               "instead (its quantity leaves the stock again)."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the stock-in records instead (newest first; "
                                                             "--from, --to and --goods filter).")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("List from this moment (default: 30 days ago)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("List up to this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Record at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Receives goods into the warehouse (in a single-station installation, see "
                                         "dbconfig --mode, "
                                         "into the bar), deletes a stock-in record, or lists them; prints JSON.")))
        return kExitUsage;
    // Positional arguments are refused so that a mistyped option cannot pass silently.
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    const bool listing = parser.isSet(QStringLiteral("list"));
    const bool deleting = parser.isSet(QStringLiteral("delete"));
    // At most one of --list and --delete may be given; when neither is given, the command receives
    // goods.
    if (listing && deleting) {
        printError(QStringLiteral("--list and --delete do not go together"));
        return kExitUsage;
    }
    qint64 recordId = 0;
    // The record number must be a whole number above 0. Whether such a record exists is checked
    // only after the database is open.
    if (deleting) {
        bool ok = false;
        recordId = parser.value(QStringLiteral("delete")).trimmed().toLongLong(&ok);
        if (!ok || recordId <= 0) {
            printError(QStringLiteral("--delete takes a record number"));
            return kExitUsage;
        }
    }
    StockInRequest request;
    // Goods, count and price are required only when receiving. Listing and deleting ignore them.
    if (!listing && !deleting) {
        if (!requiredOption(parser, QStringLiteral("goods"), &request.goods))
            return kExitUsage;
        if (!parser.isSet(QStringLiteral("count")) || !parser.isSet(QStringLiteral("price"))) {
            printError(QStringLiteral("--count and --price are required"));
            return kExitUsage;
        }
        // The false argument is passed to both helpers. The count is checked to be above 0 just
        // below, while the price gets no range check here.
        if (!numberOption(parser, QStringLiteral("count"), &request.count, false) ||
            !moneyOption(parser, QStringLiteral("price"), &request.price, false))
            return kExitUsage;
        if (request.count <= 0) {
            printError(QStringLiteral("--count takes a quantity above 0"));
            return kExitUsage;
        }
    }

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        CommandClock commandClock(at);
        const Clock &clock = commandClock.clock();
        if (listing) {
            // The default window is the 30 days up to the clock's present moment. With --at, the
            // window ends at that moment and starts 30 days earlier.
            QDateTime from = clock.now().addDays(-30);
            QDateTime to = clock.now();
            // Each of --from and --to replaces its default only when it is set. Text that
            // parseDateTimeText cannot read is a usage error.
            for (const auto &[option, value] : {std::pair{QStringLiteral("from"), &from}, {QStringLiteral("to"), &to}}) {
                if (!parser.isSet(option))
                    continue;
                *value = parseDateTimeText(parser.value(option).trimmed());
                if (!value->isValid()) {
                    printError(QStringLiteral("--%1 takes a time of the form yyyy-MM-dd HH:mm:ss").arg(option));
                    return kExitUsage;
                }
            }
            QJsonArray out;
            for (const StockInRow &r :
                 stockInHistory(*db, dateTimeText(from), dateTimeText(to), parser.value(QStringLiteral("goods"))))
                out.append(stockInJson(r));
            printJson(out);
            return kExitOk;
        }
        QString operatorName;
        // The operator is resolved only after the list branch, so listing needs no operator.
        if (!operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        // The installation mode decides where goods are received: a single station has no
        // warehouse of its own and receives straight into its only bar.
        const bool single = readDatabaseSettings(dataFolderFrom(parser)).singleStation();
        if (deleting) {
            // Checking for the record first makes an unknown number a usage error instead of a
            // failure from deleteStockIn.
            if (!db->scalar(QStringLiteral("SELECT 1 FROM InHistory WHERE sl_id = :v1"), {recordId}).isValid()) {
                printError(QStringLiteral("no stock-in record %1").arg(recordId));
                return kExitUsage;
            }
            const StockInOutcome out = deleteStockIn(*db, clock, recordId, single, operatorName, true);
            if (!out.ok())
                return failed(out.message);
            // The output reports the place the quantity left and the quantity remaining there
            // afterwards.
            printJson(QJsonObject{{QStringLiteral("deleted"), recordId},
                                  {QStringLiteral("place"), out.place},
                                  {QStringLiteral("quantity"), out.quantityAfter}});
            return kExitOk;
        }
        // Receiving checks the goods name only now that the database is open; an unknown name is a
        // usage error.
        if (!goodsKnown(*db, request.goods))
            return kExitUsage;
        request.supplier = parser.value(QStringLiteral("supplier")).trimmed();
        // The supplier is optional. When it is given, it must be a Customer name, or the command
        // stops with a usage error.
        if (!request.supplier.isEmpty() &&
            !db->scalar(QStringLiteral("SELECT 1 FROM Customer WHERE C_Name = :v1"), {request.supplier}).isValid()) {
            printError(QStringLiteral("no partner named %1").arg(request.supplier));
            return kExitUsage;
        }
        // The resolved operator is used both as the handler and as the recording operator.
        request.handler = operatorName;
        request.operatorName = operatorName;
        request.singleStation = single;
        const StockInOutcome out = stockIn(*db, clock, request);
        if (!out.ok())
            return failed(out.message);
        // The output repeats the request and adds the new record number, the place it went into
        // and the quantity there afterwards.
        printJson(QJsonObject{{QStringLiteral("record"), out.recordId},
                              {QStringLiteral("goods"), request.goods},
                              {QStringLiteral("count"), request.count},
                              {QStringLiteral("price"), request.price},
                              {QStringLiteral("supplier"), request.supplier},
                              {QStringLiteral("place"), out.place},
                              {QStringLiteral("quantity"), out.quantityAfter}});
    } catch (const DbError &e) {
        return failed(QStringLiteral("database error: %1").arg(e.message()));
    }
    return kExitOk;
}

// Moves one quantity of one good from the warehouse to one bar counter and prints both quantities
// after the move.
int runTransfer(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Goods to move."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Quantity to move (above 0)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar counter receiving the goods (default: the only "
                                                            "one)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Record at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Moves goods from the warehouse to a bar counter's stock in one transaction "
                                         "and prints both quantities after the move as JSON.")))
        return kExitUsage;
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }
    TransferRequest request;
    if (!requiredOption(parser, QStringLiteral("goods"), &request.goods))
        return kExitUsage;
    if (!parser.isSet(QStringLiteral("count"))) {
        printError(QStringLiteral("--count is required"));
        return kExitUsage;
    }
    if (!numberOption(parser, QStringLiteral("count"), &request.count, false))
        return kExitUsage;
    if (request.count <= 0) {
        printError(QStringLiteral("--count takes a quantity above 0"));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // The checks short-circuit in order: an unknown good stops the command before the bar or
        // the operator is resolved. Each helper prints its own error.
        if (!goodsKnown(*db, request.goods) || !barOption(*db, parser, &request.bar) ||
            !operatorOption(*db, parser, &request.operatorName))
            return kExitUsage;
        CommandClock commandClock(at);
        const TransferOutcome out = transferToBar(*db, commandClock.clock(), request);
        if (!out.ok())
            return failed(out.message);
        printJson(QJsonObject{{QStringLiteral("goods"), request.goods},
                              {QStringLiteral("count"), request.count},
                              {QStringLiteral("bar"), request.bar},
                              {QStringLiteral("warehouse"), out.warehouseAfter},
                              {QStringLiteral("barQuantity"), out.barAfter}});
    } catch (const DbError &e) {
        return failed(QStringLiteral("database error: %1").arg(e.message()));
    }
    return kExitOk;
}

// AboveUpper and BelowLower have their own words; Normal, and any value no case names, gives
// "normal".
QString levelText(StockLevel level)
{
    switch (level) {
    case StockLevel::AboveUpper:
        return QStringLiteral("above");
    case StockLevel::BelowLower:
        return QStringLiteral("below");
    case StockLevel::Normal:
        break;
    }
    return QStringLiteral("normal");
}

int runStock(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Only this good."), QStringLiteral("NAME")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Prints the stock of every good (or one) as JSON: the warehouse quantity "
                                         "and that of every bar counter (null where it has no stock row), the "
                                         "limits and whether the warehouse is above or below them.")))
        return kExitUsage;
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // An empty --goods means every good. A name that is given must exist, or the command stops
        // with a usage error.
        const QString goods = parser.value(QStringLiteral("goods")).trimmed();
        if (!goods.isEmpty() && !goodsKnown(*db, goods))
            return kExitUsage;
        // Every bar counter gets a key in each good's "bars" object, with null where the good has
        // no stock row there. For example, bars A and B with stock {A: 5, C: 2} give {A: 5, B:
        // null, C: 2}.
        const QStringList bars = barCounters(*db);
        QJsonArray out;
        for (const GoodsStock &g : stockOverview(*db, goods)) {
            QJsonObject barsJson;
            for (const QString &bar : bars)
                barsJson.insert(bar, g.bars.contains(bar) ? QJsonValue(g.bars.value(bar)) : QJsonValue());
            // Stock rows of a bar missing from barCounters are still shown, so no quantity is
            // dropped from the output.
            for (auto it = g.bars.begin(); it != g.bars.end(); ++it) {
                if (!barsJson.contains(it.key()))
                    barsJson.insert(it.key(), it.value());
            }
            QJsonObject o{{QStringLiteral("goods"), g.goods},
                          {QStringLiteral("warehouse"), g.warehouse ? QJsonValue(*g.warehouse) : QJsonValue()},
                          {QStringLiteral("bars"), barsJson},
                          {QStringLiteral("upperLimit"), g.upper},
                          {QStringLiteral("lowerLimit"), g.lower}};
            if (g.warehouse)
                o.insert(QStringLiteral("level"), levelText(stockLevel(*g.warehouse, g.upper, g.lower)));
            out.append(o);
        }
        printJson(out);
    } catch (const DbError &e) {
        return failed(QStringLiteral("database error: %1").arg(e.message()));
    }
    return kExitOk;
}

// One waiting entry as JSON. runIssue reuses this object and adds the slip to it.
QJsonObject pendingJson(const PendingIssue &p)
{
    return {{QStringLiteral("kind"), issueKindText(p.kind)},
            {QStringLiteral("number"), p.number},
            {QStringLiteral("table"), p.table},
            {QStringLiteral("receiver"), p.receiver},
            {QStringLiteral("count"), p.count},
            {QStringLiteral("goods"), p.goodsText}};
}

// The waiting entries of one bar are either listed or issued: all of them, or only those of one
// play record or one receipt.
int runIssue(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("play"), QStringLiteral("Issue what is waiting for this play record."),
                      QStringLiteral("P_ID")});
    parser.addOption({QStringLiteral("receipt"), QStringLiteral("Issue what is waiting for this take-away receipt."),
                      QStringLiteral("NO")});
    parser.addOption({QStringLiteral("all"), QStringLiteral("Issue every waiting entry of the bar (一次性出库).")});
    parser.addOption({QStringLiteral("pending"), QStringLiteral("Only list the bar's waiting entries.")});
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Issuing bar counter (default: the only one)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Issue at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Issues goods sold at a station without stock of its own: each waiting "
                                         "entry (play record or receipt and commission person) to its commission "
                                         "person, with the issue slip; prints the issued entries as JSON.")))
        return kExitUsage;
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }
    const QString play = parser.value(QStringLiteral("play")).trimmed();
    const QString receipt = parser.value(QStringLiteral("receipt")).trimmed();
    const bool all = parser.isSet(QStringLiteral("all"));
    const bool pendingOnly = parser.isSet(QStringLiteral("pending"));
    // Exactly one selector must be given. For example, both --all and --pending, or none of the
    // four, is a usage error.
    if (int(!play.isEmpty()) + int(!receipt.isEmpty()) + int(all) + int(pendingOnly) != 1) {
        printError(QStringLiteral("say one of --play, --receipt, --all or --pending"));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        QString bar;
        if (!barOption(*db, parser, &bar))
            return kExitUsage;
        // The waiting list is read once, and the loop below issues from that snapshot.
        const std::vector<PendingIssue> pending = pendingIssues(*db, bar);
        if (pendingOnly) {
            QJsonArray out;
            for (const PendingIssue &p : pending)
                out.append(pendingJson(p));
            printJson(out);
            return kExitOk;
        }
        QString operatorName;
        if (!operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        // A play record or receipt number is first checked against its own table. An unknown
        // number is then a usage error, distinct from a known one with nothing waiting.
        if (!play.isEmpty() &&
            !db->scalar(QStringLiteral("SELECT 1 FROM PlayRecord WHERE P_ID = :v1"), {play}).isValid()) {
            printError(QStringLiteral("no play record %1").arg(play));
            return kExitUsage;
        }
        if (!receipt.isEmpty() &&
            !db->scalar(QStringLiteral("SELECT 1 FROM OutSaleRecord WHERE OS_ID = :v1"), {receipt}).isValid()) {
            printError(QStringLiteral("no take-away receipt %1").arg(receipt));
            return kExitUsage;
        }
        CommandClock commandClock(at);
        QJsonArray out;
        // --play keeps only table entries with that number and --receipt keeps only take-away
        // entries with that number. --all keeps every entry.
        for (const PendingIssue &p : pending) {
            if ((!play.isEmpty() && (p.kind != IssueKind::Table || p.number != play)) ||
                (!receipt.isEmpty() && (p.kind != IssueKind::TakeAway || p.number != receipt)))
                continue;
            // The slip is built for the entry's own kind, number, table and receiver at the chosen
            // bar. Its total replaces the entry's count in the output.
            const IssueSlip slip = buildIssueSlip(*db, p.kind, p.number, p.table, bar, p.receiver);
            const IssueOutcome done = issueGoods(*db, commandClock.clock(), slip, operatorName, true);
            // When one issue fails, the entries issued before it are printed first and the error
            // follows. The output therefore reports the ones already done.
            if (!done.ok()) {
                if (!out.isEmpty())
                    printJson(out);
                return failed(done.message);
            }
            QJsonObject o = pendingJson(p);
            o.insert(QStringLiteral("count"), slip.total);
            o.insert(QStringLiteral("slip"), slip.text);
            out.append(o);
        }
        // Nothing matched, for example a known play record with nothing waiting at this bar, so
        // the command ends as a failure with no JSON.
        if (out.isEmpty())
            return failed(QStringLiteral("nothing is waiting to be issued at %1").arg(bar));
        printJson(out);
    } catch (const DbError &e) {
        return failed(QStringLiteral("database error: %1").arg(e.message()));
    }
    return kExitOk;
}

// Station and table are written only for table returns. Take-away returns carry their receipt in
// "number".
QJsonObject returnJson(const WaitingReturn &r, IssueKind kind)
{
    QJsonObject o{{QStringLiteral("id"), r.id},       {QStringLiteral("kind"), issueKindText(kind)},
                  {QStringLiteral("number"), r.number}, {QStringLiteral("goods"), r.goods},
                  {QStringLiteral("count"), r.count}, {QStringLiteral("time"), r.time}};
    if (kind == IssueKind::Table) {
        o.insert(QStringLiteral("station"), r.station);
        o.insert(QStringLiteral("table"), r.table);
    }
    return o;
}

// "list" prints every waiting return of both kinds. "put-back" returns named records of one kind
// and one station and table, or of one receipt, to a bar's stock.
int runReturns(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("list|put-back"), QStringLiteral("What to do."));
    parser.addOption({QStringLiteral("table-return"),
                      QStringLiteral("A table return to put back (repeat; all of one station and table)."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("takeaway-return"),
                      QStringLiteral("A take-away return to put back (repeat; all of one receipt)."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar counter taking the goods (default: the only one)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Record at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Lists the returned goods waiting to go back into bar stock, or puts the "
                                         "given ones back; prints JSON."),
                          1))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional argument is accepted, and anything else leaves the action empty,
    // which is refused just below.
    const QString action = positional.size() == 1 ? positional.constFirst() : QString();
    if (action != QLatin1String("list") && action != QLatin1String("put-back")) {
        printError(QStringLiteral("say list or put-back"));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    PutBackRequest request;
    if (action == QLatin1String("put-back")) {
        const QStringList tableIds = parser.values(QStringLiteral("table-return"));
        const QStringList takeAwayIds = parser.values(QStringLiteral("takeaway-return"));
        // Exactly one of the two options may be given. Both empty, or both given, is a usage
        // error.
        if (tableIds.isEmpty() == takeAwayIds.isEmpty()) {
            printError(QStringLiteral("say --table-return or --takeaway-return (not both)"));
            return kExitUsage;
        }
        request.kind = tableIds.isEmpty() ? IssueKind::TakeAway : IssueKind::Table;
        // Each id must be a whole number above 0, and repeats are dropped while keeping the first
        // order. For example, "3 5 3" gives [3, 5].
        for (const QString &text : tableIds.isEmpty() ? takeAwayIds : tableIds) {
            bool ok = false;
            const qint64 id = text.trimmed().toLongLong(&ok);
            if (!ok || id <= 0) {
                printError(QStringLiteral("a return is named by its number, not \"%1\"").arg(text));
                return kExitUsage;
            }
            if (!request.ids.contains(id))
                request.ids << id;
        }
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // Listing needs neither a bar nor an operator, so those are resolved only for put-back.
        if (action == QLatin1String("list")) {
            QJsonArray out;
            for (const WaitingReturn &r : waitingTableReturns(*db))
                out.append(returnJson(r, IssueKind::Table));
            for (const WaitingReturn &r : waitingTakeAwayReturns(*db))
                out.append(returnJson(r, IssueKind::TakeAway));
            printJson(out);
            return kExitOk;
        }
        if (!barOption(*db, parser, &request.bar) || !operatorOption(*db, parser, &request.operatorName))
            return kExitUsage;
        // The station and table (or receipt) are those of the records named.
        const bool table = request.kind == IssueKind::Table;
        // Only the waiting list of the chosen kind is read, so an id of the other kind is reported
        // as not waiting.
        const std::vector<WaitingReturn> waiting = table ? waitingTableReturns(*db) : waitingTakeAwayReturns(*db);
        QJsonArray out;
        for (qint64 id : request.ids) {
            const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingReturn &w) {
                return w.id == id;
            });
            if (it == waiting.end()) {
                printError(QStringLiteral("no return %1 is waiting to go back into stock").arg(id));
                return kExitUsage;
            }
            // The first id sets the station and table (or the receipt), and every later id must
            // match them. For example, returns 3 and 5 on different tables fail at 5, before
            // anything is put back.
            if (table && ((!request.station.isEmpty() && it->station != request.station) ||
                          (!request.table.isEmpty() && it->table != request.table))) {
                printError(QStringLiteral("the table returns must be of one station and table"));
                return kExitUsage;
            }
            if (!table && !request.receipt.isEmpty() && it->number != request.receipt) {
                printError(QStringLiteral("the take-away returns must be of one receipt"));
                return kExitUsage;
            }
            // Station and table are copied for take-away returns as well, although only the
            // receipt is compared for them.
            request.station = it->station;
            request.table = it->table;
            if (!table)
                request.receipt = it->number;
            out.append(returnJson(*it, request.kind));
        }
        // Every id has been checked against the waiting list before this point, so the request is
        // marked confirmed.
        request.confirmed = true;
        CommandClock commandClock(at);
        const GoodsOutcome done = putBackReturns(*db, commandClock.clock(), request);
        if (!done.ok())
            return failed(done.message);
        // The output is printed only after putBackReturns succeeds, and it shows the records as
        // they were listed before the put-back.
        printJson(out);
    } catch (const DbError &e) {
        return failed(QStringLiteral("database error: %1").arg(e.message()));
    }
    return kExitOk;
}

} // namespace

// Registers the five stock commands under the names shown, each with its one-line help text.
LANVIRA_CLI_COMMAND(stockin, "stock-in", QStringLiteral("receive goods into stock, delete or list stock-in records"),
                    runStockIn)
LANVIRA_CLI_COMMAND(transfer, "transfer", QStringLiteral("move goods from the warehouse to a bar counter"),
                    runTransfer)
LANVIRA_CLI_COMMAND(stock, "stock", QStringLiteral("stock of the warehouse and every bar counter (JSON)"), runStock)
LANVIRA_CLI_COMMAND(issue, "issue", QStringLiteral("issue goods waiting at a bar counter (JSON with the slips)"),
                    runIssue)
LANVIRA_CLI_COMMAND(returns, "returns", QStringLiteral("list or put back returned goods waiting for bar stock"),
                    runReturns)

} // namespace lanvira::cli
