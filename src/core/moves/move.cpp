// Change of table.
#include "moves/move.h"

#include "common/awaitoutcome.h"
#include "billing/classfee.h"
#include "billing/playloader.h"
#include "billing/tariffloader.h"
#include "checkout/bill.h"
#include "checkout/receipt.h"
#include "common/money.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "tables/board.h"
#include "tables/opentable.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

#include <QPointer>
#include <QRandomGenerator>

namespace lanvira {
namespace {

// Builds a refusal: only the message is set, so `ok` keeps its default of false and the change
// type and bill ids stay empty.
MoveOutcome refuse(const QString &message)
{
    MoveOutcome o;
    o.message = message;
    return o;
}

// Thrown inside the transaction in `write` to stop it with a message for the operator. It is
// caught below `tx.commit()`, so the commit is skipped and the message becomes an ordinary
// refusal.
struct Refused {
    QString message;
};

// Chooses the lamp-failure text for the change type. Any type other than timed or package falls
// through to the same-class text.
QString newLampMessage(const QString &changeType)
{
    if (changeType == kTimedChange)
        return movemsg::TimedNewLampFailed;
    if (changeType == kPackageChange)
        return movemsg::PackageNewLampFailed;
    return movemsg::SameClassNewLampFailed;
}

// Chooses the success text for the change type. As in `newLampMessage`, any unknown type gets the
// same-class text.
QString doneMessage(const QString &changeType)
{
    if (changeType == kTimedChange)
        return movemsg::TimedDone;
    if (changeType == kPackageChange)
        return movemsg::PackageDone;
    return movemsg::SameClassDone;
}

} // namespace

// `lamps` may be null; `prepare` then never sets `follow`, so moves write without switching lamps.
// `notifier` may also be null and is checked before use in `write`.
MoveService::MoveService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier, QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier)
{
}

// Makes every check with reads only and fills `plan` and `follow`. It trims the table names in `r`
// in place, so callers pass a copy. Refusals come in this order: no source table; source not in
// use or without an open bill; goods not issued; target missing, without a class, or no fee mode;
// target not idle or the same table; target class lacking the fee mode. On success both ids name
// the current bill.
MoveOutcome MoveService::prepare(MoveRequest &r, Plan &plan, bool &follow)
{
    r.fromTable = r.fromTable.trimmed();
    r.toTable = r.toTable.trimmed();
    if (r.fromTable.isEmpty())
        return refuse(movemsg::NoTable);
    try {
        // The LEFT JOIN keeps the table row even when it has no open bill (`P_State = 0`). An
        // empty `P_ID` then means there is nothing to move.
        Query from = db_.exec(QStringLiteral("SELECT t.T_CurrentState, t.TC_Name, p.P_ID, p.P_FeeType, p.P_StartTime "
                                             "FROM TableInf t LEFT JOIN PlayRecord p ON p.T_Name = t.T_Name AND "
                                             "p.P_State = 0 WHERE t.T_Name = :v1"),
                              {r.fromTable});
        // Only a table in use moves: a paused one is resumed first.
        if (!from.next() || from.integer(0) != 1 || from.text(2).isEmpty())
            return refuse(kStateChangedMessage);
        const QString oldClass = from.text(1);
        plan.playId = from.text(2);
        plan.feeMode = from.text(3).trimmed();
        plan.startTime = from.text(4);
        // A line with `p_state = 0` counts as ordered but not issued. Any such line refuses the
        // move before the target is read.
        if (db_.scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 0"),
                       {plan.playId})
                .toInt() > 0)
            return refuse(movemsg::GoodsNotIssued);
        Query to = db_.exec(QStringLiteral("SELECT T_CurrentState, TC_Name FROM TableInf WHERE T_Name = :v1"),
                            {r.toTable});
        // The empty target is tested first, so `next()` is not consulted for a blank name. The fee
        // mode is checked here because it is needed to classify the change below.
        if (r.toTable.isEmpty() || !to.next() || to.text(1).trimmed().isEmpty() || plan.feeMode.isEmpty())
            return refuse(movemsg::Incomplete);
        // The target must be idle (state 0). Choosing the source table as the target is refused
        // with the same state-changed text.
        if (to.integer(0) != 0 || r.toTable == r.fromTable)
            return refuse(kStateChangedMessage);
        plan.targetClass = to.text(1);
        if (plan.targetClass == oldClass) {
            plan.changeType = kSameClassChange;
        } else {
            // The new class must know the fee mode the guests play.
            if (db_.scalar(QStringLiteral("SELECT count(*) FROM ConsumerStyle WHERE CS_Name = :v1 AND TC_Name = :v2"),
                           {plan.feeMode, plan.targetClass})
                    .toInt() == 0)
                return refuse(movemsg::Incomplete);
            // A fee mode whose name contains "包场" makes this a package change. Every other fee
            // mode makes it a timed change.
            plan.changeType = plan.feeMode.contains(QStringLiteral("包场")) ? kPackageChange : kTimedChange;
        }
        // Lamps follow only when a `LampSwitch` exists and the operator's parameter, trimmed,
        // equals "1". With a null `lamps_` the short circuit skips reading the parameter.
        follow = lamps_ &&
                 parameterOrDefault(db_, r.operatorName, param::LampOnOpenOffCheckout).trimmed() == QStringLiteral("1");
    } catch (const DbError &e) {
        // A database error turns into a refusal carrying its own message. `plan` may already be
        // partly filled, but callers ignore it when `ok` is false.
        return refuse(e.message());
    }
    MoveOutcome ok;
    ok.ok = true;
    ok.changeType = plan.changeType;
    ok.oldPlayId = plan.playId;
    ok.newPlayId = plan.playId;
    return ok;
}

