// lanvira-admin takeaway and takeaway-return: a take-away receipt sold for cash or from a
// member card, and the return of goods from a receipt, over the take-away services.
#include "cli.h"
#include "tableoperator.h"

#include "access/authorise.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "takeaway/takeaway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace lanvira::cli {
namespace {

// The operator seen as a seller: his id and role, the place the take-away services book against,
// and the two money rules read from his parameters.
struct Seller {
    QString name;
    QString id;
    QString role;
    QString bar;     // the first bar counter
    QString station; // its first cashier station, else the bar itself
    // The number of digits in money amounts, kept within 0..4 and falling back to 2.
    int decimals = 2;
    // Whether a line may sell more than the bar holds. It comes from the operator's
    // zero-stock-sale parameter, which defaults to no.
    bool zeroStockAllowed = false;
};

// The operator with the place the desk would give him; prints why not.
std::optional<Seller> lookUpSeller(Db &db, const QString &name)
{
    Seller s;
    s.name = name;
    // The id and role come from a single SysUser row; when there is no row the function prints the
    // error and returns nothing.
    Query q = db.exec(QStringLiteral("SELECT SU_ID, SR_NAME FROM SysUser WHERE SU_Name = :v1"), {name});
    if (!q.next()) {
        printError(QStringLiteral("no operator named %1").arg(name));
        return std::nullopt;
    }
    s.id = q.text(0);
    s.role = q.text(1);
    // scalar takes the first row of the ordered query, so the bar is the counter whose name sorts
    // first. With no counters the result is empty and nothing can be sold.
    s.bar = db.scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
    if (s.bar.isEmpty()) {
        printError(QStringLiteral("there is no bar counter"));
        return std::nullopt;
    }
    // In the same way, the station is the name-first cashier station of that bar. A bar without
    // stations uses its own name as the station.
    s.station = db.scalar(QStringLiteral("SELECT cb_name FROM CashBar WHERE bc_name = :v1 ORDER BY cb_name"), {s.bar})
                    .toString();
    if (s.station.isEmpty())
        s.station = s.bar;
    bool ok = false;
    // The decimals parameter is read as text, and a non-number or a value outside 0..4 falls back
    // to 2. For example, "6" gives 2 and " 3 " gives 3.
    const int d = parameterOrDefault(db, name, param::MoneyDecimals, QStringLiteral("2")).trimmed().toInt(&ok);
    s.decimals = ok && d >= 0 && d <= 4 ? d : 2;
    s.zeroStockAllowed = isYes(parameterOrDefault(db, name, param::ZeroStockSale, QStringLiteral("否")));
    return s;
}

// Reads --at into at, which stays invalid when --at is absent so that CommandClock falls back to
// the current time. A given moment that isSaneMoment refuses is printed with the reason and
// rejected.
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

// One requested good and its quantity as parsed from --goods.
struct Wanted {
    QString goods;
    double count = 0;
};

// NAME:COUNT[,NAME:COUNT...]; a count is a positive number (a whole or decimal quantity).
std::optional<std::vector<Wanted>> parseGoods(const QString &text)
{
    std::vector<Wanted> out;
    // Empty items between commas are skipped, so "Tea:1,,Cake:2" gives two entries.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The last colon splits the name from the count, so a name may hold colons: "A:B:2" is
        // good "A:B" with count 2. A missing colon, or a colon at position 0 with no name before
        // it, is rejected.
        const int colon = item.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0) {
            printError(QStringLiteral("--goods: \"%1\" is not NAME:COUNT").arg(item));
            return std::nullopt;
        }
        bool ok = false;
        const double count = item.mid(colon + 1).trimmed().toDouble(&ok);
        // The count must parse, be finite and lie above 0 and at most 9999. "Tea:0", "Tea:-1" and
        // "Tea:1e5" are all rejected.
        if (!ok || !std::isfinite(count) || count <= 0 || count > 9999) {
            printError(QStringLiteral("--goods: the count of \"%1\" must be a number from 0 to 9999").arg(item));
            return std::nullopt;
        }
        // Names are trimmed, and a name given twice stays as two separate entries that become two
        // lines.
        out.push_back({item.left(colon).trimmed(), count});
    }
    // A list holding only commas leaves nothing and is rejected.
    if (out.empty()) {
        printError(QStringLiteral("--goods names no goods"));
        return std::nullopt;
    }
    return out;
}

