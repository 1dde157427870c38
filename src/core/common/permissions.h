// Comma-separated permission lists (role menus, role items, authorisation scopes):
// one place that decides whether a list grants an item.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

// Splits at commas, trims blanks around items, drops empty items.
QStringList permissionItems(const QString &list);

// Whole-item match: "桌台设置删除" is not granted by a list holding "桌台设置删除需密码".
bool grantsItem(const QString &list, const QString &item);

// Joins items the way the role editor stores them: every item followed by a comma.
QString joinPermissionItems(const QStringList &items);

} // namespace lanvira
