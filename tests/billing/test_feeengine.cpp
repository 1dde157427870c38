// The fee engine on in-memory tariffs: unit rounding, midnight and window splits, day codes,
// rate modes, counted lines, minimum charges, packages, the changed-table formula, ended
// lines, broken tariffs, totals, and properties over generated play records.
#include "billingfixtures.h"

#include "billing/feeengine.h"
#include "common/money.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Drives priceClass and pricePlayRecord over tariffs built in memory and checks line fees, played,
// billed and charged minutes, and class totals against worked-out expectations. Small helpers turn
// short text into Monday date-times, play stretches, tariffs and price requests. Each data-driven
// pair has a _data slot that fills rows and a body that fetches them, builds a Tariff, calls
// finish, builds a PlayRecordInput and prices one fee class. The last slot generates 1500 random
// tariffs and play records, prices each in the given order, in shuffled order and later in time,
// and compares the results. It stops at the first round that fails.
const QString kPlan = QStringLiteral("日常价");
const QString kTableClass = QStringLiteral("斯诺克");
const QString kTableFee = QStringLiteral("台费");
const QString kLampFee = QStringLiteral("灯费");
const QString kOpeningFee = QStringLiteral("开台费");
const QString kCola = QStringLiteral("可乐");
const QString kCrisps = QStringLiteral("薯片");
const QString kCoach = QStringLiteral("陪练");
const QString kGoldCard = QStringLiteral("金卡");
// The fixed Monday that every onMonday time is placed on; the dayCodes rows expect this day to
// take weekday code 1.
const QString kMonday = QStringLiteral("2026-06-01");
// Window text in the form read by addWindows: a time range, then d and a discount rate. The rows
// treat rate 1 as the item's list price, so a whole-day window of rate 1 leaves fees unchanged.
const QString kWholeDay = QStringLiteral("00:00:00-23:59:59 d 1");

// Joins a time of day to the fixed Monday, giving the full date-time text that at() and
// stretchesFrom read.
QString onMonday(const QString &time)
{
    return kMonday + QLatin1Char(' ') + time;
}

// "10:00>11:30; 12:00>" on Monday, or full date-times when the text holds a date.
QString mondayStretches(const QString &text)
{
    // A dash means the text already carries dates, so it is passed on as written; rows across
    // midnight use that form.
    if (text.contains(QLatin1Char('-')))
        return text;
    QStringList out;
    // Parts are split on ';' and empty parts are skipped, so a trailing ';' adds no stretch.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('>'));
        // The start is trimmed so the space after ';' is dropped. A time with one colon such as
        // 10:00 gets :00 appended, while 17:59:30 already has two colons and is kept as it is.
        QString s =
            onMonday(ends.value(0).trimmed() + (ends.value(0).count(QLatin1Char(':')) == 1 ? ":00" : ""));
        // An empty end, as in "12:00>", writes nothing after the '>'; the running-stretch rows
        // rely on this form.
        const QString e = ends.value(1).trimmed();
        s += QLatin1Char('>');
        if (!e.isEmpty())
            s += onMonday(e + (e.count(QLatin1Char(':')) == 1 ? ":00" : ""));
        out << s;
    }
    // Example: "10:00>10:25; 10:40>11:00" becomes two Monday stretches with seconds added, joined
    // by ';'.
    return out.join(QLatin1Char(';'));
}

// Adds whole minutes through the seconds value from at(), so 23:30 plus 60 minutes rolls over into
// the next day's date.
QString plusMinutes(const QString &start, int minutes)
{
    return civilSecondsText(at(start) + qint64(minutes) * 60);
}

// Member class, decimals and changedTable are left as PriceRequest constructs them unless the
// caller sets them afterwards.
PriceRequest request(const QString &className, const QString &plan, const QString &now)
{
    PriceRequest r;
    r.className = className;
    r.plan = plan;
    r.tableClass = kTableClass;
    r.now = at(now);
    return r;
}

// The base item 台费 at `price` ("fee/countUnit"), with the plan's fee mode (or none) and
// the plan's windows for it.
Tariff tableFeeTariff(const QString &price, const QString &feeMode, const QString &windows,
                      const QString &classWindows = {})
{
    Tariff t;
    const QStringList p = price.split(QLatin1Char('/'));
    // The price text splits at '/' into fee and count unit, so "60/60" is 60 per 60 minutes, 1 a
    // minute. 3 and 15 are the item's own free minutes and unit, which the "none" rows of
    // unitRounding expect when no fee mode applies.
    t.addItem(item(kTableFee, kBaseFeeClass, p.value(0).toDouble(), p.value(1).toDouble(), 3, 15));
    // "none" adds no fee-mode row, so the line falls back to the item's own settings.
    if (feeMode != QLatin1String("none"))
        t.addFeeMode(kPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(feeMode));
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, windows);
    // Class windows default to empty text; only windows and dayCodes rows pass item windows
    // without class ones.
    addWindows(t, kPlan, kTableClass, kBaseFeeClass, kNoMemberClass, classWindows);
    // One holiday is registered so that dayCodes can check day code 8.
    t.addHoliday(QStringLiteral("06-03"));
    // Every tariff in this file is finished after all rows are added and before it is priced.
    t.finish();
    return t;
}

PlayRecordInput play(const QString &stretches, std::vector<PlayLine> lines)
{
    PlayRecordInput p;
    p.stretches = stretchesFrom(stretches);
    p.lines = std::move(lines);
    return p;
}

// Looks a line up by id because the result lists lines by booking time, not in input order;
// returns nullptr when the class has no such line.
const LineFee *lineById(const ClassFee &fee, qint64 id)
{
    for (const LineFee &l : fee.lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

} // namespace

// QTest runs the private slots in declaration order, and each x_data slot fills the rows that slot
// x reads with QFETCH.
class TestFeeEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unitRounding_data();
    void unitRounding();
    void feeModeLookup_data();
    void feeModeLookup();
    void midnight_data();
    void midnight();
    void windows_data();
    void windows();
    void dayCodes_data();
    void dayCodes();
    void addedMinutesFollowPlay_data();
    void addedMinutesFollowPlay();
    void countedLines_data();
    void countedLines();
    void minimumAndPackage_data();
    void minimumAndPackage();
    void changedTable_data();
    void changedTable();
    void ownStretchOfALine_data();
    void ownStretchOfALine();
    void eachLineHasItsOwnCopyOfPlay();
    void lineSelectionAndOrder();
    void brokenTariff_data();
    void brokenTariff();
    void totals_data();
    void totals();
    void minutesBeyond32Bits();
    void properties();
};

