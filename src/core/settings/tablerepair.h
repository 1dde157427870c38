// The emergency repair of a table whose state disagrees with its newest bill: an idle table
// with an open bill, a busy table whose bill is settled, a table in use with its lamp off.
// The administrator's authorisation password (su_pmspass of Admin) is asked.
#pragma once

#include "common/maintenance.h"

#include <QList>
#include <QString>

namespace lanvira {

class Db;
class Clock;

inline const QString kAdminPasswordWrong = QStringLiteral("权限密码错误！");

struct SuspectTable {
    QString name;
    int state = 0;      // T_CurrentState
    int lamp = 0;       // T_LightState
    QString playId;     // the newest bill
    int playState = 0;  // its P_State
};

QList<SuspectTable> suspectTables(Db &db);

// Sets the table in use when its newest bill is open, idle otherwise; one log row.
AdminOutcome repairTableState(Db &db, const Clock &clock, const QString &table, const QString &operatorName,
                              const QString &adminPassword);

} // namespace lanvira
