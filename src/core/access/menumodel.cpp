// Building the main window's menus from the menu tables and the role's rights.
#include "access/menumodel.h"

#include "common/permissions.h"
#include "data/db.h"

#include <QSet>
#include <algorithm>

namespace lanvira {

// Walks the categories in their order and each one's commands in theirs. Toolbar entries are not
// added again, because each one was already taken into its category.
QStringList ShellMenus::commandNames() const
{
    QStringList out;
    for (const ShellCategory &c : categories)
        for (const ShellCommand &m : c.commands)
            out << m.name;
    return out;
}

ShellMenus buildShellMenus(const QList<MenuClassRow> &classes, const QList<MenuCommandRow> &commands,
                           const RoleRights &rights, const QString &shortcutList)
{
    // Classes sort by order alone, so equal orders keep the order the rows came in. Commands sort
    // by order and then by id.
    QList<MenuClassRow> ordered = classes;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MenuClassRow &a, const MenuClassRow &b) { return a.order < b.order; });
    QList<MenuCommandRow> sortedCommands = commands;
    std::stable_sort(sortedCommands.begin(), sortedCommands.end(), [](const MenuCommandRow &a, const MenuCommandRow &b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });

    ShellMenus menus;
    QSet<QString> seen;
    for (const MenuClassRow &cls : ordered) {
        // The rights are checked against the trimmed name. The untrimmed name is what the category
        // keeps and what repeats are spotted by.
        if (seen.contains(cls.name) || !rights.menuClasses.contains(cls.name.trimmed()))
            continue;
        seen.insert(cls.name);
        // A class name listed twice stands for the row with the highest order.
        int classId = cls.id;
        // The scan keeps the last match in sorted order. Example: rows 报表 (id 3, order 1) and 报表
        // (id 7, order 5) give classId 7, so commands filed under id 3 are not offered.
        for (const MenuClassRow &other : ordered)
            if (other.name == cls.name)
                classId = other.id;
        ShellCategory category;
        category.name = cls.name;
        // The position counts only the categories taken, so classes A, B (denied) and C get
        // positions 0 and 1.
        category.position = int(menus.categories.size());
        for (const MenuCommandRow &m : sortedCommands) {
            if (m.classId != classId || !rights.allowsCommand(m.name))
                continue;
            const ShellCommand command{m.name, m.imageIndex, m.type, m.link.trimmed()};
            category.commands << command;
            if (grantsItem(shortcutList, m.name))
                menus.toolbar << command;
        }
        // A class is kept even when the role holds none of its commands, which gives an empty
        // category.
        menus.categories << category;
    }
    return menus;
}

ShellMenus readShellMenus(Db &db, const RoleRights &rights, const QString &operatorName)
{
    QList<MenuClassRow> classes;
    Query c = db.exec(QStringLiteral("SELECT SMC_ID, SMC_Name, smc_order FROM SysMenuClass ORDER BY smc_order, SMC_ID"));
    while (c.next())
        classes << MenuClassRow{c.integer(0), c.text(1), c.integer(2)};
    QList<MenuCommandRow> commands;
    Query m = db.exec(QStringLiteral("SELECT sm_id, SM_Name, SM_FatherID, SM_Order, SM_ImageIndex, SM_Type, SM_Link "
                                     "FROM SysMenu ORDER BY SM_FatherID, SM_Order, sm_id"));
    while (m.next())
        commands << MenuCommandRow{m.integer(0), m.text(1), m.integer(2), m.integer(3),
                                   m.integer(4), m.integer(5), m.text(6).trimmed()};
    const QString shortcuts =
        db.scalar(QStringLiteral("SELECT su_shortMenu FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toString();
    return buildShellMenus(classes, commands, rights, shortcuts);
}

} // namespace lanvira