// Base item at 1 yuan a minute under a whole-day window of rate 1: the fee shows the billed
// minutes. The fee mode varies; "none" means the item's own unit (15) and free minutes (3).
void TestFeeEngine::unitRounding_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("played");
    QTest::addColumn<int>("billed"); // -1: not charged
    QTest::addColumn<double>("fee");
    QTest::addColumn<int>("toNextUnit");

    // 65 minutes at unit 30 leaves a remainder of 5, under the grace of 10, so it drops to 60; the
    // next unit is 90, 25 minutes away.
    QTest::newRow("remainder under grace rounds down") << "unit=30 grace=10" << 65 << 60 << 60.0 << 25;
    // 70 minutes leaves a remainder of 10, equal to the grace, so it rounds up to 90, 20 minutes
    // before the next boundary.
    QTest::newRow("remainder at grace rounds up") << "unit=30 grace=10" << 70 << 90 << 90.0 << 20;
    QTest::newRow("remainder above grace") << "unit=30 grace=10" << 75 << 90 << 90.0 << 15;
    // 20 minutes is under one unit and still bills a whole unit of 30.
    QTest::newRow("shorter than one unit") << "unit=30 grace=10" << 20 << 30 << 30.0 << 10;
    QTest::newRow("d = S is one unit") << "unit=30 grace=10" << 30 << 30 << 30.0 << 30;
    // 60 is already a multiple of 30, so with no grace it stays 60 rather than gaining a unit; the
    // next boundary is 30 away.
    QTest::newRow("exact multiple, grace 0, not a unit more") << "unit=30" << 60 << 60 << 60.0 << 30;
    QTest::newRow("exact multiple with grace") << "unit=30 grace=10" << 90 << 90 << 90.0 << 30;
    QTest::newRow("one minute over, grace 0") << "unit=30" << 61 << 90 << 90.0 << 29;
    // Above the switch of 120 minutes, billing goes per minute and the next unit is 1 minute away.
    QTest::newRow("above the switch: per minute") << "unit=30 switch=120" << 130 << 130 << 130.0 << 1;
    QTest::newRow("below the switch: rounded") << "unit=30 switch=120" << 110 << 120 << 120.0 << 10;
    // Exactly at the switch, 125 minutes bills as played but keeps unit 30, so 25 minutes remain
    // to 150.
    QTest::newRow("d = V: exact, unit kept") << "unit=30 switch=125" << 125 << 125 << 125.0 << 25;
    // One minute under the switch, 124 still rounds up to 150, 26 minutes away.
    QTest::newRow("d = V - 1: rounded up") << "unit=30 switch=125" << 124 << 150 << 150.0 << 26;
    // With grace 10 the per-minute billing starts only past grace plus switch: 130 stays exact
    // with 20 minutes to 150, while 131 goes per minute.
    QTest::newRow("d = g + V: exact, unit kept")
        << "unit=30 grace=10 switch=120" << 130 << 130 << 130.0 << 20;
    QTest::newRow("d = g + V + 1: per minute") << "unit=30 grace=10 switch=120" << 131 << 131 << 131.0 << 1;
    // Below 5 free minutes the line is not charged at all; at 5 the whole 5 minutes are billed,
    // per minute since the mode names no unit.
    QTest::newRow("under the free minutes") << "free=5" << 4 << -1 << 0.0 << 0;
    QTest::newRow("at the free minutes") << "free=5" << 5 << 5 << 5.0 << 1;
    // Zero minutes of play still bills one unit of 30, unless free minutes of 1 cover the zero.
    QTest::newRow("no play, one unit") << "unit=30" << 0 << 30 << 30.0 << 30;
    QTest::newRow("no play, free minutes 1") << "unit=30 free=1" << 0 << -1 << 0.0 << 0;
    // A unit of 0 is expected to act as per-minute billing, the same as unit 1.
    QTest::newRow("fee unit 0 counts as 1") << "unit=0" << 47 << 47 << 47.0 << 1;
    QTest::newRow("per minute") << "unit=1" << 47 << 47 << 47.0 << 1;
    // The minimum raises the fee from 47 to 100 but leaves billed minutes at 47.
    QTest::newRow("minimum charge") << "unit=1 min=100" << 47 << 47 << 100.0 << 1;
    // With no fee mode the item's unit of 15 turns 20 minutes into 30, 10 away from the next unit,
    // and its 3 free minutes leave 2 minutes uncharged.
    QTest::newRow("no fee mode: item unit") << "none" << 20 << 30 << 30.0 << 10;
    QTest::newRow("no fee mode: item free minutes") << "none" << 2 << -1 << 0.0 << 0;
}

void TestFeeEngine::unitRounding()
{
    QFETCH(QString, mode);
    QFETCH(int, played);
    QFETCH(int, billed);
    QFETCH(double, fee);
    QFETCH(int, toNextUnit);

    // At 60 per 60 minutes under a rate-1 window each billed minute costs 1, so the expected fee
    // equals the billed minutes.
    const Tariff t = tableFeeTariff(QStringLiteral("60/60"), mode, kWholeDay);
    const QString start = onMonday(QStringLiteral("10:00:00"));
    const QString end = plusMinutes(start, played);
    const PlayRecordInput p = play(start + QLatin1Char('>') + end, {timedLine(1, kTableFee, start)});
    // Pricing at the end of play means now adds no minutes beyond the stretch.
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kPlan, end));

    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.size(), size_t(1));
    const LineFee &l = out.lines[0];
    QCOMPARE(l.playedMinutes, played);
    // Billed -1 in a row means the line must not be charged; the minute counts are only compared
    // when it is.
    QCOMPARE(l.charged, billed >= 0);
    if (billed >= 0) {
        QCOMPARE(l.billedMinutes, billed);
        QCOMPARE(l.chargedMinutes, billed);
    }
    QCOMPARE(l.fee, fee);
    QCOMPARE(out.total, fee);
    // minutesToNextUnit is read from the class result, not from the line.
    QCOMPARE(out.minutesToNextUnit, toNextUnit);
}

// Which fee-mode row a line gets: unit 30 for guests, 45 for 金卡, 15 under a plan without
// windows, 20 under a plan named "无"; the item itself bills per minute.
void TestFeeEngine::feeModeLookup_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("memberClass");
    QTest::addColumn<int>("billed");

    // 40 minutes of play rounded to the guest unit of 30 gives 60.
    QTest::newRow("guest uses 非会员") << kPlan << "无" << 60;
    QTest::newRow("empty member class is a guest") << kPlan << "" << 60;
    // The 金卡 row's unit of 45 turns 40 minutes into 45.
    QTest::newRow("member class row") << kPlan << "金卡" << 45;
    // 银卡 has no row and the expected 40 is per-minute billing, so the guest row of unit 30 is not
    // used for it.
    QTest::newRow("member class without a row") << kPlan << "银卡" << 40;
    // 空方案 has a fee-mode row of unit 15 but no windows, and the row still expects per-minute
    // billing.
    QTest::newRow("plan without windows: no fee mode") << "空方案"
                                                       << "无" << 40;
    QTest::newRow("plan 无: no fee mode") << "无"
                                          << "无" << 40;
}

void TestFeeEngine::feeModeLookup()
{
    QFETCH(QString, plan);
    QFETCH(QString, memberClass);
    QFETCH(int, billed);

    Tariff t;
    // No free minutes and a unit of 1, so without a fee mode 40 minutes bill as 40.
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60, 0, 1));
    t.addFeeMode(kPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(QStringLiteral("unit=30")));
    t.addFeeMode(kPlan, kTableFee, kGoldCard, feeModeFrom(QStringLiteral("unit=45")));
    t.addFeeMode(QStringLiteral("空方案"), kTableFee, kNonMemberFeeMode,
                 feeModeFrom(QStringLiteral("unit=15")));
    // A unit-20 row under kNoPlan; the "无" row expects 40, so this row is not applied.
    t.addFeeMode(kNoPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(QStringLiteral("unit=20")));
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, kWholeDay);
    // 金卡 gets its own windows beside the guest ones.
    addWindows(t, kPlan, kTableClass, kTableFee, kGoldCard, kWholeDay);
    t.finish();

    const PlayRecordInput p =
        play(mondayStretches(QStringLiteral("10:00>10:40")), {timedLine(1, kTableFee, onMonday("10:00:00"))});
    PriceRequest r = request(kBaseFeeClass, plan, onMonday(QStringLiteral("10:40:00")));
    r.memberClass = memberClass;
    const ClassFee out = priceClass(t, p, r);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).billedMinutes, billed);
    QCOMPARE(out.total, double(billed));
}

// Plan "无" at 1 yuan a minute: the minutes of play, split at midnight.
void TestFeeEngine::midnight_data()
{
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("minutes");

    // 30 minutes before midnight and 30 after add up to 60.
    QTest::newRow("23:30 to 00:30 is 30 + 30") << "2026-06-01 23:30:00>2026-06-02 00:30:00"
                                               << "2026-06-02 00:30:00" << 60;
    // 2 hours, then a whole day, then 2 hours: 120 + 1440 + 120 = 1680 minutes.
    QTest::newRow("two midnights") << "2026-06-01 22:00:00>2026-06-03 02:00:00"
                                   << "2026-06-03 02:00:00" << 1680;
    // Split at midnight, the parts are 29 min 33 s and 30 min 40 s; flooring each would give 59,
    // but the row expects 60, so seconds carry across the split.
    QTest::newRow("seconds across midnight") << "2026-06-01 23:30:27>2026-06-02 00:30:40"
                                             << "2026-06-02 00:30:40" << 60;
    // A stretch with no end runs until now, 00:45, which gives 75 minutes.
    QTest::newRow("running across midnight") << "2026-06-01 23:30:00>"
                                             << "2026-06-02 00:45:00" << 75;
    // The 15-minute pause is not charged: 25 + 20 = 45.
    QTest::newRow("pause between stretches")
        << mondayStretches("10:00>10:25; 10:40>11:00") << onMonday("12:00:00") << 45;
    // The overlapping stretches together cover 10:00 to 11:30, counted once as 90 minutes.
    QTest::newRow("overlapping stretches once")
        << mondayStretches("10:00>11:00; 10:30>11:30") << onMonday("12:00:00") << 90;
    // A running stretch that starts after now contributes 0 minutes.
    QTest::newRow("running stretch after now") << mondayStretches("12:00>") << onMonday("11:00:00") << 0;
}

