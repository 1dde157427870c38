// What the member windows show.
#include "members/memberqueries.h"

#include "checkout/receipt.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {

namespace {

// Turns the all-classes choice into an empty class name for cardsOfClass; newestFirst selects the
// order, descending by card number for the query window.
std::vector<MemberRecord> classCards(Db &db, const QString &memberClass, bool newestFirst)
{
    return cardsOfClass(db, memberClass == kAllMemberClasses ? QString() : memberClass, newestFirst);
}

QString dayStart(const QDate &d)
{
    return dayStartText(d);
}

QString dayEnd(const QDate &d)
{
    return dayEndText(d);
}

// Returns a default QDateTime when the text does not parse.
QDateTime moment(const QString &text)
{
    const QDateTime at = parseDateTimeText(text);
    return at.isValid() ? at : QDateTime();
}

} // namespace

// Keeps the cards whose number contains the trimmed filter, with case counting; an empty filter
// keeps every card, since every string contains the empty string.
std::vector<MemberRecord> memberList(Db &db, const QString &memberClass, const QString &cardContains)
{
    std::vector<MemberRecord> out;
    for (MemberRecord &r : classCards(db, memberClass, false))
        if (r.card.contains(cardContains.trimmed()))
            out.push_back(std::move(r));
    return out;
}

// Matches the trimmed text without regard to case against six fields; the balance is compared
// through moneyText, so the text must appear in its formatted form, and the birth date takes part
// only when it is valid.
std::vector<MemberRecord> queryMembers(Db &db, const QString &memberClass, const QString &text)
{
    const QString t = text.trimmed();
    std::vector<MemberRecord> out;
    for (MemberRecord &r : classCards(db, memberClass, true)) {
        const QStringList fields{r.card, r.name, r.telephone, r.idCode, moneyText(r.balance),
                                 r.birthDate.isValid() ? dateText(r.birthDate) : QString()};
        // Starts true for an empty text, so every card of the class is kept.
        bool match = t.isEmpty();
        for (const QString &f : fields)
            match = match || f.contains(t, Qt::CaseInsensitive);
        if (match)
            out.push_back(std::move(r));
    }
    return out;
}

QStringList memberChangeTypes()
{
    return {kAllChangeTypes,
            QStringLiteral("发卡"),
            QStringLiteral("结账"),
            QStringLiteral("储值"),
            QStringLiteral("兑换积分"),
            QStringLiteral("修改卡信息"),
            QStringLiteral("修改卡状态"),
            QStringLiteral("外卖消费")};
}

// The day bounds come as text from dayStart and dayEnd; a type is matched with LIKE %type%, so
// 修改卡状态 also matches the entries written as "修改卡状态为_" plus the state.
QList<ListRow> memberChangeLog(Db &db, const QDate &from, const QDate &to, const QString &type)
{
    const bool all = type.trimmed().isEmpty() || type == kAllChangeTypes;
    QVariantList params{dayStart(from), dayEnd(to)};
    // :v3 is added only when the type filter adds its placeholder, so the parameter count matches
    // the SQL.
    if (!all)
        params << QStringLiteral("%") + type.trimmed() + QStringLiteral("%");
    Query q = db.exec(QStringLiteral("SELECT ML_ID, ML_Type, CardId, ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, ML_ChangeJF, "
                                     "ML_DoID, ML_Date FROM Memberchange_Log WHERE ML_Date >= :v1 AND ML_Date <= :v2 %1 "
                                     "ORDER BY ML_Date, ML_ID")
                          .arg(all ? QString() : QStringLiteral("AND ML_Type LIKE :v3")),
                      params);
    QList<ListRow> rows;
    while (q.next())
        rows << ListRow{q.value(0),
                        {q.text(1), q.text(2), q.number(3), q.number(4), q.number(5), q.number(6), q.text(7),
                         moment(q.text(8))}};
    return rows;
}

