// The checks before checkout.
#include "checkout/admission.h"

#include "data/db.h"
#include "tables/boardentry.h"

namespace lanvira {

// Counts the goods lines of the record that are still at p_state 0; any count above zero means
// unissued goods.
bool hasUnissuedGoods(Db &db, const QString &playId)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 0"),
                     {playId})
               .toInt() > 0;
}

// Checks run in order (table state, ownership, unissued goods), and the first one that fails sets
// its message and returns with ok false. A table with no row at all and a table without an open
// record both get kStateChangedMessage; the LEFT JOIN still returns the table's row when no record
// is open, leaving the play id empty.
CheckoutAdmission admitCheckout(Db &db, const QString &table, const BoardOperator &op)
{
    CheckoutAdmission a;
    Query q = db.exec(QStringLiteral("SELECT t.T_CurrentState, p.P_ID, p.P_Oprationer, p.P_FeeType FROM TableInf t "
                                     "LEFT JOIN PlayRecord p ON p.T_Name = t.T_Name AND p.P_State = 0 "
                                     "WHERE t.T_Name = :v1"),
                      {table});
    if (!q.next()) {
        a.message = kStateChangedMessage;
        return a;
    }
    const TableState state = tableStateFromCode(q.integer(0));
    a.playId = q.text(1);
    const QString opener = q.text(2);
    // Trimmed so that padding stored with the mode does not defeat the comparison with
    // kPerRoundFeeMode.
    const QString feeMode = q.text(3).trimmed();
    if ((state != TableState::InUse && state != TableState::Paused) || a.playId.isEmpty()) {
        a.message = kStateChangedMessage;
        return a;
    }
    if (!barFormAllows(db, opener, op)) {
        a.message = kNotYourTableMessage;
        return a;
    }
    if (hasUnissuedGoods(db, a.playId)) {
        a.message = kUnissuedGoodsMessage;
        return a;
    }
    a.ok = true;
    // roundsFirst is set only on an admitted checkout; a refused one leaves it false.
    a.roundsFirst = feeMode == kPerRoundFeeMode;
    return a;
}

// A table checked out and opened again since the bill was shown has a different open play id and
// is refused here. A refusal from admitCheckout keeps its own message.
CheckoutAdmission admitCheckoutOf(Db &db, const QString &table, const QString &playId, const BoardOperator &op)
{
    CheckoutAdmission a = admitCheckout(db, table, op);
    if (a.ok && a.playId != playId) {
        a.ok = false;
        a.message = kStateChangedMessage;
    }
    return a;
}

} // namespace lanvira
