// The consumption panel's lists and commission persons, on both engines: a timed line's
// estimate is the fee engine's own (unit rounding, free minutes), showing the list writes
// nothing while the board's pricing stores each fee and its commission amount, ended,
// unissued and merged lines, the merged and overview lists, and assigning commission persons.
#include "billing/classfee.h"
#include "billing/tariffloader.h"
#include "checkoutfixture.h"
#include "orders/consumption.h"
#include "orders/orders.h"
#include "tables/tablestate.h"
#include "testdb.h"

using namespace lanvira;
using namespace lanvira::test;

namespace {

const QString kTable = QStringLiteral("1号台");
const QString kBar = QStringLiteral("吧台");
// Two stations of 吧台: one keeps goods on its own shelf, one does not, so an order from kNoShelf
// stays unissued (state 0).
const QString kKeeps = QStringLiteral("前台有货");
const QString kNoShelf = QStringLiteral("前台无货");
const QString kCola = QStringLiteral("可乐");
const QString kCoach = QStringLiteral("陪练");

// A coach by the hour (1 a minute), billed in 30-minute units after 5 free minutes; 10 %
// commission. Cola earns 20 %.
void setUp(Db &db)
{
    // Adds both stations under 吧台, BC_HaveStocks true for kKeeps and false for kNoShelf.
    for (const auto &[name, keeps] : {std::pair{kKeeps, true}, std::pair{kNoShelf, false}})
        db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) "
                                  "VALUES (:v1, :v2, :v3, '')"),
                   {name, kBar, keeps});
    // The coach: CM_Fee 60 per CM_CountUnit 60 minutes, CM_MinStart 5, CM_FeeType 2 (listed as
    // 计时), CM_TC_Point 10 and Fee_unit 30; CM_ISShare false is listed as the text False.
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare, Fee_unit) VALUES ('服务类商品', :v1, '小时', 60, 60, 0, 5, 2, "
                              "10, '无', '无', 'PL', :v2, 30)"),
               {kCoach, false});
    // Cola's commission point becomes 20, so an issued cola at 5 earns 1.
    db.execute(QStringLiteral("UPDATE Consumer SET CM_TC_Point = 20 WHERE CM_Name = :v1"), {kCola});
}

// An order by Admin, allowed to act on others' tables, from 吧台 at the given station, on 1号台 unless
// another table is named.
OrderRequest order(const QString &playId, const QString &goods, const QString &station,
                   const QString &table = kTable)
{
    OrderRequest r;
    r.playId = playId;
    r.table = table;
    r.goods = goods;
    r.operatorName = QStringLiteral("Admin");
    r.permittedItems = QStringLiteral("开台,结账");
    r.operateOthersTables = QStringLiteral("是");
    r.bar = kBar;
    r.station = station;
    return r;
}

// Loads the tariff and builds the detail list of the record as seen at now; the tests check that
// this writes nothing.
DetailList shown(Db &db, const QString &playId, const QDateTime &now)
{
    const auto tariff = loadTariff(db);
    return detailList(db, *tariff, {playId, QString(), civilSeconds(now)});
}

// The list line with that id, or null when the list leaves it out, as it does within the free
// minutes.
const DetailLine *lineOf(const DetailList &list, qint64 id)
{
    for (const DetailLine &l : list.lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Every detail line's count, fees, commission, state and person in id order, compared before and
// after reads or refused writes.
QStringList allLines(Db &db)
{
    return rowTexts(db, QStringLiteral("SELECT TCD_ID, P_Count, P_Fee, P_ssFee, p_tce, p_state, P_Tcr FROM "
                                       "TableConsumerDetail ORDER BY TCD_ID"));
}

} // namespace

class TestConsumption : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void orderTabsAndGoods();
    void timedEstimateIsTheEnginesFee_data();
    void timedEstimateIsTheEnginesFee();
    void endedUnissuedAndMergedLines();
    void overview_data();
    void overview();
    void commissionPersons();
};

