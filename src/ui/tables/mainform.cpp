// The main window.
#include "tables/mainform.h"

#include "access/admindialogs.h"
#include "access/roles.h"
#include "common/deskcontext.h"
#include "common/errorreport.h"
#include "common/logs.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "data/catalogue.h"
#include "shell/aboutdialog.h"
#include "shell/commandicons.h"
#include "shell/faulttray.h"
#include "shell/leftpanel.h"
#include "shell/skins.h"
#include "access/splash.h"
#include "tables/deskcommands.h"
#include "tables/rowactions.h"
#include "tables/tableboard.h"
#include "venue/modedialogs.h"
#include "venue/plandialogs.h"
#include "venue/tabledialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Permitted-item names that applyRoleLayout looks up in the role's rights to decide whether a
// non-cashier, non-storekeeper role works at the board.
const QString kOpenItem = QStringLiteral("开台");
const QString kCheckoutItem = QStringLiteral("结账");

// Status bar panels: a caption and its value.
const QString kStatusCompany = QStringLiteral("使用单位");
// Each caption text is also a key into status_: the value label is stored under the caption itself
// and the caption label under "caption:" plus the caption, so applyRoleLayout can hide or rename
// either one.
const QString kStatusOperator = QStringLiteral("操作员");
const QString kStatusBusiness = QStringLiteral("当前营业状态");
const QString kStatusRole = QStringLiteral("操作员角色");
const QString kStatusObject = QStringLiteral("当前对象");
const QString kStatusPending = QStringLiteral("待出库单数");

// Returns null when the running core instance is not a QApplication, and callers then skip
// applying the skin instead of dereferencing it.
QApplication *application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

// The build order matters. The rights and view options must be read before buildCentre, because
// the board panel and the large-icon action take them. The left panel must exist before the centre
// lays it out. The status bar must be built before the parts register, because they may call
// addStatusWidget or setLowerPanel. Commands must be registered before buildMenus, so the first
// updateCommandStates sees them. The role layout must run before startTimers, which reads
// boardShown_ and lampTimerWanted_.
TMainForm::TMainForm(DeskContext &context, std::unique_ptr<RowActions> actions, QWidget *parent)
    : QMainWindow(parent), ctx_(context), actions_(std::move(actions)),
      dispatcher_(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lanvira"));
    // The board panel keeps a reference to *actions_, so a default set is created here, before
    // buildCentre, when none is passed in.
    if (!actions_)
        actions_ = createRowActions(ctx_);

    rights_ = roleMenuRights(ctx_.db, ctx_.session.role);
    permittedItems_ = joinPermissionItems(rights_.commands);
    view_ = readViewOptions(ctx_.folder.sysSetIni());
    skin_ = view_.skin;
    if (QApplication *app = application())
        applySkin(*app, skin_);

    tray_ = new FaultTray(this);
    // The tray's request goes through the dispatcher like any menu command.
    connect(tray_, &FaultTray::syncLogWanted, this, [this] { dispatcher_.runLink(command::SyncLog); });
    buildLeftPanel();
    buildCentre();
    buildStatusBar();
    registerCommands();
    registerPartCommands();
    buildMenus();
    applyRoleLayout();
    applyDisplaySettings();

    // Fills the board at once rather than waiting for the first 60-second tick.
    boardPanel_->refresh();
    startTimers();

    // Installed on the whole application so that key presses on any child widget, and clicks on
    // the product label, reach eventFilter first.
    QCoreApplication::instance()->installEventFilter(this);
    // The size it has where the desktop cannot maximise it.
    if (QScreen *shown = screen())
        resize(shown->availableGeometry().size());
    else
        resize(1280, 800);
}

// The application outlives the window, so the filter must be removed, or later events would reach
// a destroyed object.
TMainForm::~TMainForm()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// Building the window

void TMainForm::buildLeftPanel()
{
    // Created here but placed in the body layout by buildCentre. Its exit request goes through
    // close(), so the exit question and the close steps still run.
    leftPanel_ = new LeftPanel(this);
    leftPanel_->showTime(ctx_.clock.now());
    connect(leftPanel_, &LeftPanel::exitWanted, this, &QWidget::close);
}

