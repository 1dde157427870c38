// Creating a new database.
#include "setup/installer.h"

#include "common/clock.h"
#include "common/password.h"
#include "data/schema.h"

#include <stdexcept>

namespace lanvira {

void createSchema(Db &db)
{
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

void initialiseDatabase(Db &db, const InitOptions &options, const Clock &clock)
{
    if (options.adminPassword.isEmpty())
        throw std::invalid_argument("an initial administrator password is required");
    Transaction tx(db);
    createSchema(db);
    insertReferenceRows(db, passwordDigest(options.adminPassword));
    if (options.demo)
        insertDemoHall(db, clock);
    tx.commit();
}

} // namespace lanvira
