// System log and member change log writers.
#include "common/logs.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {

// The timestamp comes from the passed Clock, not from the database, so the log follows whatever
// time that clock gives.
void writeSysLog(Db &db, const Clock &clock, const QString &operatorName, const QString &type)
{
    db.execute(QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES (:v1, :v2, :v3)"),
               {operatorName, type, dateTimeText(clock.now())});
}

void writeMemberChangeLog(Db &db, const Clock &clock, const MemberChange &c)
{
    // A card of only blanks is stored as "0"; any other card is stored as passed, untrimmed.
    // Parameters bind in order to :v1..:v10, so the value list must follow the column list.
    db.execute(QStringLiteral("INSERT INTO Memberchange_Log (ML_Type, ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, "
                              "ML_ChangeJF, ML_DoID, M_Memo, CardId, op_name, ML_Date, vdo) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, 0)"),
               {c.type, c.balanceBefore, c.pointsBefore, c.amountChange, c.pointsChange, c.reference, c.memo,
                c.card.trimmed().isEmpty() ? QStringLiteral("0") : c.card, c.operatorName,
                dateTimeText(clock.now())});
}

} // namespace lanvira
