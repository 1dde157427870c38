// The consumption panel in the main window: placed under the board and following the
// board's selected row.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "orders/consumptionpanel.h"
#include "tables/boardpanel.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerOrderCommands(TMainForm &window, DeskContext &context)
{
    auto *panel = new TConsumptionPanel(context, window, &window);
    window.setLowerPanel(panel);
    // The board says when its rows or its selection changed (every refresh included).
    QObject::connect(window.boardPanel(), &BoardPanel::changed, panel, &TConsumptionPanel::followBoard);
}

} // namespace lanvira::ui
