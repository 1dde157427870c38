// lanvira-admin checkout: checks a table out as the checkout window does and prints the
// settled play record (and its receipt) as JSON.
#include "cli.h"

#include "access/authorise.h"
#include "billing/tariffloader.h"
#include "checkout/admission.h"
#include "checkout/announcer.h"
#include "checkout/checkout.h"
#include "checkout/playsummary.h"
#include "common/clock.h"
#include "common/money.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "tables/boardentry.h"

#include <QJsonDocument>

namespace lanvira::cli {
namespace {

// A money option through the one money parser: none when absent; false (printed) when bad.
bool parseAmount(const QCommandLineParser &parser, const QString &name, const MoneyRules &rules,
                 std::optional<double> *out)
{
    // When the option is absent, the result is true and *out is left untouched, so the caller's
    // optional stays empty. A bad value prints its error and returns false.
    if (!parser.isSet(name))
        return true;
    const ParsedMoney parsed = parseMoney(parser.value(name), rules);
    if (!parsed.ok()) {
        // The message names the option, the raw text and the reason, e.g. `--cash "abc": `
        // followed by the money parser's message.
        printError(QStringLiteral("--%1 \"%2\": %3").arg(name, parser.value(name), moneyErrorMessage(parsed.error, rules)));
        return false;
    }
    *out = parsed.value;
    return true;
}

// Order of steps: options and moment, table and operator, amounts, board and admission refusals,
// plan, bill, payment split, then the checkout with its questions, and the JSON.
int runCheckout(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("table"), QStringLiteral("Table name (T_Name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Cashier (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("cash"),
                      QStringLiteral("Cash received (default: the amount the window would suggest)."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("card-amount"),
                      QStringLiteral("Card deduction; typed only in 特殊结账, otherwise it must equal the one "
                                     "worked out."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("Member card password (bills with a card)."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("voucher"), QStringLiteral("Voucher amount."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("plan"),
                      QStringLiteral("Charge plan, 无, 免单结账 or 特殊结账 (default: the record's plan)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Memo (required by 免单结账 and 特殊结账)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("authoriser"),
                      QStringLiteral("Supervisor who authorises 免单结账 or 特殊结账 when the role needs one."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("authoriser-password"), QStringLiteral("The supervisor's authorisation password."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar whose stock holds the vouchers (default: the first)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("station"),
                      QStringLiteral("The cashier's station, for the guard on tables opened by others (default: the bar)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Check out at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Checks a table out as the front desk does (the bill with merged and moved "
                                         "tables, the payment checks, lamp off per the operator's settings, one "
                                         "transaction, the receipt) and prints the settled play record as one JSON "
                                         "object.")))
        return kExitUsage;
    QString table;
    if (!requiredOption(parser, QStringLiteral("table"), &table))
        return kExitUsage;
    QDateTime at;
    // An invalid moment means --at was not given; the clock below then falls back to now.
    if (!momentOption(parser, &at))
        return kExitUsage;
    // Only a moment given explicitly is checked for sanity.
    if (at.isValid() && !isSaneMoment(at)) {
        printError(insaneMomentMessage(at));
        return kExitUsage;
    }

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (db->scalar(QStringLiteral("SELECT count(*) FROM TableInf WHERE T_Name = :v1"), {table}).toInt() == 0) {
            printError(QStringLiteral("no table named %1").arg(table));
            return kExitUsage;
        }
        const QString operatorName = parser.value(QStringLiteral("operator"));
        // An empty role result, whether the user is missing or has no role, is reported as no such
        // operator.
        const QString role =
            db->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toString();
        if (role.isEmpty()) {
            printError(QStringLiteral("no operator named %1").arg(operatorName));
            return kExitUsage;
        }
        // Amounts as the operator's checkout window takes them: the vouchers in whole units.
        MoneyRules moneyRules;
        // Decimals come from the operator's checkout settings; vouchers use the same rules with
        // zero decimals.
        moneyRules.decimals = readCheckoutSettings(*db, operatorName).decimals;
        MoneyRules voucherRules = moneyRules;
        voucherRules.decimals = 0;
        std::optional<double> cash;
        std::optional<double> cardAmount;
        std::optional<double> voucher;
        // The || chain stops at the first bad amount, so only one error is printed.
        if (!parseAmount(parser, QStringLiteral("cash"), moneyRules, &cash) ||
            !parseAmount(parser, QStringLiteral("card-amount"), moneyRules, &cardAmount) ||
            !parseAmount(parser, QStringLiteral("voucher"), voucherRules, &voucher))
            return kExitUsage;

        // Without --bar, the bar whose name sorts first in BarCounter is used.
        const QString bar =
            parser.isSet(QStringLiteral("bar"))
                ? parser.value(QStringLiteral("bar"))
                : db->scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
        // The station defaults to the bar. The rule on operating other stations' tables defaults
        // to 是 when the operator has no parameter for it.
        const BoardOperator who{
            operatorName,
            db->scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = :v1"), {role}).toString(),
            parser.isSet(QStringLiteral("station")) ? parser.value(QStringLiteral("station")) : bar,
            parameterOrDefault(*db, operatorName, param::OperateOthersTables, QStringLiteral("是"))};
        // The refusals of the named 结账 command; a per-round table goes on, as the rounds
        // dialog's 结账 button does.
        const BoardEntryOutcome entry = checkoutCommandFor(*db, table, who);
        // Only Refused stops the command here; any other entry proceeds to admission.
        if (entry.entry == BoardEntry::Refused) {
            printError(entry.message);
            return kExitFailed;
        }
        const CheckoutAdmission admitted = admitCheckout(*db, table, who);
        if (!admitted.ok) {
            printError(admitted.message);
            return kExitFailed;
        }
        // The play record checked out from here on is the one chosen by admission, not looked up
        // again by table name.
        const QString playId = admitted.playId;

        SystemClock systemClock;
        // Every later clock.now() returns this same moment, whether --at or the time of this line.
        FixedClock fixedClock(at.isValid() ? at : systemClock.now());
        const Clock &clock = fixedClock; // the checkout time is fixed once, as the window fixes it

        const QString recordPlan =
            db->scalar(QStringLiteral("SELECT P_DisCountType FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
        const QString planText =
            parser.isSet(QStringLiteral("plan")) ? parser.value(QStringLiteral("plan")).trimmed() : recordPlan;
        const QString tableClass =
            db->scalar(QStringLiteral("SELECT P_TCName FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
        const QString memberClass =
            db->scalar(QStringLiteral("SELECT M_Class FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
        // An explicit --plan must be one of this table class's and member class's choices; the
        // error lists them all.
        if (parser.isSet(QStringLiteral("plan")) && !checkoutPlanChoices(*db, tableClass, memberClass).contains(planText)) {
            printError(QStringLiteral("%1 is not a plan of this table: %2")
                           .arg(planText, checkoutPlanChoices(*db, tableClass, memberClass).join(QStringLiteral(", "))));
            return kExitUsage;
        }
        // The overrides settle the fees priced with the plan chosen before them.
        const bool isOverride = checkoutModeForPlan(planText) != CheckoutMode::Ordinary;
        const auto tariff = loadTariff(*db);
        const CheckoutBill bill =
            prepareBill(*db, *tariff, playId, isOverride ? recordPlan : planText, clock.now(), operatorName);
        if (!bill.ok) {
            printError(bill.error);
            return kExitFailed;
        }

        CheckoutRequest r;
        // The request holds a pointer to bill, which lives to the end of the try block and so
        // outlasts checkoutAndWait.
        r.bill = &bill;
        r.planText = planText;
        r.memo = parser.value(QStringLiteral("memo"));
        r.cardPassword = parser.value(QStringLiteral("password"));
        r.voucher = voucher.value_or(0);
        r.operatorName = operatorName;
        r.operatorRole = role;
        r.operatorBar = bar;
        r.operatorStation = who.cashBar;
        r.venue = readVenue(*db);

        auto lamps = LampSwitch::withDevices(*db, clock);
        CheckoutService service(*db, clock, lamps.get());
        service.setAnnouncerProgram(announcerProgramFor(*db, operatorName));

        // Without --cash the cashier accepts what the window suggests.
        const PaymentSplit suggested = service.splitFor(r, bill.card.balance);
        // Without --cash, the cash received is the suggested amount.
        r.cashReceived = cash ? cash : std::optional<double>(suggested.cashReceived);
        // Outside 特殊结账, --card-amount must equal the suggestion exactly and changes nothing.
        // Example: with 80 suggested, 80 passes and 75 is a usage error.
        if (cardAmount) {
            if (checkoutModeForPlan(planText) == CheckoutMode::Special) {
                r.cardDeduction = cardAmount;
            } else if (*cardAmount != suggested.cardDeduction) {
                printError(QStringLiteral("the card pays %1 of this bill; --card-amount can differ only with 特殊结账")
                               .arg(suggested.cardDeduction));
                return kExitUsage;
            }
        }

        QString refusal;
        CheckoutQuestions questions;
        // Every confirmation the checkout asks for is answered yes.
        questions.confirm = [](const QString &) { return true; };
        // Checks the role first. If authorisation is needed, a missing authoriser or a failed
        // check records a refusal and answers no; a passed check is logged with both names before
        // answering yes.
        questions.authorise = [&](AuthKind kind) {
            if (!authorisationRequired(*db, role, QString(), kind))
                return true;
            const QString authoriser = parser.value(QStringLiteral("authoriser"));
            if (authoriser.isEmpty()) {
                refusal = QStringLiteral("%1 needs a supervisor's authorisation: give --authoriser and "
                                         "--authoriser-password")
                              .arg(authActionWord(kind));
                return false;
            }
            const AuthCheck check =
                checkAuthoriser(*db, QString(), kind, authoriser, parser.value(QStringLiteral("authoriser-password")));
            if (!check.ok) {
                refusal = check.message;
                return false;
            }
            logAuthorisedAction(*db, clock, operatorName, authoriser, kind);
            return true;
        };
        const CheckoutOutcome out = service.checkoutAndWait(r, questions);
        if (!out.ok) {
            // An empty outcome message means the checkout stopped at an authorisation, so the
            // refusal text recorded above is printed instead.
            printError(out.message.isEmpty() ? refusal : out.message);
            return kExitFailed;
        }
        QJsonObject json = playRecordSummary(*db, playId);
        json.insert(QStringLiteral("cashReceived"), out.result.split.cashReceived);
        json.insert(QStringLiteral("deposit"), out.result.split.deposit);
        json.insert(QStringLiteral("voucher"), out.result.split.voucher);
        // The balances and points are added only for bills paid with a member card.
        if (bill.hasCard()) {
            json.insert(QStringLiteral("balanceBefore"), out.result.balanceBefore);
            json.insert(QStringLiteral("balanceAfter"), out.result.balanceAfter);
            json.insert(QStringLiteral("pointsAdded"), out.result.pointsAdded);
        }
        json.insert(QStringLiteral("receipt"), out.result.receipt);
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        // Database errors from any step in the try end with kExitFailed and the error's message.
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers the command as "checkout" with its one-line help text.
LANVIRA_CLI_COMMAND(checkout, "checkout", QStringLiteral("check a table out (JSON of the settled play record)"),
                    runCheckout)

} // namespace lanvira::cli
