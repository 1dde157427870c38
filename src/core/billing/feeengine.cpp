// The fee engine: minutes of play per line, unit rounding, plan windows, minimum charges,
// packages, the changed-table formula and the class total.
#include "billing/feeengine.h"

#include "common/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lanvira {
namespace {

constexpr qint64 kDaySeconds = 86400;
// A switch threshold of 0 means "never switch"; this stands for never.
constexpr int kNoSwitchMinutes = 10000;

// Divides rounding toward negative infinity, unlike C++ '/', so a moment before 1970 falls on the
// earlier day. For example, floorDiv(-1, 86400) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Month and day of a day number counted from 1970-01-01.
void monthDayOf(qint64 days, int &month, int &day)
{
    // Converts a day number to a calendar date over 400-year eras of 146097 days, with years
    // counted from March so the leap day comes last. Trace for day 0: z 719468, era 4, doe 135080,
    // yoe 369, doy 306, mp 10, which gives day 1 of month 1.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
}

struct Interval {
    qint64 from = 0;
    qint64 to = 0; // exclusive
};

// A piece of play within one day. Its minutes are counted on the minute grid of its stretch
// (anchor = the stretch's start): a minute belongs to the piece in which it is completed.
struct Piece {
    qint64 anchor = 0;
    qint64 from = 0;
    qint64 to = 0;
    // Counts the minute boundaries on the anchor's grid that fall in the piece. With anchor 0, a
    // piece from 0s to 90s holds 1 minute, and a piece from 90s to 150s holds 1 (the minute ending
    // at 120s).
    qint64 minutes() const { return (to - anchor) / 60 - (from - anchor) / 60; }
    // Returns the last whole-minute boundary of the grid at or before `to`.
    qint64 gridEnd() const { return anchor + (to - anchor) / 60 * 60; }
};

// Cuts [from, to) at each midnight, and all pieces share one anchor. Example: from 23:59:30 to
// 00:01:30, the first piece holds 0 minutes and the second holds 2, because both minutes are
// completed after midnight.
void appendSplitAtMidnight(std::vector<Piece> &pieces, qint64 anchor, qint64 from, qint64 to)
{
    qint64 cur = from;
    while (cur < to) {
        const qint64 midnight = (floorDiv(cur, kDaySeconds) + 1) * kDaySeconds;
        const qint64 end = std::min(to, midnight);
        pieces.push_back({anchor, cur, end});
        cur = end;
    }
}

// The stretches of play up to `now`, ordered, with overlapping stretches joined so that no
// moment is counted twice.
std::vector<Interval> playIntervals(const PlayRecordInput &play, qint64 now)
{
    // Stretches that are empty, or end before they start, are dropped. A running stretch is cut at
    // `now`.
    std::vector<Interval> all;
    all.reserve(play.stretches.size());
    for (const PlayStretch &s : play.stretches) {
        const qint64 to = s.running ? now : s.end;
        if (to > s.start)
            all.push_back({s.start, to});
    }
    std::sort(all.begin(), all.end(), [](const Interval &a, const Interval &b) {
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    });
    std::vector<Interval> joined;
    joined.reserve(all.size());
    // Only a strict overlap joins two stretches. [0,100) and [50,200) become [0,200), while
    // [0,100) and [100,200) stay two intervals.
    for (const Interval &iv : all) {
        if (!joined.empty() && iv.from < joined.back().to)
            joined.back().to = std::max(joined.back().to, iv.to);
        else
            joined.push_back(iv);
    }
    return joined;
}

// Removes `minutes` from the end of play: emptied pieces keep no minutes, the first piece
// long enough is shortened on its minute grid.
void trimEnd(std::vector<Piece> &pieces, qint64 minutes)
{
    // Example: with 3 minutes to trim and a last piece holding 2, that piece is emptied. The piece
    // before it then loses 1 minute: its end moves back one grid step, but never before its start.
    qint64 left = minutes;
    for (auto it = pieces.rbegin(); it != pieces.rend() && left > 0; ++it) {
        const qint64 m = it->minutes();
        if (m < left) {
            it->to = it->from;
            left -= m;
        } else {
            const qint64 gridIndex = (it->to - it->anchor) / 60 - left;
            it->to = std::max(it->from, it->anchor + gridIndex * 60);
            left = 0;
        }
    }
}

struct ResolvedLine {
    const PlayLine *line = nullptr;
    const TariffItem *item = nullptr;
};

// Built once per class in priceResolved and shared by every line of that class. windows stays null
// without a plan, and feeModes is looked up only when the plan has windows.
struct ClassContext {
    const Tariff &tariff;
    const PriceRequest &request;
    const std::vector<Interval> &intervals;
    QString plan;
    QString memberClass;
    QString feeModeClass;
    bool noPlan = true;
    bool feeModesApply = false;
    bool base = false;
    const PlanWindows *windows = nullptr; // of the plan, table class and member class
    const PlanFeeModes *feeModes = nullptr;
};

// Uses only the item's own rows, with no fallback to its class rows. The package and the
// changed-table price come from these rows.
const WindowSet *ownWindows(const ClassContext &c, const TariffItem &item)
{
    return c.windows ? c.windows->find(item.name) : nullptr;
}

// Item rows of the plan take precedence; the fee class's rows apply only without them.
const WindowSet *chargingWindows(const ClassContext &c, const TariffItem &item)
{
    if (!c.windows)
        return nullptr;
    const WindowSet *set = c.windows->find(item.name);
    return set ? set : c.windows->find(item.className);
}

const FeeMode *feeModeOf(const ClassContext &c, const TariffItem &item)
{
    return c.feeModes ? c.feeModes->find(item.name) : nullptr;
}

bool fail(ClassFee &out, const QString &error)
{
    out.ok = false;
    out.error = error;
    return false;
}

// With a window, the discount flag decides whether the rate multiplies the list fee or is a price
// per count. Without a window, the fee is fee per countUnit times count: fee 10, countUnit 2 and
// count 3 give 15. A nonzero minimum pay from the fee mode raises any smaller result.
bool priceCountedLine(const ClassContext &c, const ResolvedLine &rl, LineFee &lf, double &m, ClassFee &out)
{
    const PlayLine &line = *rl.line;
    const TariffItem &item = *rl.item;
    const WindowSet *set = chargingWindows(c, item);
    if (set && !set->error.isEmpty())
        return fail(out, set->error);
    if (set && !set->windows.empty()) {
        // Counted lines take the first window of the day, at the rate of the day they were booked.
        const PlanWindow &w = set->windows.front();
        const double rate = w.rate(dayCode(c.tariff, line.bookedAt));
        m = w.isDiscount ? rate * item.fee * line.count : rate * line.count;
    } else {
        m = item.fee / item.countUnit * line.count;
    }
    const FeeMode *mode = feeModeOf(c, item);
    if (mode && !mode->error.isEmpty())
        return fail(out, mode->error);
    if (mode && mode->minPay != 0 && mode->minPay > m)
        m = mode->minPay;
    lf.charged = true;
    return true;
}

bool priceTimedLine(const ClassContext &c, const ResolvedLine &rl, std::vector<Piece> &pieces, LineFee &lf,
                    double &m, ClassFee &out)
{
    const PlayLine &line = *rl.line;
    const TariffItem &item = *rl.item;
    const FeeMode *mode = feeModeOf(c, item);
    if (mode && !mode->error.isEmpty())
        return fail(out, mode->error);

    // A fee unit of 0 is read as 1, which means billing minute by minute. Without a fee mode,
    // grace, switch threshold and minimum pay are all zero.
    int unit = mode ? mode->feeUnit : item.feeUnit;
    if (unit == 0)
        unit = 1;
    const int freeMinutes = mode ? mode->freeMinutes : item.freeMinutes;
    int switchAt = mode ? mode->autoChangeMinutes : 0;
    const int grace = mode ? mode->graceMinutes : 0;
    const double minPay = mode ? mode->minPay : 0;
    double unitPrice = std::nearbyint(item.fee); // P of the changed-table formula
    if (switchAt == 0)
        switchAt = kNoSwitchMinutes;

    // This line's own copy of the play: all of it for the base class, else from its booking
    // on; an ended line only up to its end.
    const bool ended = line.state == 3 && line.endedAt.has_value();
    // The limits of qint64 leave that side of the range open, so the intersection below keeps the
    // whole interval.
    const qint64 lineFrom = c.base ? std::numeric_limits<qint64>::min() : line.bookedAt;
    const qint64 lineTo = ended ? *line.endedAt : std::numeric_limits<qint64>::max();
    pieces.clear();
    qint64 playStart = 0;
    bool played = false;
    for (const Interval &iv : c.intervals) {
        const qint64 from = std::max(iv.from, lineFrom);
        const qint64 to = std::min(iv.to, lineTo);
        if (to <= from)
            continue;
        if (!played) {
            playStart = from;
            played = true;
        }
        appendSplitAtMidnight(pieces, from, from, to);
    }
    // Minutes in 64 bits: a stored start centuries back must not wrap to a negative count.
    qint64 minutes = 0;
    for (const Piece &p : pieces)
        minutes += p.minutes();
    lf.playedMinutes = minutes;
    const qint64 playedMinutes = minutes;

    // Once play passes grace plus the switch threshold, billing goes minute by minute. With grace
    // 5 and switch 60, 66 minutes set the unit to 1.
    if (minutes > qint64(grace) + switchAt)
        unit = 1;
    // Below the free minutes the line is uncharged, and priceResolved stores 0 for it.
    if (minutes < freeMinutes) {
        lf.charged = false;
        m = 0;
        return true;
    }
    if (c.base)
        out.minutesToNextUnit = int(unit - minutes % unit);

    if (unit != 1) {
        const qint64 rest = minutes % unit;
        qint64 add = 0;
        // Examples with unit 30 and grace 5, below the switch threshold: 12 minutes become one
        // unit (18 added); 67 minutes have a rest of 7, which is at least the grace, so they
        // become 90 (23 added); 62 minutes have a rest of 2, below the grace, so 2 minutes are cut
        // from the end, leaving 60. With grace 0, every remainder rounds up.
        if (minutes <= unit) {
            add = unit - minutes;
            minutes = unit;
        } else if (rest >= grace && minutes < switchAt) {
            // An exact multiple of the unit is already whole: nothing is added.
            if (rest > 0) {
                add = unit - rest;
                minutes = (minutes / unit + 1) * unit;
            }
        } else if (rest < grace && minutes < switchAt) {
            trimEnd(pieces, rest);
            minutes = minutes / unit * unit;
        } else if (minutes > switchAt) {
            unit = 1;
        }
        if (add > 0) {
            // The added minutes follow the last counted minute of play, day by day.
            const qint64 from = pieces.empty() ? line.bookedAt : pieces.back().gridEnd();
            appendSplitAtMidnight(pieces, from, from, from + add * 60);
        }
    }
    lf.billedMinutes = minutes;

    // The window the play started in decides the package and the changed-table price.
    double packageMinutes = 0;
    double packagePrice = 0;
    if (!c.noPlan && played) {
        if (const WindowSet *own = ownWindows(c, item)) {
            if (!own->error.isEmpty())
                return fail(out, own->error);
            // This is the second of the day at which play began. The window containing it supplies
            // the package and the unit price.
            const qint64 second = playStart - floorDiv(playStart, kDaySeconds) * kDaySeconds;
            if (const PlanWindow *w = own->windowAt(int(second))) {
                packageMinutes = w->packageMinutes;
                packagePrice = w->packagePrice;
                const double rate = w->rate(dayCode(c.tariff, playStart));
                unitPrice = w->isDiscount ? rate * item.fee : rate;
            }
        }
    }

    m = 0;
    qint64 charged = 0;
    // Without a plan, every billed minute is charged at list price. For example, 90 minutes at fee
    // 0.5, count unit 1 and count 1 give 45.
    if (c.noPlan) {
        m = minutes * item.fee / item.countUnit * line.count;
        charged = minutes;
    } else {
        const WindowSet *set = chargingWindows(c, item);
        if (set && !set->error.isEmpty())
            return fail(out, set->error);
        for (const Piece &p : pieces) {
            const qint64 pieceMinutes = p.minutes();
            if (pieceMinutes <= 0)
                continue;
            if (!set) {
                m += pieceMinutes * item.fee / item.countUnit * line.count;
                charged += pieceMinutes;
                continue;
            }
            // Each piece is cut by the day parts of the window set, and the break treats dayParts
            // as ordered by start. covered keeps the piece's anchor, so its minutes stay on the
            // same grid and no minute is counted in two parts.
            const qint64 dayStart = floorDiv(p.from, kDaySeconds) * kDaySeconds;
            const int day = dayCode(c.tariff, p.from);
            const qint64 fromSecond = p.from - dayStart;
            const qint64 toSecond = p.to - dayStart;
            for (const WindowSet::Part &part : set->dayParts) {
                if (part.to <= fromSecond)
                    continue;
                if (part.from >= toSecond)
                    break;
                const Piece covered{p.anchor, dayStart + std::max<qint64>(part.from, fromSecond),
                                    dayStart + std::min<qint64>(part.to, toSecond)};
                const qint64 coveredMinutes = covered.minutes();
                if (coveredMinutes <= 0)
                    continue;
                charged += coveredMinutes;
                if (part.window < 0) {
                    // Minutes no window covers are charged at the list price.
                    m += coveredMinutes * item.fee / item.countUnit * line.count;
                } else {
                    const PlanWindow &w = set->windows[size_t(part.window)];
                    const double rate = w.rate(day);
                    const double perMinute =
                        w.isDiscount ? rate * item.fee / item.countUnit : rate / item.countUnit;
                    m += coveredMinutes * perMinute * line.count;
                }
            }
        }
    }
    lf.chargedMinutes = charged;

    // The formula runs on the played minutes before rounding. With W = P / count unit, take P 30,
    // count unit 60, unit 30 and 40 minutes: W is 0.5 and the rest is 10, so m = 15 + 15 -
    // 0.5*20*(2/3), about 23.33.
    if (c.request.changedTable && c.base && unit != 1) {
        const double wholeCountUnit = std::nearbyint(item.countUnit);
        if (wholeCountUnit <= 0)
            return fail(out, QStringLiteral("item %1: count unit %2 is not a whole number above 0")
                                 .arg(item.name)
                                 .arg(item.countUnit));
        const double w = unitPrice / wholeCountUnit;
        const qint64 rest = playedMinutes % unit;
        m = w * unit * (playedMinutes / unit) + w * unit - w * (unit - rest) * (1.0 - double(rest) / unit);
    }
    // Order matters here. The minimum pay applies first; then a package reached by billed minutes
    // replaces the fee outright, even below that minimum.
    if (minPay != 0 && minPay > m)
        m = minPay;
    if (packageMinutes != 0 && minutes >= packageMinutes)
        m = packagePrice;
    lf.charged = true;
    return true;
}

// Lines in state -1 or 0 are skipped, and so are lines whose item the tariff does not know.
// Sorting by booking time, then id, fixes the pricing order and the order of lines in the result.
std::vector<ResolvedLine> resolveLines(const Tariff &tariff, const PlayRecordInput &play)
{
    std::vector<ResolvedLine> out;
    out.reserve(play.lines.size());
    for (const PlayLine &l : play.lines) {
        if (l.state == -1 || l.state == 0)
            continue;
        if (const TariffItem *item = tariff.item(l.item))
            out.push_back({&l, item});
    }
    std::sort(out.begin(), out.end(), [](const ResolvedLine &a, const ResolvedLine &b) {
        return a.line->bookedAt != b.line->bookedAt ? a.line->bookedAt < b.line->bookedAt
                                                    : a.line->id < b.line->id;
    });
    return out;
}

ClassFee priceResolved(const Tariff &tariff, const PlayRecordInput &play,
                       const std::vector<ResolvedLine> &lines, const std::vector<Interval> &intervals,
                       const PriceRequest &request)
{
    ClassFee out;
    out.className = request.className;
    ClassContext c{tariff, request, intervals, {}, {}, {}, true, false, false};
    c.plan = request.plan.isEmpty() ? kNoPlan : request.plan;
    c.memberClass = request.memberClass.isEmpty() ? kNoMemberClass : request.memberClass;
    c.feeModeClass = c.memberClass == kNoMemberClass ? kNonMemberFeeMode : c.memberClass;
    c.noPlan = c.plan == kNoPlan;
    c.feeModesApply = !c.noPlan && tariff.planHasWindows(c.plan);
    c.base = request.className == kBaseFeeClass;
    if (!c.noPlan)
        c.windows = tariff.planWindows(c.plan, request.tableClass, c.memberClass);
    if (c.feeModesApply)
        c.feeModes = tariff.planFeeModes(c.plan, c.feeModeClass);

    std::vector<Piece> pieces;
    double own = 0;
    // The first failing line stops the class. Its lines are then cleared and minutesToNextUnit is
    // reset, so a failed class reports no partial fees.
    for (const ResolvedLine &rl : lines) {
        if (rl.item->className != request.className)
            continue;
        if (!rl.item->error.isEmpty()) {
            fail(out, rl.item->error);
            break;
        }
        if (!std::isfinite(rl.line->count)) {
            fail(out, QStringLiteral("line %1 (%2): the quantity is not a number")
                          .arg(rl.line->id)
                          .arg(rl.item->name));
            break;
        }
        LineFee lf;
        lf.id = rl.line->id;
        lf.item = rl.item->name;
        double m = 0;
        const bool priced = rl.line->feeType == 1 ? priceCountedLine(c, rl, lf, m, out)
                                                  : priceTimedLine(c, rl, pieces, lf, m, out);
        if (!priced)
            break;
        if (!std::isfinite(m)) {
            fail(out,
                 QStringLiteral("line %1 (%2): the fee is not a number").arg(rl.line->id).arg(rl.item->name));
            break;
        }
        // An uncharged line records a fee of 0. A charged line is rounded to request.decimals.
        lf.fee = lf.charged ? roundMoney(m, request.decimals) : 0.0;
        own += lf.fee;
        out.lines.push_back(std::move(lf));
    }
    if (!out.ok) {
        out.lines.clear();
        out.minutesToNextUnit = 0;
        return out;
    }
    out.ownTotal = roundMoney(own, 2);
    double linked = 0;
    // A carried line adds its stored fee when its item belongs to this class. Stored fees that are
    // not finite, and items the tariff does not know, are skipped.
    for (const LinkedLine &l : play.linked) {
        const TariffItem *item = tariff.item(l.item);
        if (item && item->className == request.className && std::isfinite(l.storedFee))
            linked += l.storedFee;
    }
    // Stored fees carry at most a few decimals; six drops only the binary noise of the sum.
    out.linkedTotal = roundMoney(linked, 6);
    out.total = roundMoney(out.ownTotal + linked, 6);
    return out;
}

} // namespace

