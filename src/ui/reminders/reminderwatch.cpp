// The desk's reminder watch.
#include "reminders/reminderwatch.h"

#include "checkout/checkoutdialog.h"
#include "common/deskcontext.h"
#include "common/sounds.h"
#include "reminders/reminderdialogs.h"
#include "tables/mainform.h"
#include "tables/tableboard.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStyle>

namespace lanvira::ui {

ReminderAnimation::ReminderAnimation(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("Anim_Reminder"));
    setToolTip(QStringLiteral("查看到点提醒"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    frames_.setInterval(300);
    // Each tick shows the other of two standard icons, every 300 ms.
    connect(&frames_, &QTimer::timeout, this, [this] { showFrame(frame_ + 1); });
    showFrame(0);
}

void ReminderAnimation::showFrame(int frame)
{
    // frame_ is kept at 0 or 1, so the timer's frame_ + 1 simply toggles it.
    frame_ = frame % 2;
    setIcon(style()->standardIcon(frame_ == 0 ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation));
}

void ReminderAnimation::start()
{
    showFrame(0);
    frames_.start();
}

void ReminderAnimation::stop()
{
    frames_.stop();
    // Stopping returns to the first icon, so the idle button always looks the same.
    showFrame(0);
}

ReminderWatch::ReminderWatch(TMainForm &window, DeskContext &context)
    : QObject(&window), window_(window), ctx_(context),
      executor_(context.db, context.clock, &context.lamps, &context.notifier),
      animation_(new ReminderAnimation(&window))
{
    setObjectName(QStringLiteral("ReminderWatch"));
    // The executor calls back here when a step needs a checkout; the return value and the why text
    // tell it whether a window opened.
    executor_.setAutoCheckout([this](const ReminderStep &step, QString *why) { return openAutoCheckout(step, why); });
    timer_.setInterval(kReminderIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReminderWatch::runPass);
    connect(animation_, &QToolButton::clicked, this, &ReminderWatch::showList);
}

TToPayF *ReminderWatch::autoCheckoutWindow() const
{
    return autoCheckout_.data();
}

void ReminderWatch::start()
{
    timer_.start();
}

void ReminderWatch::stop()
{
    timer_.stop();
    animation_->stop();
}

void ReminderWatch::runPass()
{
    // A pass still under way (a lamp answering) finishes first; this one is skipped.
    if (executor_.busy())
        return;
    // The notice shows only what this pass finds.
    if (QGroupBox *group = window_.reminderGroup()) {
        // Before each pass the notice text is cleared and the group hidden; showPass shows it
        // again only when the pass brings notices.
        if (auto *text = group->findChild<QPlainTextEdit *>())
            text->clear();
        group->hide();
    }
    QList<BoardFacts> facts;
    // Only rows with a running play are passed to the executor, with their total and minutes to
    // the next unit.
    for (const BoardRow &row : window_.board()->rows())
        if (row.hasPlay)
            facts << BoardFacts{row.tableName, row.playId, row.total, row.minutesToNextUnit};
    // The pass may finish later; the guarded pointer drops the result if the watch was destroyed
    // in the meantime.
    QPointer<ReminderWatch> self(this);
    executor_.pass(facts, ctx_.session.operatorName, [self](const ReminderPassResult &result) {
        if (self)
            self->showPass(result);
    });
}

void ReminderWatch::showPass(const ReminderPassResult &result)
{
    last_ = result;
    if (QGroupBox *group = window_.reminderGroup(); group && !result.notices.isEmpty()) {
        if (auto *text = group->findChild<QPlainTextEdit *>())
            text->setPlainText(result.notices.join(QLatin1Char('\n')));
        group->show();
    }
    // Each pass that reports an alarm restarts the animation and plays the sound; a pass without
    // an alarm stops the animation.
    if (result.alarm) {
        animation_->start();
        playSound(sound::Alarm); // returns at once
        Q_EMIT alarmSounded();
    } else {
        animation_->stop();
    }
    Q_EMIT passFinished();
}

bool ReminderWatch::openAutoCheckout(const ReminderStep &step, QString *why)
{
    // Only one automatic checkout window may be open; with WA_DeleteOnClose set, that window is
    // deleted when it closes.
    if (autoCheckout_) {
        *why = QStringLiteral("an automatic checkout is under way");
        return false;
    }
    const BoardRow *found = nullptr;
    for (const BoardRow &row : window_.board()->rows())
        if (row.playId == step.playId)
            found = &row;
    if (!found) {
        *why = QStringLiteral("the bill is not on the board");
        return false;
    }
    auto *dialog = new TToPayF(ctx_, *found, &window_, TToPayF::Mode::Automatic);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A bill that cannot be prepared deletes the dialog before it is ever shown, and its error
    // becomes the reason given back.
    if (!dialog->billReady()) {
        *why = dialog->billError();
        delete dialog;
        return false;
    }
    autoCheckout_ = dialog;
    dialog->show();
    return true;
}

void ReminderWatch::showList()
{
    // The list's processed callback runs a pass at once, so a closed reminder leaves the notice
    // without waiting for the timer; runPass still skips if a pass is busy.
    TWarningListF list(ctx_, [this] { runPass(); }, &window_);
    list.exec();
}

} // namespace lanvira::ui
