// The main window "Lanvira" (TMainForm): the table board in the centre with its context
// menu, the left panel with the LED clock and the category buttons, the main menu and the
// shortcut toolbar built for the operator's role, the status bar, the timers (clock, board
// refresh, automatic lamp-off), the keyboard rules and the view options.
#pragma once

#include "access/rolerights.h"
#include "common/session.h"
#include "lights/boardlamps.h"
#include "shell/commanddispatcher.h"
#include "shell/shellmenus.h"
#include "shell/viewoptions.h"
#include "tables/boardentry.h"
#include "tables/rowactions.h"
#include "venue/tariffrevision.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLCDNumber;
class QMenu;
class QToolBox;
class QTreeWidget;

namespace lanvira::ui {

struct DeskContext;
class FaultTray;
class TableBoard;

// Entries of the board's context menu (BSPM2), in their order.
namespace boardmenu {
inline const QString OpenOrCheckout = QStringLiteral("开台/结账");
inline const QString MergeCheckout = QStringLiteral("并单结账");
inline const QString CancelMerge = QStringLiteral("取消并单");
inline const QString ChangeCard = QStringLiteral("变更会员卡");
inline const QString ChangeTable = QStringLiteral("换台");
inline const QString Pause = QStringLiteral("暂停计时");
inline const QString Resume = QStringLiteral("恢复计时");
inline const QString RestoreCheckout = QStringLiteral("恢复到结账前状态");
inline const QString DepositTopUp = QStringLiteral("补交押金");
inline const QString TemporaryLamp = QStringLiteral("临时开灯(3分钟后自动关灯)");
inline const QString ResendOn = QStringLiteral("重发开灯命令");
inline const QString ResendOff = QStringLiteral("重发关灯命令");
inline const QString Reminder = QStringLiteral("到时提醒");
inline const QString ListView = QStringLiteral("列表显示");
inline const QString IconView = QStringLiteral("图标显示");
inline const QString IconsFromTop = QStringLiteral("上对齐显示");
inline const QString IconsFromLeft = QStringLiteral("左对齐显示");
inline const QString ShowMainMenu = QStringLiteral("显示主菜单栏");
inline const QString ShowToolbar = QStringLiteral("显示快捷工具栏");
inline const QString ShowLeftPanel = QStringLiteral("显示左侧菜单栏");
inline const QString ShowBarView = QStringLiteral("显示吧台功能界面");
inline const QString Refresh = QStringLiteral("刷新");
} // namespace boardmenu

inline const QString kExitQuestion = QStringLiteral("您是否要退出本系统？");

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `actions` opens and checks out tables; the desk's own when none is given.
    explicit TMainForm(DeskContext &context, std::unique_ptr<RowActions> actions = nullptr,
                       QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- the board
    TableBoard *board() const { return board_; }
    bool boardShown() const { return boardShown_; }
    // Rebuilds every row; on a database error the rows stay and the error is logged once.
    void refreshBoard();
    // Double-click, Enter and "开台/结账" on a table.
    void enterTable(const QString &table);
    // The selected table as the operation dialogs read it.
    const CurrentObject &currentObject() const { return current_; }
    QMenu *boardMenu() const { return boardMenu_; }
    QAction *boardAction(const QString &entry) const { return boardActions_.value(entry); }
    // Sets which entries are enabled for the selected row (done each time the menu opens).
    void updateBoardMenu();
    // One tick of the automatic lamp-off (every 10 s); skipped while the previous one runs.
    void lampOffTick();

    // ---- the shell
    const ShellMenus &menus() const { return menus_; }
    const QString &permittedItems() const { return permittedItems_; }
    // Whether a menu command can be chosen now (commands of later parts are shown disabled).
    bool commandAvailable(const QString &name) const;
    bool runCommand(const QString &name);
    FaultTray *faultTray() const { return tray_; }

    // ---- what the desk's other parts plug in
    using RowCommand = std::function<void(QWidget *parent, const BoardRow &row)>;
    // A running-table operation of the context menu (pause, change of table …).
    void setRowCommand(const QString &entry, RowCommand run);
    // A named menu command (a window of a later part).
    void addCommand(const QString &name, std::function<void()> run);
    // The rounds dialog of a per-round table: true when the operator goes on to checkout.
    void setRoundsDialog(std::function<bool(QWidget *parent, const BoardRow &row)> dialog);
    // Quick find: a letter or digit typed in the window.
    void setQuickFind(std::function<void(QChar)> quickFind);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLeftPanel();
    void buildCentre();
    void buildStatusBar();
    void buildBoardMenu();
    void registerCommands();
    void buildMenus();
    void updateCommandStates();
    void applyRoleLayout();
    void applyDisplaySettings();
    void setAreaShown(const QString &entry, bool shown, bool store);
    void startTimers();

    void scheduleRefresh();
    void logRefreshError(const QString &message);
    void selectionChanged();
    void fillCurrentObject();
    void showStatus();
    std::optional<BoardRow> rowOf(const QString &table) const;
    BoardOperator boardOperator() const;
    void followEntry(const BoardRow &row, const BoardEntryOutcome &outcome);
    void openTable(const BoardRow &row);
    void checkout(const BoardRow &row, bool swipeFirst);
    void openCommand();
    void checkoutCommand();
    void runLampCommand(BoardLampCommand command);
    void showBoardMenu(const QPoint &globalPos);
    void setBoardLayout(BoardLayout layout);
    void setLargeIcons(bool large);
    void nextLook();
    void showAbout();
    void openVenueWindow(const QString &name);

    DeskContext &ctx_;
    std::unique_ptr<RowActions> actions_;
    RoleRights rights_;
    QString permittedItems_;
    ViewOptions view_;
    int skin_ = 0;
    bool boardShown_ = true;
    bool lampTimerWanted_ = true;

    CurrentObject current_;
    ShellMenus menus_;
    CommandDispatcher dispatcher_;
    QHash<QString, RowCommand> rowCommands_;
    std::function<bool(QWidget *, const BoardRow &)> roundsDialog_;
    std::function<void(QChar)> quickFind_;
    TariffWatch tariffWatch_;
    QStringList lastPriceErrors_;
    bool refreshing_ = false;
    bool lampTickRunning_ = false;
    bool closeConfirmed_ = false;

    // Widgets
    QWidget *leftPanel_ = nullptr;
    QLCDNumber *clock_ = nullptr;
    QToolBox *categories_ = nullptr;
    QGroupBox *reminderGroup_ = nullptr;
    QWidget *centre_ = nullptr;
    QWidget *toolbar_ = nullptr;
    QWidget *toolbarButtons_ = nullptr;
    TableBoard *board_ = nullptr;
    QTreeWidget *pendingIssues_ = nullptr;
    QMenu *boardMenu_ = nullptr;
    QHash<QString, QAction *> boardActions_;
    QAction *largeIconsAction_ = nullptr;
    QList<QPair<ShellCommand, QAction *>> commandActions_;
    QList<QPair<ShellCommand, QAbstractButton *>> commandButtons_;
    QHash<QString, QLabel *> status_;
    FaultTray *tray_ = nullptr;

    QTimer clockTimer_;
    QTimer boardTimer_;
    QTimer lampTimer_;
    QTimer refreshSoon_;
};

} // namespace lanvira::ui
