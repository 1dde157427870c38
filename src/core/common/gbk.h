// GBK, the code page of the hall's printers, light servers and stored password digests.
// Used only where bytes leave or enter the program; inside, text is QString.
#pragma once

#include <QByteArray>
#include <QString>

namespace lanvira {

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

// Display width on a receipt: a character that takes two GBK bytes takes two columns.
int gbkWidth(const QString &text);

// At most `maxBytes` GBK bytes, cut on a character boundary (never half a character).
QByteArray toGbkTruncated(const QString &text, int maxBytes);

// `text` followed by spaces up to `width` display columns (GBK widths); longer text is kept whole.
QString gbkPadRight(const QString &text, int width);

// The abbreviation typed to find an item quickly: ASCII characters as typed, a GB2312
// level-1 character as the upper-case initial of its reading (by its area-position code),
// anything else (level-2 characters, symbols, characters outside GB2312) nothing.
// "啊中" -> "AZ", "可乐330ml" -> "KL330ml".
QString shortNameOf(const QString &name);

} // namespace lanvira
