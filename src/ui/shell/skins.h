// The looks of the program: a few Qt style sheets chosen by the number kept in SysSet.ini
// (Skin); "更换皮肤" steps to the next one and wraps round after the last.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace lanvira::ui {

int skinCount();
QStringList skinNames();
// The stored number as text; anything that is not the number of a look gives the first.
int skinIndexFrom(const QString &stored);
int nextSkin(int index);
QString skinStyleSheet(int index);
// Sets the look on the whole program (dialogs included).
void applySkin(QApplication &app, int index);

} // namespace lanvira::ui
