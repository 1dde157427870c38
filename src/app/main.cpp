// lanvira: the front-desk program. Wiring only: the application object with its exception
// guard, the fonts, and the start-up sequence.
#include "startup.h"

#include "common/appearance.h"
#include "common/guardedapplication.h"

#include <QIcon>

int main(int argc, char **argv)
{
    lanvira::ui::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanvira"));
    QCoreApplication::setOrganizationName(QStringLiteral("lanvira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lanvira"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/lanvira/lanvira.svg")));
    lanvira::ui::applyHallFonts(app);

    lanvira::Startup startup(app);
    try {
        return startup.run();
    } catch (const lanvira::DbError &e) {
        // Raised outside any event handler (while a dialog was being built, say).
        app.handleException(e.message());
    } catch (const std::exception &e) {
        app.handleException(QString::fromUtf8(e.what()));
    }
    return 1;
}
