// lanvira-admin param: reads and sets the per-operator business parameters.
#include "cli.h"

#include "common/clock.h"
#include "data/parameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// "number" is true only for a valueType of 1.
QJsonObject rowJson(const ParameterRow &r)
{
    return {{QStringLiteral("name"), r.name},
            {QStringLiteral("value"), r.value},
            {QStringLiteral("description"), r.description},
            {QStringLiteral("number"), r.valueType == 1},
            {QStringLiteral("page"), r.page}};
}

// Parses "get [NAME]" or "set NAME VALUE", collects the target operators, and on set saves the
// value for each of them as the acting user "Admin". It then reads the rows back and prints them,
// filtered by name. Reading after the save means a set prints what was stored.
int runParam(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("operator"),
                      QStringLiteral("The operator whose parameters are read or set (default: every operator; a "
                                     "read then shows the first stored value)."),
                      QStringLiteral("NAME")});
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("get or set"));
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("Parameter name (get: all when omitted)."));
    parser.addPositionalArgument(QStringLiteral("value"), QStringLiteral("New value (set only). A password parameter "
                                                                         "is stored as its digest."));
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Reads (get) or sets (set) business parameters and prints them as JSON; "
                                         "password parameters read as ******."),
                          3))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);
    const bool set = action == QLatin1String("set");
    // A get takes no name or one name, and a set takes exactly a name and a value. "set X", "get a
    // b" and any other action are refused.
    if ((action != QLatin1String("get") && !set) || (set && positional.size() != 3) || (!set && positional.size() > 2)) {
        printError(QStringLiteral("usage: param [--operator NAME] get [NAME] | set NAME VALUE"));
        return kExitUsage;
    }
    const QString name = positional.value(1);
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    // Without --operator the list holds every SysUser name in SU_ID order, so a set writes to all
    // of them.
    QStringList operators;
    try {
        if (parser.isSet(QStringLiteral("operator"))) {
            operators << parser.value(QStringLiteral("operator"));
        } else {
            Query q = db->exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
            while (q.next())
                operators << q.text(0);
        }
        if (set) {
            SystemClock clock;
            const AdminOutcome out =
                saveParameters(*db, clock, QStringLiteral("Admin"), operators, {{name, positional.value(2)}});
            if (!out.ok()) {
                printError(out.message);
                return kExitFailed;
            }
        }
        const QList<ParameterRow> rows =
            parameterRows(*db, 0, parser.isSet(QStringLiteral("operator")) ? operators : QStringList{kAllOperators});
        QJsonArray out;
        // An empty name keeps every row, while a given name keeps only exact matches.
        for (const ParameterRow &r : rows)
            if (name.isEmpty() || r.name == name)
                out << rowJson(r);
        // A name that matched no row returns kExitUsage.
        if (!name.isEmpty() && out.isEmpty()) {
            printError(QStringLiteral("没有此系统参数：") + name);
            return kExitUsage;
        }
        QJsonObject json{{QStringLiteral("parameters"), out}};
        // The "operator" key appears only when --operator was given.
        if (parser.isSet(QStringLiteral("operator")))
            json.insert(QStringLiteral("operator"), operators.constFirst());
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(param, "param", QStringLiteral("read or set business parameters per operator (JSON)"), runParam)

} // namespace lanvira::cli
