// Paying from a member card outside checkout (a take-away order): the card checks, the
// balance, the password with its lock, then one transaction that writes the caller's sale
// and debits the card only while its balance still covers the total.
#pragma once

#include <QString>
#include <functional>

namespace lanvira {

class Db;
class Clock;

namespace cardpaymsg {
inline const QString ShortBalance = QStringLiteral("对不起，会员卡余额不足！");
} // namespace cardpaymsg

struct CardPaymentRequest {
    QString card;
    QString password;
    bool typedByHand = false;   // the card number was typed, not swiped
    double total = 0;           // the whole order, paid from the balance
    QString reference;          // ML_DoID: the take-away number
    QString logType = QStringLiteral("外卖消费"); // the member change log type
    QString operatorName;
    // Writes the sale the card pays for, inside the payment's transaction (before the debit).
    // A non-empty return refuses the payment with that message and nothing is written.
    std::function<QString(Db &db)> writeSale;
};

struct CardPaymentOutcome {
    bool ok = false;
    QString message;
    bool passwordRefused = false; // the password was wrong or the card is locked: focus it
    double balanceBefore = 0;
    double balanceAfter = 0;
    double pointsBefore = 0;
};

// Pays `total` from the card. The checks first, in order: the card (unknown, IC, class,
// expired, state, typed although it must be swiped), the balance, the password. Call
// outside a transaction (a wrong password is counted even though the payment is refused).
CardPaymentOutcome payByCard(Db &db, const Clock &clock, const CardPaymentRequest &request);

} // namespace lanvira
