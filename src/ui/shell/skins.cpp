// The looks: one style sheet shape, filled with each look's colours.
#include "shell/skins.h"

#include <QApplication>

namespace lanvira::ui {
namespace {

// One look, as a row of kLooks: each colour is a CSS colour string that sheetOf puts in place of
// the matching %placeholder, and name is UTF-8 text read by skinNames.
struct Look {
    const char *name;
    const char *window;     // window and panel background
    const char *panel;      // left panel and toolbar
    const char *accent;     // captions, selected rows, category titles
    const char *accentText; // text on the accent colour
    const char *text;       // ordinary text
    const char *base;       // lists and edit boxes
    const char *alternate;  // every other row of a list
    const char *led;        // the clock's digits
};

// A look's position in this array is the number stored as Skin, and index 0 is the fallback for
// any bad number. Appending a look keeps the meaning of the numbers already stored, while
// inserting or reordering changes it.
const Look kLooks[] = {
    {"经典蓝", "#eef3f9", "#dde8f4", "#2f6db5", "#ffffff", "#1d2630", "#ffffff", "#f3f7fc", "#1c9c3a"},
    {"台呢绿", "#eef5ef", "#d9eadc", "#23734a", "#ffffff", "#1b2a20", "#ffffff", "#f1f8f2", "#0c7a34"},
    {"夜场深色", "#262b33", "#1d2128", "#c79a2e", "#1d2128", "#e6e8eb", "#2d333c", "#333a44", "#ffcc33"},
    {"暖木色", "#f6f0e7", "#ead9c2", "#8a5a2b", "#ffffff", "#2e2218", "#fffdf9", "#faf4ea", "#b5481f"},
};

QString sheetOf(const Look &l)
{
    // The placeholders are %word markers that the replace calls below fill by plain text
    // substitution. They are not QString::arg markers, so a CSS value with a literal % would be
    // treated the same way.
    QString s = QStringLiteral(R"(
QMainWindow, QDialog { background: %window; color: %text; }
QWidget { color: %text; }
QMenuBar { background: %panel; border-bottom: 1px solid %accent; }
QMenuBar::item { padding: 4px 12px; background: transparent; }
QMenuBar::item:selected { background: %accent; color: %accentText; }
QMenu { background: %base; border: 1px solid %accent; }
QMenu::item { padding: 4px 24px 4px 24px; }
QMenu::item:selected { background: %accent; color: %accentText; }
QMenu::item:disabled { color: #8a8f96; }
QMenu::separator { height: 1px; background: %panel; margin: 3px 6px; }
#bsSkinPanel1 { background: %panel; border-right: 1px solid %accent; }
#TB { background: %panel; border-bottom: 1px solid %accent; }
#MB QWidget { background: %panel; }
#TB QToolButton, #MB QToolButton { background: transparent; border: 1px solid transparent; border-radius: 4px; padding: 2px; }
#TB QToolButton:hover, #MB QToolButton:hover { background: %base; border-color: %accent; }
#TB QToolButton:disabled, #MB QToolButton:disabled { color: #8a8f96; }
#MB::tab { background: %accent; color: %accentText; border-radius: 3px; padding-left: 6px; font-weight: bold; }
#MB::tab:selected { font-weight: bold; }
#BoardCaption, #ConsumptionCaption { background: %accent; color: %accentText; font-weight: bold; padding: 4px 8px; }
QTreeView, QListView, QTableView, QPlainTextEdit, QLineEdit, QComboBox { background: %base; alternate-background-color: %alternate; color: %text; selection-background-color: %accent; selection-color: %accentText; }
QHeaderView::section { background: %panel; color: %text; padding: 3px 4px; border: none; border-right: 1px solid %window; border-bottom: 1px solid %accent; }
QStatusBar { background: %panel; border-top: 1px solid %accent; }
QStatusBar QLabel { padding: 0 4px; }
QStatusBar QLabel[panel="caption"] { color: %accent; font-weight: bold; }
QPushButton { background: %base; border: 1px solid %accent; border-radius: 4px; padding: 4px 14px; }
QPushButton:hover { background: %panel; }
QPushButton:pressed { background: %accent; color: %accentText; }
QLCDNumber#RLED { background: #111417; color: %led; border: 1px solid %accent; border-radius: 4px; }
QGroupBox { border: 1px solid %accent; border-radius: 4px; margin-top: 12px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %accent; }
)");
    s.replace(QStringLiteral("%window"), QLatin1String(l.window));
    s.replace(QStringLiteral("%panel"), QLatin1String(l.panel));
    // %accentText has to be replaced before %accent. In the other order, "%accentText" would first
    // turn into the accent colour followed by "Text", for example "#2f6db5Text", and the text
    // colour would be lost.
    s.replace(QStringLiteral("%accentText"), QLatin1String(l.accentText));
    s.replace(QStringLiteral("%accent"), QLatin1String(l.accent));
    s.replace(QStringLiteral("%text"), QLatin1String(l.text));
    s.replace(QStringLiteral("%base"), QLatin1String(l.base));
    s.replace(QStringLiteral("%alternate"), QLatin1String(l.alternate));
    s.replace(QStringLiteral("%led"), QLatin1String(l.led));
    return s;
}

} // namespace

int skinCount()
{
    // The element count of kLooks, which is 4 here; every range check and wrap-round depends on
    // it.
    return int(std::size(kLooks));
}

QStringList skinNames()
{
    QStringList out;
    // The names come out in table order, so a name's position in the list is the index that
    // skinStyleSheet and storeSkin expect.
    for (const Look &l : kLooks)
        out << QString::fromUtf8(l.name);
    return out;
}

int skinIndexFrom(const QString &stored)
{
    bool ok = false;
    // The text is trimmed before parsing, so " 2 " gives 2. "abc", "-1" or "7" (with 4 looks) fail
    // the checks and give 0.
    const int index = stored.trimmed().toInt(&ok);
    return ok && index >= 0 && index < skinCount() ? index : 0;
}

int nextSkin(int index)
{
    // Steps forward and wraps round. With 4 looks, 1 gives 2 and 3 gives 0; any negative index
    // also gives 0.
    return index + 1 >= skinCount() || index < 0 ? 0 : index + 1;
}

QString skinStyleSheet(int index)
{
    // The index goes through skinIndexFrom, so an out-of-range value such as 9 or -1 selects look
    // 0 and never reads past the end of kLooks.
    return sheetOf(kLooks[skinIndexFrom(QString::number(index))]);
}

void applySkin(QApplication &app, int index)
{
    // The sheet is set on the application rather than on one window, so dialogs created later pick
    // it up too.
    app.setStyleSheet(skinStyleSheet(index));
}

} // namespace lanvira::ui
