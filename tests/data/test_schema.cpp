// The schema on both engines: same tables and columns, defaults, identities, unique
// indexes, text date-times, transactions and error texts.
#include "setup/installer.h"
#include "data/schema.h"
#include "testdb.h"

#include <QSqlRecord>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void everyTableAndColumnExists();
    void columnDefaults();
    void identityColumns();
    void uniqueIndexesRefuseDuplicates_data();
    void uniqueIndexesRefuseDuplicates();
    void openPlayRecordPerTable();
    void dateTimeTextRoundTrip();
    void orderingIsBytewise();
    void transactionRollsBackAndSavepoints();
    void errorsDoNotCarryBoundValues();
    void schemaVersionStored();
};

void TestSchema::everyTableAndColumnExists()
{
    TestDb t(currentDialect(), Content::Schema);
    for (const TableDef &table : schemaTables()) {
        Query q = t->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name));
        const QSqlRecord rec = q.raw().record();
        QCOMPARE(rec.count(), table.columns.size());
        for (int i = 0; i < table.columns.size(); ++i)
            QCOMPARE(rec.fieldName(i).toLower(), table.columns.at(i).name.toLower());
    }
}

void TestSchema::columnDefaults()
{
    TestDb t(currentDialect(), Content::Schema);
    // A new timing segment: only P_ID and P_StartTime are given.
    t->execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"),
               {QStringLiteral("00120261201100000"), QStringLiteral("2026-12-01 10:00:00")});
    Query q = t->exec(QStringLiteral("SELECT P_EndTime, P_Memo FROM TimeRecord"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("0"));
    QCOMPARE(q.text(1), QStringLiteral("0"));

    t->execute(QStringLiteral("INSERT INTO Memberchange_Log (ML_Type, ML_ChangeJE) VALUES (:v1, :v2)"),
               {QStringLiteral("充值"), 10.5});
    Query m = t->exec(QStringLiteral("SELECT CardId, vdo, ML_ChangeJE FROM Memberchange_Log"));
    QVERIFY(m.next());
    QCOMPARE(m.text(0), QStringLiteral("0"));
    QCOMPARE(m.integer(1), 0);
    QCOMPARE(m.number(2), 10.5);
}

void TestSchema::identityColumns()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString sql = QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES (:v1, :v2, :v3)");
    const qint64 a = t->insertReturningId(sql, {QStringLiteral("Admin"), QStringLiteral("登录"),
                                                QStringLiteral("2026-12-01 10:00:00")},
                                          QStringLiteral("log_id"));
    const qint64 b = t->insertReturningId(sql, {QStringLiteral("Admin"), QStringLiteral("退出"),
                                                QStringLiteral("2026-12-01 11:00:00")},
                                          QStringLiteral("log_id"));
    QVERIFY(a > 0);
    QCOMPARE(b, a + 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_id = :v1"), {b}).toString(),
             QStringLiteral("退出"));
}

void TestSchema::uniqueIndexesRefuseDuplicates_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("duplicate");
    QTest::newRow("play id") << QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES (:v1, :v2, :v3)")
                             << QVariantList{QStringLiteral("P1"), QStringLiteral("1号台"), 1}
                             << QVariantList{QStringLiteral("P1"), QStringLiteral("2号台"), 1};
    QTest::newRow("table number") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                    "(:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 1}
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("B"), 2};
    QTest::newRow("table name") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                  "(:v1, :v2, :v3)")
                                << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 1}
                                << QVariantList{QStringLiteral("02"), QStringLiteral("A"), 2};
    QTest::newRow("lamp channel") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                    "(:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 5}
                                  << QVariantList{QStringLiteral("02"), QStringLiteral("B"), 5};
    QTest::newRow("operator account") << QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name) VALUES (:v1, :v2)")
                                      << QVariantList{QStringLiteral("001"), QStringLiteral("Admin")}
                                      << QVariantList{QStringLiteral("002"), QStringLiteral("Admin")};
    QTest::newRow("operator number") << QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name) VALUES (:v1, :v2)")
                                     << QVariantList{QStringLiteral("001"), QStringLiteral("Admin")}
                                     << QVariantList{QStringLiteral("001"), QStringLiteral("Other")};
    QTest::newRow("member card") << QStringLiteral("INSERT INTO Member (M_id, M_Name) VALUES (:v1, :v2)")
                                 << QVariantList{QStringLiteral("8001"), QStringLiteral("张三")}
                                 << QVariantList{QStringLiteral("8001"), QStringLiteral("李四")};
    QTest::newRow("fee mode key") << QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name) "
                                                    "VALUES (:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("方案"), QStringLiteral("台费"),
                                                  QStringLiteral("非会员")}
                                  << QVariantList{QStringLiteral("方案"), QStringLiteral("台费"),
                                                  QStringLiteral("非会员")};
    QTest::newRow("item name") << QStringLiteral("INSERT INTO Consumer (CM_Name) VALUES (:v1)")
                               << QVariantList{QStringLiteral("可乐")} << QVariantList{QStringLiteral("可乐")};
    QTest::newRow("goods name") << QStringLiteral("INSERT INTO Goods (G_Name) VALUES (:v1)")
                                << QVariantList{QStringLiteral("可乐")} << QVariantList{QStringLiteral("可乐")};
    QTest::newRow("table class") << QStringLiteral("INSERT INTO TableClass (TC_Name) VALUES (:v1)")
                                 << QVariantList{QStringLiteral("斯诺克")} << QVariantList{QStringLiteral("斯诺克")};
}

