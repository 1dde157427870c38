// The tariff as the fee engine reads it: items, fee modes, plan windows and holidays,
// held in memory so a whole board (or a report of thousands of bills) is priced from
// one read of the tariff tables.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <vector>

namespace lanvira {

// A Consumer row.
struct TariffItem {
    QString name;         // CM_Name
    QString className;    // CM_ClassName: one of the four fee classes
    double fee = 0;       // CM_Fee: price per countUnit
    double countUnit = 1; // CM_CountUnit: minutes (timed) or pieces (counted) the price is for
    int freeMinutes = 0;  // CM_MinStart
    int feeUnit = 0;      // Fee_unit: billing unit in minutes, 0 counts as 1
    QString error;        // why the item cannot be priced; empty when it can
};

// A ConsumerFeeModeSet row: the timing rules of an item under one plan for one member class.
struct FeeMode {
    double minPay = 0;         // MinPay: minimum charge of the line
    int autoChangeMinutes = 0; // AutoChangeMinutes: per-minute billing from here on, 0 = off
    int graceMinutes = 0;      // BCFee
    int freeMinutes = 0;       // MaxMinutes
    int feeUnit = 1;           // Fee_unit, 0 counts as 1
    QString error;
};

// A DisCountStyle row as stored (times as texts).
struct PlanWindowRow {
    QString plan;           // DS_Name
    QString tableClass;     // TC_Name
    QString item;           // CM_Name: an item or a fee class
    QString memberClass;    // MC_MemberClass, "无" for guests without a card
    bool isDiscount = true; // DS_IsDisCount: rates are factors on the price, else prices
    QString startTime;      // DS_StartTime "hh:mm:ss"
    QString endTime;        // DS_EndTime; 23:59:59 (or 00:00:00) reaches the end of the day
    std::array<double, 8> rates{1, 1, 1, 1, 1, 1, 1, 1}; // Monday .. Sunday, holiday
    double packageMinutes = 0;                           // DS_MinMinutes, 0 = no package
    double packagePrice = 0;                             // DS_MinPay
};

// One window of a plan, on the seconds of a day: [start, end), end up to 86400.
struct PlanWindow {
    int start = 0;
    int end = 0;
    bool isDiscount = true;
    std::array<double, 8> rates{};
    double packageMinutes = 0;
    double packagePrice = 0;
    // The rate of a day code 1..8 (Monday .. Sunday, 8 holiday).
    double rate(int dayCode) const { return rates[static_cast<size_t>(dayCode - 1)]; }
};

// The windows of one (plan, table class, item or class, member class), ordered by start,
// and the day cut into parts each charged by at most one window. Where windows overlap,
// a moment belongs to the window that started last; a window whose end is not after its
// start covers nothing.
struct WindowSet {
    struct Part {
        int from = 0;    // second of the day, inclusive
        int to = 0;      // exclusive
        int window = -1; // index into windows, -1 = no window covers it
    };
    std::vector<PlanWindow> windows;
    std::vector<Part> dayParts; // covers [0, 86400) without gaps
    QString error;              // a row could not be read; the set must not be used

    // The window holding a second of the day, or null.
    const PlanWindow *windowAt(int secondOfDay) const;
};

// The windows of one plan for one table class and member class, by item or fee class: the
// engine finds this once per priced class and then looks items up by name alone.
struct PlanWindows {
    QHash<QString, WindowSet> byItem;
    const WindowSet *find(const QString &itemOrClass) const
    {
        const auto it = byItem.constFind(itemOrClass);
        return it == byItem.cend() ? nullptr : &*it;
    }
};

// The fee modes of one plan for one stored member class, by item.
struct PlanFeeModes {
    QHash<QString, FeeMode> byItem;
    const FeeMode *find(const QString &item) const
    {
        const auto it = byItem.constFind(item);
        return it == byItem.cend() ? nullptr : &*it;
    }
};

class Tariff {
public:
    void addItem(TariffItem item);
    void addFeeMode(const QString &plan, const QString &item, const QString &memberClass, FeeMode mode);
    void addWindow(const PlanWindowRow &row);
    void addHoliday(const QString &monthDay); // "MM-DD"
    // Orders the windows and cuts the days; call once after the last add.
    void finish();

    const TariffItem *item(const QString &name) const;
    // The fee mode of an item for a plan and the stored member class ("非会员" for guests).
    const FeeMode *feeMode(const QString &plan, const QString &item, const QString &feeModeClass) const;
    const WindowSet *windows(const QString &plan, const QString &tableClass, const QString &itemOrClass,
                             const QString &memberClass) const;
    const PlanWindows *planWindows(const QString &plan, const QString &tableClass,
                                   const QString &memberClass) const;
    const PlanFeeModes *planFeeModes(const QString &plan, const QString &feeModeClass) const;
    bool planHasWindows(const QString &plan) const { return plansWithWindows_.contains(plan); }
    bool isHoliday(int month, int day) const;

    // Rows that could not be read (bad times, bad numbers); pricing a line that uses one
    // gives an error, the others price normally.
    const QStringList &problems() const { return problems_; }
    int itemCount() const { return int(items_.size()); }

private:
    struct FeeModeKey {
        QString plan, memberClass;
        bool operator==(const FeeModeKey &) const = default;
    };
    struct WindowKey {
        QString plan, tableClass, memberClass;
        bool operator==(const WindowKey &) const = default;
    };
    friend size_t qHash(const FeeModeKey &k, size_t seed) { return qHashMulti(seed, k.plan, k.memberClass); }
    friend size_t qHash(const WindowKey &k, size_t seed)
    {
        return qHashMulti(seed, k.plan, k.tableClass, k.memberClass);
    }

    QHash<QString, TariffItem> items_;
    QHash<FeeModeKey, PlanFeeModes> feeModes_;
    QHash<WindowKey, PlanWindows> windows_;
    QSet<QString> plansWithWindows_;
    std::bitset<13 * 32> holidays_;
    QStringList problems_;
};

// "hh:mm:ss" (or a date-time text ending in it) -> second of the day; -1 when unreadable.
int secondOfDayFromText(const QString &text);

} // namespace lanvira
