// Database copies on both engines (a copy taken while another connection writes is whole
// and holds every committed row; a dump restores into an empty database and its auxiliary
// file holds the four tables), the names and pruning of dated copies, and restoring the
// embedded database (foreign and damaged files refused, the old database kept, a database
// in use refused, the safety copy).
#include "backup/autobackup.h"
#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "backup/restore.h"
#include "common/clock.h"
#include "common/logs.h"
#include "data/databaseini.h"
#include "data/inifile.h"
#include "data/schema.h"
#include "setup/installer.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Every group and other permission bit; a file masked with it and compared with no permissions is
// readable and writable by its owner alone.
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Opens a SQLite file at the given path; the tests also use it on a path that does not exist yet
// to make a new database there.
std::unique_ptr<Db> openSqlite(const QString &file)
{
    DbConfig c;
    c.dialect = Dialect::Sqlite;
    c.sqlitePath = file;
    return Db::open(c);
}

// The table name is appended to the SQL as is, so it is only given the fixed names used in these
// tests.
int count(Db &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// A data folder with an embedded database holding the reference rows.
struct Hall {
    // Declared before `folder`, so the temporary directory exists when the data folder is built
    // from its path.
    QTemporaryDir dir;
    DataFolder folder{dir.path()};
    // Makes a new embedded database in the folder and fills it with reference rows at a fixed
    // time, with the password "pw".
    Hall()
    {
        auto db = openNewDatabase(folder);
        FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        initialiseDatabase(*db, InitOptions{QStringLiteral("pw"), false}, clock);
    }
    // Each call opens its own connection and drops it on return, so no connection stays open
    // afterwards, which the restore tests need: restore refuses a database in use.
    void log(const QString &type)
    {
        auto db = openConfiguredDatabase(folder);
        FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        writeSysLog(*db, clock, QStringLiteral("Admin"), type);
    }
    // Returns log types in log_id order, so last() is the most recently written entry.
    QStringList logTypes()
    {
        auto db = openConfiguredDatabase(folder);
        QStringList out;
        Query q = db->exec(QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id"));
        while (q.next())
            out << q.text(0);
        return out;
    }
};

// A copy of the hall's database as it stands, made through its own connection.
QString copyOf(Hall &hall, const QString &name)
{
    // A failed copy only prints a warning; the path is returned anyway and a later check on the
    // file fails instead.
    auto db = openConfiguredDatabase(hall.folder);
    QString error;
    const QString file = hall.dir.filePath(name);
    if (!writeSqliteCopy(*db, file, &error))
        qWarning("%s", qPrintable(error));
    return file;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void names_data();
    void names();
    void pruning();
    void copyWhileAnotherConnectionWrites();
    void copyIsPrivateAndReplacesTheMinutesCopy();
    void dumpRestoresIntoAnEmptyDatabase();
    void closeTimeCopy();
    void automaticBackupCopiesAndPrunesEachRun();
    void automaticBackupReportsAFolderItCannotMake();
    void refusedFilesKeepTheDatabase_data();
    void refusedFilesKeepTheDatabase();
    void restoreReplacesAndKeepsASafetyCopy();
    void restoreRefusedWhileTheDatabaseIsOpen();
    void olderCopyRestoredAndUpgraded();
    void stagedRestoreAppliedOnce();
    void settingsReadAndWritten();
};

// The stem is QZ_Mis_Db, the date as yyyy-MM-dd, then hour and minute zero-padded with no
// separator: 9:04 on 2026-03-05 gives QZ_Mis_Db2026-03-050904.
void TestBackup::names_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("name");
    QTest::newRow("single-digit hour and minute")
        << QDateTime(QDate(2026, 3, 5), QTime(9, 4)) << QStringLiteral("QZ_Mis_Db2026-03-050904");
    QTest::newRow("two-digit hour and minute")
        << QDateTime(QDate(2026, 3, 5), QTime(19, 40)) << QStringLiteral("QZ_Mis_Db2026-03-051940");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << QStringLiteral("QZ_Mis_Db2026-12-310000");
}

void TestBackup::names()
{
    // Pure name functions need no database, so this runs only in the SQLite row instead of once
    // per engine.
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("no database involved");
    QFETCH(QDateTime, at);
    QFETCH(QString, name);
    // SQLite copies end in .db, PostgreSQL dumps in .dump, and the auxiliary file replaces .dump
    // with -log.db; backupCopyDate reads the date back from all three forms.
    QCOMPARE(backupFileName(Dialect::Sqlite, at), name + QStringLiteral(".db"));
    QCOMPARE(backupFileName(Dialect::Postgres, at), name + QStringLiteral(".dump"));
    QCOMPARE(QFileInfo(auxiliaryFileFor(QStringLiteral("/b/") + name + QStringLiteral(".dump"))).fileName(),
             name + QStringLiteral("-log.db"));
    for (const QString &file : {name + QStringLiteral(".db"), name + QStringLiteral(".dump"),
                                name + QStringLiteral("-log.db")})
        QCOMPARE(backupCopyDate(file), std::optional<QDate>(at.date()));
}

// With today 2026-03-20, dated copies 15 or more days old go and a 14-day-old one stays; safety
// copies, an impossible date (February 30), unrelated names and a name with an extra .bak suffix
// are all kept, whatever their age.
void TestBackup::pruning()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("no database involved");
    QTemporaryDir dir;
    const QDate today(2026, 3, 20);
    const auto dated = [&](int daysAgo, const QString &suffix) {
        return backupStem(QDateTime(today.addDays(-daysAgo), QTime(9, 4))) + suffix;
    };
    const QStringList pruned{dated(15, QStringLiteral(".db")), dated(16, QStringLiteral(".dump")),
                             dated(16, QStringLiteral("-log.db")), dated(21, QStringLiteral(".db")),
                             dated(400, QStringLiteral(".db"))};
    const QStringList kept{dated(14, QStringLiteral(".db")), dated(0, QStringLiteral(".dump")),
                           safetyCopyName(QDateTime(today.addDays(-30), QTime(8, 0, 1))),
                           QStringLiteral("QZ_Mis_Db2026-02-30.db"), QStringLiteral("notes.txt"),
                           QStringLiteral("QZ_Mis_Db2026-01-011200.db.bak")};
    // Empty files are enough: pruning goes by the names alone here.
    for (const QString &name : pruned + kept) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Both lists are sorted so the comparison ignores the order in which files were removed; no
    // removal may fail.
    const PruneOutcome out = pruneBackups(dir.path(), today);
    QStringList removed = out.removed;
    removed.sort();
    QStringList expected = pruned;
    expected.sort();
    QCOMPARE(removed, expected);
    QVERIFY(out.failed.isEmpty());
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

void TestBackup::copyWhileAnotherConnectionWrites()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QTemporaryDir dir;
    // A copy of the configuration lets the writer thread open a connection of its own.
    const DbConfig config = t.config();
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::atomic<bool> writerFailed{false};
    // Each row is committed on its own; `committed` counts the commits that have returned.
    std::thread writer([&] {
        try {
            auto db = Db::open(config);
            FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
            while (!stop) {
                Transaction tx(*db);
                writeSysLog(*db, clock, QStringLiteral("writer"), QStringLiteral("写入%1").arg(committed + 1));
                tx.commit();
                ++committed;
            }
        } catch (const DbError &e) {
            qWarning("writer: %s", qPrintable(e.message()));
            writerFailed = true;
        }
    });
    // The copy starts only after at least 20 commits, so it is taken while writes are in full
    // flow.
    while (committed < 20 && !writerFailed)
        QThread::msleep(5);
    // Read before the copy begins: every commit counted by now must be in the copy.
    const int before = committed;
    const QDateTime at(QDate(2026, 12, 1), QTime(10, 5));
    const BackupOutcome out = backupDatabase(t.db(), dir.path(), at);
    // The writer keeps writing during the whole copy and is stopped and joined only after it
    // returns.
    stop = true;
    writer.join();
    QVERIFY(!writerFailed);
    QVERIFY2(out.ok, qPrintable(out.message));

    // Read the copy back: the SQLite file itself, or the dump restored into a new database.
    std::unique_ptr<Db> copy;
    QString scratchDatabase;
    if (currentDialect() == Dialect::Sqlite) {
        // The SQLite copy is one file named from 10:05 on 2026-12-01.
        QCOMPARE(out.files, QStringList{dir.filePath(QStringLiteral("QZ_Mis_Db2026-12-011005.db"))});
        copy = openSqlite(out.files.constFirst());
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    } else {
        // On PostgreSQL the copy is two files: the dump first, then its auxiliary file.
        QCOMPARE(out.files.size(), 2);
        // A unique name keeps runs from colliding on a shared server.
        scratchDatabase = QStringLiteral("lv_restore_") + QUuid::createUuid().toString(QUuid::Id128);
        DbConfig admin = config;
        admin.schema.clear();
        Db::open(admin)->exec(QStringLiteral("CREATE DATABASE ") + scratchDatabase);
        QProcess restore;
        restore.start(postgresTool(QStringLiteral("pg_restore")),
                      {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--host"),
                       config.host, QStringLiteral("--port"), QString::number(config.port), QStringLiteral("--username"),
                       config.user, QStringLiteral("--dbname"), scratchDatabase, out.files.constFirst()});
        // Waits up to two minutes for pg_restore; a non-zero exit prints its error output.
        QVERIFY(restore.waitForFinished(120000));
        QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
        DbConfig restored = config;
        restored.database = scratchDatabase;
        copy = Db::open(restored);
    }
    // Every row committed before the copy began is in it, and the rows form an unbroken run.
    const int rows = copy->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_op = 'writer'")).toInt();
    QVERIFY2(rows >= before, qPrintable(QStringLiteral("%1 < %2").arg(rows).arg(before)));
    QCOMPARE(copy->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_op = 'writer' ORDER BY log_id DESC"))
                 .toString(),
             QStringLiteral("写入%1").arg(rows));
    QCOMPARE(count(*copy, QStringLiteral("SysUser")), count(t.db(), QStringLiteral("SysUser")));
    // The connection to the scratch database is closed first, since PostgreSQL refuses to drop a
    // database that has open connections.
    copy.reset();
    if (!scratchDatabase.isEmpty()) {
        DbConfig admin = config;
        admin.schema.clear();
        Db::open(admin)->exec(QStringLiteral("DROP DATABASE ") + scratchDatabase);
    }
}

