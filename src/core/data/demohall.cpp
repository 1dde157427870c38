// The demo hall added by `lanvira-admin init --demo`.
#include "common/clock.h"
#include "data/installer.h"

namespace lanvira {

void insertDemoHall(Db &db, const Clock &clock)
{
    Q_UNUSED(db);
    Q_UNUSED(clock);
}

} // namespace lanvira
