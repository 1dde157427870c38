// Where the main window's toolbar buttons stand; the menu model itself is access/menumodel.h.
#pragma once

#include "access/menumodel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira::ui {

// Toolbar buttons: 25 pixels for every two GBK bytes of the name (one Chinese character),
// side by side from 4 pixels in.
struct ToolbarSlot {
    int left = 0;
    int width = 0;
};
QList<ToolbarSlot> toolbarSlots(const QStringList &names);
inline constexpr int kToolbarHeight = 80;

} // namespace lanvira::ui
