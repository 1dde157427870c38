// The rule editor's window panels.
#include "venue/windowpanels.h"

#include "billing/tariff.h"

#include <QTime>
#include <algorithm>
#include <cmath>

namespace lanvira {
namespace {

// A slider position times 1800 seconds is its time of day, so position 17 is 08:30:00.
constexpr int kStepSeconds = 1800;
constexpr int kLastSecond = 86399;

} // namespace

QString windowPositionText(int position, bool asEnd)
{
    // Position 48 is midnight: as an end it reads as the day's last second, as a start as
    // 00:00:00.
    if (position >= kHalfHourSteps)
        return asEnd ? QStringLiteral("23:59:59") : QStringLiteral("00:00:00");
    return QTime(0, 0).addSecs(std::max(position, 0) * kStepSeconds).toString(QStringLiteral("HH:mm:ss"));
}

int windowPositionOf(const QString &timeText, bool asEnd)
{
    const int second = secondOfDayFromText(timeText);
    if (second < 0)
        return -1;
    // A stored end at 23:59:59 or at 00:00:00 means the window runs to midnight, so both map to 48
    // rather than to 0.
    if (asEnd && (second == kLastSecond || second == 0))
        return kHalfHourSteps;
    // The nearest half hour, with lround taking halves up: 08:40:00 is 31200/1800 = 17.33 → 17,
    // and 08:45:00 is 17.5 → 18.
    return std::clamp(int(std::lround(double(second) / kStepSeconds)), 0, kHalfHourSteps);
}

std::optional<double> dayValueFromBox(const QString &text, bool isDiscount)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1.0;
    bool ok = false;
    double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    // A discount is a factor of at most 1, so larger entries are read as percent or tenths: 85 →
    // 0.85, 8 → 0.8, 10 → 0.1.
    if (isDiscount) {
        if (value >= 10)
            value /= 100;
        else if (value > 1)
            value /= 10;
        if (value > 1)
            return std::nullopt;
    }
    return value;
}

QString dayValueText(double value)
{
    return QString::number(value, 'g', 12);
}

WindowPanelModel::Panel WindowPanelModel::newPanel() const
{
    Panel p;
    p.isDiscount = currentDiscount_;
    p.values.fill(startingValue_);
    return p;
}

void WindowPanelModel::reset(bool isDiscount, double startingValue)
{
    currentDiscount_ = isDiscount;
    startingValue_ = startingValue;
    panels_.assign(1, newPanel());
}

void WindowPanelModel::load(const std::vector<RuleWindow> &windows, bool isDiscount, double startingValue)
{
    // reset() stores the mode and starting value that panels added later take; stored windows keep
    // their own mode.
    reset(isDiscount, startingValue);
    if (windows.empty())
        return;
    panels_.clear();
    for (const RuleWindow &w : windows) {
        if (int(panels_.size()) == kMaxWindowPanels)
            break;
        Panel p;
        const int end = windowPositionOf(w.end, true);
        // Only ends are read, because a panel's start is the end of the panel before it.
        p.end = end < 0 ? kHalfHourSteps : end;
        p.isDiscount = w.isDiscount;
        p.values = w.values;
        p.packageMinutes = w.packageMinutes;
        p.packagePrice = w.packagePrice;
        panels_.push_back(p);
    }
}

int WindowPanelModel::visibleCount() const
{
    return int(std::count_if(panels_.begin(), panels_.end(), [](const Panel &p) { return p.visible; }));
}

void WindowPanelModel::moveSlider(int i, int position)
{
    if (i < 0 || i >= panelCount())
        return;
    position = std::clamp(position, 0, kHalfHourSteps);
    panels_[size_t(i)].end = position;
    // With ends [10, 20, 30] and slider 0 moved to 25, panel 1 (20 ≤ 25) is pushed to 26 and panel
    // 2 (30 > 26) stays, giving [25, 26, 30].
    if (i + 1 < panelCount() && panels_[size_t(i + 1)].end <= position)
        push(i + 1, position + 1);
    // With ends [25, 26, 30] and slider 2 moved to 5, panel 1 is pulled to 4 and panel 0 to 3; no
    // slider is pulled to 1 or below.
    if (i > 0 && panels_[size_t(i - 1)].end >= position && position - 1 > 1)
        pull(i - 1, position - 1);
}

void WindowPanelModel::push(int i, int position)
{
    // The clamp at 48 makes a push near midnight chain on, setting every later panel to 48.
    position = std::min(position, kHalfHourSteps);
    panels_[size_t(i)].end = position;
    if (i + 1 < panelCount() && panels_[size_t(i + 1)].end <= position)
        push(i + 1, position + 1);
}

void WindowPanelModel::pull(int i, int position)
{
    panels_[size_t(i)].end = position;
    if (i > 0 && panels_[size_t(i - 1)].end >= position && position - 1 > 1)
        pull(i - 1, position - 1);
}

int WindowPanelModel::sliderReleased(int i)
{
    if (i < 0 || i >= panelCount())
        return -1;
    if (panels_[size_t(i)].end >= kHalfHourSteps) {
        for (size_t j = size_t(i) + 1; j < panels_.size(); ++j)
            panels_[j].visible = false;
        return -1;
    }
    if (i + 1 < panelCount()) {
        panels_[size_t(i + 1)].visible = true;
        return -1;
    }
    // The new panel starts at this end and runs to 48 in the current mode, with every value the
    // starting value.
    if (panelCount() < kMaxWindowPanels) {
        panels_.push_back(newPanel());
        return panelCount() - 1;
    }
    // No panel can follow the last one: it covers the rest of the day itself.
    panels_[size_t(i)].end = kHalfHourSteps;
    return -1;
}

void WindowPanelModel::editDayValue(int i, int day, double value)
{
    if (i < 0 || i >= panelCount() || day < 0 || day >= kDayValueCount)
        return;
    DayValues &values = panels_[size_t(i)].values;
    // Editing day 2 (Wednesday) to 0.8 sets boxes 2 to 7 to 0.8 and keeps Monday and Tuesday.
    for (int d = day; d < kDayValueCount; ++d)
        values[size_t(d)] = value;
}

void WindowPanelModel::setPackage(int i, double minutes, double price)
{
    panels_[size_t(i)].packageMinutes = minutes;
    panels_[size_t(i)].packagePrice = price;
}

std::vector<RuleWindow> WindowPanelModel::windowsToSave(int *badPanel) const
{
    std::vector<RuleWindow> out;
    // from carries the end of the last shown panel and skips hidden ones: ends [16, 36, 48] give
    // 00:00:00-08:00:00, 08:00:00-18:00:00 and 18:00:00-23:59:59.
    int from = 0;
    for (int i = 0; i < panelCount(); ++i) {
        const Panel &p = panels_[size_t(i)];
        if (!p.visible)
            continue;
        // An end at or before the start refuses the whole save: the result is empty and badPanel
        // names the panel.
        if (p.end <= from) {
            if (badPanel)
                *badPanel = i;
            return {};
        }
        RuleWindow w;
        w.start = windowPositionText(from, false);
        w.end = windowPositionText(p.end, true);
        w.isDiscount = p.isDiscount;
        w.values = p.values;
        w.packageMinutes = p.packageMinutes;
        w.packagePrice = p.packagePrice;
        out.push_back(w);
        from = p.end;
    }
    if (badPanel)
        *badPanel = -1;
    return out;
}

} // namespace lanvira
