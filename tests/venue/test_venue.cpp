// Table classes, tables, consumption modes and holidays on both engines: the guards with
// their messages, the rows each save leaves, and that a refused save writes nothing.
#include "common/clock.h"
#include "testdb.h"
#include "venue/consumptionmodes.h"
#include "venue/holidays.h"
#include "venue/tableclasses.h"
#include "venue/tables.h"
#include "venue/tariffrevision.h"

#include <QSqlRecord>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Operator name put on every request; tableSave counts SysLog rows whose log_op equals it, so each
// save under test must log with exactly this name.
const QString kOp = QStringLiteral("Admin");

// Every row a statement returns, columns joined by "|".
QStringList rows(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    // An empty result yields an empty list, which is how the tests assert that no row exists.
    Query q = db.exec(sql, params);
    while (q.next()) {
        QStringList cols;
        // The column count is read from the result record, so SELECT * works without naming
        // columns, and expected literals list the columns in the table's own order.
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        // Joining the columns into one string per row lets a single QStringList comparison check
        // row order and every column at once.
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    // Reads the first column of the first row with QVariant::toInt. A missing row or a non-numeric
    // value also gives 0, so a check for 0 cannot tell an absent flag row from a stored 0.
    return db.scalar(sql, params).toInt();
}

// What a table save or delete may touch.
QStringList venueSnapshot(Db &db)
{
    QStringList out;
    // Every table is dumped whole in a fixed ORDER BY, so two snapshots are equal only if no row
    // was added, removed or changed. SysLog is reduced to its count, so a refused save must not
    // write a log line either.
    for (const char *sql :
         {"SELECT * FROM TableInf ORDER BY T_No", "SELECT * FROM TableClass ORDER BY TC_Name",
          "SELECT * FROM TableClassConsumerInf ORDER BY TC_Name, CM_ClassName",
          "SELECT * FROM Consumer ORDER BY CM_Name", "SELECT * FROM ConsumerStyle ORDER BY CS_Name, TC_Name, CM_Name",
          "SELECT * FROM ConsumerFeeModeSet ORDER BY CM_ClassName, CM_Name, MC_Name",
          "SELECT count(*) FROM SysLog"})
        out << rows(db, QString::fromUtf8(sql));
    return out;
}

VenueOutcome saveConfirmed(Db &db, const Clock &clock, TableRequest r)
{
    // The first call may stop at VenueStep::Confirm with a question instead of writing. The
    // request is then resent with confirmed set, as a user answering yes would. Refusals and saves
    // that need no question return from the first call unchanged.
    VenueOutcome out = saveTable(db, clock, r);
    if (out.step == VenueStep::Confirm) {
        // r is a copy, so setting confirmed here never alters the caller's request.
        r.confirmed = true;
        out = saveTable(db, clock, r);
    }
    return out;
}

TableRequest table(const QString &number, const QString &name, const QString &cls, int channel,
                   const QString &loaded = QString())
{
    // Only the fields the tests vary are set; waiter, memo, icon and confirmed keep their
    // defaults. An empty loadedName makes the request an add; a name makes it an edit of that
    // table, and tableSave picks its expected log text on the same test.
    TableRequest r;
    r.loadedName = loaded;
    r.number = number;
    r.name = name;
    r.tableClass = cls;
    r.channel = channel;
    r.operatorName = kOp;
    return r;
}

} // namespace

// Most slots build their own TestDb with reference rows, so no test depends on rows another one
// left.
class TestVenue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data rows: QtTest runs every slot below once per row, and currentDialect() gives the
    // engine of the row in use.
    void initTestCase_data() { addDialectRows(); }
    void tableSave_data();
    void tableSave();
    void editKeepsStateAndLampColumns();
    void skeletonOfANewClassCreatedOnce();
    void deleteTableGuardsAndLastTableCascade();
    void classSaveGuards();
    void classRenameCarriesEverythingAlong();
    void classDelete();
    void modeSaveRefusedWithoutLoss();
    void holidays();
    void holidayDates_data();
    void holidayDates();
    void tariffRevisionFollowsSaves();

private:
    // Fixed, so every time value the saves take from the clock is the same on every run.
    FixedClock clock_{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
};

