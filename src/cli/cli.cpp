// Dispatcher helpers shared by every lanvira-admin command.
#include "cli.h"

#include "data/databaseini.h"
#include "setup/installer.h"
#include "data/schema.h"
#include "common/timetext.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace lanvira::cli {

// A function-local static is built on its first call. LANVIRA_CLI_COMMAND registers commands from
// namespace-scope initializers in other source files, and their order against this file's statics
// is not fixed, so a plain global might not exist yet when they run.
static std::vector<Command> &registry()
{
    static std::vector<Command> all;
    return all;
}

// Returns true only so the macro can use this call to initialize a namespace-scope bool. Every
// call appends, so two commands with one name are both kept.
bool registerCommand(Command command)
{
    registry().push_back(std::move(command));
    return true;
}

// Entries are in the order the registrations ran, which across source files follows static
// initialization order.
const std::vector<Command> &commands()
{
    return registry();
}

void printError(const QString &message)
{
    QTextStream err(stderr);
    // Qt::endl ends the line and flushes, so an error shows at once even when the stream is
    // redirected.
    err << message << Qt::endl;
}

void printOut(const QString &text)
{
    QTextStream out(stdout);
    out << text << Qt::endl;
}

namespace {

// One line of standard input as UTF-8, without its line end; nothing at the end of input
// or when the line is not valid UTF-8.
std::optional<QString> readStdinLine(bool *invalid = nullptr)
{
    // Reads one byte at a time with fgetc, so only this line is taken from standard input and the
    // next call gets the following line. `any` tells an empty line from the end of input: "\n"
    // gives an empty string, input already at its end gives nothing, and a last line with no line
    // end is still returned.
    QByteArray line;
    bool any = false;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        any = true;
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (!any)
        return std::nullopt;
    // Drops the carriage return of a CRLF line end, so "secret\r\n" yields "secret".
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.isValidUtf8()) {
        if (invalid)
            *invalid = true;
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}

bool isPasswordOption(const QString &name)
{
    // A suffix match, so "password", "new-password" and "old-password" all qualify; the match is
    // case-sensitive.
    return name.endsWith(QLatin1String("password"));
}

// Replaces the value "-" of every password option by the next line of standard input.
bool readPasswordsFromStdin(QStringList &arguments)
{
    // Starts at 1 to skip the command name. A bare "--" ends the scan, so any "-" after it is left
    // alone.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (a == QLatin1String("--"))
            break;
        if (!a.startsWith(QLatin1String("--")))
            continue;
        // For "--new-password=-", eq is 14 and name is mid(2, 12) = "new-password"; with no '=',
        // mid(2, -1) takes the rest of the argument.
        const int eq = int(a.indexOf(QLatin1Char('=')));
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        if (!isPasswordOption(name))
            continue;
        // Handles three shapes. "--password=-" rewrites this argument, "--password -" rewrites the
        // next one, and "--password VALUE" skips VALUE so it is not taken for an option.
        int valueAt = -1;
        if (eq >= 0 && a.mid(eq + 1) == QLatin1String("-"))
            valueAt = i;
        else if (eq < 0 && i + 1 < arguments.size() && arguments.at(i + 1) == QLatin1String("-"))
            valueAt = i + 1;
        else if (eq < 0)
            ++i; // skip the value
        if (valueAt < 0)
            continue;
        bool invalid = false;
        const std::optional<QString> value = readStdinLine(&invalid);
        // One unreadable line stops the whole parse, and the caller then exits without running the
        // command.
        if (!value) {
            printError(invalid ? QStringLiteral("--%1 -: the line read is not valid UTF-8").arg(name)
                               : QStringLiteral("--%1 -: nothing to read on standard input").arg(name));
            return false;
        }
        // With "abc" on standard input, "--password=-" becomes "--password=abc", while in
        // "--password" "-" only the "-" becomes "abc". Each "-" takes the next line, so two
        // password options read lines one and two in argument order.
        arguments[valueAt] = valueAt == i ? QStringLiteral("--") + name + QLatin1Char('=') + *value : *value;
        // Moves past the value just filled in so it is not examined as an option.
        i = valueAt;
    }
    return true;
}

} // namespace

bool argumentsAreUtf8(int argc, char **argv)
{
    // Starts at 1 because argv[0] is the program path. The index printed is the position in argv,
    // and invalid bytes show as replacement characters.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (!argument.isValidUtf8()) {
            printError(QStringLiteral("argument %1 is not valid UTF-8: %2").arg(i).arg(QString::fromUtf8(argument)));
            return false;
        }
    }
    return true;
}

