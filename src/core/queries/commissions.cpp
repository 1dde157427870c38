/*
 * Builds the commission lists, the payout slip and the settlement for table lines and take-away
 * lines. commissionsQuery and commissionHistoryQuery only put together SQL text, bound values and
 * column captions, and commissionTotal sums the commission column of a table already loaded.
 * settleCommissions checks, in order, the person, the line list, the paying role's menu right and
 * the person's password. It then marks each line settled with a guarded update inside one
 * transaction and reads each settled line back into a SlipLine. Last, it renders the slip with
 * commissionSlipText and stores it in TcRecord, with a log row, before committing.
 */
#include "queries/commissions.h"

#include "access/rolerights.h"
#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/timetext.h"
#include "data/db.h"
#include "reports/sqlfilter.h"

namespace lanvira {
namespace {

using K = ColumnKind;
// roleMenuRights must allow this menu command before settleCommissions pays anything.
const QString kCommissionsWindow = QStringLiteral("提成查询");

} // namespace

// The first selected column is the row key and has no caption, so the captions cover the columns
// from the second on. Table lines select 8 columns and have 7 captions; take-away lines select 9
// and have 8.
BuiltQuery commissionsQuery(const CommissionFilter &f)
{
    SqlParts p;
    if (!f.takeAway) {
        // COALESCE counts a missing settled flag as 0, so a line that was never touched lists as
        // unsettled. Lines with no commission, and lines whose state is -1, are left out.
        p.sql = QStringLiteral("SELECT TCD_ID, P_ID, T_Name, CM_Name, P_ssFee, P_Tcr, p_tce, P_ConsumerTime FROM "
                               "TableConsumerDetail WHERE p_tce <> 0 AND p_state <> -1 AND COALESCE(p_tc, 0) = ") +
                p.bind(f.settled ? 1 : 0);
        // Both ends of the period are inclusive. They are bound as the text that dateTimeText
        // makes of them.
        p.sql += QStringLiteral(" AND P_ConsumerTime >= %1 AND P_ConsumerTime <= %2")
                     .arg(p.bind(dateTimeText(f.start)), p.bind(dateTimeText(f.end)));
        // The everybody entry drops the person condition, so every person's lines are listed.
        if (!isAnyEntry(f.person))
            p.sql += QStringLiteral(" AND P_Tcr = ") + p.bind(f.person);
        // Newest first; the key breaks ties between lines of the same time, so the order stays the
        // same from one run to the next.
        p.sql += QStringLiteral(" ORDER BY P_ConsumerTime DESC, TCD_ID DESC");
        return BuiltQuery{p.sql, p.params,
                          {{QStringLiteral("小票号")},
                           {QStringLiteral("桌台")},
                           {QStringLiteral("提成商品")},
                           {QStringLiteral("消费金额"), K::Money},
                           {QStringLiteral("提成人")},
                           {QStringLiteral("提成金额"), K::Money},
                           {QStringLiteral("消费时间"), K::DateTime}}};
    }
    // Take-away rows follow the same rules on OutSaleRecord, except that the state only has to be
    // zero or more.
    p.sql = QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_TCR, OS_TCE, OS_Time "
                           "FROM OutSaleRecord WHERE OS_TCE <> 0 AND OS_State >= 0 AND COALESCE(OS_TC, 0) = ") +
            p.bind(f.settled ? 1 : 0);
    p.sql += QStringLiteral(" AND OS_Time >= %1 AND OS_Time <= %2").arg(p.bind(dateTimeText(f.start)), p.bind(dateTimeText(f.end)));
    if (!isAnyEntry(f.person))
        p.sql += QStringLiteral(" AND OS_TCR = ") + p.bind(f.person);
    p.sql += QStringLiteral(" ORDER BY OS_Time DESC, OSR_ID DESC");
    return BuiltQuery{p.sql, p.params,
                      {{QStringLiteral("外卖小票号")},
                       {QStringLiteral("提成商品")},
                       {QStringLiteral("外卖数量"), K::Number},
                       {QStringLiteral("外卖单价"), K::Money},
                       {QStringLiteral("外卖金额"), K::Money},
                       {QStringLiteral("提成人")},
                       {QStringLiteral("提成金额"), K::Money},
                       {QStringLiteral("外卖时间"), K::DateTime}}};
}

