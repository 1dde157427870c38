// Member card checks and the card password lock.
#include "members/cardcheck.h"

#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {

// The text form is trimmed, and "True" is compared case-insensitively, so " true " counts as yes.
// Any other text, including an empty or null value and "0", counts as no.
bool memberFlagYes(const QVariant &value)
{
    const QString t = value.toString().trimmed();
    return t == QStringLiteral("是") || t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
           t == QStringLiteral("1") || t == QStringLiteral("-1");
}

// A trimmed state equal to kCardNormal is usable at every use. "False" is usable only at Exchange,
// so "False" gives true at Exchange and false at Payment.
bool cardStateUsable(const QString &state, CardUse use)
{
    const QString t = state.trimmed();
    return t == kCardNormal || (use == CardUse::Exchange && t == QStringLiteral("False"));
}

// When the number is blank, or no Member row matches, the result has found false and only `card`
// set, so callers test found before reading the other fields. The lookup uses `card` exactly as
// given, and checkCard trims it first.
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
    // Trimmed so that the comparisons with kCardLost, kCardFrozen and kCardNormal still match a
    // padded value.
    c.state = q.text(3).trimmed();
    // M_Swip is kept both as stored text and, on the next line, as the flag that the TypedByHand
    // step reads.
    c.swipeOnly = q.text(4);
    c.mustSwipe = memberFlagYes(q.value(4));
    c.maxDate = q.text(5);
    c.icCard = memberFlagYes(q.value(6));
    c.points = q.number(7);
    c.birthDate = q.text(8);
    c.telephone = q.text(9);
    c.idCode = q.text(10);
    return c;
}

// Text that does not parse, including an empty end of validity, returns false, so such a card
// never expires here. The comparison is strict: an end equal to `now` is not yet expired.
bool cardExpired(const QString &maxDate, const QDateTime &now)
{
    const QString text = maxDate.trimmed();
    QDateTime end = parseDateTimeText(text);
    if (!end.isValid())
        return false;
    // A 10-character text is read as a bare day. Moving it to 23:59:59 keeps the card valid all
    // that day instead of only up to its start.
    if (text.size() == 10) // a day: valid until it ends
        end = QDateTime(end.date(), QTime(23, 59, 59));
    return end < now;
}

namespace {

// Each value names one check of checkCard. stepsOf gives the order for a use, and the first
// failing step decides the message.
enum class Step { Unknown, NoBalance, IcCard, Lost, Frozen, TypedByHand, Expired, UnknownClass };

// OpenTable and Swipe have their own orders, and only Swipe checks NoBalance. The other four uses
// break out of the switch to the shared order. Every list starts with Unknown.
QList<Step> stepsOf(CardUse use)
{
    switch (use) {
    case CardUse::OpenTable:
        return {Step::Unknown, Step::IcCard, Step::Lost, Step::Frozen, Step::TypedByHand, Step::Expired,
                Step::UnknownClass};
    case CardUse::Swipe:
        return {Step::Unknown, Step::NoBalance, Step::IcCard, Step::Lost, Step::Frozen, Step::TypedByHand,
                Step::UnknownClass, Step::Expired};
    case CardUse::Payment:
    case CardUse::TakeAway:
    case CardUse::Recharge:
    case CardUse::Exchange:
        break;
    }
    return {Step::Unknown, Step::IcCard, Step::UnknownClass, Step::Expired, Step::Lost, Step::Frozen,
            Step::TypedByHand};
}

} // namespace

