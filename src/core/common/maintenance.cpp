// The helpers the maintenance services share.
#include "common/maintenance.h"

#include "data/db.h"

namespace lanvira::maintenance {

bool exists(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).isValid();
}

} // namespace lanvira::maintenance
