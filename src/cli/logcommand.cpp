// lanvira-admin log: the system log of a day range, an operator and a kind of entry.
#include "cli.h"

#include "common/timetext.h"
#include "settings/syslogquery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// An option that is not given returns true and leaves *day as it was, so the filter keeps its own
// value. The value is trimmed before parsing, but the error message quotes the untrimmed text.
bool dayOption(const QCommandLineParser &parser, const QString &name, QDate *day)
{
    if (!parser.isSet(name))
        return true;
    *day = QDate::fromString(parser.value(name).trimmed(), QLatin1String(kDateFormat));
    if (day->isValid())
        return true;
    printError(QStringLiteral("--%1 \"%2\" is not a day of the form yyyy-MM-dd").arg(name, parser.value(name)));
    return false;
}

int runLog(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("from"), QStringLiteral("First day (default: no lower bound)."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Last day (default: no upper bound)."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("kind"),
                      QStringLiteral("Entries whose type contains this text (授权 finds the authorisations; "
                                     "操作流程 or none: every entry)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Entries of operators whose name contains this."),
                      QStringLiteral("NAME")});
    if (!parseCommandLine(parser, arguments, QStringLiteral("Prints the system log as JSON, in the order written.")))
        return kExitUsage;
    SysLogFilter filter;
    // The || stops at the first bad day, so an invalid --from hides any error in --to.
    if (!dayOption(parser, QStringLiteral("from"), &filter.from) || !dayOption(parser, QStringLiteral("to"), &filter.to))
        return kExitUsage;
    // Kind and operator go into the filter untrimmed, and both are empty strings when not given.
    filter.kind = parser.value(QStringLiteral("kind"));
    filter.operatorName = parser.value(QStringLiteral("operator"));
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    QJsonArray rows;
    try {
        // Each log row becomes one object with id, operator, type and time, in the order
        // querySysLog returns them.
        for (const SysLogRow &r : querySysLog(*db, filter))
            rows << QJsonObject{{QStringLiteral("id"), r.id},
                                {QStringLiteral("operator"), r.operatorName},
                                {QStringLiteral("type"), r.type},
                                {QStringLiteral("time"), r.time}};
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    // The rows are wrapped under the single key "log".
    printOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("log"), rows}}).toJson(QJsonDocument::Compact)));
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(log, "log", QStringLiteral("print the system log of a day range (JSON)"), runLog)

} // namespace lanvira::cli