// Two tables of 斯诺克 on channels 1 and 2; a third, paused, on channel 3.
void TestVenue::tableSave_data()
{
    // loaded is empty for an add; otherwise it is the name of the existing table being edited.
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("message"); // expected final message
    // written is whether the save should succeed; when false the whole venue snapshot must be
    // unchanged.
    QTest::addColumn<bool>("written");

    const QString added = QStringLiteral("桌台添加成功！");
    const QString modified = QStringLiteral("桌台信息修改成功！");
    const QString taken = QStringLiteral("此桌台编号或名称已经存在，请重新输入！");
    const QString channel = QStringLiteral("此灯控编号已经被占用，请重新设置灯控编号！");
    const QString busy = QStringLiteral("此桌台正在消费，不能修改！");
    const QString range = QStringLiteral("灯控编号只能设置为1至60！");

    // Adds target number 04, name 4号台 and channel 4, all free. Each failing add row changes one
    // field so it clashes with the fixture: number 01, name 2号台, channel 2, or channel 0 or 61
    // just outside the 1 to 60 range.
    QTest::newRow("add") << QString() << "04" << "4号台" << 4 << added << true;
    QTest::newRow("add: number taken") << QString() << "01" << "4号台" << 4 << taken << false;
    QTest::newRow("add: name taken") << QString() << "04" << "2号台" << 4 << taken << false;
    QTest::newRow("add: channel taken") << QString() << "04" << "4号台" << 2 << channel << false;
    QTest::newRow("add: channel 0") << QString() << "04" << "4号台" << 0 << range << false;
    QTest::newRow("add: channel 61") << QString() << "04" << "4号台" << 61 << range << false;
    // An edit of 1号台 that keeps its own number and channel is not a clash with itself. Channel 60
    // is the top of the allowed range. The next three rows collide with 2号台's channel, name or
    // number.
    QTest::newRow("modify keeps its own channel") << "1号台" << "01" << "1号台VIP" << 1 << modified << true;
    QTest::newRow("modify to a free channel") << "1号台" << "01" << "1号台" << 60 << modified << true;
    QTest::newRow("modify onto another's channel") << "1号台" << "01" << "1号台" << 2 << channel << false;
    QTest::newRow("modify onto another's name") << "1号台" << "01" << "2号台" << 1 << taken << false;
    QTest::newRow("modify onto another's number") << "1号台" << "02" << "1号台" << 1 << taken << false;
    // 3号台 is put in state 2 below, and an edit of it is refused with the busy message even when
    // every field is unchanged.
    QTest::newRow("modify a paused table") << "3号台" << "03" << "3号台" << 3 << busy << false;
}

void TestVenue::tableSave()
{
    QFETCH(QString, loaded);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(int, channel);
    QFETCH(QString, message);
    QFETCH(bool, written);
    TestDb t(currentDialect(), Content::ReferenceRows);
    const QString cls = QStringLiteral("斯诺克");
    // Builds tables 01 to 03, named 1号台 to 3号台, on channels 1 to 3. The rows above assume exactly
    // these.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(saveTable(*t, clock_, table(QStringLiteral("0%1").arg(i), QStringLiteral("%1号台").arg(i), cls, i)).ok());
    // Set after the saves and before the snapshot, so only the save under test can make the two
    // snapshots differ.
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 2 WHERE T_Name = '3号台'"));
    const QStringList before = venueSnapshot(*t);

    // Goes through saveConfirmed, so an edit's confirmation question is answered and message is
    // the final outcome.
    const VenueOutcome out = saveConfirmed(*t, clock_, table(number, name, cls, channel, loaded));
    QCOMPARE(out.message, message);
    QCOMPARE(out.ok(), written);
    if (!written) {
        QCOMPARE(venueSnapshot(*t), before);
        return;
    }
    // Looked up by the new name, so a renamed table is found under it. The row must carry the
    // requested number and channel under the class.
    QCOMPARE(rows(*t, QStringLiteral("SELECT T_No, TC_Name, T_ControlIndex FROM TableInf WHERE T_Name = :v1"), {name}),
             QStringList{number + QLatin1Char('|') + cls + QLatin1Char('|') + QString::number(channel)});
    // An add raises the count from 3 to 4; an edit updates in place and leaves 3.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableInf")), loaded.isEmpty() ? 4 : 3);
    // An add logs the new name; an edit logs the name the table had when it was loaded. For
    // example, the row renaming 1号台 to 1号台VIP expects 修改桌台 1号台.
    const QString log = loaded.isEmpty() ? QStringLiteral("添加桌台 ") + name : QStringLiteral("修改桌台 ") + loaded;
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1 AND log_op = :v2"), {log, kOp}),
             1);
}

