// The fee engine: what one play record owes per fee class, from a tariff and the record's
// play stretches and bill lines. Pure: no database, no clock, no shared state.
//
// Time is integer seconds of naive local civil time (civilSeconds); a minute is 60 of them,
// counted from the start of each stretch of play, and belongs to the piece of play (day,
// window) in which it is completed, so splitting a stretch at midnight or at window
// boundaries never loses or doubles a minute. Money goes through roundMoney.
#pragma once

#include "billing/feeclasses.h"
#include "billing/tariff.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace lanvira {

// A TimeRecord row: one stretch of play.
struct PlayStretch {
    qint64 start = 0;
    qint64 end = 0;       // ignored while running
    bool running = false; // P_EndTime "0": the stretch runs up to "now"
};

// A TableConsumerDetail row of the play record.
struct PlayLine {
    qint64 id = 0;                   // TCD_ID
    QString item;                    // CM_Name
    int feeType = 2;                 // P_FeeType: 1 counted, otherwise timed
    double count = 1;                // P_Count
    qint64 bookedAt = 0;             // P_ConsumerTime
    std::optional<qint64> endedAt;   // p_EndTime, used when state is 3
    int state = 1;                   // p_state: -1 returned and 0 not issued are not priced
    std::optional<double> storedFee; // P_ssFee as read (the engine does not use it)
};

// A line of another play record carried to this one (merge, change of table): its stored fee
// counts as it stands.
struct LinkedLine {
    QString item;
    double storedFee = 0;
    qint64 id = 0; // TCD_ID
};

struct PlayRecordInput {
    std::vector<PlayStretch> stretches;
    std::vector<PlayLine> lines;
    std::vector<LinkedLine> linked;
};

struct PriceRequest {
    QString className = kBaseFeeClass;
    QString plan = kNoPlan;               // DS_Name, "无" for none
    QString tableClass;                   // TC_Name of the table
    QString memberClass = kNoMemberClass; // "无" (or empty) for a guest without a card
    bool changedTable = false;            // pricing the table a change of table left behind
    int decimals = 2;                     // of each line fee
    qint64 now = 0;                       // civil seconds; running stretches end here
};

struct LineFee {
    qint64 id = 0;
    QString item;
    double fee = 0;         // rounded to the request's decimals; 0 when not charged
    bool charged = false;   // false: fewer minutes than the free minutes
    qint64 playedMinutes = 0;  // timed lines: minutes of play before unit rounding
    qint64 billedMinutes = 0;  // after unit rounding
    qint64 chargedMinutes = 0; // minutes the windows (or the list price) actually charged
};

struct ClassFee {
    QString className;
    bool ok = true;
    QString error;       // when !ok: which item or window could not be priced
    double total = 0;    // line fees (rounded to 2 decimals) plus the linked lines' fees
    double ownTotal = 0; // sum of this record's line fees, rounded to 2 decimals
    double linkedTotal = 0;
    int minutesToNextUnit = 0;  // base class: minutes left in the current fee unit
    std::vector<LineFee> lines; // in booking order (then id)
};

// Prices one fee class of one play record. The tariff must be finished.
ClassFee priceClass(const Tariff &tariff, const PlayRecordInput &play, const PriceRequest &request);

// All four classes, in the order of feeClasses(); request.className is ignored.
std::array<ClassFee, 4> pricePlayRecord(const Tariff &tariff, const PlayRecordInput &play,
                                        PriceRequest request);

// Day code of a civil second: 1 Monday .. 7 Sunday, 8 on a holiday of the tariff.
int dayCode(const Tariff &tariff, qint64 civilSecond);

} // namespace lanvira
