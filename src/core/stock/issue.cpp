// Pending issues, issue slips, the issue, and returns put back into stock.
#include "stock/issue.h"

#include "common/clock.h"
#include "common/gbk.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "stock/stock.h"

#include <QMap>

namespace lanvira {
namespace {

using namespace goods;

// Refusal shared by issueGoods for an empty slip and for a line whose guarded update no longer
// finds it waiting.
const QString kAlreadyIssued = QStringLiteral("此单的消费品已经出库，请刷新待出库列表！");
// Refusal from putBackReturns when a guarded update does not change exactly one row. That covers a
// record already put back and one that does not match the selected station, table or receipt.
const QString kAlreadyBack = QStringLiteral("所选退货记录已经入库或不属于所选的收银台、桌台或小票，请刷新！");

// Returns a line of `width` dashes. The slips use several widths (42, 43, 44, 58, 74), so each
// call passes its own width.
QString rule(int width)
{
    return QString(width, QLatin1Char('-'));
}

// Goods of the slip in the order they were first ordered, counts and commissions summed.
void addLine(std::vector<IssueSlipLine> &lines, const QString &goods, double count, double commission,
             const QString &person)
{
    // Linear scan by goods name, which keeps the order of first appearance and the commission
    // person of the first line. For example, lines beer 2, cola 1, beer 3 become beer 5, cola 1.
    for (IssueSlipLine &l : lines) {
        if (l.goods == goods) {
            l.count += count;
            l.commission += commission;
            return;
        }
    }
    lines.push_back({goods, count, commission, person});
}

} // namespace

// Any kind other than Table gives the take-away text. issueGoods stores this text in
// OutHistory.CM_Name, and issueHistory filters on it.
QString issueKindText(IssueKind kind)
{
    return kind == IssueKind::Table ? kTableIssueKind : kTakeAwayIssueKind;
}

// Builds the pending list from two grouped queries: table lines first, then take-away lines. Each
// SQL row is one goods of one group, and `add` folds rows with the same kind, number, table and
// commission person into a single entry.
std::vector<PendingIssue> pendingIssues(Db &db, const QString &bar)
{
    std::vector<PendingIssue> out;
    // Linear search on the entry key. For example, rows (P1, T1, "", beer, 2) and (P1, T1, "",
    // cola, 1) become one entry with count 3 and goodsText "beer_2,cola_1,".
    auto add = [&](IssueKind kind, const QString &number, const QString &table, const QString &person,
                   const QString &goods, double count) {
        for (PendingIssue &p : out) {
            if (p.kind == kind && p.number == number && p.table == table && p.receiver == person) {
                p.count += count;
                p.goodsText += goods + QLatin1Char('_') + numberText(count) + QLatin1Char(',');
                return;
            }
        }
        out.push_back({kind, number, table, person, count,
                       goods + QLatin1Char('_') + numberText(count) + QLatin1Char(',')});
    };
    {
        // COALESCE turns a null commission person into '', so the key matches buildIssueSlip's
        // `COALESCE(d.P_Tcr, '') = :v4`. Ordering by MIN(TCD_ID) within each group lists goods in
        // the order they were first ordered. The enclosing block ends this query before the
        // take-away query reuses the name `q`.
        Query q = db.exec(QStringLiteral("SELECT P_ID, T_Name, COALESCE(P_Tcr, ''), CM_Name, SUM(P_Count), MIN(TCD_ID) "
                                         "FROM TableConsumerDetail WHERE P_BarCounter = :v1 AND p_state = 0 AND "
                                         "P_Count <> 0 GROUP BY P_ID, T_Name, COALESCE(P_Tcr, ''), CM_Name "
                                         "ORDER BY P_ID, T_Name, COALESCE(P_Tcr, ''), MIN(TCD_ID)"),
                          {bar});
        while (q.next())
            add(IssueKind::Table, q.text(0), q.text(1), q.text(2), q.text(3), q.number(4));
    }
    Query q = db.exec(QStringLiteral("SELECT OS_ID, COALESCE(OS_TCR, ''), CM_Name, SUM(OS_SaleCount), MIN(OSR_ID) "
                                     "FROM OutSaleRecord WHERE OS_Barcounter = :v1 AND OS_State = 0 AND "
                                     "OS_SaleCount <> 0 GROUP BY OS_ID, COALESCE(OS_TCR, ''), CM_Name "
                                     "ORDER BY OS_ID, COALESCE(OS_TCR, ''), MIN(OSR_ID)"),
                      {bar});
    while (q.next())
        add(IssueKind::TakeAway, q.text(0), QString(), q.text(1), q.text(2), q.number(3));
    return out;
}

QStringList issueReceivers(Db &db)
{
    // The list starts with an empty entry and "无", followed by operators in SU_ID order, then
    // employees by name. A name present in both tables appears twice.
    QStringList out{QString(), QStringLiteral("无")};
    {
        Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
        while (q.next())
            out << q.text(0);
    }
    Query q = db.exec(QStringLiteral("SELECT Ep_name FROM Employee ORDER BY Ep_name"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Each line's commission is rounded with roundMoney(…, 1) before it is printed and summed, so the
// printed total is built from the printed values. Counts are summed unrounded. Cells are padded
// with gbkPadRight so the columns line up by GBK width rather than by character count.
QString tableIssueSlipText(const QString &playId, const QString &table, const std::vector<IssueSlipLine> &lines,
                           const QString &receiver)
{
    QStringList out;
    out << QStringLiteral("小票号: ") + gbkPadRight(playId, 20);
    out << QStringLiteral("桌台名称: ") + gbkPadRight(table, 20);
    out << rule(43);
    out << gbkPadRight(QStringLiteral("商品名称"), 20) + gbkPadRight(QStringLiteral("消费数量"), 10) +
               gbkPadRight(QStringLiteral("提成金额"), 10) + gbkPadRight(QStringLiteral("提成人"), 10);
    out << rule(43);
    double total = 0;
    double commission = 0;
    for (const IssueSlipLine &l : lines) {
        const double c = roundMoney(l.commission, 1);
        out << gbkPadRight(l.goods, 20) + gbkPadRight(numberText(l.count), 10) + gbkPadRight(numberText(c), 10) +
                   gbkPadRight(l.commissionPerson, 10);
        total += l.count;
        commission += c;
    }
    out << rule(44);
    // The count total is not padded; five fixed spaces separate it from the commission label.
    out << gbkPadRight(QStringLiteral("数量合计："), 20) + numberText(total) + QStringLiteral("     ") +
               gbkPadRight(QStringLiteral("提成合计:"), 20) + numberText(roundMoney(commission, 1)) +
               QStringLiteral(" 元");
    out << rule(43);
    out << QStringLiteral("商品领取人：") + receiver;
    return out.join(QLatin1Char('\n'));
}

// Unlike the table slip, commissions are printed and summed without rounding, and the commission
// person appears once in the header instead of per line.
QString takeAwayIssueSlipText(const QString &receipt, const QString &commissionPerson,
                              const std::vector<IssueSlipLine> &lines, const QString &receiver)
{
    QStringList out;
    out << QStringLiteral("外卖小票号: ") + gbkPadRight(receipt, 20);
    out << QStringLiteral("提成人: ") + gbkPadRight(commissionPerson, 20);
    out << rule(42);
    out << gbkPadRight(QStringLiteral("商品名称"), 20) + gbkPadRight(QStringLiteral("消费数量"), 10) +
               gbkPadRight(QStringLiteral("提成金额"), 10);
    out << rule(42);
    double total = 0;
    double commission = 0;
    for (const IssueSlipLine &l : lines) {
        out << gbkPadRight(l.goods, 20) + gbkPadRight(numberText(l.count), 10) +
                   gbkPadRight(numberText(l.commission), 10);
        total += l.count;
        commission += l.commission;
    }
    out << rule(43);
    out << gbkPadRight(QStringLiteral("合计："), 20) + gbkPadRight(numberText(total), 10) +
               gbkPadRight(numberText(commission), 10);
    out << rule(43);
    out << QStringLiteral("商品领取人：") + receiver;
    return out.join(QLatin1Char('\n'));
}

// Selects the waiting lines (state 0, nonzero count) of one play record and table, or one receipt,
// at `bar` whose commission person equals `receiver`. Their keys go into lineIds, so issueGoods
// later updates exactly the lines shown on the slip, even if new lines arrive afterwards.
IssueSlip buildIssueSlip(Db &db, IssueKind kind, const QString &number, const QString &table, const QString &bar,
                         const QString &receiver)
{
    IssueSlip slip;
    slip.kind = kind;
    slip.number = number;
    slip.table = table;
    slip.bar = bar;
    slip.receiver = receiver;
    if (kind == IssueKind::Table) {
        Query q = db.exec(QStringLiteral("SELECT d.TCD_ID, d.CM_Name, d.P_Count, d.P_Fee, c.CM_TC_Point "
                                         "FROM TableConsumerDetail d LEFT JOIN Consumer c ON c.CM_Name = d.CM_Name "
                                         "WHERE d.P_ID = :v1 AND d.T_Name = :v2 AND d.P_BarCounter = :v3 AND "
                                         "d.p_state = 0 AND d.P_Count <> 0 AND COALESCE(d.P_Tcr, '') = :v4 "
                                         "ORDER BY d.TCD_ID"),
                          {number, table, bar, receiver});
        while (q.next()) {
            slip.lineIds << q.value(0).toLongLong();
            const double count = q.number(2);
            // Table commission is count × fee × CM_TC_Point / 100. For example, count 2, fee 15
            // and point 10 give 3.
            addLine(slip.lines, q.text(1), count, count * q.number(3) * q.number(4) / 100, receiver);
        }
    } else {
        Query q = db.exec(QStringLiteral("SELECT OSR_ID, CM_Name, OS_SaleCount, OS_TCE FROM OutSaleRecord "
                                         "WHERE OS_ID = :v1 AND OS_Barcounter = :v2 AND OS_State = 0 AND "
                                         "OS_SaleCount <> 0 AND COALESCE(OS_TCR, '') = :v3 ORDER BY OSR_ID"),
                          {number, bar, receiver});
        while (q.next()) {
            slip.lineIds << q.value(0).toLongLong();
            // Take-away commission is read as stored in OS_TCE rather than computed from a point
            // rate.
            addLine(slip.lines, q.text(1), q.number(2), q.number(3), receiver);
        }
    }
    // Table commissions are rounded per line here, as in tableIssueSlipText, so the slip's
    // commission agrees with its printed lines.
    for (const IssueSlipLine &l : slip.lines) {
        slip.total += l.count;
        slip.commission += kind == IssueKind::Table ? roundMoney(l.commission, 1) : l.commission;
    }
    // Text is only built for a slip with lines. An empty slip keeps an empty text, and issueGoods
    // refuses it.
    if (!slip.empty())
        slip.text = kind == IssueKind::Table ? tableIssueSlipText(number, table, slip.lines, receiver)
                                             : takeAwayIssueSlipText(number, receiver, slip.lines, receiver);
    return slip;
}

// Checks run in order: receiver, empty slip, then confirmation. A call with confirmed false
// returns the question without writing, so the caller must call again with true to issue.
IssueOutcome issueGoods(Db &db, const Clock &clock, const IssueSlip &slip, const QString &operatorName,
                        bool confirmed)
{
    IssueOutcome out;
    out.slip = slip;
    // Overwrites only the GoodsOutcome base of `out`, keeping the copied slip, and returns the
    // whole IssueOutcome.
    auto refuse = [&](const GoodsOutcome &o) {
        static_cast<GoodsOutcome &>(out) = o;
        return out;
    };
    if (slip.receiver.trimmed().isEmpty())
        return refuse(refused(QStringLiteral("请选择物品领取人！"), QStringLiteral("receiver")));
    if (slip.empty())
        return refuse(refused(kAlreadyIssued));
    if (!confirmed)
        return refuse(question(QStringLiteral("是否真的要出库这些消费品？")));

    const bool table = slip.kind == IssueKind::Table;
    // Each refusal below returns before tx.commit(), so no update made by this call is committed.
    Transaction tx(db);
    for (qint64 id : slip.lineIds) {
        // The `state = 0` condition makes the update change no row when another bar has already
        // issued the line. Any count other than 1 therefore refuses the whole issue.
        const int changed =
            table ? db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 1 WHERE TCD_ID = :v1 AND "
                                              "p_state = 0"),
                               {id})
                  : db.execute(QStringLiteral("UPDATE OutSaleRecord SET OS_State = 1 WHERE OSR_ID = :v1 AND "
                                              "OS_State = 0"),
                               {id});
        if (changed != 1)
            return refuse(refused(kAlreadyIssued));
    }
    // One history row per slip. P_Id holds the slip number, CM_Name the kind text, CM_OutCount the
    // total, CM_GetOp the receiver, and CM_OutUndefined the full slip text that the history rows
    // return.
    db.execute(QStringLiteral("INSERT INTO OutHistory (P_Id, CM_Name, CM_OutCount, CM_GetOp, CM_OutTime, Cm_OutType, "
                              "CM_OutOp, CM_OutUndefined) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
               {slip.number, issueKindText(slip.kind), slip.total, slip.receiver, dateTimeText(clock.now()),
                kOutTypeIssue, operatorName, slip.text});
    // Manual issues log a different text from regular issues, whatever their kind.
    if (slip.manual)
        writeSysLog(db, clock, operatorName,
                    QStringLiteral("销售出库信息  桌台：") + slip.table + QStringLiteral("小票号:") + slip.number);
    else
        writeSysLog(db, clock, operatorName,
                    table ? QStringLiteral("台内销售出库信息  桌台：") + slip.table + QStringLiteral("小票号:") +
                                slip.number
                          : QStringLiteral("外卖销售出库信息，小票号:") + slip.number);
    tx.commit();
    out.step = AdminStep::Done;
    // For a manual slip the message names the table, or the receipt for take-away; for a regular
    // slip it names the slip number.
    out.message = slip.manual ? QStringLiteral("桌台 ") + (table ? slip.table : slip.number) +
                                    QStringLiteral(" 的消费品出库成功,是否打印出库小票？")
                              : QStringLiteral("单号为：") + slip.number +
                                    QStringLiteral(" 的消费品出库成功,是否打印出库小票？");
    return out;
}

// BGR_Type 0 marks a table return still waiting; putBackReturns sets it to 2.
QStringList returnStations(Db &db)
{
    QStringList out;
    Query q = db.exec(
        QStringLiteral("SELECT DISTINCT BGR_Bar FROM BackGoodsRecord WHERE BGR_Type = 0 ORDER BY BGR_Bar"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Lists the tables of one station that have waiting table returns, sorted and without repeats.
QStringList returnTables(Db &db, const QString &station)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT BGR_Table FROM BackGoodsRecord WHERE BGR_Type = 0 AND "
                                     "BGR_Bar = :v1 ORDER BY BGR_Table"),
                      {station});
    while (q.next())
        out << q.text(0);
    return out;
}

// OSB_Yjkc "否" marks a take-away return still waiting; putBackReturns sets "是".
QStringList returnReceipts(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT osb_id FROM OutSaleBackRecord WHERE OSB_Yjkc = :v1 "
                                     "ORDER BY osb_id"),
                      {QStringLiteral("否")});
    while (q.next())
        out << q.text(0);
    return out;
}

// Each placeholder is bound once, so station and table are each passed twice. A value bound as ''
// turns its condition off, so empty arguments list every waiting table return.
std::vector<WaitingReturn> waitingTableReturns(Db &db, const QString &station, const QString &table)
{
    std::vector<WaitingReturn> out;
    Query q = db.exec(QStringLiteral("SELECT BGR_ID, P_Id, CM_Name, BGR_Count, BGR_Time, BGR_Bar, BGR_Table "
                                     "FROM BackGoodsRecord WHERE BGR_Type = 0 AND (:v1 = '' OR BGR_Bar = :v2) AND "
                                     "(:v3 = '' OR BGR_Table = :v4) ORDER BY BGR_ID"),
                      {stored(station), stored(station), stored(table), stored(table)});
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.text(1), q.text(2), q.number(3), q.text(4), q.text(5), q.text(6)});
    return out;
}

