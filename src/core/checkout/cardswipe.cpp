// The card swipe before checkout.
#include "checkout/cardswipe.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"

namespace lanvira {

SwipeCheck checkSwipe(Db &db, const Clock &clock, const QString &playId, const QString &card, bool typedByHand)
{
    SwipeCheck r;
    auto refuse = [&r](const QString &message) {
        r.ok = false;
        r.message = message;
        return r;
    };
    if (db.scalar(QStringLiteral("SELECT count(*) FROM WarningRecord WHERE p_id = :v1 AND WR_state = 0 AND "
                                 "WR_dis LIKE :v2"),
                  {playId, QStringLiteral("%自动结账%")})
            .toInt() > 0)
        return refuse(QStringLiteral("对不起，此桌台已经交了押金，且处理方式为自动结账，不能继续使用会员卡结账！"));
    r.card = readCard(db, card.trimmed());
    if (!r.card.found)
        return refuse(QStringLiteral("对不起，此卡号不存在！"));
    const QVariant zeroAllowed =
        db.scalar(QStringLiteral("SELECT MC_Memo FROM MemberClass WHERE MC_MemberClass = :v1"), {r.card.memberClass});
    if (r.card.balance <= 0 && zeroAllowed.isValid() && zeroAllowed.toString().trimmed() == QStringLiteral("否"))
        return refuse(QStringLiteral("卡内无余额，不能进行消费"));
    if (r.card.icCard)
        return refuse(QStringLiteral("对不起，此卡是IC卡，不能消费！"));
    if (r.card.state == QStringLiteral("挂失"))
        return refuse(QStringLiteral("对不起，此卡已挂失，不能消费！"));
    if (r.card.state == QStringLiteral("冻结"))
        return refuse(QStringLiteral("对不起，此卡已冻结，不能消费！"));
    if (typedByHand && isYes(r.card.swipeOnly))
        return refuse(QStringLiteral("对不起，此卡必须刷卡消费，不能手动输入卡号！"));
    if (!zeroAllowed.isValid())
        return refuse(QStringLiteral("对不起，此会员卡类别在本系统中不存在，不能消费！"));
    const QDateTime maxDate = parseDateTimeText(r.card.maxDate);
    if (maxDate.isValid() && maxDate < clock.now())
        return refuse(QStringLiteral("对不起，此卡已经过了有效期！"));
    r.ok = true;
    return r;
}

bool attachCardToPlay(Db &db, const QString &playId, const CardInfo &card)
{
    return db.execute(QStringLiteral("UPDATE PlayRecord SET M_ID = :v1, M_Class = :v2 WHERE P_ID = :v3 AND P_State = 0"),
                      {card.card, card.memberClass, playId}) == 1;
}

bool detachCardFromPlay(Db &db, const QString &playId)
{
    return db.execute(QStringLiteral("UPDATE PlayRecord SET M_ID = '', M_Class = '' WHERE P_ID = :v1 AND P_State = 0"),
                      {playId}) == 1;
}

} // namespace lanvira
