// lanvira-admin goods and partner: the goods catalogue (goods and bundles) and the business
// partners, over the services the goods windows use.
#include "cli.h"
#include "goodsoptions.h"

#include "goods/goods.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

using namespace goodsopt;

// Turns a record into a JSON object with camelCase keys. The members array is built every time but
// added only for a bundle, so plain goods have no "members" key.
QJsonObject goodsJson(const GoodsRecord &r)
{
    QJsonArray members;
    for (const BundleMember &m : r.members)
        members.append(QJsonObject{{QStringLiteral("name"), m.name}, {QStringLiteral("count"), m.count}});
    QJsonObject o{{QStringLiteral("name"), r.name},
                  {QStringLiteral("shortName"), r.shortName},
                  {QStringLiteral("category"), r.category},
                  {QStringLiteral("unit"), r.unit},
                  {QStringLiteral("origin"), r.origin},
                  {QStringLiteral("supplier"), r.supplier},
                  {QStringLiteral("purchasePrice"), r.purchasePrice},
                  {QStringLiteral("salePrice"), r.salePrice},
                  {QStringLiteral("takeAwayPrice"), r.takeAwayPrice},
                  {QStringLiteral("upperLimit"), r.upperLimit},
                  {QStringLiteral("lowerLimit"), r.lowerLimit},
                  {QStringLiteral("exchangePoints"), r.exchangePoints},
                  {QStringLiteral("memo"), r.memo},
                  {QStringLiteral("commissionPercent"), r.commissionPercent},
                  {QStringLiteral("commissionRole"), r.commissionRole},
                  {QStringLiteral("commissionPerson"), r.commissionPerson},
                  {QStringLiteral("bundle"), r.bundle}};
    if (r.bundle)
        o.insert(QStringLiteral("members"), members);
    return o;
}