// Take-away returns have no station or table, so both fields are left empty.
std::vector<WaitingReturn> waitingTakeAwayReturns(Db &db, const QString &receipt)
{
    std::vector<WaitingReturn> out;
    Query q = db.exec(QStringLiteral("SELECT OSBR_ID, osb_id, cm_name, os_backCount, OS_Time FROM OutSaleBackRecord "
                                     "WHERE OSB_Yjkc = :v1 AND (:v2 = '' OR osb_id = :v3) ORDER BY OSBR_ID"),
                      {QStringLiteral("否"), stored(receipt), stored(receipt)});
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.text(1), q.text(2), q.number(3), q.text(4), QString(), QString()});
    return out;
}

// Validation runs before the question: station and table, or receipt; at least one id; and a bar
// found in barCounters. Only a confirmed call writes. Each ticked record is marked, read back, and
// its count is added to the bar's stock.
GoodsOutcome putBackReturns(Db &db, const Clock &clock, const PutBackRequest &r)
{
    const bool table = r.kind == IssueKind::Table;
    if (table && (r.station.isEmpty() || r.table.isEmpty()))
        return refused(QStringLiteral("退货收银台或退货桌台信息不全！"), QStringLiteral("station"));
    if (!table && r.receipt.isEmpty())
        return refused(QStringLiteral("请选择外卖小票！"), QStringLiteral("receipt"));
    if (r.ids.isEmpty())
        return refused(QStringLiteral("请选择退货商品！"), QStringLiteral("returns"));
    if (!barCounters(db).contains(r.bar))
        return refused(QStringLiteral("吧台 ") + r.bar + QStringLiteral(" 不存在！"), QStringLiteral("bar"));
    if (!r.confirmed)
        return question(QStringLiteral("您是否真的要进行退货入库？"));

    const QString now = dateTimeText(clock.now());
    Transaction tx(db);
    for (qint64 id : r.ids) {
        // The guard first: a record another desk has just put back is not counted twice.
        const int changed =
            table ? db.execute(QStringLiteral("UPDATE BackGoodsRecord SET BGR_Type = 2, bi_time = :v1 WHERE BGR_ID = :v2 "
                                              "AND BGR_Type = 0 AND BGR_Bar = :v3 AND BGR_Table = :v4"),
                               {now, id, r.station, r.table})
                  : db.execute(QStringLiteral("UPDATE OutSaleBackRecord SET OSB_Yjkc = :v1, BI_Time = :v2 WHERE "
                                              "OSBR_ID = :v3 AND OSB_Yjkc = :v4 AND osb_id = :v5"),
                               {QStringLiteral("是"), now, id, QStringLiteral("否"), r.receipt});
        // The update also requires the record to belong to the selected station and table, or
        // receipt. A mismatch is refused exactly like a record already put back.
        if (changed != 1)
            return refused(kAlreadyBack);
        // Goods and count are read after the guarded update, inside the same transaction, so the
        // amount added to stock is that of the record just marked.
        Query q = table ? db.exec(QStringLiteral("SELECT CM_Name, BGR_Count FROM BackGoodsRecord WHERE BGR_ID = :v1"),
                                  {id})
                        : db.exec(QStringLiteral("SELECT cm_name, os_backCount FROM OutSaleBackRecord WHERE "
                                                 "OSBR_ID = :v1"),
                                  {id});
        // The result of next() is not checked; the update above just matched this id.
        q.next();
        const QString goods = q.text(0);
        const double count = q.number(1);
        // Ends this read before giveBackBarStock runs its own statements on the same database.
        q.raw().finish();
        giveBackBarStock(db, r.bar, goods, count);
    }
    writeSysLog(db, clock, r.operatorName,
                table ? QStringLiteral("退货入库 退货收银台：") + r.station + QStringLiteral(" 退货桌台:") + r.table +
                            QStringLiteral(" 入库吧台：") + r.bar
                      : QStringLiteral("外卖退货入库 外卖小票：") + r.receipt + QStringLiteral(" 入库吧台：") + r.bar);
    tx.commit();
    return done(QStringLiteral("退货成功！"));
}

