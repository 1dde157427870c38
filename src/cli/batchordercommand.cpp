// lanvira-admin batch-order: one line of one good in a quantity, as the batch dialog of the
// consumption panel puts it on a running table's bill; JSON of the bill's lines.
#include "cli.h"
#include "orderoptions.h"
#include "tableoperator.h"

#include "orders/orders.h"

namespace lanvira::cli {
namespace {

using namespace orderopt;

// Argument errors (missing options, a bad count, a bad moment) are all caught before the database
// opens; lookups that need the database follow inside the try.
int runBatchOrder(const QStringList &arguments)
{
    QCommandLineParser parser;
    addTableOperatorOptions(parser, QStringLiteral("Order at this moment (default: now)."));
    addBarOptions(parser);
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Good to order (CM_Name; not a bundle)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Quantity, 1 to 50."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("yes"),
                      QStringLiteral("Sell even when the bar holds less than the quantity (where zero-stock sales "
                                     "are allowed).")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Puts one line of a good in a quantity on a running table's bill (stock "
                                         "taken at the bar) and prints the bill's lines as one JSON object.")))
        return kExitUsage;
    QString table;
    QString goods;
    QString countText;
    if (!requiredOption(parser, QStringLiteral("table"), &table) ||
        !requiredOption(parser, QStringLiteral("goods"), &goods) ||
        !requiredOption(parser, QStringLiteral("count"), &countText))
        return kExitUsage;
    bool countOk = false;
    // The count is trimmed, then must be a whole number from 1 to 50: " 7 " is accepted, while
    // "0", "51" and "3.5" are usage errors.
    const int count = countText.trimmed().toInt(&countOk);
    if (!countOk || count < 1 || count > 50) {
        printError(QStringLiteral("--count must be a whole number from 1 to 50"));
        return kExitUsage;
    }
    QDateTime at;
    // Reads the --at moment (defaulting to now, per the option's help), which the CommandClock
    // below uses as the order time.
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto who = lookUpTableOperator(*db, parser);
        // An unknown operator, or a table the operator may not use, is a usage error.
        if (!who)
            return kExitUsage;
        const auto place = placeFrom(*db, parser);
        if (!place)
            return kExitUsage;
        // The good must exist in Consumer by its exact CM_Name; this is checked before looking for
        // the table's open play.
        if (db->scalar(QStringLiteral("SELECT count(*) FROM Consumer WHERE CM_Name = :v1"), {goods}).toInt() == 0) {
            printError(ordermsg::UnknownGoods);
            return kExitUsage;
        }
        // A table with no open play ends with kExitFailed rather than kExitUsage: the arguments
        // were valid, but the table is not running.
        const auto playId = openPlayOf(*db, table);
        if (!playId)
            return kExitFailed;
        BatchOrderRequest r;
        r.order = orderRequestFor(*db, *who, *place, *playId, goods);
        r.count = count;
        // --yes stands for the dialog's confirmation to sell more than the bar holds.
        r.confirmedShort = parser.isSet(QStringLiteral("yes"));
        CommandClock clock(at);
        const BatchOrderOutcome out = batchOrder(*db, clock, r);
        if (!out.ok) {
            // When the outcome carries a question (such as short stock), it is printed with the
            // hint to repeat the command with --yes; otherwise the plain message is printed.
            printError(out.question.isEmpty() ? out.message : out.question + QStringLiteral(" (--yes to sell)"));
            return kExitFailed;
        }
        // Prints the whole bill, with the new line identified by its lineId.
        printBill(*db, *playId, table, out.lineId);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(batchOrder, "batch-order",
                    QStringLiteral("put a good in a quantity on a running table's bill (JSON of the bill's lines)"),
                    runBatchOrder)

} // namespace lanvira::cli
