// lanvira-admin member-class: lists, adds, modifies (and renames) or deletes member classes
// over the service of the member class window, and prints them as JSON.
#include "cli.h"
#include "goodsoptions.h"
#include "memberoptions.h"

#include "members/memberclasses.h"

#include <QJsonArray>

namespace lanvira::cli {
namespace {

using namespace memberopt;

// Builds the JSON printed for one member class. The record's scalar fields appear under camelCase
// keys, cardPayable becomes a string array, and each discount row becomes an object {class,
// zeroBalance, withBalance}, in the record's order.
QJsonObject classJson(const MemberClassRecord &r)
{
    QJsonArray discounts;
    for (const CardDiscount &d : r.discounts)
        discounts.append(QJsonObject{{QStringLiteral("class"), d.consumptionClass},
                                     {QStringLiteral("zeroBalance"), d.zeroBalance},
                                     {QStringLiteral("withBalance"), d.withBalance}});
    return {{QStringLiteral("name"), r.name},
            {QStringLiteral("cardPayable"), QJsonArray::fromStringList(r.cardPayable)},
            {QStringLiteral("upgradePoints"), r.upgradePoints},
            {QStringLiteral("changeUnit"), r.changeUnit},
            {QStringLiteral("changePoints"), r.changePoints},
            {QStringLiteral("rechargeUnit"), r.rechargeUnit},
            {QStringLiteral("rechargePoints"), r.rechargePoints},
            {QStringLiteral("zeroBalancePays"), r.zeroBalancePays},
            {QStringLiteral("mustSwipe"), r.mustSwipe},
            {QStringLiteral("autoChangeMinutes"), r.autoChangeMinutes},
            {QStringLiteral("discounts"), discounts}};
}

// Pairs an option name with a pointer to one double member of MemberClassRecord, so applyOptions
// can read every numeric option in a single loop.
struct NumberField {
    const char *option;
    double MemberClassRecord::*field;
};

// The six numeric options and the fields they set. Each name here must also be registered with the
// parser in runMemberClass under the same spelling.
const NumberField kNumbers[] = {{"upgrade-points", &MemberClassRecord::upgradePoints},
                                {"change-unit", &MemberClassRecord::changeUnit},
                                {"change-points", &MemberClassRecord::changePoints},
                                {"recharge-unit", &MemberClassRecord::rechargeUnit},
                                {"recharge-points", &MemberClassRecord::rechargePoints},
                                {"auto-change-minutes", &MemberClassRecord::autoChangeMinutes}};

// Overwrites only the fields whose options were given, so on modify the loaded record keeps every
// other value. It stops at the first option that fails and returns false, and the record may
// already be partly changed by then. The caller then exits with a usage code without saving.
bool applyOptions(const QCommandLineParser &parser, MemberClassRecord *r)
{
    for (const NumberField &f : kNumbers)
        if (!goodsopt::numberOption(parser, QString::fromUtf8(f.option), &(r->*f.field), false))
            return false;
    if (!yesNoOption(parser, QStringLiteral("zero-balance-pays"), &r->zeroBalancePays) ||
        !yesNoOption(parser, QStringLiteral("must-swipe"), &r->mustSwipe))
        return false;
    // A given --payable replaces the whole list instead of adding to it. Repeated values are kept
    // in the order given, each trimmed, and duplicates are not removed.
    if (parser.isSet(QStringLiteral("payable"))) {
        r->cardPayable.clear();
        for (const QString &v : parser.values(QStringLiteral("payable")))
            r->cardPayable << v.trimmed();
    }
    if (parser.isSet(QStringLiteral("discount"))) {
        // Discounts are replaced wholesale as well. On add, the default 1/1 rows for every payable
        // choice are dropped as soon as a single --discount appears, so every class wanted must
        // then be listed.
        r->discounts.clear();
        for (const QString &v : parser.values(QStringLiteral("discount"))) {
            // CLASS=ZERO/WITH
            const int eq = v.lastIndexOf(QLatin1Char('='));
            // Splitting at the last '=' lets a class name contain '=' itself: "A=B=1/0.9" gives
            // class "A=B" and rates "1" and "0.9".
            const QStringList rates = v.mid(eq + 1).split(QLatin1Char('/'));
            bool ok1 = false, ok2 = false;
            CardDiscount d;
            d.consumptionClass = v.left(eq).trimmed();
            // eq > 0 rejects both a missing '=' (eq is -1) and an empty class such as "=1/0.9".
            // With one rate or three, the ok flags stay false and the value is refused below. For
            // "基础消费类=1/0.9", zeroBalance becomes 1 and withBalance becomes 0.9.
            if (eq > 0 && rates.size() == 2) {
                // The C locale fixes '.' as the decimal separator whatever the system locale is,
                // so "0.9" always parses.
                d.zeroBalance = QLocale::c().toDouble(rates[0].trimmed(), &ok1);
                d.withBalance = QLocale::c().toDouble(rates[1].trimmed(), &ok2);
            }
            if (!ok1 || !ok2) {
                printError(QStringLiteral("--discount takes CLASS=ZERO/WITH (e.g. 基础消费类=1/0.9), not \"%1\"").arg(v));
                return false;
            }
            r->discounts.push_back(d);
        }
    }
    return true;
}

// Runs the member-class command. It parses the options, checks the action word, and requires
// --name for every action except list. It then opens the database and either lists the classes or
// resolves the operator, authorises the action and calls the delete or save service.
int runMemberClass(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("list|add|modify|delete"), QStringLiteral("What to do."));
    parser.addOption({QStringLiteral("name"), QStringLiteral("Member class name."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("new-name"), QStringLiteral("Rename the class (modify)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("payable"),
                      QStringLiteral("Consumption class the card may pay for (repeat; on modify replaces them)."),
                      QStringLiteral("CLASS")});
    parser.addOption({QStringLiteral("upgrade-points"), QStringLiteral("Points at which a card rises to the class."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("change-unit"), QStringLiteral("Card payment per points unit (0 = no points)."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("change-points"), QStringLiteral("Points per card payment unit."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("recharge-unit"), QStringLiteral("Recharge per points unit (0 = none)."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("recharge-points"), QStringLiteral("Points per recharge unit."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("zero-balance-pays"), QStringLiteral("是: a card with balance 0 may still pay."),
                      QStringLiteral("是|否")});
    parser.addOption({QStringLiteral("must-swipe"), QStringLiteral("是: cards of the class must be swiped."),
                      QStringLiteral("是|否")});
    parser.addOption({QStringLiteral("auto-change-minutes"),
                      QStringLiteral("Minutes of timed play before it turns into a package (0 = never)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("discount"),
                      QStringLiteral("Card discount of a consumption class when the balance is 0 / is not 0 (repeat; "
                                     "on modify replaces them)."),
                      QStringLiteral("CLASS=ZERO/WITH")});
    goodsopt::addOperatorOption(parser);
    addAuthoriserOptions(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Lists, adds, modifies (only the options given change; --new-name renames "
                                         "the class with its cards, plans, fee modes and discounts) or deletes member "
                                         "classes, and prints them as JSON."),
                          1))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional word is accepted. None, or several, leave action empty, and the check
    // below then refuses it.
    const QString action = positional.size() == 1 ? positional.constFirst() : QString();
    if (action != QLatin1String("list") && action != QLatin1String("add") && action != QLatin1String("modify") &&
        action != QLatin1String("delete")) {
        printError(QStringLiteral("say list, add, modify or delete"));
        return kExitUsage;
    }
    QString name;
    // Only list works without a class name. For modify, this is the class's current name, even
    // when --new-name is given.
    if (action != QLatin1String("list") && !requiredOption(parser, QStringLiteral("name"), &name))
        return kExitUsage;

    // The data folder comes from the parser, and a database that cannot be opened gives a failure
    // exit rather than a usage exit.
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (action == QLatin1String("list")) {
            QJsonArray out;
            // Each listed class is looked up again by name through memberClass, and that lookup is
            // what gets printed.
            for (const MemberClassRecord &r : memberClasses(*db))
                out.append(classJson(*memberClass(*db, r.name)));
            printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
            return kExitOk;
        }
        QString operatorName;
        // The operator is resolved only after the list branch, so listing needs no operator.
        if (!goodsopt::operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        SystemClock clock;
        // On add, the name may already exist. Nothing here refuses it, and whatever happens then
        // is up to saveMemberClass.
        const auto current = memberClass(*db, name);
        if (action != QLatin1String("add") && !current) {
            printError(QStringLiteral("no member class named %1").arg(name));
            return kExitUsage;
        }
        if (action == QLatin1String("delete")) {
            // Authorisation is checked, and logged on success, before the class is deleted.
            if (!authorised(*db, clock, parser, operatorName, kMemberClassModule, AuthKind::Delete))
                return kExitFailed;
            const AdminOutcome out = deleteMemberClass(*db, clock, name, operatorName, true);
            if (!out.ok()) {
                printError(out.message);
                return kExitFailed;
            }
            printJson(QJsonObject{{QStringLiteral("deleted"), name}});
            return kExitOk;
        }
        MemberClassSaveRequest request;
        request.operatorName = operatorName;
        // The request is marked confirmed without asking, because the command has no prompt.
        request.confirmed = true;
        if (action == QLatin1String("modify")) {
            // loadedName carries the old name so the service can find the class when --new-name
            // changes record.name. A non-empty loadedName is also what makes the action count as
            // Modify at the authorisation step.
            request.loadedName = name;
            request.record = *current;
            if (parser.isSet(QStringLiteral("new-name")))
                name = parser.value(QStringLiteral("new-name"));
        } else {
            // Every discount row of the window starts at 1 (no discount).
            for (const QString &c : cardPayableChoices(*db))
                request.record.discounts.push_back({c, 1, 1});
        }
        // For modify, this is the new name when --new-name was given and the loaded name
        // otherwise. For add, it is --name.
        request.record.name = name;
        // Options are applied over the defaults or the loaded record, so only what was given
        // changes. A parse error exits before any authorisation is checked or logged.
        if (!applyOptions(parser, &request.record))
            return kExitUsage;
        // An empty loadedName can only mean add, since modify always sets it.
        const AuthKind kind = request.loadedName.isEmpty() ? AuthKind::Add : AuthKind::Modify;
        if (!authorised(*db, clock, parser, operatorName, kMemberClassModule, kind))
            return kExitFailed;
        // The service receives the fully built record and does its own checks. Its message is
        // printed as it is when it refuses.
        const AdminOutcome out = saveMemberClass(*db, clock, request);
        if (!out.ok()) {
            printError(out.message);
            return kExitFailed;
        }
        // The saved class is looked up again under the trimmed name and printed as stored.
        printJson(classJson(*memberClass(*db, request.record.name.trimmed())));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace
} // namespace lanvira::cli

// Registers runMemberClass as the member-class subcommand, with its one-line summary.
LANVIRA_CLI_COMMAND(memberclass, "member-class", QStringLiteral("list, add, modify or delete member classes (JSON)"),
                    lanvira::cli::runMemberClass)
