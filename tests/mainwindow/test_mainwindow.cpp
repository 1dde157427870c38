// The main window offscreen on the demo hall, on both engines: the board's rows and states,
// a notice from another workstation, the menus built from the role and the shortcuts, the
// context menu rules, the double-click checks and the card question, a refresh that fails,
// the lamp commands, Escape and the view options.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "common/timetext.h"
#include "data/inifile.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "shell/commanddispatcher.h"
#include "shell/shellmenus.h"
#include "shell/skins.h"
#include "shell/viewoptions.h"
#include "tables/mainform.h"
#include "tables/rowactions.h"
#include "tables/tableboard.h"
#include "tables/tablestate.h"
#include "testdb.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Wednesday 2026-12-16, inside the demo tariff's day window.
const QString kOpenedAt = QStringLiteral("2026-12-16 10:00:00");
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-16 11:30:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

// A play record as the open-table service writes it, for tables the test sets running.
void openTable(Db &db, const QString &table, const QString &playId, int state = 1, const QString &card = {})
{
    const QString tableClass =
        db.scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
    const QString item =
        db.scalar(QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1"), {tableClass}).toString();
    const QString plan =
        db.scalar(QStringLiteral("SELECT DS_Name FROM DisCountStyle WHERE DS_IsDefault = 1")).toString();
    const QString memberClass = card.isEmpty() ? QStringLiteral("无")
                                               : db.scalar(QStringLiteral("SELECT MC_MemberClass FROM Member WHERE "
                                                                          "M_id = :v1"),
                                                           {card})
                                                     .toString();
    db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, M_Class, P_FeeType, "
                              "P_Oprationer, P_TCName, P_DisCountType, P_State) VALUES (:v1, :v2, :v3, :v4, :v5, "
                              "'计时收费', 'Admin', :v6, :v7, 0)"),
               {playId, table, kOpenedAt, card.isEmpty() ? QStringLiteral("") : card, memberClass, tableClass, plan});
    db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                              "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) VALUES (:v1, :v2, :v3, 1, 2, "
                              ":v4, 0, 0, -1, 1)"),
               {playId, table, item, kOpenedAt});
    db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {playId, kOpenedAt});
    db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1, T_LightState = 1, T_LastOP = 'Admin' WHERE "
                              "T_Name = :v2"),
               {state, table});
}

// One message box as it was shown: its kind and its text, in the order the boxes came.
struct Shown {
    MessageKind kind;
    QString text;
};

// Records every box and answers from a script (button index per box, default 0).
class Boxes {
public:
    // answers_ is declared before interceptor_, so the list is filled before the interceptor can
    // call back into it. The lambda captures this, so every box goes into this object's shown
    // list. Each box takes the next scripted button index; once the script runs out, every further
    // box gets button 0.
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind kind, const QString &text, const QStringList &) {
              shown << Shown{kind, text};
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QList<Shown> shown;
    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }

private:
    // The scripted button indexes, used up from the front: Boxes({1, 0}) answers the first box
    // with 1 and the second with 0.
    QList<int> answers_;
    // Declared last, so it is built after shown and answers_ are ready and destroyed before them.
    MessageInterceptor interceptor_;
};

// The open and checkout dialogs as the board calls them.
class RecordedActions final : public RowActions {
public:
    // One call that the board made into RowActions: which dialog ("open" or "checkout"), the table
    // of the row, and for checkout whether a card swipe was asked for first.
    struct Call {
        QString what;
        QString table;
        bool swipeFirst = false;
    };
    // Points into the Desk's calls list, which outlives each window, so calls from several windows
    // of one Desk add up in one list.
    QList<Call> *calls;
    explicit RecordedActions(QList<Call> *c) : calls(c) {}
    // Returns false so that nothing is opened. The table stays as the test left it, and the later
    // state checks still see the state from before the double-click.
    bool openTable(QWidget *, const BoardRow &row) override
    {
        *calls << Call{QStringLiteral("open"), row.tableName, false};
        return false;
    }
    // Records swipeFirst as the window passed it; cardQuestion compares it with the answer given
    // to the card question.
    bool checkout(QWidget *, const BoardRow &row, bool swipeFirst) override
    {
        *calls << Call{QStringLiteral("checkout"), row.tableName, swipeFirst};
        return false;
    }
};

