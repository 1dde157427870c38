// Roles the program knows by name: login, guards and layouts key on them.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira::role {

inline const QString Cashier = QStringLiteral("收银员");
inline const QString Storekeeper = QStringLiteral("库管");
inline const QString Waiter = QStringLiteral("服务员");
inline const QString Administrator = QStringLiteral("系统管理员");

inline QStringList builtIn()
{
    return {Cashier, Storekeeper, Waiter, Administrator};
}

// The administrator account every installation starts with.
inline const QString AdminAccount = QStringLiteral("Admin");

} // namespace lanvira::role