// Reads the card once, looks up its class's MC_Memo once, then runs the steps of `use` in order
// and returns at the first one that yields a message. If every step passes, any state other than
// normal is still refused, except at OpenTable and Swipe. For example, a lost IC card at Recharge
// gets IcCardRecharge, because IcCard comes before Lost in the shared order.
CardCheck checkCard(Db &db, const Clock &clock, const QString &card, bool typedByHand, CardUse use)
{
    CardCheck r;
    // The trimmed number is what readCard queries, and it is what r.card.card holds.
    r.card = readCard(db, card.trimmed());
    // The class's "余额为0允许卡结" (MC_Memo); invalid when the class is gone.
    const QVariant zeroAllowed =
        r.card.found ? db.scalar(QStringLiteral("SELECT MC_Memo FROM MemberClass WHERE MC_MemberClass = :v1"),
                                 {r.card.memberClass})
                     : QVariant();
    // Taken once, so the Expired step and any later reads use the same moment.
    const QDateTime now = clock.now();
    for (const Step step : stepsOf(use)) {
        QString message;
        bool keepNumber = false;
        switch (step) {
        case Step::Unknown:
            // Unknown is first in every order, so every later step sees a card that was found.
            if (!r.card.found)
                message = use == CardUse::OpenTable  ? cardmsg::UnknownAtOpen
                          : use == CardUse::TakeAway ? cardmsg::UnknownTakeAway
                                                     : cardmsg::Unknown;
            break;
        case Step::NoBalance:
            // Only a class that says 否 refuses; a class that is gone is refused further on.
            if (r.card.balance <= 0 && zeroAllowed.isValid() && !zeroAllowed.isNull() &&
                !memberFlagYes(zeroAllowed))
                message = cardmsg::NoBalance;
            break;
        case Step::IcCard:
            // An IC card is refused at every use; only the wording differs.
            if (r.card.icCard)
                message = use == CardUse::Recharge   ? cardmsg::IcCardRecharge
                          : use == CardUse::Exchange ? cardmsg::IcCardExchange
                                                     : cardmsg::IcCard;
            break;
        case Step::Lost:
            if (r.card.state == kCardLost) {
                message = use == CardUse::Recharge   ? cardmsg::LostRecharge
                          : use == CardUse::Exchange ? cardmsg::NotUsableExchange
                                                     : cardmsg::Lost;
                // Lost and frozen refusals keep the typed number in the card box. Every other
                // refusal from the steps sets clearBox true.
                keepNumber = true;
            }
            break;
        case Step::Frozen:
            if (r.card.state == kCardFrozen) {
                message = use == CardUse::Recharge   ? cardmsg::FrozenRecharge
                          : use == CardUse::Exchange ? cardmsg::NotUsableExchange
                                                     : cardmsg::Frozen;
                keepNumber = true;
            }
            break;
        case Step::TypedByHand:
            // Needs both the caller's typedByHand, for example from CardEntryTimer, and the card's
            // own M_Swip flag.
            if (typedByHand && r.card.mustSwipe)
                message = cardmsg::MustSwipe;
            break;
        case Step::Expired:
            if (cardExpired(r.card.maxDate, now))
                message = cardmsg::Expired;
            break;
        case Step::UnknownClass:
            // zeroAllowed is also invalid when the card was not found, but the Unknown step has
            // already returned in that case.
            if (!zeroAllowed.isValid())
                message = use == CardUse::Recharge || use == CardUse::Exchange ? cardmsg::UnknownClassRecharge
                                                                               : cardmsg::UnknownClass;
            break;
        }
        if (!message.isEmpty()) {
            r.message = message;
            r.clearBox = !keepNumber;
            return r;
        }
    }
    // Any other state than 正常 (a text written elsewhere) takes no payment either; the
    // exchange also takes "False", which cards of other branches carry for a normal card.
    if (use != CardUse::OpenTable && use != CardUse::Swipe && !cardStateUsable(r.card.state, use)) {
        // This late refusal leaves clearBox at its default false, so the number stays in the box.
        // OpenTable and Swipe never reach it, so a state such as "False" passes there.
        r.message = use == CardUse::Recharge   ? cardmsg::FrozenRecharge
                    : use == CardUse::Exchange ? cardmsg::NotUsableExchange
                                               : cardmsg::Frozen;
        return r;
    }
    r.ok = true;
    return r;
}

CardCheck checkCardForUse(Db &db, const Clock &clock, const QString &card, bool typedByHand)
{
    // Only fixes the use to OpenTable.
    return checkCard(db, clock, card, typedByHand, CardUse::OpenTable);
}

int cardPasswordFailures(Db &db, const QString &card)
{
    // A card with no MemberCardLock row gives an invalid value, which toInt turns into 0 failures.
    return db.scalar(QStringLiteral("SELECT CL_Fails FROM MemberCardLock WHERE M_id = :v1"), {card}).toInt();
}