void TestVenue::editKeepsStateAndLampColumns()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), QStringLiteral("斯诺克"), 1)).ok());
    // A temporary lamp is on and the table was opened before.
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 1, T_LastOP = '收银员甲' WHERE T_Name = '1号台'"));
    // The full row is taken before the refused edits; a lit lamp must block both a rename and a
    // channel move without touching any column.
    const QStringList before = rows(*t, QStringLiteral("SELECT * FROM TableInf"));

    // While its lamp is on, the table keeps its name and channel: the pending automatic
    // lamp-off finds it by name and switches the channel it had.
    const QString lit = QStringLiteral("此桌台的灯正亮着，不能修改桌台名称或灯控编号，请先关灯！");
    // One attempt renames on the same channel, the other keeps the name and moves to channel 7.
    // Each is refused on its own, and the row is rechecked after each.
    for (const auto &[name, channel] : {std::pair{QStringLiteral("一号台"), 1}, std::pair{QStringLiteral("1号台"), 7}}) {
        TableRequest moved = table(QStringLiteral("01"), name, QStringLiteral("斯诺克"), channel, QStringLiteral("1号台"));
        // Confirmed up front, so the lamp guard is reached directly and not hidden behind the
        // confirmation question.
        moved.confirmed = true;
        const VenueOutcome refusedEdit = saveTable(*t, clock_, moved);
        QVERIFY(!refusedEdit.ok());
        QCOMPARE(refusedEdit.message, lit);
        QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableInf")), before);
    }

    // Number, waiter and memo may change while it is lit.
    TableRequest r = table(QStringLiteral("09"), QStringLiteral("1号台"), QStringLiteral("斯诺克"), 1,
                           QStringLiteral("1号台"));
    r.waiter = QStringLiteral("小王");
    r.memo = QStringLiteral("靠窗");
    // Not confirmed yet: an edit of an existing table only asks, and the count below shows number
    // 09 is not written before the answer.
    const VenueOutcome ask = saveTable(*t, clock_, r);
    QCOMPARE(ask.step, VenueStep::Confirm);
    QCOMPARE(ask.message, QStringLiteral("此桌台信息已经存在，是否要修改此桌台信息？"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableInf WHERE T_No = '09'")), 0);
    r.confirmed = true;
    QVERIFY(saveTable(*t, clock_, r).ok());
    // In the stored row, 09 is the new number and 小王 the waiter. The lamp flag 1 and the last
    // operator 收银员甲 survive the edit.
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableInf")),
             QStringList{QStringLiteral("09|1号台|斯诺克|1|小王|0|1|收银员甲|靠窗")});

    // With the lamp off, renamed and moved in place; state, lamp and last opener stay.
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 0"));
    // With the lamp off, the name 一号台 and channel 7 are accepted, and the number goes back to 01
    // in the same save.
    r = table(QStringLiteral("01"), QStringLiteral("一号台"), QStringLiteral("斯诺克"), 7, QStringLiteral("1号台"));
    r.waiter = QStringLiteral("小王");
    r.memo = QStringLiteral("靠窗");
    r.confirmed = true;
    QVERIFY(saveTable(*t, clock_, r).ok());
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableInf")),
             QStringList{QStringLiteral("01|一号台|斯诺克|7|小王|0|0|收银员甲|靠窗")});

    // The list window refuses to open the editor on a running table.
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1"));
    // checkTableEditable is a separate read-only guard. State 1 is refused with the busy message,
    // state 3 is also refused (its message is not checked), and state 0 passes.
    QCOMPARE(checkTableEditable(*t, QStringLiteral("一号台")).message, QStringLiteral("此桌台正在消费，不能修改！"));
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 3"));
    QVERIFY(!checkTableEditable(*t, QStringLiteral("一号台")).ok());
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0"));
    QVERIFY(checkTableEditable(*t, QStringLiteral("一号台")).ok());
}

