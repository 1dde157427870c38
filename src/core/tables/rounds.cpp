// Rounds at per-round tables.
#include "tables/rounds.h"

#include "checkout/admission.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

namespace lanvira {

// The items are the Consumer rows joined through ConsumerStyle to the table's class, under the
// style name kPerRoundFeeMode.
RoundOutcome addRound(Db &db, const Clock &clock, TableNotifier *notifier, const RoundRequest &r)
{
    RoundOutcome out;
    try {
        Transaction tx(db);
        // Locks the bill while it is still open on a running table of this name.
        const int open = db.execute(
            QStringLiteral("UPDATE PlayRecord SET P_State = 0 WHERE P_ID = :v1 AND T_Name = :v2 AND P_State = 0 AND "
                           "EXISTS (SELECT 1 FROM TableInf WHERE T_Name = :v3 AND T_CurrentState IN (1, 2))"),
            {r.playId, r.table, r.table});
        // No row means the bill is closed, belongs to another table, or the table is neither
        // running (1) nor paused (2).
        if (open != 1) {
            out.message = kStateChangedMessage;
            return out;
        }
        // INSERT ... SELECT returns the number of lines booked. Items of fee type 2 get fee 0, and
        // P_ssFee is always 0.
        out.lines = db.execute(
            QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, P_ConsumerTime, "
                           "P_Fee, P_ssFee, P_ISBaseFee, p_state, P_BarCounter) SELECT :v1, :v2, c.CM_Name, 1, "
                           "c.CM_FeeType, :v3, CASE WHEN c.CM_FeeType = 2 THEN 0 ELSE c.CM_Fee END, 0, c.CM_ISBaseFee, "
                           "1, :v4 FROM ConsumerStyle s JOIN Consumer c ON c.CM_Name = s.CM_Name JOIN TableInf t ON "
                           "t.TC_Name = s.TC_Name WHERE s.CS_Name = :v5 AND t.T_Name = :v6 ORDER BY c.CM_Name"),
            {r.playId, r.table, dateTimeText(clock.now()), r.bar, kPerRoundFeeMode, r.table});
        // Returning here skips the log, the notice and the commit.
        if (out.lines == 0) {
            out.message = kNoRoundItemsMessage;
            return out;
        }
        writeSysLog(db, clock, r.operatorName,
                    QStringLiteral("加局 ") + r.table + QStringLiteral(",对应小票号：") + r.playId);
        // Called before the commit, so the notice travels with this transaction.
        if (notifier)
            notifier->tablesChanged(db, QStringLiteral("开台"));
        tx.commit();
    } catch (const DbError &e) {
        // Reset because the insert may already have counted lines before a later step failed.
        out.lines = 0;
        out.message = e.message();
        return out;
    }
    out.ok = true;
    out.message = kRoundAddedMessage;
    return out;
}

} // namespace lanvira
