// Permission list matching.
#include "common/permissions.h"

namespace lanvira {

QStringList permissionItems(const QString &list)
{
    QStringList out;
    const QStringList parts = list.split(QLatin1Char(','));
    for (const QString &p : parts) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Trims the wanted item and compares it against whole, trimmed list items; an empty item is never
// granted.
bool grantsItem(const QString &list, const QString &item)
{
    const QString wanted = item.trimmed();
    if (wanted.isEmpty())
        return false;
    return permissionItems(list).contains(wanted);
}

QString joinPermissionItems(const QStringList &items)
{
    QString out;
    for (const QString &i : items)
        out += i.trimmed() + QLatin1Char(',');
    return out;
}

} // namespace lanvira
