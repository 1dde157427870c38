// The main window's commands for the goods, partner and stock windows and the bar's panels.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerGoodsCommands(TMainForm &window, DeskContext &context)
{
    (void)window;
    (void)context;
}

} // namespace lanvira::ui