void TMainForm::buildCentre()
{
    centre_ = new QWidget(this);
    centre_->setObjectName(QStringLiteral("BSEP1"));
    auto *caption = new QLabel(QStringLiteral("桌台一览表"), centre_);
    caption->setObjectName(QStringLiteral("BoardCaption"));

    toolbar_ = new QWidget(centre_);
    toolbar_->setObjectName(QStringLiteral("TB"));
    toolbar_->setAttribute(Qt::WA_StyledBackground);
    // The command buttons are placed later with absolute geometry inside toolbarButtons_, so their
    // height is worked out from this fixed height.
    toolbar_->setFixedHeight(kToolbarHeight);
    toolbarButtons_ = new QWidget(toolbar_);
    auto *look = new QToolButton(toolbar_);
    look->setObjectName(QStringLiteral("Btn_Look"));
    look->setText(QStringLiteral("切换界面风格"));
    look->setIcon(commandIcon(QStringLiteral("风"), 5));
    look->setIconSize(QSize(32, 32));
    look->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    look->setPopupMode(QToolButton::InstantPopup);
    // Wide enough for the caption's pixel width plus 28 pixels. For example, a caption 84 pixels
    // wide gives a minimum of 112.
    look->setMinimumWidth(look->fontMetrics().horizontalAdvance(look->text()) + 28);
    auto *lookMenu = new QMenu(look);
    lookMenu->addAction(QStringLiteral("更换皮肤"), this, &TMainForm::nextLook);
    largeIconsAction_ = lookMenu->addAction(QStringLiteral("大图标显示"));
    largeIconsAction_->setCheckable(true);
    largeIconsAction_->setChecked(view_.largeIcons);
    // Applies the size to the board straight away; nothing here writes it back to the stored view
    // options.
    connect(largeIconsAction_, &QAction::toggled, this, [this](bool large) { boardPanel_->setLargeIcons(large); });
    look->setMenu(lookMenu);
    auto *toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(0, 0, 6, 0);
    toolbarLayout->addWidget(toolbarButtons_);
    toolbarLayout->addStretch(1);
    toolbarLayout->addWidget(look);

    // Needs ctx_, *actions_, permittedItems_ and view_ to be set already, and it keeps references
    // to the first two.
    boardPanel_ = new BoardPanel(ctx_, *actions_, permittedItems_, view_, centre_);
    connect(boardPanel_, &BoardPanel::changed, this, &TMainForm::showStatus);
    // Toggles made from the board menu pass store = true, so the choice is saved as the operator's
    // parameter.
    connect(boardPanel_, &BoardPanel::areaToggled, this, [this](const QString &entry, bool on) {
        setAreaShown(entry, on, true);
    });

    // The bar's pending-issue list beside the board (and the whole centre for a storekeeper).
    pendingIssues_ = new QTreeWidget(centre_);
    pendingIssues_->setObjectName(QStringLiteral("Bslv1"));
    pendingIssues_->setRootIsDecorated(false);
    pendingIssues_->setHeaderLabels({QStringLiteral("销售小票号"), QStringLiteral("销售类型"), QStringLiteral("消费桌台"),
                                     QStringLiteral("商品数量"), QStringLiteral("提成人"), QStringLiteral("点单商品")});
    // Hidden by default; only the storekeeper layout shows it.
    pendingIssues_->hide();

    auto *split = new QSplitter(Qt::Horizontal, centre_);
    split->setObjectName(QStringLiteral("Splitter_Bar"));
    split->addWidget(boardPanel_);
    split->addWidget(pendingIssues_);
    // The board takes three parts of the width and the pending list one part.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(centre_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addWidget(toolbar_);
    // The board above, the panel of a later part (consumption) below it.
    lowerSplit_ = new QSplitter(Qt::Vertical, centre_);
    lowerSplit_->setObjectName(QStringLiteral("Splitter_Lower"));
    // Non-collapsible, so a lower panel added by setLowerPanel cannot be dragged shut, and neither
    // can the board.
    lowerSplit_->setChildrenCollapsible(false);
    lowerSplit_->addWidget(split);
    layout->addWidget(lowerSplit_, 1);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(leftPanel_);
    bodyLayout->addWidget(centre_, 1);
    setCentralWidget(body);

    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MM1"));
    setMenuBar(menu);
}

void TMainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("MSB"));
    bar->setSizeGripEnabled(false);
    // Each call adds a caption label and a value label and raises statusInsertAt_ by 2. After the
    // five calls below it is 10, the index just before the product label, so widgets added later
    // by addStatusWidget land between the panels and the product label.
    auto add = [this, bar](const QString &caption) {
        auto *title = new QLabel(caption, bar);
        title->setObjectName(QStringLiteral("MSB_Caption_") + caption);
        title->setProperty("panel", QStringLiteral("caption"));
        auto *value = new QLabel(bar);
        value->setObjectName(QStringLiteral("MSB_") + caption);
        value->setMinimumWidth(60);
        bar->addWidget(title);
        bar->addWidget(value);
        status_.insert(caption, value);
        status_.insert(QStringLiteral("caption:") + caption, title);
        statusInsertAt_ += 2;
    };
    add(kStatusCompany);
    add(kStatusOperator);
    add(kStatusBusiness);
    add(kStatusRole);
    add(kStatusObject);
    auto *product = new QLabel(QStringLiteral("Lanvira"), bar);
    product->setObjectName(QStringLiteral("MSB_Product"));
    product->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    product->setCursor(Qt::PointingHandCursor);
    // A click on this label is caught in eventFilter and opens the About box.
    product->installEventFilter(this);
    bar->addWidget(product, 1);
    status_.insert(QStringLiteral("product"), product);
}

void TMainForm::registerCommands()
{
    dispatcher_.add(command::OpenTable, [this] { boardPanel_->openCommand(); });
    dispatcher_.add(command::Checkout, [this] { boardPanel_->checkoutCommand(); });
    dispatcher_.add(command::NextLook, [this] { nextLook(); });
    dispatcher_.add(command::About, [this] { showAbout(); });
    // A missing help file is passed over without a message.
    dispatcher_.add(command::Help, [this] { dispatcher_.runLink(QStringLiteral("Help.chm")); });
    // All five venue modules share one handler; the name is captured by value so each closure
    // opens its own window.
    for (const QString &name : {kTableModule, kTableClassModule, kModeModule, kPlanModule, kHolidayModule})
        dispatcher_.add(name, [this, name] { openVenueWindow(name); });
    dispatcher_.add(QStringLiteral("系统角色管理"), [this] {
        TSysRoleF window(listContext(ctx_), this);
        window.exec();
    });
    dispatcher_.add(kOperatorModule, [this] {
        TSysUserInfF window(listContext(ctx_), this);
        window.exec();
    });
}

void TMainForm::registerPartCommands()
{
    registerRunningTableCommands(*this, ctx_);
    registerGoodsCommands(*this, ctx_);
    registerMemberCommands(*this, ctx_);
    registerShiftCommands(*this, ctx_);
    registerSettingsCommands(*this, ctx_);
    registerOrderCommands(*this, ctx_);
    registerMoveCommands(*this, ctx_);
    registerReminderCommands(*this, ctx_);
    registerSyncWorker(*this, ctx_);
    registerTakeAwayCommands(*this, ctx_);
    registerReportCommands(*this, ctx_);
}

