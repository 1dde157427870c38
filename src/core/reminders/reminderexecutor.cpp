// Carrying out a reminder pass.
#include "reminders/reminderexecutor.h"

#include "common/awaitoutcome.h"
#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "lights/lampswitch.h"
#include "tables/tablenotifier.h"
#include "tables/timing.h"

#include <QPointer>
#include <QTimer>

namespace lanvira {

namespace remindlog {
// step.deposit picks the wording for a deposit reminder or for a timed reservation; how names the
// action taken.
QString automatic(const ReminderStep &step, const QString &how)
{
    return QStringLiteral("系统对小票号为") + step.playId + QStringLiteral("的桌台: ") + step.table +
           (step.deposit ? QStringLiteral("进行了押金消费完毕自动处理，处理方式为")
                         : QStringLiteral("的预约进行了自动处理，处理方式为")) +
           how + QStringLiteral("！");
}

// This notice goes into the pass result when a lamp-off fails, and the reminder stays active.
QString lampOffFailedNotice(const ReminderStep &step)
{
    return QStringLiteral("小票号为") + step.playId + QStringLiteral("的桌台\"") + step.table +
           QStringLiteral("\"自动关灯未成功，系统将再次尝试！");
}
} // namespace remindlog

// The TimingService has the executor as its QObject parent, so it is destroyed with it.
ReminderExecutor::ReminderExecutor(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier,
                                   QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier),
      timing_(new TimingService(db, clock, lamps, notifier, this))
{
}

bool ReminderExecutor::pass(const QList<BoardFacts> &rows, const QString &operatorName,
                            std::function<void(const ReminderPassResult &)> done)
{
    // A pass asked for while one is running is refused at once: the call returns false and done is
    // never called.
    if (busy_)
        return false;
    ReminderPlan plan;
    // Only planning is guarded here; errors from the steps are caught in next(). On a database
    // error busy_ is never set. done then gets a result whose only content is the error as a
    // notice, posted through the event loop like a normal finish.
    try {
        plan = planReminders(clock_.now(), activeReminders(db_), rows);
    } catch (const DbError &e) {
        // The next pass starts over.
        ReminderPassResult failed;
        failed.notices << e.message();
        QTimer::singleShot(0, this, [done, failed] { done(failed); });
        return true;
    }
    run(plan, operatorName, std::move(done));
    return true;
}

ReminderPassResult ReminderExecutor::passAndWait(const QList<BoardFacts> &rows, const QString &operatorName)
{
    // If pass refuses because a pass is running, done gets an empty result, so the wait still
    // ends.
    return awaitOutcome<ReminderPassResult>([&](auto done) {
        if (!pass(rows, operatorName, done))
            done(ReminderPassResult{});
    });
}

void ReminderExecutor::run(const ReminderPlan &plan, const QString &operatorName,
                           std::function<void(const ReminderPassResult &)> done)
{
    // All per-pass state is reset, and the plan's notices and alarm go into the result before any
    // step runs.
    busy_ = true;
    operator_ = operatorName;
    plan_ = plan;
    index_ = 0;
    result_ = ReminderPassResult{};
    result_.notices = plan.notices;
    result_.alarm = plan.alarm;
    done_ = std::move(done);
    // Steps finish from the event loop, never inside run().
    QTimer::singleShot(0, this, &ReminderExecutor::next);
}

void ReminderExecutor::next()
{
    // At the end of the plan, busy_ is cleared and done_ is moved out before it is called. A
    // callback that starts a new pass can then set its own done_ without having it wiped.
    if (index_ >= plan_.steps.size()) {
        busy_ = false;
        auto done = std::move(done_);
        done_ = nullptr;
        if (done)
            done(result_);
        return;
    }
    // Each step handler ends by calling finishStep, either directly or from its callback, and only
    // that moves index_ forward.
    const ReminderStep step = plan_.steps[index_];
    try {
        switch (step.kind) {
        case ReminderStepKind::Close: closeStep(step); return;
        case ReminderStepKind::Pause: pauseStep(step); return;
        case ReminderStepKind::LampOff: lampOffStep(step); return;
        case ReminderStepKind::AutoCheckout: autoCheckoutStep(step); return;
        }
    } catch (const DbError &e) {
        ReminderTaken failed{QString(), step.reminderId, step.playId, step.table, step.deposit, false, e.message()};
        finishStep(failed);
    }
}

void ReminderExecutor::finishStep(const ReminderTaken &taken)
{
    // A step with an empty action is not reported. This covers a close that changed nothing and a
    // step that threw.
    if (!taken.action.isEmpty())
        result_.taken << taken;
    ++index_;
    // next() is scheduled rather than called, so a step that finishes at once does not recurse
    // into next().
    QTimer::singleShot(0, this, &ReminderExecutor::next);
}

void ReminderExecutor::log(const QString &text)
{
    writeSysLog(db_, clock_, operator_, text);
}

void ReminderExecutor::closeStep(const ReminderStep &step)
{
    // Closed only while its bill is really no longer open (the board may lag behind).
    Transaction tx(db_);
    // The update matches only an active reminder whose bill has no open PlayRecord, so a bill that
    // is still open keeps its reminder. closed is 1 or 0.
    const int closed = db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE ID = :v1 AND "
                                                  "WR_state = 0 AND NOT EXISTS (SELECT 1 FROM PlayRecord WHERE "
                                                  "P_ID = :v2 AND P_State = 0)"),
                                   {step.reminderId, step.playId});
    tx.commit();
    ReminderTaken taken{QStringLiteral("close"), step.reminderId, step.playId, step.table, step.deposit, closed == 1,
                        QString()};
    if (closed != 1)
        taken.action.clear(); // the bill is open after all: nothing to report
    finishStep(taken);
}

