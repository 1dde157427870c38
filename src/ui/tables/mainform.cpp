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
#include "members/cardcheck.h"
#include "shell/aboutdialog.h"
#include "shell/commandicons.h"
#include "shell/faulttray.h"
#include "shell/skins.h"
#include "access/splash.h"
#include "tables/opentable.h"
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

const QString kOpenItem = QStringLiteral("开台");
const QString kCheckoutItem = QStringLiteral("结账");

// Status bar panels: a caption and its value.
const QString kStatusCompany = QStringLiteral("使用单位");
const QString kStatusOperator = QStringLiteral("操作员");
const QString kStatusBusiness = QStringLiteral("当前营业状态");
const QString kStatusRole = QStringLiteral("操作员角色");
const QString kStatusObject = QStringLiteral("当前对象");
const QString kStatusPending = QStringLiteral("待出库单数");

// Refresh notices often come in bursts (a dialog's own notice, then the same notice back
// from the database): one refresh for all of them, still well within a second.
constexpr int kCoalesceMs = 150;

QApplication *application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

TMainForm::TMainForm(DeskContext &context, std::unique_ptr<RowActions> actions, QWidget *parent)
    : QMainWindow(parent), ctx_(context), actions_(std::move(actions)),
      dispatcher_(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lanvira"));
    if (!actions_)
        actions_ = createRowActions(ctx_);

    rights_ = roleMenuRights(ctx_.db, ctx_.session.role);
    permittedItems_ = joinPermissionItems(rights_.commands);
    view_ = readViewOptions(ctx_.folder.sysSetIni());
    skin_ = view_.skin;
    if (QApplication *app = application())
        applySkin(*app, skin_);

    tray_ = new FaultTray(this);
    connect(tray_, &FaultTray::syncLogWanted, this, [this] { dispatcher_.runLink(command::SyncLog); });
    buildLeftPanel();
    buildCentre();
    buildStatusBar();
    buildBoardMenu();
    registerCommands();
    buildMenus();
    applyRoleLayout();
    applyDisplaySettings();

    board_->setLargeIcons(view_.largeIcons);
    setBoardLayout(view_.layout);
    refreshBoard();
    startTimers();

    connect(&ctx_.notifier, &TableNotifier::changed, this, &TMainForm::scheduleRefresh);
    QCoreApplication::instance()->installEventFilter(this);
    // The size it has where the desktop cannot maximise it.
    if (QScreen *shown = screen())
        resize(shown->availableGeometry().size());
    else
        resize(1280, 800);
}

TMainForm::~TMainForm()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// Building the window