void TestFeeEngine::midnight()
{
    QFETCH(QString, stretches);
    QFETCH(QString, now);
    QFETCH(int, minutes);

    Tariff t;
    // No plan, fee mode or windows: the item's unit 1 at 60 per 60 minutes makes the total equal
    // the minutes.
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60, 0, 1));
    t.finish();
    // The line is booked before any play; a base line counts all of the play regardless of its
    // booking.
    const PlayRecordInput p = play(stretches, {timedLine(1, kTableFee, onMonday("09:00:00"))});
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kNoPlan, now));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).playedMinutes, minutes);
    QCOMPARE(out.lines.at(0).chargedMinutes, minutes);
    QCOMPARE(out.total, double(minutes));
}

// Windows of the plan over play on Monday; the item costs 1 yuan a minute unless said.
void TestFeeEngine::windows_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("classWindows");
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<double>("fee");

    const QString dayNight = QStringLiteral("10:00:00-18:00:00 d 0.5; 18:00:00-23:59:59 d 1");
    // 20 per 60 minutes over 90 minutes is 30, and the discount of 0.8 makes it 24.
    QTest::newRow("rate 0.8 on 20 per 60, 90 minutes") << "20/60"
                                                       << "00:00:00-23:59:59 d 0.8"
                                                       << ""
                                                       << "10:00>11:30" << 24.0;
    // "p 30" sets the price to 30 per count unit of 60 minutes, so 90 minutes cost 45.
    QTest::newRow("price 30 per 60 minutes") << "60/60"
                                             << "00:00:00-23:59:59 p 30"
                                             << ""
                                             << "10:00>11:30" << 45.0;
    // 17:00 to 18:00 at rate 0.5 is 30, and 18:00 to 19:00 at rate 1 is 60, for a total of 90.
    QTest::newRow("segment over two windows") << "60/60" << dayNight << ""
                                              << "17:00>19:00" << 90.0;
    // A minute starting on 18:00 belongs to the later window, so the hour costs 60.
    QTest::newRow("start on a boundary: later window") << "60/60" << dayNight << ""
                                                       << "18:00>19:00" << 60.0;
    // Play ending at 18:00 stays wholly in the earlier window and costs 30.
    QTest::newRow("end on a boundary: earlier window") << "60/60" << dayNight << ""
                                                       << "17:00>18:00" << 30.0;
    // Both minutes complete after 18:00 (at 18:00:30 and 18:01:30), so both take rate 1 and cost
    // 2.
    QTest::newRow("minutes completed after the boundary") << "60/60" << dayNight << ""
                                                          << "17:59:30>18:01:30" << 2.0;
    // The same windows as dayNight, listed later-first, give the same 90.
    QTest::newRow("window order of rows") << "60/60"
                                          << "18:00:00-23:59:59 d 1; 10:00:00-18:00:00 d 0.5"
                                          << ""
                                          << "17:00>19:00" << 90.0;
    // An end of 23:59:59 covers up to midnight: 23:00 to 24:00 at 0.5 is 30, and the next day's 30
    // minutes fall outside the window at list price 30, 60 in all.
    QTest::newRow("23:59:59 reaches midnight") << "60/60"
                                               << "12:00:00-23:59:59 d 0.5"
                                               << ""
                                               << "2026-06-01 23:00:00>2026-06-02 00:30:00" << 60.0;
    // 11:00 to 12:00 at 0.5 is 30 and the uncovered 12:00 to 13:00 costs 60, 90 in all.
    QTest::newRow("uncovered minutes at list price") << "60/60"
                                                     << "10:00:00-12:00:00 d 0.5"
                                                     << ""
                                                     << "11:00>13:00" << 90.0;
    // With both item and class rows, only the item's 0.5 applies, giving 30 and not 15 or 7.5.
    QTest::newRow("item rows, not class rows on top") << "60/60"
                                                      << "00:00:00-23:59:59 d 0.5"
                                                      << "00:00:00-23:59:59 d 0.25"
                                                      << "10:00>11:00" << 30.0;
    // Without item rows the class rows apply: 60 at 0.25 is 15.
    QTest::newRow("class rows without item rows") << "60/60"
                                                  << ""
                                                  << "00:00:00-23:59:59 d 0.25"
                                                  << "10:00>11:00" << 15.0;
    // 17:00 to 18:00 in the whole-day window costs 60; from 18:00 the window starting later wins
    // at 0.5, adding 30.
    QTest::newRow("overlapping windows: later start wins") << "60/60"
                                                           << "00:00:00-23:59:59 d 1; 18:00:00-20:00:00 d 0.5"
                                                           << ""
                                                           << "17:00>19:00" << 90.0;
    // A window whose end comes before its start covers nothing, so the hour is charged at list
    // price.
    QTest::newRow("window ending before it starts covers nothing") << "60/60"
                                                                   << "20:00:00-02:00:00 d 0.5"
                                                                   << ""
                                                                   << "10:00>11:00" << 60.0;
}

void TestFeeEngine::windows()
{
    QFETCH(QString, price);
    QFETCH(QString, windows);
    QFETCH(QString, classWindows);
    QFETCH(QString, stretches);
    QFETCH(double, fee);

    // A fee mode of unit 1 keeps rounding out of these rows, so only windows shape the fee.
    const Tariff t = tableFeeTariff(price, QStringLiteral("unit=1"), windows, classWindows);
    const std::vector<PlayStretch> s = stretchesFrom(mondayStretches(stretches));
    PlayRecordInput p;
    p.stretches = s;
    p.lines = {timedLine(1, kTableFee, onMonday("09:00:00"))};
    // Now is the end of the last stretch, so no running time is added.
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kPlan, civilSecondsText(s.back().end)));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).chargedMinutes, out.lines.at(0).billedMinutes);
    QCOMPARE(out.total, fee);
}

// Prices per 60 minutes by day code: Monday 1 .. Sunday 7, holiday (06-03) 8.
void TestFeeEngine::dayCodes_data()
{
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<QString>("now");
    QTest::addColumn<double>("fee");

    // "p 1,...,8" gives a price for each day code, per 60 minutes; one Monday hour costs 1.
    QTest::newRow("Monday") << "2026-06-01 10:00:00>2026-06-01 11:00:00"
                            << "2026-06-01 11:00:00" << 1.0;
    QTest::newRow("Sunday uses W7") << "2026-06-07 10:00:00>2026-06-07 11:00:00"
                                    << "2026-06-07 11:00:00" << 7.0;
    QTest::newRow("holiday on a Wednesday uses W8") << "2026-06-03 10:00:00>2026-06-03 11:00:00"
                                                    << "2026-06-03 11:00:00" << 8.0;
    // 30 Sunday minutes at 7 per hour is 3.5 and 30 Monday minutes at 1 per hour is 0.5, 4.0 in
    // all.
    QTest::newRow("Sunday night into Monday") << "2026-06-07 23:30:00>2026-06-08 00:30:00"
                                              << "2026-06-08 00:30:00" << 4.0;
    // 30 Tuesday minutes at 2 per hour is 1 and 30 holiday minutes at 8 per hour is 4, 5 in all.
    QTest::newRow("into a holiday") << "2026-06-02 23:30:00>2026-06-03 00:30:00"
                                    << "2026-06-03 00:30:00" << 5.0;
    // The day code comes from when play happened, not from now.
    QTest::newRow("played Monday, priced Sunday") << "2026-06-01 10:00:00>2026-06-01 11:00:00"
                                                  << "2026-06-07 12:00:00" << 1.0;
    // One Saturday hour at 6, 24 Sunday hours at 7 (168), and one Monday hour at 1 give 175.
    QTest::newRow("Saturday night to Monday") << "2026-06-06 23:00:00>2026-06-08 01:00:00"
                                              << "2026-06-08 01:00:00" << 175.0;
}