// Takes the last column with the commission-amount caption. If no column has it, column stays -1,
// value(-1) gives an invalid QVariant, each row adds 0 and the total is 0.
double commissionTotal(const QueryTable &table)
{
    int column = -1;
    for (int i = 0; i < table.columns.size(); ++i)
        if (table.columns.at(i).caption == QStringLiteral("提成金额"))
            column = i;
    double sum = 0;
    for (const ListRow &r : table.rows)
        sum += r.values.value(column).toDouble();
    return sum;
}

QStringList commissionPersonChoices(Db &db)
{
    // The everybody entry comes first; accounts with su_ty 0 follow in SU_ID order.
    QStringList out{anyentry::People};
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE su_ty = 0 ORDER BY SU_ID"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Lays the slip out as fixed-width text, with padLabel padding each field. The slip number takes
// 30 characters on take-away slips and 20 on table slips, and only table lines get a table field.
// The total is summed from the lines given.
QString commissionSlipText(bool takeAway, const QList<SlipLine> &lines, const QString &person, const QDateTime &now)
{
    QStringList out;
    out << (takeAway ? QStringLiteral("外卖提成领取清单") : QStringLiteral("台内消费提成领取清单"));
    out << QString(29, QLatin1Char('-'));
    out << (takeAway ? QStringLiteral("外卖小票号                    消费商品            消费金额            提成金额      "
                                      "      消费时间")
                     : QStringLiteral("小票号              桌台                消费商品            消费金额            提成金"
                                      "额            消费时间"));
    double total = 0;
    for (const SlipLine &l : lines) {
        QString line = padLabel(l.slip, takeAway ? 30 : 20);
        if (!takeAway)
            line += padLabel(l.table);
        line += padLabel(l.goods) + padLabel(moneyText(l.amount)) + padLabel(moneyText(l.commission)) + l.time;
        out << line;
        total += l.commission;
    }
    out << QString(122, QLatin1Char('-')) << QString(122, QLatin1Char('-'));
    out << QStringLiteral("提成合计：") + moneyText(total) + QStringLiteral(" 元") + QStringLiteral("             提成人：") +
               person + QStringLiteral("        提成日期：") + dateTimeText(now);
    out << QString() << QString() << QString();
    out << QStringLiteral("                                                                          提成人签字：__________________");
    return out.join(QLatin1Char('\n'));
}

SettleOutcome settleCommissions(Db &db, const Clock &clock, const SettleRequest &r)
{
    SettleOutcome out;
    // Each refusal returns with ok still false, before the transaction starts, so nothing is
    // written.
    if (isAnyEntry(r.person)) {
        out.message = payoutmsg::ChoosePerson;
        return out;
    }
    if (r.lineIds.isEmpty()) {
        out.message = payoutmsg::NothingToPay;
        return out;
    }
    if (!roleMenuRights(db, r.payingRole).allowsCommand(kCommissionsWindow)) {
        out.message = payoutmsg::NoRight;
        return out;
    }
    // If no account has that name, the value is invalid and the refusal is the same as for a wrong
    // password.
    const QVariant stored = db.scalar(QStringLiteral("SELECT SU_PASS FROM SysUser WHERE SU_Name = :v1"), {r.person});
    if (!stored.isValid() || !passwordMatches(stored.toString(), r.personPassword)) {
        out.message = payoutmsg::WrongPassword;
        return out;
    }

    const QDateTime now = clock.now();
    // The flags, the TcRecord row and the log row below are committed together, or not written at
    // all on an early return.
    Transaction t(db);
    QList<SlipLine> lines;
    for (const qint64 id : r.lineIds) {
        // Guarded: only a line that is still unsettled and is the person's changes, so that two
        // desks paying the same slip settle each line once.
        const int changed =
            r.takeAway
                ? db.execute(QStringLiteral("UPDATE OutSaleRecord SET OS_TC = 1 WHERE OSR_ID = :v1 AND "
                                            "COALESCE(OS_TC, 0) = 0 AND OS_TCR = :v2 AND OS_TCE <> 0 AND OS_State >= 0"),
                             {id, r.person})
                : db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_tc = 1 WHERE TCD_ID = :v1 AND "
                                            "COALESCE(p_tc, 0) = 0 AND P_Tcr = :v2 AND p_tce <> 0 AND p_state <> -1"),
                             {id, r.person});
        // 0 means another desk settled the line first, or it no longer matches this person. The
        // line is then skipped and stays off the slip. Example: of three ids with one already
        // paid, two are settled, and the total and the slip cover only those two.
        if (changed != 1)
            continue;
        // The take-away select puts an empty string where the table goes, so both selects fill
        // SlipLine from the same column positions.
        Query q = r.takeAway
                      ? db.exec(QStringLiteral("SELECT OS_ID, '', CM_Name, OS_Fee, OS_TCE, OS_Time FROM OutSaleRecord "
                                               "WHERE OSR_ID = :v1"),
                                {id})
                      : db.exec(QStringLiteral("SELECT P_ID, T_Name, CM_Name, P_ssFee, p_tce, P_ConsumerTime FROM "
                                               "TableConsumerDetail WHERE TCD_ID = :v1"),
                                {id});
        if (!q.next())
            continue;
        lines << SlipLine{q.text(0), q.text(1), q.text(2), q.number(3), q.number(4), q.text(5)};
        out.settled << id;
        // The total adds up column 4, the commission of each line actually settled.
        out.total += q.number(4);
    }
    if (out.settled.isEmpty()) {
        out.message = payoutmsg::AlreadyPaid;
        return out; // rolled back: nothing written
    }
    out.slipText = commissionSlipText(r.takeAway, lines, r.person, now);
    // The stored slip is exactly the text returned in slipText; the new key is read from tc_id.
    out.recordId = db.insertReturningId(QStringLiteral("INSERT INTO TcRecord (tcr, tcje, tcrq, tcjsr, tcjl) VALUES "
                                                       "(:v1, :v2, :v3, :v4, :v5)"),
                                        {r.person, out.total, dateTimeText(now), r.payingOperator, out.slipText},
                                        QStringLiteral("tc_id"));
    writeSysLog(db, clock, r.payingOperator, QStringLiteral("提成领取 ") + r.person + QLatin1Char(' ') + moneyText(out.total));
    t.commit();
    out.ok = true;
    out.message = payoutmsg::Done;
    return out;
}

// tc_id is selected twice: the first copy is the row key and the second is shown under the
// serial-number caption.
BuiltQuery commissionHistoryQuery(const QDateTime &start, const QDateTime &end)
{
    SqlParts p;
    p.sql = QStringLiteral("SELECT tc_id, tc_id, tcr, tcje, tcrq, tcjsr, tcjl FROM TcRecord WHERE tcrq >= %1 AND "
                           "tcrq <= %2 ORDER BY tcrq DESC, tc_id DESC")
                .arg(p.bind(dateTimeText(start)), p.bind(dateTimeText(end)));
    return BuiltQuery{p.sql, p.params,
                      {{QStringLiteral("提成流水号"), K::Number},
                       {QStringLiteral("提成人")},
                       {QStringLiteral("提成金额"), K::Money},
                       {QStringLiteral("提成日期"), K::DateTime},
                       {QStringLiteral("提成经手人")},
                       {QStringLiteral("提成小票")}}};
}

} // namespace lanvira