std::optional<QString> promptSecret(const QString &prompt)
{
    // Echo goes off before the prompt shows, so nothing typed after it is echoed.
    termios saved{};
    // Echo is turned off only when standard input is a terminal whose settings could be read;
    // piped input is read as a plain line.
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Clears only ECHO and keeps line mode, so the user can still edit the line and end it
        // with Enter.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // The prompt goes to stderr so stdout stays free for the command's output. It is flushed
    // because it has no line end.
    QTextStream(stderr) << prompt << Qt::flush;
    const std::optional<QString> line = readStdinLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr); // the Enter that was not echoed
    }
    return line;
}

bool parseCommandLine(QCommandLineParser &parser, const QStringList &givenArguments, const QString &description,
                      int positionalCount)
{
    // The first parse validates the command line. Password values are read from standard input
    // only after it succeeds, and a second parse over the rewritten copy picks them up.
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("home")},
                                        QStringLiteral("Data folder (default: $LANVIRA_HOME, portable folder or "
                                                       "the user's application data folder)."),
                                        QStringLiteral("DIR")));
    QStringList arguments = givenArguments;
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return false;
    }
    // With --help set, neither the positional count nor standard input is checked, so help never
    // waits for input.
    if (!parser.isSet(QStringLiteral("help"))) {
        // For example, with positionalCount 1, "goods list extra" prints "unexpected argument:
        // extra".
        if (parser.positionalArguments().size() > positionalCount) {
            printError(QStringLiteral("unexpected argument: %1")
                           .arg(parser.positionalArguments().mid(positionalCount).join(QLatin1Char(' '))));
            return false;
        }
        // Read only once the command line is known to be sound.
        if (!readPasswordsFromStdin(arguments) || !parser.parse(arguments)) {
            // When the read from standard input failed, it has already printed its reason and the
            // parser holds no error, so nothing more is printed.
            if (!parser.errorText().isEmpty())
                printError(parser.errorText());
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Name the command as it was typed, not the executable's full path.
        QString text = parser.helpText();
        // Replaces the executable's full path in the usage line with the command name held in the
        // first argument.
        text.replace(QCoreApplication::arguments().constFirst(), arguments.constFirst());
        QTextStream(stdout) << text;
        // Help ends the process here with status 0, so the caller never gets a return.
        std::exit(0);
    }
    return true;
}

bool requiredOption(const QCommandLineParser &parser, const QString &name, QString *value)
{
    *value = parser.value(name).trimmed();
    if (!value->isEmpty())
        return true;
    printError(QStringLiteral("--%1 is required").arg(name));
    return false;
}

bool momentOption(const QCommandLineParser &parser, QDateTime *at)
{
    // An absent --at is not an error and leaves `at` as the caller set it.
    if (!parser.isSet(QStringLiteral("at")))
        return true;
    const QString text = parser.value(QStringLiteral("at")).trimmed();
    const QDateTime parsed = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
    if (!parsed.isValid()) {
        printError(QStringLiteral("--at \"%1\" is not a time of the form yyyy-MM-dd HH:mm:ss").arg(text));
        return false;
    }
    *at = parsed;
    return true;
}

DataFolder dataFolderFrom(const QCommandLineParser &parser)
{
    return DataFolder::resolve(parser.value(QStringLiteral("home")), QCoreApplication::applicationDirPath());
}

std::unique_ptr<Db> openDatabase(const DataFolder &folder)
{
    // Schema version 0 means there is no Lanvira database, and a version above kSchemaVersion is
    // refused. A lower version is upgraded in place before the handle is returned; for example,
    // stored 3 with kSchemaVersion 5 is upgraded. Parts the upgrade skipped are printed, but the
    // database is still returned.
    try {
        auto db = openConfiguredDatabase(folder);
        const int version = storedSchemaVersion(*db);
        if (version == 0) {
            printError(QStringLiteral("%1: no Lanvira database here (run lanvira-admin init)").arg(folder.root()));
            return nullptr;
        }
        if (version > kSchemaVersion) {
            printError(QStringLiteral("the database has schema version %1; this program knows up to %2")
                           .arg(version)
                           .arg(kSchemaVersion));
            return nullptr;
        }
        if (version < kSchemaVersion) {
            const SchemaUpgrade upgrade = upgradeSchema(*db);
            if (!upgrade.skipped.isEmpty())
                printError(QStringLiteral("schema upgraded from version %1; not added: %2")
                               .arg(upgrade.fromVersion)
                               .arg(upgrade.skipped.join(QStringLiteral(", "))));
        }
        return db;
    } catch (const DbError &e) {
        printError(kConnectionFailedMessage);
        printError(QStringLiteral("%1: %2").arg(folder.root(), e.message()));
        return nullptr;
    }
}

} // namespace lanvira::cli
