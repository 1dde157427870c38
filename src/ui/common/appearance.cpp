// Application fonts.
#include "common/appearance.h"

#include <QApplication>
#include <QFont>

namespace lanvira::ui {

void applyHallFonts(QApplication &app)
{
    QFont font = app.font();
    // Noto CJK on Linux, YaHei/SimSun on Windows; the first one installed is used.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    app.setFont(font);
}

} // namespace lanvira::ui
