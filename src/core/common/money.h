// Money and points rounding: the one rule every fee, bill and report goes through.
#pragma once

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

} // namespace lanvira
