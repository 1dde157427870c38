// Clearing data: the business data (bills, logs, take-away ...), the base data (tables,
// goods, members ...) and the data initialisation by groups with all or only older business
// data. Each asks for the clear password (清空营业数据密码 of Admin) and the administrator
// role, makes a backup first, runs in one transaction and writes its log row after.
#pragma once

#include "common/maintenance.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace lanvira {

class Db;
class Clock;

inline const QString kClearPasswordWrong = QStringLiteral("清空密码错误！");

struct ClearRequest {
    QString operatorName;
    QString role;
    QString password;     // as typed
    QString backupFolder; // where the copy made first goes
};

// True when the typed password is the clear password.
bool clearPasswordMatches(Db &db, const QString &typed);

// Unconfirmed: the checks and the question; confirmed: the backup, then the clearing.
AdminOutcome clearBusinessData(Db &db, const Clock &clock, const ClearRequest &request, bool confirmed);
AdminOutcome clearBaseData(Db &db, const Clock &clock, const ClearRequest &request, bool confirmed);

// The twelve groups of the data initialisation, in the order shown.
QStringList initialisationGroups();

struct InitialisationRequest {
    QStringList groups;
    enum class Business { None, All, Before } business = Business::None;
    QDate before; // Before: rows dated up to this day at 00:00:00
};

// Open bills (and their lines, times and reminders), pending take-away slips and the tables'
// states survive a partial clearing; the lines, times and reminders of a deleted bill go
// with it. Clearing every business row sets every table idle with its lamp off.
AdminOutcome initialiseData(Db &db, const Clock &clock, const ClearRequest &request,
                            const InitialisationRequest &what, bool confirmed);

} // namespace lanvira
