// videolink: run once by the installation; puts the shortcut "操作视频" on the user's desktop,
// opening the folder this program lies in (the folder of the operating videos).
#include "desktopentry.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("videolink"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("创建视频快捷方式"));
    parser.addHelpOption();
    const QCommandLineOption folderOpt(QStringLiteral("folder"),
                                       QStringLiteral("Folder the shortcut opens (default: this program's folder)."),
                                       QStringLiteral("dir"));
    const QCommandLineOption desktopOpt(QStringLiteral("desktop"),
                                        QStringLiteral("Desktop folder (default: the user's XDG desktop folder)."),
                                        QStringLiteral("dir"));
    parser.addOptions({folderOpt, desktopOpt});
    // process() itself ends the program on --help or on an unknown option, so the code below runs
    // only with options that parsed.
    parser.process(app);
    // Exit codes: 2 for stray arguments, 1 when the shortcut cannot be written, 0 on success.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "videolink: no arguments expected (see --help)\n");
        return 2;
    }
    // applicationDirPath is the folder of the executable, so by default the shortcut opens the
    // folder the program was installed into.
    const QString folder = parser.isSet(folderOpt) ? parser.value(folderOpt) : QCoreApplication::applicationDirPath();
    const QString desktop = parser.isSet(desktopOpt) ? parser.value(desktopOpt) : videolink::userDesktopFolder();
    QString error;
    // An empty path is the only failure signal; error then holds the reason that is printed.
    if (videolink::writeShortcut(desktop, folder, &error).isEmpty()) {
        std::fprintf(stderr, "videolink: %s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