// A logged-in desk on a fresh demo hall: Admin at the cashier station.
struct Desk {
    // The role comes from SysUser for the given operator, so the menus that are built later follow
    // that user's row in the demo data.
    explicit Desk(Dialect dialect, const QString &operatorName = QStringLiteral("Admin"))
        : t(dialect, Content::DemoHall), clock(kNow)
    {
        session.operatorName = operatorName;
        session.role = t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {operatorName})
                           .toString();
        session.station = QStringLiteral("收银台");
        session.loginTime = kNow;
        // The parameter rows are made sure of first, and then read back into the session;
        // lampOffOnPause and the toolbar choice reach the window this way.
        ensureOperatorParameters(*t, operatorName);
        applyOperatorParameters(session, readOperatorParameters(*t, operatorName));
        // The lamp switch runs on fake lamp and server links with no waits, so lamp commands
        // finish fast and touch no hardware.
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        // The context is built from the members declared above it and is declared last, so it is
        // destroyed before any of them. Its data folder is the temporary dir, which keeps the ini
        // files of each test apart.
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
    }
    // Each call builds a new window over the same context and database. viewOptionsAreKept uses
    // this to check what a second window reads back.
    std::unique_ptr<TMainForm> window()
    {
        return std::make_unique<TMainForm>(*ctx, std::make_unique<RecordedActions>(&calls));
    }

    // Declared first, so the database outlives everything built on it below.
    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
    QList<RecordedActions::Call> calls;
};

// Column 4 is the state column (its title is checked in boardOfTheDemoHall). A table that is not
// on the board gives an empty string, not a failure.
QString stateText(TMainForm &w, const QString &table)
{
    BoardModel *m = w.board()->model();
    const int row = m->rowOfTable(table);
    return row < 0 ? QString() : m->index(row, 4).data().toString();
}

// The picture index of the table's row; temporaryLampAndAutomaticLampOff reads lamp changes from
// it as offsets from imageBase.
int imageOf(TMainForm &w, const QString &table)
{
    const BoardModel *m = w.board()->model();
    return m->rowAt(m->rowOfTable(table))->imageIndex();
}

