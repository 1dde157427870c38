// Writing the video shortcut.
#include "desktopentry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace videolink {

// Doubles every % first, so it can never be read as a field code; only then does it decide on
// quotes, so a lone % needs none. An empty argument is always quoted as "" so it still counts as
// one argument. Example: /srv/videos is returned as it is, while /home/a b has a space and becomes
// "/home/a b".
QString quoteExecArgument(const QString &argument)
{
    // Characters that make an argument need quotes; inside quotes ", `, $ and \ take a
    // backslash. A field code's % is doubled in any case.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = text.isEmpty();
    for (QChar c : text)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Used on top of the Exec quoting, so a backslash added there is doubled again. Example: the
// folder a"b is quoted as "a\"b", and the Exec value then holds "a\\"b".
QString escapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The Exec line is quoted first and escaped second, because a reader undoes the string escape
// before it splits the Exec line into arguments. Path is a plain string key, so it is only
// escaped. Example: /srv/my videos gives Exec=xdg-open "/srv/my videos".
QString desktopEntryText(const QString &folder)
{
    const QString exec = QStringLiteral("xdg-open ") + quoteExecArgument(folder);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.0\n");
    text += QStringLiteral("Name=操作视频\n");
    text += QStringLiteral("Comment=我的程序的描述\n");
    text += QStringLiteral("Exec=") + escapeStringValue(exec) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeStringValue(folder) + QLatin1Char('\n');
    text += QStringLiteral("Icon=folder-videos\n");
    text += QStringLiteral("Terminal=false\n");
    return text;
}

QString writeShortcut(const QString &desktopFolder, const QString &folder, QString *error)
{
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the write.
    if (!QDir().mkpath(desktopFolder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(desktopFolder);
        return {};
    }
    const QString path = QDir(desktopFolder).filePath(kShortcutFileName);
    // QSaveFile writes to a temporary file and renames it over the target on commit, so an earlier
    // shortcut is replaced whole or left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    file.write(desktopEntryText(folder).toUtf8());
    // The mode is set on the temporary file, so the entry appears executable at once.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    // The mode is rwx for the owner and r-x for group and others. When setPermissions fails,
    // commit is not reached, and the temporary file is discarded with the QSaveFile.
    if (!file.setPermissions(mode) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return path;
}

QString userDesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace videolink