void TestBackup::copyIsPrivateAndReplacesTheMinutesCopy()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QTemporaryDir dir;
    // Neither folder level exists yet, so backupDatabase must create both.
    const QString folder = dir.filePath(QStringLiteral("new/backup"));
    const QDateTime at(QDate(2026, 12, 1), QTime(9, 4, 10));
    BackupOutcome out = backupDatabase(t.db(), folder, at);
    QVERIFY2(out.ok, qPrintable(out.message));
    // The created folder and each copy carry no group or other permissions.
    QCOMPARE(QFile::permissions(folder) & kOthers, QFileDevice::Permissions());
    for (const QString &file : out.files)
        QCOMPARE(QFile::permissions(file) & kOthers, QFileDevice::Permissions());
    // The same minute again replaces the copy, with nothing left over beside it.
    FixedClock clock(at);
    writeSysLog(t.db(), clock, QStringLiteral("Admin"), QStringLiteral("第二次"));
    out = backupDatabase(t.db(), folder, at.addSecs(30));
    QVERIFY2(out.ok, qPrintable(out.message));
    // Counting hidden files too shows no temporary file is left beside the copies.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), out.files.size());
    if (currentDialect() == Dialect::Sqlite) {
        auto copy = openSqlite(out.files.constFirst());
        QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '第二次'")).toInt(), 1);
    }
    // A folder that cannot be made is reported, not passed over.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = dir.filePath(QStringLiteral("file/backup"));
    out = backupDatabase(t.db(), impossible, at);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, QStringLiteral("目录") + impossible + QStringLiteral("创建失败！"));
}