// The window is shown first, because visualRect only gives usable points for a laid-out, visible
// view. A single click selects the row, and the double-click that follows hits the same point.
void doubleClick(TMainForm &w, const QString &table)
{
    if (!w.isVisible()) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    QTreeView *list = w.board()->listView();
    const QModelIndex index = w.board()->model()->index(w.board()->model()->rowOfTable(table), 0);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Ordered by log_id, so logTypes(db).mid(n) gives exactly the rows added after a count of n was
// taken.
QStringList logTypes(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id"));
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function runs once per row that addDialectRows adds, which is once per database
    // engine.
    void initTestCase_data() { addDialectRows(); }
    // Keeps the application running when escapeAsksBeforeClosing closes the window.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void boardOfTheDemoHall();
    void noticeFromAnotherWorkstation();
    void menusFollowRoleAndShortcuts();
    void toolbarSlots_data();
    void toolbarSlots();
    void links_data();
    void links();
    void contextMenuRules_data();
    void contextMenuRules();
    void doubleClickOnTableOpenedMeanwhile();
    void cardQuestion_data();
    void cardQuestion();
    void refreshErrorKeepsRowsAndIsLogged();
    void temporaryLampAndAutomaticLampOff();
    void escapeAsksBeforeClosing();
    void viewOptionsAreKept();
};

void TestMainWindow::boardOfTheDemoHall()
{
    // 1号台 runs (state 1), 2号台 is paused (state 2), 8号台 is set to maintenance (3), and the others
    // stay idle (0).
    Desk d(currentDialect());
    openTable(*d.t, QStringLiteral("1号台"), QStringLiteral("P1"));
    openTable(*d.t, QStringLiteral("2号台"), QStringLiteral("P2"), 2);
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 3 WHERE T_Name = '8号台'"));
    auto w = d.window();
    QVERIFY(w->boardShown());
    // The demo hall has eight tables, and each gets one row.
    QCOMPARE(w->board()->rows().size(), 8);
    QCOMPARE(w->board()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("桌台名称"));
    QCOMPARE(w->board()->model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("状态"));
    QCOMPARE(stateText(*w, QStringLiteral("1号台")), QStringLiteral("使用中"));
    QCOMPARE(stateText(*w, QStringLiteral("2号台")), QStringLiteral("暂停中"));
    QCOMPARE(stateText(*w, QStringLiteral("8号台")), QStringLiteral("维修中"));
    for (const QString &idle : {QStringLiteral("3号台"), QStringLiteral("7号台")})
        QCOMPARE(stateText(*w, idle), QStringLiteral("空闲"));
    // Live fees and played time of the running table: 90 minutes of the day window.
    const BoardModel *m = w->board()->model();
    // The fixed clock is 90 minutes past the opening time, 11:30 against 10:00. Column 12 shows
    // this as 01:30, and column 11 shows the fee the tariff gives for it.
    const int running = m->rowOfTable(QStringLiteral("1号台"));
    QCOMPARE(m->index(running, 11).data().toString(), QStringLiteral("75"));
    QCOMPARE(m->index(running, 12).data().toString(), QStringLiteral("01:30"));
    // Tables in use (paused ones not counted) in the status bar.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("MSB_当前营业状态"))->text(), QStringLiteral("1"));

    // Selecting the running table fills the current object, the default plan included.
    w->board()->selectTable(QStringLiteral("1号台"));
    // currentObject holds what the selection filled in: the play id from PlayRecord and the fee
    // from the live column, so 75 here matches column 11.
    QCOMPARE(w->currentObject().tableName, QStringLiteral("1号台"));
    QCOMPARE(w->currentObject().playId, QStringLiteral("P1"));
    QCOMPARE(w->currentObject().totalFee, 75.0);
    QVERIFY(!w->currentObject().chargePlan.isEmpty());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("MSB_当前对象"))->text(), QStringLiteral("1号台"));

    // A click on a title sorts; the selection stays on its table.
    QTreeView *list = w->board()->listView();
    // The header's signal is emitted directly. Two clicks on the name column leave 8号台 at the top,
    // so the second click reverses the order of the first; the selection must follow the table,
    // not the row number.
    const int nameSection = 0;
    list->header()->sectionClicked(nameSection);
    list->header()->sectionClicked(nameSection);
    QCOMPARE(m->rowAt(0)->tableName, QStringLiteral("8号台"));
    QCOMPARE(w->board()->selectedTable(), QStringLiteral("1号台"));
}

void TestMainWindow::noticeFromAnotherWorkstation()
{
    Desk d(currentDialect());
    std::unique_ptr<Db> listener;
    // On Postgres the notice travels between connections, so the notifier needs its own second
    // connection to listen on before the window is built.
    if (currentDialect() == Dialect::Postgres) {
        listener = d.t.openAnother();
        QVERIFY(d.notifier.listen(*listener));
    }
    auto w = d.window();
    QCOMPARE(stateText(*w, QStringLiteral("3号台")), QStringLiteral("空闲"));

    // Another desk opens a table and says so in its committing transaction.
    std::unique_ptr<Db> other = d.t.openAnother();
    // A separate notifier stands for the other program. On Postgres its notice goes out with the
    // transaction, so the commit is what makes the notice visible.
    TableNotifier otherDesk;
    {
        Transaction tx(*other);
        openTable(*other, QStringLiteral("3号台"), QStringLiteral("P3"));
        otherDesk.tablesChanged(*other, QStringLiteral("开台"));
        tx.commit();
    }
    // This process sends the notice itself, so the window's reaction to the notifier is still what
    // the test checks.
    if (currentDialect() == Dialect::Sqlite) {
        // One program per SQLite file: the notice is this program's own signal.
        d.notifier.tablesChanged(*d.t, QStringLiteral("开台"));
    }
    // Well before the 60-second refresh.
    QTRY_COMPARE_WITH_TIMEOUT(stateText(*w, QStringLiteral("3号台")), QStringLiteral("使用中"), 1000);
}

