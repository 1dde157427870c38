// The main window's commands for the goods, partner and stock windows and the bar's panels.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "common/recordlist.h"
#include "goods/goodslists.h"
#include "stock/issuedialogs.h"
#include "stock/returndialogs.h"
#include "stock/stockindialogs.h"
#include "stock/stockstatedialogs.h"
#include "tables/mainform.h"

namespace lanvira::ui {

void registerGoodsCommands(TMainForm &window, DeskContext &context)
{
    window.addCommand(kGoodsModule, [&window, &context] {
        TConsumerGoodsInfF list(listContext(context), &window);
        list.exec();
    });
    window.addCommand(kStockInModule, [&window, &context] {
        TStorageInfF list(listContext(context), &window);
        list.exec();
    });
    window.addCommand(kStockStateCommand, [&window, &context] {
        TStorageStateInfF list(listContext(context), &window);
        list.exec();
    });
    window.addCommand(kIssueModule, [&window, &context] {
        TSaleOutInF list(listContext(context), &window);
        list.exec();
    });
    window.addCommand(kReturnModule, [&window, &context] {
        TBackInputInfF list(listContext(context), &window);
        list.exec();
    });
}

} // namespace lanvira::ui
