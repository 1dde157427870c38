// Data module: INI files, DataBase.ini and its scrambler, the data folder, operator
// parameters and the session rules, and the log writers.
#include "common/clock.h"
#include "common/logs.h"
#include "common/session.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/inifile.h"
#include "data/parameters.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

// Covers the data layer in two groups, and every test runs once for each engine row. The file
// tests write INI files, DataBase.ini, the data folder tree and the session rules in temporary
// directories, and they behave the same on every row. The database tests build a schema-only
// TestDb for the row's dialect. They check operator parameters drawn from the SysSetItems
// catalogue and SysSet rows, the single VenueInf row, and SysLog and Memberchange_Log writes timed
// by a fixed clock.
class TestDataModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs each test function once per global data row. currentDialect reads the row in
    // progress, and the file tests do not use it.
    void initTestCase_data() { addDialectRows(); }
    // Files: the same on every engine row.
    void iniNamesAreCaseInsensitive();
    void iniWriteKeepsOtherValues();
    void scramblerRoundTrip_data();
    void scramblerRoundTrip();
    void scramblerIgnoresOddDigit();
    void databaseSettings_data();
    void databaseSettings();
    void serverSettingsWrittenPrivately();
    void databaseIniChangedInOneSave();
    void dataFolderKinds();
    void dataFolderResolution();
    void sessionParameterRules();

    // Database: on both engines.
    void parametersPerOperator();
    void venueChange();
    void logWriters();
};

void TestDataModule::iniNamesAreCaseInsensitive()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SysSet.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two sections differ only in case, and keys in both are found. CRLF line ends are accepted,
    // and blanks around the equals sign are dropped.
    f.write("[Sysset]\r\nVer=2.5\r\n[SysSet]\r\nshowbar = 1\r\n");
    f.close();
    QCOMPARE(readIniString(file, QStringLiteral("SYSSET"), QStringLiteral("ver")), QStringLiteral("2.5"));
    QCOMPARE(readIniString(file, QStringLiteral("sysset"), QStringLiteral("ShowBar")), QStringLiteral("1"));
    // A missing key returns the given default.
    QCOMPARE(readIniString(file, QStringLiteral("SysSet"), QStringLiteral("Skin"), QStringLiteral("0")),
             QStringLiteral("0"));
    QCOMPARE(readIniString(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    // The folder finds the file whatever its case.
    QFile::rename(file, dir.filePath(QStringLiteral("sysset.ini")));
    QCOMPARE(DataFolder(dir.path()).sysSetIni(), dir.filePath(QStringLiteral("sysset.ini")));
}

void TestDataModule::iniWriteKeepsOtherValues()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.ini"));
    QVERIFY(writeIniString(file, QStringLiteral("SysSet"), QStringLiteral("IsList"), QStringLiteral("1")));
    QVERIFY(writeIniString(file, QStringLiteral("AutoBak"), QStringLiteral("Path"), QStringLiteral("/b/")));
    QVERIFY(writeIniString(file, QStringLiteral("sysset"), QStringLiteral("LargeIco"), QStringLiteral("0")));
    // Writing under another case of the section and key names replaces the stored value instead of
    // adding a second key, as the count below checks.
    QVERIFY(writeIniString(file, QStringLiteral("SYSSET"), QStringLiteral("islist"), QStringLiteral("-1")));
    QCOMPARE(readIniString(file, QStringLiteral("SysSet"), QStringLiteral("IsList")), QStringLiteral("-1"));
    QCOMPARE(readIniString(file, QStringLiteral("SysSet"), QStringLiteral("LargeIco")), QStringLiteral("0"));
    QCOMPARE(readIniString(file, QStringLiteral("AutoBak"), QStringLiteral("Path")), QStringLiteral("/b/"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("IsList"), Qt::CaseInsensitive), 1);
}

void TestDataModule::scramblerRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString();
    QTest::newRow("host with port") << QStringLiteral("192.168.1.20:5432");
    QTest::newRow("longer than the key") << QStringLiteral("a-password-of-many-bytes");
    QTest::newRow("chinese") << QStringLiteral("台球厅数据库");
}