// Lists tables with waiting nonzero lines at the bar, across all play records.
QStringList manualIssueTables(Db &db, const QString &bar)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT T_Name FROM TableConsumerDetail WHERE P_BarCounter = :v1 AND "
                                     "p_state = 0 AND P_Count <> 0 ORDER BY T_Name"),
                      {bar});
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList manualIssueReceipts(Db &db, const QString &bar)
{
    QStringList out;
    // HAVING SUM(OS_Fee) <> 0 leaves out receipts whose waiting lines add up to no amount.
    Query q = db.exec(QStringLiteral("SELECT OS_ID FROM OutSaleRecord WHERE OS_Barcounter = :v1 AND OS_State = 0 AND "
                                     "OS_SaleCount <> 0 GROUP BY OS_ID HAVING SUM(OS_Fee) <> 0 ORDER BY OS_ID"),
                      {bar});
    while (q.next())
        out << q.text(0);
    return out;
}

// Uses the same layout as takeAwayIssueSlipText but with 30-wide columns. The count total is
// followed by 29 fixed spaces rather than padding.
QString manualTakeAwaySlipText(const QString &receipt, const QString &commissionPerson,
                               const std::vector<IssueSlipLine> &lines, const QString &receiver)
{
    QStringList out;
    out << QStringLiteral("外卖小票号: ") + gbkPadRight(receipt, 30);
    out << QStringLiteral("提成人: ") + gbkPadRight(commissionPerson, 30);
    out << rule(74);
    out << gbkPadRight(QStringLiteral("商品名称"), 30) + gbkPadRight(QStringLiteral("消费数量"), 30) +
               gbkPadRight(QStringLiteral("提成金额"), 30);
    out << rule(74);
    double total = 0;
    double commission = 0;
    for (const IssueSlipLine &l : lines) {
        out << gbkPadRight(l.goods, 30) + gbkPadRight(numberText(l.count), 30) +
                   gbkPadRight(numberText(l.commission), 30);
        total += l.count;
        commission += l.commission;
    }
    out << rule(74);
    out << gbkPadRight(QStringLiteral("合计："), 30) + numberText(total) + QString(29, QLatin1Char(' ')) +
               gbkPadRight(numberText(commission), 60);
    out << rule(58);
    out << QStringLiteral("商品领取人：") + receiver;
    return out.join(QLatin1Char('\n'));
}

