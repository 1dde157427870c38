// What a double-click (or Enter, or the named open/checkout commands) on a board row
// leads to, and the ownership guards of running-table operations.
#pragma once

#include "tables/tablestate.h"

#include <QString>

namespace lanvira {

class Db;
class Clock;
struct BoardRow;

inline const QString kNotYourTableMessage =
    QStringLiteral("对不起，此桌台不是您开的桌台，且开台人尚未交接班也未结束营业，您不能操作此桌台！");

// The operator asking, as the board knows him.
struct BoardOperator {
    QString name;
    QString permittedItems;      // SR_PMS1 of his role
    QString cashBar;             // the session's station
    QString operateOthersTables; // 允许操作他人开台桌台; only "否" makes the guards refuse
};

// Bar form (checkout by double-click, change of table, merge): when the table was opened by
// someone else, the operator's own latest shift must be at this station.
bool barFormAllows(Db &db, const QString &opener, const BoardOperator &op);

// Hand-over form (change of table with T_LastOP; cancel merge and ordering with the
// opener): when `person` is someone else, his latest shift must have been handed to this
// operator (or, where `closeOfBusinessCounts`, closed with the business day).
bool handOverFormAllows(Db &db, const QString &person, const BoardOperator &op, bool closeOfBusinessCounts);

enum class BoardEntry {
    Nothing,      // maintenance or an unknown state: the double-click does nothing
    Refused,      // show `message`
    OpenTable,    // open the open-table dialog
    RoundsDialog, // per-round mode: the rounds dialog decides whether to go on to checkout
    Checkout,     // open the checkout dialog (the row has a card)
    AskForCard    // ask "是否要刷会员卡？" (Yes: swipe dialog; No: checkout, logged; Cancel: nothing)
};

struct BoardEntryOutcome {
    BoardEntry entry = BoardEntry::Nothing;
    QString message;
};

// The checks of a double-click, in order: permission, the state re-read, then those of
// admitCheckout (ownership guard, unissued goods, per-round mode), the checkout permission,
// the card question.
BoardEntryOutcome boardEntryFor(Db &db, const BoardRow &row, const BoardOperator &op);

// After "per-round mode" the rounds dialog may send the operator on to checkout: the
// remaining checks (checkout permission and the card question).
BoardEntryOutcome checkoutEntryFor(const BoardRow &row, const BoardOperator &op);

inline const QString kAskForCardQuestion = QStringLiteral("是否要刷会员卡？");
// The log row written when checkout is entered without a card.
void logCheckoutEntered(Db &db, const Clock &clock, const QString &operatorName);

// The named commands "开台" and "结账" of the menus: a selected table, in the right state;
// 结账 then makes the checks every road into checkout makes (RoundsDialog for per-round mode).
BoardEntryOutcome openCommandFor(Db &db, const QString &selectedTable);
BoardEntryOutcome checkoutCommandFor(Db &db, const QString &selectedTable, const BoardOperator &op);

// The table's state as stored now (a missing table counts as maintenance).
TableState readTableState(Db &db, const QString &table);

} // namespace lanvira
