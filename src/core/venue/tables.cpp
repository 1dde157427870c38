// Tables and their light channels.
#include "venue/tables.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "data/catalogue.h"
#include "venue/tariffrevision.h"
#include "venue/venuecommon.h"

namespace lanvira {
namespace {

using namespace venue;

const QString kNumberOrNameTaken = QStringLiteral("此桌台编号或名称已经存在，请重新输入！");
const QString kChannelTaken = QStringLiteral("此灯控编号已经被占用，请重新设置灯控编号！");
const QString kTableBusy = QStringLiteral("此桌台正在消费，不能修改！");
// A lit idle table keeps its name and channel: its pending automatic lamp-off finds it by
// name and switches the channel it had.
const QString kLampOn = QStringLiteral("此桌台的灯正亮着，不能修改桌台名称或灯控编号，请先关灯！");
// T_CurrentState 0 means idle. saveTable's UPDATE repeats this value literally in its WHERE
// clause.
constexpr int kIdle = 0;

// Ignores the table named ownName. In add mode ownName is "", so every stored table counts, since
// saveTable never stores an empty name.
bool channelHeldByAnother(Db &db, int channel, const QString &ownName)
{
    return exists(db, QStringLiteral("SELECT 1 FROM TableInf WHERE T_ControlIndex = :v1 AND T_Name <> :v2"),
                  {channel, ownName});
}

// Deletes a class whose last table went, with what hangs from it. Its base-fee items go only
// when nothing else needs them: another class's mode, or a bill line not settled yet.
void deleteEmptyClass(Db &db, const QString &tableClass)
{
    // Collects only the items that this class's modes use and that Consumer files under the
    // base-fee class. Other items in its modes are left alone.
    QStringList items;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT s.CM_Name FROM ConsumerStyle s JOIN Consumer c "
                                     "ON c.CM_Name = s.CM_Name WHERE s.TC_Name = :v1 AND c.CM_ClassName = :v2"),
                      {tableClass, kBaseFeeClass});
    while (q.next())
        items << q.text(0);
    for (const QString &item : items) {
        // An item is kept if any other class's mode names it, or if any TableConsumerDetail line
        // for it has p_state 0, 1 or 3.
        const bool usedElsewhere =
            exists(db, QStringLiteral("SELECT 1 FROM ConsumerStyle WHERE CM_Name = :v1 AND TC_Name <> :v2"),
                   {item, tableClass}) ||
            exists(db, QStringLiteral("SELECT 1 FROM TableConsumerDetail WHERE CM_Name = :v1 AND p_state IN (0, 1, 3)"),
                   {item});
        if (usedElsewhere)
            continue;
        // The item's ConsumerFeeModeSet rows are deleted before the Consumer row itself.
        db.execute(QStringLiteral("DELETE FROM ConsumerFeeModeSet WHERE CM_Name = :v1"), {item});
        db.execute(QStringLiteral("DELETE FROM Consumer WHERE CM_Name = :v1"), {item});
    }
    // Deletes the class's consumption-class rows, then all its mode rows, then the class itself,
    // and raises the tariff revision once at the end.
    db.execute(QStringLiteral("DELETE FROM TableClassConsumerInf WHERE TC_Name = :v1"), {tableClass});
    db.execute(QStringLiteral("DELETE FROM ConsumerStyle WHERE TC_Name = :v1"), {tableClass});
    db.execute(QStringLiteral("DELETE FROM TableClass WHERE TC_Name = :v1"), {tableClass});
    raiseTariffRevision(db);
}

} // namespace

std::vector<TableRow> tableList(Db &db, const QString &tableClass)
{
    // An empty class name or kAllTableClasses lists every table. Any other name filters on TC_Name
    // by exact match.
    const bool all = tableClass.isEmpty() || tableClass == kAllTableClasses;
    const QString columns = QStringLiteral("SELECT T_No, T_Name, TC_Name, T_ControlIndex, T_Waiter, T_CurrentState, "
                                           "T_LightState, T_Memo FROM TableInf ");
    Query q = all ? db.exec(columns + QStringLiteral("ORDER BY T_No"))
                  : db.exec(columns + QStringLiteral("WHERE TC_Name = :v1 ORDER BY T_No"), {tableClass});
    std::vector<TableRow> out;
    while (q.next()) {
        TableRow r;
        r.number = q.text(0);
        r.name = q.text(1);
        r.tableClass = q.text(2);
        r.channel = q.integer(3);
        r.waiter = q.text(4);
        r.state = q.integer(5);
        r.lamp = q.integer(6);
        r.memo = q.text(7);
        out.push_back(r);
    }
    return out;
}

QStringList waiterNames(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT Ep_name FROM Employee WHERE ep_role = :v1 ORDER BY Ep_name"),
                      {QStringLiteral("服务生")});
    while (q.next())
        out << q.text(0);
    return out;
}

int tableClassIcon(Db &db, const QString &tableClass)
{
    const QVariant icon = db.scalar(QStringLiteral("SELECT TC_ImageName FROM TableClass WHERE TC_Name = :v1"),
                                    {tableClass});
    // When there is no row, the variant is invalid and the result is -1. A stored non-numeric text
    // gives 0.
    return icon.isValid() ? icon.toString().toInt() : -1;
}

// A table name with no row counts as editable. Only a stored non-idle state refuses.
VenueOutcome checkTableEditable(Db &db, const QString &name)
{
    const QVariant state =
        db.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {name});
    if (state.isValid() && state.toInt() != kIdle)
        return refused(kTableBusy);
    return done(QString());
}