void TestFeeEngine::dayCodes()
{
    QFETCH(QString, stretches);
    QFETCH(QString, now);
    QFETCH(double, fee);

    const Tariff t = tableFeeTariff(QStringLiteral("60/60"), QStringLiteral("unit=1"),
                                    QStringLiteral("00:00:00-23:59:59 p 1,2,3,4,5,6,7,8"));
    const PlayRecordInput p = play(stretches, {timedLine(1, kTableFee, onMonday("09:00:00"))});
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kPlan, now));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.total, fee);
}

// Minutes added by rounding follow the end of play (Saturday 6, Sunday 7 per 60 minutes),
// are split at midnight, and do not move with "now" (priced on the next Monday).
void TestFeeEngine::addedMinutesFollowPlay_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<int>("billed");
    QTest::addColumn<double>("fee");

    // 15 minutes round up to 30: 20 Saturday minutes at 6 per hour is 2.00, and 10 Sunday minutes
    // at 7 per hour is 1.1667, so 3.17 after rounding.
    QTest::newRow("short play, the unit ends on Sunday")
        << "unit=30"
        << "2026-06-06 23:40:00>2026-06-06 23:55:00" << 30 << 3.17; // 20 Sat + 10 Sun
    // 50 minutes round up to 60, all of them Saturday ones ending at midnight: 6.0.
    QTest::newRow("rounded up to midnight") << "unit=30"
                                            << "2026-06-06 23:00:00>2026-06-06 23:50:00" << 60 << 6.0;
    // 45 minutes round up to 60: 50 Saturday minutes cost 5 and 10 Sunday minutes cost 1.1667, so
    // 6.17.
    QTest::newRow("rounded up past midnight")
        << "unit=30"
        << "2026-06-06 23:10:00>2026-06-06 23:55:00" << 60 << 6.17; // 50 Sat + 10 Sun
    // 70 minutes leave a remainder of 10 under grace 15, so 10 minutes are dropped from the end of
    // play: 30 Saturday minutes cost 3 and 30 Sunday minutes cost 3.5.
    QTest::newRow("rounded down from the end")
        << "unit=30 grace=15"
        << "2026-06-06 23:30:00>2026-06-07 00:40:00" << 60 << 6.5; // 30 Sat + 30 Sun
    // 40 minutes drop to 30, removing the 5 Sunday minutes first and then 5 Saturday ones, leaving
    // 30 Saturday minutes at 6 per hour.
    QTest::newRow("rounded down over two stretches")
        << "unit=30 grace=15"
        << "2026-06-06 23:00:00>2026-06-06 23:35:00;2026-06-07 00:10:00>2026-06-07 00:15:00" << 30
        << 3.0; // the 5 Sunday minutes go, then 5 Saturday ones
}

void TestFeeEngine::addedMinutesFollowPlay()
{
    QFETCH(QString, mode);
    QFETCH(QString, stretches);
    QFETCH(int, billed);
    QFETCH(double, fee);

    const Tariff t =
        tableFeeTariff(QStringLiteral("60/60"), mode, QStringLiteral("00:00:00-23:59:59 p 1,2,3,4,5,6,7,8"));
    // The line is booked at the start of the earliest play in these rows.
    const PlayRecordInput p = play(stretches, {timedLine(1, kTableFee, "2026-06-06 23:00:00")});
    const ClassFee out =
        priceClass(t, p, request(kBaseFeeClass, kPlan, QStringLiteral("2026-06-08 10:00:00")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).billedMinutes, billed);
    QCOMPARE(out.lines.at(0).chargedMinutes, billed);
    QCOMPARE(out.total, fee);
}

// Goods: 可乐 at 5 a piece, 3 pieces; 薯片 at 7, one piece, beside it.
void TestFeeEngine::countedLines_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("bookedAt");
    QTest::addColumn<double>("colaFee");

    const QString monday = onMonday("20:00:00");
    // Without a plan, 3 pieces at 5 each cost 15.
    QTest::newRow("no plan") << "无"
                             << ""
                             << "none" << monday << 15.0;
    QTest::newRow("plan without rows for the item") << kPlan << ""
                                                    << "none" << monday << 15.0;
    // Discount 0.8 on 15 gives 12.
    QTest::newRow("discount rate on the price") << kPlan << "00:00:00-23:59:59 d 0.8"
                                                << "none" << monday << 12.0;
    // "p 4" replaces the price per piece: 3 × 4 = 12.
    QTest::newRow("rate as the price") << kPlan << "00:00:00-23:59:59 p 4"
                                       << "none" << monday << 12.0;
    // Booked on a Sunday, the cola takes day code 7's price: 3 × 7 = 21.
    QTest::newRow("rate of the day it was booked") << kPlan << "00:00:00-23:59:59 p 1,2,3,4,5,6,7,8"
                                                   << "none"
                                                   << "2026-06-07 20:00:00" << 21.0;
    // Booked at 20:00, inside the 0.5 window, yet the row expects 12, which is the 0.8 of the
    // window that starts first.
    QTest::newRow("first window by start time") << kPlan << "12:00:00-23:59:59 d 0.5; 00:00:00-12:00:00 d 0.8"
                                                << "none" << monday << 12.0;
    // The minimum of 20 lifts this line from 15; 薯片 beside it keeps 7.
    QTest::newRow("minimum charge of its own line") << kPlan << kWholeDay << "min=20" << monday << 20.0;
    QTest::newRow("minimum below the amount") << kPlan << kWholeDay << "min=10" << monday << 15.0;
}

void TestFeeEngine::countedLines()
{
    QFETCH(QString, plan);
    QFETCH(QString, windows);
    QFETCH(QString, mode);
    QFETCH(QString, bookedAt);
    QFETCH(double, colaFee);

    Tariff t;
    // Goods are counted per piece with a count unit of 1.
    t.addItem(item(kCola, kGoodsFeeClass, 5, 1));
    t.addItem(item(kCrisps, kGoodsFeeClass, 7, 1));
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    addWindows(t, kPlan, kTableClass, kCola, kNoMemberClass, windows);
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, kWholeDay); // the plan has rows
    if (mode != QLatin1String("none"))
        t.addFeeMode(kPlan, kCola, kNonMemberFeeMode, feeModeFrom(mode));
    t.finish();

    const PlayRecordInput p =
        play(mondayStretches(QStringLiteral("10:00>11:00")),
             {countedLine(1, kCola, bookedAt, 3), countedLine(2, kCrisps, bookedAt, 1)});
    // Only the goods class is priced; 薯片 has no windows or mode and stays at its list price of 7.
    const ClassFee out = priceClass(t, p, request(kGoodsFeeClass, plan, onMonday("21:00:00")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(lineById(out, 1)->fee, colaFee);
    QCOMPARE(lineById(out, 2)->fee, 7.0);
    QCOMPARE(out.total, colaFee + 7.0);
    // Counted lines give no next unit, so the class reports 0.
    QCOMPARE(out.minutesToNextUnit, 0);
}

// Two base lines: 台费 (1 a minute, with the fee mode and windows of the row) and 灯费
// (0.5 a minute, no rows). Minimum charges and packages change only their own line.
void TestFeeEngine::minimumAndPackage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("played");
    QTest::addColumn<double>("tableFee");

    // 60 minutes at 1 a minute is 60, lifted to the minimum of 100.
    QTest::newRow("minimum charge") << "min=100" << kWholeDay << "10:00:00" << 60 << 100.0;
    QTest::newRow("minimum below the fee") << "min=50" << kWholeDay << "10:00:00" << 60 << 60.0;
    // 180 minutes reach the package threshold of 180 and cost the package price of 50.
    QTest::newRow("package at the threshold") << ""
                                              << "00:00:00-23:59:59 d 1 pkg 180/50"
                                              << "10:00:00" << 180 << 50.0;
    // One minute short of the package, the line pays 179 at list price.
    QTest::newRow("package below the threshold") << ""
                                                 << "00:00:00-23:59:59 d 1 pkg 180/50"
                                                 << "10:00:00" << 179 << 179.0;
    // Play starts at 10:00 inside the window holding the 60/20 package; 120 minutes reach it and
    // cost 20, even though half of them fall after 12:00.
    QTest::newRow("package of the window play started in")
        << ""
        << "00:00:00-12:00:00 d 1 pkg 60/20; 12:00:00-23:59:59 d 1"
        << "10:00:00" << 120 << 20.0;
    // Starting at 12:00, play is in the window without a package, so all 120 minutes are paid.
    QTest::newRow("no package when play started after it")
        << ""
        << "00:00:00-12:00:00 d 1 pkg 60/20; 12:00:00-23:59:59 d 1"
        << "12:00:00" << 120 << 120.0;
    // The minimum of 300 would raise 200, but the package applied afterwards gives 50.
    QTest::newRow("package after the minimum") << "min=300"
                                               << "00:00:00-23:59:59 d 1 pkg 180/50"
                                               << "10:00:00" << 200 << 50.0;
}

