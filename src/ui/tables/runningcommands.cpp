// The main window's commands for pause and resume, rounds, deposit top-up, restore, quick find.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerRunningTableCommands(TMainForm &window, DeskContext &context)
{
    (void)window;
    (void)context;
}

} // namespace lanvira::ui