namespace {

// One more wrong password for the card; the count after it.
int countFailure(Db &db, const Clock &clock, const QString &card)
{
    // The time of the failure is taken before the transaction opens.
    const QString at = dateTimeText(clock.now());
    Transaction tx(db);
    // The counter is raised first. Only when no row exists is a row inserted with 1. Two desks
    // inserting the first row at once give the unique violation that checkCardPassword retries.
    if (db.execute(QStringLiteral("UPDATE MemberCardLock SET CL_Fails = CL_Fails + 1, CL_LastFail = :v1 WHERE M_id = :v2"),
                   {at, card}) == 0)
        db.execute(QStringLiteral("INSERT INTO MemberCardLock (M_id, CL_Fails, CL_LastFail) VALUES (:v1, 1, :v2)"),
                   {card, at});
    // Read back inside the same transaction, so the count returned includes this failure and any
    // failures already committed by other desks.
    const int fails = cardPasswordFailures(db, card);
    tx.commit();
    return fails;
}

} // namespace

CardPasswordCheck checkCardPassword(Db &db, const Clock &clock, const QString &card, const QString &typed)
{
    CardPasswordCheck r;
    // A card already at the limit is refused before the password is compared, so even the right
    // password does not reopen it.
    if (cardPasswordFailures(db, card) >= kCardPasswordAttempts) {
        r.locked = true;
        r.message = cardmsg::Locked;
        return r;
    }
    const QString stored =
        db.scalar(QStringLiteral("SELECT M_Password FROM Member WHERE M_id = :v1"), {card}).toString();
    // With 4 failures held, a wrong password makes countFailure return 5, so the result is locked
    // with the Locked message. A right one resets the count to 0.
    if (!passwordMatches(stored, typed)) {
        int fails = 0;
        try {
            fails = countFailure(db, clock, card);
        } catch (const DbError &e) {
            // Two desks counting the first failure at once: the other one's row is there now.
            if (!e.isUniqueViolation())
                throw;
            // The retry runs once. By now the other desk's row exists, so the UPDATE branch counts
            // this failure on it.
            fails = countFailure(db, clock, card);
        }
        r.locked = fails >= kCardPasswordAttempts;
        r.message = r.locked ? cardmsg::Locked : cardmsg::WrongPassword;
        return r;
    }
    // The `CL_Fails > 0` condition skips the write for cards with no failures. No row is created
    // for a card that never failed.
    db.execute(QStringLiteral("UPDATE MemberCardLock SET CL_Fails = 0 WHERE M_id = :v1 AND CL_Fails > 0"), {card});
    r.ok = true;
    return r;
}

CardUnlockOutcome unlockCardPassword(Db &db, const Clock &clock, const QString &card, const QString &operatorName,
                                     const QString &authoriser)
{
    // The member check, the reset and the log all sit in one transaction. An early return leaves
    // it uncommitted.
    Transaction tx(db);
    if (!db.scalar(QStringLiteral("SELECT M_id FROM Member WHERE M_id = :v1"), {card}).isValid())
        return {false, cardmsg::Unknown};
    // Exactly one row must change. A card below the limit, or with no lock row, gets the "not
    // locked" answer and its count stays.
    if (db.execute(QStringLiteral("UPDATE MemberCardLock SET CL_Fails = 0 WHERE M_id = :v1 AND CL_Fails >= :v2"),
                   {card, kCardPasswordAttempts}) != 1)
        return {false, QStringLiteral("此会员卡未被锁定！")};
    writeSysLog(db, clock, operatorName,
                QStringLiteral("解锁会员卡密码 ") + card + QStringLiteral(" 授权人：") + authoriser);
    tx.commit();
    return {true, QStringLiteral("会员卡已解锁！")};
}

// The first key after reset records the start. Every key, including the first, moves the end.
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
    // Ignored until a key has been pressed since reset, so confirming an empty box records
    // nothing.
    if (started_)
        last_ = at;
}

bool CardEntryTimer::typedByHand() const
{
    // Integer division means more than 599 ms counts as typed by hand. For example, 550 ms gives 5
    // (a reader) and 600 ms gives 6 (a person). A single key with no finish gives 0.
    return started_ && first_.msecsTo(last_) / 100 > 5;
}

} // namespace lanvira
