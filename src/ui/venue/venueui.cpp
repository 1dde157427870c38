// The venue windows' context.
#include "venue/venueui.h"

#include "common/deskcontext.h"

namespace lanvira::ui {

VenueContext venueContext(const DeskContext &desk)
{
    return VenueContext{desk.db, desk.clock, desk.session, desk.folder.outputDir()};
}

} // namespace lanvira::ui