void TMainForm::buildLeftPanel()
{
    leftPanel_ = new QWidget(this);
    leftPanel_->setObjectName(QStringLiteral("bsSkinPanel1"));
    leftPanel_->setAttribute(Qt::WA_StyledBackground);
    leftPanel_->setFixedWidth(190);

    clock_ = new QLCDNumber(8, leftPanel_);
    clock_->setObjectName(QStringLiteral("RLED"));
    clock_->setSegmentStyle(QLCDNumber::Flat);
    clock_->setFixedHeight(46);
    clock_->display(ctx_.clock.now().toString(QStringLiteral("HH:mm:ss")));

    categories_ = new QToolBox(leftPanel_);
    categories_->setObjectName(QStringLiteral("MB"));

    reminderGroup_ = new QGroupBox(QStringLiteral("到时提醒："), leftPanel_);
    reminderGroup_->setObjectName(QStringLiteral("GB_Reminder"));
    auto *reminderText = new QPlainTextEdit(reminderGroup_);
    reminderText->setObjectName(QStringLiteral("Memo_Reminder"));
    reminderText->setReadOnly(true);
    auto *reminderLayout = new QVBoxLayout(reminderGroup_);
    reminderLayout->addWidget(reminderText);
    reminderGroup_->hide();

    auto *exit = new QPushButton(commandIcon(QStringLiteral("退"), 1), QStringLiteral(" 退出系统"), leftPanel_);
    exit->setObjectName(QStringLiteral("Btn_Exit"));
    exit->setMinimumHeight(34);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(leftPanel_);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(clock_);
    layout->addWidget(categories_, 1);
    layout->addWidget(reminderGroup_);
    layout->addWidget(exit);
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
    toolbar_->setFixedHeight(kToolbarHeight);
    toolbarButtons_ = new QWidget(toolbar_);
    auto *look = new QToolButton(toolbar_);
    look->setObjectName(QStringLiteral("Btn_Look"));
    look->setText(QStringLiteral("切换界面风格"));
    look->setIcon(commandIcon(QStringLiteral("风"), 5));
    look->setIconSize(QSize(32, 32));
    look->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    look->setPopupMode(QToolButton::InstantPopup);
    look->setMinimumWidth(look->fontMetrics().horizontalAdvance(look->text()) + 28);
    auto *lookMenu = new QMenu(look);
    lookMenu->addAction(QStringLiteral("更换皮肤"), this, &TMainForm::nextLook);
    largeIconsAction_ = lookMenu->addAction(QStringLiteral("大图标显示"));
    largeIconsAction_->setCheckable(true);
    largeIconsAction_->setChecked(view_.largeIcons);
    connect(largeIconsAction_, &QAction::toggled, this, &TMainForm::setLargeIcons);
    look->setMenu(lookMenu);
    auto *toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(0, 0, 6, 0);
    toolbarLayout->addWidget(toolbarButtons_);
    toolbarLayout->addStretch(1);
    toolbarLayout->addWidget(look);

    board_ = new TableBoard(centre_);
    connect(board_, &TableBoard::rowActivated, this, &TMainForm::enterTable);
    connect(board_, &TableBoard::selectionChanged, this, &TMainForm::selectionChanged);
    connect(board_, &TableBoard::contextMenuWanted, this, &TMainForm::showBoardMenu);

    // The bar's pending-issue list beside the board (and the whole centre for a storekeeper).
    pendingIssues_ = new QTreeWidget(centre_);
    pendingIssues_->setObjectName(QStringLiteral("Bslv1"));
    pendingIssues_->setRootIsDecorated(false);
    pendingIssues_->setHeaderLabels({QStringLiteral("销售小票号"), QStringLiteral("销售类型"), QStringLiteral("消费桌台"),
                                     QStringLiteral("商品数量"), QStringLiteral("提成人"), QStringLiteral("点单商品")});
    pendingIssues_->hide();

    auto *split = new QSplitter(Qt::Horizontal, centre_);
    split->setObjectName(QStringLiteral("Splitter_Bar"));
    split->addWidget(board_);
    split->addWidget(pendingIssues_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(centre_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addWidget(toolbar_);
    layout->addWidget(split, 1);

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
    product->installEventFilter(this);
    bar->addWidget(product, 1);
    status_.insert(QStringLiteral("product"), product);
}

void TMainForm::buildBoardMenu()
{
    using namespace boardmenu;
    boardMenu_ = new QMenu(this);
    boardMenu_->setObjectName(QStringLiteral("BSPM2"));
    auto add = [this](QMenu *menu, const QString &entry, std::function<void()> run) {
        QAction *a = menu->addAction(entry);
        a->setObjectName(entry);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        boardActions_.insert(entry, a);
        return a;
    };
    auto rowCommand = [this](const QString &entry) {
        return [this, entry] {
            const auto row = rowOf(board_->selectedTable());
            const RowCommand run = rowCommands_.value(entry);
            if (row && run) {
                run(this, *row);
                refreshBoard();
            }
        };
    };
    add(boardMenu_, OpenOrCheckout, [this] {
        const QString table = board_->selectedTable();
        if (!table.isEmpty())
            enterTable(table);
    });
    for (const QString &entry : {MergeCheckout, CancelMerge, ChangeCard, ChangeTable, Pause, Resume,
                                 RestoreCheckout, DepositTopUp})
        add(boardMenu_, entry, rowCommand(entry));
    boardMenu_->addSeparator();
    add(boardMenu_, TemporaryLamp, [this] { runLampCommand(BoardLampCommand::TemporaryOn); });
    add(boardMenu_, ResendOn, [this] { runLampCommand(BoardLampCommand::ResendOn); });
    add(boardMenu_, ResendOff, [this] { runLampCommand(BoardLampCommand::ResendOff); });
    boardMenu_->addSeparator();
    add(boardMenu_, Reminder, rowCommand(Reminder));
    boardMenu_->addSeparator();

    auto *layouts = new QActionGroup(this);
    QAction *list = add(boardMenu_, ListView, [this] { setBoardLayout(BoardLayout::List); });
    QMenu *icons = boardMenu_->addMenu(IconView);
    icons->setObjectName(IconView);
    QAction *top = add(icons, IconsFromTop, [this] { setBoardLayout(BoardLayout::IconsFromTop); });
    QAction *left = add(icons, IconsFromLeft, [this] { setBoardLayout(BoardLayout::IconsFromLeft); });
    for (QAction *a : {list, top, left}) {
        a->setCheckable(true);
        layouts->addAction(a);
    }
    boardMenu_->addSeparator();
    for (const QString &entry : {ShowMainMenu, ShowToolbar, ShowLeftPanel}) {
        QAction *a = add(boardMenu_, entry, [] {});
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, entry](bool on) { setAreaShown(entry, on, true); });
    }
    QAction *barView = add(boardMenu_, ShowBarView, [] {});
    barView->setCheckable(true);
    // The pending-issue list is filled by the bar's issuing service, which this desk does not
    // have yet; the entry stays off until it does.
    barView->setEnabled(false);
    boardMenu_->addSeparator();
    add(boardMenu_, Refresh, [this] { refreshBoard(); });
}

