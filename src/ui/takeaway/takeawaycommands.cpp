// The main window's take-away part: the status-bar panel "外卖金额：" with the shift's three
// sums, a click on it opening the take-away window, and the take-away alert loop.
#include "tables/deskcommands.h"

#include "access/roles.h"
#include "common/deskcontext.h"
#include "data/catalogue.h"
#include "common/permissions.h"
#include "common/sounds.h"
#include "data/parameters.h"
#include "stock/barpanel.h"
#include "tables/boardpanel.h"
#include "tables/mainform.h"
#include "takeaway/alertloop.h"
#include "takeaway/takeawaydialogs.h"
#include "takeaway/takeawaypanel.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTreeWidget>

namespace lanvira::ui {

namespace {

// Starts the alert loop for the operators who get take-away alerts: a cashier with the
// reminders switched on or the bar view shown, and the storekeeper.
void startAlertLoop(TMainForm &window, DeskContext &context, TakeAwayPanel *panel)
{
    const OperatorSession &s = context.session;
    const bool cashier = s.role == role::Cashier;
    const bool storekeeper = s.role == role::Storekeeper;
    QTreeWidget *pending = window.pendingIssueList();
    const bool barShown = pending && !pending->isHidden();
    const bool wanted = isYes(s.parameters.value(param::TakeAwayAndIssueReminders)) || storekeeper ||
                        (cashier && barShown);
    if (!wanted)
        return;
    AlertWatch watch{s.role, s.operatorName, s.station, s.stockBarCounter, barShown};
    auto *loop = new TakeAwayAlertLoop(context.db.config(), watch, context.clock, 6000, &window);
    if (cashier && panel) {
        QObject::connect(loop, &TakeAwayAlertLoop::takeAwayStatus, panel, &TakeAwayPanel::showStatus);
        QObject::connect(loop, &TakeAwayAlertLoop::unpaidOrders, panel, [] { playSound(sound::TakeAwayWarning); });
    }
    QObject::connect(loop, &TakeAwayAlertLoop::pendingIssues, &window, [&window, cashier](int, bool newEntries) {
        QTreeWidget *list = window.pendingIssueList();
        if (list && !list->isHidden())
            if (auto *bar = window.findChild<BarPanel *>())
                bar->scheduleRefresh();
        // A cashier hears new entries only while the list is shown; other roles always.
        if (newEntries && (!cashier || (list && !list->isHidden())))
            playSound(sound::TakeAwayWarning);
    });
    // A failed pass says so in the status bar (alerts are silent otherwise) until a pass works again.
    QObject::connect(loop, &TakeAwayAlertLoop::failed, &window, [&window](const QString &message) {
        qWarning("take-away alerts: %s", qPrintable(message));
        window.statusBar()->showMessage(takeawaymsg::AlertsFailed + message);
    });
    const auto worked = [&window] {
        if (window.statusBar()->currentMessage().startsWith(takeawaymsg::AlertsFailed))
            window.statusBar()->clearMessage();
    };
    QObject::connect(loop, &TakeAwayAlertLoop::takeAwayStatus, &window, worked);
    QObject::connect(loop, &TakeAwayAlertLoop::pendingIssues, &window, worked);
    if (QAction *barView = window.boardAction(boardmenu::ShowBarView))
        QObject::connect(barView, &QAction::toggled, loop, [loop](bool on) { loop->setWatchPending(on); });
    loop->start();
}

} // namespace

void registerTakeAwayCommands(TMainForm &window, DeskContext &context)
{
    auto *panel = new TakeAwayPanel(context, &window);
    window.addStatusWidget(panel->caption());
    window.addStatusWidget(panel->value());
    // Only a cashier's window shows the take-away panel.
    const bool cashier = context.session.role == role::Cashier;
    panel->caption()->setVisible(cashier);
    panel->value()->setVisible(cashier);
    panel->setMayOpen([&window] {
        if (!grantsItem(window.permittedItems(), command::OpenTable))
            return takeawaymsg::NoTakeAwayRight;
        return QString();
    });
    if (cashier)
        panel->refresh();
    startAlertLoop(window, context, cashier ? panel : nullptr);
}

} // namespace lanvira::ui
