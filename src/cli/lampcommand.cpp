// lanvira-admin lamp: switches one table's lamp with an operator's lamp settings.
#include "cli.h"

#include "common/clock.h"
#include "lights/lampswitch.h"

namespace lanvira::cli {
namespace {

int runLamp(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("table"), QStringLiteral("Table name (T_Name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"),
                      QStringLiteral("Operator whose lamp settings apply (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
    parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("Switch the lamp on or off."));
    if (!parseCommandLine(
            parser, arguments,
            QStringLiteral("Switches a table's lamp through the configured light controller or light "
                           "server, as the front desk does, and records the lamp state."),
            1))
        return kExitUsage;
    const QString table = parser.value(QStringLiteral("table"));
    const QStringList positional = parser.positionalArguments();
    if (table.isEmpty()) {
        printError(QStringLiteral("--table is required"));
        return kExitUsage;
    }
    if (positional.size() != 1 ||
        (positional.first() != QLatin1String("on") && positional.first() != QLatin1String("off"))) {
        printError(QStringLiteral("say on or off"));
        return kExitUsage;
    }
    const bool on = positional.first() == QLatin1String("on");
    const QString operatorName = parser.value(QStringLiteral("operator"));

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM TableInf WHERE T_Name = :v1"), {table}).toInt() ==
            0) {
            printError(QStringLiteral("no table named %1").arg(table));
            return kExitUsage;
        }
        SystemClock clock;
        auto lamps = LampSwitch::withDevices(*db, clock);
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
    printOut(QStringLiteral("The lamp of %1 is %2.")
                 .arg(table, on ? QStringLiteral("on") : QStringLiteral("off")));
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(lamp, "lamp", QStringLiteral("switch a table's lamp on or off"), runLamp)

} // namespace lanvira::cli
