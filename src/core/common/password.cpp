// Password digests.
#include "common/password.h"

#include "common/gbk.h"

#include <QCryptographicHash>

namespace lanvira {

QString passwordDigest(const QString &typed)
{
    // The GBK bytes are hashed, not UTF-8, so the digest of a Chinese password depends on its GBK
    // encoding. The hex text is upper-cased.
    return QString::fromLatin1(QCryptographicHash::hash(toGbk(typed), QCryptographicHash::Md5).toHex().toUpper());
}

bool passwordMatches(const QString &storedDigest, const QString &typed)
{
    const QString stored = storedDigest.trimmed();
    if (stored.isEmpty() || typed.isEmpty())
        return false;
    // The stored digest is trimmed and compared case-insensitively, so a lower-case or
    // blank-padded stored value still matches.
    return stored.compare(passwordDigest(typed), Qt::CaseInsensitive) == 0;
}

} // namespace lanvira