void TMainForm::registerCommands()
{
    dispatcher_.add(command::OpenTable, [this] { openCommand(); });
    dispatcher_.add(command::Checkout, [this] { checkoutCommand(); });
    dispatcher_.add(command::NextLook, [this] { nextLook(); });
    dispatcher_.add(command::About, [this] { showAbout(); });
    // A missing help file is passed over without a message.
    dispatcher_.add(command::Help, [this] { dispatcher_.runLink(QStringLiteral("Help.chm")); });
    for (const QString &name : {kTableModule, kTableClassModule, kModeModule, kPlanModule, kHolidayModule})
        dispatcher_.add(name, [this, name] { openVenueWindow(name); });
    dispatcher_.add(QStringLiteral("系统角色管理"), [this] {
        TSysRoleF window({ctx_.db, ctx_.clock, ctx_.session, ctx_.folder.outputDir()}, this);
        window.exec();
    });
    dispatcher_.add(kOperatorModule, [this] {
        TSysUserInfF window({ctx_.db, ctx_.clock, ctx_.session, ctx_.folder.outputDir()}, this);
        window.exec();
    });
}

void TMainForm::buildMenus()
{
    menus_ = readShellMenus(ctx_.db, rights_, ctx_.session.operatorName);

    while (categories_->count() > 0) {
        QWidget *page = categories_->widget(0);
        categories_->removeItem(0);
        page->deleteLater();
    }
    menuBar()->clear();
    qDeleteAll(toolbarButtons_->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly));
    commandActions_.clear();
    commandButtons_.clear();

    for (const ShellCategory &category : menus_.categories) {
        auto *page = new QWidget(categories_);
        page->setObjectName(QStringLiteral("MB_") + category.name);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->setSpacing(2);
        // The menu bar shows the class names only; their pictures stand on the category titles.
        QMenu *menu = menuBar()->addMenu(category.name);
        menu->setObjectName(QStringLiteral("MM1_") + category.name);
        for (const ShellCommand &command : category.commands) {
            auto *button = new QToolButton(page);
            button->setObjectName(QStringLiteral("MB_") + command.name);
            button->setText(command.name);
            button->setToolTip(command.name);
            button->setIcon(commandIcon(command.name, command.imageIndex));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(button, &QToolButton::clicked, this, [this, command] { dispatcher_.dispatch(command); });
            pageLayout->addWidget(button);
            commandButtons_ << qMakePair(command, static_cast<QAbstractButton *>(button));

            QAction *action = menu->addAction(commandIcon(command.name, command.imageIndex), command.name);
            action->setObjectName(QStringLiteral("MM1_") + command.name);
            connect(action, &QAction::triggered, this, [this, command] { dispatcher_.dispatch(command); });
            commandActions_ << qMakePair(command, action);
        }
        pageLayout->addStretch(1);
        categories_->addItem(page, commandIcon(category.name, category.position), category.name);
    }

    QStringList names;
    for (const ShellCommand &c : menus_.toolbar)
        names << c.name;
    const QList<ToolbarSlot> slots = toolbarSlots(names);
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
    lampTimerWanted_ = boardShown_;
    if (storekeeper) {
        board_->hide();
        pendingIssues_->show();
        status_.value(QStringLiteral("caption:") + kStatusObject)->setText(kStatusPending);
        status_.value(QStringLiteral("caption:") + kStatusBusiness)->hide();
        status_.value(kStatusBusiness)->hide();
    } else if (!boardShown_) {
        board_->hide();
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
    auto setting = [this](const QString &name) {
        try {
            return isYes(readParameter(ctx_.db, ctx_.session.operatorName, name).value_or(QString()));
        } catch (const DbError &) {
            return true;
        }
    };
    setAreaShown(boardmenu::ShowToolbar, setting(param::ShowToolbar), false);
    // Roles other than the cashier always have the main menu and the category buttons.
    setAreaShown(boardmenu::ShowMainMenu, !cashier || setting(param::ShowMainMenu), false);
    setAreaShown(boardmenu::ShowLeftPanel, !cashier || setting(param::ShowLeftMenu), false);
}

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
    if (QAction *a = boardActions_.value(entry))
        a->setChecked(shown);
    if (store && !parameter.isEmpty())
        writeParameter(ctx_.db, ctx_.session.operatorName, parameter, shown ? QStringLiteral("是") : QStringLiteral("否"));
}