void TestFeeEngine::minimumAndPackage()
{
    QFETCH(QString, mode);
    QFETCH(QString, windows);
    QFETCH(QString, start);
    QFETCH(int, played);
    QFETCH(double, tableFee);

    Tariff t;
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    // 灯费 is 30 per 60 minutes, 0.5 a minute, and has no fee mode or windows, so it is always
    // played × 0.5.
    t.addItem(item(kLampFee, kBaseFeeClass, 30, 60));
    // Rows with packages pass an empty mode text to feeModeFrom.
    t.addFeeMode(kPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(mode));
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, windows);
    t.finish();

    const QString from = onMonday(start);
    const QString to = plusMinutes(from, played);
    const PlayRecordInput p =
        play(from + QLatin1Char('>') + to, {timedLine(1, kTableFee, from), timedLine(2, kLampFee, from)});
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kPlan, to));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(lineById(out, 1)->fee, tableFee);
    QCOMPARE(lineById(out, 2)->fee, played * 0.5);
    QCOMPARE(out.total, tableFee + played * 0.5);
}

// A table left by a change of table: W x S x (e div S) + W x S - W x (S - r) x (1 - r / S)
// for the timed line; the counted 开台费 (10) stays as it is.
void TestFeeEngine::changedTable_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<int>("played");
    QTest::addColumn<double>("tableFee");

    QTest::newRow("flag off: ordinary rounding") << false << "unit=30" << kWholeDay << 75 << 90.0;
    // W = 1, S = 30, e = 75, r = 15: 30 × 2 + 30 − 15 × 0.5 = 82.5.
    QTest::newRow("remainder 15 of 30") << true << "unit=30" << kWholeDay << 75 << 82.5;
    // r = 0: 60 + 30 − 30 × 1 = 60, the same as ordinary rounding.
    QTest::newRow("exact multiple") << true << "unit=30" << kWholeDay << 60 << 60.0;
    // e = 10 gives e div S = 0 and r = 10: 0 + 30 − 20 × (2/3) = 16.67 after rounding.
    QTest::newRow("less than one unit") << true << "unit=30" << kWholeDay << 10 << 16.67;
    QTest::newRow("per minute: not applied") << true << "unit=1" << kWholeDay << 75 << 75.0;
    // W is 0.5 from the window in which play started: half of 82.5 is 41.25.
    QTest::newRow("price from the starting window") << true << "unit=30"
                                                    << "00:00:00-23:59:59 d 0.5" << 75 << 41.25;
    // The formula's 82.5 is then raised to the minimum of 100.
    QTest::newRow("minimum charge after the formula")
        << true << "unit=30 min=100" << kWholeDay << 75 << 100.0;
}

void TestFeeEngine::changedTable()
{
    QFETCH(bool, changed);
    QFETCH(QString, mode);
    QFETCH(QString, windows);
    QFETCH(int, played);
    QFETCH(double, tableFee);

    Tariff t;
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    // A counted opening fee of 10 per piece must come out at 10 whether or not the table changed.
    t.addItem(item(kOpeningFee, kBaseFeeClass, 10, 1));
    t.addFeeMode(kPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(mode));
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, windows);
    t.finish();

    const QString from = onMonday("10:00:00");
    const QString to = plusMinutes(from, played);
    const PlayRecordInput p = play(from + QLatin1Char('>') + to,
                                   {timedLine(1, kTableFee, from), countedLine(2, kOpeningFee, from, 1)});
    PriceRequest r = request(kBaseFeeClass, kPlan, to);
    r.changedTable = changed;
    const ClassFee out = priceClass(t, p, r);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(lineById(out, 1)->fee, tableFee);
    QCOMPARE(lineById(out, 2)->fee, 10.0);
    // The total is compared after rounding to 2 decimals because 16.67 + 10 is not exact in
    // binary.
    QCOMPARE(out.total, roundMoney(tableFee + 10.0, 2));
}

// Which part of the play a timed line counts: other classes from their booking on, a line
// ended by a change of table (state 3) only up to its end. Play 10:00-11:00 and 11:30 on,
// priced at 13:00 (陪练 is a timed service at 1 a minute).
void TestFeeEngine::ownStretchOfALine_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("minutes");

    // Play runs 10:00–11:00 and 11:30–13:00, 150 minutes; a service booked at 10:15 counts 45 + 90
    // = 135.
    QTest::newRow("service from its booking") << kServicesFeeClass << "10:15:00"
                                              << "" << 1 << 135;
    // With state 3 the service stops at 12:00: 10:15 to 11:00 is 45 and 11:30 to 12:00 is 30, 75
    // in all.
    QTest::newRow("ended service: its own overlap") << kServicesFeeClass << "10:15:00"
                                                    << "12:00:00" << 3 << 75;
    QTest::newRow("end time without state 3 is ignored") << kServicesFeeClass << "10:15:00"
                                                         << "12:00:00" << 1 << 135;
    // Booked during the pause, the service counts only 11:30 to 13:00, 90 minutes.
    QTest::newRow("booked during the pause") << kServicesFeeClass << "11:10:00"
                                             << "" << 2 << 90;
    // Ended at 09:30, before any play began, it counts nothing.
    QTest::newRow("ended before any play") << kServicesFeeClass << "09:00:00"
                                           << "09:30:00" << 3 << 0;
    // A base line counts all 150 minutes of play despite its later booking.
    QTest::newRow("base line: all play") << kBaseFeeClass << "10:15:00"
                                         << "" << 1 << 150;
    // An ended base line counts 10:00 to its end at 10:30, 30 minutes.
    QTest::newRow("ended base line") << kBaseFeeClass << "10:00:00"
                                     << "10:30:00" << 3 << 30;
}

void TestFeeEngine::ownStretchOfALine()
{
    QFETCH(QString, className);
    QFETCH(QString, booked);
    QFETCH(QString, ended);
    QFETCH(int, state);
    QFETCH(int, minutes);

    Tariff t;
    t.addItem(item(kCoach, kServicesFeeClass, 60, 60));
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    t.finish();
    // The line's item is chosen to match the class under test.
    PlayLine l = timedLine(1, className == kBaseFeeClass ? kTableFee : kCoach, onMonday(booked));
    l.state = state;
    if (!ended.isEmpty())
        l.endedAt = at(onMonday(ended));
    const PlayRecordInput p = play(mondayStretches(QStringLiteral("10:00>11:00; 11:30>")), {l});
    // No plan, so 陪练 and 台费 both cost 1 a minute and the total equals the minutes.
    const ClassFee out = priceClass(t, p, request(className, kNoPlan, onMonday("13:00:00")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).playedMinutes, minutes);
    QCOMPARE(out.total, double(minutes));
}