void TestConsumption::orderTabsAndGoods()
{
    TestDb t(currentDialect(), Content::DemoHall);
    setUp(*t);
    const QString tableClass =
        t->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {kTable}).toString();
    QCOMPARE(orderTabs(*t, tableClass),
             (QStringList{QStringLiteral("消费类商品"), QStringLiteral("服务类商品"), QStringLiteral("租赁类商品")}));
    const std::vector<OrderGoods> services = orderGoods(*t, QStringLiteral("服务类商品"));
    // The coach from setUp is the only service goods.
    QCOMPARE(services.size(), size_t(1));
    QCOMPARE(services.front().name, kCoach);
    QCOMPARE(services.front().feeTypeText(), QStringLiteral("计时"));
    QCOMPARE(services.front().bundleText(), QStringLiteral("False"));

    // The batch picker: goods with a stock row where the station takes them from.
    t->execute(QStringLiteral("DELETE FROM Bar_Stocks WHERE s_gn = :v1"), {QStringLiteral("绿茶")});
    t->execute(QStringLiteral("DELETE FROM Stocks WHERE s_gn = :v1"), {kCola});
    auto names = [](const std::vector<OrderGoods> &goods) {
        QStringList out;
        for (const OrderGoods &g : goods)
            out << g.name;
        return out;
    };
    QCOMPARE(names(batchGoods(*t, QStringLiteral("L"), kBar, true)), (QStringList{kCola}));
    QCOMPARE(names(batchGoods(*t, QStringLiteral("L"), kBar, false)), (QStringList{QStringLiteral("绿茶")}));
    // The filter also matches a character of the name, as 可 finds cola.
    QCOMPARE(names(batchGoods(*t, QStringLiteral("可"), kBar, true)), (QStringList{kCola}));
}

void TestConsumption::timedEstimateIsTheEnginesFee_data()
{
    QTest::addColumn<int>("seconds"); // played since the order
    QTest::addColumn<double>("fee");  // < 0: not listed yet
    // 4:59 after the order is still inside the 5 free minutes, so the line is not listed.
    QTest::newRow("within the free minutes") << 4 * 60 + 59 << -1.0;
    // 40:30 falls in the second 30-minute unit: 2 units × 30 minutes at 1 a minute give 60; the
    // free minutes are not taken off.
    QTest::newRow("40 minutes: one unit more") << 40 * 60 + 30 << 60.0;
    // 60:59 still gives 60, so seconds past a whole minute are dropped before units are counted:
    // 60 minutes is exactly 2 units.
    QTest::newRow("60 minutes: a whole multiple") << 60 * 60 + 59 << 60.0;
    // 61 minutes starts a third unit: 3 × 30 = 90. With the 5 free minutes taken off it would be
    // 56 minutes and 60, so they only delay the listing.
    QTest::newRow("61 minutes") << 61 * 60 << 90.0;
}

void TestConsumption::timedEstimateIsTheEnginesFee()
{
    QFETCH(int, seconds);
    QFETCH(double, fee);
    TestDb t(currentDialect(), Content::DemoHall);
    setUp(*t);
    FixedClock clock(at(20, 0));
    // The table opens at 20:00 and the coach is ordered at 20:10; seconds count from that order.
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    clock.set(at(20, 10));
    const OrderOutcome coach = orderItem(*t, clock, order(playId, kCoach, kKeeps));
    QVERIFY(coach.ok);
    const QDateTime now = at(20, 10).addSecs(seconds);

    const QStringList before = allLines(*t);
    const DetailList list = shown(*t, playId, now);
    QVERIFY2(list.ok, qPrintable(list.error));
    QCOMPARE(allLines(*t), before); // showing writes nothing
    const DetailLine *line = lineOf(list, coach.lineId);
    if (fee < 0) {
        QVERIFY(!line);
        return;
    }
    QVERIFY(line);
    QCOMPARE(line->fee, fee);
    // 10 % commission: 60 gives 6, 90 gives 9.
    QCOMPARE(*line->commission, fee / 10);
    QCOMPARE(line->state, 1);

    // The board's pricing at the same moment stores the same fee and its commission.
    const auto tariff = loadTariff(*t);
    priceOpenPlayRecords(*t, *tariff, 2, civilSeconds(now), true);
    // The board's pricing writes P_ssFee and p_tce; rowTexts joins the columns with |, so the
    // expected text is fee|commission.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_ssFee, p_tce FROM TableConsumerDetail WHERE TCD_ID = :v1"),
                      {coach.lineId}),
             QStringList{QStringLiteral("%1|%2").arg(fee).arg(fee / 10)});
    // The base line too is listed at the fee the board gives it.
    const qint64 base =
        t->scalar(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail WHERE P_ID = :v1 AND P_ISBaseFee = :v2"),
                  {playId, true})
            .toLongLong();
    QVERIFY(lineOf(list, base));
    QCOMPARE(lineOf(list, base)->fee,
             t->scalar(QStringLiteral("SELECT P_ssFee FROM TableConsumerDetail WHERE TCD_ID = :v1"), {base}).toDouble());
}

