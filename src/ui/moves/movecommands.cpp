// The main window's merge and change-of-table commands: 并单结账, 取消并单 and 换台 on the
// board's menu, and the named command 换台 of the menus.
#include "tables/deskcommands.h"

#include "common/deskcontext.h"
#include "common/messages.h"
#include "moves/movedialogs.h"
#include "moves/moveentry.h"
#include "tables/boardentry.h"
#include "tables/mainform.h"
#include "tables/tableboard.h"

namespace lanvira::ui {
namespace {

const QString kChangeTableCommand = QStringLiteral("换台");

// Built anew on each command from the session and the window's permitted items, so every check
// sees the current operator, station and other-tables permission.
BoardOperator boardOperatorOf(const TMainForm &window, const DeskContext &ctx)
{
    return {ctx.session.operatorName, window.permittedItems(), ctx.session.station, ctx.session.operateOthersTables};
}

// Runs the entry's checks; a refusal with a message is shown, one without does nothing.
bool admitted(QWidget *parent, const MoveEntryOutcome &entry)
{
    if (!entry.ok && !entry.message.isEmpty())
        warn(parent, entry.message);
    return entry.ok;
}

template <typename Dialog>
void runDialog(TMainForm &window, DeskContext &ctx, const BoardRow &row, const MoveEntryOutcome &entry)
{
    // The dialog gets a copy of the board row whose play id is replaced by the one the entry check
    // found.
    BoardRow current = row;
    current.playId = entry.playId;
    Dialog dialog(ctx, current, &window);
    dialog.exec();
    // The board is refreshed whenever the dialog closes, whatever it did, since the result of exec
    // is not looked at.
    window.refreshBoard();
}

} // namespace

void registerMoveCommands(TMainForm &window, DeskContext &context)
{
    // The commands keep raw pointers to the window and the context, so both must outlive every
    // registered command.
    DeskContext *ctx = &context;
    TMainForm *w = &window;
    window.setRowCommand(boardmenu::MergeCheckout, [w, ctx](QWidget *, const BoardRow &row) {
        const MoveEntryOutcome entry = checkMergeEntry(ctx->db, row.tableName, boardOperatorOf(*w, *ctx));
        if (admitted(w, entry))
            runDialog<TBindPayF>(*w, *ctx, row, entry);
    });
    window.setRowCommand(boardmenu::CancelMerge, [w, ctx](QWidget *, const BoardRow &row) {
        const MoveEntryOutcome entry = checkUnmergeEntry(ctx->db, row.tableName, boardOperatorOf(*w, *ctx));
        if (admitted(w, entry))
            runDialog<TCancelBindf>(*w, *ctx, row, entry);
    });
    window.setRowCommand(boardmenu::ChangeTable, [w, ctx](QWidget *, const BoardRow &row) {
        // The row commands pass false as the last argument of checkMoveEntry; the named command
        // below passes true.
        const MoveEntryOutcome entry = checkMoveEntry(ctx->db, row.tableName, boardOperatorOf(*w, *ctx), false);
        if (admitted(w, entry))
            runDialog<TChangeTableF>(*w, *ctx, row, entry);
    });
    window.addCommand(kChangeTableCommand, [w, ctx] {
        const BoardRow *row = w->board()->selectedRow();
        // With no selected row, an empty table name goes to checkMoveEntry, which then decides
        // whether the change of table is admitted.
        const QString table = row ? row->tableName : QString();
        const MoveEntryOutcome entry = checkMoveEntry(ctx->db, table, boardOperatorOf(*w, *ctx), true);
        if (admitted(w, entry))
            runDialog<TChangeTableF>(*w, *ctx, *row, entry);
    });
}

} // namespace lanvira::ui
