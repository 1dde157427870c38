// Date and time texts and conversions.
#include "common/timetext.h"

#include <QTimeZone>

namespace lanvira {

QString dateTimeText(const QDateTime &at)
{
    // Gives the stored text form, for example "yyyy-MM-dd HH:mm:ss"; dateText and timeText below
    // use the date part and the time part of the same pattern.
    return at.toString(QLatin1String(kDateTimeFormat));
}

QString dateText(const QDate &day)
{
    return day.toString(QLatin1String(kDateFormat));
}

QString timeText(const QTime &time)
{
    return time.toString(QLatin1String(kTimeFormat));
}

QDateTime parseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    // The full date-and-time form is tried first. A ten-character text then gets a second chance
    // as a bare "yyyy-MM-dd" date, taken as midnight. A text of any other length that fails the
    // full form stays invalid.
    QDateTime at = QDateTime::fromString(t, QLatin1String(kDateTimeFormat));
    if (!at.isValid() && t.size() == 10) {
        const QDate d = QDate::fromString(t, QLatin1String(kDateFormat));
        if (d.isValid())
            at = QDateTime(d, QTime(0, 0));
    }
    return at;
}

bool isSaneMoment(const QDateTime &at)
{
    // Both bounds are inclusive: years 2000 and 2199 pass, 1999 and 2200 do not.
    return at.isValid() && at.date().year() >= kFirstSaneYear && at.date().year() <= kLastSaneYear;
}

QString insaneMomentMessage(const QDateTime &at)
{
    return QStringLiteral("时间 %1 超出范围（%2年至%3年），请核实！")
        .arg(dateTimeText(at))
        .arg(kFirstSaneYear)
        .arg(kLastSaneYear);
}

std::optional<qint64> civilSeconds(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime at = QDateTime::fromString(t, QLatin1String(kDateTimeFormat));
    // This is the same fallback as parseDateTimeText. An unparseable ten-character text gives an
    // invalid date, so the QDateTime stays invalid and the check below returns nothing.
    if (!at.isValid() && t.size() == 10)
        at = QDateTime(QDate::fromString(t, QLatin1String(kDateFormat)), QTime(0, 0));
    if (!at.isValid())
        return std::nullopt;
    return civilSeconds(at);
}

qint64 civilSeconds(const QDateTime &at)
{
    // Re-read the wall-clock fields as UTC so that no zone rule shifts them.
    const QDateTime naive(at.date(), at.time(), Qt::UTC);
    // The fields are taken as UTC, so the result is a plain count of calendar seconds: midnight of
    // one day and midnight of the next always differ by 86400.
    return naive.toSecsSinceEpoch();
}

QString civilSecondsText(qint64 seconds)
{
    // This is the inverse of civilSeconds(const QDateTime &): reading the count back as UTC
    // restores the same wall-clock fields.
    return dateTimeText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

std::optional<int> hhmmToMinutes(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool okHours = false;
    bool okMinutes = false;
    const int hours = text.left(colon).trimmed().toInt(&okHours);
    // Only the two characters after the colon count, so "1:05xyz" reads as 65 minutes. "1:5" fails
    // the two-character check.
    const QString mm = text.mid(colon + 1, 2);
    const int minutes = mm.toInt(&okMinutes);
    if (!okHours || !okMinutes || mm.size() != 2 || hours < 0 || minutes < 0)
        return std::nullopt;
    // For example, "12:30" gives 12 * 60 + 30 = 750.
    return hours * 60 + minutes;
}

QString secondsToMmSs(qint64 seconds)
{
    if (seconds < 0)
        return {};
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString dayStartText(const QDate &day)
{
    return dateText(day) + QStringLiteral(" 00:00:00");
}

QString dayEndText(const QDate &day)
{
    return dateText(day) + QStringLiteral(" 23:59:59");
}

} // namespace lanvira
