// How a bill is paid: card deduction, voucher, deposit, cash received and change, worked out
// again from every input whenever one of them changes.
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace lanvira {

// The plan box holds the charge plans and, after them, "无" and the two overrides.
inline const QString kFreeCheckoutPlan = QStringLiteral("免单结账");
inline const QString kSpecialCheckoutPlan = QStringLiteral("特殊结账");

enum class CheckoutMode {
    Ordinary,   // a charge plan or 无: the guest pays the amount due
    FreeOrder,  // 免单结账: nothing is taken
    Special,    // 特殊结账: card deduction and cash are what the cashier types
};

CheckoutMode checkoutModeForPlan(const QString &planText);

// The part of the bill a member card may pay: the fees of the consumption classes named in
// the member class's list (whole items of the comma list), rounded to `decimals`.
// `classFees` in the order of feeClasses().
double cardPayableAmount(const std::array<double, 4> &classFees, const QString &payableClasses, int decimals);

// Points a card deduction earns: deduction × MC_ChangePoint / MC_ChangeUnit, a whole number
// rounded half to even; no points when the unit is 0.
double pointsForDeduction(double deduction, double changeUnit, double changePoint);

struct PaymentInputs {
    CheckoutMode mode = CheckoutMode::Ordinary;
    double amountDue = 0;   // 应收金额
    bool hasCard = false;
    double balance = 0;     // of the card
    double cardPayable = 0; // cardPayableAmount() of the bill
    double voucher = 0;     // 代金券金额
    double deposit = 0;     // paid at opening
    // 实收现金 as typed; none while the cashier has not typed it (the split suggests one).
    std::optional<double> cashTyped;
    // 卡内扣除 as typed; only special checkout lets the cashier type it.
    std::optional<double> cardTyped;
    bool mustTypeCash = false; // 需输入实收金额 is 1: no suggested cash
    int decimals = 2;
    bool automatic = false;    // automatic checkout: a shortfall stays as negative change
};

struct PaymentSplit {
    double amountDue = 0;
    double cardLimit = 0;      // the most the card may pay: min(balance, amount due - voucher, card-payable)
    double cardDeduction = 0;  // 卡内扣除, 0 <= it <= cardLimit
    double voucher = 0;        // the voucher counted (0 while it is above the amount due)
    double cashPart = 0;       // 现金支付: what remains for cash, never below 0
    double deposit = 0;
    double cashReceived = 0;   // 实收现金: as typed, else the suggestion
    double change = 0;         // 找零
    bool voucherAboveDue = false;  // refused: "代金券金额不能大于应收金额！"
    bool cardAboveBalance = false; // a typed deduction above the balance: refused
    // Cash and deposit together, as the receipt and the log show "实收现金".
    double cashTaken() const { return cashReceived + deposit; }
};

// Pure: the same inputs always give the same split.
//  - The voucher comes off first; a voucher above the amount due counts as 0 and is flagged.
//  - The card pays what it may of the rest (ordinary plans: as much as it may; special
//    checkout: what was typed, held within 0..cardLimit, so a card is never credited).
//  - The cash part is what remains; the suggested cash is the cash part less the deposit,
//    except when the cashier must type it or a card is present (then 0).
//  - Change is cash received + deposit - cash part. Before any cash is received it is
//    never negative (except at an automatic checkout, where it shows the shortfall), so a
//    deposit larger than the bill comes back as change.
//  - Free checkout takes nothing: no card deduction, no cash part, no cash received, no
//    change (the deposit stays recorded as the cash paid).
PaymentSplit splitPayment(const PaymentInputs &in);

} // namespace lanvira
