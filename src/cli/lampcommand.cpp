// lanvira-admin lamp: switches one table's lamp with an operator's lamp settings.
#include "cli.h"

#include "common/clock.h"
#include "lights/lampswitch.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

int runLamp(const QStringList &arguments)
{
    QCommandLineParser parser;
    // This option has no default, so an empty value means it was not given.
    parser.addOption(
        {QStringLiteral("table"), QStringLiteral("Table name (T_Name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"),
                      QStringLiteral("Operator whose lamp settings apply (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
    parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("Switch the lamp on or off."));
    if (!parseCommandLine(
            parser, arguments,
            QStringLiteral("Switches a table's lamp through the configured light controller or light "
                           "server, as the front desk does, records the lamp state and prints it as JSON."),
            1))
        return kExitUsage;
    const QString table = parser.value(QStringLiteral("table"));
    const QStringList positional = parser.positionalArguments();
    if (table.isEmpty()) {
        printError(QStringLiteral("--table is required"));
        return kExitUsage;
    }
    // Exactly one positional argument is allowed, and it must match exactly; "ON" or two words are
    // both rejected.
    if (positional.size() != 1 ||
        (positional.first() != QLatin1String("on") && positional.first() != QLatin1String("off"))) {
        printError(QStringLiteral("say on or off"));
        return kExitUsage;
    }
    const bool on = positional.first() == QLatin1String("on");
    const QString operatorName = parser.value(QStringLiteral("operator"));

    // The database is opened only after every argument has passed its check.
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // A missing table counts as a usage error, not a failure, because the fault is in the
        // arguments.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM TableInf WHERE T_Name = :v1"), {table}).toInt() ==
            0) {
            printError(QStringLiteral("no table named %1").arg(table));
            return kExitUsage;
        }
        // An unknown operator has no lamp settings: the defaults would only book the lamp lit
        // without reaching the controller.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toInt() ==
            0) {
            printError(QStringLiteral("no operator named %1").arg(operatorName));
            return kExitUsage;
        }
        SystemClock clock;
        auto lamps = LampSwitch::withDevices(*db, clock);
        // The switch returns a LampOutcome here. On failure, its message is printed first if it
        // has one, then a summary line naming the table, the requested state and any detail after
        // a colon.
        const LampOutcome outcome = switchLampAndWait(*lamps, {table, on, operatorName});
        if (!outcome.ok) {
            if (!outcome.message.isEmpty())
                printError(outcome.message);
            printError(
                QStringLiteral("the lamp of %1 was not switched %2%3")
                    .arg(table, on ? QStringLiteral("on") : QStringLiteral("off"),
                         outcome.detail.isEmpty() ? QString() : QStringLiteral(": ") + outcome.detail));
            return kExitFailed;
        }
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    // The JSON repeats the requested state and is printed only after a successful switch.
    const QJsonObject result{{QStringLiteral("table"), table},
                             {QStringLiteral("lamp"), on ? QStringLiteral("on") : QStringLiteral("off")}};
    printOut(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(lamp, "lamp", QStringLiteral("switch a table's lamp on or off"), runLamp)

} // namespace lanvira::cli
