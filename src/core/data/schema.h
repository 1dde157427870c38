// The one description of the database: tables, columns, indexes and the schema version.
// The DDL for SQLite and for PostgreSQL is rendered from it.
#pragma once

#include "data/dialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

enum class ColumnType {
    Text,     // text
    Number,   // double precision: money, quantities, rates
    Integer,  // whole number
    YesNo,    // integer, -1 true / 0 false, tested as <> 0
    DateTime, // text "yyyy-MM-dd HH:mm:ss"
    Time,     // text "HH:mm:ss"
    Memo,     // long text
    Blob,     // long binary
    Identity  // autonumber filled by the database
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    QString defaultValue; // a literal as written in the schema (e.g. '0' or 0); empty = none
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    const ColumnDef *column(const QString &name) const; // case-insensitive
    QStringList columnNames() const;
};

struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    QString where; // partial index condition, empty for none
};

// Bumped whenever the schema changes; stored in SchemaInfo so later versions can migrate.
inline constexpr int kSchemaVersion = 1;

const QList<TableDef> &schemaTables();
const QList<IndexDef> &schemaIndexes();
const TableDef *findTable(const QString &name); // case-insensitive

// CREATE TABLE statement of one table.
QString createTableStatement(const TableDef &table, Dialect dialect);

// CREATE TABLE / CREATE INDEX statements for a fresh database, in dependency order.
QStringList schemaStatements(Dialect dialect);

} // namespace lanvira
