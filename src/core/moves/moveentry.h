// The checks a board row goes through before the merge, cancel-merge and change-of-table
// dialogs open: the goods still waiting for the bar, the ownership guards, the right to open
// tables and the table's state as stored now.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

class Db;
struct BoardOperator;

namespace moveentrymsg {
inline const QString NoMoveRight = QStringLiteral("对不起，您没有换台的权限，请与系统管理员联系！");
inline const QString NotInUse = QStringLiteral("当前选定桌台不是处于使用状态，不能换台！");
} // namespace moveentrymsg

struct MoveEntryOutcome {
    bool ok = false;
    QString message; // empty with !ok: nothing happens (maintenance, a vanished table)
    QString playId;  // the table's open bill
    QString opener;
};

// "并单结账" on a board row: goods waiting for the bar, the bar-form guard, then the state
// re-read (in use or paused opens the dialog; idle is refused; anything else does nothing).
MoveEntryOutcome checkMergeEntry(Db &db, const QString &table, const BoardOperator &op);

// "取消并单" on a board row: the hand-over guard with the opener, then something merged.
MoveEntryOutcome checkUnmergeEntry(Db &db, const QString &table, const BoardOperator &op);

// "换台" from the board's menu (`named` false) or the named command (`named` true, where an
// empty `table` means no row is selected): the right to open tables (menu) or a selected row
// (command), the state re-read (only a table in use moves: a paused one is resumed first),
// then the bar-form guard with the opener and the hand-over guard with the last operator.
MoveEntryOutcome checkMoveEntry(Db &db, const QString &table, const BoardOperator &op, bool named);

// The tables a guest may move to: the idle ones, by lamp channel.
QStringList moveTargets(Db &db);

} // namespace lanvira
