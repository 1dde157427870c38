// Table classes: their icon, the consumption classes their tables may consume, the rename
// that carries tables, modes and charge rules along, and the skeleton tariff of a class
// typed for the first time in the table editor.
#pragma once

#include "venue/venueoutcome.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Icons of the table board (TC_ImageName holds the index as text).
QStringList tableClassIconNames(); // 茶室, 台球, 保龄球, 麻将, 乒乓球, 网球
inline constexpr int kDefaultTableClassIcon = 1;

struct TableClassRow {
    QString name;     // TC_Name
    int icon = 0;     // TC_ImageName
    QString memo;     // TC_Memo
    int changeMinutes = 0, minMinutes = 0, maxMinutes = 0; // always 0, shown for completeness
    QStringList consumptionClasses; // TableClassConsumerInf rows
};

std::vector<TableClassRow> tableClasses(Db &db);
QStringList tableClassNames(Db &db);
// The consumption classes a class editor may tick: every ConsumerClass that is not the
// base-fee class, in display order.
QStringList tickableConsumptionClasses(Db &db);

struct TableClassRequest {
    QString loadedName; // the class being modified; empty when adding
    QString name;
    int icon = kDefaultTableClassIcon;
    QString memo;
    QStringList consumptionClasses; // ticked
    bool confirmed = false;         // "此桌台类别已经存在,您是否要覆盖？" answered yes
    QString operatorName;
};

// Adds a class, or modifies one in place (renaming rewrites the class name in its tables,
// consumption modes, charge rules and open play records). One transaction.
VenueOutcome saveTableClass(Db &db, const Clock &clock, const TableClassRequest &request);

// Deletes a class no table uses, with its consumption-class rows.
VenueOutcome deleteTableClass(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                              bool confirmed);

// The table editor's side of a class: when `name` is not a class yet, creates it with the
// icon, its three default consumption classes and, unless the items exist already, the
// items name+"包场费" (60 per time) and name+"台费" (60 per 60 minutes, billed in whole
// hours) in the modes "包场收费" and "计时收费". Returns true when it created the class. Runs in
// the caller's transaction.
bool ensureTableClass(Db &db, const QString &name, int icon);

// Names of the skeleton items and modes.
QString packageFeeItemName(const QString &tableClass); // class + "包场费"
QString tableFeeItemName(const QString &tableClass);   // class + "台费"
inline const QString kPackageMode = QStringLiteral("包场收费");
inline const QString kTimedMode = QStringLiteral("计时收费");

} // namespace lanvira
