// The board panel.
#include "tables/boardpanel.h"

#include "common/deskcontext.h"
#include "common/errorreport.h"
#include "common/logs.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "members/cardcheck.h"
#include "tables/opentable.h"
#include "tables/tableboard.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// The permission item checked before the context menu is shown for a running table.
const QString kOpenItem = QStringLiteral("开台");

// Refresh notices often come in bursts (a dialog's own notice, then the same notice back
// from the database): one refresh for all of them, still well within a second.
constexpr int kCoalesceMs = 150;

} // namespace

// Wires the board, builds the menu and prepares the timers. The periodic timers only run after
// start(). buildMenu must come before setLayoutMode, which checks the matching layout action.
// Notices from the table notifier go through the coalescing timer rather than refreshing at once.
BoardPanel::BoardPanel(DeskContext &context, RowActions &actions, const QString &permittedItems,
                       const ViewOptions &view, QWidget *parent)
    : QWidget(parent), ctx_(context), rowActions_(actions), permittedItems_(permittedItems), view_(view)
{
    setObjectName(QStringLiteral("BoardPanel"));
    board_ = new TableBoard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(board_);
    connect(board_, &TableBoard::rowActivated, this, &BoardPanel::enterTable);
    // Each selection change rebuilds the current object before observers hear of it.
    connect(board_, &TableBoard::selectionChanged, this, [this] {
        fillCurrentObject();
        Q_EMIT changed();
    });
    connect(board_, &TableBoard::contextMenuWanted, this, &BoardPanel::showMenu);
    buildMenu();
    board_->setLargeIcons(view_.largeIcons);
    setLayoutMode(view_.layout);

    // A full refresh every 60 s and a lamp-off check every 10 s.
    refreshTimer_.setInterval(60000);
    connect(&refreshTimer_, &QTimer::timeout, this, &BoardPanel::refresh);
    lampTimer_.setInterval(10000);
    connect(&lampTimer_, &QTimer::timeout, this, &BoardPanel::lampOffTick);
    // Single-shot, so a burst of notices yields one refresh kCoalesceMs after the first notice.
    refreshSoon_.setSingleShot(true);
    refreshSoon_.setInterval(kCoalesceMs);
    connect(&refreshSoon_, &QTimer::timeout, this, &BoardPanel::refresh);
    connect(&ctx_.notifier, &TableNotifier::changed, this, &BoardPanel::scheduleRefresh);
}

void BoardPanel::buildMenu()
{
    using namespace boardmenu;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("BSPM2"));
    // Each action's object name and its key in actions_ are the entry text, which is what
    // updateMenu and setLayoutMode look it up by.
    auto add = [this](QMenu *menu, const QString &entry, std::function<void()> run) {
        QAction *a = menu->addAction(entry);
        a->setObjectName(entry);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        actions_.insert(entry, a);
        return a;
    };
    // The command is looked up when the entry is triggered, so commands registered with
    // setRowCommand after buildMenu still take effect. Without a selected row or a command,
    // nothing runs and there is no refresh.
    auto rowCommand = [this](const QString &entry) {
        return [this, entry] {
            const auto row = rowOf(board_->selectedTable());
            const RowCommand run = rowCommands_.value(entry);
            if (row && run) {
                run(window(), *row);
                refresh();
            }
        };
    };
    add(menu_, OpenOrCheckout, [this] {
        const QString table = board_->selectedTable();
        if (!table.isEmpty())
            enterTable(table);
    });
    for (const QString &entry : {MergeCheckout, CancelMerge, ChangeCard, ChangeTable, Pause, Resume,
                                 RestoreCheckout, DepositTopUp})
        add(menu_, entry, rowCommand(entry));
    menu_->addSeparator();
    add(menu_, TemporaryLamp, [this] { runLampCommand(BoardLampCommand::TemporaryOn); });
    add(menu_, ResendOn, [this] { runLampCommand(BoardLampCommand::ResendOn); });
    add(menu_, ResendOff, [this] { runLampCommand(BoardLampCommand::ResendOff); });
    menu_->addSeparator();
    add(menu_, Reminder, rowCommand(Reminder));
    menu_->addSeparator();

    // An exclusive QActionGroup: checking one layout unchecks the other two.
    auto *layouts = new QActionGroup(this);
    QAction *list = add(menu_, ListView, [this] { setLayoutMode(BoardLayout::List); });
    QMenu *icons = menu_->addMenu(IconView);
    icons->setObjectName(IconView);
    QAction *top = add(icons, IconsFromTop, [this] { setLayoutMode(BoardLayout::IconsFromTop); });
    QAction *left = add(icons, IconsFromLeft, [this] { setLayoutMode(BoardLayout::IconsFromLeft); });
    for (QAction *a : {list, top, left}) {
        a->setCheckable(true);
        layouts->addAction(a);
    }
    menu_->addSeparator();
    // These entries run nothing themselves; they only report the entry and its new checked state
    // through areaToggled.
    for (const QString &entry : {ShowMainMenu, ShowToolbar, ShowLeftPanel}) {
        QAction *a = add(menu_, entry, [] {});
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, entry](bool on) { Q_EMIT areaToggled(entry, on); });
    }
    QAction *barView = add(menu_, ShowBarView, [] {});
    barView->setCheckable(true);
    // Off until the goods part enables it (a cashier whose station keeps stock).
    barView->setEnabled(false);
    menu_->addSeparator();
    add(menu_, Refresh, [this] { refresh(); });
}

