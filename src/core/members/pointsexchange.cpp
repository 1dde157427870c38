// Points exchange.
#include "members/pointsexchange.h"

#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "members/cardcheck.h"
#include "members/memberqueries.h"
#include "members/onerow.h"
#include "stock/stock.h"

namespace lanvira {

namespace {

// Carries a refusal message out of the transaction in exchangePoints: throwing it leaves the scope
// of the Transaction before commit is reached, and the catch turns it into an outcome focused on
// the goods field.
struct Refusal {
    QString message;
};

// Every refusal keeps ok at its default false, so callers can test ok alone; clearCard is set only
// when the card check asks for the card box to be emptied.
ExchangeOutcome refuse(const QString &message, const QString &focus, bool clearCard = false)
{
    ExchangeOutcome out;
    out.message = message;
    out.focusField = focus;
    out.clearCard = clearCard;
    return out;
}

// Formats points with up to 15 significant digits and no trailing zeros, so 1500 prints as "1500"
// and 12.5 as "12.5".
QString pointsText(double points)
{
    return QString::number(points, 'g', 15);
}

} // namespace

std::vector<ExchangeGoods> exchangeGoods(Db &db)
{
    std::vector<ExchangeGoods> out;
    // Only goods with a non-zero points price are listed; checkExchange applies the same G_Cent <>
    // 0 filter, so a good picked from this list passes its price lookup.
    Query q = db.exec(QStringLiteral("SELECT G_Name, G_Cent FROM Goods WHERE G_Cent <> 0 ORDER BY G_Name"));
    while (q.next())
        out.push_back({q.text(0), q.number(1)});
    return out;
}

ExchangeOutcome checkExchange(Db &db, const Clock &clock, const ExchangeRequest &request)
{
    const QString card = request.card.trimmed();
    if (card.isEmpty())
        return refuse(exchangemsg::CardRequired, exchangefield::Card);
    const CardCheck check = checkCard(db, clock, card, request.typedByHand, CardUse::Exchange);
    if (!check.ok)
        return refuse(check.message, exchangefield::Card, check.clearBox);
    if (request.goods.trimmed().isEmpty())
        return refuse(exchangemsg::GoodsRequired, exchangefield::Goods);
    // Invalid when no good has this name or its points price is 0; both cases give the same
    // "choose a good" refusal.
    const QVariant price =
        db.scalar(QStringLiteral("SELECT G_Cent FROM Goods WHERE G_Name = :v1 AND G_Cent <> 0"), {request.goods});
    if (!price.isValid())
        return refuse(exchangemsg::GoodsRequired, exchangefield::Goods);
    if (request.count < 1)
        return refuse(exchangemsg::BadCount, exchangefield::Goods);
    ExchangeOutcome out;
    out.name = check.card.name;
    out.pointsBefore = check.card.points;
    // Worked case: price 200 and count 3 cost 600 points; a card holding 500 would end at -100 and
    // is refused. A negative price also gives a negative cost, which is refused the same way.
    out.pointsSpent = price.toDouble() * request.count;
    out.pointsAfter = out.pointsBefore - out.pointsSpent;
    if (out.pointsSpent < 0 || out.pointsAfter < 0)
        return refuse(exchangemsg::TooFewPoints, exchangefield::Goods);
    // The last argument false runs the stock rule as a check that writes nothing; exchangePoints
    // repeats the call with true inside its transaction.
    const SaleStockOutcome stock =
        saleStock(db, request.bar, request.goods, request.count, request.zeroStockAllowed, SaleChannel::Table, false);
    if (!stock.ok)
        return refuse(stock.message, exchangefield::Goods);
    out.ok = true;
    return out;
}

ExchangeOutcome exchangePoints(Db &db, const Clock &clock, const ExchangeRequest &request)
{
    // Runs every check again, so the password is only asked for a request that could succeed; out
    // already carries the name and the computed cost.
    ExchangeOutcome out = checkExchange(db, clock, request);
    if (!out.ok)
        return out;
    const QString card = request.card.trimmed();
    const CardPasswordCheck password = checkCardPassword(db, clock, card, request.password);
    if (!password.ok) {
        // A locked card shows the password check's own message; any other failure shows the
        // generic wrong-card text.
        ExchangeOutcome r = refuse(password.locked ? password.message : exchangemsg::WrongPassword,
                                   exchangefield::Password);
        r.passwordRefused = true;
        return r;
    }
    const QString memo = request.memo.trimmed().isEmpty() ? QStringLiteral("无") : request.memo.trimmed();
    const double cost = out.pointsSpent;
    // One timestamp supplies both the record's date and its time.
    const QDateTime now = clock.now();
    try {
        Transaction tx(db);
        // Only while the points still cover the price: a checkout or another exchange may
        // have moved them since they were read.
        if (db.execute(QStringLiteral("UPDATE Member SET M_JF = M_JF - :v1 WHERE M_id = :v2 AND M_JF >= :v3 "
                                      "AND (M_State = :v4 OR M_State = 'False')"),
                       {cost, card, cost, kCardNormal}) != 1) {
            // The update touched no row, so the card is read again to tell an unusable card state
            // apart from points that no longer cover the cost; an unknown card also falls to the
            // points message.
            const CardInfo c = readCard(db, card);
            throw Refusal{c.found && !cardStateUsable(c.state, CardUse::Exchange) ? cardmsg::NotUsableExchange
                                                                                  : exchangemsg::TooFewPoints};
        }
        const SaleStockOutcome stock =
            saleStock(db, request.bar, request.goods, request.count, request.zeroStockAllowed, SaleChannel::Table, true);
        if (!stock.ok)
            throw Refusal{stock.message};
        // The stock left after the last stock move, or 0 when the sale made no move.
        out.stockAfter = stock.moves.empty() ? 0 : stock.moves.back().after;
        Query after = db.exec(QStringLiteral("SELECT M_JF, M_YE, M_Name FROM Member WHERE M_id = :v1"), {card});
        after.next();
        out.pointsAfter = after.number(0);
        // The figures are rebuilt from the points inside the transaction, so they show the balance
        // at commit rather than the one read during the check.
        out.pointsBefore = out.pointsAfter + cost;
        const double balance = after.number(1);
        out.name = after.text(2);
        db.execute(QStringLiteral("INSERT INTO CentExchangeRecord (Card_id, Ex_Changecent, Ex_ChangeGoods, Ex_date, "
                                  "Ex_Time, Ex_op, Cent_Ye, Vmemo) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
                   {card, cost, request.goods, now.date(), timeText(now.time()), request.operatorName, out.pointsAfter,
                    memo});
        MemberChange change;
        change.type = QStringLiteral("兑换积分");
        change.balanceBefore = balance;
        change.pointsBefore = out.pointsBefore;
        // The exchange does not touch the balance, so only the points change, by minus the cost.
        change.amountChange = 0;
        change.pointsChange = -cost;
        change.reference = card;
        // For goods "X", count 2 and an empty memo this yields "X 2，备注：无".
        change.memo = request.goods + QLatin1Char(' ') + QString::number(request.count) + QStringLiteral("，备注：") + memo;
        change.card = card;
        change.operatorName = request.operatorName;
        writeMemberChangeLog(db, clock, change);
        writeSysLog(db, clock, request.operatorName,
                    out.name + QStringLiteral(" 用 ") + pointsText(cost) + QStringLiteral(" 分兑换 ") + request.goods);
        tx.commit();
    } catch (const Refusal &r) {
        return refuse(r.message, exchangefield::Goods);
    }
    out.ok = true;
    out.message = exchangemsg::Done;
    return out;
}

std::vector<ExchangeRow> exchangeRows(Db &db, const QDate &from, const QDate &to, const QString &memberClass)
{
    QString sql = QStringLiteral("SELECT e.Card_id, e.Ex_Changecent, e.Ex_ChangeGoods, e.Ex_date, e.Ex_Time, "
                                 "e.Cent_Ye, e.Ex_op, e.Vmemo FROM CentExchangeRecord e "
                                 "LEFT JOIN Member m ON m.M_id = e.Card_id WHERE e.Ex_date >= :v1 AND e.Ex_date <= :v2");
    // The upper bound is the end of the `to` day, so a row stamped with a time on that day still
    // falls in the range.
    QVariantList params{dateText(from), dayEndText(to)};
    // Because of the LEFT JOIN, filtering by class drops exchanges whose card no longer has a
    // Member row, since their class is NULL.
    if (!memberClass.isEmpty() && memberClass != kAllMemberClasses) {
        sql += QStringLiteral(" AND m.MC_MemberClass = :v3");
        params << memberClass;
    }
    sql += QStringLiteral(" ORDER BY e.Ex_date DESC, e.Ex_Time DESC");
    std::vector<ExchangeRow> rows;
    Query q = db.exec(sql, params);
    while (q.next())
        rows.push_back({q.text(0), q.number(1), q.text(2), q.text(3), q.text(4), q.number(5), q.text(6), q.text(7)});
    return rows;
}

AdminOutcome deleteExchange(Db &db, const Clock &clock, const ExchangeRow &row, const QString &operatorName,
                            bool confirmed)
{
    if (!confirmed)
        return maintenance::question(QStringLiteral("您是否要删除") + row.card + QStringLiteral("的信息？"));
    Transaction tx(db);
    // No id column is used: the row is matched on six shown columns, and anything other than
    // exactly one deleted row is refused without commit.
    if (deleteOneRow(db, QStringLiteral("CentExchangeRecord"),
                     QStringLiteral("Card_id = :v1 AND Ex_Changecent = :v2 AND Ex_ChangeGoods = :v3 AND Ex_date = :v4 "
                                    "AND Ex_Time = :v5 AND Ex_op = :v6"),
                     {row.card, row.points, row.goods, row.date, row.time, row.operatorName}) != 1)
        return maintenance::refused(QStringLiteral("对不起，此记录已经不存在！"));
    writeSysLog(db, clock, operatorName,
                QStringLiteral("删除积分兑换信息 会员卡:") + row.card + QStringLiteral(" 积分:") + pointsText(row.points) +
                    QStringLiteral(" 兑换:") + row.goods);
    tx.commit();
    return maintenance::done(QString());
}

} // namespace lanvira