void TestBackup::dumpRestoresIntoAnEmptyDatabase()
{
    if (currentDialect() != Dialect::Postgres)
        QSKIP("the dump and its auxiliary file are made for PostgreSQL");
    TestDb t(Dialect::Postgres, Content::DemoHall);
    const QDateTime at(QDate(2026, 12, 10), QTime(9, 4));
    // One entry three days before the copy time and one a day before; the auxiliary file must hold
    // only the recent one.
    FixedClock old(at.addDays(-3));
    writeSysLog(t.db(), old, QStringLiteral("Admin"), QStringLiteral("三天前"));
    FixedClock recent(at.addDays(-1));
    writeSysLog(t.db(), recent, QStringLiteral("Admin"), QStringLiteral("昨天"));
    writeMemberChangeLog(t.db(), recent, MemberChange{QStringLiteral("充值"), 0, 0, 100, 0, QString(), QString(),
                                                      QStringLiteral("0001"), QStringLiteral("Admin")});
    // The length 9 is given because the bytes include a zero byte, which would end a plain
    // C-string literal early; the value checks that binary photos survive the auxiliary file.
    t->execute(QStringLiteral("UPDATE Member SET M_PHoto = :v1 WHERE M_id = (SELECT min(M_id) FROM Member)"),
               {QByteArray("\x00\x01photo\xff", 9)});
    QTemporaryDir dir;
    const BackupOutcome out = backupDatabase(t.db(), dir.path(), at);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.files, (QStringList{dir.filePath(QStringLiteral("QZ_Mis_Db2026-12-100904.dump")),
                                     dir.filePath(QStringLiteral("QZ_Mis_Db2026-12-100904-log.db"))}));

    // The auxiliary file opens without the server: the four tables, the log of the last days.
    auto aux = openSqlite(out.files.at(1));
    QCOMPARE(aux->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // These three tables are copied whole; SysLog, the fourth, is checked separately because only
    // recent days are kept.
    for (const char *table : {"Bar_Stocks", "Member", "Memberchange_Log"})
        QCOMPARE(count(*aux, QString::fromLatin1(table)), count(t.db(), QString::fromLatin1(table)));
    QVERIFY(count(*aux, QStringLiteral("Member")) > 0);
    QVERIFY(count(*aux, QStringLiteral("Bar_Stocks")) > 0);
    QCOMPARE(aux->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '昨天'")).toInt(), 1);
    QCOMPARE(aux->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '三天前'")).toInt(), 0);
    QCOMPARE(aux->scalar(QStringLiteral("SELECT M_PHoto FROM Member WHERE M_PHoto IS NOT NULL")).toByteArray(),
             QByteArray("\x00\x01photo\xff", 9));
    // The first member's M_YE matches the server value, so numeric values keep their value in the
    // copy.
    QCOMPARE(aux->scalar(QStringLiteral("SELECT M_YE FROM Member ORDER BY M_id")).toDouble(),
             t->scalar(QStringLiteral("SELECT M_YE FROM Member ORDER BY M_id")).toDouble());
    aux.reset();
    // After the connection closes no -wal file is left, so the auxiliary file is one
    // self-contained file.
    QVERIFY(!QFile::exists(out.files.at(1) + QStringLiteral("-wal")));

    // The dump is a whole database: psql reads it back through pg_restore's script output.
    QProcess script;
    // With --file=- pg_restore writes the SQL script of the dump to standard output instead of
    // restoring it.
    script.start(postgresTool(QStringLiteral("pg_restore")), {QStringLiteral("--no-owner"), QStringLiteral("--file=-"),
                                                              out.files.at(0)});
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitCode(), 0);
    const QByteArray sql = script.readAllStandardOutput();
    // The script names the table in lower case under the test's schema.
    QVERIFY(sql.contains("CREATE TABLE " + t.config().schema.toUtf8() + ".playrecord"));
    const QString scratch = QStringLiteral("lv_psql_") + QUuid::createUuid().toString(QUuid::Id128);
    DbConfig admin = t.config();
    admin.schema.clear();
    Db::open(admin)->exec(QStringLiteral("CREATE DATABASE ") + scratch);
    QProcess psql;
    psql.start(postgresTool(QStringLiteral("psql")),
               {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("--host"), admin.host, QStringLiteral("--port"),
                QString::number(admin.port), QStringLiteral("--username"), admin.user, QStringLiteral("--dbname"),
                scratch});
    // The script goes in on standard input; closing the write channel gives psql the end of input
    // it needs to finish.
    QVERIFY(psql.waitForStarted());
    psql.write(sql);
    psql.closeWriteChannel();
    QVERIFY(psql.waitForFinished(120000));
    const QByteArray psqlErrors = psql.readAllStandardError();
    // ON_ERROR_STOP makes psql exit non-zero on the first failing statement, so a clean exit means
    // the whole script ran.
    QVERIFY2(psql.exitCode() == 0, psqlErrors.constData());
    {
        DbConfig restored = t.config();
        restored.database = scratch;
        auto copy = Db::open(restored);
        for (const char *table : {"TableInf", "Member", "SysLog", "SysUser", "Goods"})
            QCOMPARE(count(*copy, QString::fromLatin1(table)), count(t.db(), QString::fromLatin1(table)));
    }
    // The block above has closed the connection to the scratch database, so it can be dropped.
    Db::open(admin)->exec(QStringLiteral("DROP DATABASE ") + scratch);
}

// At closing time an embedded database is copied under the close time's name, 23:01 giving
// ...012301.db, while a server database is not copied at all.
void TestBackup::closeTimeCopy()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QTemporaryDir dir;
    const BackupOutcome out = lanvira::closeTimeCopy(t.db(), dir.path(), QDateTime(QDate(2026, 12, 1), QTime(23, 1)));
    QVERIFY2(out.ok, qPrintable(out.message));
    // A shared server is not copied by every desk that closes.
    const QStringList made = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(made, currentDialect() == Dialect::Sqlite ? QStringList{QStringLiteral("QZ_Mis_Db2026-12-012301.db")}
                                                       : QStringList());
}

