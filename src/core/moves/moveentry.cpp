// Entry checks of the merge, cancel-merge and change-of-table dialogs.
#include "moves/moveentry.h"

#include "common/permissions.h"
#include "data/db.h"
#include "moves/merge.h"
#include "moves/move.h"
#include "tables/boardentry.h"

namespace lanvira {
namespace {

// Refusal with a message: `ok` stays false, so the dialog does not open and the message is shown.
MoveEntryOutcome refuse(const QString &message)
{
    MoveEntryOutcome o;
    o.message = message;
    return o;
}

// `state` defaults to 3, which no check below admits, so a missing table or a null state is never
// treated as idle or in use.
struct Stored {
    bool found = false;
    int state = 3;
    QString lastOperator;
    QString playId;
    QString opener;
};

Stored readStored(Db &db, const QString &table)
{
    Stored s;
    Query q = db.exec(QStringLiteral("SELECT t.T_CurrentState, t.T_LastOP, p.P_ID, p.P_Oprationer FROM TableInf t "
                                     "LEFT JOIN PlayRecord p ON p.T_Name = t.T_Name AND p.P_State = 0 WHERE "
                                     "t.T_Name = :v1"),
                      {table});
    // The LEFT JOIN returns the table row even without an open bill; `playId` and `opener` are
    // then empty.
    if (q.next()) {
        s.found = true;
        s.state = q.value(0).isNull() ? 3 : q.integer(0);
        s.lastOperator = q.text(1);
        s.playId = q.text(2);
        s.opener = q.text(3);
    }
    return s;
}

// An empty bill id returns false without a query.
bool hasUnissued(Db &db, const QString &playId)
{
    return !playId.isEmpty() &&
           db.scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 0"),
                     {playId})
                   .toInt() > 0;
}

MoveEntryOutcome admitted(const Stored &s)
{
    MoveEntryOutcome o;
    o.ok = true;
    o.playId = s.playId;
    o.opener = s.opener;
    return o;
}

} // namespace

// An empty table returns a default outcome: not ok and no message, so nothing happens. Unissued
// goods and the bar-form guard are checked before the state. Idle is refused; a state other than 1
// or 2, or no open bill, does nothing.
MoveEntryOutcome checkMergeEntry(Db &db, const QString &table, const BoardOperator &op)
{
    if (table.isEmpty())
        return {};
    const Stored s = readStored(db, table);
    if (hasUnissued(db, s.playId))
        return refuse(mergemsg::GoodsNotIssued);
    if (!s.playId.isEmpty() && !barFormAllows(db, s.opener, op))
        return refuse(kNotYourTableMessage);
    if (s.found && s.state == 0)
        return refuse(mergemsg::TableIdle);
    if (!s.found || (s.state != 1 && s.state != 2) || s.playId.isEmpty())
        return {};
    return admitted(s);
}

// The hand-over guard runs only when the table has an open bill. Without a bill, or with nothing
// merged into it, the refusal says nothing is merged.
MoveEntryOutcome checkUnmergeEntry(Db &db, const QString &table, const BoardOperator &op)
{
    if (table.isEmpty())
        return {};
    const Stored s = readStored(db, table);
    if (!s.playId.isEmpty() && !handOverFormAllows(db, s.opener, op, true))
        return refuse(kNotYourTableMessage);
    if (s.playId.isEmpty() || mergedTables(db, s.playId).isEmpty())
        return refuse(mergemsg::NothingMerged);
    return admitted(s);
}

// A named command with no table is refused outright. The menu path needs the right to open tables,
// and with an empty table it then does nothing.
MoveEntryOutcome checkMoveEntry(Db &db, const QString &table, const BoardOperator &op, bool named)
{
    if (named && table.isEmpty())
        return refuse(movemsg::NoTable);
    if (!named && !grantsItem(op.permittedItems, QStringLiteral("开台")))
        return refuse(moveentrymsg::NoMoveRight);
    if (table.isEmpty())
        return {};
    const Stored s = readStored(db, table);
    // A paused table (state 2) is refused here, unlike the merge entry, which admits it.
    if (!s.found || s.state != 1 || s.playId.isEmpty())
        return refuse(moveentrymsg::NotInUse);
    if (!barFormAllows(db, s.opener, op) || !handOverFormAllows(db, s.lastOperator, op, false))
        return refuse(kNotYourTableMessage);
    return admitted(s);
}

// Lists only idle tables, ordered by lamp channel and then by table number.
QStringList moveTargets(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT T_Name FROM TableInf WHERE T_CurrentState = 0 ORDER BY T_ControlIndex, "
                                     "T_No"));
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace lanvira
