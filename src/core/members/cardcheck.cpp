// Member card checks.
#include "members/cardcheck.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"

namespace lanvira {

CardInfo readCard(Db &db, const QString &card)
{
    CardInfo c;
    c.card = card;
    if (card.trimmed().isEmpty())
        return c;
    Query q = db.exec(QStringLiteral("SELECT M_Name, MC_MemberClass, M_YE, M_State, M_Swip, M_MaxDate, M_IsICCard, M_JF, "
                                     "M_Borndate, M_tel, M_IDCode FROM Member WHERE M_id = :v1"),
                      {card});
    if (!q.next())
        return c;
    c.found = true;
    c.name = q.text(0);
    c.memberClass = q.text(1);
    c.balance = q.number(2);
    c.state = q.text(3).trimmed();
    c.swipeOnly = q.text(4);
    c.maxDate = q.text(5);
    c.icCard = q.integer(6) != 0;
    c.points = q.number(7);
    c.birthDate = q.text(8);
    c.telephone = q.text(9);
    c.idCode = q.text(10);
    return c;
}

CardCheck checkCardForUse(Db &db, const Clock &clock, const QString &card, bool typedByHand)
{
    CardCheck r;
    r.card = readCard(db, card);
    auto refuse = [&](const QString &message, bool clear) {
        r.ok = false;
        r.message = message;
        r.clearBox = clear;
        return r;
    };
    if (!r.card.found)
        return refuse(QStringLiteral("此会员号不存在！"), true);
    if (r.card.icCard)
        return refuse(QStringLiteral("对不起，此卡是IC卡，不能消费！"), true);
    if (r.card.state == QStringLiteral("挂失"))
        return refuse(QStringLiteral("对不起，此卡已挂失，不能消费！"), false);
    if (r.card.state == QStringLiteral("冻结"))
        return refuse(QStringLiteral("对不起，此卡已冻结，不能消费！"), false);
    if (typedByHand && isYes(r.card.swipeOnly))
        return refuse(QStringLiteral("对不起，此卡必须刷卡消费，不能手动输入卡号！"), true);
    // A card without an end of validity does not expire.
    const QDateTime maxDate = parseDateTimeText(r.card.maxDate);
    if (maxDate.isValid() && maxDate < clock.now())
        return refuse(QStringLiteral("对不起，此卡已经过了有效期！"), true);
    if (db.scalar(QStringLiteral("SELECT count(*) FROM MemberClass WHERE MC_MemberClass = :v1"), {r.card.memberClass})
            .toInt() == 0)
        return refuse(QStringLiteral("对不起，此会员卡类别在本系统中不存在，不能消费！"), true);
    r.ok = true;
    return r;
}

void CardEntryTimer::keyPressed(const QDateTime &at)
{
    if (!started_) {
        started_ = true;
        first_ = at;
    }
    last_ = at;
}

void CardEntryTimer::finished(const QDateTime &at)
{
    if (started_)
        last_ = at;
}

bool CardEntryTimer::typedByHand() const
{
    return started_ && first_.msecsTo(last_) / 100 > 5;
}

} // namespace lanvira
