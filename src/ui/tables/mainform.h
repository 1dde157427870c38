// The main window "Lanvira" (TMainForm): a frame that places its panels (the board panel in
// the centre, the left panel with the LED clock and the category buttons, the bar's
// pending-issue list, the status bar), builds the main menu and the shortcut toolbar for the
// operator's role, wires the commands to what runs them, and keeps the clock, the keyboard
// rules and the view options. Each panel is its own class; a new panel is placed here, not
// written into the frame.
#pragma once

#include "access/rolerights.h"
#include "common/session.h"
#include "shell/commanddispatcher.h"
#include "shell/shellmenus.h"
#include "shell/viewoptions.h"
#include "tables/boardpanel.h"
#include "tables/rowactions.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLCDNumber;
class QMenu;
class QSplitter;
class QToolBox;
class QTreeWidget;

namespace lanvira::ui {

struct DeskContext;
class FaultTray;
class LeftPanel;

inline const QString kExitQuestion = QStringLiteral("您是否要退出本系统？");

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `actions` opens and checks out tables; the desk's own when none is given.
    explicit TMainForm(DeskContext &context, std::unique_ptr<RowActions> actions = nullptr,
                       QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- the board panel
    BoardPanel *boardPanel() const { return boardPanel_; }
    TableBoard *board() const;
    bool boardShown() const { return boardShown_; }
    void refreshBoard();
    void enterTable(const QString &table);
    const CurrentObject &currentObject() const;
    QMenu *boardMenu() const;
    QAction *boardAction(const QString &entry) const;
    void updateBoardMenu();
    void lampOffTick();

    // ---- the shell
    const ShellMenus &menus() const { return menus_; }
    const QString &permittedItems() const { return permittedItems_; }
    // Whether a menu command can be chosen now (commands of later parts are shown disabled).
    bool commandAvailable(const QString &name) const;
    bool runCommand(const QString &name);
    FaultTray *faultTray() const { return tray_; }

    // ---- what the desk's other parts plug in
    using RowCommand = BoardPanel::RowCommand;
    // A running-table operation of the context menu (pause, change of table …).
    void setRowCommand(const QString &entry, RowCommand run);
    // A named menu command (a window of a later part).
    void addCommand(const QString &name, std::function<void()> run);
    // The rounds dialog of a per-round table: true when the operator goes on to checkout.
    void setRoundsDialog(std::function<bool(QWidget *parent, const BoardRow &row)> dialog);
    // Quick find: a letter or digit typed in the window.
    void setQuickFind(std::function<void(QChar)> quickFind);
    // The open and checkout dialogs of the board (for commands that lead on to checkout).
    RowActions &rowActions() const { return *actions_; }
    // A step run once the operator has confirmed closing, before the window closes
    // (the close-time backup copy); steps run in the order added.
    void addCloseStep(std::function<void()> step);
    // The panel under the board (the consumption panel), placed by the part that builds it.
    void setLowerPanel(QWidget *panel);
    // The bar's pending-issue list (Bslv1), filled by the goods part.
    QTreeWidget *pendingIssueList() const { return pendingIssues_; }
    // The value label of a status-bar panel by its caption ("当前对象" …); null when none.
    QLabel *statusPanel(const QString &caption) const { return status_.value(caption); }
    // A panel of a part placed in the status bar before the product name (the take-away
    // panel); panels added later stand to the right of earlier ones.
    void addStatusWidget(QWidget *widget);
    // The left panel's notice group "到时提醒：" (hidden while it has nothing to show).
    QGroupBox *reminderGroup() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLeftPanel();
    void buildCentre();
    void buildStatusBar();
    void registerCommands();
    // The commands of the desk's parts (deskcommands.h).
    void registerPartCommands();
    void buildMenus();
    void updateCommandStates();
    void applyRoleLayout();
    void applyDisplaySettings();
    void setAreaShown(const QString &entry, bool shown, bool store);
    void startTimers();
    void showStatus();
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

    ShellMenus menus_;
    CommandDispatcher dispatcher_;
    std::function<void(QChar)> quickFind_;
    bool closeConfirmed_ = false;
    QList<std::function<void()>> closeSteps_;

    // Widgets
    LeftPanel *leftPanel_ = nullptr;
    QWidget *centre_ = nullptr;
    QWidget *toolbar_ = nullptr;
    QWidget *toolbarButtons_ = nullptr;
    BoardPanel *boardPanel_ = nullptr;
    QSplitter *lowerSplit_ = nullptr;
    QTreeWidget *pendingIssues_ = nullptr;
    QAction *largeIconsAction_ = nullptr;
    QList<QPair<ShellCommand, QAction *>> commandActions_;
    QList<QPair<ShellCommand, QAbstractButton *>> commandButtons_;
    QHash<QString, QLabel *> status_;
    int statusInsertAt_ = 0;
    FaultTray *tray_ = nullptr;

    QTimer clockTimer_;
};

} // namespace lanvira::ui
