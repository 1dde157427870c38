// Paying from a member card outside checkout.
#include "members/cardpayment.h"

#include "checkout/receipt.h"
#include "common/logs.h"
#include "common/money.h"
#include "data/db.h"
#include "members/cardcheck.h"

namespace lanvira {

namespace {

// A refusal found inside the transaction: it rolls back.
struct Refusal {
    // Carried out of the catch into out.message after the uncommitted transaction is left.
    QString message;
};

} // namespace

// Checks in order: the card at TakeAway, the amount, the balance, and the password. Then one
// transaction writes the sale, debits the card and writes the logs. For example, balance 30 and
// total 45 give ShortBalance before the password is asked, so no failure is counted.
CardPaymentOutcome payByCard(Db &db, const Clock &clock, const CardPaymentRequest &request)
{
    CardPaymentOutcome out;
    const QString card = request.card.trimmed();
    const CardCheck check = checkCard(db, clock, card, request.typedByHand, CardUse::TakeAway);
    if (!check.ok) {
        out.message = check.message;
        return out;
    }
    MoneyRules rules;
    if (const MoneyError e = checkMoney(request.total, rules); e != MoneyError::None) {
        out.message = moneyErrorMessage(e, rules);
        return out;
    }
    const double total = roundMoney(request.total, 2);
    if (total > roundMoney(check.card.balance, 2)) {
        out.message = cardpaymsg::ShortBalance;
        return out;
    }
    // The password is checked outside the payment transaction, so a wrong one stays counted even
    // when the payment is refused.
    const CardPasswordCheck password = checkCardPassword(db, clock, card, request.password);
    if (!password.ok) {
        out.message = password.message;
        out.passwordRefused = true;
        return out;
    }

    try {
        Transaction tx(db);
        // The caller's sale is written before the debit. A non-empty answer is thrown as a
        // Refusal, so neither the sale nor the debit is committed.
        if (request.writeSale) {
            const QString refusal = request.writeSale(db);
            if (!refusal.isEmpty())
                throw Refusal{refusal};
        }
        // Debited only while the balance still covers the total and the card may still pay.
        if (db.execute(QStringLiteral("UPDATE Member SET M_YE = M_YE - :v1, M_XFZE = M_XFZE + :v2 "
                                      "WHERE M_id = :v3 AND M_YE >= :v4 AND M_State = :v5"),
                       {total, total, card, total, kCardNormal}) != 1)
            throw Refusal{cardpaymsg::ShortBalance};
        // Read again after the debit, so the reported balance is what the row now holds. For
        // example, 20.00 after with a total of 15.50 gives 35.50 before.
        Query after = db.exec(QStringLiteral("SELECT M_YE, M_JF FROM Member WHERE M_id = :v1"), {card});
        after.next();
        out.balanceAfter = roundMoney(after.number(0), 2);
        out.balanceBefore = roundMoney(out.balanceAfter + total, 2);
        // The payment does not change M_JF, so the points read now are the points before.
        out.pointsBefore = after.number(1);
        writeSysLog(db, clock, request.operatorName,
                    QStringLiteral("会员:") + card + QStringLiteral("外卖消费 ") + moneyText(total) +
                        QStringLiteral(" 元！消费前余额：") + moneyText(out.balanceBefore) +
                        QStringLiteral(" 元，消费后余额：") + moneyText(out.balanceAfter) + QStringLiteral(" 元"));
        MemberChange change;
        change.type = request.logType;
        change.balanceBefore = out.balanceBefore;
        change.pointsBefore = out.pointsBefore;
        // The log records the debit as a negative amount.
        change.amountChange = -total;
        change.reference = request.reference;
        change.memo = QStringLiteral("无");
        change.card = card;
        change.operatorName = request.operatorName;
        writeMemberChangeLog(db, clock, change);
        tx.commit();
    } catch (const Refusal &r) {
        // Cleared so that no balances filled in before the refusal are returned. Errors other than
        // Refusal propagate to the caller.
        out = CardPaymentOutcome{};
        out.message = r.message;
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace lanvira
