// Shift report: period, figures and text.
#include "shift/shiftreport.h"

#include "checkout/bill.h"
#include "checkout/receipt.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"

#include <QSet>

namespace lanvira {
namespace {

// Sixty-four dashes, used as the separator line between the sections of the report text.
const QString kRule = QString(64, QLatin1Char('-'));

// Reads columns in the order kOpenShiftColumns selects them; start is invalid when CR_kssj does
// not parse.
OpenShift shiftFrom(Query &q)
{
    OpenShift s;
    s.id = q.value(0).toLongLong();
    s.operatorName = q.text(1);
    s.station = q.text(2);
    s.start = parseDateTimeText(q.text(3));
    return s;
}

// The trailing space lets callers append their WHERE clause directly.
const QString kOpenShiftColumns = QStringLiteral("SELECT cr_Id, Cr_Jbr, cr_bar, CR_kssj FROM ChangeUserRecord ");

// Statement text and its parameters, numbered as they are added (:v1, :v2 ...).
struct Filter {
    // Placeholders are numbered by position in params. A period followed by two operators gives
    // :v1 and :v2 for the bounds, then :v3 and :v4 for the names.
    QString sql;
    QVariantList params;
    QString next(const QVariant &value)
    {
        params << value;
        return QStringLiteral(":v") + QString::number(params.size());
    }
    // "[column] >= start AND [column] < end"
    void period(const QString &column, const ShiftPeriod &p)
    {
        // Uses a half-open range, so a record stamped exactly at the end belongs to the next
        // shift's report.
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" >= ") + next(dateTimeText(p.start)) +
               QStringLiteral(" AND ") + column + QStringLiteral(" < ") + next(dateTimeText(p.end));
    }
    // "[column] IN (...)"; nothing when every operator counts.
    void operators(const QString &column, const QStringList &names)
    {
        if (names.isEmpty())
            return;
        QStringList marks;
        for (const QString &n : names)
            marks << next(n);
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
};

// The summing queries use COALESCE, so an empty match yields 0 rather than null.
double sum(Db &db, const Filter &f)
{
    return db.scalar(f.sql, f.params).toDouble();
}

QStringList restrictedTo(const QString &operatorName)
{
    // A blank name or kAllCashiers becomes an empty list, which Filter::operators turns into no
    // condition at all.
    if (operatorName.trimmed().isEmpty() || operatorName == kAllCashiers)
        return {};
    return {operatorName};
}

// The moment of a recharge: R_date holds the day (and sometimes the time), R_time the time.
QDateTime rechargeMoment(const QString &date, const QString &time)
{
    // A date that does not parse gives an invalid moment, and rechargeTotal skips that row.
    const QDateTime stored = parseDateTimeText(date.left(19));
    if (!stored.isValid())
        return {};
    const QTime t = QTime::fromString(time.trimmed(), QString::fromLatin1(kTimeFormat));
    // R_time is used only when R_date carries no time (midnight); a time already stored in R_date
    // wins.
    if (t.isValid() && stored.time() == QTime(0, 0))
        return QDateTime(stored.date(), t);
    return stored;
}

double rechargeTotal(Db &db, const ShiftPeriod &p, bool positive)
{
    // The day range first (R_date may hold the day only), the moment then in full.
    Filter f;
    // positive selects top-ups (> 0) and otherwise corrections (< 0); rows of exactly 0 are in
    // neither total.
    f.sql = QStringLiteral("SELECT R_InputMoney, R_date, R_time FROM ResultRecord WHERE R_InputMoney ") +
            (positive ? QStringLiteral("> 0") : QStringLiteral("< 0"));
    // Compares R_date as text against whole days, from the start day up to the day after the end
    // day. A period from evening to the next morning fetches the rows of both days, and the loop
    // below then keeps only moments in [start, end).
    f.sql += QStringLiteral(" AND R_date >= ") + f.next(dateText(p.start.date()));
    f.sql += QStringLiteral(" AND R_date < ") + f.next(dateText(p.end.date().addDays(1)));
    f.operators(QStringLiteral("R_OP"), p.operators);
    double total = 0;
    Query q = db.exec(f.sql, f.params);
    while (q.next()) {
        const QDateTime at = rechargeMoment(q.text(1), q.text(2));
        if (at.isValid() && at >= p.start && at < p.end)
            total += q.number(0);
    }
    return total;
}

} // namespace

std::optional<OpenShift> openShiftAt(Db &db, const QString &station)
{
    // Newest cr_Id first, so when several shifts are open the latest one is used.
    Query q = db.exec(kOpenShiftColumns + QStringLiteral("WHERE cr_state = 0 AND cr_bar = :v1 ORDER BY cr_Id DESC"),
                      {station});
    if (!q.next())
        return std::nullopt;
    return shiftFrom(q);
}

std::optional<OpenShift> openShiftOf(Db &db, const QString &operatorName, const QString &station)
{
    Query q = station.isEmpty()
                  ? db.exec(kOpenShiftColumns + QStringLiteral("WHERE cr_state = 0 AND Cr_Jbr = :v1 ORDER BY cr_Id DESC"),
                            {operatorName})
                  : db.exec(kOpenShiftColumns +
                                QStringLiteral("WHERE cr_state = 0 AND Cr_Jbr = :v1 AND cr_bar = :v2 ORDER BY cr_Id DESC"),
                            {operatorName, station});
    if (!q.next())
        return std::nullopt;
    return shiftFrom(q);
}

ShiftPeriod handOverPeriod(Db &db, const OpenShift &shift, const QDateTime &end)
{
    ShiftPeriod p;
    p.shift = shift;
    p.start = shift.start;
    p.end = end;
    p.operators = restrictedTo(shift.operatorName);
    p.checkoutOperators = p.operators;
    // Looks for the latest handed-over shift whose successor is this operator, matched by name
    // across all stations. If A handed over to B, A's checkouts since B's start count in B's
    // report. The lookup is skipped when everybody counts already, and the predecessor is ignored
    // when it is B itself.
    if (!p.operators.isEmpty()) {
        // The operator who handed this shift over: checkouts they made since count here.
        Query q = db.exec(QStringLiteral("SELECT Cr_Jbr FROM ChangeUserRecord WHERE cr_state = 1 AND CR_Jsr = :v1 "
                                         "ORDER BY cr_Id DESC"),
                          {shift.operatorName});
        if (q.next() && !q.text(0).isEmpty() && q.text(0) != shift.operatorName)
            p.checkoutOperators << q.text(0);
    }
    return p;
}

ShiftPeriod dayClosePeriod(Db &db, const OpenShift &shift, const QDateTime &end)
{
    ShiftPeriod p;
    p.closeOfDay = true;
    p.shift = shift;
    p.start = shift.start;
    p.end = end;
    QSet<QString> seen;
    // Covers states 0 and 1 only; shifts in state 2 were closed by an earlier day close and are
    // left out.
    Query q = db.exec(QStringLiteral("SELECT Cr_Jbr, CR_kssj FROM ChangeUserRecord WHERE cr_bar = :v1 AND "
                                     "cr_state IN (0, 1) ORDER BY CR_kssj, cr_Id"),
                      {shift.station});
    while (q.next()) {
        const QDateTime start = parseDateTimeText(q.text(1));
        // The start only moves earlier, never later than the open shift's own start; start times
        // that do not parse are skipped.
        if (start.isValid() && start < p.start)
            p.start = start;
        // Names are kept once each, in order of first start time.
        if (!seen.contains(q.text(0))) {
            seen.insert(q.text(0));
            p.operators << q.text(0);
        }
    }
    // Adds the open shift's operator when no listed shift carries that name.
    if (!seen.contains(shift.operatorName))
        p.operators << shift.operatorName;
    p.checkoutOperators = p.operators;
    return p;
}

double cashCheckoutTotal(Db &db, const ShiftPeriod &p)
{
    Filter f;
    f.sql = QStringLiteral("SELECT COALESCE(SUM(P_XJZF), 0) FROM PlayRecord WHERE P_State = 1");
    f.period(QStringLiteral("P_CashTime"), p);
    f.operators(QStringLiteral("P_CashOp"), p.checkoutOperators);
    return sum(db, f);
}

double cardRechargeTotal(Db &db, const ShiftPeriod &p)
{
    return rechargeTotal(db, p, true);
}

double balanceCorrectionTotal(Db &db, const ShiftPeriod &p)
{
    return rechargeTotal(db, p, false);
}

double cashTakeAwayTotal(Db &db, const ShiftPeriod &p)
{
    Filter f;
    // OS_State >= 0 excludes uncharged lines (-1); an empty OS_MID means no member card was used,
    // so the line was paid in cash.
    f.sql = QStringLiteral("SELECT COALESCE(SUM(OS_Fee), 0) FROM OutSaleRecord WHERE OS_State >= 0 AND "
                           "(OS_MID IS NULL OR OS_MID = '')");
    f.period(QStringLiteral("OS_FeeTIme"), p);
    f.operators(QStringLiteral("os_sfr"), p.operators);
    return sum(db, f);
}

int newCardCount(Db &db, const ShiftPeriod &p)
{
    Filter f;
    // "1 = 1" gives Filter a WHERE clause it can append " AND ..." to.
    f.sql = QStringLiteral("SELECT COUNT(*) FROM Member WHERE 1 = 1");
    f.period(QStringLiteral("M_RecordDate"), p);
    f.operators(QStringLiteral("M_Recorder"), p.operators);
    return db.scalar(f.sql, f.params).toInt();
}

// Not limited to the period, station or operators: these are the deposits held across all open
// play records at the moment the report is computed.
HeldDeposits heldDeposits(Db &db)
{
    HeldDeposits d;
    Query q = db.exec(QStringLiteral("SELECT w.p_id, w.WR_dis FROM WarningRecord w JOIN PlayRecord p ON p.P_ID = w.p_id "
                                     "WHERE p.P_State = 0 AND w.WR_dis LIKE :v1 ORDER BY w.ID"),
                      {QStringLiteral("押金%")});
    while (q.next()) {
        const double amount = depositFromReminderText(q.text(1));
        // An amount of zero or less is treated as unreadable and listed rather than added.
        if (amount > 0)
            d.total += amount;
        else
            d.unreadable << q.text(0) + QStringLiteral(": ") + q.text(1);
    }
    return d;
}

double openTableVouchers(Db &db)
{
    // Returned lines (p_state -1) are no longer on the bill.
    const double total =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.P_Fee * d.P_Count), 0) FROM TableConsumerDetail d "
                                 "JOIN PlayRecord p ON p.P_ID = d.P_ID WHERE p.P_State = 0 AND d.CM_Name LIKE :v1 "
                                 "AND (d.p_state IS NULL OR d.p_state <> -1)"),
                  {QStringLiteral("%代金券%")})
            .toDouble();
    // Returning the literal 0 avoids a negative zero when there are no voucher lines.
    return total == 0 ? 0 : -total;
}

