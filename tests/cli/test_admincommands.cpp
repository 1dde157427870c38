// lanvira-admin run as a program: init with the password from standard input or a silent
// prompt, the data folder's modes, dbconfig's one atomic save (also when killed), check and
// venue as JSON, and the refusals every command shares (stray arguments, bad UTF-8).
#include "data/schema.h"
#include "common/password.h"
#include "common/session.h"
#include "data/databaseini.h"
#include "data/datafolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <limits>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lanvira;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
    // An empty object when standard output is not a JSON object.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Starts the program found at the path the build passes in LANVIRA_ADMIN. It writes the given
// input and closes standard input, so a password read from "-" sees end of file after that line.
// It waits up to a minute, then returns the exit code, standard output and standard error.
Run runAdmin(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// The group and other permission bits. Masking a file's permissions with these and getting nothing
// means only the owner has access.
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Opens the folder's configured database and reads the stored password digest of the Admin user.
QString adminDigest(const QString &home)
{
    auto db = openConfiguredDatabase(DataFolder(home));
    return db->scalar(QStringLiteral("SELECT SU_PASS FROM SysUser WHERE SU_Name = 'Admin'")).toString();
}

} // namespace

class TestAdminCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One data folder is initialized here and shared by every test that uses with(). Later tests
    // rely on it already holding a database and an Admin password.
    void initTestCase();
    void initReadsThePasswordFromStandardInput();
    void initPromptDoesNotEcho();
    void checkAndModeAsJson();
    void configuredFolderWithoutDatabaseFails();
    void venueShownAndSet();
    void dbconfigSavesOnce();
    void killedDbconfigLeavesAWholeFile();
    void badUsage_data();
    void badUsage();

private:
    QTemporaryDir home_;
    // Appends the shared data folder to a command's arguments.
    QStringList with(QStringList args) const { return args << QStringLiteral("--home") << home_.path(); }
};

void TestAdminCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    // "-" tells init to read the Admin password from standard input; the trailing newline is not
    // part of the password.
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--admin-password"), QStringLiteral("-")}),
                              "pw-from-stdin\n");
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

void TestAdminCommands::initReadsThePasswordFromStandardInput()
{
    QCOMPARE(adminDigest(home_.path()), passwordDigest(QStringLiteral("pw-from-stdin")));
    // The data folder and the database are their owner's only.
    const DataFolder folder(home_.path());
    QCOMPARE(QFile::permissions(folder.root()) & kOthers, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(folder.sqliteDatabase()) & kOthers, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(folder.databaseIni()) & kOthers, QFileDevice::Permissions());

    // The "=" form too, in another folder; an empty line is no password.
    QTemporaryDir other;
    Run r = runAdmin({QStringLiteral("init"), QStringLiteral("--home"), other.path(),
                      QStringLiteral("--admin-password=-")},
                     "\n");
    // A blank line gives an empty password, which is refused with the usage exit code 2.
    QCOMPARE(r.exitCode, 2);
    r = runAdmin({QStringLiteral("init"), QStringLiteral("--home"), other.path(), QStringLiteral("--admin-password=-")},
                 "second\r\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The digest matches "second", so the carriage return is dropped along with the newline.
    QCOMPARE(adminDigest(other.path()), passwordDigest(QStringLiteral("second")));
}

void TestAdminCommands::initPromptDoesNotEcho()
{
    QTemporaryDir home;
    int master = -1;
    // forkpty gives the child a pseudo-terminal as its controlling terminal. Without
    // "--admin-password", init then asks for the password at an interactive prompt.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    // In the child, the program replaces the process. _exit(127) is reached only if exec fails.
    if (child == 0) {
        const QByteArray dir = home.path().toLocal8Bit();
        ::execl(LANVIRA_ADMIN, "lanvira-admin", "init", "--home", dir.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Everything the terminal shows, until the program ends.
    QByteArray screen;
    bool typed = false;
    QElapsedTimer timer;
    timer.start();
    // Polls for output every 100 ms for up to a minute. Reading ends when the read fails or
    // returns nothing after the child's side is closed.
    while (timer.elapsed() < 60000) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break; // the program ended and closed its side
            screen.append(buffer, n);
        }
        // Answers once, only after the prompt has appeared.
        if (!typed && screen.contains("Admin: ")) {
            // Thirteen bytes is the length of the password plus its newline.
            QVERIFY(::write(master, "quiet-secret\n", 13) == 13);
            typed = true;
        }
    }
    ::close(master);
    int status = 0;
    // Reaps the child and collects its exit status.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(typed, screen.constData());
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, screen.constData());
    // With echo turned off, the typed password never appears in the terminal output.
    QVERIFY2(!screen.contains("quiet-secret"), screen.constData());
    QCOMPARE(adminDigest(home.path()), passwordDigest(QStringLiteral("quiet-secret")));
}