void TestVenue::skeletonOfANewClassCreatedOnce()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    // TableClass holds no row before this; the check below finds only this class. The first table
    // under it builds the class skeleton, and the second table must add nothing.
    const QString cls = QStringLiteral("花式九球");
    TableRequest first = table(QStringLiteral("01"), QStringLiteral("1号台"), cls, 1);
    // The first table's icon becomes the class image (the 4 in the TableClass row). The second
    // table's default icon does not replace it, which shows the row is written only once.
    first.icon = 4;
    QVERIFY(saveTable(*t, clock_, first).ok());
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("02"), QStringLiteral("2号台"), cls, 2)).ok());

    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableClass")), QStringList{cls + QStringLiteral("|4|无|0|0|0")});
    // One link row for each of the three consumption classes.
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM TableClassConsumerInf ORDER BY CM_ClassName")),
             (QStringList{cls + QStringLiteral("|无|服务类商品|0|1"), cls + QStringLiteral("|无|消费类商品|0|1"),
                          cls + QStringLiteral("|无|租赁类商品|0|1")}));
    // Class, name, unit, count unit, price, take-away price, free minutes, fee type, fee unit.
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, CM_OutSalePrice, "
                                     "CM_MinStart, CM_FeeType, Fee_unit, CM_ShortName FROM Consumer WHERE CM_Name "
                                     "LIKE :v1 ORDER BY CM_FeeType"),
                  {cls + QLatin1Char('%')}),
             (QStringList{QStringLiteral("基础消费类|花式九球包场费|次|1|60|1|0|1|1|TF"),
                          QStringLiteral("基础消费类|花式九球台费|次|60|60|1|0|2|60|TF")}));
    // Both new items are discounted, count as base fees, are not deducted from stock and are not
    // shared.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Consumer WHERE CM_Name LIKE :v1 AND CM_Isdiscount <> 0 "
                                      "AND CM_ISBaseFee <> 0 AND CM_IsMinusStore = 0 AND CM_ISShare = 0"),
                   {cls + QLatin1Char('%')}),
             2);
    // Each of the two reference modes gets one row tying the new class to one of its two new
    // items.
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM ConsumerStyle ORDER BY CS_Name")),
             (QStringList{QStringLiteral("包场收费|花式九球|花式九球包场费"), QStringLiteral("计时收费|花式九球|花式九球台费")}));
    // A table save raises flag 7 and leaves flag 6 at 0; classSaveGuards shows a class save
    // raising 6.
    QCOMPARE(count(*t, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 7")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 6")), 0);

    // A refused table under a class typed for the first time leaves no class behind.
    const QStringList before = venueSnapshot(*t);
    // Channel 2 belongs to 2号台, so the clash guard refuses. The snapshot covers TableClass,
    // Consumer and ConsumerStyle, where a skeleton for 斯诺克 would have appeared.
    const VenueOutcome refused = saveTable(*t, clock_, table(QStringLiteral("03"), QStringLiteral("3号台"),
                                                             QStringLiteral("斯诺克"), 2));
    QCOMPARE(refused.message, QStringLiteral("此灯控编号已经被占用，请重新设置灯控编号！"));
    QCOMPARE(venueSnapshot(*t), before);
}

