// Pause and resume.
#include "tables/timing.h"

#include "common/awaitoutcome.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

#include <QPointer>

namespace lanvira {
namespace {

TimingOutcome refuse(const QString &message)
{
    TimingOutcome o;
    o.message = message;
    return o;
}

struct StoredTable {
    bool found = false;
    TableState state = TableState::Maintenance;
    QString openPlayId;
};

// The LEFT JOIN returns the table even without an open bill, leaving openPlayId empty. found stays
// false only when no table has that name.
StoredTable readStoredTable(Db &db, const QString &table)
{
    StoredTable s;
    Query q = db.exec(QStringLiteral("SELECT t.T_CurrentState, p.P_ID FROM TableInf t LEFT JOIN PlayRecord p ON "
                                     "p.T_Name = t.T_Name AND p.P_State = 0 WHERE t.T_Name = :v1"),
                      {table});
    if (q.next()) {
        s.found = true;
        // Unknown codes become Maintenance, which matches neither Paused nor InUse.
        s.state = tableStateFromCode(q.integer(0));
        s.openPlayId = q.text(1);
    }
    return s;
}

} // namespace

// Both directions need the 开台 right. An unknown table, the wrong state or no open bill all give
// the state-changed message.
TimingOutcome checkTimingEntry(Db &db, const QString &table, bool resume, const QString &permittedItems)
{
    if (!grantsItem(permittedItems, QStringLiteral("开台")))
        return refuse(resume ? timingmsg::NoResumeRight : timingmsg::NoPauseRight);
    const StoredTable s = readStoredTable(db, table);
    if (!s.found || s.state != (resume ? TableState::Paused : TableState::InUse) || s.openPlayId.isEmpty())
        return refuse(kStateChangedMessage);
    TimingOutcome ok;
    ok.ok = true;
    ok.playId = s.openPlayId;
    return ok;
}

TimingService::TimingService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier, QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier)
{
}

void TimingService::run(const TimingRequest &request, std::function<void(const TimingOutcome &)> done)
{
    QString playId;
    bool lampFollows = false;
    try {
        const StoredTable s = readStoredTable(db_, request.table);
        // An empty request id takes whatever bill is open, so the id comparison below then only
        // checks that one is open.
        playId = request.playId.isEmpty() ? s.openPlayId : request.playId;
        // wanted is the state before the operation: a resume needs Paused and a pause needs InUse.
        const TableState wanted = request.resume ? TableState::Paused : TableState::InUse;
        if (!s.found || s.state != wanted || s.openPlayId.isEmpty() || s.openPlayId != playId) {
            // A reminder whose bill was settled (or moved on) meanwhile only closes its reminders.
            if (request.automatic && !request.resume && !playId.isEmpty()) {
                done(closeReminders(playId));
                return;
            }
            done(refuse(kStateChangedMessage));
            return;
        }
        // Read for this operator; a failure to read it is refused like any other database error.
        lampFollows = isYes(parameterOrDefault(db_, request.operatorName, param::LampOffOnPause));
    } catch (const DbError &e) {
        done(refuse(e.message()));
        return;
    }
    // Without the lamp parameter or a lamp switch, the write happens at once with lampSwitched
    // false.
    if (!lampFollows || !lamps_) {
        done(write(request, playId, false));
        return;
    }
    // The lamp callback may run after this service is gone; the guard then drops it without
    // calling done.
    QPointer<TimingService> self(this);
    // Pausing switches the lamp off, resuming on.
    lamps_->switchLamp({request.table, request.resume, request.operatorName},
                       [self, request, playId, done](const LampOutcome &lamp) {
                           if (!self)
                               return;
                           // A failed switch writes nothing. The switch's own message, if it has
                           // one, goes before the generic failure text.
                           if (!lamp.ok) {
                               TimingOutcome o = refuse(request.resume ? timingmsg::ResumeLampFailed
                                                                       : timingmsg::PauseLampFailed);
                               if (!lamp.message.isEmpty())
                                   o.message = lamp.message + QLatin1Char('\n') + o.message;
                               done(o);
                               return;
                           }
                           const TimingOutcome written = self->write(request, playId, true);
                           if (!written.ok && self->lamps_) {
                               // The table changed meanwhile: the lamp goes back as it was (best effort).
                               self->lamps_->switchLamp({request.table, !request.resume, request.operatorName},
                                                        [](const LampOutcome &) {});
                           }
                           done(written);
                       });
}

TimingOutcome TimingService::write(const TimingRequest &r, const QString &playId, bool lampSwitched)
{
    // One timestamp serves both as the start of a new stretch and as the end of the closed one.
    const QString now = dateTimeText(clock_.now());
    try {
        Transaction tx(db_);
        // The state and the bill are checked by the update that changes the state.
        const int changed = db_.execute(
            QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1 WHERE T_Name = :v2 AND T_CurrentState = :v3 "
                           "AND EXISTS (SELECT 1 FROM PlayRecord WHERE P_ID = :v4 AND T_Name = :v5 AND P_State = 0)"),
            {r.resume ? 1 : 2, r.table, r.resume ? 2 : 1, playId, r.table});
        // Zero rows means the state is not the expected one, or the bill is no longer open on this
        // table.
        if (changed != 1)
            return refuse(kStateChangedMessage);
        if (r.resume) {
            // Resuming opens a new stretch from now rather than reopening the closed one, so the
            // paused time lies in no stretch.
            db_.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {playId, now});
            writeSysLog(db_, clock_, r.operatorName, QStringLiteral("恢复桌台计时：") + r.table);
        } else {
            // Closes every open ('0') stretch of the bill and marks it with the pause memo that
            // the checkout restore reads.
            db_.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1, P_Memo = :v2 WHERE P_ID = :v3 AND "
                                       "P_EndTime = '0'"),
                        {now, QStringLiteral("暂停"), playId});
            writeSysLog(db_, clock_, r.operatorName, QStringLiteral("暂停桌台计时：") + r.table);
            // Only an automatic pause marks the bill's reminders done.
            if (r.automatic)
                db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {playId});
        }
        // The notice is sent inside the transaction, before the commit.
        if (notifier_)
            notifier_->tablesChanged(db_, r.resume ? QStringLiteral("恢复") : QStringLiteral("暂停"));
        tx.commit();
    } catch (const DbError &e) {
        return refuse(e.message());
    }
    TimingOutcome ok;
    ok.ok = true;
    // acted is set only here; closeReminders reports ok with acted left false.
    ok.acted = true;
    ok.playId = playId;
    ok.lampSwitched = lampSwitched;
    return ok;
}

// Used when a reminder's bill is no longer the running one: its reminders are marked done and the
// clock is left alone.
TimingOutcome TimingService::closeReminders(const QString &playId)
{
    try {
        Transaction tx(db_);
        db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {playId});
        tx.commit();
    } catch (const DbError &e) {
        return refuse(e.message());
    }
    TimingOutcome ok;
    ok.ok = true;
    ok.playId = playId;
    return ok;
}

TimingOutcome TimingService::runAndWait(const TimingRequest &request)
{
    // awaitOutcome gets a starter that calls run with its own done callback, and runAndWait
    // returns the outcome that done receives.
    return awaitOutcome<TimingOutcome>([&](auto done) { run(request, done); });
}

} // namespace lanvira