void TMainForm::buildMenus()
{
    // Can be run again: the menu bar, the earlier toolbar buttons and both command lists are
    // cleared first, so a rebuild never duplicates entries.
    menus_ = readShellMenus(ctx_.db, rights_, ctx_.session.operatorName);

    menuBar()->clear();
    // Only direct QToolButton children of toolbarButtons_ are deleted; the skin button is a child
    // of toolbar_ and survives.
    qDeleteAll(toolbarButtons_->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly));
    commandActions_.clear();
    commandButtons_.clear();

    const auto dispatch = [this](const ShellCommand &command) { dispatcher_.dispatch(command); };
    // The left panel's buttons come first, and the toolbar buttons are appended below, so
    // updateCommandStates covers both.
    commandButtons_ = leftPanel_->setCategories(menus_.categories, dispatch);
    for (const ShellCategory &category : menus_.categories) {
        // The menu bar shows the class names only; their pictures stand on the category titles.
        QMenu *menu = menuBar()->addMenu(category.name);
        menu->setObjectName(QStringLiteral("MM1_") + category.name);
        for (const ShellCommand &command : category.commands) {
            QAction *action = menu->addAction(commandIcon(command.name, command.imageIndex), command.name);
            action->setObjectName(QStringLiteral("MM1_") + command.name);
            connect(action, &QAction::triggered, this, [dispatch, command] { dispatch(command); });
            commandActions_ << qMakePair(command, action);
        }
    }

    QStringList names;
    for (const ShellCommand &c : menus_.toolbar)
        names << c.name;
    // The slots are worked out from the names alone, and slot i belongs to toolbar command i.
    const QList<ToolbarSlot> slots = toolbarSlots(names);
    // Tracks the right edge of the last button. With no toolbar commands it stays 4 and the strip
    // is 8 wide; a last slot at left 300 and width 60 gives 360 and a width of 364.
    int right = 4;
    for (qsizetype i = 0; i < menus_.toolbar.size(); ++i) {
        const ShellCommand &command = menus_.toolbar.at(i);
        auto *button = new QToolButton(toolbarButtons_);
        button->setObjectName(QStringLiteral("TB_") + command.name);
        button->setText(command.name);
        button->setToolTip(command.name);
        button->setProperty("tag", command.type);
        button->setIcon(commandIcon(command.name, command.imageIndex));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setGeometry(slots.at(i).left, 4, slots.at(i).width, kToolbarHeight - 8);
        connect(button, &QToolButton::clicked, this, [this, command] { dispatcher_.dispatch(command); });
        commandButtons_ << qMakePair(command, static_cast<QAbstractButton *>(button));
        right = slots.at(i).left + slots.at(i).width;
    }
    toolbarButtons_->setFixedSize(right + 4, kToolbarHeight);
    updateCommandStates();
}

// Enables each menu action and button by whether the dispatcher can run its command. addCommand
// calls this again, so commands that parts register later become enabled.
void TMainForm::updateCommandStates()
{
    for (const auto &[command, action] : commandActions_)
        action->setEnabled(dispatcher_.available(command));
    for (const auto &[command, button] : commandButtons_)
        button->setEnabled(dispatcher_.available(command));
}

void TMainForm::applyRoleLayout()
{
    const QString &role = ctx_.session.role;
    const bool cashier = role == role::Cashier;
    const bool storekeeper = role == role::Storekeeper;
    // A role that may open or check out tables needs the board to choose them on; the
    // administrator's role holds every command and so works at the board too.
    boardShown_ = cashier || (!storekeeper && (rights_.allowsCommand(kOpenItem) || rights_.allowsCommand(kCheckoutItem)));
    // Automatic lamp-off only runs where the board is shown.
    lampTimerWanted_ = boardShown_;
    // For a storekeeper, the pending list takes the centre and the object panel's caption becomes
    // the pending-count caption. showStatus then leaves that value alone.
    if (storekeeper) {
        boardPanel_->hide();
        pendingIssues_->show();
        status_.value(QStringLiteral("caption:") + kStatusObject)->setText(kStatusPending);
        status_.value(QStringLiteral("caption:") + kStatusBusiness)->hide();
        status_.value(kStatusBusiness)->hide();
    } else if (!boardShown_) {
        boardPanel_->hide();
        for (const QString &panel : {kStatusBusiness, kStatusRole, kStatusObject}) {
            status_.value(QStringLiteral("caption:") + panel)->hide();
            status_.value(panel)->hide();
        }
    }
    showStatus();
}

void TMainForm::applyDisplaySettings()
{
    const bool cashier = ctx_.session.role == role::Cashier;
    // A missing parameter is passed to isYes as an empty string. A database error counts as shown,
    // so a read failure never hides an area.
    auto setting = [this](const QString &name) {
        try {
            return isYes(readParameter(ctx_.db, ctx_.session.operatorName, name).value_or(QString()));
        } catch (const DbError &) {
            return true;
        }
    };
    // store = false: start-up only applies the saved choices and never writes them back.
    setAreaShown(boardmenu::ShowToolbar, setting(param::ShowToolbar), false);
    // Roles other than the cashier always have the main menu and the category buttons.
    setAreaShown(boardmenu::ShowMainMenu, !cashier || setting(param::ShowMainMenu), false);
    setAreaShown(boardmenu::ShowLeftPanel, !cashier || setting(param::ShowLeftMenu), false);
}