void TestVenue::deleteTableGuardsAndLastTableCascade()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    const QString pool = QStringLiteral("中式八球");
    const QString snooker = QStringLiteral("斯诺克");
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), pool, 1)).ok());
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("02"), QStringLiteral("2号台"), snooker, 2)).ok());
    // The pool class's package item is also charged at snooker tables; its table fee is on a
    // bill still open elsewhere; a plan row of the class exists.
    t->execute(QStringLiteral("INSERT INTO ConsumerStyle VALUES ('包场收费', '斯诺克', '中式八球包场费')"));
    // A plan row for the pool table fee; the checks after the delete show it is kept.
    t->execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet VALUES ('标准', '中式八球台费', '非会员', 0, 0, 0, 0, 0, 60)"));
    t->execute(QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_StartTime, "
                              "DS_EndTime) VALUES ('标准', '中式八球', '中式八球台费', '无', '00:00:00', '23:59:59')"));
    // P_State 0 on a play record of 1号台 is an unsettled bill. It blocks the delete even when
    // confirmed is passed.
    t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES ('P1', '1号台', 0)"));

    // confirmed is true, yet the open-bill guard refuses before any question and deletes nothing.
    VenueOutcome out = deleteTable(*t, clock_, QStringLiteral("1号台"), kOp, true);
    QCOMPARE(out.message, QStringLiteral("目前存在此桌台的消费信息，且未结账，不能删除此桌台！"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableInf")), 2);

    // Settled; but a line of the table fee still waits on another bill.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1"));
    // This line on bill P9 does not block the delete. It only keeps the pool table fee item alive,
    // as the Consumer checks below show.
    t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, CM_Name, p_state) VALUES ('P9', '中式八球台费', 1)"));
    // Unconfirmed, the delete stops at the question; the confirmed call on the next line performs
    // it.
    out = deleteTable(*t, clock_, QStringLiteral("1号台"), kOp, false);
    QCOMPARE(out.step, VenueStep::Confirm);
    QCOMPARE(out.message, QStringLiteral("您是否要删除1号台的基本信息？"));
    QVERIFY(deleteTable(*t, clock_, QStringLiteral("1号台"), kOp, true).ok());

    // The last pool table is gone, so the pool class and its consumption-class links go. Snooker's
    // own mode rows stay, plus the pool package row inserted under snooker.
    QCOMPARE(rows(*t, QStringLiteral("SELECT TC_Name FROM TableClass")), QStringList{snooker});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClassConsumerInf WHERE TC_Name = :v1"), {pool}), 0);
    QCOMPARE(rows(*t, QStringLiteral("SELECT CS_Name, TC_Name, CM_Name FROM ConsumerStyle ORDER BY CS_Name, CM_Name")),
             (QStringList{QStringLiteral("包场收费|斯诺克|中式八球包场费"), QStringLiteral("包场收费|斯诺克|斯诺克包场费"),
                          QStringLiteral("计时收费|斯诺克|斯诺克台费")}));
    // Both pool items were still needed: one by snooker's mode, one by an unsettled line.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Consumer WHERE CM_Name LIKE '中式八球%'")), 2);
    // The pool plan row and the pool discount row both survive the class cascade.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM DisCountStyle")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '删除桌台 1号台'")), 1);

    // The last snooker table: its items go, the pool package item too (only snooker's mode held
    // it); the pool table fee stays for its unsettled line.
    QVERIFY(deleteTable(*t, clock_, QStringLiteral("2号台"), kOp, true).ok());
    // The last snooker table takes the class and every mode row with it. Only the pool table fee
    // remains among base-fee items, held by its line on P9.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClass")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ConsumerStyle")), 0);
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_ClassName = '基础消费类'")),
             QStringList{QStringLiteral("中式八球台费")});
}

void TestVenue::classSaveGuards()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    TableClassRequest r;
    r.name = QStringLiteral("斯诺克");
    r.icon = 1;
    r.operatorName = kOp;
    // An empty consumptionClasses list is refused before anything else is checked.
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("对不起，您未选择此类桌台可消费的项目类别！"));
    // Returns the consumption classes that can be ticked, in this order; dropping the last one
    // leaves 租赁类商品 unticked.
    r.consumptionClasses = tickableConsumptionClasses(*t);
    QCOMPARE(r.consumptionClasses, (QStringList{QStringLiteral("消费类商品"), QStringLiteral("服务类商品"),
                                                QStringLiteral("租赁类商品")}));
    r.consumptionClasses.removeLast();
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("桌台类别信息添加成功！"));
    // A class save raises flag 6.
    QCOMPARE(count(*t, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 6")), 1);
    // The same name again, with no loadedName, is an add of an existing class and is refused.
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("此桌台类别已经存在,请重新输入！"));
    r.name.clear();
    // An empty name has its own message.
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("桌台类别不能为空！"));

    // Only the one class added above exists, and its links come back in a different order from the
    // one ticked.
    const std::vector<TableClassRow> list = tableClasses(*t);
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(list[0].consumptionClasses, (QStringList{QStringLiteral("服务类商品"), QStringLiteral("消费类商品")}));
}

