// What the running-table commands share: the table and the operator named on the command
// line, looked up once (an unknown one is bad usage), and the clock of --at.
#pragma once

#include "cli.h"

#include "common/clock.h"
#include "data/db.h"

#include <optional>

namespace lanvira::cli {

struct TableOperator {
    QString table;
    QString operatorName;
    QString role;
    QString permittedItems; // SR_PMS1 of the role
};

// Adds --table, --operator (default Admin) and --at.
inline void addTableOperatorOptions(QCommandLineParser &parser, const QString &atHelp)
{
    parser.addOption({QStringLiteral("table"), QStringLiteral("Table name (T_Name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator (default Admin)."), QStringLiteral("NAME"),
                      QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), atHelp, QStringLiteral("yyyy-MM-dd HH:mm:ss")});
}

// The table and the operator, both known; prints why not and returns nothing otherwise.
// Throws DbError.
inline std::optional<TableOperator> lookUpTableOperator(Db &db, const QCommandLineParser &parser)
{
    TableOperator t;
    t.table = parser.value(QStringLiteral("table"));
    t.operatorName = parser.value(QStringLiteral("operator"));
    if (db.scalar(QStringLiteral("SELECT count(*) FROM TableInf WHERE T_Name = :v1"), {t.table}).toInt() == 0) {
        printError(QStringLiteral("no table named %1").arg(t.table));
        return std::nullopt;
    }
    t.role = db.scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {t.operatorName}).toString();
    if (t.role.isEmpty()) {
        printError(QStringLiteral("no operator named %1").arg(t.operatorName));
        return std::nullopt;
    }
    t.permittedItems =
        db.scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = :v1"), {t.role}).toString();
    return t;
}

// The clock of the command: fixed at --at when given, else the system's.
class CommandClock final : public Clock {
public:
    explicit CommandClock(const QDateTime &at) : at_(at) {}
    QDateTime now() const override { return at_.isValid() ? at_ : QDateTime::currentDateTime(); }

private:
    QDateTime at_;
};

} // namespace lanvira::cli
