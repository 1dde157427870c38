// Helpers the venue services share.
#include "venue/venuecommon.h"

#include "data/db.h"

namespace lanvira::venue {

void markSetupStepDone(Db &db, int step)
{
    db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {step});
}

bool exists(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).isValid();
}

} // namespace lanvira::venue
