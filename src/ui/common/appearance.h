// The look and language every window shares: fonts that carry Chinese text on every
// platform, and Qt's own dialogs (file, print, buttons) in Chinese.
#pragma once

#include <QString>

class QApplication;
class QCoreApplication;

namespace lanvira::ui {

// Sets the application font to a family list led by CJK faces, keeping the point size.
void applyHallFonts(QApplication &app);

// Loads Qt's simplified-Chinese translations (qtbase_zh_CN and what it pulls in) from Qt's
// translations folder, or from "translations" beside the program where it ships its own.
// Returns the folder they came from; empty when none was found (Qt then speaks English).
QString installQtTranslations(QCoreApplication &app);

} // namespace lanvira::ui
