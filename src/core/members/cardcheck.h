// Reading a member card and deciding whether it may be used at a table, and telling a
// card reader from a person typing the number.
#pragma once

#include <QDateTime>
#include <QString>

namespace lanvira {

class Db;
class Clock;

struct CardInfo {
    bool found = false;
    QString card;        // M_id
    QString name;        // M_Name
    QString memberClass; // MC_MemberClass
    QString state;       // M_State: 正常, 挂失, 冻结
    QString swipeOnly;   // M_Swip: 是 when the card must be swiped
    QString maxDate;     // M_MaxDate
    bool icCard = false; // M_IsICCard
    double balance = 0;  // M_YE
    double points = 0;   // M_JF
    QString birthDate;
    QString telephone;
    QString idCode;
};

CardInfo readCard(Db &db, const QString &card);

struct CardCheck {
    bool ok = false;
    QString message;
    bool clearBox = false; // the card box is emptied with the message
    CardInfo card;
};

// The checks a card passes before it may be used, in order: unknown, IC card, lost,
// frozen, typed by hand although it must be swiped, expired, unknown class.
CardCheck checkCardForUse(Db &db, const Clock &clock, const QString &card, bool typedByHand);

// A card reader types the whole number within half a second; a person is slower.
class CardEntryTimer {
public:
    void reset() { started_ = false; }
    // Every key typed into the card box; the first one starts the timer.
    void keyPressed(const QDateTime &at);
    // Enter or leaving the box ends the entry.
    void finished(const QDateTime &at);
    // More than five 100 ms ticks between the first key and the end.
    bool typedByHand() const;

private:
    bool started_ = false;
    QDateTime first_;
    QDateTime last_;
};

} // namespace lanvira