// Works on a copy because `prepare` trims the names in place. The plan and the lamp flag are
// thrown away, so nothing is written and no lamp is touched.
MoveOutcome MoveService::check(const MoveRequest &request)
{
    MoveRequest r = request;
    Plan plan;
    bool follow = false;
    return prepare(r, plan, follow);
}

// `done` runs once on every path the service survives. It runs synchronously when the move is
// refused or lamps don't follow. Otherwise it runs from the lamp callbacks: old lamp off, then new
// lamp on, then `write`.
void MoveService::move(const MoveRequest &request, std::function<void(const MoveOutcome &)> done)
{
    MoveRequest r = request;
    Plan plan;
    bool follow = false;
    const MoveOutcome checked = prepare(r, plan, follow);
    if (!checked.ok) {
        done(checked);
        return;
    }
    if (!follow) {
        done(write(r, plan, false));
        return;
    }
    // The lamp answers arrive later. If the service is destroyed meanwhile, the guarded callbacks
    // return without calling `done`.
    QPointer<MoveService> self(this);
    lamps_->switchLamp({r.fromTable, false, r.operatorName}, [self, r, plan, done](const LampOutcome &off) {
        if (!self)
            return;
        // The old lamp failed to turn off. Nothing was written and no lamp changed, so there is
        // nothing to undo.
        if (!off.ok) {
            done(refuse(movemsg::OldLampFailed));
            return;
        }
        self->lamps_->switchLamp({r.toTable, true, r.operatorName}, [self, r, plan, done](const LampOutcome &on) {
            if (!self)
                return;
            if (!on.ok) {
                // The new lamp failed: the old lamp is turned back on, ignoring the result, and no
                // write happens.
                self->lamps_->switchLamp({r.fromTable, true, r.operatorName}, [](const LampOutcome &) {});
                done(refuse(newLampMessage(plan.changeType)));
                return;
            }
            // The lamps are already switched, so `write` records `lampSwitched` as true. This also
            // picks the wider random range for a new timed path.
            const MoveOutcome written = self->write(r, plan, true);
            if (!written.ok) {
                // Nothing was written: both lamps go back (best effort).
                self->lamps_->switchLamp({r.toTable, false, r.operatorName}, [](const LampOutcome &) {});
                self->lamps_->switchLamp({r.fromTable, true, r.operatorName}, [](const LampOutcome &) {});
            }
            done(written);
        });
    });
}

