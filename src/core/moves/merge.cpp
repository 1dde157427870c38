// Merge and cancel of a merge.
#include "moves/merge.h"

#include "common/awaitoutcome.h"
#include "billing/playloader.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "tables/board.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

#include <QPointer>

namespace lanvira {
namespace {

// Builds a refused outcome: `ok` stays false and only the message is set, so `playId`,
// `intoPlayId` and `lampSwitched` keep their defaults.
MergeOutcome refuse(const QString &message)
{
    MergeOutcome o;
    o.message = message;
    return o;
}

// Thrown inside a write to roll it back with a message for the operator.
struct Refused {
    QString message;
};

// One table's row joined with its open bill, as read outside any write. The write paths check
// these facts again under their own guards.
struct OpenTable {
    bool found = false;
    int state = -1;
    int lamp = 0;
    QString playId; // the open bill, empty when none
};

// The LEFT JOIN keeps a table that has no open bill (P_State = 0), leaving `playId` empty. Only
// the first joined row is read. A name with no TableInf row leaves `found` false.
OpenTable readTable(Db &db, const QString &table)
{
    OpenTable t;
    Query q = db.exec(QStringLiteral("SELECT t.T_CurrentState, t.T_LightState, p.P_ID FROM TableInf t LEFT JOIN "
                                     "PlayRecord p ON p.T_Name = t.T_Name AND p.P_State = 0 WHERE t.T_Name = :v1"),
                      {table});
    if (q.next()) {
        t.found = true;
        t.state = q.integer(0);
        t.lamp = q.integer(1);
        t.playId = q.text(2);
    }
    return t;
}

// A table can take part in a merge only when it exists, is in use (1) or paused (2), and has an
// open bill. For example, state 2 with an empty `playId` is not running.
bool running(const OpenTable &t)
{
    return t.found && (t.state == 1 || t.state == 2) && !t.playId.isEmpty();
}

// The amount of a deposit reminder and the text around it ("押金<amount>...._<amount>").
QString depositText(const QString &text, const QString &amount)
{
    const int yuan = int(text.indexOf(QStringLiteral("元")));
    const int underscore = int(text.lastIndexOf(QLatin1Char('_')));
    if (yuan < 0 || underscore < yuan)
        return QStringLiteral("押金") + amount + QStringLiteral("元_") + amount;
    return QStringLiteral("押金") + amount + text.mid(yuan, underscore - yuan) + QLatin1Char('_') + amount;
}

// Reads the amount after the last underscore, so "押金100元_100" gives 100. A missing underscore, a
// non-number or a value of zero or less gives 0.
double depositAmount(const QString &text)
{
    const int underscore = int(text.lastIndexOf(QLatin1Char('_')));
    if (underscore < 0)
        return 0;
    bool ok = false;
    const double v = text.mid(underscore + 1).trimmed().toDouble(&ok);
    return ok && v > 0 ? v : 0;
}

} // namespace

// Lists every other table in state 1 or 2 that has at least one open bill, ordered by T_No. The
// table itself is never offered.
QStringList mergeCandidates(Db &db, const QString &table)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT t.T_Name FROM TableInf t WHERE t.T_CurrentState IN (1, 2) AND "
                                     "t.T_Name <> :v1 AND EXISTS (SELECT 1 FROM PlayRecord p WHERE p.T_Name = t.T_Name "
                                     "AND p.P_State = 0) ORDER BY t.T_No"),
                      {table});
    while (q.next())
        out << q.text(0);
    return out;
}

// Bills attached to the receiving bill are closed (P_State = 1) and point to it through
// p_parentid. They are ordered by when they were merged, then by ID.
QStringList mergedTables(Db &db, const QString &receivingPlayId)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE p_parentid = :v1 AND P_State = 1 "
                                     "ORDER BY P_EndTime, P_ID"),
                      {receivingPlayId});
    while (q.next())
        out << q.text(0);
    return out;
}

// `lamps` may be null, and then no lamp is ever switched. `notifier` may be null, and then no
// change is announced.
MergeService::MergeService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier, QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier)
{
}

// Lamps follow only when a switch exists and the operator's LampOnOpenOffCheckout parameter,
// trimmed, is exactly "1".
bool MergeService::lampsFollow(const QString &operatorName)
{
    return lamps_ && parameterOrDefault(db_, operatorName, param::LampOnOpenOffCheckout).trimmed() == QStringLiteral("1");
}