void TestMainWindow::menusFollowRoleAndShortcuts()
{
    Desk d(currentDialect());
    // Names that contain granted names are not grants: whole items only.
    d.t->execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1, SR_Memo) VALUES ('前台', "
                                "'前台营业,会员管理部,', '开台,结账单,发卡,', '')"));
    d.t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, "
                                "su_shortMenu, su_ty) VALUES ('009', '小李', '', '前台', '', '', '开台,结账,发卡,', 0)"));
    // The rights come from SR_PMS0 (classes) and SR_PMS1 (commands) of the role row inserted
    // above. Of three granted commands only 开台 comes through, in a single class.
    const RoleRights rights = roleMenuRights(*d.t, QStringLiteral("前台"));
    const ShellMenus menus = readShellMenus(*d.t, rights, QStringLiteral("小李"));
    QCOMPARE(menus.categories.size(), 1);
    QCOMPARE(menus.categories.first().name, QStringLiteral("前台营业"));
    // The operator's shortcut row lists 开台, 结账 and 发卡, but the toolbar keeps only the one that is
    // also among the role's commands.
    QCOMPARE(menus.commandNames(), QStringList{QStringLiteral("开台")});
    // 结账 is a shortcut of the operator but not a command of his role: not on the toolbar.
    QCOMPARE(menus.toolbar.size(), 1);
    QCOMPARE(menus.toolbar.first().name, QStringLiteral("开台"));

    // The administrator's window: every class, built commands enabled, the others shown disabled.
    // A menu row that no part of the desk builds stands for a command still missing.
    d.t->execute(QStringLiteral("INSERT INTO SysMenu (sm_id, SM_Name, SM_FatherID, SM_Order, SM_ImageIndex, SM_Type, "
                                "SM_Link) SELECT 9001, '储物柜管理', SM_FatherID, 99, 0, SM_Type, '' FROM SysMenu "
                                "WHERE SM_Name = '充值'"));
    d.t->execute(QStringLiteral("UPDATE SysRole SET SR_PMS1 = SR_PMS1 || '储物柜管理,' WHERE SR_Name = "
                                "(SELECT SR_NAME FROM SysUser WHERE SU_Name = 'Admin')"));
    auto w = d.window();
    QCOMPARE(w->menus().categories.size(), 7);
    QVERIFY(w->commandAvailable(QStringLiteral("开台")));
    QVERIFY(w->commandAvailable(QStringLiteral("桌台设置")));
    QVERIFY(w->commandAvailable(QStringLiteral("发卡")));
    QVERIFY(w->commandAvailable(QStringLiteral("充值")));
    // A granted menu row with no registered command gives an action that exists but is disabled.
    // MM1_ and TB_ are the object-name prefixes of menu and toolbar actions.
    QVERIFY(!w->commandAvailable(QStringLiteral("储物柜管理")));
    QAction *missing = w->findChild<QAction *>(QStringLiteral("MM1_储物柜管理"));
    QVERIFY(missing);
    QVERIFY(!missing->isEnabled());
    // Registering a command after the window is built enables its existing menu action at once,
    // with no rebuild.
    w->addCommand(QStringLiteral("储物柜管理"), [] {});
    QVERIFY(missing->isEnabled());
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("TB_开台")));
    // The named open command needs a selected table.
    Boxes boxes;
    // runCommand returns true because the command ran. The command itself shows the "select a
    // table" box, since nothing on the board is selected.
    QVERIFY(w->runCommand(QStringLiteral("开台")));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请选定要开台的桌台！")});
}

void TestMainWindow::toolbarSlots_data()
{
    // Each slot starts where the one before it ended, and the first starts at 4. In the first row,
    // 桌台设置 is 100 wide, so 开台 starts at 104; four characters give 100 and two give 50. In the
    // second row, the three letters of VIP give the same 50 as two Chinese characters.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("four characters then two") << QStringList{QStringLiteral("桌台设置"), QStringLiteral("开台")}
                                              << QList<int>{4, 104} << QList<int>{100, 50};
    QTest::newRow("latin letters count by pairs") << QStringList{QStringLiteral("VIP"), QStringLiteral("结账")}
                                                  << QList<int>{4, 54} << QList<int>{50, 50};
}

