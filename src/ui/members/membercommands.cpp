// The main window's commands for the member class and member card windows.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerMemberCommands(TMainForm &window, DeskContext &context)
{
    (void)window;
    (void)context;
}

} // namespace lanvira::ui