MergeOutcome MergeService::checkMerge(const MergeRequest &request)
{
    try {
        const OpenTable from = readTable(db_, request.table);
        // An idle table gets its own message. A missing table, or one not running, gets the
        // general state-changed message.
        if (from.found && from.state == 0)
            return refuse(mergemsg::TableIdle);
        if (!running(from))
            return refuse(kStateChangedMessage);
        // Any line of the bill with p_state 0 blocks the merge. writeMerge repeats this check in
        // its guarded UPDATE.
        if (db_.scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 0"),
                       {from.playId})
                .toInt() > 0)
            return refuse(mergemsg::GoodsNotIssued);
        const QString into = request.intoTable.trimmed();
        // The target is trimmed before the comparison, so " A1 " counts as the table A1 itself.
        if (into.isEmpty() || into == request.table)
            return refuse(mergemsg::NoTarget);
        const OpenTable to = readTable(db_, into);
        if (!running(to))
            return refuse(mergemsg::NoTargetBill);
        MergeOutcome ok;
        ok.ok = true;
        ok.playId = from.playId;
        ok.intoPlayId = to.playId;
        return ok;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

void MergeService::merge(const MergeRequest &request, std::function<void(const MergeOutcome &)> done)
{
    // The checks run again here even if a dialog already ran them, so `done` gets their refusal
    // directly.
    const MergeOutcome checked = checkMerge(request);
    if (!checked.ok) {
        done(checked);
        return;
    }
    const QString playId = checked.playId;
    const QString intoPlayId = checked.intoPlayId;
    bool follow = false;
    int lampBefore = 0;
    try {
        // The lamp state is read before it is switched off. It decides whether a failed write
        // should light the lamp again.
        lampBefore = readTable(db_, request.table).lamp;
        follow = lampsFollow(request.operatorName);
    } catch (const DbError &e) {
        done(refuse(e.message()));
        return;
    }
    MergeRequest r = request;
    r.intoTable = request.intoTable.trimmed();
    if (!follow) {
        done(writeMerge(r, playId, intoPlayId, false));
        return;
    }
    // The callback may run after this service is gone. The QPointer makes it return without
    // calling `done` in that case.
    QPointer<MergeService> self(this);
    // The merged table's lamp goes off before anything is written. If the switch fails, nothing is
    // written and the lamp's own message is shown before the refusal.
    lamps_->switchLamp({r.table, false, r.operatorName}, [self, r, playId, intoPlayId, lampBefore,
                                                         done](const LampOutcome &lamp) {
        if (!self)
            return;
        if (!lamp.ok) {
            MergeOutcome o = refuse(mergemsg::MergeLampFailed);
            if (!lamp.message.isEmpty())
                o.message = lamp.message + QLatin1Char('\n') + o.message;
            done(o);
            return;
        }
        const MergeOutcome written = self->writeMerge(r, playId, intoPlayId, true);
        // The lamp is lit again only when it was lit before, and the result of that switch is
        // ignored.
        if (!written.ok && lampBefore == 1 && self->lamps_)
            self->lamps_->switchLamp({r.table, true, r.operatorName}, [](const LampOutcome &) {});
        done(written);
    });
}

MergeOutcome MergeService::writeMerge(const MergeRequest &r, const QString &s, const QString &t, bool lampSwitched)
{
    const QDateTime nowAt = clock_.now();
    const QString now = dateTimeText(nowAt);
    try {
        // Every refusal below is thrown before `commit`, so no partial merge stays written.
        Transaction tx(db_);
        // The table leaves use only while its bill is still open and every item issued.
        const int freed = db_.execute(
            QStringLiteral("UPDATE TableInf SET T_CurrentState = 0, T_LightState = 0 WHERE T_Name = :v1 AND "
                           "T_CurrentState IN (1, 2) AND EXISTS (SELECT 1 FROM PlayRecord WHERE P_ID = :v2 AND "
                           "T_Name = :v3 AND P_State = 0) AND NOT EXISTS (SELECT 1 FROM TableConsumerDetail WHERE "
                           "P_ID = :v4 AND p_state = 0)"),
            {r.table, s, r.table, s});
        // Matching zero rows means the table, its bill or its unissued goods changed after
        // checkMerge.
        if (freed != 1)
            throw Refused{kStateChangedMessage};
        // The receiving bill must still be open on a table in use or paused.
        if (db_.scalar(QStringLiteral("SELECT count(*) FROM PlayRecord p, TableInf t WHERE p.P_ID = :v1 AND "
                                      "p.P_State = 0 AND p.T_Name = :v2 AND t.T_Name = p.T_Name AND "
                                      "t.T_CurrentState IN (1, 2)"),
                       {t, r.intoTable})
                .toInt() != 1)
            throw Refused{mergemsg::NoTargetBill};

        const auto loaded = loadPlayInputs(db_, {s});
        // The played minutes of the closing bill are counted from its play stretches up to this
        // moment. They are stored as P_TotalPlayTime below.
        const qint64 minutes = playedMinutes(loaded.value(s).input.stretches, civilSeconds(nowAt));

        // Lines of the bill and of the bills attached to it earlier: every one points at the
        // receiving bill; lines still running end now, returned and already ended lines keep
        // their state and end time.
        for (const char *owner : {"P_ID", "p_parentid"}) {
            const QString where = QStringLiteral(" WHERE %1 = :v2").arg(QLatin1String(owner));
            db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_EndTime = :v1, p_state = 2") + where +
                            QStringLiteral(" AND p_state NOT IN (-1, 2, 3)"),
                        {now, s});
            db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = :v1") + where, {t, s});
        }
        // Bills merged earlier into this bill move on to the receiving bill with a new end time. A
        // later cancel of this merge leaves them attached to the receiving bill.
        db_.execute(QStringLiteral("UPDATE PlayRecord SET p_parentid = :v1, P_EndTime = :v2, P_State = 1 WHERE "
                                   "p_parentid = :v3"),
                    {t, now, s});
        // Guarded on P_State = 0, so a bill closed by another operator in the meantime stops the
        // merge.
        const int closed = db_.execute(QStringLiteral("UPDATE PlayRecord SET p_parentid = :v1, P_EndTime = :v2, "
                                                      "P_State = 1, P_TotalPlayTime = :v3 WHERE P_ID = :v4 AND "
                                                      "P_State = 0"),
                                       {t, now, minutes, s});
        if (closed != 1)
            throw Refused{kStateChangedMessage};
        // Only the open stretch (end and memo both '0') is closed. The memo 并单 is what
        // writeUnmerge looks for to reopen it.
        db_.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1, P_Memo = :v2 WHERE P_ID = :v3 AND "
                                   "P_EndTime = '0' AND P_Memo = '0'"),
                    {now, QStringLiteral("并单"), s});

        // The deposit goes with the bill; the merged bill's other reminders end.
        Query dep = db_.exec(QStringLiteral("SELECT ID, WR_dis FROM WarningRecord WHERE p_id = :v1 AND WR_dis LIKE "
                                            ":v2 ORDER BY ID"),
                             {s, QStringLiteral("押金%")});
        if (dep.next()) {
            const qint64 depId = dep.value(0).toLongLong();
            const double amount = depositAmount(dep.text(1));
            Query own = db_.exec(QStringLiteral("SELECT ID, WR_dis FROM WarningRecord WHERE p_id = :v1 AND WR_dis "
                                                "LIKE :v2 ORDER BY ID"),
                                 {t, QStringLiteral("押金%")});
            if (own.next()) {
                // The two deposits are added and formatted with two decimals. For example, 100 and
                // 50 give "150.00".
                const QString sum = QString::number(depositAmount(own.text(1)) + amount, 'f', 2);
                // Guarded on the receiving reminder's text being unchanged since it was read, so a
                // concurrent edit refuses the merge.
                const int kept = db_.execute(
                    QStringLiteral("UPDATE WarningRecord SET WR_dis = :v1 WHERE ID = :v2 AND WR_dis = :v3"),
                    {depositText(own.text(1), sum), own.value(0).toLongLong(), own.text(1)});
                if (kept != 1)
                    throw Refused{kStateChangedMessage};
                db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE ID = :v1"), {depId});
            } else {
                // With no deposit on the receiving bill, the reminder itself moves there. It then
                // no longer matches the next UPDATE, so it stays active.
                db_.execute(QStringLiteral("UPDATE WarningRecord SET p_id = :v1, T_Name = :v2 WHERE ID = :v3"),
                            {t, r.intoTable, depId});
            }
        }
        // Ends every reminder still on the merged bill, including a deposit that was summed into
        // the receiving one.
        db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {s});

        writeSysLog(db_, clock_, r.operatorName,
                    QStringLiteral("将桌台：") + r.table + QStringLiteral(" 并入") + r.intoTable);
        // The change is announced inside the transaction, before the commit.
        if (notifier_)
            notifier_->tablesChanged(db_, QStringLiteral("结账"));
        tx.commit();
    } catch (const Refused &e) {
        return refuse(e.message);
    } catch (const DbError &e) {
        return refuse(e.message());
    }
    MergeOutcome ok;
    ok.ok = true;
    ok.playId = s;
    ok.intoPlayId = t;
    ok.lampSwitched = lampSwitched;
    return ok;
}

