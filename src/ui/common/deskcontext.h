// What every window of a logged-in front desk works with: the database connection, the
// clock, the operator session, the data folder, the lamp switch, the refresh notices and
// the shared tariff. Created once by the program after login and passed by reference.
#pragma once

#include "billing/tariffloader.h"
#include "common/clock.h"
#include "common/session.h"
#include "data/datafolder.h"
#include "data/db.h"
#include "lights/lampswitch.h"
#include "tables/tablenotifier.h"

namespace lanvira::ui {

struct DeskContext {
    Db &db;
    const Clock &clock;
    OperatorSession &session;
    DataFolder folder;
    LampSwitch &lamps;
    TableNotifier &notifier;
    TariffCache &tariff;
    Venue venue;
};

} // namespace lanvira::ui
