// Repairing a table's state.
#include "settings/tablerepair.h"

#include "access/roles.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "data/db.h"

namespace lanvira {
namespace {

// Each table with the state of its newest bill (by start time).
const QString kTablesWithNewestBill = QStringLiteral(
    "SELECT t.T_Name, t.T_CurrentState, t.T_LightState, p.P_ID, p.P_State FROM TableInf t JOIN PlayRecord p "
    "ON p.T_Name = t.T_Name WHERE p.P_StartTime = (SELECT max(q.P_StartTime) FROM PlayRecord q "
    "WHERE q.T_Name = t.T_Name)");

} // namespace

QList<SuspectTable> suspectTables(Db &db)
{
    QList<SuspectTable> out;
    // A table whose newest start time is shared by several bills yields one row per bill. The
    // check on the last kept name lets only one suspect row through for each run of rows from the
    // same table.
    Query q = db.exec(kTablesWithNewestBill + QStringLiteral(" ORDER BY t.T_No"));
    while (q.next()) {
        const SuspectTable t{q.text(0), q.integer(1), q.integer(2), q.text(3), q.integer(4)};
        // For the table, state 0 is idle and 1 is in use. For the bill, P_State 0 is open and 1 is
        // settled. A lamp of 0 is off.
        const bool idleWithOpenBill = t.state == 0 && t.playState == 0;
        const bool busyWithSettledBill = t.state == 1 && t.playState == 1;
        const bool busyInTheDark = t.state == 1 && t.lamp == 0;
        if ((idleWithOpenBill || busyWithSettledBill || busyInTheDark) &&
            (out.isEmpty() || out.constLast().name != t.name))
            out << t;
    }
    return out;
}

AdminOutcome repairTableState(Db &db, const Clock &clock, const QString &table, const QString &operatorName,
                              const QString &adminPassword)
{
    // The password is always checked against the administrator account, whichever operator asks.
    const QString digest =
        db.scalar(QStringLiteral("SELECT su_pmspass FROM SysUser WHERE SU_Name = :v1"), {role::AdminAccount}).toString();
    if (!passwordMatches(digest, adminPassword))
        return maintenance::refused(kAdminPasswordWrong, QStringLiteral("password"));
    Transaction tx(db);
    Query q = db.exec(kTablesWithNewestBill + QStringLiteral(" AND t.T_Name = :v1"), {table});
    // A table with no bill does not join the query, so it is refused here as needing no repair.
    if (!q.next())
        return maintenance::refused(QStringLiteral("此桌台没有消费记录，不需处理！"));
    const int current = q.integer(1);
    // The new state follows the newest bill: an open bill (0) gives in use (1), anything else
    // gives idle (0). For example, an idle table with an open bill becomes 1. The lamp is left as
    // it is.
    const int wanted = q.integer(4) == 0 ? 1 : 0;
    // Guarded by the state read: a desk that changed it meanwhile wins.
    if (db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1 WHERE T_Name = :v2 AND T_CurrentState = :v3"),
                   {wanted, table, current}) != 1)
        return maintenance::refused(QStringLiteral("对不起，此桌台状态在您操作前已经发生变化，您不能进行此操作！"));
    // The log text names the table and both states, for example 由0改为1. It is committed with the
    // update.
    writeSysLog(db, clock, operatorName,
                QStringLiteral("改变桌台状态:%1 由%2改为%3").arg(table).arg(current).arg(wanted));
    tx.commit();
    return maintenance::done(QStringLiteral("桌台状态改变成功！"));
}

} // namespace lanvira
