// Decimal-correct rounding of money and points.
#include "common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QRegularExpression>

namespace lanvira {
namespace {

// AwayFromZero serves money and ToEven serves points.
enum class Tie { AwayFromZero, ToEven };

// Rounds the shortest round-trip decimal text of `value` to `decimals` places.
double roundDecimal(double value, int decimals, Tie tie)
{
    // NaN and the infinities are returned unchanged.
    if (!std::isfinite(value))
        return value;
    decimals = std::clamp(decimals, 0, 10);

    char buf[400];
    // With chars_format::fixed and no precision, to_chars gives the shortest text that reads back
    // as the same double, so 2.675 becomes "2.675" rather than its binary expansion. The buffer
    // holds even the widest fixed-format double.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (res.ec != std::errc())
        return value;
    std::string text(buf, res.ptr);

    const auto dot = text.find('.');
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // Already within `decimals`, so there is nothing to round. A negative zero comes back as 0.0
    // because -0.0 == 0.0.
    if (frac.size() <= static_cast<size_t>(decimals))
        return value == 0.0 ? 0.0 : value;

    const std::string kept = frac.substr(0, decimals);
    const std::string dropped = frac.substr(decimals);
    bool roundUp = false;
    if (dropped[0] > '5') {
        roundUp = true;
    } else if (dropped[0] == '5') {
        // An exact tie exists only when every dropped digit after the first '5' is zero. "5" and
        // "500" are ties, while "501" rounds up under either rule.
        const bool exactTie = dropped.find_first_not_of('0', 1) == std::string::npos;
        if (!exactTie || tie == Tie::AwayFromZero) {
            roundUp = true;
        } else {
            // With no kept decimals (points), parity comes from the last integer digit: 12.5 ends
            // in 2, even, and stays 12; 13.5 ends in 3, odd, and becomes 14.
            const char last = kept.empty() ? intPart.back() : kept.back();
            roundUp = ((last - '0') % 2) == 1;
        }
    }

    // Works on the digits without the point, adding one at the last kept place and carrying left.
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
        // This is a carry out of every digit: 9.995 at two places turns "999" into "000", and a
        // leading 1 makes "1000", that is 10.00.
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    // Puts the point back `decimals` places from the right: "268" with 2 gives "2.68".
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

QString moneyErrorMessage(MoneyError error, const MoneyRules &rules)
{
    switch (error) {
    case MoneyError::None: return {};
    case MoneyError::Empty: return QStringLiteral("请输入金额！");
    case MoneyError::NotANumber: return QStringLiteral("金额必须是数字，请重新输入！");
    case MoneyError::Negative: return QStringLiteral("金额不能为负数，请重新输入！");
    case MoneyError::TooLarge:
        return QStringLiteral("金额不能大于 %1，请重新输入！").arg(QString::number(rules.max, 'f', 2));
    case MoneyError::TooManyDecimals:
        return rules.decimals <= 0 ? QStringLiteral("金额只能是整数，请重新输入！")
                                   : QStringLiteral("金额最多保留%1位小数，请重新输入！").arg(rules.decimals);
    }
    return {};
}

MoneyError checkMoney(double amount, const MoneyRules &rules)
{
    if (!std::isfinite(amount))
        return MoneyError::NotANumber;
    if (amount < 0 && !rules.allowNegative)
        return MoneyError::Negative;
    if (std::fabs(amount) > rules.max)
        return MoneyError::TooLarge;
    const int decimals = std::clamp(rules.decimals, 0, 10);
    // Rounding changes the value only when it has more decimals than allowed. For example, 1.234
    // at 2 gives 1.23, which is TooManyDecimals, while 1.5 is unchanged.
    if (roundMoney(amount, decimals) != amount)
        return MoneyError::TooManyDecimals;
    return MoneyError::None;
}

ParsedMoney parseMoney(const QString &text, const MoneyRules &rules)
{
    ParsedMoney out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out; // Empty
    // Sign, integer digits and fraction digits are captured separately. One digit group must be
    // non-empty, so "+", "." and "-." are refused as NotANumber.
    static const QRegularExpression shape(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        out.error = MoneyError::NotANumber;
        return out;
    }
    // The check uses the typed sign, so "-0" is also Negative when negatives are not allowed.
    if (m.captured(1) == QLatin1String("-") && !rules.allowNegative) {
        out.error = MoneyError::Negative;
        return out;
    }
    // Decimals beyond the allowed ones are refused as typed (trailing zeros do not count).
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok) {
        // Only digits got here: the number is too long for a double.
        out.error = MoneyError::TooLarge;
        return out;
    }
    const MoneyError checked = checkMoney(value, rules);
    // The typed-decimal check runs only after checkMoney passes, so a negative or too-large amount
    // reports that error first. "1.50" with one allowed decimal passes because its trailing zero
    // was dropped.
    if (checked == MoneyError::None && fraction.size() > std::clamp(rules.decimals, 0, 10)) {
        out.error = MoneyError::TooManyDecimals;
        return out;
    }
    out.error = checked;
    if (checked == MoneyError::None)
        out.value = value == 0.0 ? 0.0 : value;
    return out;
}

} // namespace lanvira
