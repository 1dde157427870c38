// Maintenance of roles and operators: the role and scope texts built from ticks and read
// back, and the save, rename and delete operations with their messages.
#pragma once

#include "common/maintenance.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

class Db;
class Clock;

// The eleven special items, in the order the editors show them (roles add "需密码").
QStringList specialAuthorisationItems();
// The three actions a command can demand or grant: 添加, 修改, 删除.
QStringList commandActions();

struct MenuCommand {
    QString name;       // SM_Name
    QString menuClass;  // SMC_Name of its SM_FatherID
    bool shortcutByDefault = false;
};
// Every SysMenu command in table order (SM_FatherID, SM_Order, sm_id).
QList<MenuCommand> menuCommands(Db &db);

// What a role editor has ticked.
struct RoleTicks {
    QStringList commands;                     // top nodes
    QMap<QString, QStringList> passwordFor;   // command -> actions (添加/修改/删除) that need a password
    QStringList specialItems;                 // without the 需密码 suffix
    bool operator==(const RoleTicks &o) const = default;
};

struct RoleTexts {
    QString menuClasses; // SR_PMS0
    QString commands;    // SR_PMS1
    QString items;       // SR_PMSItem
};

RoleTexts buildRoleTexts(const RoleTicks &ticks, const QList<MenuCommand> &catalogue);
RoleTicks parseRoleTexts(const RoleTexts &texts, const QList<MenuCommand> &catalogue);

// What an operator editor has ticked: what he may authorise, and his shortcuts.
struct ScopeTicks {
    QStringList specialItems;               // without 需密码
    QMap<QString, QStringList> actionsFor;  // command -> 添加/修改/删除 he may authorise
    bool operator==(const ScopeTicks &o) const = default;
};
QString buildAuthorisationScope(const ScopeTicks &ticks, const QList<MenuCommand> &catalogue);
ScopeTicks parseAuthorisationScope(const QString &scope, const QList<MenuCommand> &catalogue);


struct RoleSaveRequest {
    QString loadedName; // empty in add mode: the role being modified otherwise
    QString name;
    QString memo;
    RoleTicks ticks;
    bool confirmed = false; // the modify question was answered yes
    QString operatorName;   // who saves, for the log
};

AdminOutcome saveRole(Db &db, const Clock &clock, const RoleSaveRequest &request);
AdminOutcome deleteRole(Db &db, const Clock &clock, const QString &role, const QString &operatorName,
                        bool confirmed);

struct OperatorRequest {
    QString number;   // SU_ID (read-only when modifying)
    QString account;  // SU_Name
    std::optional<QString> password;      // modify: nullopt keeps the stored digest
    QString role;
    std::optional<QString> authPassword;  // modify: nullopt keeps; empty stores empty (never authorises)
    QString scope;     // su_pms, built with buildAuthorisationScope
    QString shortcuts; // su_shortMenu, comma-joined
    bool disabled = false;
    bool confirmed = false; // add: the "already exists, modify?" question was answered yes
    QString operatorName;   // who saves (the logged-in operator): the log, and he cannot disable himself
};

AdminOutcome addOperator(Db &db, const Clock &clock, const OperatorRequest &request);
AdminOutcome modifyOperator(Db &db, const Clock &clock, const OperatorRequest &request);
// `loggedIn` is the operator of the session: he cannot delete himself.
AdminOutcome deleteOperator(Db &db, const Clock &clock, const QString &account, const QString &loggedIn,
                            bool confirmed);

// The rows of the role list: name, SR_PMS0, SR_PMS1, SR_PMSItem, memo.
struct RoleRow {
    QString name;
    RoleTexts texts;
    QString memo;
};
QList<RoleRow> roleRows(Db &db);
QStringList roleNames(Db &db);

// The rows of the operator list, newest number first (or of one role).
struct OperatorRow {
    QString number;
    QString account;
    QString role;
    QString scope;
    QString shortcuts;
    bool disabled = false;
};
QList<OperatorRow> operatorRows(Db &db, const QString &role = QString());
std::optional<OperatorRow> operatorRow(Db &db, const QString &number);

// The ticks a new operator of the role starts with: the scope and shortcuts of the role's
// operator with the newest number; when the role has none, no authorisation and the
// shortcuts the menu table marks (account empty).
struct OperatorPreset {
    QString account;
    QString scope;
    QString shortcuts;
};
OperatorPreset presetForRole(Db &db, const QString &role);

} // namespace lanvira
