// The main window's commands for the member class and member card windows.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "common/recordlist.h"
#include "members/memberclassdialogs.h"
#include "members/memberdialogs.h"
#include "members/rechargedialogs.h"
#include "tables/mainform.h"

namespace lanvira::ui {

// Registers the member menu commands on the main window. Each command builds a fresh ListContext
// from `context` when it runs, not when it is registered.
void registerMemberCommands(TMainForm &window, DeskContext &context)
{
    // Wraps a factory taking (ListContext, parent) into a command that creates the window, runs it
    // modally and destroys it on return. Because `window` and `context` are captured by reference,
    // both must outlive the commands.
    auto open = [&window, &context](auto makeWindow) {
        return [&window, &context, makeWindow] {
            const ListContext list = listContext(context);
            auto dialog = makeWindow(list, &window);
            dialog->exec();
        };
    };
    window.addCommand(QStringLiteral("会员类别设置"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TMemberClassInfF>(c, p);
                      }));
    window.addCommand(QStringLiteral("发卡"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TMembserSetF>(c, p);
                      }));
    // Recharge is built inline rather than through `open` because its dialog also takes a
    // callback. That callback captures `context` by reference, so it reaches the live notifier and
    // database.
    window.addCommand(QStringLiteral("充值"), [&window, &context] {
        const ListContext list = listContext(context);
        // The board hears "开台" after a recharge, as after every member-money change.
        TResultRecordInfF dialog(list, [&context] { context.notifier.tablesChanged(context.db, QStringLiteral("开台")); },
                                 &window);
        dialog.exec();
    });
    window.addCommand(QStringLiteral("积分兑换"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TCentExRecordInfF>(c, p);
                      }));
    window.addCommand(QStringLiteral("物品寄存"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TGuestStoreRecordInfF>(c, p);
                      }));
    window.addCommand(QStringLiteral("会员查询"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TQueryMemberF>(c, p);
                      }));
    window.addCommand(QStringLiteral("会员信息变动日志"), open([](const ListContext &c, QWidget *p) {
                          return std::make_unique<TQueryChangelogF>(c, p);
                      }));
}

} // namespace lanvira::ui