void TestMainWindow::toolbarSlots()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, widths);
    const QList<ToolbarSlot> slots = ui::toolbarSlots(names);
    QCOMPARE(slots.size(), names.size());
    for (qsizetype i = 0; i < slots.size(); ++i) {
        QCOMPARE(slots.at(i).left, lefts.at(i));
        QCOMPARE(slots.at(i).width, widths.at(i));
    }
}

void TestMainWindow::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("kind");
    // A link named like a registered command runs that command; the _pro suffix still reaches 关于.
    QTest::newRow("built-in command") << QStringLiteral("关于") << int(LinkKind::BuiltIn);
    QTest::newRow("built-in with _pro") << QStringLiteral("关于_pro") << int(LinkKind::BuiltIn);
    // Only a help file that exists in the program folder is opened. Other names, program or
    // library files, paths leaving the folder, and an empty link all give None.
    QTest::newRow("help file in the program folder") << QStringLiteral("Help.chm") << int(LinkKind::HelpFile);
    QTest::newRow("help file missing") << QStringLiteral("Other.chm") << int(LinkKind::None);
    QTest::newRow("library named by a row") << QStringLiteral("Veldor.dll") << int(LinkKind::None);
    QTest::newRow("program named by a row") << QStringLiteral("calc.exe") << int(LinkKind::None);
    QTest::newRow("help file elsewhere") << QStringLiteral("../Help.chm") << int(LinkKind::None);
    QTest::newRow("unknown command") << QStringLiteral("如何开始") << int(LinkKind::None);
    QTest::newRow("empty") << QString() << int(LinkKind::None);
}

