// Lists of the open-table dialog.
#include "checkout/dialoglists.h"

#include "data/db.h"

namespace lanvira {

QStringList idleTableNames(Db &db)
{
    QStringList out;
    // State 0 is the idle state that commit sets on checkout; the names come in T_No order.
    Query q = db.exec(QStringLiteral("SELECT T_Name FROM TableInf WHERE T_CurrentState = 0 ORDER BY T_No"));
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList operatorNames(Db &db)
{
    QStringList out;
    // Names are trimmed, and a name that repeats after trimming keeps only its first place in
    // SU_ID order.
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        if (!out.contains(q.text(0).trimmed()))
            out << q.text(0).trimmed();
    return out;
}

} // namespace lanvira
