// Application fonts and Qt's translations.
#include "common/appearance.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

QString installQtTranslations(QCoreApplication &app)
{
    // The program speaks Chinese whatever the workstation's locale is.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(&app);
        // "qtbase" covers the file, print and message dialogs and the standard buttons.
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return folder;
        }
        delete translator;
    }
    return {};
}

} // namespace lanvira::ui
