// Texts of a member card travel to the other branches inside records cut at "," and "|" and
// ended by "》": a member text holding one of them would forge or break such a record.
#pragma once

#include <QString>

namespace lanvira {

inline const QString kMemberTextForbidden = QStringLiteral(",|》");

// The refusal for a text holding a forbidden character; empty when the text is fine.
inline QString memberTextRefusal(const QString &text)
{
    for (const QChar c : kMemberTextForbidden)
        if (text.contains(c))
            return QStringLiteral("会员信息中不能含有“,”、“|”或“》”！");
    return QString();
}

} // namespace lanvira
