// The emergency statement of the parameter window ("处理数据库"): one statement typed by the
// administrator, for repairs no window offers. It is off unless the installation switches it
// on (SysSet.ini, [Sysset] EmergencySql=1, a file only the station's owner can write); when on
// it needs the administrator role and the administrator's authorisation password, runs in
// one transaction, reports the rows it touched and logs the whole statement.
#pragma once

#include "common/maintenance.h"

#include <QString>

namespace lanvira {

class Clock;
class DataFolder;
class Db;

struct EmergencySqlRequest {
    QString statement;
    QString operatorName;
    QString role;               // the operator's role
    QString authoriser;         // the administrator account whose authorisation password is typed
    QString authoriserPassword;
};

struct EmergencySqlOutcome {
    AdminOutcome outcome;
    int affectedRows = 0;
};

bool emergencySqlEnabled(const DataFolder &folder);

EmergencySqlOutcome runEmergencySql(Db &db, const Clock &clock, const DataFolder &folder,
                                    const EmergencySqlRequest &request);

} // namespace lanvira
