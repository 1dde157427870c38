// The time-window panels of the charge-rule editor as a model: half-hour slider positions,
// contiguous windows, showing and hiding panels, the day-value boxes and the rows to save.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace lanvira {

inline constexpr int kHalfHourSteps = 48;   // slider positions 0..48 cover one day
inline constexpr int kMaxWindowPanels = 30; // panels one editor can hold
inline constexpr int kDayValueCount = 8;    // Monday .. Sunday, holiday

using DayValues = std::array<double, kDayValueCount>;

// One window of a charge rule as the rule editor shows it and the rule save writes it.
struct RuleWindow {
    QString start;          // "HH:mm:ss"
    QString end;            // "HH:mm:ss"; a window reaching midnight ends "23:59:59"
    bool isDiscount = true; // 折扣: factors on the item price; 优惠: prices per count unit
    DayValues values{1, 1, 1, 1, 1, 1, 1, 1};
    double packageMinutes = 0; // DS_MinMinutes, 0 = no package
    double packagePrice = 0;   // DS_MinPay
    bool operator==(const RuleWindow &) const = default;
};

// The time text of a slider position: p × 30 minutes; position 48 reads "23:59:59" as an
// end and "00:00:00" as a start.
QString windowPositionText(int position, bool asEnd);
// The slider position of a stored time of day: the nearest half hour, 23:59:59 (and a window
// end of 00:00:00) at 48. -1 when the text is not a time.
int windowPositionOf(const QString &timeText, bool asEnd);

// What leaving a day-value box makes of its text. Empty becomes 1. In discount mode a value
// of 10 or more is a percentage (85 → 0.85) and a value above 1 but under 10 is tenths
// (8 → 0.8); a discount still above 1 is refused (nullopt). Unreadable text is refused.
std::optional<double> dayValueFromBox(const QString &text, bool isDiscount);
// The box text of a value: "1", "0.8", "35.5".
QString dayValueText(double value);

// The refusal of a discount value that stays above 1.
inline const QString kDiscountAboveOneMessage = QStringLiteral("折扣率不能大于1，请重新输入！");

// The refusal of a window that ends where it starts or before (it would be read as a
// whole-day window and charge the day twice).
QString windowEndsTooEarlyMessage(const QString &start, const QString &end);

class WindowPanelModel {
public:
    struct Panel {
        int end = kHalfHourSteps; // slider position where the window ends
        bool visible = true;
        bool isDiscount = true;
        DayValues values{1, 1, 1, 1, 1, 1, 1, 1};
        double packageMinutes = 0;
        double packagePrice = 0;
    };

    // One default panel over the whole day, every value `startingValue`.
    void reset(bool isDiscount, double startingValue);
    // One panel per stored window, in the order given (ordered by start). Empty: reset().
    void load(const std::vector<RuleWindow> &windows, bool isDiscount, double startingValue);

    int panelCount() const { return int(panels_.size()); } // created, shown or hidden
    const Panel &panel(int i) const { return panels_[size_t(i)]; }
    bool isVisible(int i) const { return panels_[size_t(i)].visible; }
    int visibleCount() const;

    // Where panel i starts: the end of the panel before it (0 for the first).
    int start(int i) const { return i == 0 ? 0 : panels_[size_t(i - 1)].end; }
    int end(int i) const { return panels_[size_t(i)].end; }
    QString startText(int i) const { return windowPositionText(start(i), false); }
    QString endText(int i) const { return windowPositionText(end(i), true); }
    QString barText(int i) const { return startText(i) + QStringLiteral("至") + endText(i); }

    // The slider of panel i moves to `position` (clamped to 0..48): the next panel's slider is
    // pushed to position + 1 when it is not above it, the previous one pulled to position − 1
    // when it is not below it and position − 1 is above 1; the pushed and pulled sliders move
    // their own neighbours the same way. Panels after a shown panel that now ends at 48 are
    // hidden at once.
    void moveSlider(int i, int position);
    // The slider of panel i comes to rest. Below 48 the next panel is shown (created from
    // this end to 48 in the current mode, with the starting value, when it does not exist);
    // at 48 every later panel is hidden. The thirtieth panel, which has no next panel to cover
    // the rest of the day, snaps to 48. Returns the index of a panel created, or -1.
    int sliderReleased(int i);

    // Day value `day` (0 Monday .. 7 holiday) of panel i; the value is copied into every box
    // to its right, the holiday box included.
    void editDayValue(int i, int day, double value);
    void setMode(int i, bool isDiscount) { panels_[size_t(i)].isDiscount = isDiscount; }
    void setPackage(int i, double minutes, double price);
    // The mode and starting value new panels get.
    void setCurrentMode(bool isDiscount) { currentDiscount_ = isDiscount; }
    bool currentMode() const { return currentDiscount_; }
    double startingValue() const { return startingValue_; }

    // The windows of the shown panels in order. A shown panel that ends where it starts (or
    // before) is refused: `badPanel` gets its index and the result is empty.
    std::vector<RuleWindow> windowsToSave(int *badPanel = nullptr) const;

private:
    void push(int i, int position);
    void pull(int i, int position);
    Panel newPanel() const;

    std::vector<Panel> panels_;
    bool currentDiscount_ = true;
    double startingValue_ = 1;
};

} // namespace lanvira