void TestDataModule::scramblerRoundTrip()
{
    QFETCH(QString, plain);
    const QString stored = scrambleIniValue(plain);
    // Non-empty text never comes back unchanged, and empty text stays empty.
    QVERIFY(plain.isEmpty() || stored != plain);
    QVERIFY(!plain.isEmpty() || stored.isEmpty());
    QCOMPARE(descrambleIniValue(stored), plain);
    // The stored form is read regardless of letter case.
    QCOMPARE(descrambleIniValue(stored.toLower()), plain);
}

void TestDataModule::scramblerIgnoresOddDigit()
{
    const QString stored = scrambleIniValue(QStringLiteral("db"));
    // A trailing unpaired digit is ignored instead of failing the whole value.
    QCOMPARE(descrambleIniValue(stored + QLatin1Char('7')), QStringLiteral("db"));
    // Text that is not a valid stored form gives an empty string.
    QCOMPARE(descrambleIniValue(QStringLiteral("zz")), QString());
}

void TestDataModule::databaseSettings_data()
{
    QTest::addColumn<QString>("iniText"); // empty = no file
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("single"); // the installation mode read
    // Whether DataBase.ini held a recognised Mode value.
    QTest::addColumn<bool>("modeStored");
    // With no file the folder uses the embedded database in single-station mode.
    QTest::newRow("no DataBase.ini") << QString() << false << QString() << 0 << true << false;
    QTest::newRow("Dbt absent") << QStringLiteral("[DBSet]\nIP=%1\n") << false << QString() << 0 << true << false;
    QTest::newRow("Dbt 1") << QStringLiteral("[DBSet]\nDbt=1\nIP=%1\n") << false << QString() << 0 << true << false;
    // Only the exact text 0 selects the shared server.
    QTest::newRow("Dbt 00 is not 0") << QStringLiteral("[DBSet]\nDbt=00\nIP=%1\n") << false << QString() << 0
                                     << true << false;
    // Section and key names match in any case. Host and port come from splitting the descrambled
    // IP value.
    QTest::newRow("Dbt 0 with port") << QStringLiteral("[dbset]\ndbt=0\nip=%1\n") << true
                                     << QStringLiteral("db.hall") << 6543 << false << false;
    QTest::newRow("shared server, one station") << QStringLiteral("[DBSet]\nDbt=0\nIP=%1\nMode=single\n") << true
                                                << QStringLiteral("db.hall") << 6543 << true << true;
    // Mode values are trimmed and matched in any case.
    QTest::newRow("embedded, networked") << QStringLiteral("[DBSet]\nDbt=1\nmode= Networked \n") << false << QString()
                                         << 0 << false << true;
    // An unknown mode is not stored and falls back to the default for the database kind. As the
    // rows without Mode show, that default is networked with a shared server and single station
    // with the embedded one.
    QTest::newRow("unknown mode: the default") << QStringLiteral("[DBSet]\nDbt=0\nIP=%1\nMode=both\n") << true
                                               << QStringLiteral("db.hall") << 6543 << false << false;
}

void TestDataModule::databaseSettings()
{
    QFETCH(QString, iniText);
    QFETCH(bool, shared);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, single);
    QFETCH(bool, modeStored);
    QTemporaryDir dir;
    DataFolder folder(dir.path());
    if (!iniText.isEmpty()) {
        QFile f(folder.databaseIni());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // %1 is filled with the scrambled host and port, so every row that has an IP sees the same
        // server.
        f.write(iniText.arg(scrambleIniValue(QStringLiteral("db.hall:6543"))).toUtf8());
    }
    // Reads whatever file the row wrote, or works with no file at all.
    const DatabaseSettings s = readDatabaseSettings(folder);
    QCOMPARE(s.sharedServer, shared);
    QCOMPARE(s.singleStation(), single);
    QCOMPARE(s.modeStored, modeStored);
    // The local password is the fixed default in every row.
    QCOMPARE(s.localPassword, kDefaultLocalDatabasePassword);
    const DbConfig c = connectionConfig(folder, s);
    if (shared) {
        QCOMPARE(c.dialect, Dialect::Postgres);
        QCOMPARE(c.host, host);
        QCOMPARE(c.port, port);
        QVERIFY(c.password.isEmpty()); // no Pass: libpq's password file applies
    } else {
        QCOMPARE(c.dialect, Dialect::Sqlite);
        // The embedded database lives in the database subfolder of the data folder.
        QCOMPARE(c.sqlitePath, dir.filePath(QStringLiteral("database/QZ_Mis_Db.db")));
    }
}

