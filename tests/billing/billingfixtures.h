// Compact descriptions of tariffs and play used by the billing tests.
#pragma once

#include "billing/feeengine.h"
#include "billing/tariff.h"
#include "common/timetext.h"

#include <QStringList>
#include <QTest>

namespace lanvira::test {

// Aborts the whole test run through qFatal when civilSeconds cannot read the text, so a mistyped
// fixture time never turns into some default moment.
inline qint64 at(const QString &text)
{
    const auto s = civilSeconds(text);
    if (!s)
        qFatal("bad time in a test: %s", qPrintable(text));
    return *s;
}

// "2026-06-01 10:00:00>2026-06-01 11:00:00; 2026-06-01 12:00:00>" — an empty end runs.
inline std::vector<PlayStretch> stretchesFrom(const QString &text)
{
    std::vector<PlayStretch> out;
    // Empty parts are skipped, so a trailing ';' adds no stretch. A part with no '>' at all also
    // becomes a running stretch, because ends.value(1) is then empty.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('>'));
        PlayStretch s;
        s.start = at(ends.value(0).trimmed());
        const QString end = ends.value(1).trimmed();
        if (end.isEmpty())
            s.running = true;
        else
            s.end = at(end);
        out.push_back(s);
    }
    return out;
}

// Windows: "start-end mode rates [pkg minutes/price]" joined by ';'. mode d (discount
// factors) or p (prices per count unit); rates one value for all eight days or eight values
// separated by commas (Monday .. Sunday, holiday).
inline void addWindows(Tariff &t, const QString &plan, const QString &tableClass, const QString &item,
                       const QString &memberClass, const QString &text)
{
    for (const QString &w : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() collapses runs of blanks, so any whitespace separates the fields. A missing
        // field reads as an empty string through value().
        const QStringList f = w.simplified().split(QLatin1Char(' '));
        PlanWindowRow row;
        row.plan = plan;
        row.tableClass = tableClass;
        row.item = item;
        row.memberClass = memberClass;
        const QStringList times = f.value(0).split(QLatin1Char('-'));
        row.startTime = times.value(0);
        row.endTime = times.value(1);
        // Only the exact letter d makes a discount window. Any other mode text, a typo included,
        // is taken as prices.
        row.isDiscount = f.value(1) == QLatin1String("d");
        const QStringList rates = f.value(2).split(QLatin1Char(','));
        // Exactly eight comma-separated values fill the days one by one. Any other count repeats
        // the first value, so "0.8" and "0.8,0.9" both give 0.8 on all eight days.
        for (int i = 0; i < 8; ++i)
            row.rates[size_t(i)] = (rates.size() == 8 ? rates[i] : rates[0]).toDouble();
        // The package is read only when the fourth field is pkg. For example, "pkg 120/50" gives
        // 120 minutes for 50. Otherwise the row keeps its default package fields.
        if (f.value(3) == QLatin1String("pkg")) {
            const QStringList pkg = f.value(4).split(QLatin1Char('/'));
            row.packageMinutes = pkg.value(0).toDouble();
            row.packagePrice = pkg.value(1).toDouble();
        }
        t.addWindow(row);
    }
}

// "unit=30 grace=10 switch=0 free=0 min=0"; missing keys are 0 (unit 1).
inline FeeMode feeModeFrom(const QString &text)
{
    FeeMode m;
    for (const QString &kv : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = kv.section(QLatin1Char('='), 0, 0);
        const QString value = kv.section(QLatin1Char('='), 1);
        if (key == QLatin1String("unit"))
            m.feeUnit = value.toInt();
        else if (key == QLatin1String("grace"))
            m.graceMinutes = value.toInt();
        else if (key == QLatin1String("switch"))
            m.autoChangeMinutes = value.toInt();
        else if (key == QLatin1String("free"))
            m.freeMinutes = value.toInt();
        else if (key == QLatin1String("min"))
            m.minPay = value.toDouble();
    }
    return m;
}

inline TariffItem item(const QString &name, const QString &className, double fee, double countUnit,
                       int freeMinutes = 0, int feeUnit = 1)
{
    TariffItem i;
    i.name = name;
    i.className = className;
    i.fee = fee;
    i.countUnit = countUnit;
    i.freeMinutes = freeMinutes;
    i.feeUnit = feeUnit;
    return i;
}

// Timed lines carry fee type 2, the same code the database rows use for the table fee and the
// coach.
inline PlayLine timedLine(qint64 id, const QString &item, const QString &bookedAt, double count = 1)
{
    PlayLine l;
    l.id = id;
    l.item = item;
    l.feeType = 2;
    l.count = count;
    l.bookedAt = at(bookedAt);
    return l;
}

inline PlayLine countedLine(qint64 id, const QString &item, const QString &bookedAt, double count)
{
    // Built from timedLine so both kinds share the id, item, count and booking time, then switched
    // to fee type 1, the counted kind.
    PlayLine l = timedLine(id, item, bookedAt, count);
    l.feeType = 1;
    return l;
}

} // namespace lanvira::test
