// Command dispatch and menu links.
#include "shell/commanddispatcher.h"

#include "data/catalogue.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lanvira::ui {

LinkTarget resolveLink(const QString &link, const std::function<bool(const QString &)> &isBuiltIn,
                       const QString &programDir)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    // Older menu rows name the window's own commands with a "_pro" suffix.
    if (text.endsWith(QStringLiteral("_pro"), Qt::CaseInsensitive)) {
        const QString name = text.left(text.size() - 4);
        if (isBuiltIn(name))
            return {LinkKind::BuiltIn, name};
    }
    if (isBuiltIn(text))
        return {LinkKind::BuiltIn, text};
    // Only a help file standing in the program folder itself; no path, no other kind of file.
    if (text.endsWith(QStringLiteral(".chm"), Qt::CaseInsensitive) && !text.contains(QLatin1Char('/')) &&
        !text.contains(QLatin1Char('\\')) && !text.contains(QStringLiteral(".."))) {
        const QFileInfo file(QDir(programDir).filePath(text));
        if (file.isFile())
            return {LinkKind::HelpFile, file.absoluteFilePath()};
    }
    return {};
}

CommandDispatcher::CommandDispatcher(QString programDir)
    : openFile([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      programDir_(std::move(programDir))
{
}

void CommandDispatcher::add(const QString &name, std::function<void()> run)
{
    commands_.insert(name, std::move(run));
}

LinkTarget CommandDispatcher::target(const QString &link) const
{
    return resolveLink(link, [this](const QString &name) { return commands_.contains(name); }, programDir_);
}

bool CommandDispatcher::available(const ShellCommand &command) const
{
    if (command.type == static_cast<int>(MenuCommandType::Link))
        return target(command.link).kind != LinkKind::None;
    return commands_.contains(command.name);
}

bool CommandDispatcher::dispatch(const ShellCommand &command)
{
    if (command.type == static_cast<int>(MenuCommandType::Link))
        return runLink(command.link);
    const auto it = commands_.constFind(command.name);
    if (it == commands_.constEnd())
        return false;
    // A copy: the command may rebuild the menus (and with them this table) while it runs.
    const std::function<void()> run = *it;
    run();
    return true;
}

bool CommandDispatcher::runLink(const QString &link)
{
    const LinkTarget t = target(link);
    switch (t.kind) {
    case LinkKind::None:
        return false;
    case LinkKind::BuiltIn: {
        const std::function<void()> run = commands_.value(t.value);
        run();
        return true;
    }
    case LinkKind::HelpFile:
        if (openFile)
            openFile(t.value);
        return true;
    }
    return false;
}

} // namespace lanvira::ui