void TestConsumption::endedUnissuedAndMergedLines()
{
    TestDb t(currentDialect(), Content::DemoHall);
    setUp(*t);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    const QString second = desk.open(QStringLiteral("2号台"), at(20, 0));
    clock.set(at(20, 5));
    // Four orders at 20:05: one at the station without a shelf, which stays unissued, one issued,
    // one to be returned, and a coach.
    const OrderOutcome waiting = orderItem(*t, clock, order(playId, kCola, kNoShelf));
    const OrderOutcome issued = orderItem(*t, clock, order(playId, kCola, kKeeps));
    const OrderOutcome returned = orderItem(*t, clock, order(playId, kCola, kKeeps));
    const OrderOutcome coach = orderItem(*t, clock, order(playId, kCoach, kKeeps));
    QVERIFY(waiting.ok && issued.ok && returned.ok && coach.ok);
    QCOMPARE(waiting.lineState, 0);
    // The returned cola leaves the list entirely.
    QVERIFY(returnLine(*t, clock, {playId, returned.lineId, 0, QStringLiteral("Admin"), kKeeps}).ok);
    clock.set(at(20, 50));
    // Ends the coach at 20:50 with a fee of 60; the list read at 23:00 still shows that fee.
    QVERIFY(endService(*t, clock, {playId, coach.lineId, 60, QStringLiteral("Admin"), kKeeps}).ok);
    const OrderOutcome theirs =
        orderItem(*t, clock, order(second, kCola, kKeeps, QStringLiteral("2号台")));
    QVERIFY(theirs.ok);
    // 2号台's cola is given a fee of 5 by hand before 2号台 is merged into 1号台 at 20:55.
    t->execute(QStringLiteral("UPDATE TableConsumerDetail SET P_ssFee = 5 WHERE TCD_ID = :v1"), {theirs.lineId});
    desk.merge(second, playId, at(20, 55), 55);

    // Much later: the ended service keeps its fee, the waiting cola shows nothing.
    const DetailList list = shown(*t, playId, at(23, 0));
    QStringList rows;
    for (const DetailLine &l : list.lines) {
        // Base-fee lines are skipped so the rows hold only ordered goods.
        if (l.className == QStringLiteral("基础消费类"))
            continue;
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(l.goods, lineStateText(l.state))
                    .arg(l.fee)
                    .arg(l.commission ? QString::number(*l.commission) : QStringLiteral("-"))
                    .arg(l.carried)
                    .arg(l.id);
    }
    // The waiting cola at 0 with commission 0, the issued cola at 5 earning 1 (20 %), the ended
    // coach at 60 earning 6 (10 %), and the merged-in cola at 5, carried (1) and with no
    // commission; the returned cola is absent.
    QCOMPARE(rows, (QStringList{QStringLiteral("可乐|已点单|0|0|0|%1").arg(waiting.lineId),
                                QStringLiteral("可乐|已消费|5|1|0|%1").arg(issued.lineId),
                                QStringLiteral("陪练|已结束|60|6|0|%1").arg(coach.lineId),
                                QStringLiteral("可乐|已结账|5|-|1|%1").arg(theirs.lineId)}));

    // The merged list sums what was consumed (state 1) per item.
    t->execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 1 WHERE TCD_ID = :v1"), {waiting.lineId});
    const std::vector<MergedLine> merged = mergedList(*t, playId);
    QStringList mergedRows;
    for (const MergedLine &m : merged)
        if (m.className != QStringLiteral("基础消费类"))
            mergedRows << QStringLiteral("%1|%2|%3").arg(m.className, m.goods).arg(m.count);
    QCOMPARE(mergedRows, QStringList{QStringLiteral("消费类商品|可乐|2")});
}

void TestConsumption::overview_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("amount");
    // 80 + 10 + 5 + 0 = 95, so the amount is the total alone.
    QTest::newRow("the fees add up") << 95.0 << true << QStringLiteral("95");
    // A total of 100 above the 95 the fees make is shown with the minimum-charge note after it,
    // trailing space included.
    QTest::newRow("minimum charge") << 100.0 << true << QStringLiteral("100 (最低消费) ");
    // With rentFee left unset the amount row is empty.
    QTest::newRow("a value missing") << 95.0 << false << QString();
}

void TestConsumption::overview()
{
    QFETCH(double, total);
    QFETCH(bool, complete);
    QFETCH(QString, amount);
    OverviewInput in;
    in.table = kTable;
    in.tableClass = QStringLiteral("美式");
    in.startTime = QStringLiteral("2026-12-16 20:00:00");
    in.playedTime = QStringLiteral("01:05");
    in.baseFee = 80;
    in.goodsFee = 10;
    in.servicesFee = 5;
    // rentFee is set only for the complete rows; left unset, the inputs are incomplete.
    if (complete)
        in.rentFee = 0;
    in.total = total;
    const auto rows = overviewRows(in);
    // Six rows, from the table name first to the amount last.
    QCOMPARE(rows.size(), size_t(6));
    QCOMPARE(rows.front(), (std::pair{QStringLiteral("桌台名称："), kTable}));
    QCOMPARE(rows.back(), (std::pair{QStringLiteral("消费金额："), amount}));
}

