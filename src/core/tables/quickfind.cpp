// Quick find.
#include "tables/quickfind.h"

#include "common/gbk.h"

namespace lanvira {

int quickFindTable(const QStringList &tableNames, const QString &typed)
{
    // Whitespace-only input counts as nothing typed, and both sides are upper-cased, so typing dt
    // matches an abbreviation DT1.
    const QString wanted = typed.trimmed().toUpper();
    if (wanted.isEmpty())
        return -1;
    // The first containing match in list order wins, and later tables are not looked at.
    for (int i = 0; i < tableNames.size(); ++i)
        if (shortNameOf(tableNames.at(i)).toUpper().contains(wanted))
            return i;
    return -1;
}

} // namespace lanvira