void TestVenue::classRenameCarriesEverythingAlong()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    const QString oldName = QStringLiteral("斯诺克");
    const QString newName = QStringLiteral("英式斯诺克");
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), oldName, 1)).ok());
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("02"), QStringLiteral("2号台"), QStringLiteral("中式八球"), 2)).ok());
    t->execute(QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_StartTime, "
                              "DS_EndTime) VALUES ('标准', :v1, '斯诺克台费', '无', '00:00:00', '23:59:59')"),
               {oldName});
    t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_TCName, P_State) VALUES "
                              "('OPEN', '1号台', :v1, 0), ('PAID', '1号台', :v1, 1)"),
               {oldName});

    TableClassRequest r;
    r.loadedName = oldName;
    r.name = QStringLiteral("中式八球");
    r.icon = 2;
    r.consumptionClasses = {QStringLiteral("消费类商品")};
    r.operatorName = kOp;
    const QStringList before = venueSnapshot(*t);
    // Renaming onto another existing class is refused, and the snapshot shows no partial write.
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("此桌台类别已经存在,请重新输入！"));
    QCOMPARE(venueSnapshot(*t), before);

    // Same name: the overwrite question, then an update in place.
    r.name = oldName;
    // Keeping the loaded name, with confirmed not set, only asks whether to overwrite.
    QCOMPARE(saveTableClass(*t, clock_, r).message, QStringLiteral("此桌台类别已经存在,您是否要覆盖？"));
    r.name = newName;
    // A rename to a free name is written at once, without a question.
    const VenueOutcome out = saveTableClass(*t, clock_, r);
    QCOMPARE(out.message, QStringLiteral("桌台类别信息修改成功！"));

    // The renamed class takes the requested icon 2.
    QCOMPARE(rows(*t, QStringLiteral("SELECT TC_Name, TC_ImageName FROM TableClass ORDER BY TC_Name")),
             (QStringList{QStringLiteral("中式八球|1"), newName + QStringLiteral("|2")}));
    // The links are replaced by the requested set, and none remain under the old name.
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_ClassName FROM TableClassConsumerInf WHERE TC_Name = :v1"), {newName}),
             QStringList{QStringLiteral("消费类商品")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClassConsumerInf WHERE TC_Name = :v1"), {oldName}), 0);
    // Mode rows follow the class to its new name, while the item names keep the old prefix, such
    // as 斯诺克台费.
    QCOMPARE(rows(*t, QStringLiteral("SELECT CS_Name, CM_Name FROM ConsumerStyle WHERE TC_Name = :v1 ORDER BY CS_Name"),
                  {newName}),
             (QStringList{QStringLiteral("包场收费|斯诺克包场费"), QStringLiteral("计时收费|斯诺克台费")}));
    QCOMPARE(rows(*t, QStringLiteral("SELECT TC_Name FROM DisCountStyle")), QStringList{newName});
    QCOMPARE(rows(*t, QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = '1号台'")), QStringList{newName});
    // Only the open play record is moved to the new class name; the settled PAID record keeps the
    // old one.
    QCOMPARE(rows(*t, QStringLiteral("SELECT P_ID, P_TCName FROM PlayRecord ORDER BY P_ID")),
             (QStringList{QStringLiteral("OPEN|") + newName, QStringLiteral("PAID|") + oldName}));
    // The log line names the class by its old name.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("修改桌台类别 ") + oldName}),
             1);
}

void TestVenue::classDelete()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), QStringLiteral("斯诺克"), 1)).ok());
    // A table of the class still exists, so the delete is refused even when confirmed.
    VenueOutcome out = deleteTableClass(*t, clock_, QStringLiteral("斯诺克"), kOp, true);
    QCOMPARE(out.message, QStringLiteral("目前已经设置了 斯诺克 类的桌台，因此不能删除此桌台类别！"));
    t->execute(QStringLiteral("DELETE FROM TableInf"));
    // Unconfirmed, the delete only asks, and the class count below stays at 1.
    out = deleteTableClass(*t, clock_, QStringLiteral("斯诺克"), kOp, false);
    QCOMPARE(out.message, QStringLiteral("您是否要删除桌台类别：斯诺克？"));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClass")), 1);
    QVERIFY(deleteTableClass(*t, clock_, QStringLiteral("斯诺克"), kOp, true).ok());
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClass")), 0);
    // Deleting the class also removes its consumption-class links.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableClassConsumerInf")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '删除桌台类别 斯诺克'")), 1);
}

