// Fresh test databases on both engines.
#include "testdb.h"

#include "common/clock.h"
#include "setup/installer.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

namespace lanvira::test {
namespace {

// Reads the LANVIRA_TEST_PG_* variables; an unset or non-numeric port reads as 0 and becomes 5432.
// No schema is set here.
DbConfig pgConfigFromEnv()
{
    DbConfig c;
    c.dialect = Dialect::Postgres;
    c.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
    c.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT");
    if (c.port == 0)
        c.port = 5432;
    c.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
    c.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
    c.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
    return c;
}

QString tempRoot()
{
    // Shared by every SQLite TestDb in the process and removed with its contents when the static
    // is destroyed at exit.
    static QTemporaryDir dir;
    return dir.path();
}

} // namespace

QList<Dialect> testDialects()
{
    QList<Dialect> out{Dialect::Sqlite};
    if (!qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST"))
        out << Dialect::Postgres;
    else if (qEnvironmentVariableIntValue("LANVIRA_TEST_PG_REQUIRED") == 1)
        qFatal("LANVIRA_TEST_PG_REQUIRED is set but LANVIRA_TEST_PG_HOST is not");
    return out;
}

QString dialectName(Dialect d)
{
    return d == Dialect::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

void addDialectRows()
{
    // The column name must match QFETCH_GLOBAL in currentDialect(); rows are tagged by backend
    // name.
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : testDialects())
        QTest::newRow(qPrintable(dialectName(d))) << d;
}

Dialect currentDialect()
{
    QFETCH_GLOBAL(Dialect, dialect);
    return dialect;
}

TestDb::TestDb(Dialect dialect, Content content)
{
    if (dialect == Dialect::Sqlite) {
        DbConfig c;
        c.dialect = Dialect::Sqlite;
        // Id128 gives 32 hex digits without braces or hyphens, so each instance gets its own file.
        sqliteFile_ = tempRoot() + QStringLiteral("/t-") + QUuid::createUuid().toString(QUuid::Id128) +
                      QStringLiteral(".db");
        c.sqlitePath = sqliteFile_;
        db_ = Db::open(c);
    } else {
        DbConfig c = pgConfigFromEnv();
        // The name goes unquoted into CREATE and DROP SCHEMA; "t_" plus hex digits keeps it a
        // plain identifier.
        pgSchema_ = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // The admin connection, opened without a schema, closes at the block's end before the
            // schema-bound one opens.
            auto admin = Db::open(c);
            admin->exec(QStringLiteral("CREATE SCHEMA ") + pgSchema_);
        }
        c.schema = pgSchema_;
        db_ = Db::open(c);
    }
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    switch (content) {
    case Content::Empty:
        break;
    case Content::Schema:
        createSchema(*db_);
        break;
    case Content::ReferenceRows:
        initialiseDatabase(*db_, InitOptions{kAdminPassword, false}, clock);
        break;
    case Content::DemoHall:
        initialiseDatabase(*db_, InitOptions{kAdminPassword, true}, clock);
        break;
    }
}

TestDb::~TestDb()
{
    // Copied first because reset() destroys the Db holding it; the connection must close before
    // the file is removed or the schema dropped.
    const DbConfig c = db_->config();
    db_.reset();
    if (!sqliteFile_.isEmpty()) {
        QFile::remove(sqliteFile_);
        // SQLite's write-ahead log and shared-memory sidecar files go too.
        QFile::remove(sqliteFile_ + QStringLiteral("-wal"));
        QFile::remove(sqliteFile_ + QStringLiteral("-shm"));
    } else if (!pgSchema_.isEmpty()) {
        DbConfig admin = c;
        admin.schema.clear();
        try {
            auto a = Db::open(admin);
            // CASCADE drops the tables inside; any DbError is swallowed so the destructor does not
            // throw.
            a->exec(QStringLiteral("DROP SCHEMA ") + pgSchema_ + QStringLiteral(" CASCADE"));
        } catch (const DbError &) {
        }
    }
}

} // namespace lanvira::test