// The fixed clock says 2026-12-20 09:04, so a planted copy dated 2026-12-05 is 15 days old and
// must be pruned on every run, with a run every 300 ms.
void TestBackup::automaticBackupCopiesAndPrunesEachRun()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QTemporaryDir dir;
    FixedClock clock(QDateTime(QDate(2026, 12, 20), QTime(9, 4)));
    const QString old = dir.filePath(backupStem(QDateTime(QDate(2026, 12, 5), QTime(8, 0))) + QStringLiteral(".db"));
    // Recreates the old copy; returns whether the file could be opened.
    const auto plant = [&old] {
        QFile f(old);
        return f.open(QIODevice::WriteOnly);
    };
    QVERIFY(plant());
    QStringList copies;
    QStringList failures;
    QObject receiver;
    {
        AutoBackup worker(t.config(), dir.path(), std::chrono::milliseconds(300), clock);
        connect(&worker, &AutoBackup::copied, &receiver, [&](const QStringList &files) { copies << files; });
        connect(&worker, &AutoBackup::failed, &receiver, [&](const QString &m) { failures << m; });
        worker.start();
        // QTRY processes events while waiting up to 30 s, which lets the worker's signals reach
        // the lambdas.
        QTRY_VERIFY_WITH_TIMEOUT(!copies.isEmpty(), 30000);
        QVERIFY(!QFile::exists(old));
        // The next run prunes again: a copy that turned 15 days old meanwhile goes too.
        QVERIFY(plant());
        // A later signal proves a second run, which must prune the file planted again after the
        // first.
        const int before = copies.size();
        QTRY_VERIFY_WITH_TIMEOUT(copies.size() > before, 30000);
        QVERIFY(!QFile::exists(old));
        // After stop() the worker is no longer running, and the block ends by destroying it before
        // the signals are checked.
        worker.stop();
        QVERIFY(!worker.isRunning());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    // Every run names its copy from the same fixed time, so the first copy ends with
    // ...2026-12-200904 and the engine's extension.
    QVERIFY(copies.constFirst().endsWith(QStringLiteral("QZ_Mis_Db2026-12-200904") +
                                         (currentDialect() == Dialect::Sqlite ? QStringLiteral(".db")
                                                                              : QStringLiteral(".dump"))));
}

