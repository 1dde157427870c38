// The main window's running-table commands: pause and resume, the rounds dialog of per-round
// tables, the deposit top-up, the card change on the way to checkout, the restore to before
// checkout, and quick find by typing on the window.
#include "tables/deskcommands.h"

#include "access/authorisedialog.h"
#include "checkout/swipedialog.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "tables/boardentry.h"
#include "tables/mainform.h"
#include "tables/quickfind.h"
#include "tables/restorecheckout.h"
#include "tables/rowactions.h"
#include "tables/runningdialogs.h"
#include "tables/tableboard.h"
#include "tables/timing.h"

#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <QPointer>

namespace lanvira::ui {
namespace {

// The privilege checked before the card change may lead on to checkout; grantsItem tests it
// against the window's permitted items.
const QString kCheckoutItem = QStringLiteral("结账");

// Carries the operator, what the operator may do, the station and whether other operators' tables
// may be worked. With these, checkoutCommandFor decides admission to checkout here from the same
// inputs the board's own checkout uses.
BoardOperator boardOperatorOf(const TMainForm &window, const DeskContext &ctx)
{
    return {ctx.session.operatorName, window.permittedItems(), ctx.session.station, ctx.session.operateOthersTables};
}

// Finds the table by name among the board's current rows and returns a copy of that row, or
// nullopt when the board no longer lists it. The copy keeps its values through later refreshes.
std::optional<BoardRow> boardRow(const TMainForm &window, const QString &table)
{
    const int row = window.board()->model()->rowOfTable(table);
    if (row < 0)
        return std::nullopt;
    return *window.board()->model()->rowAt(row);
}

// 暂停计时 / 恢复计时: the entry's checks, then the lamp and the rows; the board follows.
void runTiming(TMainForm &window, DeskContext &ctx, TimingService &service, const BoardRow &row, bool resume)
{
    // The entry check reads the database before anything changes. The playId passed on to the
    // service is the one this check found, not the one the row carries.
    const TimingOutcome entry = checkTimingEntry(ctx.db, row.tableName, resume, window.permittedItems());
    if (!entry.ok) {
        warn(&window, entry.message);
        return;
    }
    // The callback holds a QPointer, so a window already destroyed when the service reports is
    // left alone instead of used.
    QPointer<TMainForm> shown(&window);
    service.run({row.tableName, entry.playId, resume, false, ctx.session.operatorName},
                [shown](const TimingOutcome &out) {
                    if (!shown)
                        return;
                    if (!out.ok)
                        warn(shown, out.message);
                    // The board is refreshed after a failure too, so it shows what the database
                    // holds now.
                    shown->refreshBoard();
                });
}

// 恢复到结账前状态: the supervisor, the checks, the question, then the restore.
void restore(TMainForm &window, DeskContext &ctx, const BoardRow &row)
{
    AuthoriseOptions options;
    options.dialog = AuthoriseOptions::Dialog::Twin;
    options.mainWindow = true;
    // The steps run in a fixed order: authorisation, then the database check, then the question,
    // then the restore. Each step that fails or is declined ends the command, and nothing is
    // restored.
    if (!authorise(&window, ctx.db, ctx.clock, ctx.session, QString(), AuthKind::RestoreBeforeCheckout, options))
        return;
    const RestoreCheck check = checkRestore(ctx.db, ctx.clock, row.tableName);
    if (!check.ok) {
        warn(&window, check.message);
        return;
    }
    if (!ask(&window, restoremsg::question(row.tableName), true))
        return;
    const RestoreOutcome out =
        restoreCheckout(ctx.db, ctx.clock, &ctx.notifier, {row.tableName, check.playId, ctx.session.operatorName});
    if (!out.ok) {
        warn(&window, out.message);
        return;
    }
    inform(&window, out.message);
}

// 变更会员卡: the swipe window with the row's card in its box; a card swiped (or taken off)
// leads on to checkout for an operator who may check out.
void changeCard(TMainForm &window, DeskContext &ctx, RowActions &actions, const BoardRow &row)
{
    // The swipe dialog runs modally on the stack. The card box is found by object name, and when
    // no box has that name it keeps whatever TSwipeF put in it.
    TSwipeF swipe(ctx, row, &window);
    if (auto *box = swipe.findChild<QLineEdit *>(QStringLiteral("Edt_CardId"))) {
        box->setText(row.memberCard);
        box->setCursorPosition(int(row.memberCard.size()));
    }
    // Any result but Accepted leaves the table and the board untouched.
    if (swipe.exec() != QDialog::Accepted)
        return;
    // The refresh comes before the rights check, so the new card shows on the board even for an
    // operator who may not check out.
    window.refreshBoard();
    if (!grantsItem(window.permittedItems(), kCheckoutItem)) {
        warn(&window, QStringLiteral("对不起，您没有结账权限，请与系统管理员联系！"));
        return;
    }
    const BoardEntryOutcome admitted = checkoutCommandFor(ctx.db, row.tableName, boardOperatorOf(window, ctx));
    // Only a refusal stops here. Every other entry kind goes on to the checkout dialog.
    if (admitted.entry == BoardEntry::Refused) {
        warn(&window, admitted.message);
        return;
    }
    // The row is preferred as it stands after the refresh, and the pre-swipe row is used when the
    // table has left the board. Either way the card and class come from the swipe dialog.
    BoardRow fresh = boardRow(window, row.tableName).value_or(row);
    fresh.memberCard = swipe.card();
    fresh.memberClass = swipe.memberClass();
    // swipeFirst is false because the card was just swiped in this command.
    actions.checkout(&window, fresh, false);
}

} // namespace

void registerRunningTableCommands(TMainForm &window, DeskContext &context)
{
    DeskContext *ctx = &context;
    TMainForm *w = &window;
    // A single service is shared by pause and resume. It is parented to the window, so Qt deletes
    // it with the window, and the lambdas below hold raw pointers to it, to the window and to the
    // context.
    auto *timing = new TimingService(context.db, context.clock, &context.lamps, &context.notifier, &window);

    window.setRowCommand(boardmenu::Pause,
                         [w, ctx, timing](QWidget *, const BoardRow &row) { runTiming(*w, *ctx, *timing, row, false); });
    window.setRowCommand(boardmenu::Resume,
                         [w, ctx, timing](QWidget *, const BoardRow &row) { runTiming(*w, *ctx, *timing, row, true); });
    window.setRowCommand(boardmenu::RestoreCheckout,
                         [w, ctx](QWidget *, const BoardRow &row) { restore(*w, *ctx, row); });
    window.setRowCommand(boardmenu::ChangeCard, [w, ctx](QWidget *, const BoardRow &row) {
        changeCard(*w, *ctx, w->rowActions(), row);
    });
    window.setRowCommand(boardmenu::DepositTopUp, [w, ctx](QWidget *, const BoardRow &row) {
        // Stays on top while the operator goes on working at the board.
        auto *dialog = new TDepositTopUpF(*ctx, row, w);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    window.setRoundsDialog([ctx](QWidget *parent, const BoardRow &row) {
        TRoundsF dialog(*ctx, row, parent);
        dialog.exec();
        // Only 结账 returns true. A round added or a closed dialog both return false.
        return dialog.choice() == TRoundsF::Choice::Checkout;
    });

    // One quick-find dialog belongs to the window and is reused for every typed character.
    auto *quickFind = new TQuickFindF(
        [w](const QString &typed) {
            QStringList names;
            // The names follow the board's current row order, so the index quickFindTable returns
            // maps straight back through names.at.
            for (const BoardRow &r : w->board()->rows())
                names << r.tableName;
            const int found = quickFindTable(names, typed);
            // Returning false keeps the dialog open with its text, so the operator can correct it.
            if (found < 0)
                return false;
            w->board()->selectTable(names.at(found));
            w->activateWindow();
            // Focus goes to whichever view is shown, so keys act on the row just selected.
            QWidget *view = w->board()->layoutMode() == BoardLayout::List
                                ? static_cast<QWidget *>(w->board()->listView())
                                : static_cast<QWidget *>(w->board()->iconView());
            view->setFocus();
            return true;
        },
        &window);
    window.setQuickFind([quickFind](QChar first) { quickFind->start(first); });
}

} // namespace lanvira::ui
