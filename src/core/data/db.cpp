// Database connection wrapper.
#include "data/db.h"

#include "common/timetext.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlRecord>

namespace lanvira {
namespace {

// Each connection gets a number from this counter, so every Db has its own Qt connection name,
// even when opened from several threads.
QAtomicInt g_connectionSerial;

// Dates and times are bound as the stored texts, and booleans go through yesNo, so parameters
// match the database's text columns. Other types pass through unchanged.
QVariant toBindable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return dateTimeText(v.toDateTime());
    case QMetaType::QDate:
        return dateText(v.toDate());
    case QMetaType::QTime:
        return timeText(v.toTime());
    case QMetaType::Bool:
        return yesNo(v.toBool());
    default:
        return v;
    }
}

// Driver texts may quote offending values (PostgreSQL's DETAIL lines); keep them out.
QString cleanDriverText(const QString &text)
{
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        const QString t = l.trimmed();
        // DETAIL and "Key (" lines, which can carry the conflicting values, are dropped. The
        // remaining non-empty lines are joined into one line.
        if (t.startsWith(QLatin1String("DETAIL")) || t.startsWith(QLatin1String("Key (")))
            continue;
        if (!t.isEmpty())
            kept << t;
    }
    return kept.join(QLatin1Char(' '));
}

bool isUniqueViolation(const QSqlError &e, Dialect d)
{
    const QString code = e.nativeErrorCode();
    // PostgreSQL reports a unique violation as SQLSTATE 23505.
    if (d == Dialect::Postgres)
        return code == QLatin1String("23505");
    // SQLite: SQLITE_CONSTRAINT_UNIQUE (2067) / PRIMARYKEY (1555), or the plain 19.
    return code == QLatin1String("2067") || code == QLatin1String("1555") ||
           e.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
}

// Another connection holds the lock: SQLITE_BUSY / SQLITE_LOCKED with their extended codes
// (busy snapshot 517, busy timeout 773 ...); PostgreSQL serialization failure, deadlock,
// lock not available.
bool isBusy(const QSqlError &e, Dialect d)
{
    const QString code = e.nativeErrorCode();
    if (d == Dialect::Postgres)
        return code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03");
    bool numeric = false;
    // The low byte of an SQLite extended code is its primary code: 517 & 0xff and 773 & 0xff both
    // give 5 (busy), and 6 covers the locked family.
    const int primary = code.toInt(&numeric) & 0xff;
    if (numeric && (primary == 5 || primary == 6))
        return true;
    // A non-numeric code falls back to matching the driver's message text.
    return e.databaseText().contains(QLatin1String("database is locked")) ||
           e.databaseText().contains(QLatin1String("database table is locked"));
}

} // namespace

Query::Query(std::shared_ptr<QSqlQuery> q) : q_(std::move(q))
{
    // All rows are read at construction into rows_, so they stay available after the driver query
    // is done. A non-SELECT keeps only its affected-row count.
    rowsAffected_ = q_->numRowsAffected();
    if (!q_->isSelect())
        return;
    record_ = q_->record();
    const int columns = record_.count();
    while (q_->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q_->value(i);
        rows_.push_back(std::move(row));
    }
}

QVariant Query::value(int column) const
{
    // A position before the first row or past the last, or a column out of range, yields an
    // invalid QVariant instead of asserting.
    if (at_ < 0 || at_ >= qsizetype(rows_.size()) || column < 0 || column >= rows_[size_t(at_)].size())
        return {};
    return rows_[size_t(at_)].at(column);
}

QVariant Query::value(const QString &column) const
{
    const int index = record_.indexOf(column);
    // An unknown name logs a warning, then reads index -1, which returns an invalid QVariant.
    if (index < 0)
        qWarning("Query::value: unknown field name '%s'", qPrintable(column));
    return value(index);
}

DbError::DbError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message)
{
}