void TestVenue::modeSaveRefusedWithoutLoss()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), QStringLiteral("斯诺克"), 1)).ok());
    const QString mode = QStringLiteral("计时收费");
    const QStringList before = rows(*t, QStringLiteral("SELECT * FROM ConsumerStyle ORDER BY CS_Name"));

    ConsumptionModeRequest r;
    r.name = mode;
    r.operatorName = kOp;
    // Confirmed from the start, so the guards are reached without a question getting in the way.
    r.confirmed = true;
    QCOMPARE(saveConsumptionMode(*t, clock_, r).message, QStringLiteral("请选择该消费方式所对应的桌台类型！"));
    // A class with no items is refused: a mode needs at least one base item.
    r.classes = {{QStringLiteral("斯诺克"), {}}};
    QCOMPARE(saveConsumptionMode(*t, clock_, r).message,
             QStringLiteral("此消费方案下没有设置任何桌台的基础消费，不能保存！"));
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM ConsumerStyle ORDER BY CS_Name")), before);

    // 斯诺克台费 is listed twice but is stored once, as the two distinct rows below show.
    r.classes = {{QStringLiteral("斯诺克"), {QStringLiteral("斯诺克台费"), QStringLiteral("斯诺克包场费"),
                                            QStringLiteral("斯诺克台费")}}};
    // Unconfirmed, saving over an existing mode only asks whether to overwrite.
    r.confirmed = false;
    QCOMPARE(saveConsumptionMode(*t, clock_, r).message, QStringLiteral("此消费方案已经存在，您是否要覆盖？"));
    r.confirmed = true;
    QCOMPARE(saveConsumptionMode(*t, clock_, r).message, QStringLiteral("消费方案保存成功！"));
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE CS_Name = :v1 ORDER BY CM_Name"), {mode}),
             (QStringList{QStringLiteral("斯诺克包场费"), QStringLiteral("斯诺克台费")}));
    // mid(1) skips the earlier log line from the table save. An overwrite logs a delete of the
    // mode, then an add.
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id")).mid(1),
             (QStringList{QStringLiteral("删除消费方案 计时收费"), QStringLiteral("添加消费方案 计时收费")}));
    // A mode save raises flag 9.
    QCOMPARE(count(*t, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 9")), 1);

    QCOMPARE(deleteConsumptionMode(*t, clock_, mode, kOp, false).message,
             QStringLiteral("您是否要删除计时收费的基本信息？"));
    QVERIFY(deleteConsumptionMode(*t, clock_, mode, kOp, true).ok());
    // Only the other reference mode remains after the delete.
    QCOMPARE(consumptionModeNames(*t), QStringList{QStringLiteral("包场收费")});
}

void TestVenue::holidays()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    HolidayRequest r;
    r.name = QStringLiteral("劳动节");
    r.month = 5;
    r.day = 1;
    r.operatorName = kOp;
    QCOMPARE(addHoliday(*t, clock_, r).message, QStringLiteral("节假日添加成功！"));
    // The date is stored as the MM-DD key 05-01, followed by the name and an empty third column.
    QCOMPARE(rows(*t, QStringLiteral("SELECT * FROM Holiday")), QStringList{QStringLiteral("05-01|劳动节|")});
    // A holiday add raises both flag 2 and flag 10.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysSetStemp WHERE stemp IN (2, 10) AND isover = 1")), 2);

    r.month = 10;
    // Duplicates are judged by name: the same name on 10-01 is refused.
    QCOMPARE(addHoliday(*t, clock_, r).message, QStringLiteral("对不起，此节假日已经存在！"));
    r.name = QStringLiteral("五一假期");
    r.month = 5;
    QVERIFY(addHoliday(*t, clock_, r).ok()); // another name on the same day is allowed
    r.name = QStringLiteral(" ");
    // A name that is only a space counts as empty.
    QCOMPARE(addHoliday(*t, clock_, r).message, QStringLiteral("节假日名称不能为空！"));
    // Qualified, because inside this class the slot named holidays hides the free function.
    QCOMPARE(int(lanvira::holidays(*t).size()), 2);

    QCOMPARE(deleteHoliday(*t, clock_, QStringLiteral("劳动节"), kOp, false).message,
             QStringLiteral("您是否要删除劳动节的基本信息？"));
    QVERIFY(deleteHoliday(*t, clock_, QStringLiteral("劳动节"), kOp, true).ok());
    QCOMPARE(rows(*t, QStringLiteral("SELECT Discription FROM Holiday")), QStringList{QStringLiteral("五一假期")});
    // Month and day are each zero-padded to two digits, so 12 and 9 give 12-09.
    QCOMPARE(holidayKey(12, 9), QStringLiteral("12-09"));
}

