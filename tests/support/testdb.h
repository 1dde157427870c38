// Fresh test databases on both engines.
#pragma once

#include "data/db.h"

#include <QList>
#include <QTest>
#include <memory>

namespace lanvira::test {

// SQLite always; PostgreSQL when LANVIRA_TEST_PG_HOST is set. With LANVIRA_TEST_PG_REQUIRED=1
// a missing server is an error instead of a skipped backend.
QList<Dialect> testDialects();
QString dialectName(Dialect d);

enum class Content { Empty, Schema, ReferenceRows, DemoHall };

// A brand-new database: a temporary SQLite file or a new PostgreSQL schema, dropped when
// the Db is destroyed... of the returned handle's owner (see TestDb).
class TestDb {
public:
    TestDb(Dialect dialect, Content content);
    ~TestDb();
    Db &db() { return *db_; }
    Db *operator->() { return db_.get(); }
    Db &operator*() { return *db_; }
    // Another connection to the same fresh database (for races and notices).
    std::unique_ptr<Db> openAnother() const { return db_->openAnother(); }
    const DbConfig &config() const { return db_->config(); }

    static inline const QString kAdminPassword = QStringLiteral("admin-pass");

private:
    std::unique_ptr<Db> db_;
    QString sqliteFile_;
    QString pgSchema_;
};

// Adds one global data row per backend; call from initTestCase_data().
void addDialectRows();
// The backend of the current global data row.
Dialect currentDialect();

} // namespace lanvira::test

Q_DECLARE_METATYPE(lanvira::Dialect)