void TestFeeEngine::eachLineHasItsOwnCopyOfPlay()
{
    // 台费 rounds 40 minutes up to a 30-minute unit; 灯费, booked later but priced after
    // it, bills its own 40 minutes per minute, not the 60 of the line before.
    Tariff t;
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    t.addItem(item(kLampFee, kBaseFeeClass, 60, 60));
    t.addFeeMode(kPlan, kTableFee, kNonMemberFeeMode, feeModeFrom(QStringLiteral("unit=30")));
    t.addFeeMode(kPlan, kLampFee, kNonMemberFeeMode, feeModeFrom(QStringLiteral("unit=1")));
    addWindows(t, kPlan, kTableClass, kTableFee, kNoMemberClass, kWholeDay);
    t.finish();
    const PlayRecordInput p =
        play(mondayStretches(QStringLiteral("10:00>10:40")),
             {timedLine(7, kLampFee, onMonday("10:00:01")), timedLine(9, kTableFee, onMonday("10:00:00"))});
    const ClassFee out = priceClass(t, p, request(kBaseFeeClass, kPlan, onMonday("10:40:00")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.size(), size_t(2));
    QCOMPARE(out.lines[0].id, qint64(9)); // booked first
    // 40 minutes round up to 60 at unit 30 and rate 1.
    QCOMPARE(out.lines[0].billedMinutes, 60);
    QCOMPARE(out.lines[1].billedMinutes, 40);
    QCOMPARE(out.lines[1].fee, 40.0);
    // 60 for 台费 and 40 for 灯费.
    QCOMPARE(out.total, 100.0);
    QCOMPARE(out.minutesToNextUnit, 1); // the last line's unit is one minute
}

void TestFeeEngine::lineSelectionAndOrder()
{
    Tariff t;
    t.addItem(item(kCola, kGoodsFeeClass, 5, 1));
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    t.finish();
    std::vector<PlayLine> lines;
    // States -1 to 3 go to ids 10 down to 6, so ids 8, 7 and 6 carry states 1, 2 and 3 and are
    // kept.
    const int states[] = {-1, 0, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        PlayLine l = countedLine(10 - i, kCola, onMonday("10:00:00"), 1);
        l.state = states[i];
        lines.push_back(l);
    }
    lines.push_back(countedLine(20, QStringLiteral("不在目录"), onMonday("10:00:00"), 1));
    lines.push_back(countedLine(21, kTableFee, onMonday("10:00:00"), 1));
    // Id 1 is booked an hour earlier and so comes first although it is pushed last.
    lines.push_back(countedLine(1, kCola, onMonday("09:00:00"), 1));
    const PlayRecordInput p = play(mondayStretches(QStringLiteral("10:00>11:00")), lines);
    const ClassFee out = priceClass(t, p, request(kGoodsFeeClass, kNoPlan, onMonday("11:00:00")));
    QVERIFY2(out.ok, qPrintable(out.error));
    // Returned (-1) and not issued (0) lines, unknown items and other classes are left out;
    // the rest come by booking time, then id.
    QList<qint64> ids;
    for (const LineFee &l : out.lines)
        ids << l.id;
    // Id 1 comes by booking time, then 6, 7, 8 by id at the same time; the ended state-3 counted
    // line is still priced.
    QCOMPARE(ids, (QList<qint64>{1, 6, 7, 8}));
    // Four pieces of 可乐 at 5 each.
    QCOMPARE(out.total, 20.0);
}

// A tariff row that cannot be priced makes the class an error naming it; never NaN or inf.
void TestFeeEngine::brokenTariff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("changed");
    QTest::newRow("count unit 0") << "countUnit=0" << kBaseFeeClass << false;
    QTest::newRow("negative count unit") << "countUnit=-60" << kBaseFeeClass << false;
    QTest::newRow("count unit 0 on a counted line") << "countUnit=0" << kGoodsFeeClass << false;
    QTest::newRow("price not a number") << "fee=nan" << kBaseFeeClass << false;
    QTest::newRow("negative fee unit") << "feeUnit=-5" << kBaseFeeClass << false;
    QTest::newRow("fee mode with negative unit") << "modeUnit=-1" << kBaseFeeClass << false;
    QTest::newRow("window time unreadable") << "window=25:00:00" << kBaseFeeClass << false;
    QTest::newRow("window rate not a number") << "rate=inf" << kBaseFeeClass << false;
    QTest::newRow("changed table with count unit 0.4") << "countUnit=0.4" << kBaseFeeClass << true;
}

void TestFeeEngine::brokenTariff()
{
    QFETCH(QString, fault);
    QFETCH(QString, className);
    QFETCH(bool, changed);

    // "countUnit=-60" splits into the key countUnit and the value -60.
    const QString key = fault.section(QLatin1Char('='), 0, 0);
    const QString value = fault.section(QLatin1Char('='), 1);
    const QString name = className == kBaseFeeClass ? kTableFee : kCola;
    // A 60-per-60 item with no free minutes and unit 30, which each row then breaks in one place.
    TariffItem broken = item(name, className, 60, 60, 0, 30);
    if (key == QLatin1String("countUnit"))
        broken.countUnit = value.toDouble();
    if (key == QLatin1String("fee"))
        broken.fee = std::nan("");
    if (key == QLatin1String("feeUnit"))
        broken.feeUnit = value.toInt();
    Tariff t;
    t.addItem(broken);
    t.addItem(item(kCrisps, kGoodsFeeClass, 7, 1));
    FeeMode mode = feeModeFrom(QStringLiteral("unit=30"));
    if (key == QLatin1String("modeUnit"))
        mode.feeUnit = value.toInt();
    t.addFeeMode(kPlan, name, kNonMemberFeeMode, mode);
    PlanWindowRow row;
    row.plan = kPlan;
    row.tableClass = kTableClass;
    row.item = name;
    row.memberClass = kNoMemberClass;
    // The window row takes the row's unreadable start time only for the "window" fault.
    row.startTime = key == QLatin1String("window") ? value : QStringLiteral("00:00:00");
    row.endTime = QStringLiteral("23:59:59");
    if (key == QLatin1String("rate"))
        row.rates[0] = std::numeric_limits<double>::infinity();
    t.addWindow(row);
    t.finish();
    // finish must report a problem for each fault except a count unit, which may be reported only
    // when pricing.
    QVERIFY(!t.problems().isEmpty() || key == QLatin1String("countUnit"));

    const QString booked = onMonday("10:00:00");
    // The goods rows break 可乐 and price it as a counted line of 2 pieces.
    PlayLine line = className == kBaseFeeClass ? timedLine(1, name, booked) : countedLine(1, name, booked, 2);
    const PlayRecordInput p =
        play(mondayStretches(QStringLiteral("10:00>11:00")), {line, countedLine(2, kCrisps, booked, 1)});
    PriceRequest r = request(className, kPlan, onMonday("11:00:00"));
    r.changedTable = changed;
    const ClassFee out = priceClass(t, p, r);
    // A broken item fails the whole class: not ok, an error naming the item, no lines and a total
    // of 0.
    QVERIFY(!out.ok);
    QVERIFY2(out.error.contains(name), qPrintable(out.error));
    QVERIFY(out.lines.empty());
    QCOMPARE(out.total, 0.0);

    // The other class, which does not use the broken item, prices normally.
    if (className == kGoodsFeeClass)
        return;
    // With 台费 broken, the goods class holds only 薯片 and prices it at 7.
    const ClassFee goods = priceClass(t, p, request(kGoodsFeeClass, kPlan, onMonday("11:00:00")));
    QVERIFY2(goods.ok, qPrintable(goods.error));
    QCOMPARE(goods.total, 7.0);
}

// Line fees rounded decimal-correctly to the request's decimals; the class total is the sum of
// line fees rounded to 2 decimals, plus the stored fees of linked lines of the class.
void TestFeeEngine::totals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("withLinked");
    QTest::addColumn<double>("lineFee");
    QTest::addColumn<double>("total");

    // 1.005 has no exact binary value, so plain rounding of the double may give 1.00; the row
    // expects decimal rounding to 1.01.
    QTest::newRow("1.005 is 1.01") << 2 << 1.005 << false << 1.01 << 1.01;
    // With 0 decimals, 2.5 rounds away from zero to 3.
    QTest::newRow("zero decimals, half away from zero") << 0 << 2.5 << false << 3.0 << 3.0;
    QTest::newRow("one decimal") << 1 << 0.45 << false << 0.5 << 0.5;
    // 1.01 of the line plus the linked 可乐 fee of 2.5 makes 3.51; the linked 台费 and the unknown
    // item are left out.
    QTest::newRow("linked lines of the class added") << 2 << 1.005 << true << 1.01 << 3.51;
    // A lineFee of -1 means no line is added, so the total is the linked fee alone.
    QTest::newRow("only linked lines") << 2 << 0.0 << true << -1.0 << 2.5;
    QTest::newRow("nothing at all") << 2 << 0.0 << false << -1.0 << 0.0;
}

