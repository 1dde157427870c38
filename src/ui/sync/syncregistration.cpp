// The member-card synchronisation of the desk: the log window "会员信息同步日志" (also what
// the fault icon's double-click opens), and the worker, started with the main window when the
// operator's parameter switches it on; its cycles reach the window only through the fault
// icon (a failed stage flashes it, a new cycle stops it and says that it works again). It
// stops when the window closes.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "data/catalogue.h"
#include "shell/faulttray.h"
#include "sync/synclogwindow.h"
#include "sync/syncworker.h"
#include "tables/mainform.h"

#include <QPointer>
#include <QTimer>

namespace lanvira::ui {

void registerSyncWorker(TMainForm &window, DeskContext &context)
{
    window.addCommand(command::SyncLog, [&window, &context] {
        TSynLogF dialog(listContext(context), &window);
        dialog.exec();
    });

    const sync::SyncSettings settings =
        sync::readSyncSettings(context.session.parameters, context.folder, context.venue.name.trimmed());
    if (!settings.enabled)
        return;
    auto *worker = new sync::SyncWorker(context.db.config(), settings,
                                        {context.venue.name.trimmed(), context.session.operatorName}, context.clock,
                                        &window);
    QPointer<FaultTray> tray = window.faultTray();
    // Queued: the signals come from the worker's thread.
    QObject::connect(worker, &sync::SyncWorker::cycleStarted, &window, [tray] {
        if (tray)
            tray->recover();
    });
    QObject::connect(worker, &sync::SyncWorker::faultRaised, &window, [tray](const QString &) {
        if (tray)
            tray->raiseFault();
    });
    QTimer::singleShot(0, worker, [worker] { worker->start(); });
    window.addCloseStep([worker] { worker->stop(); });
}

} // namespace lanvira::ui
