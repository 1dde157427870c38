// The main window's commands of the business queries and the finance summary.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "data/catalogue.h"
#include "reports/financewindow.h"
#include "reports/querywindows.h"
#include "tables/mainform.h"

namespace lanvira::ui {
namespace {

// Each call yields a command action that, when run, builds a window of the given type on the list
// context of the desk context, parented to the main window, and runs it with exec; the window is
// destroyed when the action returns.
template <typename Window>
std::function<void()> opener(TMainForm &window, DeskContext &context)
{
    // Both are captured by reference, so the main window and the desk context must outlive every
    // registered command.
    return [&window, &context] {
        Window w(listContext(context), &window);
        w.exec();
    };
}

} // namespace

// Eight commands are registered: seven by caption and the finance summary under
// command::BusinessReport.
void registerReportCommands(TMainForm &window, DeskContext &context)
{
    window.addCommand(QStringLiteral("营业数据查询"), opener<TQueryyyF>(window, context));
    window.addCommand(QStringLiteral("消费查询"), opener<TQueryHisConsumerF>(window, context));
    window.addCommand(QStringLiteral("消费项目销售查询统计"), opener<TConsumerQueryF>(window, context));
    window.addCommand(QStringLiteral("提成查询"), opener<TQuerytcF>(window, context));
    window.addCommand(QStringLiteral("外卖查询"), opener<TQueryOutSaleF>(window, context));
    window.addCommand(QStringLiteral("会员信息修改查询"), opener<TQueryModifyF>(window, context));
    window.addCommand(QStringLiteral("换台查询"), opener<TQueryChangeF>(window, context));
    window.addCommand(command::BusinessReport, opener<TFrinaceTJF>(window, context));
}

} // namespace lanvira::ui