void TestSchema::uniqueIndexesRefuseDuplicates()
{
    QFETCH(QString, insert);
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, duplicate);
    TestDb t(currentDialect(), Content::Schema);
    t->execute(insert, first);
    try {
        t->execute(insert, duplicate);
        QFAIL("duplicate accepted");
    } catch (const DbError &e) {
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
    }
}

void TestSchema::openPlayRecordPerTable()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString sql = QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES (:v1, :v2, :v3)");
    t->execute(sql, {QStringLiteral("P1"), QStringLiteral("1号台"), 1});
    t->execute(sql, {QStringLiteral("P2"), QStringLiteral("1号台"), 1});
    t->execute(sql, {QStringLiteral("P3"), QStringLiteral("1号台"), 0});
    t->execute(sql, {QStringLiteral("P4"), QStringLiteral("2号台"), 0});
    QVERIFY_THROWS_EXCEPTION(DbError, t->execute(sql, {QStringLiteral("P5"), QStringLiteral("1号台"), 0}));
    // Tables without a lamp channel (0) may share it.
    const QString table = QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES (:v1, :v2, 0)");
    t->execute(table, {QStringLiteral("01"), QStringLiteral("A")});
    t->execute(table, {QStringLiteral("02"), QStringLiteral("B")});
}

void TestSchema::dateTimeTextRoundTrip()
{
    TestDb t(currentDialect(), Content::Schema);
    const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 59));
    t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, P_StartTime, P_EndTime) VALUES (:v1, :v2, :v3)"),
               {QStringLiteral("P1"), at, QStringLiteral("2027-01-01 00:30:00")});
    Query q = t->exec(QStringLiteral("SELECT P_StartTime, P_EndTime FROM PlayRecord WHERE P_StartTime >= :v1 AND "
                                     "P_StartTime <= :v2"),
                      {QStringLiteral("2026-12-31 00:00:00"), QStringLiteral("2026-12-31 23:59:59")});
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("2026-12-31 23:59:59"));
    QCOMPARE(q.text(1), QStringLiteral("2027-01-01 00:30:00"));
    // Same-day selection by text prefix works identically on both engines.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE substr(P_EndTime, 1, 10) = :v1"),
                       {QStringLiteral("2027-01-01")})
                 .toInt(),
             1);
}

void TestSchema::orderingIsBytewise()
{
    TestDb t(currentDialect(), Content::Schema);
    const QStringList numbers{QStringLiteral("b1"), QStringLiteral("A2"), QStringLiteral("10"),
                              QStringLiteral("9"), QStringLiteral("a1")};
    int channel = 1;
    for (const QString &n : numbers)
        t->execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES (:v1, :v2, :v3)"),
                   {n, n, channel++});
    Query q = t->exec(QStringLiteral("SELECT T_No FROM TableInf ORDER BY T_No"));
    QStringList got;
    while (q.next())
        got << q.text(0);
    QCOMPARE(got, (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("A2"),
                               QStringLiteral("a1"), QStringLiteral("b1")}));
}

void TestSchema::transactionRollsBackAndSavepoints()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString insert = QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES (:v1)");
    bool notified = false;
    {
        Transaction tx(*t);
        t->execute(insert, {QStringLiteral("lost")});
        t->afterCommit([&] { notified = true; });
    }
    QVERIFY(!notified);
    {
        Transaction tx(*t);
        t->execute(insert, {QStringLiteral("kept")});
        {
            Transaction inner(*t);
            t->execute(insert, {QStringLiteral("inner lost")});
        }
        {
            Transaction inner(*t);
            t->execute(insert, {QStringLiteral("inner kept")});
            inner.commit();
        }
        t->afterCommit([&] { notified = true; });
        QVERIFY(!notified);
        tx.commit();
    }
    QVERIFY(notified);
    Query q = t->exec(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name"));
    QStringList names;
    while (q.next())
        names << q.text(0);
    QCOMPARE(names, (QStringList{QStringLiteral("inner kept"), QStringLiteral("kept")}));
    QVERIFY(!t->inTransaction());
}

void TestSchema::errorsDoNotCarryBoundValues()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString secret = QStringLiteral("C4CA4238A0B923820DCC509A6F75849B");
    const QString sql = QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS) VALUES (:v1, :v2, :v3)");
    t->execute(sql, {secret, QStringLiteral("Admin"), secret});
    try {
        t->execute(sql, {secret, QStringLiteral("Other"), secret});
        QFAIL("duplicate accepted");
    } catch (const DbError &e) {
        QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
        QVERIFY(!QString::fromUtf8(e.what()).contains(secret));
    }
}

void TestSchema::schemaVersionStored()
{
    TestDb empty(currentDialect(), Content::Empty);
    QCOMPARE(storedSchemaVersion(*empty), 0);
    TestDb t(currentDialect(), Content::Schema);
    QCOMPARE(storedSchemaVersion(*t), kSchemaVersion);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