void TestDataModule::serverSettingsWrittenPrivately()
{
    QTemporaryDir dir;
    DataFolder folder(dir.path());
    QVERIFY(writeServerSettings(folder, QStringLiteral("10.0.0.5"), QStringLiteral("hall"), QStringLiteral("desk"),
                                QStringLiteral("s3cret")));
    QFile f(folder.databaseIni());
    // Group and other may not read the file, and other may not write it.
    QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    QVERIFY2(!raw.contains("s3cret") && !raw.contains("desk"), "values must be stored scrambled");
    const DatabaseSettings s = readDatabaseSettings(folder);
    QVERIFY(s.sharedServer);
    // Host, database, user and password all come back descrambled.
    QCOMPARE(s.server, QStringLiteral("10.0.0.5"));
    QCOMPARE(s.database, QStringLiteral("hall"));
    QCOMPARE(s.user, QStringLiteral("desk"));
    QCOMPARE(s.password, QStringLiteral("s3cret"));
    // ensureDatabaseIni never overwrites a configured file.
    QVERIFY(ensureDatabaseIni(folder));
    // The shared-server setting survives the call.
    QVERIFY(readDatabaseSettings(folder).sharedServer);
}

void TestDataModule::databaseIniChangedInOneSave()
{
    QTemporaryDir dir;
    DataFolder folder(dir.path());
    // Creates the default file, to which an unrelated AutoBak value is then added.
    QVERIFY(ensureDatabaseIni(folder));
    QVERIFY(writeIniString(folder.databaseIni(), QStringLiteral("AutoBak"), QStringLiteral("Path"),
                           QStringLiteral("/backup/")));
    // The mode alone: the embedded database and the backup settings stay.
    QVERIFY(writeDatabaseIni(folder, std::nullopt, InstallMode::Networked));
    DatabaseSettings s = readDatabaseSettings(folder);
    QVERIFY(!s.sharedServer);
    // The Networked mode is read back from the file.
    QCOMPARE(s.mode, InstallMode::Networked);
    QCOMPARE(readIniString(folder.databaseIni(), QStringLiteral("AutoBak"), QStringLiteral("Path")),
             QStringLiteral("/backup/"));
    // Server and mode together; then the server alone keeps the stored mode.
    QVERIFY(writeDatabaseIni(folder, ServerSettings{QStringLiteral("10.0.0.5:5433"), QStringLiteral("hall"),
                                                    QStringLiteral("desk"), QStringLiteral("pw")},
                             InstallMode::SingleStation));
    // An empty password is written as empty, and the mode stored by the previous call stays.
    QVERIFY(writeServerSettings(folder, QStringLiteral("10.0.0.6"), QStringLiteral("hall2"), QStringLiteral("desk2"),
                                QString()));
    s = readDatabaseSettings(folder);
    QVERIFY(s.sharedServer);
    QCOMPARE(s.server, QStringLiteral("10.0.0.6"));
    QCOMPARE(s.password, QString());
    // SingleStation from the previous save is still stored.
    QCOMPARE(s.mode, InstallMode::SingleStation);
    QVERIFY(s.modeStored);
    // The AutoBak section still holds IsAutoBak 1 after both saves.
    QCOMPARE(readIniString(folder.databaseIni(), QStringLiteral("AutoBak"), QStringLiteral("IsAutoBak")),
             QStringLiteral("1"));
    QFile f(folder.databaseIni());
    // Rewriting keeps the file closed to group and other.
    QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("DataBase.ini")});
}