void TestMainWindow::links()
{
    QFETCH(QString, link);
    QFETCH(int, kind);
    // Help.chm is created empty in a temporary program folder. This is the only file that the
    // HelpFile row can find.
    QTemporaryDir programDir;
    QFile help(programDir.filePath(QStringLiteral("Help.chm")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    CommandDispatcher dispatcher(programDir.path());
    bool aboutRan = false;
    QStringList opened;
    dispatcher.add(QStringLiteral("关于"), [&] { aboutRan = true; });
    // openFile is replaced, so a help link is only recorded and nothing is really opened.
    dispatcher.openFile = [&](const QString &path) { opened << path; };
    const ShellCommand command{QStringLiteral("链接"), 0, 2, link};
    // available and dispatch must agree: a link is offered exactly when dispatching it does
    // something.
    QCOMPARE(dispatcher.available(command), kind != int(LinkKind::None));
    QCOMPARE(dispatcher.dispatch(command), kind != int(LinkKind::None));
    QCOMPARE(aboutRan, kind == int(LinkKind::BuiltIn));
    QCOMPARE(opened.size(), kind == int(LinkKind::HelpFile) ? 1 : 0);
}

void TestMainWindow::contextMenuRules_data()
{
    // State -1 selects no row. The other values are the T_CurrentState codes the board reads.
    QTest::addColumn<int>("state"); // -1: no row selected
    QTest::addColumn<int>("lamp");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("registered"); // the running-table operations are plugged in
    QTest::newRow("nothing selected") << -1 << 0 << QString() << true;
    QTest::newRow("idle, lamp off") << 0 << 0 << QString() << true;
    QTest::newRow("idle, lamp on") << 0 << 1 << QString() << true;
    QTest::newRow("in use with a card") << 1 << 1 << QStringLiteral("card") << true;
    QTest::newRow("paused") << 2 << 0 << QString() << true;
    QTest::newRow("maintenance") << 3 << 0 << QString() << true;
    QTest::newRow("in use, operations not there yet") << 1 << 1 << QString() << false;
}

void TestMainWindow::contextMenuRules()
{
    QFETCH(int, state);
    QFETCH(int, lamp);
    QFETCH(QString, card);
    QFETCH(bool, registered);
    Desk d(currentDialect());
    const QString table = QStringLiteral("4号台");
    // "card" only marks the row. The first member id from the demo data is put in its place, so
    // the play record carries a real member and its class.
    if (!card.isEmpty())
        card = d.t->scalar(QStringLiteral("SELECT M_id FROM Member ORDER BY M_id")).toString();
    // In-use and paused tables get a full play record through openTable, which also turns the lamp
    // on. Idle and maintenance tables only get their state and lamp set directly.
    if (state == 1 || state == 2)
        openTable(*d.t, table, QStringLiteral("P4"), state, card);
    else if (state >= 0)
        d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = :v1, T_LightState = :v2 WHERE T_Name = :v3"),
                     {state, lamp, table});
    auto w = d.window();
    using namespace boardmenu;
    // The nine running-table operations. With registered set, each gets a command that does
    // nothing, which is enough for its entry to count as plugged in.
    const QStringList operations{MergeCheckout, CancelMerge, ChangeCard, ChangeTable, Pause,
                                 Resume,        RestoreCheckout, DepositTopUp, Reminder};
    if (registered)
        for (const QString &entry : operations)
            w->setRowCommand(entry, [](QWidget *, const BoardRow &) {});
    if (state >= 0)
        w->board()->selectTable(table);
    w->updateBoardMenu();

    const BoardRow *row = w->board()->selectedRow();
    QCOMPARE(row != nullptr, state >= 0);
    // The expected menu comes from boardMenuFor with the same row and the operator's
    // lampOffOnPause. The test therefore checks that the window follows that rule function, not a
    // table written out in the test.
    const BoardMenu expected = boardMenuFor(row, d.session.lampOffOnPause);
    const QList<QPair<QString, bool>> rules{
        {OpenOrCheckout, expected.openOrCheckout}, {MergeCheckout, expected.mergeCheckout},
        {CancelMerge, expected.cancelMerge},       {ChangeCard, expected.changeCard},
        {ChangeTable, expected.changeTable},       {Pause, expected.pause},
        {Resume, expected.resume},                 {RestoreCheckout, expected.restoreCheckout},
        {DepositTopUp, expected.depositTopUp},     {TemporaryLamp, expected.tempLamp},
        {ResendOn, expected.resendOn},             {ResendOff, expected.resendOff},
        {Reminder, expected.reminder}};
    // Every operation of the menu now comes with the window (its parts register them all);
    // an entry not plugged in would stay disabled whatever its rule.
    const QStringList later{};
    for (const auto &[entry, rule] : rules) {
        // later is empty, so plugged is true for every entry. Even the row that registers nothing
        // must show each action enabled exactly when its rule allows it.
        const bool plugged = registered || !later.contains(entry);
        QVERIFY2(w->boardAction(entry)->isEnabled() == (rule && plugged), qPrintable(entry));
    }
    // The entries stand in their order.
    const QList<QAction *> actions = w->boardMenu()->actions();
    QCOMPARE(actions.first()->text(), OpenOrCheckout);
    QCOMPARE(actions.at(9)->isSeparator(), true);
    QCOMPARE(actions.at(10)->text(), TemporaryLamp);
    QCOMPARE(actions.last()->text(), Refresh);
    // For a running table, Pause is offered and Resume is not.
    if (state == 1 && registered)
        QVERIFY(w->boardAction(Pause)->isEnabled() && !w->boardAction(Resume)->isEnabled());
}

void TestMainWindow::doubleClickOnTableOpenedMeanwhile()
{
    Desk d(currentDialect());
    auto w = d.window();
    QCOMPARE(stateText(*w, QStringLiteral("5号台")), QStringLiteral("空闲"));
    // Opened at another desk after this board's last refresh.
    std::unique_ptr<Db> other = d.t.openAnother();
    openTable(*other, QStringLiteral("5号台"), QStringLiteral("P5"));
    Boxes boxes;
    doubleClick(*w, QStringLiteral("5号台"));
    // The double-click checks the table's state again before acting, sees the change, and shows
    // the message instead of opening any dialog.
    QCOMPARE(boxes.texts(), QStringList{kStateChangedMessage});
    QVERIFY(d.calls.isEmpty());

    // An idle table still idle goes to the open dialog; Enter does what a double-click does.
    doubleClick(*w, QStringLiteral("6号台"));
    w->board()->selectTable(QStringLiteral("7号台"));
    QTest::keyClick(w->board()->listView(), Qt::Key_Return);
    QCOMPARE(d.calls.size(), 2);
    QCOMPARE(d.calls.at(0).what, QStringLiteral("open"));
    QCOMPARE(d.calls.at(0).table, QStringLiteral("6号台"));
    QCOMPARE(d.calls.at(1).table, QStringLiteral("7号台"));
    // A table under maintenance: nothing at all.
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 3 WHERE T_Name = '8号台'"));
    w->refreshBoard();
    doubleClick(*w, QStringLiteral("8号台"));
    QCOMPARE(d.calls.size(), 2);
    QCOMPARE(boxes.shown.size(), 1);
}

void TestMainWindow::cardQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("checkouts");
    QTest::addColumn<bool>("swipeFirst");
    QTest::addColumn<bool>("logged");
    // The answers are button indexes of the card question. 0 asks checkout to start with a swipe;
    // 1 goes to checkout and logs entering the checkout module; 2 stops with no call and no log
    // row.
    QTest::newRow("是: swipe a card first") << 0 << 1 << true << false;
    QTest::newRow("否: checkout, logged") << 1 << 1 << false << true;
    QTest::newRow("取消: nothing") << 2 << 0 << false << false;
}

