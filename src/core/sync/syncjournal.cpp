// The synchronisation journal.
#include "sync/syncjournal.h"

#include "common/timetext.h"
#include "data/db.h"

namespace lanvira::sync {

// Returns every journal row from the first second of `from` to the last second of `to`, newest
// first; the six selected columns fill the JournalRow fields in the same order.
QList<JournalRow> syncJournal(Db &db, const QDate &from, const QDate &to)
{
    QList<JournalRow> rows;
    Query q = db.exec(QStringLiteral("SELECT M_id, SynReason, SynTime, SynType, OP_Name, Bh_WS FROM SynMemberRecord "
                                     "WHERE SynTime >= :v1 AND SynTime <= :v2 ORDER BY SynTime DESC"),
                      {dayStartText(from), dayEndText(to)});
    while (q.next())
        rows << JournalRow{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)};
    return rows;
}

} // namespace lanvira::sync
