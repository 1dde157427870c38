// The main window's commands for the goods, partner and stock windows and the bar's panels.
#include "tables/deskcommands.h"

#include "access/roles.h"
#include "common/deskcontext.h"
#include "common/recordlist.h"
#include "goods/goodslists.h"
#include "shell/viewoptions.h"
#include "stock/barpanel.h"
#include "stock/issuedialogs.h"
#include "stock/returndialogs.h"
#include "stock/stockindialogs.h"
#include "stock/stockstatedialogs.h"
#include "tables/boardpanel.h"
#include "tables/mainform.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>

namespace lanvira::ui {

namespace {

// Each trigger builds a fresh modal list of type Window from listContext(context), so the list
// loads current data and is destroyed when exec returns. The lambda keeps window and context by
// reference, so both must outlive the registered command.
template <typename Window>
void addListCommand(TMainForm &window, DeskContext &context, const QString &name)
{
    window.addCommand(name, [&window, &context] {
        Window list(listContext(context), &window);
        list.exec();
    });
}

// The bar's pending-issue list: a storekeeper works with it alone, a cashier whose station
// keeps stock may show it beside the board (显示吧台功能界面, kept in SysSet.ini).
void registerBarPanel(TMainForm &window, DeskContext &context)
{
    // A main form without a pending-issue list gets no bar panel at all.
    QTreeWidget *list = window.pendingIssueList();
    if (!list)
        return;
    const bool storekeeper = context.session.role == role::Storekeeper;
    const bool cashier = context.session.role == role::Cashier;
    // Only storekeepers and cashiers get a panel; for any other role the function returns before
    // one is created.
    if (!storekeeper && !cashier)
        return;
    auto *panel = new BarPanel(listContext(context), list, &window);
    // Table changes schedule a refresh only while the list is visible. A hidden panel catches up
    // through the explicit refresh when it is shown.
    QObject::connect(&context.notifier, &TableNotifier::changed, panel, [panel, list] {
        if (!list->isHidden())
            panel->scheduleRefresh();
    });
    // A storekeeper's panel is always refreshed, and its count goes to the "当前对象" status panel
    // when that exists. The board's bar-view action is left untouched.
    if (storekeeper) {
        if (QLabel *count = window.statusPanel(QStringLiteral("当前对象")))
            QObject::connect(panel, &BarPanel::countChanged, count,
                             [count](int n) { count->setText(QString::number(n)); });
        panel->refresh();
        return;
    }
    QAction *barView = window.boardAction(boardmenu::ShowBarView);
    const bool keepsStock = stationKeepsStock(context.db, context.session.station);
    // Both conditions must hold. For example, showBar saved as true on a station that keeps no
    // stock leaves the list hidden, and the action below is disabled.
    const bool shown = keepsStock && readViewOptions(context.folder.sysSetIni()).showBar;
    list->setVisible(shown);
    if (shown)
        panel->refresh();
    if (!barView)
        return;
    barView->setEnabled(keepsStock);
    barView->setChecked(shown);
    const QString ini = context.folder.sysSetIni();
    // The toggle writes the choice back to SysSet.ini, which the next registration reads. The path
    // is copied into the lambda.
    QObject::connect(barView, &QAction::triggered, panel, [panel, list, ini](bool on) {
        list->setVisible(on);
        storeShowBar(ini, on);
        if (on)
            panel->refresh();
    });
}

} // namespace

void registerGoodsCommands(TMainForm &window, DeskContext &context)
{
    addListCommand<TConsumerGoodsInfF>(window, context, kGoodsModule);
    addListCommand<TStorageInfF>(window, context, kStockInModule);
    addListCommand<TStorageStateInfF>(window, context, kStockStateCommand);
    addListCommand<TSaleOutInF>(window, context, kIssueModule);
    addListCommand<TBackInputInfF>(window, context, kReturnModule);
    registerBarPanel(window, context);
}

} // namespace lanvira::ui