void TMainForm::startTimers()
{
    clockTimer_.setInterval(1000);
    connect(&clockTimer_, &QTimer::timeout, this,
            [this] { clock_->display(ctx_.clock.now().toString(QStringLiteral("HH:mm:ss"))); });
    clockTimer_.start();

    boardTimer_.setInterval(60000);
    connect(&boardTimer_, &QTimer::timeout, this, &TMainForm::refreshBoard);
    if (boardShown_)
        boardTimer_.start();

    lampTimer_.setInterval(10000);
    connect(&lampTimer_, &QTimer::timeout, this, &TMainForm::lampOffTick);
    if (lampTimerWanted_)
        lampTimer_.start();

    refreshSoon_.setSingleShot(true);
    refreshSoon_.setInterval(kCoalesceMs);
    connect(&refreshSoon_, &QTimer::timeout, this, &TMainForm::refreshBoard);
}

// ---------------------------------------------------------------------------------------
// The board

void TMainForm::scheduleRefresh()
{
    if (!refreshSoon_.isActive())
        refreshSoon_.start();
}

void TMainForm::refreshBoard()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    refreshSoon_.stop();
    try {
        // Another workstation may have saved the tariff: its revision says so in one read.
        std::shared_ptr<const Tariff> tariff =
            tariffWatch_.changed(ctx_.db) ? ctx_.tariff.reload(ctx_.db) : ctx_.tariff.get(ctx_.db);
        Board built = buildBoard(ctx_.db, *tariff, ctx_.session.moneyDecimals, civilSeconds(ctx_.clock.now()), true);
        board_->setRows(std::move(built.rows));
        if (built.errors != lastPriceErrors_) {
            // A record the tariff cannot price is logged when it appears, not every minute.
            lastPriceErrors_ = built.errors;
            if (!built.errors.isEmpty())
                logRefreshError(built.errors.join(QStringLiteral("；")));
        }
    } catch (const DbError &e) {
        // The rows shown stay; the failure is logged once for this refresh.
        tariffWatch_.reset();
        logRefreshError(e.message());
    }
    refreshing_ = false;
    fillCurrentObject();
    showStatus();
}

void TMainForm::logRefreshError(const QString &message)
{
    const QString type = logtype::Exception + QStringLiteral("_刷新桌台：") + message;
    try {
        writeSysLog(ctx_.db, ctx_.clock, ctx_.session.operatorName, type);
    } catch (const DbError &) {
        appendLocalLog(ctx_.folder.root(), ctx_.clock.now(), ctx_.session.operatorName, type);
    }
}

std::optional<BoardRow> TMainForm::rowOf(const QString &table) const
{
    const int row = board_->model()->rowOfTable(table);
    if (row < 0)
        return std::nullopt;
    return *board_->model()->rowAt(row);
}

