// The tariff revision counter, kept as a row of SchemaInfo.
#include "venue/tariffrevision.h"

#include "data/db.h"

namespace lanvira {
namespace {

const QString kRevisionKey = QStringLiteral("tariff_revision");

} // namespace

qint64 tariffRevision(Db &db)
{
    return db.scalar(QStringLiteral("SELECT SI_Value FROM SchemaInfo WHERE SI_Key = :v1"), {kRevisionKey})
        .toString()
        .toLongLong();
}

void raiseTariffRevision(Db &db)
{
    const QString raise = QStringLiteral("UPDATE SchemaInfo SET SI_Value = CAST(CAST(SI_Value AS BIGINT) + 1 AS "
                                         "VARCHAR(20)) WHERE SI_Key = :v1");
    if (db.execute(raise, {kRevisionKey}) > 0)
        return;
    // First save ever: create the row. Another workstation may create it at the same moment;
    // then its row is raised instead.
    try {
        Transaction savepoint(db);
        db.execute(QStringLiteral("INSERT INTO SchemaInfo (SI_Key, SI_Value) VALUES (:v1, '1')"), {kRevisionKey});
        savepoint.commit();
    } catch (const DbError &e) {
        if (!e.isUniqueViolation())
            throw;
        db.execute(raise, {kRevisionKey});
    }
}

bool TariffWatch::changed(Db &db)
{
    const qint64 now = tariffRevision(db);
    const bool moved = !seen_ || *seen_ != now;
    seen_ = now;
    return moved;
}

} // namespace lanvira
