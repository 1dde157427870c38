// The start-up picture: the hall's name and the version from SysSet.ini, shown for two seconds.
#pragma once

#include <QPixmap>
#include <QString>

namespace lanvira::ui {

// "V " + Ver of section Sysset in SysSet.ini ("1.0" when absent).
QString versionText(const QString &sysSetIni);

// The splash picture, drawn here (a table, its cushions and balls) with the version text.
QPixmap splashPicture(const QString &versionText);

// Shows the splash for `milliseconds` while the event loop keeps it painted, then closes it.
void showSplash(const QString &versionText, int milliseconds = 2000);

} // namespace lanvira::ui