MergeOutcome MergeService::checkUnmerge(const UnmergeRequest &request)
{
    try {
        const OpenTable receiving = readTable(db_, request.receivingTable);
        // The receiving table must still be running with an open bill before its attached bills
        // are looked at.
        if (!running(receiving))
            return refuse(kStateChangedMessage);
        if (mergedTables(db_, receiving.playId).isEmpty())
            return refuse(mergemsg::NothingMerged);
        if (request.table.trimmed().isEmpty())
            return refuse(mergemsg::NoCancelChoice);
        // The chosen table's bill must be closed and attached to this receiving bill. Any other
        // table gives the no-choice refusal.
        const QString playId =
            db_.scalar(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE T_Name = :v1 AND p_parentid = :v2 "
                                      "AND P_State = 1"),
                       {request.table.trimmed(), receiving.playId})
                .toString();
        if (playId.isEmpty())
            return refuse(mergemsg::NoCancelChoice);
        const OpenTable detached = readTable(db_, request.table.trimmed());
        // A detached table that was opened again, or a table with no TableInf row, cannot take its
        // old bill back.
        if (!detached.found || detached.state != 0 || !detached.playId.isEmpty())
            return refuse(mergemsg::ReopenedAfterMerge);
        MergeOutcome ok;
        ok.ok = true;
        ok.playId = playId;
        ok.intoPlayId = receiving.playId;
        return ok;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

void MergeService::unmerge(const UnmergeRequest &request, std::function<void(const MergeOutcome &)> done)
{
    const MergeOutcome checked = checkUnmerge(request);
    if (!checked.ok) {
        done(checked);
        return;
    }
    const QString playId = checked.playId;
    const QString receivingPlayId = checked.intoPlayId;
    bool paused = false;
    bool follow = false;
    bool lampOffOnPause = false;
    try {
        // The bill is treated as paused when the memo of its latest stretch by start time is 暂停.
        // Without stretches it is not paused.
        Query last = db_.exec(QStringLiteral("SELECT P_Memo FROM TimeRecord WHERE P_ID = :v1 ORDER BY P_StartTime "
                                             "DESC LIMIT 1"),
                              {playId});
        paused = last.next() && last.text(0) == QStringLiteral("暂停");
        follow = lampsFollow(request.operatorName);
        lampOffOnPause = isYes(parameterOrDefault(db_, request.operatorName, param::LampOffOnPause));
    } catch (const DbError &e) {
        done(refuse(e.message()));
        return;
    }
    UnmergeRequest r = request;
    r.table = request.table.trimmed();
    // A paused table's lamp stays off when the operator's paused lamps are off.
    if (!follow || (paused && lampOffOnPause)) {
        done(writeUnmerge(r, playId, receivingPlayId, paused, false));
        return;
    }
    QPointer<MergeService> self(this);
    // The detached table's lamp is switched on before the write.
    lamps_->switchLamp({r.table, true, r.operatorName}, [self, r, playId, receivingPlayId, paused,
                                                        done](const LampOutcome &lamp) {
        if (!self)
            return;
        // A paused table comes back paused whatever its lamp did.
        if (!lamp.ok && !paused) {
            MergeOutcome o = refuse(mergemsg::CancelLampFailed);
            if (!lamp.message.isEmpty())
                o.message = lamp.message + QLatin1Char('\n') + o.message;
            done(o);
            return;
        }
        // A paused table may get here with a failed lamp. `lampSwitched` then records whether the
        // lamp really came on.
        const MergeOutcome written = self->writeUnmerge(r, playId, receivingPlayId, paused, lamp.ok);
        // The lamp is turned off again only if this call switched it on.
        if (!written.ok && lamp.ok && self->lamps_)
            self->lamps_->switchLamp({r.table, false, r.operatorName}, [](const LampOutcome &) {});
        done(written);
    });
}

MergeOutcome MergeService::writeUnmerge(const UnmergeRequest &r, const QString &m, const QString &receiving,
                                        bool paused, bool lampSwitched)
{
    try {
        Transaction tx(db_);
        // The merged bill's end time is the moment of its merge. It marks the lines that the merge
        // ended.
        const QString mergedAt =
            db_.scalar(QStringLiteral("SELECT P_EndTime FROM PlayRecord WHERE P_ID = :v1"), {m}).toString();
        // Only an idle table without an open bill takes its old bill back.
        const int taken = db_.execute(
            paused ? QStringLiteral("UPDATE TableInf SET T_CurrentState = 2 WHERE T_Name = :v1 AND T_CurrentState = 0 "
                                    "AND NOT EXISTS (SELECT 1 FROM PlayRecord WHERE T_Name = :v2 AND P_State = 0)")
                   : QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LightState = 1 WHERE T_Name = :v1 AND "
                                    "T_CurrentState = 0 AND NOT EXISTS (SELECT 1 FROM PlayRecord WHERE T_Name = :v2 "
                                    "AND P_State = 0)"),
            {r.table, r.table});
        if (taken != 1)
            throw Refused{mergemsg::ReopenedAfterMerge};
        // The bill reopens with no end and no play time only while it is still attached here and
        // the receiving bill is still open.
        const int reopened = db_.execute(
            QStringLiteral("UPDATE PlayRecord SET p_parentid = '0', P_State = 0, P_TotalPlayTime = 0, P_EndTime = NULL "
                           "WHERE P_ID = :v1 AND p_parentid = :v2 AND P_State = 1 AND EXISTS (SELECT 1 FROM PlayRecord "
                           "WHERE P_ID = :v3 AND P_State = 0)"),
            {m, receiving, receiving});
        if (reopened != 1)
            throw Refused{kStateChangedMessage};
        // Lines ended by the merge run again; returned lines and services ended before stay.
        db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 1, p_EndTime = NULL WHERE P_ID = :v1 "
                                   "AND p_parentid = :v2 AND p_state = 2 AND p_EndTime = :v3"),
                    {m, receiving, mergedAt});
        // Only lines of the detached bill itself (P_ID = m) stop pointing at the receiving bill.
        db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = '0' WHERE P_ID = :v1 AND "
                                   "p_parentid = :v2"),
                    {m, receiving});
        // A paused bill's last stretch already ended with the pause, so only a running bill
        // reopens the stretch that the merge closed.
        if (!paused)
            db_.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = '0', P_Memo = '0' WHERE P_ID = :v1 AND "
                                       "P_Memo = :v2 AND P_EndTime <> '0'"),
                        {m, QStringLiteral("并单")});
        writeSysLog(db_, clock_, r.operatorName,
                    QStringLiteral("从桌台 ") + r.receivingTable + QStringLiteral("中取消并入的 ") + r.table);
        if (notifier_)
            notifier_->tablesChanged(db_, QStringLiteral("开台"));
        tx.commit();
    } catch (const Refused &e) {
        return refuse(e.message);
    } catch (const DbError &e) {
        return refuse(e.message());
    }
    MergeOutcome ok;
    ok.ok = true;
    ok.playId = m;
    ok.intoPlayId = receiving;
    ok.lampSwitched = lampSwitched;
    return ok;
}

MergeOutcome MergeService::mergeAndWait(const MergeRequest &request)
{
    // Gives back the outcome that `merge` passes to `done`.
    return awaitOutcome<MergeOutcome>([&](auto done) { merge(request, done); });
}

MergeOutcome MergeService::unmergeAndWait(const UnmergeRequest &request)
{
    // Gives back the outcome that `unmerge` passes to `done`.
    return awaitOutcome<MergeOutcome>([&](auto done) { unmerge(request, done); });
}

} // namespace lanvira
