// What the goods and stock commands share: number options, the operator, the bar and the
// clock of --at.
#pragma once

#include "cli.h"
#include "common/clock.h"
#include "common/money.h"

#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <optional>

namespace lanvira::cli::goodsopt {

// A plain decimal number ("12", "3.5"; no exponent, no "inf"/"nan"), within ±1e9.
inline bool numberOption(const QCommandLineParser &parser, const QString &name, double *value, bool mayBeNegative)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name).trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    const bool plain = !text.isEmpty() && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    if (!ok || !plain || !std::isfinite(v) || std::fabs(v) > 1e9 || (!mayBeNegative && v < 0)) {
        printError(QStringLiteral("--%1 takes a number%2, not \"%3\"")
                       .arg(name, mayBeNegative ? QString() : QStringLiteral(" of 0 or more"), text));
        return false;
    }
    *value = v;
    return true;
}

// A money option through the one money parser: plain decimal text with at most two
// decimals, within the width of a money field.
inline bool moneyOption(const QCommandLineParser &parser, const QString &name, double *value, bool mayBeNegative)
{
    if (!parser.isSet(name))
        return true;
    MoneyRules rules;
    rules.allowNegative = mayBeNegative;
    const ParsedMoney parsed = parseMoney(parser.value(name), rules);
    if (!parsed.ok()) {
        printError(QStringLiteral("--%1: %2").arg(name, moneyErrorMessage(parsed.error, rules)));
        return false;
    }
    *value = parsed.value;
    return true;
}

inline void addOperatorOption(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator who does it (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
}

// The operator named by --operator, who must be an account that is not disabled.
inline bool operatorOption(Db &db, const QCommandLineParser &parser, QString *name)
{
    *name = parser.value(QStringLiteral("operator")).trimmed();
    const QVariant disabled = db.scalar(QStringLiteral("SELECT su_ty FROM SysUser WHERE SU_Name = :v1"), {*name});
    if (!disabled.isValid() || disabled.toInt() == 1) {
        printError(QStringLiteral("no operator named %1").arg(*name));
        return false;
    }
    return true;
}

// --bar, or the only bar counter when there is one.
inline bool barOption(Db &db, const QCommandLineParser &parser, QString *bar)
{
    QStringList bars;
    {
        Query q = db.exec(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name"));
        while (q.next())
            bars << q.text(0);
    }
    *bar = parser.value(QStringLiteral("bar")).trimmed();
    if (bar->isEmpty()) {
        if (bars.size() == 1) {
            *bar = bars.constFirst();
            return true;
        }
        printError(QStringLiteral("--bar is required (bar counters: %1)").arg(bars.join(QStringLiteral(", "))));
        return false;
    }
    if (!bars.contains(*bar)) {
        printError(QStringLiteral("no bar counter named %1").arg(*bar));
        return false;
    }
    return true;
}

// The clock of a command: fixed at --at when given, the system clock otherwise.
class CommandClock {
public:
    explicit CommandClock(const QDateTime &at) : fixed_(at) {}
    const Clock &clock() const
    {
        return fixed_.now().isValid() ? static_cast<const Clock &>(fixed_) : static_cast<const Clock &>(system_);
    }

private:
    SystemClock system_;
    FixedClock fixed_;
};

} // namespace lanvira::cli::goodsopt