void BoardPanel::start(bool refreshTimer, bool lampTimer)
{
    if (refreshTimer)
        refreshTimer_.start();
    if (lampTimer)
        lampTimer_.start();
}

// Also drops a coalesced refresh still pending.
void BoardPanel::stop()
{
    refreshTimer_.stop();
    lampTimer_.stop();
    refreshSoon_.stop();
}

// A running timer is not restarted. Notices at 0, 40 and 120 ms therefore give a single refresh at
// 150 ms, not one pushed back by each notice.
void BoardPanel::scheduleRefresh()
{
    if (!refreshSoon_.isActive())
        refreshSoon_.start();
}

void BoardPanel::refresh()
{
    // Guards against a refresh starting inside another, for example from a signal raised while the
    // board is rebuilt.
    if (refreshing_)
        return;
    refreshing_ = true;
    // This refresh covers any notice still waiting, so the pending one is cancelled.
    refreshSoon_.stop();
    try {
        // Another workstation may have saved the tariff: its revision says so in one read.
        std::shared_ptr<const Tariff> tariff =
            tariffWatch_.changed(ctx_.db) ? ctx_.tariff.reload(ctx_.db) : ctx_.tariff.get(ctx_.db);
        Board built = buildBoard(ctx_.db, *tariff, ctx_.session.moneyDecimals, civilSeconds(ctx_.clock.now()), true);
        board_->setRows(std::move(built.rows));
        // Price errors are logged only when the list differs from the last refresh. A list that
        // empties and then comes back is logged again.
        if (built.errors != lastPriceErrors_) {
            // A record the tariff cannot price is logged when it appears, not every minute.
            lastPriceErrors_ = built.errors;
            if (!built.errors.isEmpty())
                logError(built.errors.join(QStringLiteral("；")));
        }
    } catch (const DbError &e) {
        // The rows shown stay; the failure is logged once for this refresh.
        tariffWatch_.reset();
        logError(e.message());
    }
    // The flag is cleared on both paths, and the current object and the changed signal are updated
    // even after a failed read.
    refreshing_ = false;
    fillCurrentObject();
    Q_EMIT changed();
}

// Writes to the system log in the database; if that write also fails, the entry goes to the local
// log under the folder root.
void BoardPanel::logError(const QString &message)
{
    const QString type = logtype::Exception + QStringLiteral("_刷新桌台：") + message;
    try {
        writeSysLog(ctx_.db, ctx_.clock, ctx_.session.operatorName, type);
    } catch (const DbError &) {
        appendLocalLog(ctx_.folder.root(), ctx_.clock.now(), ctx_.session.operatorName, type);
    }
}

// Returns a copy of the row, so callers keep it after a later setRows replaces the board's rows; a
// table not on the board gives nullopt.
std::optional<BoardRow> BoardPanel::rowOf(const QString &table) const
{
    const int row = board_->model()->rowOfTable(table);
    if (row < 0)
        return std::nullopt;
    return *board_->model()->rowAt(row);
}

QString BoardPanel::selectedTable() const
{
    return board_->selectedTable();
}

int BoardPanel::tablesInUse() const
{
    int inUse = 0;
    for (const BoardRow &r : board_->rows())
        if (r.state == TableState::InUse)
            ++inUse;
    return inUse;
}