// Differs from buildIssueSlip in the table case: the play record is not a filter, so every waiting
// line of the table for this receiver is taken, and goods are merged across play records.
// slip.number is the P_ID of the lowest TCD_ID. For example, ids 5 (P1), 7 (P2) and 9 (P1) give
// number P1.
IssueSlip buildManualIssueSlip(Db &db, IssueKind kind, const QString &tableOrReceipt, const QString &bar,
                               const QString &receiver)
{
    IssueSlip slip;
    slip.kind = kind;
    slip.bar = bar;
    slip.receiver = receiver;
    slip.manual = true;
    if (kind == IssueKind::Table) {
        slip.table = tableOrReceipt;
        Query q = db.exec(QStringLiteral("SELECT d.TCD_ID, d.CM_Name, d.P_Count, d.P_Fee, c.CM_TC_Point, d.P_ID "
                                         "FROM TableConsumerDetail d LEFT JOIN Consumer c ON c.CM_Name = d.CM_Name "
                                         "WHERE d.T_Name = :v1 AND d.P_BarCounter = :v2 AND d.p_state = 0 AND "
                                         "d.P_Count <> 0 AND COALESCE(d.P_Tcr, '') = :v3 ORDER BY d.TCD_ID"),
                          {tableOrReceipt, bar, receiver});
        while (q.next()) {
            // lineIds is still empty only on the first row, so only the first line sets the slip
            // number.
            if (slip.lineIds.isEmpty())
                slip.number = q.text(5);
            slip.lineIds << q.value(0).toLongLong();
            const double count = q.number(2);
            addLine(slip.lines, q.text(1), count, count * q.number(3) * q.number(4) / 100, receiver);
        }
    } else {
        // The take-away case matches buildIssueSlip apart from the manual flag and the wider slip
        // text.
        slip.number = tableOrReceipt;
        Query q = db.exec(QStringLiteral("SELECT OSR_ID, CM_Name, OS_SaleCount, OS_TCE FROM OutSaleRecord "
                                         "WHERE OS_ID = :v1 AND OS_Barcounter = :v2 AND OS_State = 0 AND "
                                         "OS_SaleCount <> 0 AND COALESCE(OS_TCR, '') = :v3 ORDER BY OSR_ID"),
                          {tableOrReceipt, bar, receiver});
        while (q.next()) {
            slip.lineIds << q.value(0).toLongLong();
            addLine(slip.lines, q.text(1), q.number(2), q.number(3), receiver);
        }
    }
    for (const IssueSlipLine &l : slip.lines) {
        slip.total += l.count;
        slip.commission += kind == IssueKind::Table ? roundMoney(l.commission, 1) : l.commission;
    }
    if (!slip.empty())
        slip.text = kind == IssueKind::Table ? tableIssueSlipText(slip.number, slip.table, slip.lines, receiver)
                                             : manualTakeAwaySlipText(slip.number, receiver, slip.lines, receiver);
    return slip;
}