ShiftFigures shiftFigures(Db &db, const ShiftPeriod &period, int decimals)
{
    ShiftFigures f;
    f.cashCheckouts = roundMoney(cashCheckoutTotal(db, period), decimals);
    f.cardRecharges = roundMoney(cardRechargeTotal(db, period), decimals);
    f.takeAway = roundMoney(cashTakeAwayTotal(db, period), decimals);
    f.corrections = roundMoney(balanceCorrectionTotal(db, period), decimals);
    const HeldDeposits deposits = heldDeposits(db);
    f.deposits = roundMoney(deposits.total, decimals);
    f.unreadableDeposits = deposits.unreadable;
    f.vouchers = roundMoney(openTableVouchers(db), decimals);
    // Sums the already rounded figures, so the total agrees with the lines shown; vouchers are
    // left out.
    f.cashDue = roundMoney(f.cashCheckouts + f.cardRecharges + f.takeAway + f.corrections + f.deposits, decimals);
    f.newCards = newCardCount(db, period);
    return f;
}

QList<BarStockLine> barStockLines(Db &db, const QString &barCounter)
{
    QList<BarStockLine> out;
    Query q = db.exec(QStringLiteral("SELECT s_gn, s_gc FROM Bar_Stocks WHERE bar_name = :v1 ORDER BY s_gn"),
                      {barCounter});
    // Quantities are later printed with moneyText, the same formatting used for amounts.
    while (q.next())
        out << BarStockLine{q.text(0), q.number(1)};
    return out;
}