VenueOutcome saveTable(Db &db, const Clock &clock, const TableRequest &r)
{
    const QString number = r.number.trimmed();
    const QString name = r.name.trimmed();
    const QString tableClass = r.tableClass.trimmed();
    if (number.isEmpty())
        return missing(QStringLiteral("桌台编号"), QStringLiteral("number"));
    if (name.isEmpty())
        return missing(QStringLiteral("桌台名称"), QStringLiteral("name"));
    if (tableClass.isEmpty())
        return missing(QStringLiteral("桌台类型"), QStringLiteral("class"));
    // Accepts channels from 1 to 60 inclusive. 0, the default, is refused.
    if (r.channel < kFirstLampChannel || r.channel > kLastLampChannel)
        return refused(QStringLiteral("灯控编号只能设置为1至60！"), QStringLiteral("channel"));

    const bool modifying = !r.loadedName.isEmpty();
    if (modifying) {
        // Re-reads the edited row so that a table deleted, opened or lit since the editor opened
        // is refused before any write.
        Query current = db.exec(QStringLiteral("SELECT T_CurrentState, T_LightState, T_ControlIndex FROM TableInf "
                                              "WHERE T_Name = :v1"),
                               {r.loadedName});
        if (!current.next())
            return refused(QStringLiteral("此桌台已经被删除，不能修改！"));
        if (current.integer(0) != kIdle)
            return refused(kTableBusy);
        // A lit table may still change its number, class, waiter and memo. Only a new name or
        // channel is refused. The field hint points at name when the name changed, and at channel
        // otherwise.
        if (current.integer(1) != 0 && (name != r.loadedName || r.channel != current.integer(2)))
            return refused(kLampOn, name != r.loadedName ? QStringLiteral("name") : QStringLiteral("channel"));
    }
    // Another table: any table in add mode, any but the one edited in modify mode.
    const QString own = modifying ? r.loadedName : QStringLiteral("");
    // A clash on either number or name gives one message, and it always points at the number
    // field.
    if (exists(db, QStringLiteral("SELECT 1 FROM TableInf WHERE (T_No = :v1 OR T_Name = :v2) AND T_Name <> :v3"),
               {number, name, own}))
        return refused(kNumberOrNameTaken, QStringLiteral("number"));
    if (channelHeldByAnother(db, r.channel, own))
        return refused(kChannelTaken, QStringLiteral("channel"));
    // The confirmation is asked only after every check has passed, so a confirmed save will not
    // stop on a validation error here.
    if (modifying && !r.confirmed)
        return question(QStringLiteral("此桌台信息已经存在，是否要修改此桌台信息？"));

    Transaction tx(db);
    // The class and its skeleton tariff, if new, are written in the same transaction as the table.
    ensureTableClass(db, tableClass, r.icon);
    if (modifying) {
        // In place: the state, lamp and last-opener columns belong to the board.
        const int changed = db.execute(
            QStringLiteral("UPDATE TableInf SET T_No = :v1, T_Name = :v2, TC_Name = :v3, T_ControlIndex = :v4, "
                           "T_Waiter = :v5, T_Memo = :v6 WHERE T_Name = :v7 AND T_CurrentState = 0 "
                           "AND (T_LightState = 0 OR (T_Name = :v8 AND T_ControlIndex = :v9))"),
            {number, name, tableClass, r.channel, stored(r.waiter), stored(r.memo), r.loadedName, name, r.channel});
        // Any count other than 1 is refused. A non-zero state reports busy, and anything else
        // reports the lamp.
        if (changed != 1) {
            // Opened or lit meanwhile by another desk.
            const int state = db.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"),
                                        {r.loadedName})
                                  .toInt();
            return refused(state != kIdle ? kTableBusy : kLampOn);
        }
        writeSysLog(db, clock, r.operatorName, QStringLiteral("修改桌台 ") + r.loadedName);
        tx.commit();
        return done(QStringLiteral("桌台信息修改成功！"));
    }
    // A new table starts idle with its lamp off and T_LastOP '0'.
    db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_Waiter, T_CurrentState, "
                              "T_LightState, T_LastOP, T_Memo) VALUES (:v1, :v2, :v3, :v4, :v5, 0, 0, '0', :v6)"),
               {number, name, tableClass, r.channel, stored(r.waiter), stored(r.memo)});
    markSetupStepDone(db, setupstep::Tables);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("添加桌台 ") + name);
    tx.commit();
    // The board reads the tables on every refresh: no restart is needed to use the new table.
    return done(QStringLiteral("桌台添加成功！"));
}

VenueOutcome deleteTable(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                         bool confirmed)
{
    // Any PlayRecord for this table whose state is other than 1 or 3 blocks deletion, and this is
    // checked before the confirmation question.
    if (exists(db, QStringLiteral("SELECT 1 FROM PlayRecord WHERE T_Name = :v1 AND P_State NOT IN (1, 3)"), {name}))
        return refused(QStringLiteral("目前存在此桌台的消费信息，且未结账，不能删除此桌台！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + name + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    // The class is read before the row goes, because afterwards it could not be found through the
    // table.
    const QString tableClass =
        db.scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {name}).toString();
    db.execute(QStringLiteral("DELETE FROM TableInf WHERE T_Name = :v1"), {name});
    // Only when no table still names the class does the class go, along with whatever
    // deleteEmptyClass removes.
    if (!tableClass.isEmpty() &&
        !exists(db, QStringLiteral("SELECT 1 FROM TableInf WHERE TC_Name = :v1"), {tableClass}))
        deleteEmptyClass(db, tableClass);
    writeSysLog(db, clock, operatorName, QStringLiteral("删除桌台 ") + name);
    tx.commit();
    return done(QString());
}

} // namespace lanvira