void TestDataModule::dataFolderKinds()
{
    // Every permission bit beyond the owner's. Each check below expects none of them to be set.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QTemporaryDir dir;
    DataFolder folder(dir.filePath(QStringLiteral("hall")));
    QVERIFY(folder.isNew()); // does not even exist
    // create makes the root and its database subfolder, both owner-only, as checked next.
    QVERIFY(folder.create());
    QVERIFY(folder.isNew()); // empty
    QCOMPARE(QFile::permissions(folder.root()) & others, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(folder.path(QStringLiteral("database"))) & others, QFileDevice::Permissions());

    // A DataBase.ini alone is a configured folder whose database is missing: opening it fails.
    QVERIFY(ensureDatabaseIni(folder));
    QVERIFY(!folder.isNew());
    // Opening a configured folder whose database file is missing throws DbError and does not
    // create the file.
    QVERIFY_THROWS_EXCEPTION(DbError, openConfiguredDatabase(folder));
    QVERIFY(!QFile::exists(folder.sqliteDatabase()));
    // A database file alone, too.
    QVERIFY(QFile::remove(folder.databaseIni()));
    // restrictDatabaseFile leaves an owner-only database file in place, which a later step
    // removes.
    QVERIFY(folder.restrictDatabaseFile());
    QVERIFY(!folder.isNew());
    QCOMPARE(QFile::permissions(folder.sqliteDatabase()) & others, QFileDevice::Permissions());

    // A database file readable by everyone is narrowed to its owner when opened.
    QVERIFY(QFile::remove(folder.sqliteDatabase()));
    {
        // The scope closes the new database before its permissions are widened.
        auto db = openNewDatabase(folder);
        QVERIFY(db);
    }
    QVERIFY(QFile::setPermissions(folder.sqliteDatabase(), QFile::permissions(folder.sqliteDatabase()) |
                                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // openConfiguredDatabase narrows the file back to its owner.
    QVERIFY(openConfiguredDatabase(folder));
    QCOMPARE(QFile::permissions(folder.sqliteDatabase()) & others, QFileDevice::Permissions());
}

void TestDataModule::dataFolderResolution()
{
    QTemporaryDir exeDir;
    QTemporaryDir envDir;
    // LANVIRA_HOME is process-wide. It is removed a few steps later so the remaining cases resolve
    // without it.
    qputenv("LANVIRA_HOME", envDir.path().toUtf8());
    // An explicit path wins and is cleaned: /tmp/x/../opt becomes /tmp/opt.
    QCOMPARE(DataFolder::resolve(QStringLiteral("/tmp/x/../opt"), exeDir.path()).root(), QStringLiteral("/tmp/opt"));
    // With no explicit path, the LANVIRA_HOME folder is used.
    QCOMPARE(DataFolder::resolve(QString(), exeDir.path()).root(), envDir.path());
    qunsetenv("LANVIRA_HOME");
    // Without either, the executable's folder is not chosen on its own.
    QVERIFY(DataFolder::resolve(QString(), exeDir.path()).root() != exeDir.path());
    // An empty DataBase.ini beside the executable is enough to make its folder the data folder.
    QFile ini(exeDir.filePath(QStringLiteral("DataBase.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    QCOMPARE(DataFolder::resolve(QString(), exeDir.path()).root(), exeDir.path()); // portable
    QCOMPARE(DataFolder::homeOption({QStringLiteral("p"), QStringLiteral("--home"), QStringLiteral("/h")}),
             QStringLiteral("/h"));
    // --home accepts its value either as the next argument or after an equals sign.
    QCOMPARE(DataFolder::homeOption({QStringLiteral("p"), QStringLiteral("--home=/h2")}), QStringLiteral("/h2"));
}

void TestDataModule::sessionParameterRules()
{
    // isYes trims its text and then needs one exact value. A longer word that starts with it
    // fails.
    QVERIFY(isYes(QStringLiteral(" 是 ")));
    QVERIFY(!isYes(QStringLiteral("否")));
    QVERIFY(!isYes(QStringLiteral("是的")));
    QVERIFY(!isYes(QString()));

    OperatorSession s;
    // Parameter values are trimmed before conversion, so " 1 " gives 1 decimal.
    applyOperatorParameters(s, {{param::MoneyDecimals, QStringLiteral(" 1 ")},
                                {param::OperateOthersTables, QStringLiteral("是")},
                                {param::SyncImportMinutes, QStringLiteral("15")}});
    QCOMPARE(s.moneyDecimals, 1);
    // Text parameters keep the value as given.
    QCOMPARE(s.operateOthersTables, QStringLiteral("是"));
    QCOMPARE(s.syncImportMinutes, 15);
    // Fallbacks for missing rows.
    QCOMPARE(s.branchSync, QStringLiteral("否"));
    QCOMPARE(s.syncExportMinutes, 9000000);
    QCOMPARE(s.syncServer, QStringLiteral("127.0.0.1"));

    OperatorSession bad;
    // A value that does not parse leaves the default of 2 decimals.
    applyOperatorParameters(bad, {{param::MoneyDecimals, QStringLiteral("two")}});
    QCOMPARE(bad.moneyDecimals, 2);
}

void TestDataModule::parametersPerOperator()
{
    TestDb t(currentDialect(), Content::Schema);
    // Catalogue row for MoneyDecimals with default 2. Its ss_index 4 and ss_CIndex 2 reappear
    // below as the operator row's ss_index and SS_Ip.
    t->execute(QStringLiteral("INSERT INTO SysSetItems (ss_In, ss_defult, ss_DS, SS_ValueType, ss_index, ss_CIndex) "
                              "VALUES (:v1, :v2, :v3, 1, 4, 2)"),
               {param::MoneyDecimals, QStringLiteral("2"), QStringLiteral("小数位")});
    // Values are stored as given, blanks included, as the later read of this operator's value
    // shows.
    writeParameter(*t, QStringLiteral("张三"), param::OperateOthersTables, QStringLiteral(" 是 "));
    writeParameter(*t, QStringLiteral("李四"), param::OperateOthersTables, QStringLiteral("否"));
    // A second write for the same operator and parameter replaces the first, and the count below
    // expects one row.
    writeParameter(*t, QStringLiteral("李四"), param::OperateOthersTables, QStringLiteral("是"));

    QVERIFY(isYes(readParameter(*t, QStringLiteral("张三"), param::OperateOthersTables).value()));
    QCOMPARE(readParameter(*t, QStringLiteral("李四"), param::OperateOthersTables).value(), QStringLiteral("是"));
    // An operator with no row gives no value rather than a default.
    QVERIFY(!readParameter(*t, QStringLiteral("王五"), param::OperateOthersTables));
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM SysSet WHERE ss_op = :v1"), {QStringLiteral("李四")})
                 .toInt(),
             1);

    // Catalogue default when the operator has no row, fallback when the catalogue has none.
    QCOMPARE(parameterOrDefault(*t, QStringLiteral("王五"), param::MoneyDecimals), QStringLiteral("2"));
    // There is no catalogue row for LampServerIp, so the passed fallback is returned.
    QCOMPARE(parameterOrDefault(*t, QStringLiteral("王五"), param::LampServerIp, QStringLiteral("127.0.0.1")),
             QStringLiteral("127.0.0.1"));
    // With no row for either, the business day starts at midnight.
    QCOMPARE(businessDayStart(*t, QStringLiteral("王五")), QStringLiteral("00:00:00"));
    writeParameter(*t, QStringLiteral("王五"), param::BusinessDayStart, QStringLiteral("08:00:00"));
    QCOMPARE(businessDayStart(*t, QStringLiteral("王五")), QStringLiteral("08:00:00"));

    // A new operator gets every catalogue parameter once, with the catalogue's page and row.
    ensureOperatorParameters(*t, QStringLiteral("王五"));
    // A second call adds nothing, as the query below finds only one row.
    ensureOperatorParameters(*t, QStringLiteral("王五"));
    Query q = t->exec(QStringLiteral("SELECT ss_iv, SS_Ip, ss_index FROM SysSet WHERE ss_op = :v1 AND ss_in = :v2"),
                      {QStringLiteral("王五"), param::MoneyDecimals});
    QVERIFY(q.next());
    // The value comes from the catalogue default, and SS_Ip and ss_index copy the catalogue's
    // ss_CIndex 2 and ss_index 4.
    QCOMPARE(q.text(0), QStringLiteral("2"));
    QCOMPARE(q.integer(1), 2);
    QCOMPARE(q.integer(2), 4);
    // There is no second row for the same operator and parameter.
    QVERIFY(!q.next());

    const auto all = readOperatorParameters(*t, QStringLiteral("王五"));
    // Two parameters come back: MoneyDecimals from the catalogue and BusinessDayStart written
    // earlier.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.value(param::BusinessDayStart), QStringLiteral("08:00:00"));

    // An operator without a row for a catalogue parameter gets its default, not nothing; his
    // own rows win.
    t->execute(QStringLiteral("INSERT INTO SysSetItems (ss_In, ss_defult, ss_DS, SS_ValueType, ss_index, ss_CIndex) "
                              "VALUES (:v1, :v2, :v3, 0, 5, 2)"),
               {param::OperateOthersTables, QStringLiteral("是"), QStringLiteral("他人桌台")});
    const auto zhang = readOperatorParameters(*t, QStringLiteral("张三"));
    QCOMPARE(zhang.value(param::MoneyDecimals), QStringLiteral("2"));
    // The operator's own value wins over the new catalogue default, blanks and all.
    QCOMPARE(zhang.value(param::OperateOthersTables), QStringLiteral(" 是 "));
    const auto li = readOperatorParameters(*t, QStringLiteral("李四"));
    QCOMPARE(li.value(param::MoneyDecimals), QStringLiteral("2"));
    QCOMPARE(li.value(param::OperateOthersTables), QStringLiteral("是"));
    // A changed catalogue default reaches an operator with no rows at all.
    t->execute(QStringLiteral("UPDATE SysSetItems SET ss_defult = '1' WHERE ss_In = :v1"), {param::MoneyDecimals});
    OperatorSession s;
    applyOperatorParameters(s, readOperatorParameters(*t, QStringLiteral("新人")));
    QCOMPARE(s.moneyDecimals, 1);
    // The newer catalogue parameter also reaches the new operator through its default.
    QCOMPARE(s.operateOthersTables, QStringLiteral("是"));
}

void TestDataModule::venueChange()
{
    TestDb t(currentDialect(), Content::Schema);
    // An empty VenueInf reads as a venue with empty fields.
    QCOMPARE(readVenue(*t).name, QString());
    VenueChange first;
    first.name = QStringLiteral(" 星光台球 ");
    first.telephone = QStringLiteral("0571-88886666");
    // The name is trimmed, and the returned venue reflects what was stored.
    Venue v = changeVenue(*t, first);
    QCOMPARE(v.name, QStringLiteral("星光台球"));
    QCOMPARE(v.address, QString());
    VenueChange address;
    address.address = QStringLiteral("文三路 1 号");
    // Fields not set in a VenueChange keep their stored values, so the name and telephone survive
    // this change.
    changeVenue(*t, address);
    v = readVenue(*t);
    QCOMPARE(v.name, QStringLiteral("星光台球"));
    QCOMPARE(v.address, QStringLiteral("文三路 1 号"));
    QCOMPARE(v.telephone, QStringLiteral("0571-88886666"));
    // Every change updates the one VenueInf row.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM VenueInf")).toInt(), 1);
}

void TestDataModule::logWriters()
{
    TestDb t(currentDialect(), Content::Schema);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(21, 5, 9)));
    // The log type is stored exactly, inner blanks included.
    writeSysLog(*t, clock, QStringLiteral("Admin"), QStringLiteral("登录  _   收银台"));
    Query q = t->exec(QStringLiteral("SELECT log_op, log_type, log_time FROM SysLog"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("Admin"));
    QCOMPARE(q.text(1), QStringLiteral("登录  _   收银台"));
    // The log time is the fixed clock's time, formatted to the second.
    QCOMPARE(q.text(2), QStringLiteral("2026-12-16 21:05:09"));

    // A member change with a balance, a negative amount and points. Only the card, the amount and
    // the date are read back, and the first write has no card.
    MemberChange c;
    c.type = QStringLiteral("结账");
    c.balanceBefore = 100;
    c.amountChange = -35.5;
    c.pointsChange = 36;
    c.reference = QStringLiteral("00120261216210509");
    c.operatorName = QStringLiteral("Admin");
    writeMemberChangeLog(*t, clock, c);
    c.card = QStringLiteral("8001");
    writeMemberChangeLog(*t, clock, c);
    Query m = t->exec(QStringLiteral("SELECT CardId, ML_ChangeJE, ML_Date FROM Memberchange_Log ORDER BY ML_ID"));
    QVERIFY(m.next());
    // A change with no card is stored with CardId 0.
    QCOMPARE(m.text(0), QStringLiteral("0"));
    // The amount change is stored with its sign.
    QCOMPARE(m.number(1), -35.5);
    QCOMPARE(m.text(2), QStringLiteral("2026-12-16 21:05:09"));
    QVERIFY(m.next());
    // The second write, now with card 8001, is a separate row.
    QCOMPARE(m.text(0), QStringLiteral("8001"));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "test_datamodule.moc"
