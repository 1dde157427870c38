// lanvira-admin deposit: tops up a running table's deposit as the "补交押金" dialog does and
// prints the play record with the deposit as JSON.
#include "cli.h"
#include "tableoperator.h"

#include "checkout/bill.h"
#include "checkout/playsummary.h"
#include "common/money.h"
#include "common/timetext.h"
#include "tables/deposittopup.h"
#include "tables/opentable.h"
#include "tables/tablestate.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Validates the options, opens the database, finds the operator and the table's running play,
// picks the deposit action, tops up, and prints the play record with the deposit.
int runDeposit(const QStringList &arguments)
{
    QCommandLineParser parser;
    addTableOperatorOptions(parser, QStringLiteral("Top up at this moment (default: now)."));
    parser.addOption({QStringLiteral("add"),
                      QStringLiteral("Amount added to the deposit, -1000 to 1000 with at most one decimal."),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("action"),
                      QStringLiteral("What happens when the deposit is used up: 暂停计时, 关灯, 提醒客人, 自动结账 "
                                     "or 无动作 (default: the deposit's present action)."),
                      QStringLiteral("TEXT")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Tops up the deposit of a running table as the front desk does (the deposit "
                                         "reminder rewritten, or written when there is none) and prints the play "
                                         "record with the deposit as one JSON object.")))
        return kExitUsage;
    QString table;
    QString add;
    if (!requiredOption(parser, QStringLiteral("table"), &table) || !requiredOption(parser, QStringLiteral("add"), &add))
        return kExitUsage;
    // The amount is parsed here only to reject text that is not a number, and negative amounts
    // pass. The raw text, not the parsed value, goes to topUpDeposit, which applies its own
    // checks.
    MoneyRules shape;
    shape.decimals = 10;
    shape.max = kMaxMoneyAmount;
    shape.allowNegative = true;
    if (parseMoney(add, shape).error == MoneyError::NotANumber) {
        printError(QStringLiteral("--add \"%1\" is not an amount").arg(add));
        return kExitUsage;
    }
    // at stays invalid when --at is absent, so the sanity check below applies only to a moment
    // actually given.
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    if (at.isValid() && !isSaneMoment(at)) {
        printError(insaneMomentMessage(at));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const auto who = lookUpTableOperator(*db, parser);
        if (!who)
            return kExitUsage;
        // An empty play id means the table has no running play. This is reported as a changed
        // state and exits with kExitFailed.
        const QString playId = openPlayIdOfTable(*db, table);
        if (playId.isEmpty()) {
            printError(kStateChangedMessage);
            return kExitFailed;
        }
        // Without --action, the present reminder's actionIndex picks the name from
        // depositActions(), so the action stays as it was.
        QString action = parser.value(QStringLiteral("action")).trimmed();
        if (!parser.isSet(QStringLiteral("action")))
            action = depositActions().at(readDepositReminder(*db, playId).actionIndex);
        CommandClock clock(at);
        const DepositTopUpOutcome out = topUpDeposit(*db, clock, {table, playId, add, action, who->operatorName});
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // depositBefore is the amount paid before the top-up and deposit is the new total, both
        // taken from the outcome. depositAction echoes the action that was passed.
        QJsonObject json = playRecordSummary(*db, playId);
        json.insert(QStringLiteral("depositBefore"), out.paid);
        json.insert(QStringLiteral("deposit"), out.total);
        json.insert(QStringLiteral("depositAction"), action);
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        // A DbError from any lookup or from the top-up ends the command with kExitFailed.
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers deposit during static initialization, before main.
LANVIRA_CLI_COMMAND(deposit, "deposit", QStringLiteral("top up a running table's deposit (JSON of the play record)"),
                    runDeposit)

} // namespace lanvira::cli