void TestBackup::automaticBackupReportsAFolderItCannotMake()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FixedClock clock(QDateTime(QDate(2026, 12, 20), QTime(9, 4)));
    QStringList failures;
    QObject receiver;
    // A 50 ms interval would give many failures quickly if the worker went on after the first one.
    AutoBackup worker(t.config(), dir.filePath(QStringLiteral("file/backup")), std::chrono::milliseconds(50), clock);
    connect(&worker, &AutoBackup::failed, &receiver, [&](const QString &m) { failures << m; });
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 10000);
    QCOMPARE(failures.constFirst(), QStringLiteral("目录") + dir.filePath(QStringLiteral("file/backup")) +
                                        QStringLiteral("创建失败！"));
    // The worker ends on it instead of failing again every interval.
    QTRY_VERIFY_WITH_TIMEOUT(!worker.isRunning(), 10000);
    // Still one failure: the worker stopped after reporting the folder.
    QCOMPARE(failures.size(), 1);
}

// Each kind names how the candidate file is made; the message is the start of the expected
// refusal.
void TestBackup::refusedFilesKeepTheDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text" << "所选文件不是本系统的数据库备份，不能还原！";
    QTest::newRow("another SQLite database") << "foreign" << "所选文件不是本系统的数据库备份，不能还原！";
    QTest::newRow("truncated copy") << "truncated" << "备份文件已损坏，不能还原！";
    QTest::newRow("damaged page") << "damaged" << "备份文件已损坏，不能还原！";
    QTest::newRow("newer schema") << "newer"
                                  << QStringLiteral("备份文件的数据库版本(%1)高于本程序(%2)，不能还原！")
                                         .arg(kSchemaVersion + 1)
                                         .arg(kSchemaVersion);
    QTest::newRow("no file chosen") << "none" << "请选择要还原的文件！";
    QTest::newRow("missing file") << "missing" << "备份文件不存在：";
}

