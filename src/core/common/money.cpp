// Decimal-correct rounding of money and points.
#include "common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace lanvira {
namespace {

enum class Tie { AwayFromZero, ToEven };

// Rounds the shortest round-trip decimal text of `value` to `decimals` places.
double roundDecimal(double value, int decimals, Tie tie)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::clamp(decimals, 0, 10);

    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (res.ec != std::errc())
        return value;
    std::string text(buf, res.ptr);

    const auto dot = text.find('.');
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (frac.size() <= static_cast<size_t>(decimals))
        return value == 0.0 ? 0.0 : value;

    const std::string kept = frac.substr(0, decimals);
    const std::string dropped = frac.substr(decimals);
    bool roundUp = false;
    if (dropped[0] > '5') {
        roundUp = true;
    } else if (dropped[0] == '5') {
        const bool exactTie = dropped.find_first_not_of('0', 1) == std::string::npos;
        if (!exactTie || tie == Tie::AwayFromZero) {
            roundUp = true;
        } else {
            const char last = kept.empty() ? intPart.back() : kept.back();
            roundUp = ((last - '0') % 2) == 1;
        }
    }

    std::string digits = intPart + kept;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    std::string out = digits.substr(0, digits.size() - decimals);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, digits.size() - decimals, std::string::npos);
    }
    double result = std::strtod(out.c_str(), nullptr);
    if (value < 0)
        result = -result;
    return result == 0.0 ? 0.0 : result; // never "-0"
}

} // namespace

double roundMoney(double amount, int decimals)
{
    return roundDecimal(amount, decimals, Tie::AwayFromZero);
}

double roundPoints(double points)
{
    return roundDecimal(points, 0, Tie::ToEven);
}

bool moneyEqual(double a, double b)
{
    return roundMoney(a, 2) == roundMoney(b, 2);
}

} // namespace lanvira
