// Finding a table on the board by its abbreviation ("快速查找桌台").
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

// The first of `tableNames` whose abbreviation (the short-name rule of the goods catalogue:
// 大厅1 -> DT1) contains `typed`, letters compared in upper case; -1 when none or nothing typed.
int quickFindTable(const QStringList &tableNames, const QString &typed);

} // namespace lanvira