// Whatever the reason for a refusal, the database keeps its last entry and no safety copy or
// temporary file is left.
void TestBackup::refusedFilesKeepTheDatabase()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Hall hall;
    hall.log(QStringLiteral("原有"));
    QString file = hall.dir.filePath(QStringLiteral("candidate.db"));
    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all, just some words of text\n");
    } else if (kind == QLatin1String("foreign")) {
        auto other = openSqlite(file);
        other->exec(QStringLiteral("CREATE TABLE notes (x TEXT)"));
        // The file is left in rollback-journal mode, so all it holds is in the single file and no
        // write-ahead log sits beside it.
        other->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    } else if (kind == QLatin1String("truncated") || kind == QLatin1String("damaged") ||
               kind == QLatin1String("newer")) {
        // The damaged kinds start from a valid copy of the hall's own database.
        file = copyOf(hall, QStringLiteral("candidate.db"));
        if (kind == QLatin1String("newer")) {
            auto copy = openSqlite(file);
            // The stored schema version is made one higher than this program knows, which the
            // refusal message quotes with both numbers.
            copy->execute(QStringLiteral("UPDATE SchemaInfo SET SI_Value = :v1 WHERE SI_Key = 'schema_version'"),
                          {QString::number(kSchemaVersion + 1)});
            copy->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            if (kind == QLatin1String("truncated")) {
                // Half the file is cut away.
                QVERIFY(f.resize(size / 2));
            } else {
                // Scribble over the middle of the file, past the header and the first pages.
                f.seek(size / 2);
                // 8192 filler bytes overwrite the middle of the file.
                f.write(QByteArray(8192, '\x5a'));
            }
        }
    } else if (kind == QLatin1String("none")) {
        // A blank name counts as no file chosen.
        file = QStringLiteral(" ");
    } else {
        // For a missing file the message is followed by the path, which is why messages are
        // matched with startsWith.
        file = hall.dir.filePath(QStringLiteral("nowhere.db"));
    }
    const QFileInfo before(hall.folder.sqliteDatabase());
    const RestoreOutcome out = restoreDatabase(hall.folder, file, QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
    QVERIFY(!out.ok);
    QVERIFY2(out.message.startsWith(message), qPrintable(out.message));
    // The last entry is still the one written before, so the database was not replaced.
    QCOMPARE(hall.logTypes().last(), QStringLiteral("原有"));
    // Nothing is left behind: no safety copy, no temporary file.
    QVERIFY(!QDir(defaultBackupFolder(hall.folder)).exists() ||
            QDir(defaultBackupFolder(hall.folder)).isEmpty());
    // The database folder holds no .restore* leftovers, hidden ones included.
    QCOMPARE(QDir(hall.folder.path(QStringLiteral("database"))).entryList({QStringLiteral(".restore*")},
                                                                      QDir::Files | QDir::Hidden),
             QStringList());
}

