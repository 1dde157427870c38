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

// Raised with every change to the tables below; stored in SchemaInfo. Opening a database of
// an older version adds what it lacks (upgradeSchema in setup/installer.h). New columns go at
// the end of their table: an added column always lands there.
// 2: PlayRecord.P_RunPlan, MemberCardLock, the unique member class name.
inline constexpr int kSchemaVersion = 2;

const QList<TableDef> &schemaTables();
const QList<IndexDef> &schemaIndexes();
const TableDef *findTable(const QString &name); // case-insensitive

// CREATE TABLE statement of one table.
QString createTableStatement(const TableDef &table, Dialect dialect);
// One column as CREATE TABLE and ALTER TABLE ADD COLUMN write it.
QString columnDefinition(const ColumnDef &column, Dialect dialect);
// CREATE INDEX statement of one index.
QString createIndexStatement(const IndexDef &index, bool ifNotExists = false);

// CREATE TABLE / CREATE INDEX statements for a fresh database, in dependency order.
QStringList schemaStatements(Dialect dialect);

} // namespace lanvira
