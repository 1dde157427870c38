// The payment split of a checkout.
#include "checkout/paymentsplit.h"

#include "billing/feeclasses.h"
#include "common/money.h"
#include "common/permissions.h"

#include <algorithm>

namespace lanvira {

// Trimming first lets a plan box text with stray blanks still match the two override names. Any
// other text, including 无 and every charge plan, is ordinary.
CheckoutMode checkoutModeForPlan(const QString &planText)
{
    const QString plan = planText.trimmed();
    if (plan == kFreeCheckoutPlan)
        return CheckoutMode::FreeOrder;
    if (plan == kSpecialCheckoutPlan)
        return CheckoutMode::Special;
    return CheckoutMode::Ordinary;
}

// Walks the four fee slots by index, so classFees must follow feeClasses() order. A class adds its
// fee only when grantsItem finds it in payableClasses, and the sum is rounded once at the end:
// fees {30, 12, 0, 5} with the first and fourth classes granted give 35.
double cardPayableAmount(const std::array<double, 4> &classFees, const QString &payableClasses, int decimals)
{
    double sum = 0;
    for (size_t i = 0; i < classFees.size(); ++i)
        if (grantsItem(payableClasses, feeClasses()[i]))
            sum += classFees[i];
    return roundMoney(sum, decimals);
}

// A zero unit would divide by zero, so it yields no points. Deduction 25, change point 1 and
// change unit 10 give 2.5 before roundPoints makes it whole.
double pointsForDeduction(double deduction, double changeUnit, double changePoint)
{
    if (changeUnit == 0)
        return 0;
    return roundPoints(deduction * changePoint / changeUnit);
}

PaymentSplit splitPayment(const PaymentInputs &in)
{
    const int d = in.decimals;
    // Every amount stored in the split goes through this rounding to the bill's decimals, so all
    // comparisons below act on rounded values.
    auto money = [d](double v) { return roundMoney(v, d); };
    PaymentSplit s;
    s.amountDue = money(in.amountDue);
    s.deposit = money(std::max(0.0, in.deposit));

    const double voucher = money(std::max(0.0, in.voucher));
    // A voucher larger than the amount due is not capped: it is flagged and counted as 0.
    s.voucherAboveDue = voucher > s.amountDue;
    s.voucher = s.voucherAboveDue ? 0.0 : voucher;

    if (in.mode == CheckoutMode::FreeOrder) {
        // Nothing is taken and nothing given back: the deposit is recorded as the cash paid.
        s.voucher = 0;
        return s;
    }

    // rest is what the card may cover after the voucher. Without a card, cardLimit stays 0, so the
    // deduction below is 0 too.
    const double rest = money(s.amountDue - s.voucher);
    if (in.hasCard)
        s.cardLimit = money(std::max(0.0, std::min({in.balance, rest, in.cardPayable})));
    if (in.hasCard && in.mode == CheckoutMode::Special && in.cardTyped) {
        const double typed = money(*in.cardTyped);
        // The flag compares the typed value with the rounded balance. The deduction itself is
        // clamped into 0..cardLimit, so a value over the limit is cut down and a negative one
        // becomes 0.
        s.cardAboveBalance = typed > money(in.balance) && typed > 0;
        s.cardDeduction = std::clamp(typed, 0.0, s.cardLimit);
    } else {
        s.cardDeduction = s.cardLimit;
    }

    // Due 100, voucher 10, no card and a deposit of 20 give a cash part of 90, a suggestion of 70
    // and change 0. A deposit of 120 gives a suggestion of 0 and change 30.
    s.cashPart = money(std::max(0.0, s.amountDue - s.cardDeduction - s.voucher));
    if (in.cashTyped)
        s.cashReceived = money(std::max(0.0, *in.cashTyped));
    else if (!in.mustTypeCash && !in.hasCard)
        s.cashReceived = money(std::max(0.0, s.cashPart - s.deposit));

    s.change = money(s.cashReceived + s.deposit - s.cashPart);
    // At an automatic checkout nothing hides a shortfall: it is the negative change.
    if (s.cashReceived == 0 && s.change < 0 && !in.automatic)
        s.change = 0;
    return s;
}

} // namespace lanvira
