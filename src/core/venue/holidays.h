// Holidays: month-day dates on which every window charges its holiday value.
#pragma once

#include "venue/venueoutcome.h"

#include <QString>
#include <vector>

namespace lanvira {

class Db;
class Clock;

struct HolidayRow {
    QString name;     // Discription
    QString monthDay; // Holiday_date, "MM-dd"
    QString memo;     // VMemo
};

std::vector<HolidayRow> holidays(Db &db);

// "05-01" for 1 May.
QString holidayKey(int month, int day);

struct HolidayRequest {
    QString name;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    QString memo;
    QString operatorName;
};

// Adds a holiday; a name already in the list, or a day the month does not have (29 February
// is allowed), is refused.
VenueOutcome addHoliday(Db &db, const Clock &clock, const HolidayRequest &request);

VenueOutcome deleteHoliday(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                           bool confirmed);

} // namespace lanvira
