// The charge-rule editor (TRoleSetF): one window panel (TFrame012) per time window, driven
// by the core's panel model, and the timing panel "详细设置" of an item.
#pragma once

#include "venue/chargerules.h"
#include "venue/venueui.h"
#include "venue/windowpanels.h"

#include <QDialog>
#include <QFrame>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QVBoxLayout;

namespace lanvira::ui {

class TFrame012 : public QFrame {
    Q_OBJECT
public:
    TFrame012(int index, QWidget *parent = nullptr);
    QRadioButton *discount;
    QRadioButton *price;
    QSlider *slider; // 0..48 half hours: where the window ends
    QLabel *bar;     // start + "至" + end
    QLineEdit *start;
    QLineEdit *end;
    std::array<QLineEdit *, kDayValueCount> values; // 星期一 .. 星期日, 节假日
    QLineEdit *packageMinutes;
    QLineEdit *packagePrice;
};

class TRoleSetF : public QDialog {
    Q_OBJECT
public:
    TRoleSetF(VenueContext context, const RuleKey &key, RuleLevel level, QWidget *parent = nullptr);

    // Why the editor cannot open (levels 0 and 1 of a plan with rules); empty when it can.
    QString refusal() const { return refusal_; }
    const WindowPanelModel &model() const { return model_; }
    int panelCount() const { return int(frames_.size()); }
    TFrame012 *panel(int i) const { return frames_[size_t(i)]; }
    QLineEdit *timingBox(const QString &objectName) const;
    void save();

private:
    void addFrame();
    void syncFrames();
    void sliderMoved(int panel, int position);
    void sliderRested(int panel);
    void valueEdited(int panel, int day, const QString &text);
    void valueLeft(int panel, int day);

    VenueContext ctx_;
    RuleKey key_;
    RuleLevel level_;
    QString refusal_;
    bool firstPanelPriceOnly_ = false;
    bool timingEnabled_ = false;
    bool checking_ = false; // a value box's refusal is on screen
    WindowPanelModel model_;
    std::vector<TFrame012 *> frames_;
    QVBoxLayout *panelsLayout_ = nullptr;
    QLineEdit *minPay_ = nullptr;
    QLineEdit *freeMinutes_ = nullptr;
    QLineEdit *feeUnit_ = nullptr;
    QLineEdit *grace_ = nullptr;
    QLineEdit *autoChange_ = nullptr;
};

} // namespace lanvira::ui
