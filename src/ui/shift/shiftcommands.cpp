// The main window's commands for shift handover and close of business.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerShiftCommands(TMainForm &window, DeskContext &context)
{
    (void)window;
    (void)context;
}

} // namespace lanvira::ui
