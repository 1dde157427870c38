// What the main window offers an operator: the categories (left panel and main menu) and
// the shortcut toolbar, built from the menu tables, the role's rights and the operator's
// shortcuts.
#pragma once

#include "access/rolerights.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

class Db;

// SysMenuClass and SysMenu rows as the menus need them.
struct MenuClassRow {
    int id = 0;
    QString name;
    int order = 0;
};

struct MenuCommandRow {
    int id = 0;
    QString name;
    int classId = 0;
    int order = 0;
    int imageIndex = 0;
    int type = 0;  // SM_Type
    QString link;  // SM_Link, trimmed
};

struct ShellCommand {
    QString name;
    int imageIndex = 0;
    int type = 0;
    QString link;
    bool operator==(const ShellCommand &) const = default;
};

struct ShellCategory {
    QString name;
    int position = 0; // picture number of its main-menu item
    QList<ShellCommand> commands;
};

struct ShellMenus {
    QList<ShellCategory> categories;
    QList<ShellCommand> toolbar;
    QStringList commandNames() const; // every command offered, in menu order
};

// Classes in their order, taken when the role holds the class name as a whole item; in each,
// the commands in their order that the role holds as whole items. A command also goes on
// the toolbar when the operator's shortcut list names it — never when the role lacks it.
ShellMenus buildShellMenus(const QList<MenuClassRow> &classes, const QList<MenuCommandRow> &commands,
                           const RoleRights &rights, const QString &shortcutList);

// Reads the menu tables and the operator's shortcuts (su_shortMenu) and builds the menus.
ShellMenus readShellMenus(Db &db, const RoleRights &rights, const QString &operatorName);

} // namespace lanvira
