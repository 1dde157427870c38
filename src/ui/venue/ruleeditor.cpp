// The charge-rule editor.
#include "venue/ruleeditor.h"

#include "common/formfields.h"
#include "common/messages.h"
#include "common/session.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Captions of the day columns, in the order of TFrame012::values: entry d heads grid column d
// above values[d], so the order must match the model's day indices.
const char *const kDayCaptions[kDayValueCount] = {"星期一", "星期二", "星期三", "星期四",
                                                  "星期五", "星期六", "星期日", "节假日"};

// A box for one day value. The validator takes digits with at most one dot, so "0.85", "12." and
// an empty box all pass while "1.2.3" is refused. The validator is parented to the box and goes
// away with it.
QLineEdit *valueBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(70);
    static const QRegularExpression number(QStringLiteral("[0-9]*\\.?[0-9]*"));
    box->setValidator(new QRegularExpressionValidator(number, box));
    return box;
}

// A whole-number box of the timing panel: digits only, "0" when left empty.
QLineEdit *wholeNumberBox(QWidget *parent, const QString &name, int value)
{
    auto *box = new QLineEdit(QString::number(value), parent);
    box->setObjectName(name);
    box->setMaximumWidth(70);
    makeNumberBox(box);
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    box->setValidator(new QRegularExpressionValidator(digits, box));
    return box;
}

// A plain label owned by the given parent.
QLabel *text(QWidget *parent, const QString &t)
{
    return new QLabel(t, parent);
}

} // namespace

// The frame only builds and lays out its widgets. TRoleSetF connects them and fills them from the
// panel model, and the index only makes each frame's object name distinct, as in "TFrame012_0" and
// "TFrame012_1".
TFrame012::TFrame012(int index, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TFrame012_%1").arg(index));
    setFrameShape(QFrame::StyledPanel);
    discount = new QRadioButton(QStringLiteral("折扣"), this);
    discount->setObjectName(QStringLiteral("Rb_Discount"));
    price = new QRadioButton(QStringLiteral("优惠"), this);
    price->setObjectName(QStringLiteral("Rb_Price"));
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("Tb_End"));
    // With one slider step per half hour, a tick interval and page step of 2 make each tick and
    // each page move one hour.
    slider->setRange(0, kHalfHourSteps);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(2);
    slider->setPageStep(2);
    bar = new QLabel(this);
    bar->setObjectName(QStringLiteral("Lbl_Bar"));
    // Start and end are shown, not typed: syncFrames writes them from the model after every slider
    // change.
    start = new QLineEdit(this);
    start->setObjectName(QStringLiteral("Edt_Start"));
    start->setReadOnly(true);
    end = new QLineEdit(this);
    end->setObjectName(QStringLiteral("Edt_End"));
    end->setReadOnly(true);
    // Day boxes are named Edt_W1 to Edt_W8, one past their array index.
    for (int d = 0; d < kDayValueCount; ++d)
        values[size_t(d)] = valueBox(this, QStringLiteral("Edt_W%1").arg(d + 1));
    packageMinutes = new QLineEdit(this);
    packageMinutes->setObjectName(QStringLiteral("Edt_MinMinutes"));
    makeNumberBox(packageMinutes);
    packagePrice = new QLineEdit(this);
    packagePrice->setObjectName(QStringLiteral("Edt_MinPay"));
    makeNumberBox(packagePrice);

    auto *modes = new QHBoxLayout;
    modes->addWidget(discount);
    modes->addWidget(text(this, QStringLiteral("(消费品中设置的价格基础上的折扣率)")));
    modes->addWidget(price);
    modes->addWidget(text(this, QStringLiteral("(消费品设置处单元时间价格)")));
    modes->addStretch();
    auto *times = new QHBoxLayout;
    times->addWidget(bar);
    times->addWidget(slider, 1);
    times->addWidget(text(this, QStringLiteral("开始：")));
    times->addWidget(start);
    times->addWidget(text(this, QStringLiteral("结束：")));
    times->addWidget(end);
    auto *days = new QGridLayout;
    for (int d = 0; d < kDayValueCount; ++d) {
        days->addWidget(text(this, QString::fromUtf8(kDayCaptions[d])), 0, d);
        days->addWidget(values[size_t(d)], 1, d);
    }
    auto *package = new QHBoxLayout;
    package->addWidget(text(this, QStringLiteral("计时超过")));
    package->addWidget(packageMinutes);
    package->addWidget(text(this, QStringLiteral("分转包场")));
    package->addWidget(text(this, QStringLiteral("包场费")));
    package->addWidget(packagePrice);
    package->addStretch();
    // Rows from top to bottom: mode choice, time window, day values, package rule.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addLayout(times);
    layout->addLayout(days);
    layout->addLayout(package);
}