namespace {

// `condition` is appended after the fixed time range, so `params` must start with from and to
// (:v1, :v2), followed by the values of the condition's own placeholders in order. Rows come
// newest first, with ties broken by the higher OH_ID.
std::vector<OutHistoryRow> outHistory(Db &db, const QString &condition, const QVariantList &params)
{
    std::vector<OutHistoryRow> out;
    Query q = db.exec(QStringLiteral("SELECT OH_ID, P_Id, CM_Name, CM_OutCount, CM_GetOp, CM_OutTime, CM_OutOp, "
                                     "CM_OutUndefined FROM OutHistory WHERE CM_OutTime >= :v1 AND CM_OutTime <= :v2 ") +
                          condition + QStringLiteral(" ORDER BY CM_OutTime DESC, OH_ID DESC"),
                      params);
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.text(1), q.text(2), q.number(3), q.text(4), q.text(5), q.text(6),
                       q.text(7)});
    return out;
}

} // namespace

// Table and TakeAway also match CM_Name against the kind text that issueGoods wrote; All filters
// only on the issue type.
std::vector<OutHistoryRow> issueHistory(Db &db, const QString &from, const QString &to, IssueFilter filter)
{
    switch (filter) {
    case IssueFilter::Table:
        return outHistory(db, QStringLiteral("AND Cm_OutType = :v3 AND CM_Name = :v4"),
                          {from, to, kOutTypeIssue, kTableIssueKind});
    case IssueFilter::TakeAway:
        return outHistory(db, QStringLiteral("AND Cm_OutType = :v3 AND CM_Name = :v4"),
                          {from, to, kOutTypeIssue, kTakeAwayIssueKind});
    case IssueFilter::All:
        break;
    }
    return outHistory(db, QStringLiteral("AND Cm_OutType = :v3"), {from, to, kOutTypeIssue});
}

