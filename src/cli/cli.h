// The command dispatcher of lanvira-admin and what every command shares.
#pragma once

#include "data/datafolder.h"
#include "data/db.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lanvira::cli {

// A command gets its own arguments (its name first, as QCommandLineParser expects) and
// returns the exit status.
struct Command {
    QString name;
    QString summary;
    std::function<int(const QStringList &arguments)> run;
};

bool registerCommand(Command command);
const std::vector<Command> &commands();

// Exit statuses shared by all commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // the operation was refused or failed
inline constexpr int kExitUsage = 2;  // bad input: missing or malformed options, unknown records

// Adds --help and --home to a command's parser and parses; on a parse error prints the
// message and returns false (the caller exits with kExitUsage). --help exits the process.
// A command takes at most `positionalCount` positional arguments; more are refused.
// A password option (any option whose name ends in "password") given as "-" takes its
// value from the next line of standard input, so that it need not appear in the process
// list.
bool parseCommandLine(QCommandLineParser &parser, const QStringList &arguments, const QString &description,
                      int positionalCount = 0);

// The raw arguments of the program must be valid UTF-8: prints the refusal and returns
// false otherwise (the caller exits with kExitUsage) rather than letting them be changed.
bool argumentsAreUtf8(int argc, char **argv);

// Asks for a secret on the terminal without echoing it (a plain line when standard input
// is not a terminal). Nothing when standard input is at its end.
std::optional<QString> promptSecret(const QString &prompt);
DataFolder dataFolderFrom(const QCommandLineParser &parser);

// Opens the database of the data folder; prints the reason and returns null on failure.
std::unique_ptr<Db> openDatabase(const DataFolder &folder);

// --NAME as a required text: prints "--NAME is required" and returns false when it is empty.
bool requiredOption(const QCommandLineParser &parser, const QString &name, QString *value);
// --at as "yyyy-MM-dd HH:mm:ss": `at` is left as it is when the option is absent; a
// malformed time is printed and false returned.
bool momentOption(const QCommandLineParser &parser, QDateTime *at);

void printError(const QString &message);
void printOut(const QString &text);

} // namespace lanvira::cli

#define LANVIRA_CLI_COMMAND(id, name, summary, fn)                                                           \
    namespace {                                                                                              \
    const bool registered_##id = ::lanvira::cli::registerCommand({QStringLiteral(name), summary, fn});     \
    }
