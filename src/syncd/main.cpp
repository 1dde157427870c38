// lanvira-syncd: the central member-card synchronisation service of a chain of halls.
//
//   lanvira-syncd serve [--listen HOST:PORT] [--certificate FILE --key FILE] STORE
//   lanvira-syncd add-branch NAME [--renew] STORE      (prints the branch's new secret once)
//   lanvira-syncd branches STORE
//
// STORE: --sqlite FILE (embedded), or --pg-database NAME [--pg-host H] [--pg-port P]
// [--pg-user U] [--pg-schema S] with the password from PGPASSWORD or the libpq password file.
// Exit status: 0 done, 1 refused or failed, 2 bad usage.
#include "data/db.h"
#include "syncserver.h"
#include "syncstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <csignal>
#include <cstdio>

using namespace lanvira;

namespace {

// Writes the object as one compact JSON line on standard output and flushes at once, so a program
// reading the output gets each result as soon as it is printed.
void printJson(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Every error goes to standard error with the program name in front, in the local 8-bit encoding.
void printError(const QString &message)
{
    std::fputs((QStringLiteral("lanvira-syncd: ") + message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// The store options shared by all three commands; pg-host and pg-port carry defaults, so value()
// returns those even when the options are not given.
void addStoreOptions(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("sqlite"), QStringLiteral("The embedded store: a SQLite file."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("pg-database"), QStringLiteral("PostgreSQL database of the store."), QStringLiteral("NAME")});
    p.addOption({QStringLiteral("pg-host"), QStringLiteral("PostgreSQL host (default localhost)."), QStringLiteral("HOST"),
                 QStringLiteral("localhost")});
    p.addOption({QStringLiteral("pg-port"), QStringLiteral("PostgreSQL port (default 5432)."), QStringLiteral("PORT"),
                 QStringLiteral("5432")});
    p.addOption({QStringLiteral("pg-user"), QStringLiteral("PostgreSQL login."), QStringLiteral("USER")});
    p.addOption({QStringLiteral("pg-schema"), QStringLiteral("PostgreSQL schema (default: the server's)."),
                 QStringLiteral("SCHEMA")});
}

bool storeConfig(const QCommandLineParser &p, DbConfig *config)
{
    const bool sqlite = p.isSet(QStringLiteral("sqlite"));
    const bool pg = p.isSet(QStringLiteral("pg-database"));
    // Exactly one store must be named: equal flags mean both were given or neither was.
    if (sqlite == pg) {
        printError(QStringLiteral("give the store: --sqlite FILE or --pg-database NAME"));
        return false;
    }
    if (sqlite) {
        config->dialect = Dialect::Sqlite;
        config->sqlitePath = p.value(QStringLiteral("sqlite"));
        return true;
    }
    // ok stays false unless the port text is a whole number, which the range check below relies
    // on.
    bool ok = false;
    config->dialect = Dialect::Postgres;
    config->database = p.value(QStringLiteral("pg-database"));
    config->host = p.value(QStringLiteral("pg-host"));
    config->port = p.value(QStringLiteral("pg-port")).toInt(&ok);
    config->user = p.value(QStringLiteral("pg-user"));
    config->password = qEnvironmentVariable("PGPASSWORD");
    config->schema = p.value(QStringLiteral("pg-schema"));
    // Refuses text such as "abc" (ok false), 0, negative numbers and anything above 65535.
    if (!ok || config->port <= 0 || config->port > 65535) {
        printError(QStringLiteral("--pg-port must be a port number"));
        return false;
    }
    return true;
}

// Prints the message and gives exit status 2, the bad-usage status.
int usage(const QString &message)
{
    printError(message);
    return 2;
}

// Runs the service until a signal ends the event loop; returns 2 for bad options, and 1 when TLS,
// the store or the port fails.
int serve(QCoreApplication &app, const QStringList &args)
{
    QCommandLineParser p;
    p.addHelpOption();
    addStoreOptions(p);
    p.addOption({QStringLiteral("listen"), QStringLiteral("Address and port (default 127.0.0.1:8080; port 0 takes a free one)."),
                 QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080")});
    p.addOption({QStringLiteral("certificate"), QStringLiteral("HTTPS: the server certificate (PEM, chain after it)."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("key"), QStringLiteral("HTTPS: the certificate's private key (PEM)."), QStringLiteral("FILE")});
    // args still starts with the program name, which QCommandLineParser::parse expects as its
    // first element.
    if (!p.parse(args))
        return usage(p.errorText());
    // showHelp prints the help and exits the process with status 0.
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    DbConfig config;
    if (!storeConfig(p, &config))
        return 2;
    const QString listen = p.value(QStringLiteral("listen"));
    // The last colon splits host from port, so an IPv6 address keeps its own colons: "[::1]:8080"
    // gives host "[::1]" and port 8080.
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // colon > 0 also refuses an empty host: ":8080" has its colon at 0, so port is -1 and ok stays
    // false.
    const int port = colon > 0 ? listen.mid(colon + 1).toInt(&ok) : -1;
    QString host = colon > 0 ? listen.left(colon) : QString();
    // Brackets around an IPv6 literal are stripped, so "[::1]" becomes "::1", which QHostAddress
    // can parse.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host);
    // Port 0 passes, which lets the system pick a free port that baseUrl then reports.
    if (!ok || port < 0 || port > 65535 || address.isNull())
        return usage(QStringLiteral("--listen must be HOST:PORT with an IP address"));
    // One without the other is a usage error; giving neither means plain HTTP, which start accepts
    // only on a loopback address.
    if (p.isSet(QStringLiteral("certificate")) != p.isSet(QStringLiteral("key")))
        return usage(QStringLiteral("--certificate and --key go together"));

    syncd::ServerTls tls;
    // loadServerTls returns an empty text on success, so a non-empty one is the error to print.
    if (p.isSet(QStringLiteral("certificate"))) {
        if (const QString bad = syncd::loadServerTls(p.value(QStringLiteral("certificate")), p.value(QStringLiteral("key")), &tls);
            !bad.isEmpty()) {
            printError(bad);
            return 1;
        }
    }
    // The store and the server live in this block for the whole event loop; a DbError from opening
    // the store lands in the catch with status 1.
    try {
        syncd::SyncStore store(config);
        syncd::SyncServer server(store, tls);
        QString error;
        if (!server.start(address, quint16(port), &error)) {
            printError(error);
            return 1;
        }
        // baseUrl reports the port actually taken, so with port 0 this line tells the caller where
        // to connect.
        printJson({{QStringLiteral("listening"), server.baseUrl()},
                   {QStringLiteral("branches"), QJsonArray::fromStringList(store.branches())}});
        // exec returns once quitOnSignal ends the loop, and its result becomes the exit status.
        return app.exec();
    } catch (const DbError &e) {
        printError(e.message());
        return 1;
    }
}

// Registers a branch, or with --renew gives it a new secret, and prints the name and the secret as
// JSON; this output is the only place the secret appears.
int addBranch(const QStringList &args)
{
    QCommandLineParser p;
    p.addHelpOption();
    addStoreOptions(p);
    p.addOption({QStringLiteral("renew"), QStringLiteral("Give a registered branch a new secret.")});
    p.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The branch: the hall's name as its installation knows it."));
    if (!p.parse(args))
        return usage(p.errorText());
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    // Zero names or several names are refused before the store is opened.
    if (p.positionalArguments().size() != 1)
        return usage(QStringLiteral("add-branch takes one branch name"));
    DbConfig config;
    if (!storeConfig(p, &config))
        return 2;
    try {
        syncd::SyncStore store(config);
        const QString name = p.positionalArguments().first();
        const QString secret = store.addBranch(name, p.isSet(QStringLiteral("renew")));
        printJson({{QStringLiteral("branch"), name}, {QStringLiteral("secret"), secret}});
        return 0;
    } catch (const syncd::Refusal &r) {
        printError(r.message());
        return 1;
    } catch (const DbError &e) {
        printError(e.message());
        return 1;
    }
}

// Prints the registered branch names as one JSON line, sorted by name.
int listBranches(const QStringList &args)
{
    QCommandLineParser p;
    p.addHelpOption();
    addStoreOptions(p);
    if (!p.parse(args))
        return usage(p.errorText());
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    DbConfig config;
    if (!storeConfig(p, &config))
        return 2;
    try {
        syncd::SyncStore store(config);
        printJson({{QStringLiteral("branches"), QJsonArray::fromStringList(store.branches())}});
        return 0;
    } catch (const DbError &e) {
        printError(e.message());
        return 1;
    }
}

// Handles SIGTERM and SIGINT by ending the event loop, so app.exec returns in serve and the store
// and server are destroyed as the block closes.
void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanvira-syncd"));
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    // arguments() holds the program name first and the command word second.
    QStringList args = app.arguments();
    if (args.size() < 2)
        return usage(QStringLiteral("usage: lanvira-syncd serve|add-branch|branches [options] (--help for each)"));
    // Taking out the command leaves the program name followed by the command's own options, the
    // shape each command's parser expects.
    const QString command = args.takeAt(1);
    if (command == QLatin1String("serve"))
        return serve(app, args);
    if (command == QLatin1String("add-branch"))
        return addBranch(args);
    if (command == QLatin1String("branches"))
        return listBranches(args);
    // Any other first word, an option such as --help included, is reported as unknown with status
    // 2.
    return usage(QStringLiteral("unknown command %1").arg(command));
}
