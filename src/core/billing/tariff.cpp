// Building the in-memory tariff: checking rows, ordering windows and cutting the day.
#include "billing/tariff.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace lanvira {
namespace {

// The number of seconds in a day; a day part ends at this value at most.
constexpr int kDaySeconds = 86400;

bool allFinite(const std::array<double, 8> &values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A total order on windows, so that the cut of the day never depends on row order.
bool windowBefore(const PlanWindow &a, const PlanWindow &b)
{
    return std::tie(a.start, a.end, a.isDiscount, a.rates, a.packageMinutes, a.packagePrice) <
           std::tie(b.start, b.end, b.isDiscount, b.rates, b.packageMinutes, b.packagePrice);
}

// Cuts the day into parts, each served by one window or by none. The part edges are 0, 86400 and
// every start and end of a window. For each piece between edges, the covering window that started
// latest is chosen. For example, A covering 0–86400 and B covering 36000–50400 give A up to 36000,
// B up to 50400, then A again.
void cutDay(WindowSet &set)
{
    std::stable_sort(set.windows.begin(), set.windows.end(), windowBefore);
    std::vector<int> bounds{0, kDaySeconds};
    for (const PlanWindow &w : set.windows) {
        // A window with end ≤ start can never cover a piece (that needs start ≤ from < to ≤ end),
        // so it adds no edges either.
        if (w.end <= w.start)
            continue;
        bounds.push_back(w.start);
        bounds.push_back(w.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    set.dayParts.clear();
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const int from = bounds[i];
        const int to = bounds[i + 1];
        // A chosen value of -1 marks a piece that no window covers.
        int chosen = -1;
        for (int w = 0; w < int(set.windows.size()); ++w) {
            const PlanWindow &win = set.windows[size_t(w)];
            // Windows are ordered by start, so a later match started later (or at the
            // same moment and sorts after: the first of those is kept).
            if (win.start <= from && win.end >= to &&
                (chosen < 0 || win.start > set.windows[size_t(chosen)].start))
                chosen = w;
        }
        // Only neighbouring pieces with the same choice are merged, so in the example above A, B,
        // A stays as three parts.
        if (!set.dayParts.empty() && set.dayParts.back().window == chosen)
            set.dayParts.back().to = to;
        else
            set.dayParts.push_back({from, to, chosen});
    }
}

} // namespace

// Keeps only the text after the last space, so a full date-time reduces to its time of day.
// Minutes and seconds need two digits each. For example, "8:05:30" gives 8 × 3600 + 5 × 60 + 30 =
// 29130. The result is at most 86399, or -1 when the text cannot be read.
int secondOfDayFromText(const QString &text)
{
    QString t = text.trimmed();
    const int space = t.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        t = t.mid(space + 1);
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    const int s = parts[2].toInt(&okS);
    if (!okH || !okM || !okS || parts[1].size() != 2 || parts[2].size() != 2 || h < 0 || h > 23 || m < 0 ||
        m > 59 || s < 0 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

// Before finish() there are no parts, so every lookup returns nullptr, as does any second outside
// 0–86399.
const PlanWindow *WindowSet::windowAt(int secondOfDay) const
{
    for (const Part &p : dayParts) {
        if (secondOfDay >= p.from && secondOfDay < p.to)
            return p.window < 0 ? nullptr : &windows[size_t(p.window)];
    }
    return nullptr;
}

// An item that fails a check is still stored, carrying its error, and the error is also added to
// problems_.
void Tariff::addItem(TariffItem item)
{
    if (!std::isfinite(item.countUnit) || item.countUnit <= 0)
        item.error =
            QStringLiteral("item %1: count unit %2 is not above 0").arg(item.name).arg(item.countUnit);
    else if (!std::isfinite(item.fee))
        item.error = QStringLiteral("item %1: the price is not a number").arg(item.name);
    else if (item.feeUnit < 0)
        item.error = QStringLiteral("item %1: fee unit %2 is below 0").arg(item.name).arg(item.feeUnit);
    if (!item.error.isEmpty())
        problems_ << item.error;
    // The first item of a name wins. Later rows with that name only add their problems.
    if (!items_.contains(item.name))
        items_.insert(item.name, std::move(item));
}

void Tariff::addFeeMode(const QString &plan, const QString &item, const QString &memberClass, FeeMode mode)
{
    if (mode.feeUnit < 0)
        mode.error = QStringLiteral("fee mode %1/%2/%3: fee unit %4 is below 0")
                         .arg(plan, item, memberClass)
                         .arg(mode.feeUnit);
    else if (!std::isfinite(mode.minPay))
        mode.error = QStringLiteral("fee mode %1/%2/%3: the minimum charge is not a number")
                         .arg(plan, item, memberClass);
    if (!mode.error.isEmpty())
        problems_ << mode.error;
    // The plan and class entry is created even for a failing mode, and the first mode stored for
    // an item wins.
    PlanFeeModes &modes = feeModes_[FeeModeKey{plan, memberClass}];
    if (!modes.byItem.contains(item))
        modes.byItem.insert(item, std::move(mode));
}

void Tariff::addWindow(const PlanWindowRow &row)
{
    // The set is created before the row is checked, so a bad row still leaves a set whose error a
    // lookup will find.
    WindowSet &set = windows_[WindowKey{row.plan, row.tableClass, row.memberClass}].byItem[row.item];
    plansWithWindows_.insert(row.plan);

    PlanWindow w;
    w.start = secondOfDayFromText(row.startTime);
    const int end = secondOfDayFromText(row.endTime);
    // The editor stores a window reaching midnight as 23:59:59 (and an end of 00:00:00 means
    // the same): both reach the end of the day, so no second is left uncovered.
    w.end = (end == kDaySeconds - 1 || end == 0) ? kDaySeconds : end;
    w.isDiscount = row.isDiscount;
    w.rates = row.rates;
    w.packageMinutes = row.packageMinutes;
    w.packagePrice = row.packagePrice;

    QString error;
    // Checks the parsed end, so a malformed end (-1) is caught even though the midnight mapping
    // above does not change it.
    if (w.start < 0 || end < 0)
        error = QStringLiteral("plan %1, %2/%3/%4: window time %5-%6 is not hh:mm:ss")
                    .arg(row.plan, row.tableClass, row.item, row.memberClass, row.startTime, row.endTime);
    else if (!allFinite(w.rates) || !std::isfinite(w.packageMinutes) || !std::isfinite(w.packagePrice))
        error = QStringLiteral("plan %1, %2/%3/%4: a window value is not a number")
                    .arg(row.plan, row.tableClass, row.item, row.memberClass);
    if (!error.isEmpty()) {
        problems_ << error;
        // Keeps the first error of the set. The bad window itself is not added.
        if (set.error.isEmpty())
            set.error = error;
        return;
    }
    set.windows.push_back(w);
}

// Accepts any day from 1 to 31 in any month. The bit index month × 32 + day is distinct for each
// pair; for example, "05-01" sets bit 161.
void Tariff::addHoliday(const QString &monthDay)
{
    const QStringList parts = monthDay.trimmed().split(QLatin1Char('-'));
    bool okM = false, okD = false;
    const int month = parts.size() == 2 ? parts[0].toInt(&okM) : 0;
    const int day = parts.size() == 2 ? parts[1].toInt(&okD) : 0;
    if (!okM || !okD || month < 1 || month > 12 || day < 1 || day > 31) {
        problems_ << QStringLiteral("holiday %1 is not MM-DD; ignored").arg(monthDay);
        return;
    }
    holidays_.set(size_t(month * 32 + day));
}

// Rebuilds the day parts of every window set. It must run after the last addWindow and before
// windowAt is used, because windowAt only reads the parts built here.
void Tariff::finish()
{
    for (PlanWindows &plan : windows_)
        for (WindowSet &set : plan.byItem)
            cutDay(set);
}

const TariffItem *Tariff::item(const QString &name) const
{
    const auto it = items_.constFind(name);
    return it == items_.cend() ? nullptr : &*it;
}

const FeeMode *Tariff::feeMode(const QString &plan, const QString &item, const QString &feeModeClass) const
{
    const PlanFeeModes *modes = planFeeModes(plan, feeModeClass);
    return modes ? modes->find(item) : nullptr;
}

// Uses two lookups, first the plan, table class and member class, then the item or class name. It
// returns nullptr when either is missing.
const WindowSet *Tariff::windows(const QString &plan, const QString &tableClass, const QString &itemOrClass,
                                 const QString &memberClass) const
{
    const PlanWindows *plans = planWindows(plan, tableClass, memberClass);
    return plans ? plans->find(itemOrClass) : nullptr;
}

const PlanWindows *Tariff::planWindows(const QString &plan, const QString &tableClass,
                                       const QString &memberClass) const
{
    const auto it = windows_.constFind(WindowKey{plan, tableClass, memberClass});
    return it == windows_.cend() ? nullptr : &*it;
}

const PlanFeeModes *Tariff::planFeeModes(const QString &plan, const QString &feeModeClass) const
{
    const auto it = feeModes_.constFind(FeeModeKey{plan, feeModeClass});
    return it == feeModes_.cend() ? nullptr : &*it;
}

bool Tariff::isHoliday(int month, int day) const
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Uses the same month × 32 + day index as addHoliday. The range check before it keeps
    // out-of-range dates false.
    return holidays_.test(size_t(month * 32 + day));
}

} // namespace lanvira
