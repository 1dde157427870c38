// The view options of the main window kept in SysSet.ini (section SysSet): picture size,
// list or icons, the bar's pending-issue list, and the look.
#pragma once

#include "tables/tableboard.h"

#include <QString>

namespace lanvira::ui {

struct ViewOptions {
    bool largeIcons = false;               // LargeIco "1"
    BoardLayout layout = BoardLayout::List; // IsList "1" list, "0" icons from the top, else from the left
    bool showBar = false;                  // ShowBar "1"
    int skin = 0;                          // Skin
};

ViewOptions readViewOptions(const QString &sysSetIni);
void storeLargeIcons(const QString &sysSetIni, bool large);
void storeLayout(const QString &sysSetIni, BoardLayout layout);
void storeShowBar(const QString &sysSetIni, bool show);
void storeSkin(const QString &sysSetIni, int skin);

} // namespace lanvira::ui
