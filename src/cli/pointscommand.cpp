// lanvira-admin points: exchanges a card's points for goods with a points price over the
// service of the exchange window, and prints the card afterwards as JSON.
#include "cli.h"
#include "goodsoptions.h"
#include "memberjson.h"
#include "memberoptions.h"

#include "data/parameters.h"
#include "members/pointsexchange.h"

namespace lanvira::cli {
namespace {

// Collects the card, goods, count, password and memo, checks that the card exists, and resolves
// the operator and bar. It runs exchangePoints with the operator's zero-stock setting and prints
// the card as it stands after the exchange, with the exchange's point and stock figures. A refused
// exchange returns kExitFailed, and bad input or an unknown card returns kExitUsage.
int runPoints(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("card"), QStringLiteral("Card number (M_id)."), QStringLiteral("CARD")});
    parser.addOption({QStringLiteral("goods"), QStringLiteral("Goods with a points price."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Pieces (default 1)."), QStringLiteral("N"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("card-password"),
                      QStringLiteral("The card password (\"-\": read it from standard input)."), QStringLiteral("P")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Memo (default 无)."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar whose stock gives the goods (default: the only one)."),
                      QStringLiteral("BAR")});
    goodsopt::addOperatorOption(parser);
    parser.addOption({QStringLiteral("at"), QStringLiteral("Time of the exchange (default now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Exchanges a member card's points for goods that have a points price, "
                                         "taken from the bar's stock. Prints the card afterwards as JSON.")))
        return kExitUsage;
    ExchangeRequest r;
    if (!requiredOption(parser, QStringLiteral("card"), &r.card) ||
        !requiredOption(parser, QStringLiteral("goods"), &r.goods))
        return kExitUsage;
    bool countOk = false;
    r.count = parser.value(QStringLiteral("count")).trimmed().toInt(&countOk);
    // Any whole number of 1 or more is accepted. There is no upper limit here.
    if (!countOk || r.count < 1) {
        printError(QStringLiteral("--count takes a whole number of 1 or more"));
        return kExitUsage;
    }
    // Without --card-password the password is prompted for. An empty optional from the prompt is a
    // usage error, and the option's value is otherwise passed on as given.
    if (!parser.isSet(QStringLiteral("card-password"))) {
        const std::optional<QString> typed = promptSecret(QStringLiteral("会员卡密码："));
        if (!typed) {
            printError(QStringLiteral("--card-password is required"));
            return kExitUsage;
        }
        r.password = *typed;
    } else {
        r.password = parser.value(QStringLiteral("card-password"));
    }
    // Left empty when --memo is absent.
    r.memo = parser.value(QStringLiteral("memo"));
    QDateTime at;
    // With no --at the moment stays invalid. No isSaneMoment check is made on this command.
    if (!momentOption(parser, &at))
        return kExitUsage;

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (!memberRecord(*db, r.card)) {
            printError(QStringLiteral("no member card %1").arg(r.card));
            return kExitUsage;
        }
        // Evaluation stops at the first failure, so the bar is not resolved when the operator
        // option fails.
        if (!goodsopt::operatorOption(*db, parser, &r.operatorName) || !goodsopt::barOption(*db, parser, &r.bar))
            return kExitUsage;
        // Uses the named operator's ZeroStockSale, which is "否" when the operator has none.
        r.zeroStockAllowed = isYes(parameterOrDefault(*db, r.operatorName, param::ZeroStockSale, QStringLiteral("否")));
        // The CommandClock must live until exchangePoints returns, because the exchange uses the
        // clock it provides.
        const goodsopt::CommandClock commandClock(at);
        const ExchangeOutcome out = exchangePoints(*db, commandClock.clock(), r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The card is read after the exchange, so the JSON shows its points after the exchange.
        QJsonObject json = cardSummaryJson(*db, r.card);
        json.insert(QStringLiteral("exchange"), QJsonObject{{QStringLiteral("goods"), r.goods},
                                                            {QStringLiteral("count"), r.count},
                                                            {QStringLiteral("pointsBefore"), out.pointsBefore},
                                                            {QStringLiteral("pointsSpent"), out.pointsSpent},
                                                            {QStringLiteral("pointsAfter"), out.pointsAfter},
                                                            {QStringLiteral("stockAfter"), out.stockAfter}});
        memberopt::printJson(json);
        return kExitOk;
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace
} // namespace lanvira::cli

// The registration sits outside the namespaces, so runPoints is named with its full path.
LANVIRA_CLI_COMMAND(points, "points", QStringLiteral("exchange a member card's points for goods (JSON of the card)"),
                    lanvira::cli::runPoints)
