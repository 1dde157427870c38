// The main window's commands for system settings, the log window, the data initialisation
// and the set-up guide; its timers for the guide (4 s) and the automatic backup (60 s); and
// the copy made when it closes.
#include "tables/deskcommands.h"

#include "access/roles.h"
#include "backup/autobackup.h"
#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "settings/datainitwindow.h"
#include "settings/parameterwindow.h"
#include "settings/setupguide.h"
#include "settings/setupguidewindow.h"
#include "settings/syslogwindow.h"
#include "tables/mainform.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace lanvira::ui {
namespace {

constexpr int kGuideDelayMs = 4000;
constexpr int kBackupStartDelayMs = 60000;

void openGuide(TMainForm &window, DeskContext &context, int step)
{
    THowToStartF guide(context.db, context.folder.sysSetIni(), step,
                       [&window](const QString &module) { window.runCommand(module); }, &window);
    guide.exec();
}

} // namespace

void registerSettingsCommands(TMainForm &window, DeskContext &context)
{
    window.addCommand(QStringLiteral("系统营业参数设置"), [&window, &context] {
        TSyssetf dialog(context, [] { QCoreApplication::quit(); }, &window);
        dialog.exec();
    });
    window.addCommand(QStringLiteral("系统日志"), [&window, &context] {
        TSysLogF dialog(listContext(context), &window);
        dialog.exec();
    });
    window.addCommand(QStringLiteral("系统数据初始化"), [&window, &context] {
        TIniSysDataF dialog(context, &window);
        dialog.exec();
    });
    window.addCommand(command::SetupGuide, [&window, &context] {
        openGuide(window, context, guideCommandStep(setupSteps(context.db)));
    });

    // The guide opens once, a few seconds after the window, for an administrator of a hall
    // whose set-up is not finished.
    QTimer::singleShot(kGuideDelayMs, &window, [&window, &context] {
        if (context.session.role != role::Administrator || !guideShownAtStart(context.folder.sysSetIni()))
            return;
        try {
            if (const auto step = automaticGuideStep(setupSteps(context.db)))
                openGuide(window, context, *step);
        } catch (const DbError &e) {
            showError(&window, e.message());
        }
    });

    // The automatic backup starts a minute after the window, on its own thread and
    // connection; it goes with the window.
    const BackupSettings settings = readBackupSettings(context.folder);
    auto backup = QSharedPointer<QPointer<AutoBackup>>::create();
    if (settings.automatic) {
        QTimer::singleShot(kBackupStartDelayMs, &window, [&window, &context, settings, backup] {
            auto *worker = new AutoBackup(context.db.config(), settings.folder,
                                          std::chrono::minutes(settings.intervalMinutes), context.clock, &window);
            QObject::connect(worker, &AutoBackup::failed, &window,
                             [&window](const QString &message) { showError(&window, message); });
            *backup = worker;
            worker->start();
        });
    }

    // Closing: the worker stops first, then the embedded database is copied once more. A
    // copy that fails is reported; the window closes all the same.
    window.addCloseStep([&window, &context, backup] {
        if (*backup)
            (*backup)->stop();
        // The folder as set now: it may have been changed in the parameter window.
        const BackupOutcome copy =
            closeTimeCopy(context.db, readBackupSettings(context.folder).folder, context.clock.now());
        if (!copy.ok)
            warn(&window, copy.message);
    });
}

} // namespace lanvira::ui
