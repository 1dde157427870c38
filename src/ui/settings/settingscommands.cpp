// The main window's commands for system settings, backup and the log window.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerSettingsCommands(TMainForm &window, DeskContext &context)
{
    (void)window;
    (void)context;
}

} // namespace lanvira::ui
