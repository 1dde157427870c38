// The outcome of a venue or tariff operation: refused with a message, a question the
// operator must answer before the operation runs again confirmed, or done. The same shape
// as the role and operator maintenance, so the dialogs handle both alike.
#pragma once

#include "common/maintenance.h"

namespace lanvira {

using VenueStep = AdminStep;
using VenueOutcome = AdminOutcome;

} // namespace lanvira
