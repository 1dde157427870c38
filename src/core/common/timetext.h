// Date and time texts as the database stores them, and the small time conversions.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace lanvira {

inline constexpr const char *kDateFormat = "yyyy-MM-dd";
inline constexpr const char *kTimeFormat = "HH:mm:ss";
inline constexpr const char *kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

QString dateTimeText(const QDateTime &at);
QString dateText(const QDate &day);
QString timeText(const QTime &time);
// Parses "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd", meaning 00:00:00); invalid on anything else.
QDateTime parseDateTimeText(const QString &text);

// The years a moment given to the system (a checkout or pricing time) may lie in.
inline constexpr int kFirstSaneYear = 2000;
inline constexpr int kLastSaneYear = 2199;
bool isSaneMoment(const QDateTime &at);
QString insaneMomentMessage(const QDateTime &at);

// Seconds since 1970-01-01 00:00:00 of naive local civil time (no zone, no daylight
// saving jumps): the fee engine counts time with these.
std::optional<qint64> civilSeconds(const QString &dateTimeText);
qint64 civilSeconds(const QDateTime &at);
QString civilSecondsText(qint64 seconds);

// "h:mm" -> minutes: hours before the first colon * 60 + the two characters after it.
// Empty when the text is not of that shape.
std::optional<int> hhmmToMinutes(const QString &text);

// 605 -> "10:05", 6005 -> "100:05", 59 -> "00:59". Empty for negative input.
QString secondsToMmSs(qint64 seconds);

// A day range as stored texts: 00:00:00 of the first day to 23:59:59 of the last.
QString dayStartText(const QDate &day);
QString dayEndText(const QDate &day);

} // namespace lanvira