void TestMainWindow::cardQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, checkouts);
    QFETCH(bool, swipeFirst);
    QFETCH(bool, logged);
    Desk d(currentDialect());
    openTable(*d.t, QStringLiteral("1号台"), QStringLiteral("P1"));
    auto w = d.window();
    Boxes boxes({answer});
    doubleClick(*w, QStringLiteral("1号台"));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否要刷会员卡？")});
    QCOMPARE(d.calls.size(), checkouts);
    if (checkouts) {
        QCOMPARE(d.calls.first().what, QStringLiteral("checkout"));
        QCOMPARE(d.calls.first().swipeFirst, swipeFirst);
    }
    QCOMPARE(logTypes(*d.t).contains(QStringLiteral("进入_结账模块")), logged);
    // RecordedActions changes nothing, so the table is still in use whatever the answer.
    QCOMPARE(stateText(*w, QStringLiteral("1号台")), QStringLiteral("使用中"));
}

void TestMainWindow::refreshErrorKeepsRowsAndIsLogged()
{
    Desk d(currentDialect());
    openTable(*d.t, QStringLiteral("1号台"), QStringLiteral("P1"));
    auto w = d.window();
    // The log rows are counted first, so only the rows the failed refreshes add are checked.
    const int before = int(logTypes(*d.t).size());
    // With PlayRecord renamed, the board's query fails. The two refreshes show that each failure
    // is logged separately and not only once.
    d.t->execute(QStringLiteral("ALTER TABLE PlayRecord RENAME TO PlayRecordAway"));
    w->refreshBoard();
    w->refreshBoard();
    d.t->execute(QStringLiteral("ALTER TABLE PlayRecordAway RENAME TO PlayRecord"));
    // The rows stay as they were shown.
    QCOMPARE(w->board()->rows().size(), 8);
    QCOMPARE(stateText(*w, QStringLiteral("1号台")), QStringLiteral("使用中"));
    // One log row per failed refresh.
    const QStringList added = logTypes(*d.t).mid(before);
    QCOMPARE(added.size(), 2);
    for (const QString &type : added)
        QVERIFY2(type.startsWith(QStringLiteral("异常_刷新桌台：")), qPrintable(type));
    // And the next good refresh shows the board again.
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = '1号台'"));
    w->refreshBoard();
    QCOMPARE(stateText(*w, QStringLiteral("1号台")), QStringLiteral("空闲"));
}

