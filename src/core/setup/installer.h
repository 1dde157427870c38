// Creating a database: schema, reference rows of a new installation, the first
// administrator password and, on request, a small demo hall.
#pragma once

#include "data/db.h"

#include <QString>
#include <QStringList>

namespace lanvira {

class Clock;

struct InitOptions {
    QString adminPassword; // required: there is no built-in password
    bool demo = false;     // add the demo hall (tables, tariff, goods, members)
};

// Tables, indexes and the schema-version row. Throws DbError.
void createSchema(Db &db);

// The schema version stored in the database, 0 when it has none (not a Lanvira database).
int storedSchemaVersion(Db &db);

struct SchemaUpgrade {
    int fromVersion = 0;
    QStringList added;   // "Table" and "Table.Column" added
    QStringList skipped; // what could not be added (an identity column, an index the rows break)
};

// Brings a database of an older schema version up to this program's: missing tables and
// columns are added (rows kept), missing indexes created, the version raised; one
// transaction. Nothing happens when the version is current. Throws DbError.
SchemaUpgrade upgradeSchema(Db &db);

// Reference rows every new installation starts with (parameter catalogue, menus,
// set-up steps, consumption classes, roles, the Admin operator, ...). Defined in
// referencedata.cpp.
void insertReferenceRows(Db &db, const QString &adminPasswordDigest);

// The demo hall of `lanvira-admin init --demo`. Defined in demohall.cpp.
void insertDemoHall(Db &db, const Clock &clock);

// Everything above in one transaction. Refuses (std::invalid_argument) an empty
// administrator password.
void initialiseDatabase(Db &db, const InitOptions &options, const Clock &clock);

} // namespace lanvira