void TestVenue::holidayDates_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("stored"); // empty: refused
    // Each date is checked against the longest month length, so 02-29 is accepted while 02-30,
    // 04-31 and 11-31 are refused.
    QTest::newRow("31 February") << 2 << 31 << QString();
    QTest::newRow("30 February") << 2 << 30 << QString();
    QTest::newRow("29 February, leap years") << 2 << 29 << QStringLiteral("02-29");
    QTest::newRow("31 April") << 4 << 31 << QString();
    QTest::newRow("31 November") << 11 << 31 << QString();
    QTest::newRow("30 November") << 11 << 30 << QStringLiteral("11-30");
    QTest::newRow("31 December") << 12 << 31 << QStringLiteral("12-31");
    // Months outside 1 to 12 and day 0 are refused too; their messages are not checked below.
    QTest::newRow("month 13") << 13 << 1 << QString();
    QTest::newRow("day 0") << 1 << 0 << QString();
}

void TestVenue::holidayDates()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, stored);
    TestDb t(currentDialect(), Content::ReferenceRows);
    HolidayRequest r;
    r.name = QStringLiteral("假日");
    r.month = month;
    r.day = day;
    r.operatorName = kOp;
    const VenueOutcome out = addHoliday(*t, clock_, r);
    QCOMPARE(out.ok(), !stored.isEmpty());
    QCOMPARE(rows(*t, QStringLiteral("SELECT Holiday_date FROM Holiday")),
             stored.isEmpty() ? QStringList() : QStringList{stored});
    // The message is checked only for a real month and a positive day; for example, 4 and 31 give
    // 4月没有31日，请重新选择日期！.
    if (stored.isEmpty() && month >= 1 && month <= 12 && day >= 1)
        QCOMPARE(out.message, QStringLiteral("%1月没有%2日，请重新选择日期！").arg(month).arg(day));
}

void TestVenue::tariffRevisionFollowsSaves()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    // A second connection, so the revision is seen only through what the first one has committed.
    auto other = t.openAnother(); // another workstation's board
    TariffWatch board;
    // A new TariffWatch reports a change on its first call and none on the next, until the
    // revision moves.
    QVERIFY(board.changed(*other));
    QVERIFY(!board.changed(*other));
    QCOMPARE(tariffRevision(*t), qint64(0));

    HolidayRequest h;
    h.name = QStringLiteral("国庆节");
    h.month = 10;
    h.day = 1;
    QVERIFY(addHoliday(*t, clock_, h).ok());
    // A successful holiday add raises the revision from 0 to 1, and the other connection sees it.
    QCOMPARE(tariffRevision(*t), qint64(1));
    QVERIFY(board.changed(*other));
    QVERIFY(!board.changed(*other));

    // A refused save leaves the revision alone; a save that rolls back takes its raise along.
    QVERIFY(!addHoliday(*t, clock_, h).ok());
    {
        // The block ends with no commit call. The revision is still 1 afterwards, which shows both
        // raises were undone with the transaction.
        Transaction tx(*t);
        raiseTariffRevision(*t);
        raiseTariffRevision(*t);
    }
    QCOMPARE(tariffRevision(*t), qint64(1));
    QVERIFY(!board.changed(*other));
    QVERIFY(saveTable(*t, clock_, table(QStringLiteral("01"), QStringLiteral("1号台"), QStringLiteral("斯诺克"), 1)).ok());
    // One table save raises the revision by exactly one, from 1 to 2.
    QCOMPARE(tariffRevision(*t), qint64(2));
    QVERIFY(board.changed(*other));
}

QTEST_MAIN(TestVenue)
#include "test_venue.moc"