std::unique_ptr<Db> Db::open(const DbConfig &config)
{
    // fetchAndAddRelaxed returns the old value, so the first connection is named lanvira-0.
    const QString name = QStringLiteral("lanvira-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
    // The Db owns the connection from here on, so a throw below runs ~Db, which removes the named
    // connection.
    std::unique_ptr<Db> db(new Db(config, name));
    QSqlDatabase &c = db->db_;
    if (config.dialect == Dialect::Sqlite) {
        c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(config.sqlitePath);
        // With this busy timeout, SQLite waits up to 10 seconds for another writer before failing
        // with busy.
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(config.host);
        c.setPort(config.port);
        c.setDatabaseName(config.database);
        c.setUserName(config.user);
        if (!config.password.isEmpty())
            c.setPassword(config.password);
        c.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!c.isValid())
        throw DbError(DbError::Kind::Connection, QStringLiteral("database driver not available"));
    if (!c.open())
        throw DbError(DbError::Kind::Connection, cleanDriverText(c.lastError().text()));

    if (config.dialect == Dialect::Sqlite) {
        // WAL lets readers go on during a write, and synchronous=FULL syncs every commit. SQLite
        // enforces foreign keys only on connections that turn them on.
        db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        db->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        db->exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    } else {
        db->exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        db->exec(QStringLiteral("SET client_min_messages TO warning"));
        if (!config.schema.isEmpty()) {
            // The schema name comes from our own configuration, never from user input;
            // still, only plain identifiers are accepted.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            // The name is pasted into SQL unquoted, so anything beyond letters, digits and
            // underscores is rejected before it reaches the statement.
            if (!plain.match(config.schema).hasMatch())
                throw DbError(DbError::Kind::Connection, QStringLiteral("invalid schema name"));
            db->exec(QStringLiteral("SET search_path TO ") + config.schema);
        }
    }
    return db;
}

Db::Db(DbConfig config, QString connectionName)
    : config_(std::move(config)), connectionName_(std::move(connectionName))
{
}

Db::~Db()
{
    // A transaction still open when the Db goes away is rolled back on a bare QSqlQuery, not
    // through exec, so no exception leaves the destructor.
    if (depth_ > 0) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    // Statements are freed and the handle is reset before removeDatabase, because Qt warns when a
    // connection is removed while still in use.
    heldStatements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void Db::fail(const QSqlError &error, const QString &sql) const
{
    // Unique violations are checked before busy errors, and anything else is a plain statement
    // error.
    const DbError::Kind kind = isUniqueViolation(error, config_.dialect) ? DbError::Kind::UniqueViolation
                               : isBusy(error, config_.dialect)          ? DbError::Kind::Busy
                                                                         : DbError::Kind::Statement;
    QString text = cleanDriverText(error.databaseText());
    if (text.isEmpty())
        text = cleanDriverText(error.driverText());
    // The message holds the cleaned driver text and the statement, whitespace-collapsed and cut to
    // 300 characters. Bound values are never included.
    throw DbError(kind, QStringLiteral("%1 [%2]").arg(text, sql.simplified().left(300)));
}

Query Db::exec(const QString &sql, const QVariantList &params)
{
    // Inside a transaction, a busy error is passed up unchanged, since repeating one statement
    // cannot restore the earlier steps of the transaction.
    if (depth_ > 0)
        return run(sql, params);
    try {
        return run(sql, params);
    } catch (const DbError &e) {
        // A lock that outlived the busy timeout, or a snapshot taken before another desk's
        // commit: a fresh start of a single statement (or of BEGIN) resolves it.
        if (!e.isBusy())
            throw;
    }
    // There is exactly one retry, and a second busy error propagates.
    return run(sql, params);
}

Query Db::run(const QString &sql, const QVariantList &params)
{
    ++statements_;
    auto q = std::make_shared<QSqlQuery>(db_);
    // On PostgreSQL, statements run inside a transaction are kept in heldStatements_ until that
    // transaction commits or rolls back.
    if (depth_ > 0 && config_.dialect == Dialect::Postgres)
        heldStatements_.push_back(q);
    q->setForwardOnly(true);
    // Statements with parameters must name their placeholders :v1, :v2 and so on in order, with
    // the i-th value binding to :v(i+1).
    if (params.isEmpty()) {
        if (!q->exec(sql))
            fail(q->lastError(), sql);
        return Query(std::move(q));
    }
    if (!q->prepare(sql))
        fail(q->lastError(), sql);
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(QStringLiteral(":v%1").arg(i + 1), toBindable(params.at(i)));
    if (!q->exec())
        fail(q->lastError(), sql);
    return Query(std::move(q));
}

int Db::execute(const QString &sql, const QVariantList &params)
{
    return exec(sql, params).rowsAffected();
}

QVariant Db::scalar(const QString &sql, const QVariantList &params)
{
    Query q = exec(sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

qint64 Db::insertReturningId(const QString &insertSql, const QVariantList &params, const QString &idColumn)
{
    if (config_.dialect == Dialect::Postgres) {
        Query q = exec(insertSql + QStringLiteral(" RETURNING ") + idColumn, params);
        if (!q.next())
            throw DbError(DbError::Kind::Statement, QStringLiteral("insert returned no id"));
        return q.value(0).toLongLong();
    }
    Query q = exec(insertSql, params);
    // SQLite gives the new row id through lastInsertId, and idColumn is not used here.
    return q.raw().lastInsertId().toLongLong();
}

void Db::afterCommit(std::function<void()> action)
{
    // Outside a transaction, the action runs at once. Inside one, it waits for the outermost
    // commit and is dropped on a rollback of the outermost level.
    if (depth_ == 0)
        action();
    else
        pendingAfterCommit_.push_back(std::move(action));
}

bool Db::tableExists(const QString &table)
{
    if (config_.dialect == Dialect::Sqlite)
        return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = "
                                     "lower(:v1)"),
                      {table})
                   .toInt() > 0;
    return scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                 "current_schema() AND table_name = lower(:v1)"),
                  {table})
               .toInt() > 0;
}