// Runs the same query as the issue history, restricted to rows of the transfer type.
std::vector<OutHistoryRow> transferHistory(Db &db, const QString &from, const QString &to)
{
    return outHistory(db, QStringLiteral("AND Cm_OutType = :v3"), {from, to, kOutTypeTransfer});
}

GoodsOutcome deleteIssueHistory(Db &db, const Clock &clock, qint64 id, const QString &operatorName, bool confirmed)
{
    // The lookup is restricted to issue-type rows, so a transfer row's id is refused here. A value
    // that is not valid is taken as no such row.
    const QVariant number = db.scalar(QStringLiteral("SELECT P_Id FROM OutHistory WHERE OH_ID = :v1 AND "
                                                     "Cm_OutType = :v2"),
                                      {id, kOutTypeIssue});
    if (!number.isValid())
        return refused(QStringLiteral("出库记录不存在，请刷新！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除消费项目：") + number.toString() + QStringLiteral("？"));
    Transaction tx(db);
    // A row deleted by someone else between the lookup and this delete leaves nothing to remove,
    // and the call is refused without committing.
    if (db.execute(QStringLiteral("DELETE FROM OutHistory WHERE OH_ID = :v1"), {id}) != 1)
        return refused(QStringLiteral("出库记录不存在，请刷新！"));
    writeSysLog(db, clock, operatorName, QStringLiteral("删除销售出库信息: ") + number.toString());
    tx.commit();
    return done(QString());
}

