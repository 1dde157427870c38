// The main window's commands for shift handover and close of business.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "shift/shiftdialogs.h"
#include "tables/mainform.h"

#include <QCoreApplication>

namespace lanvira::ui {

void registerShiftCommands(TMainForm &window, DeskContext &context)
{
    window.addCommand(kShiftModule, [&window, &context] {
        TChangeUserInfF list(listContext(context), &window);
        list.exec();
        // The shift is over: the program goes back to its login dialog.
        if (list.shiftEnded())
            QCoreApplication::exit(kReturnToLoginStatus);
    });
}

} // namespace lanvira::ui
