// The look every window shares: fonts that carry Chinese text on every platform.
#pragma once

class QApplication;

namespace lanvira::ui {

// Sets the application font to a family list led by CJK faces, keeping the point size.
void applyHallFonts(QApplication &app);

} // namespace lanvira::ui
