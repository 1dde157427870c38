// What the venue and tariff windows share: their context. The controls, the service runner
// and the list grid they use are the program's common ones.
#pragma once

#include "common/formwidgets.h"
#include "common/sortablegrid.h"
#include "venue/venueoutcome.h"

#include <QString>

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

struct DeskContext;

// The part of the desk the venue windows use: they need no lamps, notices or tariff cache
// (a saved tariff raises the tariff revision, which the board reads on its refresh).
struct VenueContext {
    Db &db;
    const Clock &clock;
    const OperatorSession &session;
    QString outputDir; // where list exports go (the data folder's OutPut)
};
VenueContext venueContext(const DeskContext &desk);

} // namespace lanvira::ui
