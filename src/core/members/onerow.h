// Deleting or changing exactly one of the rows of a table that has no key column (the exchange and the
// storage records): the first row matching `where`, by the engine's own row address.
#pragma once

#include "data/db.h"

#include <QString>
#include <QVariantList>

namespace lanvira {

inline int deleteOneRow(Db &db, const QString &table, const QString &where, const QVariantList &params)
{
    const QString address = db.dialect() == Dialect::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid");
    return db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = (SELECT %2 FROM %1 WHERE %3 LIMIT 1)")
                          .arg(table, address, where),
                      params);
}

// Updates the first row matching `where` (its parameters follow those of `set`).
inline int updateOneRow(Db &db, const QString &table, const QString &set, const QString &where,
                        const QVariantList &params)
{
    const QString address = db.dialect() == Dialect::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid");
    return db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = (SELECT %3 FROM %1 WHERE %4 LIMIT 1)")
                          .arg(table, set, address, where),
                      params);
}

} // namespace lanvira