void TestFeeEngine::totals()
{
    QFETCH(int, decimals);
    QFETCH(double, price);
    QFETCH(bool, withLinked);
    QFETCH(double, lineFee);
    QFETCH(double, total);

    Tariff t;
    t.addItem(item(kCola, kGoodsFeeClass, price, 1));
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    t.finish();
    PlayRecordInput p;
    // Only rows with a non-negative lineFee add a 可乐 line.
    if (lineFee >= 0)
        p.lines.push_back(countedLine(1, kCola, onMonday("10:00:00"), 1));
    if (withLinked) {
        p.linked.push_back({kCola, 2.5});
        p.linked.push_back({kTableFee, 40});                 // another class
        p.linked.push_back({QStringLiteral("不在目录"), 9}); // no such item
    }
    PriceRequest r = request(kGoodsFeeClass, kNoPlan, onMonday("11:00:00"));
    r.decimals = decimals;
    const ClassFee out = priceClass(t, p, r);
    QVERIFY2(out.ok, qPrintable(out.error));
    if (lineFee >= 0)
        QCOMPARE(out.lines.at(0).fee, lineFee);
    QCOMPARE(out.total, total);
}

// Played minutes are counted in 64 bits: a start some 5,700 years back (a stored year typed
// wrong) is 3,000,000,000 minutes, not a negative count and a fee of 0.
void TestFeeEngine::minutesBeyond32Bits()
{
    Tariff t;
    t.addItem(item(kTableFee, kBaseFeeClass, 60, 60));
    t.finish();
    const qint64 minutes = 3000000000LL;
    const qint64 now = at(QStringLiteral("2026-06-01 10:00:00"));
    PlayRecordInput p;
    // Start 3,000,000,000 minutes before now, with an end of 0 and running set, so the stretch
    // runs until now.
    p.stretches.push_back({now - minutes * 60, 0, true});
    p.lines.push_back(timedLine(1, kTableFee, QStringLiteral("2026-06-01 09:00:00")));
    PriceRequest r;
    r.className = kBaseFeeClass;
    r.plan = kNoPlan;
    r.tableClass = kTableClass;
    r.now = now;
    const ClassFee out = priceClass(t, p, r);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.lines.at(0).playedMinutes, minutes);
    // At 1 a minute the fee equals the minute count, which a 32-bit count would wrap.
    QCOMPARE(out.lines.at(0).fee, double(minutes));
}

