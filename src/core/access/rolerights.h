// A role's menu rights and the shift lookup used at login and handover.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

class Db;
class Clock;

struct RoleRights {
    bool exists = false;
    QStringList menuClasses; // SR_PMS0
    QStringList commands;    // SR_PMS1
    bool allowsCommand(const QString &command) const { return commands.contains(command.trimmed()); }
};

// Splits the role's SR_PMS0 and SR_PMS1 at commas; nothing when the role does not exist.
RoleRights roleMenuRights(Db &db, const QString &role);

// The open shift (CR_Jbsj empty) of the operator or at the station: [start date, start
// time, current time]; without one: [today, current time].
QStringList shiftTimes(Db &db, const Clock &clock, const QString &operatorName, const QString &station);

// Distinct plan names (DS_Name) with rows for the table class and member class
// (an empty member class means "无"), sorted.
QStringList discountPlanNames(Db &db, const QString &tableClass, const QString &memberClass);

} // namespace lanvira
