// lanvira-admin recharge: puts a paid amount and a gift on a member card over the recharge
// service of the recharge window, and prints the card afterwards with the recharge as JSON.
#include "cli.h"
#include "goodsoptions.h"
#include "memberjson.h"
#include "memberoptions.h"

#include "common/session.h"
#include "data/parameters.h"
#include "members/recharge.h"

namespace lanvira::cli {
namespace {

// Reads the card, the amounts and the moment, then opens the database and confirms that the card
// and the operator exist. It settles decimals and venue, obtains every authorisation the request
// needs, runs the recharge, and prints the card summary with a "recharge" object. Usage problems
// return kExitUsage; a refused authorisation, a failed recharge or a database error returns
// kExitFailed.
int runRecharge(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("card"), QStringLiteral("Card number (M_id)."), QStringLiteral("CARD")});
    parser.addOption({QStringLiteral("amount"), QStringLiteral("Amount paid; negative: a correction (平账)."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("gift"), QStringLiteral("Gift amount (赠送金额)."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("extra-points"), QStringLiteral("Extra points given (额外赠送积分)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Memo (default 无)."), QStringLiteral("TEXT")});
    goodsopt::addOperatorOption(parser);
    memberopt::addAuthoriserOptions(parser);
    parser.addOption({QStringLiteral("at"), QStringLiteral("Time of the recharge (default now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Recharges a member card: the amount paid and a gift go on the balance, the "
                                         "class gives points for the amount. A gift or extra points need 赠送充值, "
                                         "any negative value 平账 from a supervisor when the operator's role asks "
                                         "for it. Prints the card afterwards and the recharge as JSON.")))
        return kExitUsage;
    QString card;
    if (!requiredOption(parser, QStringLiteral("card"), &card))
        return kExitUsage;
    // Only --amount is required; --gift, --extra-points and --memo may be left out.
    if (!parser.isSet(QStringLiteral("amount"))) {
        printError(QStringLiteral("--amount is required"));
        return kExitUsage;
    }
    RechargeRequest r;
    r.card = card;
    r.memo = parser.value(QStringLiteral("memo"));
    // The three numeric options are parsed in order and the first failure stops the command with a
    // usage error, before the database is opened.
    if (!goodsopt::moneyOption(parser, QStringLiteral("amount"), &r.amount, true) ||
        !goodsopt::moneyOption(parser, QStringLiteral("gift"), &r.gift, true) ||
        !goodsopt::numberOption(parser, QStringLiteral("extra-points"), &r.extraPoints, true))
        return kExitUsage;
    // This stays invalid unless --at is given, and CommandClock is built from it below.
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // The card is checked before the operator, so an unknown card is reported even when the
        // operator option is also wrong.
        if (!memberRecord(*db, card)) {
            printError(QStringLiteral("no member card %1").arg(card));
            return kExitUsage;
        }
        if (!goodsopt::operatorOption(*db, parser, &r.operatorName))
            return kExitUsage;
        // One clock serves both the authorisation checks and the recharge, so both see the same
        // moment.
        const goodsopt::CommandClock commandClock(at);
        const Clock &clock = commandClock.clock();
        bool ok = false;
        // A parameter that is not an integer falls back to 2 decimals; unlike the price command,
        // there is no range check here.
        const int decimals =
            parameterOrDefault(*db, r.operatorName, param::MoneyDecimals, QStringLiteral("2")).trimmed().toInt(&ok);
        r.moneyDecimals = ok ? decimals : 2;
        r.venue = readVenue(*db);
        // rechargeAuthorisations lists the kinds this request needs, for example a gift or a
        // negative value. Each kind must pass memberopt::authorised, or the command stops with
        // kExitFailed before anything is recharged. A granted GiftRecharge sets giftAuthorised,
        // and any other kind sets correctionAuthorised.
        for (const AuthKind kind : rechargeAuthorisations(r)) {
            if (!memberopt::authorised(*db, clock, parser, r.operatorName, kRechargeModule, kind))
                return kExitFailed;
            (kind == AuthKind::GiftRecharge ? r.giftAuthorised : r.correctionAuthorised) = true;
        }
        // The recharge runs only after every required flag is set; its failure message is printed
        // as it stands.
        const RechargeOutcome out = recharge(*db, clock, r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The card summary is read after the recharge, so it already shows the new balance and
        // points. The amount and gift are echoed rounded to the same decimals the recharge used,
        // and the record id is sent as a string.
        QJsonObject json = cardSummaryJson(*db, card);
        json.insert(QStringLiteral("recharge"),
                    QJsonObject{{QStringLiteral("id"), QString::number(out.recordId)},
                                {QStringLiteral("amount"), roundMoney(r.amount, r.moneyDecimals)},
                                {QStringLiteral("gift"), roundMoney(r.gift, r.moneyDecimals)},
                                {QStringLiteral("balanceBefore"), out.figures.balanceBefore},
                                {QStringLiteral("balanceAfter"), out.figures.balanceAfter},
                                {QStringLiteral("pointsBefore"), out.figures.pointsBefore},
                                {QStringLiteral("pointsGiven"), out.figures.pointsGiven},
                                {QStringLiteral("extraPoints"), r.extraPoints},
                                {QStringLiteral("pointsAfter"), out.figures.pointsAfter},
                                {QStringLiteral("receipt"), out.receipt}});
        memberopt::printJson(json);
        return kExitOk;
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace
} // namespace lanvira::cli

// Registered outside the namespace, so the handler is named with its full qualification.
LANVIRA_CLI_COMMAND(recharge, "recharge", QStringLiteral("recharge a member card, with a gift (JSON of the card)"),
                    lanvira::cli::runRecharge)
