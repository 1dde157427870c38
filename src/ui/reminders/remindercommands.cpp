// The main window's reminders: "到时提醒" on the board's menu, and the reminder watch with
// its animation in the status bar (for the roles that work at the board).
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "reminders/reminderdialogs.h"
#include "reminders/reminderwatch.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerReminderCommands(TMainForm &window, DeskContext &context)
{
    DeskContext *ctx = &context;
    window.setRowCommand(boardmenu::Reminder, [ctx](QWidget *parent, const BoardRow &row) {
        TWarningSetF dialog(*ctx, row, parent);
        dialog.exec();
    });
    auto *watch = new ReminderWatch(window, context);
    window.addStatusWidget(watch->animation());
    // The roles are laid out after the parts have registered: the watch runs where the board does.
    TMainForm *w = &window;
    QTimer::singleShot(0, watch, [w, watch] {
        if (w->boardShown())
            watch->start();
        else
            watch->animation()->hide();
    });
}

} // namespace lanvira::ui
