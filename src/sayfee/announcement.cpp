// Parsing the announcement and turning amounts into numerals and clips.
#include "announcement.h"

#include <QRegularExpression>

namespace sayfee {
namespace {

// Positions 0-9 the digits, 10-25 "-" and the units: 25 分, 24 角, 23 元, 22 拾 ...
const QString kTable = QStringLiteral("零壹贰叁肆伍陆柒捌玖-万仟佰拾亿仟佰拾万仟佰拾元角分");
// A fen count of 15 digits uses unit positions 11 to 25; a 16th digit would land on the "-" at 10.
constexpr int kMaxDigits = 15; // the units reach 10^12 yuan: 15 digits of fen

const QString kLeadIns[] = {QString(), QStringLiteral("ShouldPay"), QStringLiteral("FactPay"),
                            QStringLiteral("DecFromCard"), QStringLiteral("YuE")};

QString withoutLeadingZeros(const QString &digits)
{
    int i = 0;
    while (i < digits.size() - 1 && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    // The loop carries from the right: "129" → "130". When every digit is 9, the loop leaves all
    // zeros and a 1 is put in front, so "99" → "100".
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

} // namespace

Announcement parseAnnouncement(const QString &text)
{
    Announcement a;
    QString cleaned = text;
    cleaned.remove(QLatin1Char('"'));
    // Items without "=" are skipped and unknown names are ignored; a name given twice keeps its
    // last value.
    const QStringList items = cleaned.trimmed().split(QLatin1Char(','));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (item.isEmpty() || eq < 0)
            continue;
        const QString name = item.left(eq).trimmed().toLower();
        const QString value = item.mid(eq + 1).trimmed();
        bool ok = false;
        if (name == QLatin1String("type1") || name == QLatin1String("type2")) {
            int type = value.toInt(&ok);
            if (!ok)
                type = 0;
            (name == QLatin1String("type1") ? a.type1 : a.type2) = type;
        } else if (name == QLatin1String("money1") || name == QLatin1String("money2")) {
            // The amount is checked with fenOf but kept as the text given; only unreadable text
            // becomes "0".
            const QString money = fenOf(value) ? value : QStringLiteral("0");
            (name == QLatin1String("money1") ? a.money1 : a.money2) = money;
        }
    }
    return a;
}

std::optional<Fen> fenOf(const QString &decimalText)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(?:(\\d+)(?:\\.(\\d*))?|\\.(\\d+))(?:[eE]([+-]?\\d+))?$"));
    const auto m = number.match(decimalText.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3) + m.captured(4);
    // Leading zeros go, but the digits stay aligned to the point through fraction.size(): "0.125"
    // gives "125" with three fraction digits.
    QString digits = withoutLeadingZeros(whole + fraction);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    Fen fen;
    if (digits == QLatin1String("0")) {
        fen.digits = digits;
        return fen;
    }
    // value = digits × 10^exponent; fen = value × 100.
    bool ok = false;
    const QString expText = m.captured(5);
    qlonglong exponent = expText.isEmpty() ? 0 : expText.toLongLong(&ok);
    // An exponent beyond ±1000 is held at ±1000, and one that does not parse as a qlonglong is
    // held at 1000; either lies far beyond what numerals() will say.
    if (!expText.isEmpty() && (!ok || exponent > 1000 || exponent < -1000))
        exponent = exponent > 0 || !ok ? 1000 : -1000; // far beyond any amount either way
    // Fen = digits × 10^(exponent − fraction digits + 2): "105.5" has digits 1055 and shift 0 − 1
    // + 2 = 1, so it is 10550 fen.
    const qlonglong shift = exponent - fraction.size() + 2;
    // At most 16 zeros are appended, one past kMaxDigits, so numerals() still refuses the result
    // without a huge string being built.
    if (shift >= 0) {
        // Kept short: anything longer than the table is beyond saying anyway.
        fen.digits = digits + QString(int(qMin<qlonglong>(shift, kMaxDigits + 1)), QLatin1Char('0'));
    } else if (-shift > digits.size()) {
        fen.digits = QStringLiteral("0");
    } else {
        // The last −shift digits are dropped and the result is rounded on the first dropped one:
        // "0.125" keeps "12", sees '5' and gives 13 fen. For "0.005" nothing is kept, and "0"
        // rounds up to 1.
        const qsizetype keep = digits.size() + shift;
        QString kept = keep > 0 ? digits.left(keep) : QStringLiteral("0");
        if (digits[keep] >= QLatin1Char('5'))
            kept = incremented(kept);
        fen.digits = withoutLeadingZeros(kept);
    }
    // A minus sign on an amount that rounds to 0 fen is dropped, so -0.001 is not said as
    // negative.
    fen.negative = m.captured(1) == QLatin1String("-") && fen.digits != QLatin1String("0");
    return fen;
}

QString numerals(const QString &fenDigits)
{
    const qsizetype n = fenDigits.size();
    if (n == 0 || n > kMaxDigits)
        return {};
    QString text;
    for (qsizetype i = 0; i < n; ++i) {
        text += kTable[fenDigits[i].unicode() - '0'];
        text += kTable[i - n + 26];
    }
    static const std::pair<const char16_t *, const char16_t *> rules[] = {
        {u"零仟", u"零"}, {u"零佰", u"零"}, {u"零拾", u"零"}, {u"零零零", u"零"},
        {u"零零", u"零"}, {u"零亿", u"亿"}, {u"零万", u"万"}, {u"零元", u"元"},
        {u"亿万", u"亿"}, {u"零角", u"零"}, {u"零分", u"整"}, {u"零整", u"整"},
    };
    // The order of the rules matters. 10550 reads 壹佰零拾伍元伍角零分; 零拾 → 零 and 零分 → 整 make it 壹佰零伍元伍角整,
    // and removing 整 leaves 壹佰零伍元伍角.
    for (const auto &[from, to] : rules)
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    if (text == QStringLiteral("整"))
        text = QStringLiteral("零元整");
    // Every 壹拾 loses its 壹, inside a longer amount too: 1000 fen, 壹拾元整 by now, becomes 拾元.
    text.replace(QStringLiteral("壹拾"), QStringLiteral("拾"));
    text.remove(QStringLiteral("整"));
    return text;
}

QStringList amountClips(int kind, const QString &decimalText)
{
    if (kind < ShouldPay || kind > YuE)
        return {};
    const std::optional<Fen> fen = fenOf(decimalText);
    if (!fen)
        return {};
    const QString text = numerals(fen->digits);
    if (text.isEmpty())
        return {};
    QStringList clips{kLeadIns[kind]};
    if (fen->negative)
        clips << QStringLiteral("_%1").arg(QChar(u'负').unicode());
    for (QChar c : text)
        clips << QStringLiteral("_%1").arg(c.unicode());
    return clips;
}

QStringList announcementClips(const Announcement &a)
{
    if (a.type1 == Nothing)
        return {};
    // A type1 outside 1..4 says nothing of its own, yet a nonzero type2 is still added.
    QStringList clips = amountClips(a.type1, a.money1);
    if (a.type2 != Nothing)
        clips << amountClips(a.type2, a.money2);
    return clips;
}

QString clipText(const QString &clipName)
{
    bool ok = false;
    const uint code = clipName.startsWith(QLatin1Char('_')) ? clipName.mid(1).toUInt(&ok) : 0;
    // Names not of the form _code with a code in 1..0xFFFF, such as lead-ins, come back unchanged.
    return ok && code > 0 && code < 0x10000 ? QString(QChar(char16_t(code))) : clipName;
}

} // namespace sayfee
