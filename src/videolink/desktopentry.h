// The desktop shortcut to the folder of the operating videos, as an XDG desktop entry.
#pragma once

#include <QString>

namespace videolink {

inline const QString kShortcutFileName = QStringLiteral("操作视频.desktop");

// One argument of an Exec line, quoted by the desktop-entry rules when it needs it.
QString quoteExecArgument(const QString &argument);
// A value escaped for a string key (backslash, newline, tab, carriage return).
QString escapeStringValue(const QString &value);

// The text of the entry that opens `folder` with the default file manager.
QString desktopEntryText(const QString &folder);

// Writes the entry into `desktopFolder` (created when missing) atomically and executable,
// replacing an earlier one. Returns the file written, or an empty string and `error`.
QString writeShortcut(const QString &desktopFolder, const QString &folder, QString *error = nullptr);

// The user's desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop).
QString userDesktopFolder();

} // namespace videolink
