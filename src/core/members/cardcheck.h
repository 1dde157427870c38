// Reading a member card and deciding whether it may be used: the checks every card
// operation shares (each caller's order and messages), the card password with its lock
// after repeated wrong passwords, and telling a card reader from a person typing the number.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lanvira {

class Db;
class Clock;

inline const QString kCardNormal = QStringLiteral("正常");
inline const QString kCardLost = QStringLiteral("挂失");
inline const QString kCardFrozen = QStringLiteral("冻结");

// A yes/no flag of a card or a class (M_Swip, MC_Swip, MC_Memo, M_IsICCard): the cards
// exchanged between branches write 是, True, 1 or -1 for yes.
bool memberFlagYes(const QVariant &value);

struct CardInfo {
    bool found = false;
    QString card;        // M_id
    QString name;        // M_Name
    QString memberClass; // MC_MemberClass
    QString state;       // M_State: 正常, 挂失, 冻结
    QString swipeOnly;   // M_Swip as stored
    bool mustSwipe = false; // M_Swip read as a flag
    QString maxDate;     // M_MaxDate
    bool icCard = false; // M_IsICCard
    double balance = 0;  // M_YE
    double points = 0;   // M_JF
    QString birthDate;
    QString telephone;
    QString idCode;
};

CardInfo readCard(Db &db, const QString &card);

// True when the card's validity has ended at `now`. An end given as a day is valid through
// that day; a card without an end of validity does not expire.
bool cardExpired(const QString &maxDate, const QDateTime &now);

// Where a card is used: each place checks in its own order with its own "unknown card" text.
enum class CardUse {
    OpenTable, // 开台: unknown, IC, lost, frozen, typed by hand, expired, unknown class
    Swipe,     // 刷卡 before checkout: unknown, no balance, IC, lost, frozen, typed, unknown class, expired
    Payment,   // checkout, recharge, exchange: unknown, IC, unknown class, expired, lost, frozen, typed
    TakeAway,  // 刷卡消费: as Payment, with the take-away window's "unknown card" text
    Recharge,  // 充值: as Payment, with the recharge window's texts
    Exchange,  // 积分兑换: as Payment, with the exchange window's texts; any state but 正常 refused
};

namespace cardmsg {
inline const QString UnknownAtOpen = QStringLiteral("此会员号不存在！");
inline const QString Unknown = QStringLiteral("对不起，此卡号不存在！");
inline const QString UnknownTakeAway = QStringLiteral("对不起，此会员卡不存在！");
inline const QString NoBalance = QStringLiteral("卡内无余额，不能进行消费");
inline const QString IcCard = QStringLiteral("对不起，此卡是IC卡，不能消费！");
inline const QString Lost = QStringLiteral("对不起，此卡已挂失，不能消费！");
inline const QString Frozen = QStringLiteral("对不起，此卡已冻结，不能消费！");
inline const QString MustSwipe = QStringLiteral("对不起，此卡必须刷卡消费，不能手动输入卡号！");
inline const QString UnknownClass = QStringLiteral("对不起，此会员卡类别在本系统中不存在，不能消费！");
inline const QString Expired = QStringLiteral("对不起，此卡已经过了有效期！");
inline const QString WrongPassword = QStringLiteral("会员卡密码错误，请重新输入！");
inline const QString IcCardRecharge = QStringLiteral("对不起，此卡是IC卡，不能充值！");
inline const QString UnknownClassRecharge = QStringLiteral("对不起，此会员卡类别在本系统中不存在，不能充值！");
inline const QString LostRecharge = QStringLiteral("对不起，此卡已挂失，不能充值！");
inline const QString FrozenRecharge = QStringLiteral("对不起，此卡已冻结，不能充值！");
inline const QString IcCardExchange = QStringLiteral("对不起，此卡是IC卡，不能兑换积分！");
inline const QString NotUsableExchange = QStringLiteral("对不起，此不是可用状态，不能兑换积分！");
inline const QString Locked = QStringLiteral("此会员卡密码已连续输错5次，已被锁定，请由主管解锁后再使用！");
} // namespace cardmsg

struct CardCheck {
    bool ok = false;
    QString message;
    bool clearBox = false; // the card box is emptied with the message
    CardInfo card;
};

// True when a card in this state may be used at `use` (payments, recharge, exchange).
bool cardStateUsable(const QString &state, CardUse use);

// The checks a card passes before it may be used at `use`, in that place's order.
CardCheck checkCard(Db &db, const Clock &clock, const QString &card, bool typedByHand, CardUse use);

// The checks of the open-table dialog.
CardCheck checkCardForUse(Db &db, const Clock &clock, const QString &card, bool typedByHand);

// Wrong passwords in a row after which a card takes no more payments until a supervisor
// unlocks it.
inline constexpr int kCardPasswordAttempts = 5;

struct CardPasswordCheck {
    bool ok = false;
    bool locked = false; // refused because the card is locked (now or already)
    QString message;     // cardmsg::WrongPassword or cardmsg::Locked
};

// Checks the typed password of a card that takes a payment. A wrong one counts (the count
// is written at once and stays even when the payment is given up); the fifth in a row locks
// the card; a right one on an unlocked card clears the count. Call outside a transaction.
CardPasswordCheck checkCardPassword(Db &db, const Clock &clock, const QString &card, const QString &typed);

// Wrong passwords in a row now held for the card.
int cardPasswordFailures(Db &db, const QString &card);

// A supervisor's unlock of a card locked by wrong passwords (the count back to 0), logged
// with the authoriser. The caller has checked the authoriser for 修改会员卡密码.
struct CardUnlockOutcome {
    bool ok = false;
    QString message;
};
CardUnlockOutcome unlockCardPassword(Db &db, const Clock &clock, const QString &card, const QString &operatorName,
                                     const QString &authoriser);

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
