// Putting a member card on a running table's bill before checkout ("刷卡"), or taking it off
// ("直接结账").
#pragma once

#include "members/cardcheck.h"

#include <QString>

namespace lanvira {

class Db;
class Clock;

struct SwipeCheck {
    bool ok = false;
    QString message;
    CardInfo card;
};

// The checks of the swipe, in order: a deposit table that settles itself, unknown card, no
// balance when the class does not allow paying from zero, IC card, lost, frozen, typed by
// hand although it must be swiped, unknown class, expired.
SwipeCheck checkSwipe(Db &db, const Clock &clock, const QString &playId, const QString &card, bool typedByHand);

// The card (number and class) on the open play record; false when the record is no longer open.
bool attachCardToPlay(Db &db, const QString &playId, const CardInfo &card);
// No card on the open play record.
bool detachCardFromPlay(Db &db, const QString &playId);

} // namespace lanvira
