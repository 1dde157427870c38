// Restore to before checkout.
#include "tables/restorecheckout.h"

#include "checkout/checkout.h"
#include "checkout/paymentsplit.h"
#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "tables/boardentry.h"
#include "tables/opentable.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

namespace lanvira {

namespace restoremsg {
QString question(const QString &table)
{
    return QStringLiteral("您是否真的要恢复 ") + table + QStringLiteral(" 到结束前状态？");
}

QString done(const QString &table)
{
    return table + QStringLiteral("已成功恢复到结账前状态！");
}
} // namespace restoremsg

namespace {

// Must equal the P_Memo text that a pause writes when it closes a stretch, because the restore
// tells a paused checkout from a running one by this text.
const QString kPauseMemo = QStringLiteral("暂停");

// Thrown only by restorablePlayId and caught by both public functions, which turn a refusal into a
// plain message instead of an error.
struct Refusal {
    QString message;
};

// The table's last settled bill and whether it may be restored now; throws Refusal.
QString restorablePlayId(Db &db, const Clock &clock, const QString &table)
{
    // The newest settlement comes first, and P_ID DESC breaks ties between bills with the same
    // cash time. Rows with a NULL or empty cash time never count.
    Query q = db.exec(QStringLiteral("SELECT P_ID, P_CashTime, P_State, p_parentid FROM PlayRecord WHERE T_Name = :v1 "
                                     "AND P_CashTime IS NOT NULL AND P_CashTime <> '' ORDER BY P_CashTime DESC, "
                                     "P_ID DESC LIMIT 1"),
                      {table});
    if (!q.next())
        throw Refusal{restoremsg::NoCheckout};
    const QString playId = q.text(0);
    // A cash time that does not parse is refused the same way as no checkout at all.
    const QDateTime cashTime = parseDateTimeText(q.text(1));
    if (!cashTime.isValid())
        throw Refusal{restoremsg::NoCheckout};
    // secsTo is positive when the checkout lies in the past. A bill settled at 12:00:00 with now
    // at 12:10:01 gives 601 > 600 and is refused, while exactly 600 seconds still passes.
    if (cashTime.secsTo(clock.now()) > kRestoreMinutes * 60)
        throw Refusal{restoremsg::TooLate};
    // Only a bill closed by a checkout of its own: a bill merged into another or left by a
    // change of table has a parent; one that received other bills is their parent.
    if (q.integer(2) != kPlayClosed || !q.text(3).trimmed().isEmpty() ||
        db.scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE p_parentid = :v1"), {playId}).toInt() > 0)
        throw Refusal{restoremsg::MergedOrMoved};
    // Checked last, so a table that has run a new bill since the checkout gets the state-changed
    // message rather than one of the checkout messages.
    if (readTableState(db, table) != TableState::Idle)
        throw Refusal{kStateChangedMessage};
    return playId;
}

// Builds an outcome with ok false and only the message set; playId and the counters stay empty or
// zero.
RestoreOutcome refuse(const QString &message)
{
    RestoreOutcome o;
    o.message = message;
    return o;
}

} // namespace

// Database errors also arrive as the message, so the caller reads only ok and message. playId is
// set only when ok is true.
RestoreCheck checkRestore(Db &db, const Clock &clock, const QString &table)
{
    RestoreCheck c;
    try {
        c.playId = restorablePlayId(db, clock, table);
        c.ok = true;
    } catch (const Refusal &r) {
        c.message = r.message;
    } catch (const DbError &e) {
        c.message = e.message();
    }
    return c;
}

RestoreOutcome restoreCheckout(Db &db, const Clock &clock, TableNotifier *notifier, const RestoreRequest &r)
{
    RestoreOutcome out;
    // Only the success path returns this object; every refusal builds a fresh outcome through
    // refuse, without playId.
    out.playId = r.playId;
    try {
        Transaction tx(db);
        // Repeated inside the transaction. If another checkout, a new bill or the ten-minute limit
        // came in since checkRestore, the id differs or a Refusal is thrown, and every early
        // return leaves before tx.commit().
        if (restorablePlayId(db, clock, r.table) != r.playId)
            return refuse(kStateChangedMessage);

        Query p = db.exec(QStringLiteral("SELECT M_ID, P_KNKC, P_BaseFee, P_GoodsFee, P_ServicesFee, P_RentFee, "
                                         "P_RunPlan, P_CashTime FROM PlayRecord WHERE P_ID = :v1"),
                          {r.playId});
        if (!p.next())
            return refuse(restoremsg::NoCheckout);
        const QString card = p.text(0).trimmed();
        const double paidByCard = p.number(1);
        // Order is base, goods, services, rent, which is the order the member update below
        // subtracts them from the matching totals.
        const double fees[4] = {p.number(2), p.number(3), p.number(4), p.number(5)};
        QString plan = p.text(6).trimmed();
        if (plan.isEmpty())
            plan = defaultChargePlan(db); // a bill settled before checkouts kept the plan
        // Kept exactly as read, so the reopening update matches only if the cash time has not
        // changed since this read.
        const QString cashTime = p.text(7);

        // The bill, open again with the plan it ran with; only while it is still the settled bill.
        const int reopened = db.execute(
            QStringLiteral("UPDATE PlayRecord SET P_EndTime = NULL, P_CashTime = NULL, P_State = 0, P_Memo = '', "
                           "P_Undefined = '', P_DisCountType = :v1 WHERE P_ID = :v2 AND P_State = 1 AND "
                           "P_CashTime = :v3"),
            {plan, r.playId, cashTime});
        // Zero rows means another session changed the bill since the read. The P_State = 1 and
        // P_CashTime guard lets only one restore reopen it.
        if (reopened != 1)
            return refuse(kStateChangedMessage);

        // How the table stood at checkout: its last closed stretch ended by a pause, or running.
        Query last = db.exec(QStringLiteral("SELECT P_EndTime, P_Memo FROM TimeRecord WHERE P_ID = :v1 AND "
                                            "P_EndTime <> '0' ORDER BY P_EndTime DESC LIMIT 1"),
                             {r.playId});
        // With no closed stretch, closed is false: the table is treated as running, and no stretch
        // is reopened.
        const bool closed = last.next();
        out.paused = closed && last.text(1).trimmed() == kPauseMemo;
        // At a running checkout, the last stretch is reopened by setting its end back to '0', the
        // open marker the pause update also matches. The memo guard keeps a pause stretch with the
        // same end time closed.
        if (closed && !out.paused)
            db.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = '0' WHERE P_ID = :v1 AND P_EndTime = :v2 AND "
                                      "P_Memo <> :v3"),
                       {r.playId, last.text(0), kPauseMemo});
        // Guarded on the table still idle (0); 2 is Paused and 1 is InUse. A table taken meanwhile
        // updates no row and is refused.
        const int table = db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1 WHERE T_Name = :v2 AND "
                                                    "T_CurrentState = 0"),
                                     {out.paused ? 2 : 1, r.table});
        if (table != 1)
            return refuse(kStateChangedMessage);

        // The card: the payment back, the points it earned off (exactly those the checkout
        // added, from its member change row), the totals it raised down again.
        if (!card.isEmpty() && card != QLatin1String("0")) {
            Query m = db.exec(QStringLiteral("SELECT M_YE, M_JF, MC_MemberClass FROM Member WHERE M_id = :v1"), {card});
            if (!m.next())
                return refuse(QStringLiteral("对不起，此会员卡不存在！"));
            const double balanceBefore = m.number(0);
            const double pointsBefore = m.number(1);
            // The newest checkout log row of this bill and card; its ML_ChangeJF is taken as the
            // points that checkout added.
            Query added = db.exec(QStringLiteral("SELECT ML_ChangeJF FROM Memberchange_Log WHERE ML_Type = :v1 AND "
                                                 "ML_DoID = :v2 AND CardId = :v3 ORDER BY ML_ID DESC LIMIT 1"),
                                  {QStringLiteral("结账"), r.playId, card});
            double points = 0;
            if (added.next()) {
                points = added.number(0);
            } else {
                // Without such a log row, the points are worked out again by pointsForDeduction
                // from the card payment and the card class's MC_ChangeUnit and MC_ChangePoint.
                Query cls = db.exec(QStringLiteral("SELECT MC_ChangeUnit, MC_ChangePoint FROM MemberClass WHERE "
                                                   "MC_MemberClass = :v1"),
                                    {m.text(2)});
                if (cls.next())
                    points = pointsForDeduction(paidByCard, cls.number(0), cls.number(1));
            }
            // The card payment goes back on the balance and also comes off the total spend
            // (M_XFZE); each fee total drops by its own fee.
            db.execute(QStringLiteral("UPDATE Member SET M_YE = M_YE + :v1, M_JF = M_JF - :v2, M_XFZE = M_XFZE - :v3, "
                                      "M_TotalBasefee = M_TotalBasefee - :v4, M_TotalGoodsfee = M_TotalGoodsfee - :v5, "
                                      "M_totalServicesfee = M_totalServicesfee - :v6, "
                                      "M_TotalRentfee = M_TotalRentfee - :v7 WHERE M_id = :v8"),
                       {paidByCard, points, paidByCard, fees[0], fees[1], fees[2], fees[3], card});
            // Logged with the balance and points read before the update. pointsChange is negative
            // because the points are taken off.
            MemberChange change;
            change.type = kRestoreChangeType;
            change.balanceBefore = balanceBefore;
            change.pointsBefore = pointsBefore;
            change.amountChange = paidByCard;
            change.pointsChange = -points;
            change.reference = r.playId;
            change.memo = QStringLiteral("无");
            change.card = card;
            change.operatorName = r.operatorName;
            writeMemberChangeLog(db, clock, change);
            out.refunded = paidByCard;
            out.pointsTaken = points;
        }

        // Vouchers taken at checkout go back into the stock of the bar they came from.
        Query vouchers = db.exec(QStringLiteral("SELECT TCD_ID, P_Count, P_BarCounter FROM TableConsumerDetail WHERE "
                                                "P_ID = :v1 AND CM_Name = :v2"),
                                 {r.playId, kVoucherGoods});
        // For each voucher line of the bill, its count is added back to that bar's stock row
        // (created when the bar has none), and then the line is deleted.
        while (vouchers.next()) {
            const double count = vouchers.number(1);
            const QString bar = vouchers.text(2);
            // execute returns the affected row count, which is zero when the bar has no stock row
            // for the voucher goods yet.
            if (db.execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = s_gc + :v1 WHERE s_gn = :v2 AND bar_name = :v3"),
                           {count, kVoucherGoods, bar}) == 0)
                db.execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, :v2, :v3)"),
                           {kVoucherGoods, count, bar});
            db.execute(QStringLiteral("DELETE FROM TableConsumerDetail WHERE TCD_ID = :v1"), {vouchers.value(0)});
            out.vouchers += count;
        }
        // The remaining settled lines (2) go back to consumed (1); lines in any other state are
        // left as they are.
        db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 1 WHERE P_ID = :v1 AND p_state = 2"),
                   {r.playId});

        writeSysLog(db, clock, r.operatorName,
                    QStringLiteral("将小票号为：") + r.playId + QStringLiteral("的") + r.table +
                        QStringLiteral(" 恢复到结账前状态！"));
        // Sent before the commit, so on PostgreSQL the NOTIFY joins this transaction.
        if (notifier)
            notifier->tablesChanged(db, QStringLiteral("开台"));
        tx.commit();
    } catch (const Refusal &e) {
        return refuse(e.message);
    } catch (const DbError &e) {
        // Another bill opened on the table meanwhile breaks the one-open-bill rule.
        return refuse(e.isUniqueViolation() ? kStateChangedMessage : e.message());
    }
    // Reached only after the commit has gone through.
    out.ok = true;
    out.message = restoremsg::done(r.table);
    return out;
}

} // namespace lanvira
