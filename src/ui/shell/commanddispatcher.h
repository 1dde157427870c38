// The one handler behind every menu item, category button and toolbar button: a command
// name runs the built-in command of that name. A menu link (SM_Link) may only name a
// built-in command or a help file in the program folder: a link never runs a program or
// loads a library named by a database row.
#pragma once

#include "shell/shellmenus.h"

#include <QHash>
#include <QString>
#include <functional>

namespace lanvira::ui {

enum class LinkKind { None, BuiltIn, HelpFile };

struct LinkTarget {
    LinkKind kind = LinkKind::None;
    QString value; // the command name, or the help file's path
};

// What a link text leads to. `isBuiltIn` tells the program's own command names; a help file
// is a bare ".chm" name that exists in `programDir`. Anything else — a path, a library, a
// program — leads nowhere.
LinkTarget resolveLink(const QString &link, const std::function<bool(const QString &)> &isBuiltIn,
                       const QString &programDir);

class CommandDispatcher {
public:
    explicit CommandDispatcher(QString programDir);

    // A built-in command; commands without one are shown but cannot be chosen.
    void add(const QString &name, std::function<void()> run);
    bool has(const QString &name) const { return commands_.contains(name); }

    // Whether choosing the menu command does something now.
    bool available(const ShellCommand &command) const;
    // Runs the command (by its name, or its link for a link command); false when nothing ran.
    bool dispatch(const ShellCommand &command);
    // Runs a link text (the "_pro" built-ins, the help file).
    bool runLink(const QString &link);

    // Opens a file with the desktop's handler; tests replace it.
    std::function<void(const QString &path)> openFile;

private:
    LinkTarget target(const QString &link) const;

    QString programDir_;
    QHash<QString, std::function<void()>> commands_;
};

} // namespace lanvira::ui