void Db::begin()
{
    if (depth_ == 0) {
        // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a busy clash shows up here,
        // where exec can still retry, rather than at a later write.
        exec(config_.dialect == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        // Nested calls become savepoints named after the depth: the second begin makes lv_sp1, the
        // third makes lv_sp2.
        exec(QStringLiteral("SAVEPOINT lv_sp%1").arg(depth_));
    }
    // depth_ rises only after the statement succeeds, so a failed begin leaves the depth as it
    // was.
    ++depth_;
}

void Db::commit()
{
    Q_ASSERT(depth_ > 0);
    if (depth_ == 1) {
        try {
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT rolls back the whole transaction, which also clears the pending
            // actions, before the error goes on.
            rollback();
            throw;
        }
        depth_ = 0;
        heldStatements_.clear();
        // The actions are moved out and the depth is reset before they run, so an action that
        // starts its own transaction or registers more actions sees no open transaction.
        auto actions = std::move(pendingAfterCommit_);
        pendingAfterCommit_.clear();
        for (auto &a : actions)
            a();
    } else {
        // Decrementing first makes depth_ equal to the savepoint's number: leaving depth 3
        // releases lv_sp2.
        --depth_;
        exec(QStringLiteral("RELEASE SAVEPOINT lv_sp%1").arg(depth_));
    }
}

void Db::rollback()
{
    Q_ASSERT(depth_ > 0);
    // Rollback statements run on a bare QSqlQuery rather than exec, so they never throw, and
    // statements_ still counts them.
    if (depth_ == 1) {
        depth_ = 0;
        pendingAfterCommit_.clear();
        QSqlQuery q(db_);
        ++statements_;
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        --depth_;
        QSqlQuery q(db_);
        statements_ += 2;
        // Rolling back to a savepoint keeps it alive, so it is also released, as on the commit
        // path.
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lv_sp%1").arg(depth_));
        q.exec(QStringLiteral("RELEASE SAVEPOINT lv_sp%1").arg(depth_));
    }
    // The transaction is usable again (or over): statements can be freed now.
    heldStatements_.clear();
}

Transaction::Transaction(Db &db) : db_(db)
{
    db_.begin();
}

Transaction::~Transaction()
{
    // A transaction destroyed without commit, for example when an exception leaves the scope, is
    // rolled back at its level.
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    // done_ is set before committing. At the outermost level, a failed commit has already rolled
    // itself back, so the destructor must not roll back again.
    done_ = true;
    db_.commit();
}

} // namespace lanvira