// QJsonDocument takes only an array or an object; any other value goes through toObject and prints
// as an empty object.
void printJson(const QJsonValue &v)
{
    printOut(QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
}

// Pairs an option name with a pointer to the GoodsRecord member it sets, so applyOptions handles
// every text option in one loop.
struct TextField {
    const char *option;
    QString GoodsRecord::*field;
};

// mayBeNegative is passed on to the parsing helper, and money chooses moneyOption over
// numberOption.
struct NumberField {
    const char *option;
    double GoodsRecord::*field;
    bool mayBeNegative;
    bool money = false;
};

// The name is not in this table: it comes from --name and runGoods sets it before the options are
// applied.
const TextField kTextFields[] = {
    {"short-name", &GoodsRecord::shortName},   {"category", &GoodsRecord::category},
    {"unit", &GoodsRecord::unit},              {"origin", &GoodsRecord::origin},
    {"supplier", &GoodsRecord::supplier},      {"memo", &GoodsRecord::memo},
    {"commission-role", &GoodsRecord::commissionRole}, {"commission-person", &GoodsRecord::commissionPerson},
};

// Prices and stock limits accept negative values, while points and commission do not; only the
// three prices are parsed as money.
const NumberField kNumberFields[] = {
    {"purchase-price", &GoodsRecord::purchasePrice, true, true}, {"sale-price", &GoodsRecord::salePrice, true, true},
    {"takeaway-price", &GoodsRecord::takeAwayPrice, true, true}, {"upper-limit", &GoodsRecord::upperLimit, true},
    {"lower-limit", &GoodsRecord::lowerLimit, true},       {"points", &GoodsRecord::exchangePoints, false},
    {"commission", &GoodsRecord::commissionPercent, false},
};

// Applies the options given to `r` (options not given leave the field as it is).
bool applyOptions(const QCommandLineParser &parser, GoodsRecord *r)
{
    // Only options given change the record. A given but blank value clears the field, since it is
    // trimmed and then stored.
    for (const TextField &f : kTextFields) {
        const QString name = QString::fromUtf8(f.option);
        if (parser.isSet(name))
            r->*f.field = parser.value(name).trimmed();
    }
    // Stops at the first bad number. Fields already applied stay changed in r, but the caller then
    // returns kExitUsage without saving.
    for (const NumberField &f : kNumberFields) {
        const QString name = QString::fromUtf8(f.option);
        const bool ok = f.money ? moneyOption(parser, name, &(r->*f.field), f.mayBeNegative)
                                : numberOption(parser, name, &(r->*f.field), f.mayBeNegative);
        if (!ok)
            return false;
    }
    // Any --member makes the good a bundle and replaces all its members; without --member, modify
    // keeps the members it read.
    if (parser.isSet(QStringLiteral("member"))) {
        r->bundle = true;
        r->members.clear();
        for (const QString &m : parser.values(QStringLiteral("member"))) {
            // Splits at the last '=', so "A=B=2" is member "A=B" with count 2, and a name with no
            // '=' gets count 1.
            const int eq = m.lastIndexOf(QLatin1Char('='));
            BundleMember member{eq < 0 ? m.trimmed() : m.left(eq).trimmed(), 1};
            if (eq >= 0) {
                bool ok = false;
                // The C locale makes "1.5" always use a dot; "0", "-1", "inf" and "abc" are
                // refused.
                member.count = QLocale::c().toDouble(m.mid(eq + 1).trimmed(), &ok);
                if (!ok || !std::isfinite(member.count) || member.count <= 0) {
                    printError(QStringLiteral("--member takes NAME or NAME=COUNT with a count above 0, not \"%1\"")
                                   .arg(m));
                    return false;
                }
            }
            r->members.push_back(member);
        }
    }
    return true;
}

// One positional word decides the work. list reads without an operator, while delete, add and
// modify need --name and a known operator; each path prints JSON.
int runGoods(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("list|add|modify|delete"), QStringLiteral("What to do."));
    parser.addOption({QStringLiteral("name"), QStringLiteral("Goods or bundle name (add, modify, delete)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("category"), QStringLiteral("Goods category (GoodsClass)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("short-name"),
                      QStringLiteral("Abbreviation (default: worked out from the name)."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("unit"), QStringLiteral("Unit: 盒, 瓶, 支, 盘, 杯, 次, 箱 or any text."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("origin"), QStringLiteral("Place of origin."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("supplier"), QStringLiteral("Supplier (free text)."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("purchase-price"), QStringLiteral("Purchase price."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("sale-price"), QStringLiteral("Price at a table."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("takeaway-price"), QStringLiteral("Take-away price."), QStringLiteral("X")});
    parser.addOption({QStringLiteral("upper-limit"), QStringLiteral("Stock warning upper limit."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("lower-limit"), QStringLiteral("Stock warning lower limit."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("points"), QStringLiteral("Member points to exchange one piece (0 = not "
                                                               "exchangeable)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Remark."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("commission"), QStringLiteral("Commission in percent of the line amount."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("commission-role"), QStringLiteral("Commission role."), QStringLiteral("ROLE")});
    parser.addOption({QStringLiteral("commission-person"), QStringLiteral("Named commission person."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("member"),
                      QStringLiteral("Bundle member with its count per bundle (repeat for each member; makes the "
                                     "good a bundle; on modify replaces the members)."),
                      QStringLiteral("NAME[=COUNT]")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Lists, adds, modifies or deletes goods and bundles (the Goods row and its "
                                         "consumption item) and prints them as JSON. Modify changes only the "
                                         "options given."),
                          1))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    // parseCommandLine already refuses more than one positional. None at all leaves action empty,
    // which fails the check below with the same message as an unknown word.
    const QString action = positional.size() == 1 ? positional.constFirst() : QString();
    if (action != QLatin1String("list") && action != QLatin1String("add") && action != QLatin1String("modify") &&
        action != QLatin1String("delete")) {
        printError(QStringLiteral("say list, add, modify or delete"));
        return kExitUsage;
    }
    QString name;
    // Every action except list needs a non-blank --name.
    if (action != QLatin1String("list") && !requiredOption(parser, QStringLiteral("name"), &name))
        return kExitUsage;

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (action == QLatin1String("list")) {
            QJsonArray out;
            // Bundles are read again by name through goodsRecord; if that finds nothing, the list
            // row is printed instead.
            for (const GoodsRecord &r : goodsList(*db)) {
                const auto full = r.bundle ? goodsRecord(*db, r.name) : std::optional<GoodsRecord>(r);
                out.append(goodsJson(full ? *full : r));
            }
            printJson(out);
            return kExitOk;
        }
        QString operatorName;
        // The operator is checked only for the changing actions, after list has already returned.
        if (!operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        SystemClock clock;
        if (action == QLatin1String("delete")) {
            // Checking here makes an unknown name a usage error with exit 2, instead of a failure
            // from deleteGoods.
            if (!goodsRecord(*db, name)) {
                printError(QStringLiteral("no goods named %1").arg(name));
                return kExitUsage;
            }
            const GoodsOutcome out = deleteGoods(*db, clock, name, operatorName, true);
            if (!out.ok()) {
                printError(out.message);
                return kExitFailed;
            }
            printJson(QJsonObject{{QStringLiteral("deleted"), name}});
            return kExitOk;
        }
        // add starts from a default GoodsRecord, while modify starts from the stored record so
        // that options not given keep their values.
        GoodsSaveRequest request;
        request.modify = action == QLatin1String("modify");
        request.operatorName = operatorName;
        request.confirmed = true;
        if (request.modify) {
            const auto current = goodsRecord(*db, name);
            if (!current) {
                printError(QStringLiteral("no goods named %1").arg(name));
                return kExitUsage;
            }
            request.record = *current;
        }
        // Set after loading, so the saved record always carries the name from --name.
        request.record.name = name;
        // A bad option value is a usage error, and nothing is saved.
        if (!applyOptions(parser, &request.record))
            return kExitUsage;
        const GoodsOutcome out = saveGoods(*db, clock, request);
        if (!out.ok()) {
            printError(out.message);
            return kExitFailed;
        }
        // Prints the record as read back from the database after the save, not the request that
        // was sent.
        printJson(goodsJson(*goodsRecord(*db, name)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

// Maps a partner record to JSON with camelCase keys; every field is always present.
QJsonObject partnerJson(const PartnerRecord &p)
{
    return {{QStringLiteral("name"), p.name},         {QStringLiteral("type"), p.type},
            {QStringLiteral("contact"), p.contact},   {QStringLiteral("address"), p.address},
            {QStringLiteral("phone"), p.phone},       {QStringLiteral("bankAccount"), p.bankAccount},
            {QStringLiteral("registration"), p.registration}, {QStringLiteral("memo"), p.memo},
            {QStringLiteral("registered"), p.registered}};
}

// Supports only list, add and delete; there is no modify for partners.
int runPartner(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("list|add|delete"), QStringLiteral("What to do."));
    parser.addOption({QStringLiteral("name"), QStringLiteral("Partner name."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("供应商 (default), 代理商 or 其他."),
                      QStringLiteral("TYPE"), QStringLiteral("供应商")});
    parser.addOption({QStringLiteral("contact"), QStringLiteral("Contact person (required)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("address"), QStringLiteral("Address."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("phone"), QStringLiteral("Telephone."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("bank-account"), QStringLiteral("Bank account."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("registration"), QStringLiteral("Company registration number."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Remark."), QStringLiteral("TEXT")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Lists, adds or deletes business partners (suppliers, agents) and prints "
                                         "them as JSON."),
                          1))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.size() == 1 ? positional.constFirst() : QString();
    if (action != QLatin1String("list") && action != QLatin1String("add") && action != QLatin1String("delete")) {
        printError(QStringLiteral("say list, add or delete"));
        return kExitUsage;
    }
    QString name;
    if (action != QLatin1String("list") && !requiredOption(parser, QStringLiteral("name"), &name))
        return kExitUsage;
    // --type is checked only on add, against partnerTypes(); when it is not given, its default 供应商
    // is used.
    if (action == QLatin1String("add") && !partnerTypes().contains(parser.value(QStringLiteral("type")))) {
        printError(QStringLiteral("--type takes 供应商, 代理商 or 其他"));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (action == QLatin1String("list")) {
            QJsonArray out;
            for (const PartnerRecord &p : partners(*db))
                out.append(partnerJson(p));
            printJson(out);
            return kExitOk;
        }
        QString operatorName;
        if (!operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        SystemClock clock;
        if (action == QLatin1String("delete")) {
            // This query looks partners up as Customer rows by C_Name. When no row is found, the
            // command gives a usage error before deletePartner runs.
            if (db->scalar(QStringLiteral("SELECT 1 FROM Customer WHERE C_Name = :v1"), {name}).isNull()) {
                printError(QStringLiteral("no partner named %1").arg(name));
                return kExitUsage;
            }
            const GoodsOutcome out = deletePartner(*db, clock, name, operatorName, true);
            if (!out.ok()) {
                printError(out.message);
                return kExitFailed;
            }
            printJson(QJsonObject{{QStringLiteral("deleted"), name}});
            return kExitOk;
        }
        // Values are taken as given: untrimmed, and empty when absent. Apart from name and type
        // nothing is checked here; any further rule belongs to addPartner.
        PartnerRecord p;
        p.name = name;
        p.type = parser.value(QStringLiteral("type"));
        p.contact = parser.value(QStringLiteral("contact"));
        p.address = parser.value(QStringLiteral("address"));
        p.phone = parser.value(QStringLiteral("phone"));
        p.bankAccount = parser.value(QStringLiteral("bank-account"));
        p.registration = parser.value(QStringLiteral("registration"));
        p.memo = parser.value(QStringLiteral("memo"));
        const GoodsOutcome out = addPartner(*db, clock, p, operatorName);
        if (!out.ok()) {
            printError(out.message);
            return kExitFailed;
        }
        // Finds the new partner by scanning the full list by name and prints each match.
        for (const PartnerRecord &r : partners(*db)) {
            if (r.name == name)
                printJson(partnerJson(r));
        }
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Each macro defines a namespace-scope bool whose initializer registers the command, so both goods
// and partner are registered before main.
LANVIRA_CLI_COMMAND(goods, "goods", QStringLiteral("list, add, modify or delete goods and bundles (JSON)"), runGoods)
LANVIRA_CLI_COMMAND(partner, "partner", QStringLiteral("list, add or delete business partners (JSON)"), runPartner)

} // namespace lanvira::cli
