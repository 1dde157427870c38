// Money and points rounding: the one rule every fee, bill and report goes through.
#pragma once

#include <QString>

namespace lanvira {

// Rounds the decimal amount the user sees, half away from zero, to `decimals` places
// (clamped to 0..10). Works on the shortest decimal text of the double, so 1.005 at two
// places gives 1.01 and 2.675 gives 2.68, where the naive x*100+0.5 formula gives 1.00
// and 2.67. Never returns negative zero.
double roundMoney(double amount, int decimals);

// Points are whole numbers, rounded half to even (12.5 -> 12, 13.5 -> 14).
double roundPoints(double points);

// Money amounts compared to the cent, for "is the balance enough" style checks.
bool moneyEqual(double a, double b);

// The largest amount any money field holds: eight whole digits and two decimals.
inline constexpr double kMaxMoneyAmount = 99999999.99;

// What a money amount may be where it is entered.
struct MoneyRules {
    int decimals = 2;               // at most this many decimals (the operator's 计算金额保留小数位)
    double max = kMaxMoneyAmount;   // the width of the field
    bool allowNegative = false;
};

enum class MoneyError { None, Empty, NotANumber, Negative, TooLarge, TooManyDecimals };

// The refusal shown for an error ("" for None).
QString moneyErrorMessage(MoneyError error, const MoneyRules &rules);

// Checks an amount already held as a number: finite, not negative (unless allowed), within
// the field and with at most the allowed decimals.
MoneyError checkMoney(double amount, const MoneyRules &rules);

// The one parser of typed money, for every money box and command-line option: plain decimal
// text (blanks around allowed; no exponent, no thousands separators, no inf or nan), then
// checkMoney. Empty text is Empty: the caller decides whether an empty box means "none".
struct ParsedMoney {
    MoneyError error = MoneyError::Empty;
    double value = 0;
    bool ok() const { return error == MoneyError::None; }
};
ParsedMoney parseMoney(const QString &text, const MoneyRules &rules);

} // namespace lanvira
