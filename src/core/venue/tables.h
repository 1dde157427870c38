// Tables: number, name, class, light channel and waiter; adding, editing an idle table in
// place, and deleting a table (with its class when it was the last one).
#pragma once

#include "venue/tableclasses.h"
#include "venue/venueoutcome.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

inline constexpr int kFirstLampChannel = 1;
inline constexpr int kLastLampChannel = 60;

struct TableRow {
    QString number;     // T_No
    QString name;       // T_Name
    QString tableClass; // TC_Name
    int channel = 0;    // T_ControlIndex
    QString waiter;     // T_Waiter
    int state = 0;      // T_CurrentState
    int lamp = 0;       // T_LightState
    QString memo;       // T_Memo
};

// Tables ordered by number; an empty class (or "所有类别") lists all.
std::vector<TableRow> tableList(Db &db, const QString &tableClass = QString());
inline const QString kAllTableClasses = QStringLiteral("所有类别");
// The waiters a table can be given: Employee rows of the role 服务生.
QStringList waiterNames(Db &db);
// The icon of a class, for the table editor's icon box; -1 for a class not saved yet.
int tableClassIcon(Db &db, const QString &tableClass);

struct TableRequest {
    QString loadedName; // the table being modified; empty when adding
    QString number;
    QString name;
    QString tableClass; // a new name creates the class with its skeleton tariff
    int icon = kDefaultTableClassIcon; // for a class created here
    int channel = 0;
    QString waiter;
    QString memo;
    bool confirmed = false; // "此桌台信息已经存在，是否要修改此桌台信息？" answered yes
    QString operatorName;
};

// The list window's check before the editor opens in modify mode: only an idle table may be
// edited.
VenueOutcome checkTableEditable(Db &db, const QString &name);

// Adds a table, or edits an idle one in place (state, lamp and last-opener columns stay).
// Number, name and channel held by another table are refused. One transaction.
VenueOutcome saveTable(Db &db, const Clock &clock, const TableRequest &request);

// Deletes a table without an unsettled bill; the last table of a class takes the class along.
VenueOutcome deleteTable(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                         bool confirmed);

} // namespace lanvira
