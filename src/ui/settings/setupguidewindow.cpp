// The set-up guide window.
#include "settings/setupguidewindow.h"

#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

// Builds the read-only tip box, the "不再显示" box and the three step buttons, then reads the steps
// and shows the step it was asked for.
THowToStartF::THowToStartF(Db &db, QString sysSetIni, int step, std::function<void(const QString &)> openModule,
                           QWidget *parent)
    : QDialog(parent), db_(db), sysSetIni_(std::move(sysSetIni)), openModule_(std::move(openModule))
{
    setObjectName(QStringLiteral("THowToStartF"));
    setWindowTitle(QStringLiteral("如何开始"));
    tip_ = new QPlainTextEdit(this);
    tip_->setObjectName(QStringLiteral("Memo_Tips"));
    tip_->setReadOnly(true);
    tip_->setMinimumSize(420, 160);
    dontShow_ = new QCheckBox(QStringLiteral("不再显示"), this);
    dontShow_->setObjectName(QStringLiteral("Chk_NoShow"));
    // The box shows the inverse of the stored setting: ticked means the guide is not shown at
    // start.
    dontShow_->setChecked(!guideShownAtStart(sysSetIni_));
    auto *previousButton = makeButton(this, QStringLiteral("Btn_Prior"), QStringLiteral("上一步"));
    auto *nextButton = makeButton(this, QStringLiteral("Btn_Next"), QStringLiteral("下一步"));
    auto *doButton = makeButton(this, QStringLiteral("Btn_Do"), QStringLiteral("进行此步操作"));
    connect(previousButton, &QPushButton::clicked, this, &THowToStartF::previous);
    connect(nextButton, &QPushButton::clicked, this, &THowToStartF::next);
    connect(doButton, &QPushButton::clicked, this, &THowToStartF::carryOut);
    // Each toggle writes at once. Hiding stores false, so the inverse is written. A failed write
    // only warns, naming the settings file, and leaves the box as ticked.
    connect(dontShow_, &QCheckBox::toggled, this, [this](bool hide) {
        if (!setGuideShownAtStart(sysSetIni_, !hide))
            warn(this, QStringLiteral("设置保存失败：") + sysSetIni_);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tip_);
    auto *row = buttonRow({previousButton, nextButton, doButton});
    row->insertWidget(0, dontShow_);
    layout->addLayout(row);
    installFormBehaviour(this);
    // The steps must be loaded before showStep, which looks the tip up in this list.
    steps_ = setupSteps(db_);
    showStep(step);
}

QString THowToStartF::shownTip() const
{
    return tip_->toPlainText();
}

// The step number is taken even when no entry carries it. In that case the tip keeps its earlier
// text, or stays empty on the first call.
void THowToStartF::showStep(int step)
{
    step_ = step;
    for (const SetupStep &s : steps_)
        if (s.step == step)
            tip_->setPlainText(s.tip);
}

void THowToStartF::next()
{
    // The bounds are the step numbers of the first and last entries, so moving relies on the list
    // being in step order. For example, with steps 1 to 5, next does nothing at 5.
    if (!steps_.isEmpty() && step_ < steps_.constLast().step)
        showStep(step_ + 1);
}

void THowToStartF::previous()
{
    if (!steps_.isEmpty() && step_ > steps_.constFirst().step)
        showStep(step_ - 1);
}

void THowToStartF::carryOut()
{
    // The steps are reread first, so the refusal is judged on the database as it stands now. A
    // refused step opens nothing.
    steps_ = setupSteps(db_);
    if (const auto refusal = stepRefusal(steps_, step_)) {
        warn(this, *refusal);
        return;
    }
    for (const SetupStep &s : steps_)
        if (s.step == step_ && openModule_)
            openModule_(s.module);
    // The window may have finished the step.
    steps_ = setupSteps(db_);
}

} // namespace lanvira::ui
