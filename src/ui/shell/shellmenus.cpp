// Where the main window's toolbar buttons stand.
#include "shell/shellmenus.h"

#include "common/gbk.h"

namespace lanvira::ui {

QList<ToolbarSlot> toolbarSlots(const QStringList &names)
{
    QList<ToolbarSlot> out;
    int left = 4;
    for (const QString &name : names) {
        const int width = 25 * ((gbkWidth(name) + 1) / 2);
        out << ToolbarSlot{left, width};
        left += width;
    }
    return out;
}

} // namespace lanvira::ui