void ReminderExecutor::pauseStep(const ReminderStep &step)
{
    QPointer<ReminderExecutor> self(this);
    // The callback checks self because the executor may be deleted before the timing run ends.
    timing_->run({step.table, step.playId, false, true, operator_}, [self, step](const TimingOutcome &out) {
        if (!self)
            return;
        ReminderTaken taken{QStringLiteral("pause"), step.reminderId, step.playId, step.table, step.deposit, out.ok,
                            out.ok ? QString() : out.message};
        try {
            // When the run succeeds and acts, the log row is written. A failed run keeps its
            // message and writes no log.
            if (out.ok && out.acted)
                self->log(remindlog::automatic(step, QStringLiteral("暂停计时")));
            else if (out.ok)
                taken.action = QStringLiteral("close"); // the bill had gone: its reminders were closed
        } catch (const DbError &e) {
            taken.message = e.message();
        }
        self->finishStep(taken);
    });
}

void ReminderExecutor::lampOffStep(const ReminderStep &step)
{
    ReminderTaken taken{QStringLiteral("lampOff"), step.reminderId, step.playId, step.table, step.deposit, false,
                        QString()};
    // With no lamp switch, the step finishes at once with ok false.
    if (!lamps_) {
        taken.message = QStringLiteral("no lamp switch");
        finishStep(taken);
        return;
    }
    QPointer<ReminderExecutor> self(this);
    Db *db = &db_;
    LampRequest request{step.table, false, operator_, [db, step] {
                            // Only while the bill is still the table's open one.
                            return db->scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE P_ID = :v1 AND "
                                                             "T_Name = :v2 AND P_State = 0"),
                                              {step.playId, step.table})
                                       .toInt() == 1;
                        }};
    // taken is captured by copy in a mutable lambda, so the callback can set ok and message.
    lamps_->switchLamp(request, [self, step, taken](const LampOutcome &lamp) mutable {
        if (!self)
            return;
        if (!lamp.ok && lamp.notWanted) {
            // The bill left the table meanwhile: the next pass closes the reminder.
            taken.message = QStringLiteral("the bill is no longer open");
            self->finishStep(taken);
            return;
        }
        if (!lamp.ok) {
            // The reminder stays active and is tried again on the next pass.
            taken.message = lamp.message.isEmpty() ? lamp.detail : lamp.message;
            self->result_.notices << remindlog::lampOffFailedNotice(step);
            self->finishStep(taken);
            return;
        }
        try {
            Transaction tx(self->db_);
            self->log(remindlog::automatic(step, step.deposit ? QStringLiteral("自动关灯") : QStringLiteral("关灯")));
            // Closes every reminder of the bill, not just this one, in the same transaction as the
            // log row. The notifier is told before the commit.
            self->db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {step.playId});
            if (self->notifier_)
                self->notifier_->tablesChanged(self->db_, QStringLiteral("关灯"));
            tx.commit();
            taken.ok = true;
        } catch (const DbError &e) {
            taken.message = e.message();
        }
        self->finishStep(taken);
    });
}

void ReminderExecutor::autoCheckoutStep(const ReminderStep &step)
{
    ReminderTaken taken{QStringLiteral("autoCheckout"), step.reminderId, step.playId, step.table, step.deposit, false,
                        QString()};
    // If no handler is set, the step is reported as not done.
    if (!autoCheckout_) {
        taken.message = QStringLiteral("no automatic checkout here");
        finishStep(taken);
        return;
    }
    QString why;
    // Logged when it starts, before the checkout closes the bill's reminders.
    const QString text = remindlog::automatic(step, QStringLiteral("自动结账"));
    if (autoCheckout_(step, &why)) {
        taken.ok = true;
        log(text);
    }
    // The handler's message is reported whether or not the checkout started.
    taken.message = why;
    finishStep(taken);
}

} // namespace lanvira
