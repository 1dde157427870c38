// What the venue and tariff windows share: their context (the list windows' one). The
// controls, the service runner and the list window they use are the program's common ones.
#pragma once

#include "common/formwidgets.h"
#include "common/recordlist.h"
#include "common/sortablegrid.h"
#include "venue/venueoutcome.h"

namespace lanvira::ui {

// The venue windows need no lamps, notices or tariff cache (a saved tariff raises the
// tariff revision, which the board reads on its refresh).
using VenueContext = ListContext;

} // namespace lanvira::ui