void TMainForm::selectionChanged()
{
    fillCurrentObject();
    showStatus();
}

void TMainForm::fillCurrentObject()
{
    current_ = CurrentObject{};
    const BoardRow *selected = board_->selectedRow();
    if (!selected)
        return;
    const BoardRow row = *selected;
    current_.tableName = row.tableName;
    current_.tableClass = row.tableClass;
    current_.playId = row.playId;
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
        logRefreshError(e.message());
    }
}

void TMainForm::showStatus()
{
    status_.value(kStatusCompany)->setText(QStringLiteral("  ") + ctx_.venue.name + QStringLiteral("__") +
                                           ctx_.session.station);
    status_.value(kStatusOperator)->setText(ctx_.session.operatorName);
    int inUse = 0;
    for (const BoardRow &r : board_->rows())
        if (r.state == TableState::InUse)
            ++inUse;
    status_.value(kStatusBusiness)->setText(QString::number(inUse));
    status_.value(kStatusRole)->setText(ctx_.session.role);
    if (ctx_.session.role != role::Storekeeper)
        status_.value(kStatusObject)->setText(board_->selectedTable());
}

BoardOperator TMainForm::boardOperator() const
{
    return {ctx_.session.operatorName, permittedItems_, ctx_.session.station, ctx_.session.operateOthersTables};
}

void TMainForm::enterTable(const QString &table)
{
    const auto row = rowOf(table);
    if (!row)
        return;
    followEntry(*row, boardEntryFor(ctx_.db, *row, boardOperator()));
}