// Holidays give 8. Other days give 1 for Monday through 7 for Sunday. Day 0 gives 3 + 1 = 4
// (Thursday), and day -1 gives 3; the double modulo keeps negative days in range.
int dayCode(const Tariff &tariff, qint64 civilSecond)
{
    const qint64 days = floorDiv(civilSecond, kDaySeconds);
    int month = 0;
    int day = 0;
    monthDayOf(days, month, day);
    if (tariff.isHoliday(month, day))
        return 8;
    // 1970-01-01 was a Thursday (4).
    return int(((days + 3) % 7 + 7) % 7) + 1;
}

ClassFee priceClass(const Tariff &tariff, const PlayRecordInput &play, const PriceRequest &request)
{
    return priceResolved(tariff, play, resolveLines(tariff, play), playIntervals(play, request.now), request);
}

// Lines and intervals are computed once and reused for all four classes. The request is taken by
// value, so its className can be overwritten for each class.
std::array<ClassFee, 4> pricePlayRecord(const Tariff &tariff, const PlayRecordInput &play,
                                        PriceRequest request)
{
    const std::vector<ResolvedLine> lines = resolveLines(tariff, play);
    const std::vector<Interval> intervals = playIntervals(play, request.now);
    std::array<ClassFee, 4> out;
    for (size_t i = 0; i < feeClasses().size(); ++i) {
        request.className = feeClasses()[i];
        out[i] = priceResolved(tariff, play, lines, intervals, request);
    }
    return out;
}

} // namespace lanvira
