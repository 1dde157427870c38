// Helpers the venue services share (not for use outside src/core/venue).
#pragma once

#include "venue/venueoutcome.h"

#include <QString>

namespace lanvira {

class Db;

namespace venue {

inline VenueOutcome refused(const QString &message, const QString &focus = QString())
{
    return {VenueStep::Refused, message, focus};
}

inline VenueOutcome question(const QString &message)
{
    return {VenueStep::Confirm, message, QString()};
}

inline VenueOutcome done(const QString &message)
{
    return {VenueStep::Done, message, QString()};
}

// A required field left empty: the field's hint + "不能为空！".
inline VenueOutcome missing(const QString &hint, const QString &focus)
{
    return refused(hint + QStringLiteral("不能为空！"), focus);
}

// Texts are stored as '' when empty, never as NULL (a NULL never equals anything).
inline QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Marks a step of the set-up guide done.
void markSetupStepDone(Db &db, int step);

// True when the statement returns at least one row.
bool exists(Db &db, const QString &sql, const QVariantList &params);

// Wraps a text in the double quotes the messages put around names.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace venue
} // namespace lanvira
