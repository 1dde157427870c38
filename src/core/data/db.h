// Db: one database connection (one per thread) with parameterised statements, RAII
// transactions and errors that never carry bound values.
#pragma once

#include "data/dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>
#include <stdexcept>

namespace lanvira {

struct DbConfig {
    Dialect dialect = Dialect::Sqlite;
    QString sqlitePath;  // SQLite: the database file
    QString host;        // PostgreSQL: host name or address
    int port = 5432;     // PostgreSQL: port
    QString database;    // PostgreSQL: database name
    QString user;        // PostgreSQL: login
    QString password;    // PostgreSQL: empty lets libpq use its password file
    QString schema;      // PostgreSQL: schema to work in (empty = the server default)
};

class DbError : public std::runtime_error {
public:
    // Busy: another connection holds the lock this statement needs (SQLite "database is
    // locked" after the busy timeout, or a snapshot that cannot become a write; PostgreSQL
    // deadlock, serialization failure or lock not available).
    enum class Kind { Connection, Statement, UniqueViolation, Busy };
    DbError(Kind kind, const QString &message);
    Kind kind() const { return kind_; }
    QString message() const { return message_; }
    bool isUniqueViolation() const { return kind_ == Kind::UniqueViolation; }
    bool isBusy() const { return kind_ == Kind::Busy; }

private:
    Kind kind_;
    QString message_;
};

// The result of one statement, read to the end when the statement ran: no statement stays
// open on the connection, so a query kept alive never holds a read snapshot that a later
// write on the same connection would have to upgrade (SQLite refuses that at once instead
// of waiting). Column lookup by name is case-insensitive (PostgreSQL reports names in lower
// case).
class Query {
public:
    explicit Query(std::shared_ptr<QSqlQuery> q);
    bool next() { return ++at_ < qsizetype(rows_.size()); }
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    QString text(int column) const { return value(column).toString(); }
    QString text(const QString &column) const { return value(column).toString(); }
    double number(int column) const { return value(column).toDouble(); }
    double number(const QString &column) const { return value(column).toDouble(); }
    int integer(int column) const { return value(column).toInt(); }
    int integer(const QString &column) const { return value(column).toInt(); }
    bool isNull(int column) const { return value(column).isNull(); }
    int rowsAffected() const { return rowsAffected_; }
    const QSqlRecord &record() const { return record_; }
    QSqlQuery &raw() { return *q_; }

private:
    std::shared_ptr<QSqlQuery> q_;
    QSqlRecord record_;
    std::vector<QVariantList> rows_;
    qsizetype at_ = -1;
    int rowsAffected_ = -1;
};

class Db {
public:
    // Opens a connection; throws DbError(Kind::Connection) on failure. SQLite gets WAL,
    // synchronous=FULL, foreign keys on and a busy timeout.
    static std::unique_ptr<Db> open(const DbConfig &config);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // A second connection to the same database, for another thread.
    std::unique_ptr<Db> openAnother() const { return open(config_); }

    Dialect dialect() const { return config_.dialect; }
    const DbConfig &config() const { return config_; }

    // Runs one statement. Parameters are bound by position to :v1, :v2, ...; QDateTime,
    // QDate and QTime are bound as their stored texts and bool as -1/0. A statement outside
    // a transaction (BEGIN included) that finds the database busy is sent once more; inside
    // one, a busy error goes to the caller. SQLite waits up to 10 s for a lock each time.
    Query exec(const QString &sql, const QVariantList &params = {});
    // Rows changed by an INSERT/UPDATE/DELETE.
    int execute(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT into a table with an identity column and returns the new id.
    qint64 insertReturningId(const QString &insertSql, const QVariantList &params, const QString &idColumn);

    bool inTransaction() const { return depth_ > 0; }
    // Runs `action` after the outermost transaction commits (or at once outside one);
    // dropped when it rolls back. Used for change notices that must follow the commit.
    void afterCommit(std::function<void()> action);

    bool tableExists(const QString &table);

    // Statements sent to the database on this connection so far (every exec, including
    // those of transactions and savepoints). Tests and benchmarks compare it before and after.
    quint64 statementCount() const { return statements_; }

    // The driver of this connection, for notifications (PostgreSQL LISTEN).
    QSqlDriver *driver() const { return db_.driver(); }

private:
    friend class Transaction;
    explicit Db(DbConfig config, QString connectionName);
    Query run(const QString &sql, const QVariantList &params);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(const QSqlError &error, const QString &sql) const;

    DbConfig config_;
    QString connectionName_;
    QSqlDatabase db_;
    int depth_ = 0;
    quint64 statements_ = 0;
    std::vector<std::function<void()>> pendingAfterCommit_;
    // PostgreSQL: the statements prepared inside the open transaction. A prepared statement
    // is freed on the server when its query object goes; inside a transaction that a failed
    // statement has aborted, that fails with a driver warning. They are freed once the
    // transaction (or the savepoint) has ended instead.
    std::vector<std::shared_ptr<QSqlQuery>> heldStatements_;
};

// One business operation = one Transaction. Rolls back unless commit() was called.
// Nested transactions become savepoints of the outer one. On SQLite the outermost one starts
// with BEGIN IMMEDIATE: it takes the write lock (waiting for it) before its first read, so
// two desks never both read and then race to upgrade to a write.
class Transaction {
public:
    explicit Transaction(Db &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Db &db_;
    bool done_ = false;
};

// Yes/no as written by the program.
inline int yesNo(bool value)
{
    return value ? -1 : 0;
}

} // namespace lanvira