void TestMainWindow::temporaryLampAndAutomaticLampOff()
{
    Desk d(currentDialect());
    auto w = d.window();
    const QString table = QStringLiteral("2号台");
    // imageBase is the row's starting picture index. With the lamp off, the idle table shows base
    // + 6, and with the temporary lamp on it shows base + 18.
    const int base = w->board()->model()->rowAt(w->board()->model()->rowOfTable(table))->imageBase;
    QCOMPARE(imageOf(*w, table), base + 6);
    w->board()->selectTable(table);
    w->updateBoardMenu();
    Boxes boxes;
    // The menu is updated after the selection so that the action's enabled state fits 2号台 before
    // it is triggered. No box may appear, and a log row naming the table is written.
    w->boardAction(boardmenu::TemporaryLamp)->trigger();
    QTRY_COMPARE(imageOf(*w, table), base + 18);
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(logTypes(*d.t).contains(QStringLiteral("临时开灯：") + table));

    // Not yet three minutes: the lamp stays on.
    d.clock.advanceSeconds(120);
    w->lampOffTick();
    // A short wait gives any queued lamp work the chance to run, so the unchanged image is not
    // just a check made too early.
    QTest::qWait(50);
    QCOMPARE(imageOf(*w, table), base + 18);
    // 120 + 60 = 180 seconds have now passed, so this tick turns the lamp off. No temporary lamp
    // record is left with op_do = 0.
    d.clock.advanceSeconds(60);
    w->lampOffTick();
    QTRY_COMPARE(imageOf(*w, table), base + 6);
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT count(*) FROM LightOPTempRecord WHERE op_do = 0")).toInt(), 0);
}

void TestMainWindow::escapeAsksBeforeClosing()
{
    Desk d(currentDialect());
    auto w = d.window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    {
        // Button 1 declines the exit question, so the window stays open. This Boxes lives in its
        // own scope and is gone before the second one is made.
        Boxes boxes({1});
        QTest::keyClick(w->board()->listView(), Qt::Key_Escape);
        QCOMPARE(boxes.texts(), QStringList{kExitQuestion});
        QVERIFY(w->isVisible());
    }
    // Button 0 accepts the question, and the window closes.
    Boxes boxes({0});
    QTest::keyClick(w->board()->listView(), Qt::Key_Escape);
    QCOMPARE(boxes.texts(), QStringList{kExitQuestion});
    QVERIFY(!w->isVisible());
}

void TestMainWindow::viewOptionsAreKept()
{
    Desk d(currentDialect());
    // The view options go to the SysSet ini in the desk's temporary data folder, except for the
    // toolbar choice, which goes to the operator's parameters.
    const QString ini = d.ctx->folder.sysSetIni();
    // A look number that is not one of the looks gives the first.
    writeIniString(ini, QStringLiteral("SysSet"), QStringLiteral("Skin"), QStringLiteral("35"));
    QCOMPARE(readViewOptions(ini).skin, 0);
    // Moving on from the last look wraps around to look 0.
    QCOMPARE(nextSkin(skinCount() - 1), 0);
    {
        auto w = d.window();
        QCOMPARE(w->board()->layoutMode(), BoardLayout::List);
        // Choosing a layout writes it right away: the icon layout stores IsList as -1.
        w->boardAction(boardmenu::IconsFromLeft)->trigger();
        QCOMPARE(readIniString(ini, QStringLiteral("SysSet"), QStringLiteral("IsList")), QStringLiteral("-1"));
        w->boardAction(boardmenu::ShowToolbar)->trigger();
        QCOMPARE(readParameter(*d.t, QStringLiteral("Admin"), param::ShowToolbar).value_or(QString()),
                 QStringLiteral("否"));
        // Changing the look moves from the look read at start (0, since 35 was out of range) to 1
        // and writes it back to the ini.
        QVERIFY(w->runCommand(QStringLiteral("更换皮肤")));
        QCOMPARE(readIniString(ini, QStringLiteral("SysSet"), QStringLiteral("Skin")), QStringLiteral("1"));
    }
    // The first window is destroyed at the end of the block above. This one shows that the layout
    // and the toolbar choice are read back when a window starts.
    auto again = d.window();
    QCOMPARE(again->board()->layoutMode(), BoardLayout::IconsFromLeft);
    QVERIFY(!again->boardAction(boardmenu::ShowToolbar)->isChecked());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