// Maps a menu entry to its widget and its parameter. For an entry that is none of the three,
// nothing is shown or stored, and only a matching menu action is checked. The check keeps the
// board menu in step with settings applied at start-up.
void TMainForm::setAreaShown(const QString &entry, bool shown, bool store)
{
    QString parameter;
    if (entry == boardmenu::ShowToolbar) {
        toolbar_->setVisible(shown);
        parameter = param::ShowToolbar;
    } else if (entry == boardmenu::ShowMainMenu) {
        menuBar()->setVisible(shown);
        parameter = param::ShowMainMenu;
    } else if (entry == boardmenu::ShowLeftPanel) {
        leftPanel_->setVisible(shown);
        parameter = param::ShowLeftMenu;
    }
    if (QAction *a = boardPanel_->action(entry))
        a->setChecked(shown);
    if (store && !parameter.isEmpty())
        writeParameter(ctx_.db, ctx_.session.operatorName, parameter, shown ? QStringLiteral("是") : QStringLiteral("否"));
}

void TMainForm::startTimers()
{
    // Updates the left panel's clock once a second.
    clockTimer_.setInterval(1000);
    connect(&clockTimer_, &QTimer::timeout, this, [this] { leftPanel_->showTime(ctx_.clock.now()); });
    clockTimer_.start();

    // The 60-second refresh runs only where the board is shown, and the lamp-off timer as
    // applyRoleLayout decided.
    boardPanel_->start(boardShown_, lampTimerWanted_);
}

// ---------------------------------------------------------------------------------------
// The board panel

TableBoard *TMainForm::board() const
{
    // The board accessors below only forward to the panel, so other parts reach it through the
    // window alone.
    return boardPanel_->board();
}

void TMainForm::refreshBoard()
{
    boardPanel_->refresh();
}

void TMainForm::enterTable(const QString &table)
{
    boardPanel_->enterTable(table);
}

const CurrentObject &TMainForm::currentObject() const
{
    return boardPanel_->currentObject();
}

QMenu *TMainForm::boardMenu() const
{
    return boardPanel_->menu();
}

QAction *TMainForm::boardAction(const QString &entry) const
{
    return boardPanel_->action(entry);
}

void TMainForm::updateBoardMenu()
{
    boardPanel_->updateMenu();
}

void TMainForm::lampOffTick()
{
    boardPanel_->lampOffTick();
}

// Runs after the role layout and on every changed signal. The company text is two spaces, the
// venue name, "__" and the station. The business panel shows the panel's count of tables in use.
void TMainForm::showStatus()
{
    status_.value(kStatusCompany)->setText(QStringLiteral("  ") + ctx_.venue.name + QStringLiteral("__") +
                                           ctx_.session.station);
    status_.value(kStatusOperator)->setText(ctx_.session.operatorName);
    status_.value(kStatusBusiness)->setText(QString::number(boardPanel_->tablesInUse()));
    status_.value(kStatusRole)->setText(ctx_.session.role);
    if (ctx_.session.role != role::Storekeeper)
        status_.value(kStatusObject)->setText(boardPanel_->selectedTable());
}

void TMainForm::nextLook()
{
    // Moves to the next skin, applies it to the whole application and stores it in the system
    // settings file, so the choice survives a restart.
    skin_ = nextSkin(skin_);
    if (QApplication *app = application())
        applySkin(*app, skin_);
    storeSkin(ctx_.folder.sysSetIni(), skin_);
}

void TMainForm::showAbout()
{
    TAboutF about(versionText(ctx_.folder.sysSetIni()), ctx_.venue.name, this);
    about.exec();
}

