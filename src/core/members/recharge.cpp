// Card recharge.
#include "members/recharge.h"

#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "members/cardcheck.h"

#include <cmath>

namespace lanvira {

namespace {

// A refusal found inside the transaction: it rolls back.
struct Refusal {
    QString message;
};

// Whole points with no decimals, so 25.0 prints as "25".
QString pointsText(double points)
{
    return QString::number(points, 'f', 0);
}

// The focus field is empty by default; every refusal here leaves ok false.
RechargeOutcome refuse(const QString &message, const QString &focus = QString(), bool clearCard = false)
{
    RechargeOutcome out;
    out.message = message;
    out.focusField = focus;
    out.clearCard = clearCard;
    return out;
}

} // namespace

double rechargePoints(double amountPaid, double inputUnit, double sendPoint)
{
    // A class with an input unit of 0 gives no points, which also avoids dividing by zero.
    if (inputUnit == 0)
        return 0;
    // Worked case: paid 250, unit 100 and 10 points per unit give 250 / 100 × 10 = 25 points.
    return roundPoints(amountPaid / inputUnit * sendPoint);
}

double rechargePoints(Db &db, const QString &memberClass, double amountPaid)
{
    Query q = db.exec(QStringLiteral("SELECT MC_InputUnit, MC_InpuntSendPoint FROM MemberClass WHERE MC_MemberClass = :v1"),
                      {memberClass});
    // An unknown class gives 0 points rather than a refusal.
    if (!q.next())
        return 0;
    return rechargePoints(amountPaid, q.number(0), q.number(1));
}

// The figures the window shows before confirming: the balance is rounded to two decimals, and the
// points add what the class gives for the amount plus the extra points. For example, a balance of
// 100 with amount 200 and gift 50 gives 350.
RechargeFigures rechargeFigures(Db &db, const QString &memberClass, double balanceBefore, double pointsBefore,
                                double amount, double gift, double extraPoints)
{
    RechargeFigures f;
    f.balanceBefore = balanceBefore;
    f.balanceAfter = roundMoney(balanceBefore + amount + gift, 2);
    f.pointsBefore = pointsBefore;
    f.pointsGiven = rechargePoints(db, memberClass, amount);
    f.pointsAfter = pointsBefore + f.pointsGiven + extraPoints;
    return f;
}

QList<AuthKind> rechargeAuthorisations(const RechargeRequest &request)
{
    QList<AuthKind> kinds;
    // Negative extra points are non-zero, so they need the gift authorisation as well as the
    // correction one. A negative gift only needs the correction, because it is not above 0.
    if (request.gift > 0 || request.extraPoints != 0)
        kinds << AuthKind::GiftRecharge;
    if (request.amount < 0 || request.gift < 0 || request.extraPoints < 0)
        kinds << AuthKind::BalanceAdjust;
    return kinds;
}

QStringList rechargeReceiptLines(const RechargeReceiptInput &in)
{
    // The 43-character rule of '=' is printed above and below the figure lines.
    const QString rule = QString(43, QLatin1Char('='));
    return {QStringLiteral("-----------------充值小票-----------------"),
            rule,
            QStringLiteral("充值卡号：") + in.card,
            QStringLiteral("会员类型：") + in.memberClass,
            QStringLiteral("会员姓名：") + in.name,
            QStringLiteral("充值前金额：") + moneyText(in.figures.balanceBefore),
            QStringLiteral("充值金额：") + moneyText(in.amount),
            QStringLiteral("赠送金额：") + moneyText(in.gift),
            QStringLiteral("充值后金额：") + moneyText(in.figures.balanceAfter),
            QStringLiteral("充值前积分：") + pointsText(in.figures.pointsBefore),
            QStringLiteral("充值赠送积分：") + pointsText(in.figures.pointsGiven),
            QStringLiteral("额外赠送积分：") + pointsText(in.extraPoints),
            QStringLiteral("充值后积分：") + pointsText(in.figures.pointsAfter),
            QStringLiteral("备注：") + in.memo,
            rule,
            QStringLiteral("充值日期：") + dateText(in.date) + QString(9, QLatin1Char(' ')) + QStringLiteral("收款人：") +
                in.cashier,
            in.venue.name + QStringLiteral("欢迎您！"),
            QStringLiteral("联系电话：") + in.venue.telephone};
}

QString rechargeReceiptJobTitle(const QString &text)
{
    // The job title takes only the text before the first newline, which for rechargeReceiptLines
    // is the receipt's heading line.
    return QStringLiteral("充值小票_") + text.section(QLatin1Char('\n'), 0, 0);
}

RechargeOutcome recharge(Db &db, const Clock &clock, const RechargeRequest &request)
{
    const QString card = request.card.trimmed();
    if (card.isEmpty())
        return refuse(rechargemsg::CardRequired, rechargefield::Card);
    const CardCheck check = checkCard(db, clock, card, request.typedByHand, CardUse::Recharge);
    if (!check.ok)
        return refuse(check.message, rechargefield::Card, check.clearBox);

    // Negative amounts are allowed because a negative recharge is a balance correction; the
    // decimals are the operator's.
    MoneyRules rules;
    rules.decimals = request.moneyDecimals;
    rules.allowNegative = true;
    // Checks the amount, then the gift, and refuses at the first error with the field that caused
    // it.
    for (const auto &[value, field] : {std::pair{request.amount, rechargefield::Amount},
                                       std::pair{request.gift, rechargefield::Gift}})
        if (const MoneyError e = checkMoney(value, rules); e != MoneyError::None)
            return refuse(moneyErrorMessage(e, rules), field);
    // Extra points must be a finite whole number within the money limit: 2.5 is refused, while -3
    // passes here and is judged by the authorisation rules.
    if (!std::isfinite(request.extraPoints) || request.extraPoints != std::trunc(request.extraPoints) ||
        std::abs(request.extraPoints) > kMaxMoneyAmount)
        return refuse(rechargemsg::WholePoints, rechargefield::ExtraPoints);
    // Rounding to the operator's decimals happens before the points are computed, so the class
    // points follow the rounded amount.
    const double amount = roundMoney(request.amount, request.moneyDecimals);
    const double gift = roundMoney(request.gift, request.moneyDecimals);
    const double extra = request.extraPoints;
    const double pointsGiven = rechargePoints(db, check.card.memberClass, amount);
    // Nothing would change on the card, so the recharge is refused.
    if (amount == 0 && gift == 0 && pointsGiven == 0 && extra == 0)
        return refuse(rechargemsg::NoAmount, rechargefield::Amount);
    // The authorisations are judged on the rounded values. With two decimals, a gift of 0.001
    // rounds to 0 and needs no gift authorisation.
    RechargeRequest rounded = request;
    rounded.amount = amount;
    rounded.gift = gift;
    const QList<AuthKind> needed = rechargeAuthorisations(rounded);
    if (needed.contains(AuthKind::GiftRecharge) && !request.giftAuthorised)
        return refuse(rechargemsg::GiftNotAuthorised, rechargefield::Gift);
    if (needed.contains(AuthKind::BalanceAdjust) && !request.correctionAuthorised)
        return refuse(rechargemsg::CorrectionNotAuthorised, rechargefield::Amount);

    const QString memo = request.memo.trimmed().isEmpty() ? QStringLiteral("无") : request.memo.trimmed();
    // The total balance change is also passed twice more to the update for its not-below-zero
    // conditions.
    const double money = roundMoney(amount + gift, 2);
    const double points = pointsGiven + extra;
    const QDateTime now = clock.now();
    RechargeOutcome out;
    try {
        Transaction tx(db);
        // Relative: a checkout or take-away at another desk may have moved the card since it
        // was read. A correction never takes the balance or the points below 0, and only a
        // card still 正常 takes money.
        if (db.execute(QStringLiteral("UPDATE Member SET M_YE = M_YE + :v1, M_JF = M_JF + :v2 "
                                      "WHERE M_id = :v3 AND M_State = :v4 AND M_YE + :v5 >= 0 AND M_JF + :v6 >= 0"),
                       {money, points, card, kCardNormal, money, points}) != 1) {
            // Inside this block `now` names the card read again, not the time. It picks the most
            // specific refusal: unknown card, a lost or otherwise unusable state, and only then a
            // result below zero.
            const CardInfo now = readCard(db, card);
            if (!now.found)
                throw Refusal{cardmsg::Unknown};
            if (!cardStateUsable(now.state, CardUse::Recharge))
                throw Refusal{now.state == kCardLost ? cardmsg::LostRecharge : cardmsg::FrozenRecharge};
            throw Refusal{rechargemsg::BelowZero};
        }
        Query after = db.exec(QStringLiteral("SELECT M_YE, M_JF, M_Name, MC_MemberClass FROM Member WHERE M_id = :v1"),
                              {card});
        after.next();
        RechargeFigures &f = out.figures;
        // Balance and points before are derived from the committed values minus the change. For
        // example, an after balance of 350 and a change of 250 give a before balance of 100, even
        // if another desk moved the card since it was read.
        f.balanceAfter = roundMoney(after.number(0), 2);
        f.pointsAfter = after.number(1);
        f.balanceBefore = roundMoney(f.balanceAfter - money, 2);
        f.pointsBefore = f.pointsAfter - points;
        f.pointsGiven = pointsGiven;
        out.name = after.text(2);
        out.memberClass = after.text(3);

        RechargeReceiptInput receipt;
        receipt.card = card;
        receipt.memberClass = out.memberClass;
        receipt.name = out.name;
        receipt.amount = amount;
        receipt.gift = gift;
        receipt.extraPoints = extra;
        receipt.figures = f;
        receipt.memo = memo;
        receipt.date = now.date();
        receipt.cashier = request.operatorName;
        receipt.venue = request.venue;
        // The receipt text is both returned and stored in R_Memo.
        out.receipt = rechargeReceiptLines(receipt).join(QLatin1Char('\n'));

        // R_InputMoney holds the paid amount alone, R_SendMoney the gift, and R_GiveCent the class
        // points plus the extra points; R_ID is returned as the record id.
        out.recordId = db.insertReturningId(
            QStringLiteral("INSERT INTO ResultRecord (Card_id, R_BeforeMoney, R_InputMoney, R_afterMoney, R_OP, R_date, "
                           "R_time, R_Memo, R_GiveCent, R_SendMoney) "
                           "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10)"),
            {card, f.balanceBefore, amount, f.balanceAfter, request.operatorName, now.date(), timeText(now.time()),
             out.receipt, points, gift},
            QStringLiteral("R_ID"));

        MemberChange change;
        change.type = QStringLiteral("储值");
        change.balanceBefore = f.balanceBefore;
        change.pointsBefore = f.pointsBefore;
        // The change log carries the whole balance change and the whole points change; the split
        // between amount, gift and points is only in the memo.
        change.amountChange = money;
        change.pointsChange = points;
        change.reference = card;
        change.memo = QStringLiteral("充值金额：") + moneyText(amount) + QStringLiteral("，赠送金额：") + moneyText(gift) +
                      QStringLiteral("，充值赠送积分：") + pointsText(pointsGiven) + QStringLiteral("，额外赠送积分：") +
                      pointsText(extra) + QStringLiteral("，备注：") + memo;
        change.card = card;
        change.operatorName = request.operatorName;
        writeMemberChangeLog(db, clock, change);

        writeSysLog(db, clock, request.operatorName,
                    QStringLiteral("会员") + card + QStringLiteral("充值 ") + moneyText(amount) +
                        QStringLiteral("，充值前金额：") + moneyText(f.balanceBefore) + QStringLiteral("，充值后金额：") +
                        moneyText(f.balanceAfter) + QStringLiteral("，充值前积分：") + pointsText(f.pointsBefore) +
                        QStringLiteral("，充值赠送积分：") + pointsText(pointsGiven) + QStringLiteral("，额外赠送积分:") +
                        pointsText(extra) + QStringLiteral("，充值后积分:") + pointsText(f.pointsAfter));
        tx.commit();
    } catch (const Refusal &r) {
        // Every refusal found inside the transaction is focused on the amount field.
        return refuse(r.message, rechargefield::Amount);
    }
    out.ok = true;
    return out;
}

// ---------------------------------------------------------------------------------------

std::vector<RechargeRow> rechargeRows(Db &db, const QDate &from, const QDate &to, const QString &operatorName,
                                      const QString &cardClass)
{
    QString sql = QStringLiteral("SELECT r.R_ID, r.Card_id, r.R_BeforeMoney, r.R_InputMoney, r.R_SendMoney, "
                                 "r.R_afterMoney, r.R_GiveCent, r.R_OP, r.R_date, r.R_time, r.R_Memo "
                                 "FROM ResultRecord r LEFT JOIN Member m ON m.M_id = r.Card_id "
                                 "WHERE r.R_date >= :v1 AND r.R_date <= :v2");
    // R_date holds the day; the range also takes a date-time written elsewhere.
    QVariantList params{dateText(from), dayEndText(to)};
    if (!operatorName.isEmpty() && operatorName != kAllOperators) {
        sql += QStringLiteral(" AND r.R_OP = :v3");
        params << operatorName;
    }
    if (!cardClass.isEmpty() && cardClass != kAllCardClasses) {
        // The placeholder number follows the parameters already added: :v4 after an operator
        // filter, :v3 without one.
        sql += QStringLiteral(" AND m.MC_MemberClass = :v%1").arg(params.size() + 1);
        params << cardClass;
    }
    sql += QStringLiteral(" ORDER BY r.R_ID");
    std::vector<RechargeRow> rows;
    // The totals row is built while reading and is always appended last, all zeros when no
    // recharge matches.
    RechargeRow totals;
    totals.id = kTotalsRowId;
    totals.card = QStringLiteral("合计：");
    totals.totals = true;
    Query q = db.exec(sql, params);
    while (q.next()) {
        RechargeRow r;
        r.id = q.text(0);
        r.card = q.text(1);
        r.before = q.number(2);
        r.amount = q.number(3);
        r.gift = q.number(4);
        r.after = q.number(5);
        r.points = q.number(6);
        r.cashier = q.text(7);
        // Keeps the first ten characters of R_date, so a stored date-time is cut to its day, then
        // adds a space and R_time.
        r.date = q.text(8).left(10) + QLatin1Char(' ') + q.text(9);
        r.receipt = q.text(10);
        totals.before += r.before;
        totals.amount += r.amount;
        totals.gift += r.gift;
        totals.after += r.after;
        totals.points += r.points;
        rows.push_back(r);
    }
    // Only the money totals are rounded to two decimals; the points total is left as summed.
    for (double *v : {&totals.before, &totals.amount, &totals.gift, &totals.after})
        *v = roundMoney(*v, 2);
    rows.push_back(totals);
    return rows;
}

QStringList rechargeOperators(Db &db)
{
    // The "all operators" entry comes first, then every system user in SU_ID order.
    QStringList out{kAllOperators};
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList rechargeCardClasses(Db &db)
{
    // The "all card classes" entry comes first, then the member classes by name.
    QStringList out{kAllCardClasses};
    Query q = db.exec(QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY MC_MemberClass"));
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace lanvira