// The commission person of a good when none is chosen: the goods row's person or role.
QString defaultCommissionPerson(Db &db, const QString &goods)
{
    // Without a goods row of that name there is no default person, and the result is empty.
    Query q = db.exec(QStringLiteral("SELECT CM_TC_Employee, CM_TC_Role FROM Consumer WHERE CM_Name = :v1"), {goods});
    if (!q.next())
        return QString();
    // The employee column is tried first, then the role column. A blank value or "无" counts as
    // unset, so an employee of "无" with a role set returns the role.
    for (int i = 0; i < 2; ++i) {
        const QString p = q.text(i).trimmed();
        if (!p.isEmpty() && p != QStringLiteral("无"))
            return p;
    }
    return QString();
}

// Validates the options, then resolves the seller and any cash. It builds one line per requested
// good, priced from the bar's take-away goods and checked by checkTakeAwayLine. It spreads cash
// over the lines, checks the receipt out by cash or card, and prints the rows as stored.
int runTakeAway(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("goods"), QStringLiteral("What is sold: NAME:COUNT[,NAME:COUNT...]."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("card"), QStringLiteral("Member card that pays the receipt."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("card-password"), QStringLiteral("The card's password (\"-\": read a line)."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("cash"), QStringLiteral("Cash received (default: the total)."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("waiter"),
                      QStringLiteral("Commission person of every line (default: the goods row's)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Sell at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Sells goods over the counter as the take-away window does (the line "
                                         "checks, stock taken from the bar, one transaction; a card pays the "
                                         "whole receipt) and prints the receipt as one JSON object.")))
        return kExitUsage;
    QString goodsText;
    if (!requiredOption(parser, QStringLiteral("goods"), &goodsText))
        return kExitUsage;
    const auto wanted = parseGoods(goodsText);
    if (!wanted)
        return kExitUsage;
    const QString card = parser.value(QStringLiteral("card")).trimmed();
    // Card and password must both be given or both be absent. A password without a card, or a card
    // without a password, is a usage error.
    if (card.isEmpty() == parser.isSet(QStringLiteral("card-password"))) {
        printError(QStringLiteral("--card and --card-password go together"));
        return kExitUsage;
    }
    // A card pays the whole receipt, so cash cannot be given alongside it.
    if (!card.isEmpty() && parser.isSet(QStringLiteral("cash"))) {
        printError(QStringLiteral("--cash and --card exclude each other"));
        return kExitUsage;
    }
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto seller = lookUpSeller(*db, parser.value(QStringLiteral("operator")));
        if (!seller)
            return kExitUsage;
        // Cash is parsed with the seller's decimals. When --cash is absent, cash stays empty and
        // the cash booking below is skipped.
        std::optional<double> cash;
        if (parser.isSet(QStringLiteral("cash"))) {
            MoneyRules rules;
            rules.decimals = seller->decimals;
            const ParsedMoney m = parseMoney(parser.value(QStringLiteral("cash")), rules);
            if (!m.ok()) {
                printError(QStringLiteral("--cash: ") + moneyErrorMessage(m.error, rules));
                return kExitUsage;
            }
            cash = m.value;
        }
        // One clock serves the whole sale. With --at, the receipt number, the line checks and the
        // checkout all see the same fixed moment.
        CommandClock clock(at);
        const QDateTime now = clock.now();
        TakeAwaySale sale;
        sale.operatorId = seller->id;
        sale.operatorName = seller->name;
        sale.bar = seller->bar;
        sale.station = seller->station;
        sale.zeroStockAllowed = seller->zeroStockAllowed;
        // The receipt number is derived from the operator id and this moment.
        sale.receipt = takeAwayReceiptNumber(seller->id, now);
        for (const Wanted &w : *wanted) {
            // The search may return several goods for the name, and only an exact name match is
            // taken.
            const std::vector<TakeAwayGoods> found = takeAwayGoods(*db, seller->bar, w.goods);
            const auto good = std::find_if(found.begin(), found.end(),
                                           [&w](const TakeAwayGoods &g) { return g.name == w.goods; });
            LineEntry e;
            e.goods = w.goods;
            e.quantity = w.count;
            // A good without an exact match gets a price and commission of 0 here. For a match, a
            // count of 1.5 at price 12 gives a receivable of 18, rounded to the seller's decimals.
            e.price = good == found.end() ? 0 : good->price;
            const double receivable = roundMoney(e.quantity * e.price, seller->decimals);
            e.received = receivable;
            e.commission = good == found.end() ? 0 : takeAwayCommission(receivable, good->percent, seller->decimals);
            // --waiter sets the same commission person on every line; without it, each good gets
            // its own default.
            e.commissionPerson = parser.isSet(QStringLiteral("waiter")) ? parser.value(QStringLiteral("waiter"))
                                                                        : defaultCommissionPerson(*db, w.goods);
            // A good with no exact match in the bar stops the whole sale before any checkout is
            // attempted.
            if (good == found.end()) {
                printError(takeawaymsg::NotInStock + QStringLiteral(" (") + w.goods + QStringLiteral(")"));
                return kExitFailed;
            }
            // The check returns the line that will be booked; a failure message gets the good's
            // name appended.
            const LineCheck check =
                checkTakeAwayLine(*db, clock, e, seller->bar, seller->zeroStockAllowed, seller->decimals);
            if (!check.ok) {
                printError(check.message + QStringLiteral(" (") + w.goods + QStringLiteral(")"));
                return kExitFailed;
            }
            sale.lines.push_back(check.line);
        }
        // The total is taken over the checked lines, so the amounts the checks produced decide
        // what is owed.
        const double total = takeAwayTotal(sale.lines);
        if (cash) {
            // Cash rounded to two decimals must cover the total, or the sale is refused before
            // checkout.
            if (roundMoney(*cash, 2) < total) {
                printError(takeawaymsg::ReceivedTooLow);
                return kExitFailed;
            }
            // The cash received is booked on the lines as the dialog books it: the change
            // stays with the last line's received amount.
            double rest = *cash;
            // Worked case with receivables 10 and 5 and cash 20: the first line receives 10 and
            // the rest drops to 10. The last line then receives 10 against a receivable of 5, so
            // the change of 5 sits on it.
            for (size_t i = 0; i < sale.lines.size(); ++i) {
                TakeAwayLine &l = sale.lines[i];
                l.received = i + 1 == sale.lines.size() ? roundMoney(rest, 2) : l.receivable;
                rest -= l.receivable;
            }
        }
        TakeAwayOutcome out;
        // Without a card the cash checkout runs; with one, the card checkout runs with the
        // password exactly as given on the command line.
        if (card.isEmpty()) {
            out = checkOutTakeAwayCash(*db, clock, sale);
        } else {
            out = checkOutTakeAwayByCard(*db, clock, sale, card, parser.value(QStringLiteral("card-password")),
                                         true);
        }
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The printed lines are reread from OutSaleRecord for the receipt the checkout reports, in
        // id order. The JSON therefore shows what was stored, not what was requested.
        QJsonArray lines;
        Query q = db->exec(QStringLiteral("SELECT OSR_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_TCR, OS_TCE, "
                                          "OS_State, OS_Barcounter FROM OutSaleRecord WHERE OS_ID = :v1 ORDER BY "
                                          "OSR_ID"),
                           {out.receipt});
        while (q.next())
            lines.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                     {QStringLiteral("goods"), q.text(1)},
                                     {QStringLiteral("count"), q.number(2)},
                                     {QStringLiteral("price"), q.number(3)},
                                     {QStringLiteral("amount"), q.number(4)},
                                     {QStringLiteral("commissionPerson"), q.text(5)},
                                     {QStringLiteral("commission"), q.number(6)},
                                     {QStringLiteral("state"), q.integer(7)},
                                     {QStringLiteral("bar"), q.text(8)}});
        // Change is paid minus total, rounded to two decimals.
        QJsonObject json{{QStringLiteral("receipt"), out.receipt},
                         {QStringLiteral("lines"), lines},
                         {QStringLiteral("total"), out.total},
                         {QStringLiteral("paid"), out.paid},
                         {QStringLiteral("change"), roundMoney(out.paid - out.total, 2)}};
        // The card and its balances are added only when the checkout reports a card.
        if (!out.card.isEmpty()) {
            json.insert(QStringLiteral("card"), out.card);
            json.insert(QStringLiteral("balanceBefore"), out.balanceBefore);
            json.insert(QStringLiteral("balanceAfter"), out.balanceAfter);
        }
        // The receipt text as stored for this receipt, or an empty string when none is returned.
        json.insert(QStringLiteral("receiptText"), storedTakeAwayReceipt(*db, out.receipt, readVenue(*db)).value_or(QString()));
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

// Parses and checks the options and finds the sale line by receipt and goods. It then checks the
// return window, settles authorisation and runs the return. The line is reread afterwards to print
// what remains.
int runTakeAwayReturn(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("receipt"), QStringLiteral("Take-away receipt number."), QStringLiteral("NO")});
    parser.addOption({QStringLiteral("goods"), QStringLiteral("The good returned."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("How many are returned."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("authoriser"),
                      QStringLiteral("Supervisor who authorises the return when the operator's role needs one."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("authoriser-password"), QStringLiteral("The supervisor's authorisation password."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("reason"), QStringLiteral("Reason of the return (default 无原因)."),
                      QStringLiteral("TEXT"), QStringLiteral("无原因")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Return at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Takes goods of a take-away receipt back as the return window does (within "
                                         "4 hours, a supervisor where the role needs one, stock, card and "
                                         "commission follow) and prints the line as one JSON object.")))
        return kExitUsage;
    QString receipt;
    QString goods;
    QString countText;
    if (!requiredOption(parser, QStringLiteral("receipt"), &receipt) ||
        !requiredOption(parser, QStringLiteral("goods"), &goods) ||
        !requiredOption(parser, QStringLiteral("count"), &countText))
        return kExitUsage;
    bool countOk = false;
    const double count = countText.trimmed().toDouble(&countOk);
    // The count must be finite and above 0; unlike --goods, there is no upper bound here.
    if (!countOk || !std::isfinite(count) || count <= 0) {
        printError(QStringLiteral("--count must be a number above 0"));
        return kExitUsage;
    }
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto seller = lookUpSeller(*db, parser.value(QStringLiteral("operator")));
        if (!seller)
            return kExitUsage;
        // Receipt and goods are trimmed for the lookup. When nothing comes back, it is reported as
        // bad usage.
        const auto line = takeAwaySaleLine(*db, receipt.trimmed(), goods.trimmed());
        if (!line) {
            printError(QStringLiteral("receipt %1 has no %2 left to return").arg(receipt, goods));
            return kExitUsage;
        }
        CommandClock clock(at);
        TakeAwayReturnRequest r;
        r.lineId = line->id;
        r.count = count;
        r.reason = parser.value(QStringLiteral("reason"));
        r.operatorName = seller->name;
        r.station = seller->station;
        r.bar = seller->bar;
        r.role = seller->role;
        r.moneyDecimals = seller->decimals;
        // The time window is checked before authorisation, so a late return is refused without any
        // supervisor password being checked.
        if (!returnInTime(line->soldAt, clock.now())) {
            printError(takeawaymsg::TooLate);
            return kExitFailed;
        }
        const QString authoriser = parser.value(QStringLiteral("authoriser"));
        // Whether the role needs a supervisor for this kind of action. When it does, an authoriser
        // is required.
        const bool needed = authorisationRequired(*db, seller->role, QString(), AuthKind::TakeAwayReturn);
        if (needed && authoriser.isEmpty()) {
            printError(QStringLiteral("外卖销售退货 needs a supervisor's authorisation: give --authoriser and "
                                      "--authoriser-password"));
            return kExitFailed;
        }
        // An authoriser who is given is checked even when the role needs none, and a passing check
        // marks the request as authorised.
        if (!authoriser.isEmpty()) {
            const AuthCheck check = checkAuthoriser(*db, QString(), AuthKind::TakeAwayReturn, authoriser,
                                                    parser.value(QStringLiteral("authoriser-password")));
            if (!check.ok) {
                printError(check.message);
                return kExitFailed;
            }
            r.authorised = true;
        }
        const TakeAwayReturnOutcome out = returnTakeAway(*db, clock, r);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The authorised action is logged only after the return has succeeded, so a refused return
        // leaves no log entry.
        if (!authoriser.isEmpty())
            logAuthorisedAction(*db, clock, seller->name, authoriser, AuthKind::TakeAwayReturn);
        // The line is reread by id after the return. When it no longer comes back, the amounts
        // left print as 0 and the person as empty.
        const auto after = takeAwaySaleLine(*db, line->id);
        QJsonObject json{{QStringLiteral("receipt"), line->receipt},
                         {QStringLiteral("goods"), line->goods},
                         {QStringLiteral("returned"), count},
                         {QStringLiteral("refund"), out.refund},
                         {QStringLiteral("backInStock"), out.backInStock},
                         {QStringLiteral("countLeft"), after ? after->count : 0},
                         {QStringLiteral("amountLeft"), after ? after->amount : 0},
                         {QStringLiteral("commissionLeft"), after ? after->commission : 0},
                         {QStringLiteral("commissionPerson"), after ? after->commissionPerson : QString()}};
        // The card comes from the line as read before the return, and the balance from the
        // return's outcome.
        if (!line->card.isEmpty()) {
            json.insert(QStringLiteral("card"), line->card);
            json.insert(QStringLiteral("balanceAfter"), out.balanceAfter);
        }
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

// Either lists the orders waiting at the seller's bar or charges the one named by --receipt,
// printing JSON in both cases.
int runTakeAwayCharge(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("receipt"), QStringLiteral("The ordering-station order to charge."),
                      QStringLiteral("NO")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the orders waiting to be charged instead.")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Charge at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Charges an order entered at an ordering station as the take-away window's "
                                         "second tab does (its goods taken from the bar, then issued by the bar), "
                                         "or lists the orders waiting; JSON out.")))
        return kExitUsage;
    const bool list = parser.isSet(QStringLiteral("list"));
    QString receipt;
    // --receipt is required only when not listing.
    if (!list && !requiredOption(parser, QStringLiteral("receipt"), &receipt))
        return kExitUsage;
    QDateTime at;
    if (!parseMoment(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto seller = lookUpSeller(*db, parser.value(QStringLiteral("operator")));
        if (!seller)
            return kExitUsage;
        // List mode prints a JSON array rather than an object. It still needs a known seller,
        // because the orders are read for the seller's bar.
        if (list) {
            QJsonArray orders;
            for (const StationOrder &o : stationOrders(*db, seller->bar))
                orders.append(QJsonObject{{QStringLiteral("receipt"), o.receipt},
                                          {QStringLiteral("count"), o.count},
                                          {QStringLiteral("amount"), o.amount},
                                          {QStringLiteral("orderedBy"), o.orderedBy},
                                          {QStringLiteral("commissionPerson"), o.commissionPerson}});
            printOut(QString::fromUtf8(QJsonDocument(orders).toJson(QJsonDocument::Compact)));
            return kExitOk;
        }
        CommandClock clock(at);
        // The trimmed receipt is charged against the seller's bar, with the seller's zero-stock
        // rule.
        const ChargeOutcome out =
            chargeStationOrder(*db, clock, receipt.trimmed(), seller->bar, seller->name, seller->zeroStockAllowed);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // Each stock move is printed with the good's stock before and after the charge.
        QJsonArray moves;
        for (const StockMove &m : out.moves)
            moves.append(QJsonObject{{QStringLiteral("goods"), m.goods},
                                     {QStringLiteral("before"), m.before},
                                     {QStringLiteral("after"), m.after}});
        printOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("receipt"), receipt.trimmed()},
                                                             {QStringLiteral("amount"), out.amount},
                                                             {QStringLiteral("stock"), moves},
                                                             {QStringLiteral("message"), out.message}})
                                       .toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace
} // namespace lanvira::cli

// The registrations sit outside the lanvira::cli namespace, so the run functions are named in
// full.
LANVIRA_CLI_COMMAND(takeaway, "takeaway",
                    QStringLiteral("sell goods over the counter for cash or by member card (JSON of the receipt)"),
                    lanvira::cli::runTakeAway)
LANVIRA_CLI_COMMAND(takeawayReturn, "takeaway-return",
                    QStringLiteral("take goods of a take-away receipt back, within 4 hours (JSON of the receipt)"),
                    lanvira::cli::runTakeAwayReturn)
LANVIRA_CLI_COMMAND(takeawayCharge, "takeaway-charge",
                    QStringLiteral("charge an order from an ordering station, or list those waiting (JSON)"),
                    lanvira::cli::runTakeAwayCharge)
