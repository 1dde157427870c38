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

} // namespace lanvira
