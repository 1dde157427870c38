// One row of a list window as the core hands it out: the key of the record it shows and
// its values, typed, so that numbers, money and dates sort and export as what they are.
#pragma once

#include <QVariant>
#include <QVariantList>

namespace lanvira {

struct ListRow {
    QVariant key;        // handed to the editor and to delete; never read back from the shown text
    QVariantList values; // one per column: QString, int/qint64/double, QDate or QDateTime
};

} // namespace lanvira
