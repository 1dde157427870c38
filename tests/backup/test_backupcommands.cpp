// lanvira-admin backup and dbrestore as a user runs them: on the embedded database and on a
// PostgreSQL server, JSON out, exit 0 done / 1 refused / 2 bad usage.
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace lanvira;

namespace {

// Result of one admin-tool run: exit code, stdout parsed as a JSON object, and stderr text kept
// for failure messages.
struct Run {
    // Stays -1 until it is filled from the finished process.
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the admin binary with the given arguments and writes input to its stdin. It then closes
// stdin so a command reading a password line meets end of input instead of waiting, and waits up
// to 120 seconds for the process to end.
Run runAdmin(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // If stdout is not a JSON object, json stays empty, so lookups give empty values and files()
    // gives an empty list.
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads the string array under key, e.g. {"files":["a.db"]} gives ["a.db"]. A missing key or a
// non-array gives an empty list, and non-string entries become empty strings.
QStringList files(const Run &r, const QString &key = QStringLiteral("files"))
{
    QStringList out;
    for (const QJsonValue &v : r.json.value(key).toArray())
        out << v.toString();
    return out;
}

} // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void embeddedBackupAndRestore();
    void badUsage_data();
    void badUsage();
    void serverBackup();
};

// In one temporary home: init, a backup into the default folder, a backup to a chosen file, a
// restore from it, and a refused restore of a file that is not a backup.
void TestBackupCommands::embeddedBackupAndRestore()
{
    QTemporaryDir home;
    const QStringList at{QStringLiteral("--home"), home.path()};
    // The password argument "-" takes the password from stdin, which runAdmin fills with "pw\n".
    Run r = runAdmin(QStringList{QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--admin-password"),
                                 QStringLiteral("-")} + at,
                     "pw\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // An old copy in the backup folder goes at the next backup.
    const QString backupFolder = DataFolder(home.path()).path(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(backupFolder));
    // An empty file with the backup name prefix and an old timestamp, which the next backup must
    // report as pruned.
    QFile old(backupFolder + QStringLiteral("/QZ_Mis_Db2020-01-010900.db"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    r = runAdmin(QStringList{QStringLiteral("backup")} + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList made = files(r);
    QCOMPARE(made.size(), 1);
    QVERIFY2(QFileInfo(made.constFirst()).fileName().startsWith(QStringLiteral("QZ_Mis_Db")), qPrintable(made.constFirst()));
    QCOMPARE(QFileInfo(made.constFirst()).absolutePath(), backupFolder);
    // Pruned entries come back as bare file names, while files entries are full paths inside the
    // backup folder.
    QCOMPARE(files(r, QStringLiteral("pruned")), QStringList{QStringLiteral("QZ_Mis_Db2020-01-010900.db")});

    const QString chosen = home.filePath(QStringLiteral("chosen.db"));
    // With --to, the copy is written at exactly the given path.
    r = runAdmin(QStringList{QStringLiteral("backup"), QStringLiteral("--to"), chosen} + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(files(r), QStringList{chosen});

    {
        // The scope releases the database handle before the restore process runs.
        auto db = openConfiguredDatabase(DataFolder(home.path()));
        // Emptying the table lets the later row count show that the restore brought the rows back.
        db->execute(QStringLiteral("DELETE FROM TableInf"));
    }
    r = runAdmin(QStringList{QStringLiteral("restore"), QStringLiteral("--from"), chosen} + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A restore also reports a safety copy, which must exist on disk.
    QVERIFY(QFile::exists(r.json.value(QStringLiteral("safetyCopy")).toString()));
    {
        auto db = openConfiguredDatabase(DataFolder(home.path()));
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM TableInf")).toInt() > 0);
    }

    // A file that is no copy of ours is refused.
    QFile junk(home.filePath(QStringLiteral("junk.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    r = runAdmin(QStringList{QStringLiteral("dbrestore"), QStringLiteral("--from"), junk.fileName()} + at);
    // Exit code 1 means refused, and the reason is checked on stderr.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("不是本系统的数据库备份")), qPrintable(r.err));
}

// Each row is an argument list that must be rejected as bad usage with exit code 2.
void TestBackupCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("restore without a file") << QStringList{QStringLiteral("dbrestore")};
    QTest::newRow("backup to an empty name") << QStringList{QStringLiteral("backup"), QStringLiteral("--to="),};
    QTest::newRow("stray argument") << QStringList{QStringLiteral("backup"), QStringLiteral("now")};
}

void TestBackupCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    // The << operator appends to the fetched list, so --home comes after the command's own
    // arguments.
    const Run r = runAdmin(arguments << QStringLiteral("--home") << home.path());
    QCOMPARE(r.exitCode, 2);
}

void TestBackupCommands::serverBackup()
{
    // The test needs a server named by LANVIRA_TEST_PG_HOST and is skipped without one.
    if (qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST"))
        QSKIP("no PostgreSQL server");
    DbConfig admin;
    admin.dialect = Dialect::Postgres;
    admin.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
    // An unset or non-numeric port reads as 0 and falls back to 5432.
    admin.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT") ? qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT")
                                                                     : 5432;
    admin.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
    admin.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
    // Each run gets a fresh database. Id128 gives hex digits with no braces or dashes, so the name
    // works unquoted in CREATE DATABASE.
    const QString name = QStringLiteral("lv_cli_") + QUuid::createUuid().toString(QUuid::Id128);
    Db::open(admin)->exec(QStringLiteral("CREATE DATABASE ") + name);

    QTemporaryDir home;
    const QStringList at{QStringLiteral("--home"), home.path()};
    // Points the home at the new server database before init.
    Run r = runAdmin(QStringList{QStringLiteral("dbconfig"), QStringLiteral("--server"),
                                 QStringLiteral("%1:%2").arg(admin.host).arg(admin.port), QStringLiteral("--database"),
                                 name, QStringLiteral("--user"), admin.user} + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = runAdmin(QStringList{QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--admin-password"),
                             QStringLiteral("-")} + at,
                 "pw\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = runAdmin(QStringList{QStringLiteral("backup")} + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList made = files(r);
    // A server backup yields two files: a .dump first, then a -log.db copy, and both must be
    // non-empty.
    QCOMPARE(made.size(), 2);
    QVERIFY(made.at(0).endsWith(QStringLiteral(".dump")));
    QVERIFY(made.at(1).endsWith(QStringLiteral("-log.db")));
    for (const QString &f : made)
        QVERIFY(QFileInfo(f).size() > 0);
    // The embedded database only is put back.
    r = runAdmin(QStringList{QStringLiteral("dbrestore"), QStringLiteral("--from"), made.at(1)} + at);
    // Restoring from the -log.db copy is refused, since only the embedded database is put back.
    QCOMPARE(r.exitCode, 1);
    Db::open(admin)->exec(QStringLiteral("DROP DATABASE ") + name);
}

QTEST_GUILESS_MAIN(TestBackupCommands)
#include "test_backupcommands.moc"