void TMainForm::followEntry(const BoardRow &row, const BoardEntryOutcome &outcome)
{
    switch (outcome.entry) {
    case BoardEntry::Nothing:
        return;
    case BoardEntry::Refused:
        warn(this, outcome.message);
        return;
    case BoardEntry::OpenTable:
        openTable(row);
        return;
    case BoardEntry::RoundsDialog: {
        if (!roundsDialog_) {
            warn(this, QStringLiteral("加局/结账功能尚未提供。"));
            return;
        }
        refreshBoard();
        const BoardRow fresh = rowOf(row.tableName).value_or(row);
        if (roundsDialog_(this, fresh))
            followEntry(fresh, checkoutEntryFor(fresh, boardOperator()));
        else
            refreshBoard();
        return;
    }
    case BoardEntry::Checkout:
        checkout(row, false);
        return;
    case BoardEntry::AskForCard: {
        const int answer = showMessage(this, MessageKind::Question, outcome.message,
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

void TMainForm::openTable(const BoardRow &row)
{
    board_->selectTable(row.tableName);
    fillCurrentObject();
    actions_->openTable(this, row);
    refreshBoard();
}

void TMainForm::checkout(const BoardRow &row, bool swipeFirst)
{
    // The dialog starts from the fees as they are now.
    board_->selectTable(row.tableName);
    refreshBoard();
    const BoardRow fresh = rowOf(row.tableName).value_or(row);
    actions_->checkout(this, fresh, swipeFirst);
    refreshBoard();
}

void TMainForm::openCommand()
{
    const QString table = board_->selectedTable();
    const BoardEntryOutcome out = openCommandFor(ctx_.db, table);
    if (out.entry == BoardEntry::Refused) {
        warn(this, out.message);
        return;
    }
    if (const auto row = rowOf(table))
        openTable(*row);
}

void TMainForm::checkoutCommand()
{
    const QString table = board_->selectedTable();
    const BoardEntryOutcome out = checkoutCommandFor(ctx_.db, table, boardOperator());
    if (out.entry == BoardEntry::Refused) {
        warn(this, out.message);
        return;
    }
    if (const auto row = rowOf(table))
        followEntry(*row, out);
}

void TMainForm::runLampCommand(BoardLampCommand command)
{
    const QString table = board_->selectedTable();
    if (table.isEmpty())
        return;
    const BoardLampRequest request{command, table, ctx_.session.operatorName, permittedItems_};
    QPointer<TMainForm> self(this);
    runBoardLampCommand(ctx_.lamps, ctx_.db, ctx_.clock, request, [self](const BoardLampOutcome &out) {
        if (!self)
            return;
        for (const QString &message : out.messages)
            warn(self, message);
        if (!out.ok)
            return;
        if (!out.refreshNotice.isEmpty()) {
            try {
                self->ctx_.notifier.tablesChanged(self->ctx_.db, out.refreshNotice);
            } catch (const DbError &e) {
                self->logRefreshError(e.message());
            }
        }
        self->refreshBoard();
    });
}

void TMainForm::lampOffTick()
{
    // A tick waits for the lamps of the previous one; ticks never overlap.
    if (lampTickRunning_)
        return;
    lampTickRunning_ = true;
    QPointer<TMainForm> self(this);
    try {
        autoLampOff(ctx_.lamps, ctx_.db, ctx_.clock, ctx_.session.operatorName, [self](const QStringList &off) {
            if (!self)
                return;
            self->lampTickRunning_ = false;
            if (!off.isEmpty())
                self->refreshBoard();
        });
    } catch (const DbError &e) {
        lampTickRunning_ = false;
        logRefreshError(e.message());
    }
}

void TMainForm::showBoardMenu(const QPoint &globalPos)
{
    // Without the right to open tables there are no table operations on a running table.
    const BoardRow *row = board_->selectedRow();
    if (row && row->hasPlay && !grantsItem(permittedItems_, kOpenItem))
        return;
    updateBoardMenu();
    boardMenu_->popup(globalPos);
}

void TMainForm::updateBoardMenu()
{
    using namespace boardmenu;
    const BoardRow *row = board_->selectedRow();
    const BoardMenu m = boardMenuFor(row, ctx_.session.lampOffOnPause);
    auto set = [this](const QString &entry, bool rule) {
        QAction *a = boardActions_.value(entry);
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

void TMainForm::setBoardLayout(BoardLayout layout)
{
    using namespace boardmenu;
    board_->setLayoutMode(layout);
    const QString entry = layout == BoardLayout::List ? ListView : layout == BoardLayout::IconsFromTop ? IconsFromTop
                                                                                                       : IconsFromLeft;
    if (QAction *a = boardActions_.value(entry))
        a->setChecked(true);
    if (layout != view_.layout) {
        view_.layout = layout;
        storeLayout(ctx_.folder.sysSetIni(), layout);
    }
}

void TMainForm::setLargeIcons(bool large)
{
    board_->setLargeIcons(large);
    if (large != view_.largeIcons) {
        view_.largeIcons = large;
        storeLargeIcons(ctx_.folder.sysSetIni(), large);
    }
}

void TMainForm::nextLook()
{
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
    const VenueContext venue{ctx_.db, ctx_.clock, ctx_.session, ctx_.folder.outputDir()};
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
    window->exec();
    // Tables, classes and the tariff may have changed.
    refreshBoard();
}

// ---------------------------------------------------------------------------------------
// What other parts plug in

void TMainForm::setRowCommand(const QString &entry, RowCommand run)
{
    rowCommands_.insert(entry, std::move(run));
}

void TMainForm::addCommand(const QString &name, std::function<void()> run)
{
    dispatcher_.add(name, std::move(run));
    updateCommandStates();
}

void TMainForm::setRoundsDialog(std::function<bool(QWidget *, const BoardRow &)> dialog)
{
    roundsDialog_ = std::move(dialog);
}

void TMainForm::setQuickFind(std::function<void(QChar)> quickFind)
{
    quickFind_ = std::move(quickFind);
}

bool TMainForm::commandAvailable(const QString &name) const
{
    for (const ShellCategory &c : menus_.categories)
        for (const ShellCommand &m : c.commands)
            if (m.name == name)
                return dispatcher_.available(m);
    return false;
}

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
    if (watched == status_.value(QStringLiteral("product")) && event->type() == QEvent::MouseButtonRelease) {
        showAbout();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    // The window previews the keys of its own widgets (not those of its dialogs or menus).
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const QString text = key->text();
    if (quickFind_ && text.size() == 1 && text.at(0).isLetterOrNumber() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        quickFind_(text.at(0));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!closeConfirmed_ && !ask(this, kExitQuestion)) {
        event->ignore();
        return;
    }
    closeConfirmed_ = true;
    clockTimer_.stop();
    boardTimer_.stop();
    lampTimer_.stop();
    refreshSoon_.stop();
    event->accept();
}

} // namespace lanvira::ui