// Starts from an empty object each time, so without a selection every field is empty. Fees, times
// and member data are only set for a table with a play. A database error is logged and leaves the
// fields filled so far.
void BoardPanel::fillCurrentObject()
{
    current_ = CurrentObject{};
    const BoardRow *selected = board_->selectedRow();
    if (!selected)
        return;
    const BoardRow row = *selected;
    current_.tableName = row.tableName;
    current_.tableClass = row.tableClass;
    current_.playId = row.playId;
    // A running table names who opened it; an idle one names its waiter.
    current_.openedBy = row.hasPlay ? row.opener : row.waiter;
    current_.stateText = row.stateText();
    if (!row.hasPlay)
        return;
    current_.startTime = row.startTime;
    current_.baseFee = row.baseFee;
    current_.goodsFee = row.goodsFee;
    current_.servicesFee = row.servicesFee;
    current_.rentFee = row.rentFee;
    current_.totalFee = row.total;
    current_.playedMinutes = row.playedMinutes;
    current_.memberCard = row.memberCard;
    current_.memberClass = row.memberClass;
    try {
        // A play without its own plan shows the default charge plan.
        current_.chargePlan = row.plan.isEmpty() ? defaultChargePlan(ctx_.db) : row.plan;
        if (!row.memberCard.isEmpty()) {
            const CardInfo card = readCard(ctx_.db, row.memberCard);
            // A card that is not found leaves the holder's details as they were.
            if (card.found) {
                current_.memberName = card.name;
                current_.memberBirthDate = card.birthDate;
                current_.memberTelephone = card.telephone;
                current_.memberIdCode = card.idCode;
                current_.memberBalance = card.balance;
                current_.memberPoints = card.points;
            }
        }
    } catch (const DbError &e) {
        logError(e.message());
    }
}

BoardOperator BoardPanel::boardOperator() const
{
    return {ctx_.session.operatorName, permittedItems_, ctx_.session.station, ctx_.session.operateOthersTables};
}

void BoardPanel::enterTable(const QString &table)
{
    const auto row = rowOf(table);
    if (!row)
        return;
    // boardEntryFor decides from the row and the operator what this entry means, and followEntry
    // acts on that decision.
    followEntry(*row, boardEntryFor(ctx_.db, *row, boardOperator()));
}