// Waiting lists both kinds still waiting and PutBack lists both kinds back in stock. TablePutBack
// skips the take-away query and TakeAwayPutBack skips the table query. Table rows come first, then
// take-away rows, each ordered by return time. "Back" table rows are those with any nonzero
// BGR_Type.
std::vector<ReturnHistoryRow> returnHistory(Db &db, const QString &from, const QString &to, ReturnFilter filter)
{
    std::vector<ReturnHistoryRow> out;
    const bool waiting = filter == ReturnFilter::Waiting;
    if (filter != ReturnFilter::TakeAwayPutBack) {
        Query q = db.exec(QStringLiteral("SELECT BGR_ID, P_Id, TCR, CM_Name, BGR_Count, BGR_Time, bi_time, BGR_OP, "
                                         "BGR_Table FROM BackGoodsRecord WHERE BGR_Time >= :v1 AND BGR_Time <= :v2 "
                                         "AND ") +
                              (waiting ? QStringLiteral("BGR_Type = 0") : QStringLiteral("BGR_Type <> 0")) +
                              QStringLiteral(" ORDER BY BGR_Time, BGR_ID"),
                          {from, to});
        while (q.next())
            out.push_back({IssueKind::Table, q.value(0).toLongLong(), q.text(1), q.text(2), q.text(3), q.number(4),
                           q.text(5), q.text(6), q.text(7), q.text(8), QString()});
    }
    if (filter != ReturnFilter::TablePutBack) {
        Query q = db.exec(QStringLiteral("SELECT OSBR_ID, osb_id, TCR, cm_name, os_backCount, OS_Time, BI_Time, OS_Op, "
                                         "OS_Reseaon FROM OutSaleBackRecord WHERE OS_Time >= :v1 AND OS_Time <= :v2 "
                                         "AND OSB_Yjkc = :v3 ORDER BY OS_Time, OSBR_ID"),
                          {from, to, waiting ? QStringLiteral("否") : QStringLiteral("是")});
        while (q.next())
            out.push_back({IssueKind::TakeAway, q.value(0).toLongLong(), q.text(1), q.text(2), q.text(3), q.number(4),
                           q.text(5), q.text(6), q.text(7), QString(), q.text(8)});
    }
    return out;
}

