// The system log and the member change log: every business operation writes one SysLog
// row, every movement of card money or points one Memberchange_Log row.
#pragma once

#include <QString>

namespace lanvira {

class Db;
class Clock;

// Inserts one SysLog row stamped with the clock's time.
void writeSysLog(Db &db, const Clock &clock, const QString &operatorName, const QString &type);

struct MemberChange {
    QString type;          // ML_Type: the operation
    double balanceBefore = 0;
    double pointsBefore = 0;
    double amountChange = 0;
    double pointsChange = 0;
    QString reference;     // ML_DoID: bill or receipt number
    QString memo;
    QString card;          // empty is stored as "0"
    QString operatorName;
};

void writeMemberChangeLog(Db &db, const Clock &clock, const MemberChange &change);

// Log types (first word of SysLog.log_type) the log viewer filters on.
namespace logtype {
inline const QString Login = QStringLiteral("登录");
inline const QString Exit = QStringLiteral("退出");
inline const QString Exception = QStringLiteral("异常");
inline const QString Authorise = QStringLiteral("授权");
} // namespace logtype

} // namespace lanvira