void BoardPanel::followEntry(const BoardRow &row, const BoardEntryOutcome &outcome)
{
    switch (outcome.entry) {
    case BoardEntry::Nothing:
        return;
    case BoardEntry::Refused:
        warn(window(), outcome.message);
        return;
    case BoardEntry::OpenTable:
        openTable(row);
        return;
    // The board is refreshed first so the dialog sees current fees. If the dialog returns true,
    // the checkout decision for that fresh row is followed, which may ask for a card; otherwise
    // the board is refreshed.
    case BoardEntry::RoundsDialog: {
        if (!roundsDialog_) {
            warn(window(), QStringLiteral("加局/结账功能尚未提供。"));
            return;
        }
        refresh();
        // If the table has vanished from the board, the row passed in is used.
        const BoardRow fresh = rowOf(row.tableName).value_or(row);
        if (roundsDialog_(window(), fresh))
            followEntry(fresh, checkoutEntryFor(fresh, boardOperator()));
        else
            refresh();
        return;
    }
    case BoardEntry::Checkout:
        checkout(row, false);
        return;
    // Button 0 ("是") checks out with a card swipe first. Button 1 ("否") logs the checkout entry
    // and checks out without one. Any other answer, cancel included, does nothing.
    case BoardEntry::AskForCard: {
        const int answer = showMessage(window(), MessageKind::Question, outcome.message,
                                       {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")});
        if (answer == 0) {
            checkout(row, true);
        } else if (answer == 1) {
            logCheckoutEntered(ctx_.db, ctx_.clock, ctx_.session.operatorName);
            checkout(row, false);
        }
        return;
    }
    }
}

void BoardPanel::openTable(const BoardRow &row)
{
    // Selecting first makes the current object describe this table while the open dialog runs.
    board_->selectTable(row.tableName);
    fillCurrentObject();
    rowActions_.openTable(window(), row);
    refresh();
}

void BoardPanel::checkout(const BoardRow &row, bool swipeFirst)
{
    // The dialog starts from the fees as they are now.
    board_->selectTable(row.tableName);
    // Refreshing before the dialog gives it the fees as they are now; the second refresh shows
    // what the dialog changed.
    refresh();
    const BoardRow fresh = rowOf(row.tableName).value_or(row);
    rowActions_.checkout(window(), fresh, swipeFirst);
    refresh();
}

void BoardPanel::openCommand()
{
    const QString table = board_->selectedTable();
    const BoardEntryOutcome out = openCommandFor(ctx_.db, table);
    // Any outcome other than Refused opens the table, but only if it is on the board.
    if (out.entry == BoardEntry::Refused) {
        warn(window(), out.message);
        return;
    }
    if (const auto row = rowOf(table))
        openTable(*row);
}

void BoardPanel::checkoutCommand()
{
    const QString table = board_->selectedTable();
    // A non-refused outcome is followed like a double-click entry; the row is looked up again to
    // act on.
    const BoardEntryOutcome out = checkoutCommandFor(ctx_.db, table, boardOperator());
    if (out.entry == BoardEntry::Refused) {
        warn(window(), out.message);
        return;
    }
    if (const auto row = rowOf(table))
        followEntry(*row, out);
}

void BoardPanel::runLampCommand(BoardLampCommand command)
{
    const QString table = board_->selectedTable();
    if (table.isEmpty())
        return;
    const BoardLampRequest request{command, table, ctx_.session.operatorName, permittedItems_};
    QPointer<BoardPanel> self(this);
    // The outcome arrives through a callback, and QPointer stops it from touching a destroyed
    // panel. Messages are shown even when the command failed. Only a success with a refresh notice
    // tells other workstations, and a failure to send that notice is only logged.
    runBoardLampCommand(ctx_.lamps, ctx_.db, ctx_.clock, request, [self](const BoardLampOutcome &out) {
        if (!self)
            return;
        for (const QString &message : out.messages)
            warn(self->window(), message);
        if (!out.ok)
            return;
        if (!out.refreshNotice.isEmpty()) {
            try {
                self->ctx_.notifier.tablesChanged(self->ctx_.db, out.refreshNotice);
            } catch (const DbError &e) {
                self->logError(e.message());
            }
        }
        self->refresh();
    });
}

// The flag is cleared either by the callback or, if autoLampOff throws, by the catch below. The
// board is refreshed only when some lamp was turned off.
void BoardPanel::lampOffTick()
{
    // A tick waits for the lamps of the previous one; ticks never overlap.
    if (lampTickRunning_)
        return;
    lampTickRunning_ = true;
    QPointer<BoardPanel> self(this);
    try {
        autoLampOff(ctx_.lamps, ctx_.db, ctx_.clock, ctx_.session.operatorName, [self](const QStringList &off) {
            if (!self)
                return;
            self->lampTickRunning_ = false;
            if (!off.isEmpty())
                self->refresh();
        });
    } catch (const DbError &e) {
        lampTickRunning_ = false;
        logError(e.message());
    }
}

void BoardPanel::showMenu(const QPoint &globalPos)
{
    // Without the right to open tables there are no table operations on a running table.
    const BoardRow *row = board_->selectedRow();
    // With nothing selected, or an idle table, the menu still opens.
    if (row && row->hasPlay && !grantsItem(permittedItems_, kOpenItem))
        return;
    updateMenu();
    menu_->popup(globalPos);
}

// An entry is enabled only when boardMenuFor allows it and it has something to run: one of the
// four built-in entries, or a registered row command. Pause allowed but never registered through
// setRowCommand stays disabled.
void BoardPanel::updateMenu()
{
    using namespace boardmenu;
    const BoardRow *row = board_->selectedRow();
    const BoardMenu m = boardMenuFor(row, ctx_.session.lampOffOnPause);
    auto set = [this](const QString &entry, bool rule) {
        QAction *a = actions_.value(entry);
        const bool built = entry == OpenOrCheckout || entry == TemporaryLamp || entry == ResendOn ||
                           entry == ResendOff || rowCommands_.contains(entry);
        a->setEnabled(rule && built);
    };
    set(OpenOrCheckout, m.openOrCheckout);
    set(MergeCheckout, m.mergeCheckout);
    set(CancelMerge, m.cancelMerge);
    set(ChangeCard, m.changeCard);
    set(ChangeTable, m.changeTable);
    set(Pause, m.pause);
    set(Resume, m.resume);
    set(RestoreCheckout, m.restoreCheckout);
    set(DepositTopUp, m.depositTopUp);
    set(TemporaryLamp, m.tempLamp);
    set(ResendOn, m.resendOn);
    set(ResendOff, m.resendOff);
    set(Reminder, m.reminder);
}

void BoardPanel::setLayoutMode(BoardLayout layout)
{
    using namespace boardmenu;
    board_->setLayoutMode(layout);
    const QString entry = layout == BoardLayout::List ? ListView : layout == BoardLayout::IconsFromTop ? IconsFromTop
                                                                                                       : IconsFromLeft;
    if (QAction *a = actions_.value(entry))
        a->setChecked(true);
    // Only a change is written to the settings file, so the constructor's call with the stored
    // layout writes nothing.
    if (layout != view_.layout) {
        view_.layout = layout;
        storeLayout(ctx_.folder.sysSetIni(), layout);
    }
}

void BoardPanel::setLargeIcons(bool large)
{
    board_->setLargeIcons(large);
    // As with the layout, the setting is stored only when it changes.
    if (large != view_.largeIcons) {
        view_.largeIcons = large;
        storeLargeIcons(ctx_.folder.sysSetIni(), large);
    }
}

void BoardPanel::setRowCommand(const QString &entry, RowCommand run)
{
    // Registering the same entry again replaces the earlier command.
    rowCommands_.insert(entry, std::move(run));
}

void BoardPanel::setRoundsDialog(std::function<bool(QWidget *, const BoardRow &)> dialog)
{
    roundsDialog_ = std::move(dialog);
}

} // namespace lanvira::ui
