// Creating a new database.
#include "setup/installer.h"

#include "common/clock.h"
#include "common/password.h"
#include "data/schema.h"

#include <QSqlRecord>

#include <stdexcept>

namespace lanvira {

void createSchema(Db &db)
{
    // Runs every dialect-specific schema statement, then records kSchemaVersion, all inside this
    // Transaction.
    Transaction tx(db);
    for (const QString &sql : schemaStatements(db.dialect()))
        db.exec(sql);
    db.execute(QStringLiteral("INSERT INTO SchemaInfo (SI_Key, SI_Value) VALUES (:v1, :v2)"),
               {QStringLiteral("schema_version"), QString::number(kSchemaVersion)});
    tx.commit();
}

int storedSchemaVersion(Db &db)
{
    if (!db.tableExists(QStringLiteral("SchemaInfo")))
        return 0;
    return db.scalar(QStringLiteral("SELECT SI_Value FROM SchemaInfo WHERE SI_Key = :v1"),
                     {QStringLiteral("schema_version")})
        .toInt();
}

namespace {

QStringList existingColumns(Db &db, const QString &table)
{
    // WHERE 1 = 0 returns no rows, but the result record still lists the columns. Names are
    // lowercased so the check below ignores case.
    Query q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    const QSqlRecord record = q.raw().record();
    QStringList out;
    for (int i = 0; i < record.count(); ++i)
        out << record.fieldName(i).toLower();
    return out;
}

} // namespace

SchemaUpgrade upgradeSchema(Db &db)
{
    SchemaUpgrade out;
    out.fromVersion = storedSchemaVersion(db);
    // A database with no version (0), or one already at or beyond this program's version, is
    // returned untouched, with fromVersion set.
    if (out.fromVersion <= 0 || out.fromVersion >= kSchemaVersion)
        return out;
    Transaction tx(db);
    for (const TableDef &table : schemaTables()) {
        if (!db.tableExists(table.name)) {
            db.exec(createTableStatement(table, db.dialect()));
            out.added << table.name;
            continue;
        }
        const QStringList have = existingColumns(db, table.name);
        for (const ColumnDef &column : table.columns) {
            if (have.contains(column.name.toLower()))
                continue;
            // Identity columns are not added to existing tables; they are listed in skipped
            // instead.
            if (column.type == ColumnType::Identity) {
                out.skipped << table.name + QLatin1Char('.') + column.name;
                continue;
            }
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(table.name, columnDefinition(column, db.dialect())));
            out.added << table.name + QLatin1Char('.') + column.name;
        }
    }
    // An index the existing rows break (duplicates kept by an older version) is left out, not
    // allowed to stop the program from opening the hall's data.
    for (const IndexDef &index : schemaIndexes()) {
        try {
            // Each index is tried in its own Transaction step; a DbError puts its name in skipped,
            // and the loop goes on with the next index.
            Transaction step(db);
            db.exec(createIndexStatement(index, true));
            step.commit();
        } catch (const DbError &) {
            out.skipped << index.name;
        }
    }
    // The version is raised only after every table, column and index has been attempted.
    db.execute(QStringLiteral("UPDATE SchemaInfo SET SI_Value = :v1 WHERE SI_Key = :v2"),
               {QString::number(kSchemaVersion), QStringLiteral("schema_version")});
    tx.commit();
    return out;
}

void initialiseDatabase(Db &db, const InitOptions &options, const Clock &clock)
{
    // Checked before any Transaction opens, so an empty password writes nothing.
    if (options.adminPassword.isEmpty())
        throw std::invalid_argument("an initial administrator password is required");
    Transaction tx(db);
    // createSchema and insertReferenceRows each open their own Transaction inside this one.
    createSchema(db);
    insertReferenceRows(db, passwordDigest(options.adminPassword));
    if (options.demo)
        insertDemoHall(db, clock);
    tx.commit();
}

} // namespace lanvira