void TMainForm::openVenueWindow(const QString &name)
{
    // An unknown name opens no dialog and returns without refreshing.
    const VenueContext venue = listContext(ctx_);
    std::unique_ptr<QDialog> window;
    if (name == kTableModule)
        window = std::make_unique<TTableInfF>(venue, this);
    else if (name == kTableClassModule)
        window = std::make_unique<TTableClassInfF>(venue, this);
    else if (name == kModeModule)
        window = std::make_unique<TConsumerStyleInf>(venue, this);
    else if (name == kPlanModule)
        window = std::make_unique<TChargeRulesInfF>(venue, this);
    else if (name == kHolidayModule)
        window = std::make_unique<THolidayInfF>(venue, this);
    if (!window)
        return;
    // Runs modally; the board is refreshed only after the dialog closes.
    window->exec();
    // Tables, classes and the tariff may have changed.
    refreshBoard();
}

// ---------------------------------------------------------------------------------------
// What other parts plug in

void TMainForm::setRowCommand(const QString &entry, RowCommand run)
{
    boardPanel_->setRowCommand(entry, std::move(run));
}

void TMainForm::addCommand(const QString &name, std::function<void()> run)
{
    dispatcher_.add(name, std::move(run));
    updateCommandStates();
}

// Index 0 is the board splitter and index 1 the new panel, so they share the height in a 3:2
// ratio.
void TMainForm::setLowerPanel(QWidget *panel)
{
    lowerSplit_->addWidget(panel);
    lowerSplit_->setStretchFactor(0, 3);
    lowerSplit_->setStretchFactor(1, 2);
}

QGroupBox *TMainForm::reminderGroup() const
{
    return leftPanel_->reminderGroup();
}

void TMainForm::addStatusWidget(QWidget *widget)
{
    // Each widget goes in at the running index, which then moves on, so widgets appear left to
    // right in the order added, still before the product label.
    statusBar()->insertWidget(statusInsertAt_++, widget);
}

void TMainForm::setRoundsDialog(std::function<bool(QWidget *, const BoardRow &)> dialog)
{
    boardPanel_->setRoundsDialog(std::move(dialog));
}

void TMainForm::setQuickFind(std::function<void(QChar)> quickFind)
{
    quickFind_ = std::move(quickFind);
}

// Searches only the category commands, not the toolbar list. The first command with that name
// decides, and an unknown name gives false.
bool TMainForm::commandAvailable(const QString &name) const
{
    for (const ShellCategory &c : menus_.categories)
        for (const ShellCommand &m : c.commands)
            if (m.name == name)
                return dispatcher_.available(m);
    return false;
}

void TMainForm::addCloseStep(std::function<void()> step)
{
    closeSteps_ << std::move(step);
}

// Uses the same search as commandAvailable and returns the dispatcher's result; an unknown name
// gives false.
bool TMainForm::runCommand(const QString &name)
{
    for (const ShellCategory &c : menus_.categories)
        for (const ShellCommand &m : c.commands)
            if (m.name == name)
                return dispatcher_.dispatch(m);
    return false;
}

// ---------------------------------------------------------------------------------------
// Keyboard and closing

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Consumed, so the label itself never sees the release.
    if (watched == status_.value(QStringLiteral("product")) && event->type() == QEvent::MouseButtonRelease) {
        showAbout();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    // The window previews the keys of its own widgets (not those of its dialogs or menus).
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys typed in other windows, or while a popup or modal dialog is active, pass through
    // untouched. Typing in a dialog therefore neither closes the window nor starts a quick find.
    if (!widget || widget->window() != this || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape goes through close(), so the exit question still applies.
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const QString text = key->text();
    // A single letter or digit goes to the quick find as long as Ctrl and Alt are not held; Shift
    // is allowed. The key is consumed, so the focused widget does not also receive it.
    if (quickFind_ && text.size() == 1 && text.at(0).isLetterOrNumber() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        quickFind_(text.at(0));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Only the first close asks. Declining ignores the event and leaves the window open.
    if (!closeConfirmed_ && !ask(this, kExitQuestion)) {
        event->ignore();
        return;
    }
    // The close steps run once; a later close event after confirmation skips both the question and
    // the steps.
    if (!closeConfirmed_) {
        closeConfirmed_ = true;
        for (const auto &step : closeSteps_)
            step();
    }
    // Every accepted close stops the clock, the board's timers and any pending refresh.
    clockTimer_.stop();
    boardPanel_->stop();
    event->accept();
}

} // namespace lanvira::ui
