// Helpers the venue services share.
#include "venue/venuecommon.h"

#include "data/db.h"

namespace lanvira::venue {

void markSetupStepDone(Db &db, int step)
{
    db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {step});
}

} // namespace lanvira::venue