namespace {

// A random but valid tariff and play record for the property checks.
struct Generated {
    // Items of all four fee classes, in the order they are generated.
    std::vector<TariffItem> items;
    // Each entry holds plan, item name, member class (kNonMemberFeeMode for guests) and the fee
    // mode itself.
    std::vector<std::tuple<QString, QString, QString, FeeMode>> modes;
    std::vector<PlanWindowRow> windows;
    QStringList holidays;
    PlayRecordInput play;
    PriceRequest request;
    // False means the last stretch is left running until the request's now.
    bool closed = true;
};

Tariff build(const Generated &g, std::mt19937 *shuffle)
{
    // Copies are shuffled so that g is unchanged and only the order in which rows are added
    // differs.
    auto items = g.items;
    auto modes = g.modes;
    auto windows = g.windows;
    if (shuffle) {
        std::shuffle(items.begin(), items.end(), *shuffle);
        std::shuffle(modes.begin(), modes.end(), *shuffle);
        std::shuffle(windows.begin(), windows.end(), *shuffle);
    }
    Tariff t;
    for (const TariffItem &i : items)
        t.addItem(i);
    for (const auto &[plan, name, mc, mode] : modes)
        t.addFeeMode(plan, name, mc, mode);
    for (const PlanWindowRow &w : windows)
        t.addWindow(w);
    for (const QString &h : g.holidays)
        t.addHoliday(h);
    t.finish();
    return t;
}

// Seconds of the day as hh:mm:ss, e.g. 45296 gives 12:34:56; 86400 would give 24:00:00, so callers
// write 23:59:59 for the end of day.
QString timeOfDay(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Generated generate(QRandomGenerator &rng)
{
    Generated g;
    const QStringList memberClasses{kNoMemberClass, kGoldCard};
    // Unit 0 is included; unitRounding expects it to act as 1.
    const int units[] = {0, 1, 15, 30, 60};
    const double countUnits[] = {1, 30, 60};
    struct GeneratedItem {
        QString name;
        QString className;
        bool timed;
    };
    const GeneratedItem generatedItems[] = {{kTableFee, kBaseFeeClass, true},
                          {kLampFee, kBaseFeeClass, true},
                          {kOpeningFee, kBaseFeeClass, false},
                          {kCola, kGoodsFeeClass, false},
                          {kCrisps, kGoodsFeeClass, false},
                          {kCoach, kServicesFeeClass, true},
                          {QStringLiteral("球杆"), kRentalsFeeClass, true}};
    for (const GeneratedItem &s : generatedItems) {
        // Prices run from 0.01 to 119.99. Timed items take a count unit of 1, 30 or 60 minutes and
        // counted ones 1. One item in three gets 0 to 9 free minutes, and the unit comes from the
        // list.
        TariffItem i =
            item(s.name, s.className, rng.bounded(1, 12000) / 100.0, s.timed ? countUnits[rng.bounded(3)] : 1,
                 rng.bounded(3) == 0 ? rng.bounded(10) : 0, units[rng.bounded(5)]);
        g.items.push_back(i);
        for (const QString &mc : memberClasses) {
            // Two member classes in three get a fee-mode row under the plan.
            if (rng.bounded(3) > 0) {
                FeeMode m;
                m.feeUnit = units[rng.bounded(5)];
                // Grace is 0 one time in three, otherwise 0 to 19 minutes; a third of modes switch
                // to per-minute after 30 to 399 minutes.
                m.graceMinutes = rng.bounded(3) == 0 ? 0 : rng.bounded(0, 20);
                m.autoChangeMinutes = rng.bounded(3) == 0 ? rng.bounded(30, 400) : 0;
                m.freeMinutes = rng.bounded(4) == 0 ? rng.bounded(10) : 0;
                // A quarter of modes carry a minimum of 0.01 to 99.99.
                m.minPay = rng.bounded(4) == 0 ? rng.bounded(1, 10000) / 100.0 : 0;
                g.modes.emplace_back(kPlan, s.name, mc == kNoMemberClass ? kNonMemberFeeMode : mc, m);
            }
            // Windows on the item, on its class, or none.
            const int where = rng.bounded(3);
            if (where == 2)
                continue;
            const int count = rng.bounded(1, 4);
            std::vector<int> cuts{0};
            for (int k = 1; k < count; ++k)
                cuts.push_back(rng.bounded(2) ? rng.bounded(1, 48) * 1800 : rng.bounded(1, 86399));
            cuts.push_back(86400);
            // Sorted cut points run from 0 to 86400 seconds and give count windows covering the
            // day end to end.
            std::sort(cuts.begin(), cuts.end());
            for (int k = 0; k + 1 < int(cuts.size()); ++k) {
                PlanWindowRow w;
                w.plan = kPlan;
                w.tableClass = kTableClass;
                w.item = where == 0 ? s.name : s.className;
                w.memberClass = mc;
                w.isDiscount = rng.bounded(2) == 0;
                w.startTime = timeOfDay(cuts[size_t(k)]);
                // Sometimes a gap or an overlap with the next window.
                const int end =
                    std::clamp(cuts[size_t(k) + 1] + (rng.bounded(4) == 0 ? rng.bounded(-900, 900) : 0),
                               cuts[size_t(k)] + 1, 86400);
                w.endTime = end == 86400 ? QStringLiteral("23:59:59") : timeOfDay(end);
                for (double &r : w.rates)
                    r = w.isDiscount ? rng.bounded(50, 101) / 100.0 : rng.bounded(100, 6000) / 100.0;
                if (rng.bounded(4) == 0) {
                    // One window in four gets a package of 60 to 299 minutes at 10.00 to 199.99.
                    w.packageMinutes = rng.bounded(60, 300);
                    w.packagePrice = rng.bounded(1000, 20000) / 100.0;
                }
                g.windows.push_back(w);
            }
        }
    }
    // One holiday whose day of the month is 1 to 8.
    g.holidays << QStringLiteral("06-0%1").arg(rng.bounded(1, 9));

    const qint64 base = at(QStringLiteral("2026-06-05 08:00:00"));
    // Play starts anywhere in the 24 hours after the base time, so it can cross midnights and day
    // codes.
    qint64 cursor = base + rng.bounded(0, 86400);
    const int stretches = rng.bounded(1, 5);
    g.closed = rng.bounded(2) == 0;
    for (int k = 0; k < stretches; ++k) {
        PlayStretch s;
        s.start = cursor;
        // Each stretch lasts from 1 minute to 6 hours.
        s.end = cursor + rng.bounded(60, 6 * 3600);
        // Occasionally a stretch that overlaps the one before.
        cursor = s.end + (rng.bounded(5) == 0 ? -rng.bounded(0, 1800) : rng.bounded(0, 3600));
        // The running stretch keeps its generated end as well, but running tells the engine to use
        // now.
        if (k == stretches - 1 && !g.closed)
            s.running = true;
        g.play.stretches.push_back(s);
    }
    const qint64 first = g.play.stretches.front().start;
    const int lines = rng.bounded(5, 21);
    // State 1 is drawn three times in seven; -1 and 0 give lines the engine leaves out.
    const int states[] = {1, 1, 1, 2, 3, -1, 0};
    for (int k = 0; k < lines; ++k) {
        const GeneratedItem &s = generatedItems[rng.bounded(int(std::size(generatedItems)))];
        PlayLine l;
        l.id = 100 + k;
        l.item = s.name;
        // feeType 2 marks timed lines and 1 counted ones; properties skips feeType 1 when checking
        // played minutes.
        l.feeType = s.timed ? 2 : 1;
        l.count = rng.bounded(1, 4);
        // Bookings fall within 4 hours of the first stretch's start.
        l.bookedAt = first + rng.bounded(0, 4 * 3600);
        l.state = states[rng.bounded(int(std::size(states)))];
        // Ended lines end 0 to 5 hours after their booking.
        if (l.state == 3)
            l.endedAt = l.bookedAt + rng.bounded(0, 5 * 3600);
        g.play.lines.push_back(l);
    }
    // One linked fee in the goods class and one in the base class, each 0 to 49.99.
    g.play.linked.push_back({kCola, rng.bounded(0, 5000) / 100.0});
    g.play.linked.push_back({kTableFee, rng.bounded(0, 5000) / 100.0});

    // A quarter of requests use kNoPlan, under which the generated plan rows should not apply.
    g.request.plan = rng.bounded(4) == 0 ? kNoPlan : kPlan;
    g.request.tableClass = kTableClass;
    g.request.memberClass = memberClasses[rng.bounded(2)];
    g.request.decimals = 2;
    // Now is up to two hours after the last cursor, which can fall before the end of an overlapped
    // last stretch.
    g.request.now = cursor + rng.bounded(0, 7200);
    return g;
}

// QCOMPARE in this helper returns only from the helper on failure, so callers check
// QTest::currentTestFailed afterwards. Played and charged minutes are not compared.
void compareFees(const ClassFee &a, const ClassFee &b)
{
    QCOMPARE(a.ok, b.ok);
    QCOMPARE(a.total, b.total);
    QCOMPARE(a.minutesToNextUnit, b.minutesToNextUnit);
    QCOMPARE(a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i) {
        QCOMPARE(a.lines[i].id, b.lines[i].id);
        QCOMPARE(a.lines[i].fee, b.lines[i].fee);
        QCOMPARE(a.lines[i].charged, b.lines[i].charged);
        QCOMPARE(a.lines[i].billedMinutes, b.lines[i].billedMinutes);
    }
}

// Whole minutes of the joined stretches, counted without any splitting.
int wholeMinutesOfPlay(const PlayRecordInput &p, qint64 now)
{
    // Stretches with no positive length up to now are dropped; a running stretch ends at now.
    std::vector<std::pair<qint64, qint64>> iv;
    for (const PlayStretch &s : p.stretches)
        if ((s.running ? now : s.end) > s.start)
            iv.emplace_back(s.start, s.running ? now : s.end);
    std::sort(iv.begin(), iv.end());
    int minutes = 0;
    qint64 from = 0, to = 0;
    bool open = false;
    // Sorted intervals are merged while the next one starts before the current run ends; one
    // starting exactly at the end begins a new run.
    for (const auto &[a, b] : iv) {
        if (open && a < to) {
            to = std::max(to, b);
            continue;
        }
        if (open)
            minutes += int((to - from) / 60);
        from = a;
        to = b;
        open = true;
    }
    if (open)
        minutes += int((to - from) / 60);
    return minutes;
}

} // namespace

void TestFeeEngine::properties()
{
    // A fixed seed repeats the same 1500 cases on every run.
    QRandomGenerator rng(20260601);
    // A separate engine shuffles, so shuffling does not change what generate draws next.
    std::mt19937 shuffler(7);
    for (int round = 0; round < 1500; ++round) {
        const Generated g = generate(rng);
        const Tariff tariff = build(g, nullptr);
        const Tariff shuffledTariff = build(g, &shuffler);
        // The generator only makes rows that finish must accept.
        QVERIFY(tariff.problems().isEmpty());
        PlayRecordInput shuffledPlay = g.play;
        std::shuffle(shuffledPlay.lines.begin(), shuffledPlay.lines.end(), shuffler);
        std::shuffle(shuffledPlay.stretches.begin(), shuffledPlay.stretches.end(), shuffler);

        // Every case is priced both normally and with changedTable set.
        for (bool changed : {false, true}) {
            PriceRequest r = g.request;
            r.changedTable = changed;
            // One ClassFee per fee class; the checks below treat index 0 as the base class.
            const auto fees = pricePlayRecord(tariff, g.play, r);
            const auto again = pricePlayRecord(shuffledTariff, shuffledPlay, r);
            for (size_t c = 0; c < fees.size(); ++c) {
                const ClassFee &f = fees[c];
                QVERIFY2(f.ok, qPrintable(f.error));
                // Line fees add up to the class total.
                double sum = 0;
                for (const LineFee &l : f.lines) {
                    QVERIFY(std::isfinite(l.fee));
                    sum += l.fee;
                    // Charged minutes equal billed minutes (the changed-table formula
                    // prices from the played minutes instead).
                    if (l.charged && l.billedMinutes > 0 && !(changed && c == 0))
                        QCOMPARE(l.chargedMinutes, l.billedMinutes);
                }
                // The class's own total is the sum of its line fees rounded to 2 decimals.
                QCOMPARE(f.ownTotal, roundMoney(sum, 2));
                // The total adds the linked fees to the own total and rounds to 6 decimals.
                QCOMPARE(f.total, roundMoney(f.ownTotal + f.linkedTotal, 6));
                // Neither the order of lines and stretches nor that of tariff rows matters.
                compareFees(f, again[c]);
                // Returning here stops the loop at the first failure instead of piling up failures
                // from later rounds.
                if (QTest::currentTestFailed())
                    return;
            }
            // Splitting at midnight and windows never loses a minute of the base class.
            for (const PlayLine &l : g.play.lines) {
                // Every generated line names an item from generatedItems, all of which are in the
                // tariff.
                const TariffItem *i = tariff.item(l.item);
                // Only timed base lines in state 1 or 2 are checked; ended and counted lines have
                // their own minutes.
                if (i->className != kBaseFeeClass || l.feeType == 1 || l.state == 3 || l.state <= 0)
                    continue;
                for (const LineFee &lf : fees[0].lines)
                    if (lf.id == l.id)
                        QCOMPARE(lf.playedMinutes, wholeMinutesOfPlay(g.play, r.now));
            }
            // A closed record costs the same whenever it is priced.
            if (g.closed) {
                PriceRequest later = r;
                // Three days and 1234 seconds later; with no running stretch, nothing should
                // change.
                later.now += 3 * 86400 + 1234;
                const auto laterFees = pricePlayRecord(tariff, g.play, later);
                for (size_t c = 0; c < fees.size(); ++c)
                    compareFees(fees[c], laterFees[c]);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
}

// Runs the slots without creating an application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestFeeEngine)
#include "test_feeengine.moc"