QString shiftReportText(const ShiftReportInput &in)
{
    const ShiftFigures &f = in.figures;
    const auto money = [](const QString &label, double amount) { return label + moneyText(amount) + QStringLiteral(" 元"); };
    QStringList lines;
    lines << QStringLiteral("营业员 ") + in.outgoing + QStringLiteral(" 交班状态报表 ");
    lines << kRule;
    lines << money(QStringLiteral("现金结账额: "), f.cashCheckouts);
    lines << money(QStringLiteral("卡充值金额: "), f.cardRecharges);
    lines << money(QStringLiteral("商品外卖额: "), f.takeAway);
    lines << money(QStringLiteral("平账充值额: "), f.corrections);
    lines << money(QStringLiteral("当前未结账桌台押金: "), f.deposits);
    lines << money(QStringLiteral("当前未结账桌台代金券额: "), f.vouchers);
    lines << kRule;
    lines << money(QStringLiteral("应收现金合计（现金结账+卡充值+外卖+平帐充值额+押金）: "), f.cashDue);
    lines << kRule;
    lines << QStringLiteral("新发卡数: ") + QString::number(f.newCards);
    lines << QStringLiteral("冻结卡数: ");
    lines << QStringLiteral("挂失卡数: ");
    lines << kRule;
    lines << QStringLiteral("各种商品库存清单: ");
    lines << kRule;
    for (const BarStockLine &s : in.stock)
        lines << s.goods + QStringLiteral(": ") + moneyText(s.quantity);
    lines << kRule;
    lines << in.venueName + QStringLiteral("   ") + in.loggedInOperator;
    lines << dateTimeText(in.end);
    return lines.join(QLatin1Char('\n'));
}

ShiftReport computeShiftReport(Db &db, const ShiftPeriod &period, const ShiftReportContext &context)
{
    ShiftReport r;
    r.period = period;
    r.figures = shiftFigures(db, period, context.decimals);
    r.stock = barStockLines(db, context.barCounter);
    ShiftReportInput in;
    // The report is titled with the operator of the shift that ends, while the stock comes from
    // context.barCounter rather than the shift's station.
    in.outgoing = period.shift.operatorName;
    in.figures = r.figures;
    in.stock = r.stock;
    in.venueName = context.venueName;
    in.loggedInOperator = context.loggedInOperator;
    in.end = period.end;
    r.text = shiftReportText(in);
    return r;
}

} // namespace lanvira
