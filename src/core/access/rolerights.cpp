// Role rights, shift times and plan names.
#include "access/rolerights.h"

#include "common/clock.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {

// Looks up the role by exact name and uses only the first matching row. When no row matches, the
// result has exists false and empty lists, so allowsCommand is false for every command.
RoleRights roleMenuRights(Db &db, const QString &role)
{
    RoleRights r;
    Query q = db.exec(QStringLiteral("SELECT SR_PMS0, SR_PMS1 FROM SysRole WHERE SR_Name = :v1"), {role});
    if (!q.next())
        return r;
    r.exists = true;
    r.menuClasses = permissionItems(q.text(0));
    r.commands = permissionItems(q.text(1));
    return r;
}

// The result has three items when an open shift with a parseable start is found, otherwise two, so
// callers must check its size before reading the third.
QStringList shiftTimes(Db &db, const Clock &clock, const QString &operatorName, const QString &station)
{
    const QDateTime now = clock.now();
    // A shift counts as open when its end time is NULL or empty. Newest start first, so the latest
    // open shift of either the operator or the station wins.
    Query q = db.exec(QStringLiteral("SELECT CR_kssj FROM ChangeUserRecord WHERE (CR_Jbsj IS NULL OR CR_Jbsj = '') "
                                     "AND (Cr_Jbr = :v1 OR cr_bar = :v2) ORDER BY CR_kssj DESC"),
                      {operatorName, station});
    if (q.next()) {
        const QDateTime start = parseDateTimeText(q.text(0));
        // An unparseable start text falls through to the two-item form rather than trying an older
        // shift.
        if (start.isValid())
            return {dateText(start.date()), timeText(start.time()), timeText(now.time())};
    }
    return {dateText(now.date()), timeText(now.time())};
}

QStringList discountPlanNames(Db &db, const QString &tableClass, const QString &memberClass)
{
    // Blank or whitespace-only member classes map to the "无" rows; any other value is passed
    // untrimmed.
    const QString member = memberClass.trimmed().isEmpty() ? QStringLiteral("无") : memberClass;
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT DS_Name FROM DisCountStyle WHERE TC_Name = :v1 AND "
                                     "MC_MemberClass = :v2 ORDER BY DS_Name"),
                      {tableClass, member});
    // No matching rows gives an empty list.
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace lanvira