void TestAdminCommands::checkAndModeAsJson()
{
    Run r = runAdmin(with({QStringLiteral("check")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QJsonObject json = r.json();
    QCOMPARE(json.value(QStringLiteral("mode")).toString(), QStringLiteral("single"));
    // A fresh folder reports single mode without the mode having been written anywhere.
    QCOMPARE(json.value(QStringLiteral("modeStored")).toBool(), false);
    QCOMPARE(json.value(QStringLiteral("schemaVersion")).toInt(), kSchemaVersion);
    QCOMPARE(json.value(QStringLiteral("database")).toObject().value(QStringLiteral("engine")).toString(),
             QStringLiteral("SQLite"));
    QCOMPARE(json.value(QStringLiteral("dataFolder")).toString(), DataFolder(home_.path()).root());

    r = runAdmin(with({QStringLiteral("dbconfig"), QStringLiteral("--mode"), QStringLiteral("networked")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json().value(QStringLiteral("mode")).toString(), QStringLiteral("networked"));
    r = runAdmin(with({QStringLiteral("check")}));
    QCOMPARE(r.json().value(QStringLiteral("mode")).toString(), QStringLiteral("networked"));
    // Once dbconfig has set a mode, check reports it as stored.
    QCOMPARE(r.json().value(QStringLiteral("modeStored")).toBool(), true);
    QVERIFY(!readDatabaseSettings(DataFolder(home_.path())).singleStation());

    r = runAdmin(with({QStringLiteral("dbconfig"), QStringLiteral("--mode"), QStringLiteral("single")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Switching back to single leaves the shared folder as the later tests expect it.
    QVERIFY(readDatabaseSettings(DataFolder(home_.path())).singleStation());
    // The database is still the embedded one.
    QCOMPARE(runAdmin(with({QStringLiteral("check")})).exitCode, 0);
}

void TestAdminCommands::configuredFolderWithoutDatabaseFails()
{
    QTemporaryDir home;
    const DataFolder folder(home.path());
    // Writes only the settings file; no database is created.
    QVERIFY(ensureDatabaseIni(folder));
    for (const char *command : {"check", "venue"}) {
        const Run r = runAdmin({QString::fromLatin1(command), QStringLiteral("--home"), home.path()});
        // Both commands fail with exit code 1 and report the failed connection.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(kConnectionFailedMessage), qPrintable(r.err));
    }
    // Neither command creates the SQLite file as a side effect.
    QVERIFY(!QFile::exists(folder.sqliteDatabase()));
}

void TestAdminCommands::venueShownAndSet()
{
    Run r = runAdmin(with({QStringLiteral("venue")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The current address is kept, to check below that setting name and phone leaves it unchanged.
    const QString address = r.json().value(QStringLiteral("address")).toString();
    QVERIFY(r.json().contains(QStringLiteral("name")));
    QVERIFY(r.json().contains(QStringLiteral("phone")));

    r = runAdmin(with({QStringLiteral("venue"), QStringLiteral("--name"), QStringLiteral("星光台球"),
                       QStringLiteral("--phone"), QStringLiteral("0571-88886666")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json().value(QStringLiteral("name")).toString(), QStringLiteral("星光台球"));
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    const Venue stored = readVenue(*db);
    QCOMPARE(stored.name, QStringLiteral("星光台球"));
    QCOMPARE(stored.telephone, QStringLiteral("0571-88886666"));
    // Options left out are kept as they were.
    QCOMPARE(stored.address, address);
    r = runAdmin(with({QStringLiteral("venue")}));
    QCOMPARE(r.json().value(QStringLiteral("phone")).toString(), QStringLiteral("0571-88886666"));
}

// One run of dbconfig replaces DataBase.ini exactly once, as a whole: the file is never
// written in place nor replaced key by key.
void TestAdminCommands::dbconfigSavesOnce()
{
    QTemporaryDir home;
    const DataFolder folder(home.path());
    QVERIFY(ensureDatabaseIni(folder));
    // Watches the folder without blocking, so the read loop below ends once all queued events are
    // drained.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(home.path()).constData(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) >= 0);
    // The password is given as "-" and arrives on standard input, so it never appears among the
    // process arguments.
    const Run r = runAdmin({QStringLiteral("dbconfig"), QStringLiteral("--home"), home.path(),
                            QStringLiteral("--server"), QStringLiteral("db.hall:5433"), QStringLiteral("--database"),
                            QStringLiteral("hall"), QStringLiteral("--user"), QStringLiteral("desk"),
                            QStringLiteral("--password"), QStringLiteral("-"), QStringLiteral("--mode"),
                            QStringLiteral("single")},
                           "s3cret\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList events; // what happened to DataBase.ini itself
    // The buffer is aligned so that records can be read in place as inotify_event. Each record is
    // its header plus a name of e->len bytes.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(at);
            if (e->len > 0 && QByteArray(e->name) == "DataBase.ini")
                events << (e->mask & IN_MOVED_TO ? QStringLiteral("replaced") : QStringLiteral("written"));
            at += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    // Exactly one event: one atomic rename, and no writes to the file under its final name.
    QCOMPARE(events, QStringList{QStringLiteral("replaced")});
    const DatabaseSettings s = readDatabaseSettings(folder);
    QVERIFY(s.sharedServer);
    QCOMPARE(s.server, QStringLiteral("db.hall:5433"));
    QCOMPARE(s.password, QStringLiteral("s3cret")); // read from standard input, not the command line
    QVERIFY(s.singleStation());
    QCOMPARE(r.json().value(QStringLiteral("database")).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("hall"));
    // Standard output shows the settings, but never the password.
    QVERIFY(!r.out.contains("s3cret"));
}

// dbconfig killed at random moments leaves either the old settings or the new ones, whole.
void TestAdminCommands::killedDbconfigLeavesAWholeFile()
{
    QTemporaryDir home;
    const DataFolder folder(home.path());
    // The old and new settings differ in every field and in the mode, so a file mixing the two
    // cannot pass either check below.
    auto arguments = [&](const QString &tag) {
        return QStringList{QStringLiteral("dbconfig"), QStringLiteral("--home"), home.path(),
                           QStringLiteral("--server"), tag + QStringLiteral(".host"), QStringLiteral("--database"),
                           tag + QStringLiteral("_db"), QStringLiteral("--user"), tag + QStringLiteral("_user"),
                           QStringLiteral("--password"), tag + QStringLiteral("_pw"), QStringLiteral("--mode"),
                           tag == QLatin1String("old") ? QStringLiteral("single") : QStringLiteral("networked")};
    };
    auto settingsAre = [&](const QString &tag) {
        const DatabaseSettings s = readDatabaseSettings(folder);
        return s.sharedServer && s.server == tag + QStringLiteral(".host") && s.database == tag + QStringLiteral("_db") &&
               s.user == tag + QStringLiteral("_user") && s.password == tag + QStringLiteral("_pw") &&
               s.singleStation() == (tag == QLatin1String("old"));
    };
    // Starts from a whole old file.
    QCOMPARE(runAdmin(arguments(QStringLiteral("old"))).exitCode, 0);
    QVERIFY(settingsAre(QStringLiteral("old")));
    // How long a run lives (the shortest of three), to spread the kills over it.
    qint64 lifetimeUs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runAdmin(arguments(QStringLiteral("new"))).exitCode, 0);
        // Keeps the shortest of three timed runs, in microseconds, with a floor of 1000 µs so the
        // random delay below always has a range.
        lifetimeUs = std::min(lifetimeUs, std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));
    }
    QVERIFY(settingsAre(QStringLiteral("new")));

    int oldKept = 0;
    int newWhole = 0;
    for (int round = 0; round < 24; ++round) {
        // Each round first rewrites the old settings, then kills a new run after a random delay
        // shorter than a whole run.
        QCOMPARE(runAdmin(arguments(QStringLiteral("old"))).exitCode, 0);
        QProcess p;
        p.start(QStringLiteral(LANVIRA_ADMIN), arguments(QStringLiteral("new")));
        QVERIFY(p.waitForStarted());
        QThread::usleep(QRandomGenerator::global()->bounded(lifetimeUs));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(60000);
        if (settingsAre(QStringLiteral("old")))
            ++oldKept;
        else if (settingsAre(QStringLiteral("new")))
            ++newWhole;
        else
            QFAIL(qPrintable(QStringLiteral("round %1 left a mixed DataBase.ini").arg(round)));
    }
    // Every round ended with one whole file, old or new.
    QCOMPARE(oldKept + newWhole, 24);
    // At least one kill came before the save, so the rounds really interrupted runs.
    QVERIFY(oldKept > 0); // some kills came before the save
}

void TestAdminCommands::badUsage_data()
{
    // The commands run through /bin/sh so that printf can place raw bytes that are not valid UTF-8
    // in the arguments.
    QTest::addColumn<QString>("shell"); // run by /bin/sh with $A the program and $H the data folder
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("stray argument to check") << QStringLiteral("\"$A\" check --home \"$H\" extra") << QByteArray();
    QTest::newRow("stray argument to venue")
        << QStringLiteral("\"$A\" venue --home \"$H\" --name 坏名字 second") << QByteArray();
    QTest::newRow("not UTF-8") << QStringLiteral("\"$A\" venue --home \"$H\" --name \"$(printf 'ab\\377')\"")
                               << QByteArray();
    QTest::newRow("not UTF-8 in another argument")
        << QStringLiteral("\"$A\" venue --home \"$(printf '\\351')\" --name 坏名字") << QByteArray();
    QTest::newRow("password line not UTF-8")
        << QStringLiteral("\"$A\" dbconfig --home \"$H\" --server h --database d --user u --password -")
        << QByteArray("\xff\xfe\n");
    QTest::newRow("no password on standard input")
        << QStringLiteral("\"$A\" dbconfig --home \"$H\" --server h --database d --user u --password -")
        << QByteArray();
    QTest::newRow("dbconfig without a change") << QStringLiteral("\"$A\" dbconfig --home \"$H\"") << QByteArray();
    QTest::newRow("unknown mode") << QStringLiteral("\"$A\" dbconfig --home \"$H\" --mode both") << QByteArray();
    QTest::newRow("server without database")
        << QStringLiteral("\"$A\" dbconfig --home \"$H\" --server h --user u") << QByteArray();
}

void TestAdminCommands::badUsage()
{
    QFETCH(QString, shell);
    QFETCH(QByteArray, input);
    // Snapshots the settings file before the run; an unreadable or missing file counts as empty.
    const QByteArray iniBefore = [&] {
        QFile f(DataFolder(home_.path()).databaseIni());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("A"), QStringLiteral(LANVIRA_ADMIN));
    env.insert(QStringLiteral("H"), home_.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
    QVERIFY(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    // Every bad usage exits with code 2, prints the reason to standard error and writes nothing to
    // standard output.
    QVERIFY2(p.exitCode() == 2, p.readAllStandardError().constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());
    // Nothing was changed.
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    // The venue name from the rejected command was not stored.
    QVERIFY(readVenue(*db).name != QStringLiteral("坏名字"));
    QFile f(DataFolder(home_.path()).databaseIni());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The settings file is unchanged byte for byte.
    QCOMPARE(f.readAll(), iniBefore);
}

QTEST_GUILESS_MAIN(TestAdminCommands)
#include "test_admincommands.moc"
