// The card swipe before checkout.
#include "checkout/cardswipe.h"

#include "data/db.h"

namespace lanvira {

SwipeCheck checkSwipe(Db &db, const Clock &clock, const QString &playId, const QString &card, bool typedByHand)
{
    SwipeCheck r;
    // The lambda writes ok and message into r and returns a copy of it, so a card already stored
    // in r.card stays in a refused result.
    auto refuse = [&r](const QString &message) {
        r.ok = false;
        r.message = message;
        return r;
    };
    // Any open warning (WR_state 0) of this play whose description contains the automatic-checkout
    // text stops the swipe before the card is looked up; commit sets these warnings to state 1.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM WarningRecord WHERE p_id = :v1 AND WR_state = 0 AND "
                                 "WR_dis LIKE :v2"),
                  {playId, QStringLiteral("%自动结账%")})
            .toInt() > 0)
        return refuse(QStringLiteral("对不起，此桌台已经交了押金，且处理方式为自动结账，不能继续使用会员卡结账！"));
    const CardCheck check = checkCard(db, clock, card, typedByHand, CardUse::Swipe);
    // The card is copied before the verdict, so even a refused swipe tells the caller which card
    // it read.
    r.card = check.card;
    if (!check.ok)
        return refuse(check.message);
    r.ok = true;
    return r;
}

bool attachCardToPlay(Db &db, const QString &playId, const CardInfo &card)
{
    // Guarded by P_State = 0: a closed or unknown play id changes no row, and the result is true
    // only when exactly one row changed.
    return db.execute(QStringLiteral("UPDATE PlayRecord SET M_ID = :v1, M_Class = :v2 WHERE P_ID = :v3 AND P_State = 0"),
                      {card.card, card.memberClass, playId}) == 1;
}

bool detachCardFromPlay(Db &db, const QString &playId)
{
    // The same open-record guard as attachCardToPlay; the number and class are cleared together.
    return db.execute(QStringLiteral("UPDATE PlayRecord SET M_ID = '', M_Class = '' WHERE P_ID = :v1 AND P_State = 0"),
                      {playId}) == 1;
}

} // namespace lanvira