void TestConsumption::commissionPersons()
{
    TestDb t(currentDialect(), Content::DemoHall);
    setUp(*t);
    // Two waiters and a cashier; su_ty is 1 only on 小赵.
    for (const auto &[id, name, role, off] :
         {std::tuple{"101", "小王", "服务员", 0}, std::tuple{"102", "小赵", "服务员", 1},
          std::tuple{"103", "小钱", "收银员", 0}})
        t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES (:v1, :v2, "
                                  "'', :v3, :v4)"),
                   {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(role), off});
    // Without the flag: an empty first entry, then only 小王; 小赵 (su_ty 1) and the cashier are left
    // out.
    QCOMPARE(lanvira::commissionPersons(*t, false), (QStringList{QString(), QStringLiteral("小王")}));
    // With the flag the cashier is offered too, while 小赵 stays out.
    QVERIFY(lanvira::commissionPersons(*t, true).contains(QStringLiteral("小钱")));
    QVERIFY(!lanvira::commissionPersons(*t, true).contains(QStringLiteral("小赵")));

    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(kTable, at(20, 0));
    clock.set(at(20, 5));
    BatchOrderRequest batch;
    batch.order = order(playId, kCola, kKeeps);
    batch.count = 3;
    // Three colas in one batch line at 20:05, a single order at 20:05 and a second batch at 20:06.
    const BatchOrderOutcome colas = batchOrder(*t, clock, batch);
    const OrderOutcome single = orderItem(*t, clock, order(playId, kCola, kKeeps));
    clock.set(at(20, 6));
    const BatchOrderOutcome more = batchOrder(*t, clock, batch);
    QVERIFY(colas.ok && single.ok && more.ok);
    // Batch lines have no person yet; a single order took the goods row's.
    QCOMPARE(commissionGoods(*t, playId), QStringList{kCola});

    // Each row is goods, order time and person, with line id 0: no goods; goods without a time;
    // goods and time without a person.
    const QString refusals[][3] = {{QString(), QString(), QStringLiteral("小王")},
                                   {kCola, QString(), QStringLiteral("小王")},
                                   {kCola, QStringLiteral("2026-12-16 20:05:00"), QString()}};
    const QString expected[] = {commissionpersonmsg::NoGoods, commissionpersonmsg::Incomplete, commissionpersonmsg::Incomplete};
    // A refused assignment must leave every line as it was.
    const QStringList before = allLines(*t);
    for (int i = 0; i < 3; ++i) {
        const CommissionOutcome out = assignCommission(
            *t, clock, playId, {{0, refusals[i][0], refusals[i][1], refusals[i][2]}}, QStringLiteral("Admin"));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, expected[i]);
    }
    QCOMPARE(allLines(*t), before);

    // One line chosen in the detail list, one by item and order time.
    const CommissionOutcome out =
        assignCommission(*t, clock, playId,
                         {{colas.lineId, kCola, QString(), QStringLiteral("小王")},
                          {0, kCola, QStringLiteral("2026-12-16 20:06:00"), QStringLiteral("小钱")}},
                         QStringLiteral("Admin"));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.message, commissionpersonmsg::Done);
    QCOMPARE(out.linesSet, 2);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT P_Tcr FROM TableConsumerDetail WHERE TCD_ID IN (:v1, :v2, :v3) "
                                         "ORDER BY TCD_ID"),
                      {colas.lineId, single.lineId, more.lineId}),
             (QStringList{QStringLiteral("小王"), QStringLiteral("无"), QStringLiteral("小钱")}));
    // Both batch lines now have a person and the single order's 无 counts as set, so no goods are
    // left needing one.
    QVERIFY(commissionGoods(*t, playId).isEmpty());

    // Not on a settled bill.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1 WHERE P_ID = :v1"), {playId});
    const CommissionOutcome settled = assignCommission(
        *t, clock, playId, {{single.lineId, kCola, QString(), QStringLiteral("小王")}}, QStringLiteral("Admin"));
    QVERIFY(!settled.ok);
    QCOMPARE(settled.message, kStateChangedMessage);
}

QTEST_GUILESS_MAIN(TestConsumption)
#include "test_consumption.moc"
