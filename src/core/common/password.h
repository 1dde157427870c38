// Password digests: upper-case hexadecimal MD5 of the GBK bytes of the typed text, the form
// stored for operators, authorisers, member cards and the clear-data password.
#pragma once

#include <QString>

namespace lanvira {

QString passwordDigest(const QString &typed);

// True when `typed` matches the stored digest. An empty stored digest never matches
// (an account without a password cannot be used), nor does an empty typed password.
bool passwordMatches(const QString &storedDigest, const QString &typed);

} // namespace lanvira
