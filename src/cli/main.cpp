// lanvira-admin: the installer's and operator's command-line tool.
#include "cli.h"

#include <QCoreApplication>

using namespace lanvira::cli;

// Every registered command is listed, with its name padded to 10 columns; leftJustified does not
// truncate, so a longer name pushes its summary right.
static void usage()
{
    QString text = QStringLiteral("Usage: lanvira-admin <command> [options]\n\nCommands:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1  %2\n").arg(c.name.leftJustified(10), c.summary);
    text += QStringLiteral("\n'lanvira-admin <command> --help' describes a command.");
    printOut(text);
}

int main(int argc, char **argv)
{
    // Before Qt decodes them: an argument that is not UTF-8 would be silently changed.
    if (!argumentsAreUtf8(argc, argv))
        return kExitUsage;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanvira"));
    QCoreApplication::setOrganizationName(QStringLiteral("lanvira"));
    const QStringList args = app.arguments();
    // A bare invocation prints the usage and exits with a usage error, while an explicit help
    // request exits OK.
    if (args.size() < 2 || args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h") ||
        args.at(1) == QLatin1String("help")) {
        usage();
        return args.size() < 2 ? kExitUsage : kExitOk;
    }
    for (const Command &c : commands()) {
        if (c.name == args.at(1)) {
            // The program name is dropped and the first element becomes "lanvira-admin <command>",
            // so the command's own parser sees that as its program name.
            QStringList own = args.mid(1);
            own[0] = QStringLiteral("lanvira-admin ") + c.name;
            return c.run(own);
        }
    }
    // Reached only when no registered name equals the first argument.
    printError(QStringLiteral("unknown command: %1 (see lanvira-admin --help)").arg(args.at(1)));
    return kExitUsage;
}