// The log entry written after the copy disappears on restore, and the safety copy holds it until
// it is itself restored.
void TestBackup::restoreReplacesAndKeepsASafetyCopy()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    Hall hall;
    hall.log(QStringLiteral("备份前"));
    const QString copy = copyOf(hall, QStringLiteral("copy.db"));
    hall.log(QStringLiteral("备份后"));
    const QDateTime at(QDate(2026, 12, 2), QTime(8, 3, 7));
    const RestoreOutcome out = restoreDatabase(hall.folder, copy, at);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("数据库还原成功！"));
    // The safety copy name carries seconds as well: 08:03:07 gives 080307 after the date.
    QCOMPARE(out.safetyCopy, defaultBackupFolder(hall.folder) + QStringLiteral("/QZ_Mis_Db_还原前2026-12-02080307.db"));
    QCOMPARE(hall.logTypes().last(), QStringLiteral("备份前"));
    QCOMPARE(QFile::permissions(hall.folder.sqliteDatabase()) & kOthers, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(out.safetyCopy) & kOthers, QFileDevice::Permissions());
    // The safety copy is the database as it was, and can itself be put back.
    QVERIFY(!backupFileRefusal(out.safetyCopy));
    // One second later gives the new safety copy another name instead of overwriting the one being
    // restored.
    const RestoreOutcome back = restoreDatabase(hall.folder, out.safetyCopy, at.addSecs(1));
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(hall.logTypes().last(), QStringLiteral("备份后"));
    // Restoring leaves the chosen file in place.
    QVERIFY(QFile::exists(copy));

    // Not on a networked installation.
    QVERIFY(writeDatabaseIni(hall.folder, std::nullopt, InstallMode::Networked));
    const RestoreOutcome networked = restoreDatabase(hall.folder, copy, at.addSecs(2));
    QVERIFY(!networked.ok);
    QCOMPARE(networked.message, QStringLiteral("此项设置只能在单机版中使用！"));
    QCOMPARE(hall.logTypes().last(), QStringLiteral("备份后"));
}

// A copy made by the first schema version (without the later table and column) is put back
// and gets them when it is opened.
void TestBackup::olderCopyRestoredAndUpgraded()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    Hall hall;
    hall.log(QStringLiteral("旧版本"));
    const QString copy = copyOf(hall, QStringLiteral("old.db"));
    {
        // Removing the newer table and column and storing version 1 makes the copy look like one
        // from the first schema version.
        auto old = openSqlite(copy);
        old->exec(QStringLiteral("DROP TABLE MemberCardLock"));
        old->exec(QStringLiteral("ALTER TABLE PlayRecord DROP COLUMN P_RunPlan"));
        old->execute(QStringLiteral("UPDATE SchemaInfo SET SI_Value = '1' WHERE SI_Key = 'schema_version'"));
        old->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    // An older version is accepted: only newer versions are refused.
    QVERIFY(!backupFileRefusal(copy));
    hall.log(QStringLiteral("之后"));
    const RestoreOutcome out = restoreDatabase(hall.folder, copy, QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
    QVERIFY2(out.ok, qPrintable(out.message));
    auto db = openConfiguredDatabase(hall.folder);
    // Restore puts the file back unchanged; the version rises only when upgradeSchema runs.
    QCOMPARE(storedSchemaVersion(*db), 1);
    upgradeSchema(*db);
    QCOMPARE(storedSchemaVersion(*db), kSchemaVersion);
    QVERIFY(db->tableExists(QStringLiteral("MemberCardLock")));
    // Throws when the column is missing.
    db->execute(QStringLiteral("UPDATE PlayRecord SET P_RunPlan = 'A'"));
    // The restored data is that of the old copy: the later entry is gone.
    QCOMPARE(hall.logTypes().last(), QStringLiteral("旧版本"));
}

void TestBackup::restoreRefusedWhileTheDatabaseIsOpen()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    Hall hall;
    hall.log(QStringLiteral("备份前"));
    const QString copy = copyOf(hall, QStringLiteral("copy.db"));
    hall.log(QStringLiteral("备份后"));
    {
        // The desk has run a query, so its connection is really using the database when restore is
        // tried.
        auto desk = openConfiguredDatabase(hall.folder); // a desk that keeps its connection open
        desk->scalar(QStringLiteral("SELECT count(*) FROM TableInf"));
        const RestoreOutcome out = restoreDatabase(hall.folder, copy, QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("数据库正在被其他程序使用，请关闭其他程序后再还原！"));
        // The desk goes on working on the database it had.
        FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(8, 1)));
        // After the refusal the same connection can still write, so the database under it was not
        // touched.
        writeSysLog(*desk, clock, QStringLiteral("Admin"), QStringLiteral("仍可写"));
    }
    QCOMPARE(hall.logTypes().last(), QStringLiteral("仍可写"));
    // Once the desk's connection is closed the same restore succeeds.
    const RestoreOutcome out = restoreDatabase(hall.folder, copy, QDateTime(QDate(2026, 12, 2), QTime(8, 2)));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(hall.logTypes().last(), QStringLiteral("备份前"));

    // Right after a restore, before any desk has opened it: a program that opens the
    // database and sits idle is still seen.
    {
        // A plain Qt connection, outside the program's own Db wrapper, stands for another program.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(hall.folder.sqliteDatabase());
        QVERIFY(plain.open());
        {
            QSqlQuery q(plain);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")));
            QVERIFY(q.next());
            // The restored database opens in WAL mode; the query after it makes the connection
            // actually read the file before restore is tried.
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM TableInf")));
            QVERIFY(q.next());
        }
        const RestoreOutcome again = restoreDatabase(hall.folder, copy, QDateTime(QDate(2026, 12, 2), QTime(8, 3)));
        QVERIFY(!again.ok);
        QCOMPARE(again.message, QStringLiteral("数据库正在被其他程序使用，请关闭其他程序后再还原！"));
        plain.close();
    }
    // Called after the block ends and its QSqlDatabase and query objects are gone, since Qt warns
    // when a connection is removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
}

