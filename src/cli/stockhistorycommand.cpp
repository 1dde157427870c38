// lanvira-admin stock-history: the issue, transfer and return histories, and the delete of
// one issue-history row or one return record, over the services of the history windows.
#include "cli.h"
#include "goodsoptions.h"

#include "common/timetext.h"
#include "stock/issue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

using namespace goodsopt;

// Serves both the issue history and the transfer history, since both services return
// OutHistoryRow; each field is copied under a fixed JSON key.
QJsonObject outJson(const OutHistoryRow &r)
{
    return {{QStringLiteral("id"), r.id},           {QStringLiteral("number"), r.number},
            {QStringLiteral("kind"), r.kind},       {QStringLiteral("count"), r.count},
            {QStringLiteral("receiver"), r.receiver}, {QStringLiteral("time"), r.time},
            {QStringLiteral("operator"), r.operatorName}, {QStringLiteral("slip"), r.slip}};
}

// The kind is written through issueKindText, so the JSON holds its text form rather than the enum
// value.
QJsonObject returnJson(const ReturnHistoryRow &r)
{
    return {{QStringLiteral("id"), r.id},
            {QStringLiteral("kind"), issueKindText(r.kind)},
            {QStringLiteral("number"), r.number},
            {QStringLiteral("commissionPerson"), r.commissionPerson},
            {QStringLiteral("goods"), r.goods},
            {QStringLiteral("count"), r.count},
            {QStringLiteral("time"), r.time},
            {QStringLiteral("backTime"), r.backTime},
            {QStringLiteral("operator"), r.operatorName},
            {QStringLiteral("table"), r.table},
            {QStringLiteral("reason"), r.reason}};
}