// Runs the whole move in one transaction. Its guarded updates re-check the state that `prepare`
// saw, because a lamp round trip or another desk may have changed it since. Any `Refused` or
// `DbError` leaves the transaction uncommitted.
MoveOutcome MoveService::write(const MoveRequest &r, const Plan &plan, bool lampSwitched)
{
    const QDateTime nowAt = clock_.now();
    const QString now = dateTimeText(nowAt);
    const QString &oldId = plan.playId;
    MoveOutcome out;
    out.changeType = plan.changeType;
    out.oldPlayId = oldId;
    out.newPlayId = oldId;
    out.lampSwitched = lampSwitched;
    try {
        Transaction tx(db_);
        // The old table gives up its bill only while the bill is open and every item issued.
        const int left = db_.execute(
            QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = :v1 AND T_CurrentState = 1 AND "
                           "EXISTS (SELECT 1 FROM PlayRecord WHERE P_ID = :v2 AND T_Name = :v3 AND P_State = 0) AND "
                           "NOT EXISTS (SELECT 1 FROM TableConsumerDetail WHERE P_ID = :v4 AND p_state = 0)"),
            {r.fromTable, oldId, r.fromTable, oldId});
        if (left != 1)
            throw Refused{kStateChangedMessage};
        // The source table's waiter is read here and copied onto the target when it is taken.
        const QString waiter =
            db_.scalar(QStringLiteral("SELECT T_Waiter FROM TableInf WHERE T_Name = :v1"), {r.fromTable}).toString();
        // The target is taken only while still idle: of two desks moving onto it one wins.
        const int taken = db_.execute(
            QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LightState = 1, T_LastOP = :v1, T_Waiter = :v2 "
                           "WHERE T_Name = :v3 AND T_CurrentState = 0 AND NOT EXISTS (SELECT 1 FROM PlayRecord WHERE "
                           "T_Name = :v4 AND P_State = 0)"),
            {r.operatorName, waiter, r.toTable, r.toTable});
        if (taken != 1)
            throw Refused{kStateChangedMessage};

        // The bill as the board shows it now.
        const CheckoutSettings settings = readCheckoutSettings(db_, r.operatorName);
        const auto tariff = loadTariff(db_);
        const QString plan0 =
            db_.scalar(QStringLiteral("SELECT P_DisCountType FROM PlayRecord WHERE P_ID = :v1"), {oldId}).toString();
        BillRequest priceRequest;
        priceRequest.playId = oldId;
        priceRequest.plan = plan0.trimmed().isEmpty() ? kNoPlan : plan0.trimmed();
        priceRequest.totalDecimals = settings.decimals;
        priceRequest.now = civilSeconds(nowAt);
        const BillPricing priced = calcBillFees(db_, *tariff, priceRequest);
        // Pricing must succeed and its last record must be this bill, because the class totals
        // below are taken from that record.
        if (!priced.ok || priced.records.empty() || priced.records.back().header.playId != oldId)
            throw Refused{movemsg::Failed};
        // The four class totals feed `gridFees`. The same grid later fills the four fee columns of
        // the closed bill in a timed change.
        std::array<double, 4> classTotals{};
        for (size_t i = 0; i < classTotals.size(); ++i)
            classTotals[i] = priced.records.back().classes[i].total;
        const GridFees grid = gridFees(classTotals, settings.decimals);
        // The bill's total already holds the lines carried to it.
        out.oldMoney = roundMoney(grid.total, settings.decimals);

        // A later change of the same guests continues their path.
        out.path = db_.scalar(QStringLiteral("SELECT P_path FROM ChangeTableRecord WHERE P_NewId = :v1 ORDER BY "
                                             "ChangeTime DESC"),
                              {oldId})
                       .toString();
        // A new path is the current time text, a colon and a random number. The range is 0–9999
        // for a timed change with lamps switched and 0–999 otherwise.
        if (out.path.isEmpty())
            out.path = now + QLatin1Char(':') +
                       QString::number(QRandomGenerator::global()->bounded(
                           plan.changeType == kTimedChange && lampSwitched ? 10000 : 1000));

        // Same-class and package changes keep the bill and its id and only move its rows to the
        // target table.
        if (plan.changeType != kTimedChange) {
            if (plan.changeType == kPackageChange) {
                // Package items come from the target class's fee modes whose name matches "%包%",
                // sorted by item name.
                Query items = db_.exec(QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1 AND "
                                                      "CS_Name LIKE :v2 ORDER BY CM_Name"),
                                       {plan.targetClass, QStringLiteral("%包%")});
                QStringList names;
                while (items.next())
                    names << items.text(0);
                // The old base-fee lines are replaced only when the target class has package
                // items. Either way the bill takes the target class below.
                if (!names.isEmpty()) {
                    db_.execute(QStringLiteral("DELETE FROM TableConsumerDetail WHERE P_ID = :v1 AND P_ISBaseFee <> 0"),
                                {oldId});
                    // Each package item becomes one line: count 1, fee type 1, flagged as base fee
                    // and state 1. It is stamped with the bill's original start time rather than
                    // now.
                    for (const QString &name : names)
                        db_.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, "
                                                   "P_FeeType, P_ConsumerTime, P_ISBaseFee, p_state) VALUES (:v1, :v2, "
                                                   ":v3, 1, 1, :v4, 1, 1)"),
                                    {oldId, r.toTable, name, plan.startTime});
                }
                db_.execute(QStringLiteral("UPDATE PlayRecord SET P_TCName = :v1 WHERE P_ID = :v2"),
                            {plan.targetClass, oldId});
            }
            // Every line of the bill, issued or not, moves to the target table.
            db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET T_Name = :v1 WHERE P_ID = :v2"),
                        {r.toTable, oldId});
            db_.execute(QStringLiteral("UPDATE PlayRecord SET T_Name = :v1 WHERE P_ID = :v2"), {r.toTable, oldId});
            // Only open warnings (`WR_state = 0`) follow the bill to the new table.
            db_.execute(QStringLiteral("UPDATE WarningRecord SET T_Name = :v1 WHERE p_id = :v2 AND WR_state = 0"),
                        {r.toTable, oldId});
            writeSysLog(db_, clock_, r.operatorName,
                        QStringLiteral("小票号为：") + oldId + QStringLiteral("的消费 从 ") + r.fromTable +
                            QStringLiteral(" 换到 ") + r.toTable + QStringLiteral("，小票号不变"));
        } else {
            // The new bill on the target, as an opening would write it.
            Query old = db_.exec(QStringLiteral("SELECT M_ID, M_Class, P_DisCountType FROM PlayRecord WHERE P_ID = :v1"),
                                 {oldId});
            old.next();
            const QString newId = newPlayId(db_, r.operatorId, nowAt);
            // The new bill opens on the target at `now`, with the same fee mode and the target
            // class. It is open (`P_State = 0`) and has no parent.
            db_.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, P_FeeType, "
                                       "P_Oprationer, P_TCName, M_Class, P_DisCountType, P_State, p_parentid) VALUES "
                                       "(:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, 0, '0')"),
                        {newId, r.toTable, now, old.text(0), plan.feeMode, r.operatorName, plan.targetClass,
                         old.text(1), old.text(2)});
            // Adds a single base-fee line: the first item, by name, of this fee mode in the target
            // class. Its fee is 0 when the item's fee type is 2, otherwise the item's listed fee.
            db_.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                       "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) SELECT :v1, :v2, "
                                       "c.CM_Name, 1, c.CM_FeeType, :v3, CASE WHEN c.CM_FeeType = 2 THEN 0 ELSE "
                                       "c.CM_Fee END, 0, 1, 1 FROM ConsumerStyle s JOIN Consumer c ON c.CM_Name = "
                                       "s.CM_Name WHERE s.CS_Name = :v4 AND s.TC_Name = :v5 ORDER BY c.CM_Name LIMIT 1"),
                        {newId, r.toTable, now, plan.feeMode, plan.targetClass});
            db_.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {newId, now});

            // Carried lines keep each its own fee as just priced.
            QHash<qint64, double> lineFee;
            for (const auto &[id, fee] : priced.lineFees)
                lineFee.insert(id, fee);
            // Carries every base-fee line and every fee-type-1 line that isn't deleted (-1).
            Query carried = db_.exec(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail WHERE P_ID = :v1 AND "
                                                    "(P_ISBaseFee <> 0 OR P_FeeType = 1) AND p_state <> -1"),
                                     {oldId});
            // All ids are collected before any of them is updated.
            std::vector<qint64> ids;
            while (carried.next())
                ids.push_back(carried.value(0).toLongLong());
            // Each carried line points to the new bill, ends at `now` and becomes state 2. It
            // stores its priced fee in both fee columns so later listings show the amount fixed at
            // the move.
            for (qint64 id : ids) {
                const double fee = lineFee.value(id, 0.0);
                db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = :v1, p_EndTime = :v2, "
                                           "p_state = 2, P_Fee = :v3, P_ssFee = :v4 WHERE TCD_ID = :v5"),
                            {newId, now, fee, fee, id});
            }
            // Played minutes are counted from the old bill's stretches up to `nowAt`.
            const qint64 minutes =
                playedMinutes(loadPlayInputs(db_, {oldId}).value(oldId).input.stretches, civilSeconds(nowAt));
            // Closes the old bill (state 3) with the grid fees and `oldMoney` as its total. The
            // `P_State = 0` guard refuses the move if another desk closed the bill meanwhile.
            const int closed = db_.execute(
                QStringLiteral("UPDATE PlayRecord SET p_parentid = :v1, P_EndTime = :v2, P_State = 3, "
                               "P_TotalPlayTime = :v3, P_BaseFee = :v4, P_GoodsFee = :v5, P_ServicesFee = :v6, "
                               "P_RentFee = :v7, P_otherFee = 0, P_TotalFee = :v8 WHERE P_ID = :v9 AND P_State = 0"),
                {newId, now, minutes, grid.fees[0], grid.fees[1], grid.fees[2], grid.fees[3], out.oldMoney, oldId});
            if (closed != 1)
                throw Refused{kStateChangedMessage};
            // Lines that earlier merges or moves had hung under the old bill are re-parented to
            // the new one. All that aren't deleted become state 2; the next update re-parents even
            // the deleted ones.
            db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = :v1, p_state = 2 WHERE "
                                       "p_parentid = :v2 AND p_state <> -1"),
                        {newId, oldId});
            db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = :v1 WHERE p_parentid = :v2"),
                        {newId, oldId});
            // Bills that were children of the old bill follow to the new one and are set closed.
            db_.execute(QStringLiteral("UPDATE PlayRecord SET p_parentid = :v1, P_State = 3 WHERE p_parentid = :v2"),
                        {newId, oldId});
            // Only the still-open stretch, marked by an end time of "0", is closed at `now`.
            db_.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1 WHERE P_ID = :v2 AND P_EndTime = '0'"),
                        {now, oldId});
            // Marks the source table's lamp as off in the table record. The target was marked on
            // when it was taken.
            db_.execute(QStringLiteral("UPDATE TableInf SET T_LightState = 0 WHERE T_Name = :v1"), {r.fromTable});
            // Open warnings follow both to the new table and to the new bill id.
            db_.execute(QStringLiteral("UPDATE WarningRecord SET T_Name = :v1, p_id = :v2 WHERE p_id = :v3 AND "
                                       "WR_state = 0"),
                        {r.toTable, newId, oldId});
            writeSysLog(db_, clock_, r.operatorName,
                        QStringLiteral("小票号为：") + oldId + QStringLiteral("的消费 从 ") + r.fromTable +
                            QStringLiteral(" 换到 ") + r.toTable +
                            (lampSwitched ? QStringLiteral("新产生的小票号为：") : QStringLiteral("，新产生的小票号为：")) +
                            newId);
            out.newPlayId = newId;
        }
        // Each move adds one change record. The next move of these guests finds this record by
        // `P_NewId` to continue the path.
        db_.execute(QStringLiteral("INSERT INTO ChangeTableRecord (P_oldid, P_NewId, OldTable, NewTable, ChangeTime, "
                                   "ChangeType, OP, P_path, P_oldStartTime, P_OldMoney) VALUES (:v1, :v2, :v3, :v4, "
                                   ":v5, :v6, :v7, :v8, :v9, :v10)"),
                    {oldId, out.newPlayId, r.fromTable, r.toTable, now, plan.changeType, r.operatorName, out.path,
                     plan.startTime, moneyText(out.oldMoney)});
        // The notifier runs inside the transaction, before the commit.
        if (notifier_)
            notifier_->tablesChanged(db_, QStringLiteral("换台"));
        tx.commit();
    } catch (const Refused &e) {
        return refuse(e.message);
    } catch (const DbError &e) {
        // For a timed change the database error is logged in a separate attempt whose own failure
        // is swallowed, and the operator sees the generic failure text. Other change types pass
        // the database message through.
        if (plan.changeType == kTimedChange) {
            try {
                writeSysLog(db_, clock_, r.operatorName, QStringLiteral("换台异常"));
            } catch (const DbError &) {
            }
            return refuse(movemsg::Failed);
        }
        return refuse(e.message());
    }
    out.ok = true;
    out.message = doneMessage(plan.changeType);
    return out;
}

// Returns the outcome of `move` directly by handing its callback to `awaitOutcome`.
MoveOutcome MoveService::moveAndWait(const MoveRequest &request)
{
    return awaitOutcome<MoveOutcome>([&](auto done) { move(request, done); });
}

} // namespace lanvira
