// lanvira-admin price: prices one play record as the board does and prints it as JSON.
#include "cli.h"

#include "billing/classfee.h"
#include "billing/tariffloader.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "data/parameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// Reads the operator's money-decimals parameter (default "2") and accepts it only if it parses as
// an integer from 0 to 10; otherwise 2 is used. For example " 3 " trims to 3 and is kept, "12" is
// out of range and gives 2, and "two" fails to parse and gives 2.
int moneyDecimals(Db &db, const QString &operatorName)
{
    bool ok = false;
    const int decimals =
        parameterOrDefault(db, operatorName, param::MoneyDecimals, QStringLiteral("2")).trimmed().toInt(&ok);
    return ok && decimals >= 0 && decimals <= 10 ? decimals : 2;
}

// Turns one consumption class's fee into JSON: its total, one object per line with id, item, fee
// and charged in the order of fee.lines, and the minutes until the next billing unit.
QJsonObject classJson(const ClassFee &fee)
{
    QJsonArray lines;
    for (const LineFee &l : fee.lines) {
        lines.append(QJsonObject{{QStringLiteral("id"), l.id},
                                 {QStringLiteral("item"), l.item},
                                 {QStringLiteral("fee"), l.fee},
                                 {QStringLiteral("charged"), l.charged}});
    }
    return QJsonObject{{QStringLiteral("total"), fee.total},
                       {QStringLiteral("lines"), lines},
                       {QStringLiteral("minutesToNextUnit"), fee.minutesToNextUnit}};
}

// Validates the options, loads the one play record and checks the pricing moment against it. It
// then settles the plan and the decimals, prices the record with the tariff, optionally stores the
// line fees, and prints one compact JSON object. Usage problems return kExitUsage; database errors
// and a refused --write return kExitFailed.
int runPrice(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("play"), QStringLiteral("Play record (receipt number P_ID) to price."),
                      QStringLiteral("P_ID")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Price as of this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    parser.addOption({QStringLiteral("plan"),
                      QStringLiteral("Charge plan to price with instead of the record's own."),
                      QStringLiteral("NAME")});
    parser.addOption(
        {QStringLiteral("changed-table"), QStringLiteral("Price it as a table left by a change of table.")});
    parser.addOption(
        {QStringLiteral("write"), QStringLiteral("Store the line fees as the board refresh does (open records only).")});
    if (!parseCommandLine(
            parser, arguments,
            QStringLiteral("Prices a play record per consumption class, as the table board does, and "
                           "prints the result as one JSON object. Writes nothing unless --write.")))
        return kExitUsage;

    const QString playId = parser.value(QStringLiteral("play")).trimmed();
    if (playId.isEmpty()) {
        printError(QStringLiteral("--play is required"));
        return kExitUsage;
    }
    // Starts from the system clock's now, so without --at the record is priced as of this moment;
    // momentOption may replace it, and when it fails the command ends with a usage error.
    QDateTime at = SystemClock().now();
    if (!momentOption(parser, &at))
        return kExitUsage;
    // Pricing works on civil seconds, while the QDateTime form is kept for the moment check and
    // the "at" text in the output.
    const qint64 now = civilSeconds(at);

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // Only the single requested id is loaded; an empty result means the receipt number does
        // not exist.
        const std::vector<LoadedPlayRecord> records = loadPlayRecords(*db, {playId});
        if (records.empty()) {
            printError(QStringLiteral("no play record %1").arg(playId));
            return kExitUsage;
        }
        const LoadedPlayRecord &record = records.front();
        // pricingMomentProblem returns non-empty text when this moment cannot be used for this
        // record, and that text is printed as the usage error.
        const QString timeProblem = pricingMomentProblem(record.header, at);
        if (!timeProblem.isEmpty()) {
            printError(timeProblem);
            return kExitUsage;
        }
        // An explicit --plan is trimmed and overrides the record's own plan; without it the stored
        // plan is used as it stands.
        const QString plan =
            parser.isSet(QStringLiteral("plan")) ? parser.value(QStringLiteral("plan")).trimmed() : record.header.plan;
        // Only a plan given on the command line is looked up in DisCountStyle, and kNoPlan skips
        // the lookup, so a typo in --plan is reported here rather than during pricing.
        if (parser.isSet(QStringLiteral("plan")) && plan != kNoPlan &&
            db->scalar(QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1"), {plan}).toInt() == 0) {
            printError(QStringLiteral("no charge plan named %1").arg(plan));
            return kExitUsage;
        }
        // Decimals come from the settings of the operator who opened the record, not from whoever
        // runs this command.
        const int decimals = moneyDecimals(*db, record.header.openedBy);
        const auto tariff = loadTariff(*db);
        // The changed-table flag asks for the record to be priced as a table that was left by a
        // change of table.
        const PlayRecordFees fees = pricePlayRecordFees(
            *tariff, record, plan, parser.isSet(QStringLiteral("changed-table")), decimals, now);
        if (!fees.ok) {
            printError(QStringLiteral("play record %1 cannot be priced: %2").arg(playId, fees.error));
            return kExitUsage;
        }
        // With --write, the fees just computed are stored, but only while the record's state is 0;
        // any other state is refused with kExitFailed before anything is written.
        if (parser.isSet(QStringLiteral("write"))) {
            // A settled bill's line fees are what was charged; they never change.
            if (record.header.state != 0) {
                printError(QStringLiteral("play record %1 is no longer open; its line fees are fixed").arg(playId));
                return kExitFailed;
            }
            // setLineFees stores what changedLineFees derives from the loaded record and the new
            // fees.
            setLineFees(*db, changedLineFees(record, fees));
        }

        // Classes are keyed by className, so if two classes shared a name, the later one would
        // replace the earlier in the output.
        QJsonObject classes;
        for (const ClassFee &c : fees.classes)
            classes.insert(c.className, classJson(c));
        const QJsonObject out{{QStringLiteral("play"), playId},
                              {QStringLiteral("at"), dateTimeText(at)},
                              {QStringLiteral("classes"), classes},
                              {QStringLiteral("total"), fees.total}};
        // Compact form keeps the whole result on one output line.
        printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers runPrice as the "price" subcommand with its one-line help text.
LANVIRA_CLI_COMMAND(price, "price", QStringLiteral("price a play record per consumption class (JSON)"),
                    runPrice)

} // namespace lanvira::cli