// Staging only records the file while the database is in use; applying replaces the database once,
// and with nothing staged applying returns no outcome.
void TestBackup::stagedRestoreAppliedOnce()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    Hall hall;
    hall.log(QStringLiteral("备份前"));
    const QString copy = copyOf(hall, QStringLiteral("copy.db"));
    hall.log(QStringLiteral("备份后"));
    const QDateTime at(QDate(2026, 12, 2), QTime(8, 0));
    // Nothing is staged yet, so there is no outcome.
    QVERIFY(!applyStagedRestore(hall.folder, at));
    // A desk holds the database open while it stages the file: nothing changes yet.
    {
        auto desk = openConfiguredDatabase(hall.folder);
        // A missing file cannot be staged.
        QVERIFY(!stageRestore(hall.folder, hall.dir.filePath(QStringLiteral("nowhere.db"))).ok);
        const RestoreOutcome staged = stageRestore(hall.folder, copy);
        QVERIFY2(staged.ok, qPrintable(staged.message));
        QCOMPARE(hall.logTypes().last(), QStringLiteral("备份后"));
    }
    const std::optional<RestoreOutcome> applied = applyStagedRestore(hall.folder, at);
    QVERIFY(applied);
    QVERIFY2(applied->ok, qPrintable(applied->message));
    QCOMPARE(hall.logTypes().last(), QStringLiteral("备份前"));
    // The staged file was used up by the first apply, so a second one a minute later finds
    // nothing.
    QVERIFY(!applyStagedRestore(hall.folder, at.addSecs(60)));
}

// An empty folder gives the defaults: automatic copies every 60 minutes into the folder's backup
// folder; an interval that is not a number falls back to 60, and written settings are read back
// from an ini file only the owner can access.
void TestBackup::settingsReadAndWritten()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("no database involved");
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    BackupSettings s = readBackupSettings(folder);
    QVERIFY(s.automatic);
    QCOMPARE(s.intervalMinutes, 60);
    QCOMPARE(s.folder, folder.path(QStringLiteral("backup")));
    QVERIFY(writeIniString(folder.databaseIni(), QStringLiteral("AutoBak"), QStringLiteral("IsAutobak"),
                           QStringLiteral("0")));
    QVERIFY(writeIniString(folder.databaseIni(), QStringLiteral("AutoBak"), QStringLiteral("Interval"),
                           QStringLiteral("abc")));
    s = readBackupSettings(folder);
    QVERIFY(!s.automatic);
    QCOMPARE(s.intervalMinutes, 60);
    QVERIFY(writeBackupSettings(folder, {true, 30, dir.filePath(QStringLiteral("copies"))}));
    s = readBackupSettings(folder);
    QVERIFY(s.automatic);
    QCOMPARE(s.intervalMinutes, 30);
    QCOMPARE(s.folder, dir.filePath(QStringLiteral("copies")));
    QCOMPARE(QFile::permissions(folder.databaseIni()) & kOthers, QFileDevice::Permissions());
}

// No widgets are used, so a QCoreApplication is enough; its event loop still delivers the worker's
// signals during the QTRY waits.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