// All four queries share the card and day bounds; :v4 and its filter are added only for a single
// operator, each on that table's own operator column.
MemberHistory memberHistory(Db &db, const QString &card, const QDate &from, const QDate &to,
                            const QString &operatorName)
{
    const bool everyone = operatorName.trimmed().isEmpty() || operatorName == kAllOperators;
    const QVariantList params = everyone ? QVariantList{card, dayStart(from), dayEnd(to)}
                                         : QVariantList{card, dayStart(from), dayEnd(to), operatorName};
    auto byOperator = [everyone](const char *column) {
        return everyone ? QString() : QStringLiteral(" AND %1 = :v4").arg(QString::fromLatin1(column));
    };
    MemberHistory h;
    {
        // Only closed play records (P_State = 1) are listed, by end time and within the range of
        // that end time.
        Query q = db.exec(QStringLiteral("SELECT P_ID, T_Name, P_StartTime, P_EndTime, P_TotalFee, P_KNKC, P_XJZF, "
                                         "P_CashOp FROM PlayRecord WHERE M_ID = :v1 AND P_State = 1 AND "
                                         "P_EndTime >= :v2 AND P_EndTime <= :v3%1 ORDER BY P_EndTime")
                              .arg(byOperator("P_CashOp")),
                          params);
        while (q.next())
            h.checkouts << ListRow{q.value(0),
                                   {q.text(0), q.text(1), moment(q.text(2)), moment(q.text(3)), q.number(4),
                                    q.number(5), q.number(6), q.text(7)}};
    }
    {
        Query q = db.exec(QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, "
                                         "OS_OP FROM OutSaleRecord WHERE OS_MID = :v1 AND OS_Time >= :v2 AND "
                                         "OS_Time <= :v3%1 ORDER BY OS_Time, OSR_ID")
                              .arg(byOperator("OS_OP")),
                          params);
        while (q.next())
            h.takeAways << ListRow{q.value(0),
                                   {q.text(1), q.text(2), q.number(3), q.number(4), q.number(5), moment(q.text(6)),
                                    q.text(7)}};
    }
    {
        // The recharge window keeps the day in R_date (the time in R_time): the range starts
        // at the day's own text so that a day-only R_date of the first day is inside it.
        QVariantList dayParams = params;
        dayParams[1] = dateText(from);
        Query q = db.exec(QStringLiteral("SELECT R_ID, R_BeforeMoney, R_InputMoney, R_afterMoney, R_GiveCent, "
                                         "R_SendMoney, R_date, R_OP, R_time FROM ResultRecord WHERE Card_id = :v1 AND "
                                         "R_date >= :v2 AND R_date <= :v3%1 ORDER BY R_date, R_time, R_ID")
                              .arg(byOperator("R_OP")),
                          dayParams);
        // When R_date is 10 characters long and R_time is not empty, the two are joined with a
        // space before parsing; otherwise R_date is parsed alone.
        while (q.next())
            h.recharges << ListRow{q.value(0),
                                   {q.number(1), q.number(2), q.number(3), q.number(4), q.number(5),
                                    moment(q.text(6).size() == 10 && !q.text(8).isEmpty()
                                               ? q.text(6) + QLatin1Char(' ') + q.text(8)
                                               : q.text(6)),
                                    q.text(7)}};
    }
    {
        // Only entries whose type is exactly 兑换积分 are listed, filtered by op_name.
        Query q = db.exec(QStringLiteral("SELECT ML_ID, ML_BeforeJf, ML_ChangeJF, ML_DoID, ML_Date, op_name FROM "
                                         "Memberchange_Log WHERE CardId = :v1 AND ML_Date >= :v2 AND ML_Date <= :v3 "
                                         "AND ML_Type = '兑换积分'%1 ORDER BY ML_Date, ML_ID")
                              .arg(byOperator("op_name")),
                          params);
        while (q.next())
            h.exchanges << ListRow{q.value(0),
                                   {q.number(1), q.number(2), q.text(3), moment(q.text(4)), q.text(5)}};
    }
    return h;
}

// The all-operators choice comes first, then every account in SU_ID order.
QStringList historyOperators(Db &db)
{
    QStringList out{kAllOperators};
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Returns an empty string for an unknown card; invalid dates are shown as empty text, and the
// lines are joined with newlines, the heading first.
QString memberDetailText(Db &db, const QString &card)
{
    const auto r = memberRecord(db, card);
    if (!r)
        return QString();
    auto date = [](const QDate &d) { return d.isValid() ? dateText(d) : QString(); };
    QStringList lines{QStringLiteral("会员卡信息"),
                      QStringLiteral("会员卡号：") + r->card,
                      QStringLiteral("会员姓名：") + r->name,
                      QStringLiteral("会员类别：") + r->memberClass,
                      QStringLiteral("出生日期：") + date(r->birthDate),
                      QStringLiteral("联系电话：") + r->telephone,
                      QStringLiteral("身份证号：") + r->idCode,
                      QStringLiteral("卡内余额：") + moneyText(r->balance) + QStringLiteral(" 元"),
                      QStringLiteral("消费总额：") + moneyText(r->totalPaid) + QStringLiteral(" 元"),
                      QStringLiteral("卡内积分：") + moneyText(r->points),
                      QStringLiteral("有效日期：") + date(r->validFrom) + QStringLiteral(" 至 ") + date(r->validTo),
                      QStringLiteral("卡状态：") + r->state,
                      QStringLiteral("登记日期：") + r->registered,
                      QStringLiteral("登记人：") + r->recorder,
                      QStringLiteral("备注：") + r->memo};
    return lines.join(QLatin1Char('\n'));
}

// Reads the P_Undefined column of the given play record as text.
QString storedBillText(Db &db, const QString &playId)
{
    return db.scalar(QStringLiteral("SELECT P_Undefined FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
}

} // namespace lanvira
