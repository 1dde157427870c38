// Helpers the venue services share (not for use outside src/core/venue).
#pragma once

#include "venue/venueoutcome.h"

#include <QString>

namespace lanvira {

class Db;

namespace venue {

using maintenance::done;
using maintenance::exists;
using maintenance::missing;
using maintenance::question;
using maintenance::refused;
using maintenance::stored;

// Marks a step of the set-up guide done.
void markSetupStepDone(Db &db, int step);

// Wraps a text in the double quotes the messages put around names.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace venue
} // namespace lanvira
