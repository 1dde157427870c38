// Pictures of the menu commands and categories: a coloured tile with the first character of
// the name, the colour chosen by the picture number (SM_ImageIndex).
#pragma once

#include <QIcon>
#include <QString>

namespace lanvira::ui {

QIcon commandIcon(const QString &name, int pictureNumber);

} // namespace lanvira::ui