int runStockHistory(const QStringList &arguments)
{
    // Every option is checked before the database is opened, so a usage error returns kExitUsage
    // without touching the data folder.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("issues|transfers|returns"), QStringLiteral("Which history."));
    parser.addOption({QStringLiteral("from"), QStringLiteral("From this moment (default: 30 days ago)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Up to this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    parser.addOption({QStringLiteral("kind"),
                      QStringLiteral("issues: all (default), table or takeaway; returns: waiting (default), "
                                     "put-back, table or takeaway (put back)."),
                      QStringLiteral("KIND")});
    parser.addOption({QStringLiteral("delete"),
                      QStringLiteral("Delete this issue-history row, or (with --kind table|takeaway) this return "
                                     "record; nothing else changes."),
                      QStringLiteral("ID")});
    addOperatorOption(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Lists the issue, transfer or return history as JSON, or deletes one issue "
                                         "history row or one return record.")))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    // Zero or several positional words leave this empty, which then fails the check below like an
    // unknown word.
    const QString which = positional.size() == 1 ? positional.constFirst() : QString();
    if (which != QLatin1String("issues") && which != QLatin1String("transfers") &&
        which != QLatin1String("returns")) {
        printError(QStringLiteral("say issues, transfers or returns"));
        return kExitUsage;
    }
    // Trimmed, so " table " matches. For transfers, --kind is neither checked nor used, so any
    // value passes.
    const QString kind = parser.value(QStringLiteral("kind")).trimmed();
    // These defaults hold when --kind is absent or empty: all issues, and returns still waiting.
    IssueFilter issueFilter = IssueFilter::All;
    ReturnFilter returnFilter = ReturnFilter::Waiting;
    if (which == QLatin1String("issues")) {
        if (kind == QLatin1String("table"))
            issueFilter = IssueFilter::Table;
        else if (kind == QLatin1String("takeaway"))
            issueFilter = IssueFilter::TakeAway;
        else if (!kind.isEmpty() && kind != QLatin1String("all")) {
            printError(QStringLiteral("--kind of issues takes all, table or takeaway"));
            return kExitUsage;
        }
    } else if (which == QLatin1String("returns")) {
        if (kind == QLatin1String("put-back"))
            returnFilter = ReturnFilter::PutBack;
        else if (kind == QLatin1String("table"))
            returnFilter = ReturnFilter::TablePutBack;
        else if (kind == QLatin1String("takeaway"))
            returnFilter = ReturnFilter::TakeAwayPutBack;
        else if (!kind.isEmpty() && kind != QLatin1String("waiting")) {
            printError(QStringLiteral("--kind of returns takes waiting, put-back, table or takeaway"));
            return kExitUsage;
        }
    }
    // Zero stands for "no delete", which is safe because any --delete value that does not parse to
    // a positive number is refused below. A transfers delete is refused outright, so only
    // issue-history rows and return records can be removed.
    qint64 deleteId = 0;
    if (parser.isSet(QStringLiteral("delete"))) {
        bool ok = false;
        deleteId = parser.value(QStringLiteral("delete")).trimmed().toLongLong(&ok);
        if (!ok || deleteId <= 0 || which == QLatin1String("transfers")) {
            printError(QStringLiteral("--delete takes the number of an issue-history row or a return record"));
            return kExitUsage;
        }
        // For returns, --kind also picks which record kind the ID belongs to; waiting, put-back or
        // no kind leaves it ambiguous. For example, "returns --kind table --delete 7" reaches
        // deleteReturnRecord with IssueKind::Table and ID 7. For issues, --kind is checked above
        // but ignored here.
        if (which == QLatin1String("returns") && kind != QLatin1String("table") && kind != QLatin1String("takeaway")) {
            printError(QStringLiteral("say --kind table or --kind takeaway with the return to delete"));
            return kExitUsage;
        }
    }

    // The database is opened only after every option has passed its check.
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    // Only DbError is caught; it becomes a "database error" message and kExitFailed. Other
    // exceptions pass through.
    try {
        SystemClock clock;
        if (deleteId > 0) {
            QString operatorName;
            // An operator is resolved only for a delete; listing needs none.
            if (!operatorOption(*db, parser, &operatorName))
                return kExitUsage;
            const GoodsOutcome out =
                which == QLatin1String("issues")
                    ? deleteIssueHistory(*db, clock, deleteId, operatorName, true)
                    : deleteReturnRecord(*db, clock, kind == QLatin1String("table") ? IssueKind::Table
                                                                                    : IssueKind::TakeAway,
                                         deleteId, operatorName, true);
            if (!out.ok()) {
                printError(out.message);
                return kExitFailed;
            }
            // A successful delete prints only the ID back, e.g. {"deleted":7}, not the removed
            // row.
            printOut(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("deleted"), deleteId}}).toJson(QJsonDocument::Compact)));
            return kExitOk;
        }
        // Each bound defaults separately. With neither option the window is the last 30 days up to
        // now. With only --to, the start is still 30 days before now, not 30 days before --to.
        QDateTime from = clock.now().addDays(-30);
        QDateTime to = clock.now();
        // Each pair holds a pointer to its local time, so a set option overwrites that default in
        // place. An unparsable time stops with kExitUsage before any query runs.
        for (const auto &[option, value] : {std::pair{QStringLiteral("from"), &from}, {QStringLiteral("to"), &to}}) {
            if (!parser.isSet(option))
                continue;
            *value = parseDateTimeText(parser.value(option).trimmed());
            if (!value->isValid()) {
                printError(QStringLiteral("--%1 takes a time of the form yyyy-MM-dd HH:mm:ss").arg(option));
                return kExitUsage;
            }
        }
        // Times go to the services as text through dateTimeText.
        QJsonArray out;
        if (which == QLatin1String("issues")) {
            for (const OutHistoryRow &r : issueHistory(*db, dateTimeText(from), dateTimeText(to), issueFilter))
                out.append(outJson(r));
        } else if (which == QLatin1String("transfers")) {
            for (const OutHistoryRow &r : transferHistory(*db, dateTimeText(from), dateTimeText(to)))
                out.append(outJson(r));
        } else {
            for (const ReturnHistoryRow &r : returnHistory(*db, dateTimeText(from), dateTimeText(to), returnFilter))
                out.append(returnJson(r));
        }
        // With no matching rows this prints an empty array, [].
        printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers runStockHistory under the command word "stock-history".
LANVIRA_CLI_COMMAND(stockhistory, "stock-history",
                    QStringLiteral("issue, transfer and return histories; delete one row (JSON)"), runStockHistory)

} // namespace lanvira::cli