// When openRuleEditor refuses, the constructor returns with no widgets built, and refusal()
// carries the reason.
TRoleSetF::TRoleSetF(VenueContext context, const RuleKey &key, RuleLevel level, QWidget *parent)
    : QDialog(parent), ctx_(context), key_(key), level_(level)
{
    setObjectName(QStringLiteral("TRoleSetF"));
    setWindowTitle(QStringLiteral("优惠方案设置"));
    const RuleEditorData data = openRuleEditor(ctx_.db, key_, level_);
    if (!data.outcome.ok()) {
        refusal_ = data.outcome.message;
        return;
    }
    firstPanelPriceOnly_ = data.firstPanelPriceOnly;
    timingEnabled_ = data.timingEnabled;
    model_.load(data.windows, data.isDiscount, data.startingValue);
    // The model is switched to price mode for the first panel, so it agrees with the radio buttons
    // that addFrame fixes for that panel.
    if (firstPanelPriceOnly_)
        model_.setMode(0, false);

    // The container ends with a stretch. addFrame inserts each frame before it, so panels stack at
    // the top and the stretch stays last.
    auto *container = new QWidget;
    panelsLayout_ = new QVBoxLayout(container);
    panelsLayout_->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(container);
    scroll->setMinimumHeight(320);

    auto *timing = new QGroupBox(QStringLiteral("详细设置"), this);
    timing->setObjectName(QStringLiteral("Gb_Timing"));
    const FeeModeTiming &t = data.timing;
    minPay_ = wholeNumberBox(timing, QStringLiteral("Edt_FeeMinPay"), int(t.minPay));
    freeMinutes_ = wholeNumberBox(timing, QStringLiteral("Edt_MaxMinutes"), t.freeMinutes);
    feeUnit_ = wholeNumberBox(timing, QStringLiteral("Edt_FeeUnit"), t.feeUnit);
    grace_ = wholeNumberBox(timing, QStringLiteral("Edt_BCFee"), t.graceMinutes);
    autoChange_ = wholeNumberBox(timing, QStringLiteral("Edt_AutoChangeMinutes"), t.autoChangeMinutes);
    auto *line1 = new QHBoxLayout;
    line1->addWidget(text(timing, QStringLiteral("本计费最低消费")));
    line1->addWidget(minPay_);
    line1->addWidget(text(timing, QStringLiteral("元。开台后，消费时间超过")));
    line1->addWidget(freeMinutes_);
    line1->addWidget(text(timing, QStringLiteral("分钟开始计费，以")));
    line1->addWidget(feeUnit_);
    line1->addWidget(text(timing, QStringLiteral("分钟作为一个计时周期。")));
    line1->addStretch();
    auto *line2 = new QHBoxLayout;
    line2->addWidget(text(timing, QStringLiteral("每满一个周期后，再超过")));
    line2->addWidget(grace_);
    line2->addWidget(text(timing, QStringLiteral("分钟开始计费下一周期。")));
    line2->addWidget(text(timing, QStringLiteral("总消费时间超过")));
    line2->addWidget(autoChange_);
    line2->addWidget(text(timing, QStringLiteral("分钟后按分钟计费。")));
    line2->addWidget(text(timing, QStringLiteral("此参数为0时不起作用。")));
    line2->addStretch();
    auto *timingLayout = new QVBoxLayout(timing);
    timingLayout->addLayout(line1);
    timingLayout->addLayout(line2);
    timingLayout->addWidget(text(timing, QStringLiteral("﹡说明：计时周期一般可以设置成 1分钟、10分钟、15分钟、30分钟等，"
                                                        "计时周期处为 1 表示按分钟精确计费。")));
    // Disabling the group only blocks editing. save still reads all five boxes.
    timing->setEnabled(timingEnabled_);

    auto *save = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral(" 保 存"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关 闭"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = text(this, ruleCaptionPath(key_, level_));
    caption->setObjectName(QStringLiteral("Lbl_Caption"));
    layout->addWidget(caption);
    layout->addWidget(scroll, 1);
    layout->addWidget(timing);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &TRoleSetF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Frames are created empty, and the single syncFrames afterwards writes every panel's values
    // into them.
    for (int i = 0; i < model_.panelCount(); ++i)
        addFrame();
    syncFrames();
    new EditingKeys(timing);
}

QLineEdit *TRoleSetF::timingBox(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

void TRoleSetF::addFrame()
{
    // The new frame's index is captured by value in each lambda below, so every connection reports
    // its own panel.
    const int i = int(frames_.size());
    auto *frame = new TFrame012(i);
    panelsLayout_->insertWidget(panelsLayout_->count() - 1, frame);
    frames_.push_back(frame);
    // Disabling the discount button keeps the first panel in price mode for its whole life.
    if (i == 0 && firstPanelPriceOnly_) {
        // Its Monday value is the item's base price.
        frame->discount->setChecked(false);
        frame->discount->setEnabled(false);
        frame->price->setChecked(true);
    }
    connect(frame->slider, &QSlider::valueChanged, this, [this, i](int v) { sliderMoved(i, v); });
    connect(frame->slider, &QSlider::sliderReleased, this, [this, i] { sliderRested(i); });
    // Only the discount button is connected. The two radio buttons share the frame as parent and
    // are auto-exclusive, so choosing price arrives here as discount toggled off.
    connect(frame->discount, &QRadioButton::toggled, this, [this, i](bool on) { model_.setMode(i, on); });
    for (int d = 0; d < kDayValueCount; ++d) {
        QLineEdit *box = frame->values[size_t(d)];
        // textEdited fires only on typing, not on setText, so valueEdited copying text into the
        // later boxes does not call itself again.
        connect(box, &QLineEdit::textEdited, this, [this, i, d](const QString &t) { valueEdited(i, d, t); });
        connect(box, &QLineEdit::editingFinished, this, [this, i, d] { valueLeft(i, d); });
    }
    // Both package boxes are read whenever either one is left. An empty box reads as 0.
    auto package = [this, i, frame] {
        model_.setPackage(i, frame->packageMinutes->text().toDouble(), frame->packagePrice->text().toDouble());
    };
    connect(frame->packageMinutes, &QLineEdit::editingFinished, this, package);
    connect(frame->packagePrice, &QLineEdit::editingFinished, this, package);
    new EditingKeys(frame);
}

// The loop is bounded by both counts because the model can hold more panels than there are frames
// until sliderRested adds the missing ones.
void TRoleSetF::syncFrames()
{
    for (int i = 0; i < model_.panelCount() && i < panelCount(); ++i) {
        TFrame012 *f = frames_[size_t(i)];
        const WindowPanelModel::Panel &p = model_.panel(i);
        f->setVisible(p.visible);
        {
            // Blocked so setValue does not re-enter sliderMoved.
            const QSignalBlocker blockSlider(f->slider);
            f->slider->setValue(p.end);
        }
        f->start->setText(model_.startText(i));
        f->end->setText(model_.endText(i));
        f->bar->setText(model_.barText(i));
        {
            // Blocked so writing the checks does not call model_.setMode back.
            const QSignalBlocker blockDiscount(f->discount);
            const QSignalBlocker blockPrice(f->price);
            f->discount->setChecked(p.isDiscount);
            f->price->setChecked(!p.isDiscount);
        }
        for (int d = 0; d < kDayValueCount; ++d)
            f->values[size_t(d)]->setText(dayValueText(p.values[size_t(d)]));
        f->packageMinutes->setText(dayValueText(p.packageMinutes));
        f->packagePrice->setText(dayValueText(p.packagePrice));
    }
}

void TRoleSetF::sliderMoved(int panel, int position)
{
    model_.moveSlider(panel, position);
    // While the user drags, the model moves and the frames are redrawn. New frames are added only
    // once the slider rests.
    if (frames_[size_t(panel)]->slider->isSliderDown())
        syncFrames();
    else
        sliderRested(panel); // moved by keyboard or wheel: it is at rest at once
}

void TRoleSetF::sliderRested(int panel)
{
    model_.sliderReleased(panel);
    // Frames are added here and in the constructor but never removed. Panels the model no longer
    // uses are hidden through their visible flag in syncFrames.
    while (panelCount() < model_.panelCount())
        addFrame();
    syncFrames();
}

// Typing in one day copies the same text into every later day. For example, "0.9" typed under 星期三
// fills 星期四 through 节假日. The model changes only when the box is left.
void TRoleSetF::valueEdited(int panel, int day, const QString &typed)
{
    TFrame012 *f = frames_[size_t(panel)];
    for (int d = day + 1; d < kDayValueCount; ++d)
        f->values[size_t(d)]->setText(typed);
}

void TRoleSetF::valueLeft(int panel, int day)
{
    if (checking_)
        return;
    TFrame012 *f = frames_[size_t(panel)];
    QLineEdit *box = f->values[size_t(day)];
    // dayValueFromBox yields no value when the text is not acceptable for the panel's mode, as the
    // discount warning below reports.
    const auto value = dayValueFromBox(box->text(), model_.panel(panel).isDiscount);
    if (!value) {
        // The boxes the typing copied into go back to what the rule holds; the focus returns
        // to this box without the others' leaving being checked again.
        checking_ = true;
        for (int d = day + 1; d < kDayValueCount; ++d)
            f->values[size_t(d)]->setText(dayValueText(model_.panel(panel).values[size_t(d)]));
        warn(this, kDiscountAboveOneMessage);
        box->setFocus();
        box->selectAll();
        checking_ = false;
        return;
    }
    // From this day on, the boxes are rewritten from the model, so they show what the model kept
    // rather than the raw typed copies.
    model_.editDayValue(panel, day, *value);
    for (int d = day; d < kDayValueCount; ++d)
        f->values[size_t(d)]->setText(dayValueText(model_.panel(panel).values[size_t(d)]));
}

void TRoleSetF::save()
{
    // windowsToSave sets bad to the first panel whose window cannot be saved and leaves -1 when
    // all can. That panel's start and end go into the warning, and its slider takes the focus.
    int bad = -1;
    RuleSaveRequest r;
    r.windows = model_.windowsToSave(&bad);
    if (bad >= 0) {
        warn(this, windowEndsTooEarlyMessage(model_.startText(bad), model_.endText(bad)));
        frames_[size_t(bad)]->slider->setFocus();
        return;
    }
    r.key = key_;
    r.level = level_;
    r.timing.minPay = minPay_->text().toDouble();
    r.timing.freeMinutes = freeMinutes_->text().toInt();
    r.timing.feeUnit = feeUnit_->text().toInt();
    r.timing.graceMinutes = grace_->text().toInt();
    r.timing.autoChangeMinutes = autoChange_->text().toInt();
    r.operatorName = ctx_.session.operatorName;
    // Before each saveChargeRules call, the lambda sets r.confirmed from the flag runService
    // passes in. The dialog closes only on success and otherwise stays open with its edits.
    const VenueOutcome out = runService(this, [&](bool confirmed) {
        r.confirmed = confirmed;
        return saveChargeRules(ctx_.db, ctx_.clock, r);
    });
    if (out.ok())
        accept();
}

} // namespace lanvira::ui
