// Board entry checks and ownership guards.
#include "tables/boardentry.h"

#include "checkout/admission.h"
#include "common/logs.h"
#include "common/permissions.h"
#include "data/db.h"
#include "tables/board.h"

namespace lanvira {
namespace {

// Any value other than exactly "否" after trimming turns both ownership guards off, an empty
// setting included, so every form check below passes at once.
bool guardsRelaxed(const BoardOperator &op)
{
    return op.operateOthersTables.trimmed() != QStringLiteral("否");
}

struct LatestShift {
    bool exists = false;
    QString bar;
    QString successor;
};

// Reads the person's most recent hand-over row, the highest cr_Id where he is the one handing
// over. When he has none, `exists` stays false, and both guards treat that as allowed.
LatestShift latestShiftOf(Db &db, const QString &person)
{
    LatestShift s;
    Query q = db.exec(QStringLiteral("SELECT cr_bar, CR_Jsr FROM ChangeUserRecord WHERE Cr_Jbr = :v1 ORDER BY cr_Id "
                                     "DESC LIMIT 1"),
                      {person});
    if (q.next()) {
        s.exists = true;
        s.bar = q.text(0);
        s.successor = q.text(1);
    }
    return s;
}

BoardEntryOutcome refuse(const QString &message)
{
    return {BoardEntry::Refused, message};
}

} // namespace

TableState readTableState(Db &db, const QString &table)
{
    Query q = db.exec(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table});
    if (!q.next())
        return TableState::Maintenance;
    return tableStateFromCode(q.integer(0));
}

// Passes when the guards are relaxed, the operator opened the table himself, he has no shift row,
// or his own latest shift was at the session's cash bar. For example, opener "A" and operator "B"
// whose last shift was at bar 2 while the session is at bar 1 is refused.
bool barFormAllows(Db &db, const QString &opener, const BoardOperator &op)
{
    if (guardsRelaxed(op) || opener == op.name)
        return true;
    const LatestShift s = latestShiftOf(db, op.name);
    return !s.exists || s.bar == op.cashBar;
}

// Unlike the bar form, this looks up the other person's latest shift rather than the operator's.
// The close-of-business case passes whenever the recorded successor text contains 打烊.
bool handOverFormAllows(Db &db, const QString &person, const BoardOperator &op, bool closeOfBusinessCounts)
{
    if (guardsRelaxed(op) || person == op.name)
        return true;
    const LatestShift s = latestShiftOf(db, person);
    if (!s.exists || s.successor == op.name)
        return true;
    return closeOfBusinessCounts && s.successor.contains(QStringLiteral("打烊"));
}

// The card question comes only after the checkout permission passes. Whether a card is present is
// judged from the board row's memberCard, not from the stored play record.
BoardEntryOutcome checkoutEntryFor(const BoardRow &row, const BoardOperator &op)
{
    if (!grantsItem(op.permittedItems, QStringLiteral("结账")))
        return refuse(QStringLiteral("对不起，您没有结账权限，请与系统管理员联系！"));
    if (!row.memberCard.isEmpty())
        return {BoardEntry::Checkout, QString()};
    return {BoardEntry::AskForCard, kAskForCardQuestion};
}

// The board row's state picks the branch. For an idle row the stored state is re-read, so a table
// another desk opened after the board was built is refused rather than opened twice.
BoardEntryOutcome boardEntryFor(Db &db, const BoardRow &row, const BoardOperator &op)
{
    if (row.state == TableState::Idle) {
        if (!grantsItem(op.permittedItems, QStringLiteral("开台")))
            return refuse(QStringLiteral("对不起，您没有开台权限，请与系统管理员联系！"));
        if (readTableState(db, row.tableName) != TableState::Idle)
            return refuse(kStateChangedMessage);
        return {BoardEntry::OpenTable, QString()};
    }
    // Maintenance and any other state return the default outcome: Nothing, with an empty message.
    if (row.state != TableState::InUse && row.state != TableState::Paused)
        return {};
    // The checks every road into checkout shares, on the stored state.
    const CheckoutAdmission admitted = admitCheckout(db, row.tableName, op);
    if (!admitted.ok)
        return refuse(admitted.message);
    if (admitted.roundsFirst)
        return {BoardEntry::RoundsDialog, QString()};
    return checkoutEntryFor(row, op);
}

void logCheckoutEntered(Db &db, const Clock &clock, const QString &operatorName)
{
    writeSysLog(db, clock, operatorName, QStringLiteral("进入_结账模块"));
}

// Works from the selected table name and its stored state only. Nothing is taken from a board row.
BoardEntryOutcome openCommandFor(Db &db, const QString &selectedTable)
{
    if (selectedTable.isEmpty())
        return refuse(QStringLiteral("对不起，请选定要开台的桌台！"));
    if (readTableState(db, selectedTable) != TableState::Idle)
        return refuse(QStringLiteral("当前选定桌台不是处于空闲状态，不能开台！"));
    return {BoardEntry::OpenTable, QString()};
}

// Once admitted, this goes straight to Checkout. It never asks the card question that the
// double-click path asks.
BoardEntryOutcome checkoutCommandFor(Db &db, const QString &selectedTable, const BoardOperator &op)
{
    if (selectedTable.isEmpty())
        return refuse(QStringLiteral("对不起，请选定要结账的桌台！"));
    const TableState s = readTableState(db, selectedTable);
    if (s != TableState::InUse && s != TableState::Paused)
        return refuse(QStringLiteral("当前选定桌台不是处于使用状态，不能结账！"));
    const CheckoutAdmission admitted = admitCheckout(db, selectedTable, op);
    if (!admitted.ok)
        return refuse(admitted.message);
    if (admitted.roundsFirst)
        return {BoardEntry::RoundsDialog, QString()};
    return {BoardEntry::Checkout, QString()};
}

} // namespace lanvira
