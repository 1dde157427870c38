// lanvira-admin store and release: a guest's belongings put into a locker and taken out again
// over the services of the storage windows; both print the holder's stored rows as JSON.
#include "cli.h"
#include "goodsoptions.h"
#include "memberjson.h"
#include "memberoptions.h"

#include "members/storage.h"

#include <QJsonArray>

namespace lanvira::cli {
namespace {

// Shared by store and release, so both take the same holder, item, operator and --at options. --at
// is read later through momentOption.
void addHolderOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("card"), QStringLiteral("Member card number."), QStringLiteral("CARD")});
    parser.addOption({QStringLiteral("guest"), QStringLiteral("A walk-in guest's name, instead of a card."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("goods"), QStringLiteral("The item (球杆, 护腕, 瞄准器, 球服, 其他 or any text)."),
                      QStringLiteral("ITEM")});
    goodsopt::addOperatorOption(parser);
    parser.addOption({QStringLiteral("at"), QStringLiteral("Time (default now)."), QStringLiteral("yyyy-MM-dd HH:mm:ss")});
}

// --card or --guest, exactly one.
bool holderOption(const QCommandLineParser &parser, QString *holder)
{
    const bool card = parser.isSet(QStringLiteral("card"));
    // The two flags being equal means both were given or neither was, and either case is refused.
    if (card == parser.isSet(QStringLiteral("guest"))) {
        printError(QStringLiteral("give --card or --guest"));
        return false;
    }
    *holder = parser.value(card ? QStringLiteral("card") : QStringLiteral("guest")).trimmed();
    if (holder->isEmpty()) {
        printError(QStringLiteral("--%1 is empty").arg(card ? QStringLiteral("card") : QStringLiteral("guest")));
        return false;
    }
    return true;
}

// Whether the holder is a card depends on whether the text names a card in the database, not on
// which option supplied it. A card gets its summary; anything else gets {"guest": name}. The
// holder's storage rows are then attached under "stored".
QJsonObject holderJson(Db &db, const QString &holder)
{
    QJsonObject json = holderIsCard(db, holder) ? cardSummaryJson(db, holder)
                                                : QJsonObject{{QStringLiteral("guest"), holder}};
    QJsonArray rows;
    for (const StorageRow &r : storageRows(db, holder, false))
        rows.append(QJsonObject{{QStringLiteral("goods"), r.item},
                                {QStringLiteral("box"), r.box},
                                {QStringLiteral("storedAt"), r.storedAt},
                                {QStringLiteral("outAt"), r.outAt},
                                {QStringLiteral("operator"), r.lastOperator},
                                {QStringLiteral("state"), r.state},
                                {QStringLiteral("memo"), r.memo}});
    json.insert(QStringLiteral("stored"), rows);
    return json;
}

// On failure only the outcome's message is printed and no JSON is written. On success the holder's
// rows are read again after the change, and the outcome's own rows are added under "rows".
int finish(Db &db, const StorageOutcome &out, const QString &holder)
{
    if (!out.ok) {
        printError(out.message);
        return kExitFailed;
    }
    QJsonObject json = holderJson(db, holder);
    json.insert(QStringLiteral("rows"), out.rows);
    memberopt::printJson(json);
    return kExitOk;
}

int runStore(const QStringList &arguments)
{
    QCommandLineParser parser;
    addHolderOptions(parser);
    parser.addOption({QStringLiteral("box"), QStringLiteral("The locker (StoreBox)."), QStringLiteral("LOCKER")});
    parser.addOption({QStringLiteral("memo"),
                      QStringLiteral("Memo; for a walk-in guest the identity question asked at the take-out."),
                      QStringLiteral("TEXT")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Stores a guest's item in a locker, for a member card or a walk-in guest, "
                                         "and prints the holder's stored rows as JSON.")))
        return kExitUsage;
    // Holder, goods and box are all required. The first missing one ends the command with
    // kExitUsage.
    StoreRequest r;
    if (!holderOption(parser, &r.holder) || !requiredOption(parser, QStringLiteral("goods"), &r.item) ||
        !requiredOption(parser, QStringLiteral("box"), &r.box))
        return kExitUsage;
    // An absent --memo gives an empty memo; nothing requires one for a walk-in guest here.
    r.memo = parser.value(QStringLiteral("memo"));
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // Only a --card holder must already exist; a guest name is taken as given.
        if (parser.isSet(QStringLiteral("card")) && !holderIsCard(*db, r.holder)) {
            printError(QStringLiteral("no member card %1").arg(r.holder));
            return kExitUsage;
        }
        // The operator is resolved only after the card check passes, so an unknown card fails
        // first.
        if (!goodsopt::operatorOption(*db, parser, &r.operatorName))
            return kExitUsage;
        // The command clock is built from the --at moment, and storeGoods works on that clock.
        const goodsopt::CommandClock commandClock(at);
        return finish(*db, storeGoods(*db, commandClock.clock(), r), r.holder);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

int runRelease(const QStringList &arguments)
{
    QCommandLineParser parser;
    addHolderOptions(parser);
    parser.addOption({QStringLiteral("card-password"),
                      QStringLiteral("The card password (\"-\": read it from standard input)."), QStringLiteral("P")});
    parser.addOption({QStringLiteral("confirm-memo"),
                      QStringLiteral("A walk-in guest answered the identity question of the memo rightly.")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Releases every stored row of the holder with that item: a card against its "
                                         "password, a walk-in guest once the memo question was checked "
                                         "(--confirm-memo). Prints the holder's rows as JSON.")))
        return kExitUsage;
    ReleaseRequest r;
    if (!holderOption(parser, &r.holder) || !requiredOption(parser, QStringLiteral("goods"), &r.item))
        return kExitUsage;
    // --confirm-memo is a flag without a value; releaseGoods receives only whether it was set.
    r.memoConfirmed = parser.isSet(QStringLiteral("confirm-memo"));
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // Computed for --guest too, so a guest name that matches a card number follows the
        // card-password path.
        const bool card = holderIsCard(*db, r.holder);
        if (parser.isSet(QStringLiteral("card")) && !card) {
            printError(QStringLiteral("no member card %1").arg(r.holder));
            return kExitUsage;
        }
        if (card) {
            // The password comes from --card-password if given. Otherwise it is prompted for, and
            // a prompt that yields nothing ends the command with kExitUsage. Non-card holders skip
            // this step and carry no password.
            if (parser.isSet(QStringLiteral("card-password"))) {
                r.password = parser.value(QStringLiteral("card-password"));
            } else if (const std::optional<QString> typed = promptSecret(QStringLiteral("请输入会员卡密码："))) {
                r.password = *typed;
            } else {
                printError(QStringLiteral("--card-password is required"));
                return kExitUsage;
            }
        }
        if (!goodsopt::operatorOption(*db, parser, &r.operatorName))
            return kExitUsage;
        const goodsopt::CommandClock commandClock(at);
        // Whether the password or the memo confirmation is enough to release is decided by
        // releaseGoods. Its outcome decides between the error message and the JSON.
        return finish(*db, releaseGoods(*db, commandClock.clock(), r), r.holder);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace
} // namespace lanvira::cli

// Written outside the namespace, so each run function is named with its full lanvira::cli
// qualifier.
LANVIRA_CLI_COMMAND(store, "store", QStringLiteral("store a guest's item in a locker (JSON of the holder's rows)"),
                    lanvira::cli::runStore)
LANVIRA_CLI_COMMAND(release, "release", QStringLiteral("release a guest's stored item (JSON of the holder's rows)"),
                    lanvira::cli::runRelease)