// The id is looked up in the table chosen by `kind`, and the record is deleted whether it is
// waiting or already put back. Bar stock is not touched, so removing a put-back record does not
// take its goods out of stock.
GoodsOutcome deleteReturnRecord(Db &db, const Clock &clock, IssueKind kind, qint64 id, const QString &operatorName,
                                bool confirmed)
{
    const bool table = kind == IssueKind::Table;
    const QVariant number =
        table ? db.scalar(QStringLiteral("SELECT P_Id FROM BackGoodsRecord WHERE BGR_ID = :v1"), {id})
              : db.scalar(QStringLiteral("SELECT osb_id FROM OutSaleBackRecord WHERE OSBR_ID = :v1"), {id});
    if (!number.isValid())
        return refused(QStringLiteral("退货记录不存在，请刷新！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + number.toString() + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    const int removed = table ? db.execute(QStringLiteral("DELETE FROM BackGoodsRecord WHERE BGR_ID = :v1"), {id})
                              : db.execute(QStringLiteral("DELETE FROM OutSaleBackRecord WHERE OSBR_ID = :v1"), {id});
    // A record removed between the lookup and the delete is refused, and the transaction is not
    // committed.
    if (removed != 1)
        return refused(QStringLiteral("退货记录不存在，请刷新！"));
    writeSysLog(db, clock, operatorName, QStringLiteral("删除退货入库记录 ") + number.toString());
    tx.commit();
    return done(QString());
}

} // namespace lanvira
