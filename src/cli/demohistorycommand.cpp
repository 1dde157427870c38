// lanvira-admin demo-history: fills a demo hall with generated business history (checked-out
// bills with their lines, take-away sales, card recharges) for the days before today, through
// the generator the benchmark programs use; prints what it wrote as JSON.
#include "cli.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "setup/demohistory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace lanvira::cli {
namespace {

// fallback is written first, so an absent option yields it. A given value must parse as a positive
// int, so "0", "-5", "1.5" and "abc" are refused.
bool positiveOption(const QCommandLineParser &parser, const QString &name, int fallback, int *value)
{
    *value = fallback;
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toInt(&ok);
    if (!ok || *value <= 0) {
        printError(QStringLiteral("--%1 takes a positive whole number").arg(name));
        return false;
    }
    return true;
}

int runDemoHistory(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("days"), QStringLiteral("Days of history, ending yesterday."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("per-day"), QStringLiteral("Checked-out bills a day (default 100)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("Seed of the generator (default 1); it also names the rows, so a second run "
                                     "needs another seed."),
                      QStringLiteral("S")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Writes generated history into a demo hall in one transaction: bills with "
                                         "lines, take-away sales and recharges; prints the counts and money totals "
                                         "written as JSON.")))
        return kExitUsage;
    int days = 0, perDay = 0, seed = 0;
    // --days is checked for presence here because positiveOption treats an absent option as fine.
    if (!parser.isSet(QStringLiteral("days"))) {
        printError(QStringLiteral("--days is required"));
        return kExitUsage;
    }
    if (!positiveOption(parser, QStringLiteral("days"), 30, &days) ||
        !positiveOption(parser, QStringLiteral("per-day"), 100, &perDay) ||
        !positiveOption(parser, QStringLiteral("seed"), 1, &seed))
        return kExitUsage;
    // The product is taken in qint64 so days times per-day cannot overflow int. For example, 3660
    // days at 1000 a day is 3,660,000 and is refused, while 30 at 100 is 3,000 and is accepted.
    if (days > 3660 || qint64(days) * perDay > 2000000) {
        printError(QStringLiteral("at most 3660 days and 2,000,000 bills"));
        return kExitUsage;
    }
    // The database is opened only after every option has passed.
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    SystemClock clock;
    // Today comes from the system clock, and the history covers the days before it.
    const QDate today = clock.now().date();
    // firstDay is today minus days, so --days 30 covers the 30 days ending yesterday. The bill
    // total is days times perDay, so 30 days at 100 a day gives 3,000.
    const HistoryOptions options{today.addDays(-days), days, days * perDay, quint32(seed), 0};
    HistoryWritten w;
    try {
        w = generateHistory(*db, options);
    } catch (const std::invalid_argument &e) {
        printError(QString::fromUtf8(e.what()));
        return kExitFailed;
    } catch (const DbError &e) {
        // The command's description says the history is written in one transaction, so a DbError
        // is reported as nothing written.
        printError(QStringLiteral("nothing written: %1").arg(e.message()));
        return kExitFailed;
    }
    // "to" is yesterday, the last day covered; the counts and money totals are the ones
    // generateHistory returns.
    const QJsonObject json{
        {QStringLiteral("from"), dateText(options.firstDay)},
        {QStringLiteral("to"), dateText(today.addDays(-1))},
        {QStringLiteral("seed"), seed},
        {QStringLiteral("bills"), w.bills},
        {QStringLiteral("lines"), w.lines},
        {QStringLiteral("takeAway"), w.takeAway},
        {QStringLiteral("recharges"), w.recharges},
        {QStringLiteral("members"), w.members},
        {QStringLiteral("billTotal"), w.billTotal},
        {QStringLiteral("billCash"), w.billCash},
        {QStringLiteral("billCard"), w.billCard},
        {QStringLiteral("freeBills"), w.freeBills},
        {QStringLiteral("takeAwayTotal"), w.takeAwayTotal},
        {QStringLiteral("rechargeTotal"), w.rechargeTotal},
        {QStringLiteral("giftMoney"), w.giftMoney},
    };
    // Compact output, so the whole result is one line on stdout.
    printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return kExitOk;
}

} // namespace

// Registers demo-history during static initialization, before main.
LANVIRA_CLI_COMMAND(demohistory, "demo-history", QStringLiteral("generated business history for a demo hall"),
                    runDemoHistory)

} // namespace lanvira::cli
