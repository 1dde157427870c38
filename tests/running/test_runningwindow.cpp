// The running-table commands of the main window, offscreen on the demo hall and both engines:
// a per-round table's double-click (加一局 books a round and stops, 结账 goes on to checkout),
// pause and resume from the board's menu, the deposit top-up dialog, the restore with its
// supervisor and question, the card change on the way to checkout, and quick find on typing.
#include "access/authorisedialog.h"
#include "checkout/swipedialog.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "tables/mainform.h"
#include "tables/opentable.h"
#include "tables/rowactions.h"
#include "tables/runningdialogs.h"
#include "tables/tableboard.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Drives the main window offscreen over the demo hall and checks how the running-table commands
// change both the data and the board. Desk builds a DeskContext from a TestDb, a clock fixed at
// kNow, a logged-in administrator and fake lamp transports. Tests open their tables through
// OpenTableService before creating the window. Modal dialogs are answered by whenShown timers
// armed before the action that opens them, and message boxes by Boxes, which records each text and
// replies from a queue. RecordedActions stands in for checkout, so a checkout only appends the row
// to Desk::checkouts.
const QDateTime kNow(QDate(2026, 12, 16), QTime(11, 30));

class Boxes {
public:
    // Replies with the queued answers in order, then with 0 once they run out. In these tests 1
    // answers 否 and 0 lets the action go on. answers_ is declared before interceptor_, so it
    // exists before the lambda that uses it is stored.
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;

private:
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

// Returns false from both entry points, so no real opening or settlement happens. The test can
// then read which row, with which card, was sent to checkout.
class RecordedActions final : public RowActions {
public:
    explicit RecordedActions(QList<BoardRow> *c) : checkouts(c) {}
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &row, bool) override
    {
        *checkouts << row;
        return false;
    }
    QList<BoardRow> *checkouts;
};

struct Desk {
    // Members are built in declaration order, so t, clock, session and lamps exist before ctx
    // takes references to them. Each test declares its window after Desk, so the window is
    // destroyed first while those references still hold.
    explicit Desk(Dialect dialect) : t(dialect, Content::DemoHall), clock(kNow)
    {
        session.operatorName = QStringLiteral("Admin");
        session.operatorId = QStringLiteral("001");
        session.role = QStringLiteral("系统管理员");
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = QStringLiteral("吧台");
        ensureOperatorParameters(*t, session.operatorName);
        // This setting is what makes the pause test's lamp turn to 关. applyOperatorParameters then
        // loads the saved parameters into the session the window reads.
        writeParameter(*t, session.operatorName, param::LampOffOnPause, QStringLiteral("是"));
        applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
        // The fake line and server link, together with withoutWaits, keep lamp switching inside
        // the test process and free of delays.
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
    }

    QString open(const QString &table, const QString &mode = QStringLiteral("计时收费"), const QString &card = {})
    {
        OpenTableService service(*t, clock, lamps.get());
        OpenTableRequest r;
        r.table = table;
        // The table class is read from TableInf so each test only has to name the table. A failed
        // open aborts the whole run through qFatal, not just one test.
        r.tableClass = t->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
        r.feeMode = mode;
        r.memberCard = card;
        r.operatorName = session.operatorName;
        r.operatorId = session.operatorId;
        const OpenTableOutcome out = service.openAndWait(r);
        if (!out.ok)
            qFatal("open failed: %s", qPrintable(out.message));
        return out.playId;
    }

    std::unique_ptr<TMainForm> window()
    {
        // Exposure must finish before any click, because doubleClick takes its positions from
        // visualRect of the shown list.
        auto w = std::make_unique<TMainForm>(*ctx, std::make_unique<RecordedActions>(&checkouts));
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        return w;
    }

    int tableState(const QString &table)
    {
        return t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table}).toInt();
    }

    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
    QList<BoardRow> checkouts;
};

// Acts on the first visible top-level window of type T as soon as it is shown (a modal one
// runs its own event loop meanwhile).
template <typename T>
void whenShown(std::function<void(T *)> act)
{
    // Polls every 10 ms because a dialog's exec() holds the triggering call in its own event loop,
    // where this timer still fires. The timer stops and is scheduled for deletion before act runs,
    // so act runs only once.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
    });
    timer->start();
}

int count(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toInt();
}

template <typename T>
T *shownWindow()
{
    // Used for windows that stay open after the triggering call returns, such as the top-up dialog
    // and quick find. It returns null when none is visible, which lets tests check that a window
    // has closed.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

void doubleClick(TMainForm &w, const QString &table)
{
    QTreeView *list = w.board()->listView();
    // rowOfTable maps the name to a row; the single click selects that row before the double-click
    // at the same point.
    const QModelIndex index = w.board()->model()->index(w.board()->model()->rowOfTable(table), 0);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void trigger(TMainForm &w, const QString &table, const QString &entry)
{
    w.board()->selectTable(table);
    // Refreshes the actions' enabled state for the row just selected. An entry that is still
    // disabled fails the check, reporting its name.
    w.updateBoardMenu();
    QAction *a = w.boardAction(entry);
    QVERIFY2(a->isEnabled(), qPrintable(entry));
    a->trigger();
}

} // namespace

class TestRunningWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test below runs once per row that addDialectRows adds, with Desk built for
    // currentDialect().
    void initTestCase_data() { addDialectRows(); }
    // Keeps the application alive when a test's windows close, since each test creates and
    // destroys its own main window.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void perRoundTable();
    void pauseAndResumeFromTheMenu();
    void depositTopUpDialog();
    void restoreFromTheMenu();
    void changeCardGoesOnToCheckout();
    void quickFindOnTyping();
};

void TestRunningWindow::perRoundTable()
{
    Desk d(currentDialect());
    const QString table = QStringLiteral("5号台");
    // Opened in 计局 mode. lines() counts this play's detail rows: adding a round makes it 2, and
    // the two later blocks must leave it at 2.
    const QString playId = d.open(table, QStringLiteral("计局"));
    auto w = d.window();
    auto lines = [&] {
        return count(*d.t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1"), {playId});
    };
    {
        Boxes boxes;
        // Armed before the double-click, which opens the rounds dialog and blocks until it is
        // answered.
        whenShown<TRoundsF>([](TRoundsF *r) { r->addButton()->click(); });
        doubleClick(*w, table);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("加局成功！")});
        QCOMPARE(lines(), 2);
        QVERIFY(d.checkouts.isEmpty());
    }
    {
        // Closed: no round, no checkout.
        Boxes boxes;
        whenShown<TRoundsF>([](TRoundsF *r) { r->reject(); });
        doubleClick(*w, table);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(lines(), 2);
        QVERIFY(d.checkouts.isEmpty());
    }
    {
        // 结账: on to checkout, through the card question (否: without a card).
        Boxes boxes({1});
        // The checkout button leads to the card question before RecordedActions is reached, and no
        // round is added on this path.
        whenShown<TRoundsF>([](TRoundsF *r) { r->checkoutButton()->click(); });
        doubleClick(*w, table);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("是否要刷会员卡？")});
        QCOMPARE(lines(), 2);
        QCOMPARE(d.checkouts.size(), 1);
        QCOMPARE(d.checkouts.first().tableName, table);
    }
}

void TestRunningWindow::pauseAndResumeFromTheMenu()
{
    Desk d(currentDialect());
    const QString table = QStringLiteral("1号台");
    d.open(table);
    // Marks the lamp on first, so the board shows 开 before the pause. With the pause-lamp
    // parameter set in Desk, pausing must show 关 and resuming must show 开 again.
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 1 WHERE T_Name = :v1"), {table});
    auto w = d.window();
    Boxes boxes;
    trigger(*w, table, boardmenu::Pause);
    // QTRY_ polls because the table row and the board may update after the action returns; neither
    // step may raise a message box.
    QTRY_COMPARE(d.tableState(table), 2);
    QTRY_COMPARE(w->board()->selectedRow()->stateText(), QStringLiteral("暂停中"));
    QCOMPARE(w->board()->selectedRow()->lampText(), QStringLiteral("关"));
    trigger(*w, table, boardmenu::Resume);
    QTRY_COMPARE(d.tableState(table), 1);
    QTRY_COMPARE(w->board()->selectedRow()->stateText(), QStringLiteral("使用中"));
    QCOMPARE(w->board()->selectedRow()->lampText(), QStringLiteral("开"));
    QVERIFY(boxes.texts.isEmpty());
}

void TestRunningWindow::depositTopUpDialog()
{
    Desk d(currentDialect());
    const QString table = QStringLiteral("2号台");
    const QString playId = d.open(table);
    auto w = d.window();
    Boxes boxes;
    trigger(*w, table, boardmenu::DepositTopUp);
    TDepositTopUpF *dialog = shownWindow<TDepositTopUpF>();
    QVERIFY(dialog);
    // Edt_yj shows the deposit paid so far and is read-only; before any top-up it reads 0.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("Edt_yj"))->text(), QStringLiteral("0"));
    QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("Edt_yj"))->isReadOnly());
    dialog->actionBox()->setCurrentIndex(1); // 关灯
    QTest::keyClicks(dialog->topUpBox(), QStringLiteral("30.5"));
    QTest::keyClick(dialog->topUpBox(), Qt::Key_Return); // Enter in the top-up box confirms
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("押金补交完毕！")});
    QTRY_VERIFY(!shownWindow<TDepositTopUpF>());
    // The 30.5 appears twice in the reminder text: once in the sentence and once after the
    // underscore that follows the action.
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT WR_dis FROM WarningRecord WHERE p_id = :v1"), {playId}).toString(),
             QStringLiteral("押金30.5元消费完毕后处理方式为：关灯_30.5"));

    // Opened again: what was paid and the action come from the reminder.
    trigger(*w, table, boardmenu::DepositTopUp);
    dialog = shownWindow<TDepositTopUpF>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("Edt_yj"))->text(), QStringLiteral("30.5"));
    QCOMPARE(dialog->actionBox()->currentText(), QStringLiteral("关灯"));
    dialog->close();
}

void TestRunningWindow::restoreFromTheMenu()
{
    Desk d(currentDialect());
    const QString table = QStringLiteral("3号台");
    const QString playId = d.open(table);
    // Settled five minutes ago.
    const QString settled = dateTimeText(kNow.addSecs(-300));
    // Settlement is written straight into the play, time and detail records and the table, with no
    // checkout run. The restore therefore starts from a settled play and a table in state 0.
    d.t->execute(QStringLiteral("UPDATE PlayRecord SET P_State = 1, P_EndTime = :v1, P_CashTime = :v1 WHERE P_ID = :v2"),
                 {settled, playId});
    d.t->execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1 WHERE P_ID = :v2"), {settled, playId});
    d.t->execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 2 WHERE P_ID = :v1"), {playId});
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = :v1"), {table});
    // The role needs a supervisor; one is there.
    d.t->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES ('系统管理员', '权限', "
                                "'恢复到结账前需密码,')"));
    // Admin gets the restore right in su_pms, while the RoePMSItem row above makes the role need a
    // supervisor.
    d.t->execute(QStringLiteral("UPDATE SysUser SET su_pms = '恢复到结账前,' WHERE SU_Name = 'Admin'"));
    auto w = d.window();
    {
        // The supervisor's dialog closed: nothing asked, nothing done.
        Boxes boxes;
        // Rejecting the supervisor dialog must end the command before its question, so no box text
        // is recorded.
        whenShown<TSQPassF>([](TSQPassF *p) { p->reject(); });
        trigger(*w, table, boardmenu::RestoreCheckout);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(d.tableState(table), 0);
    }
    // With the supervisor rule removed, later attempts go straight to the question.
    d.t->execute(QStringLiteral("DELETE FROM RoePMSItem"));
    {
        // 否 to the question: nothing done.
        Boxes boxes({1});
        trigger(*w, table, boardmenu::RestoreCheckout);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否真的要恢复 3号台 到结束前状态？")});
        QCOMPARE(d.tableState(table), 0);
    }
    // The first 0 confirms the question and the second dismisses the success notice. The board
    // must then show the same play id running again.
    Boxes boxes({0, 0});
    trigger(*w, table, boardmenu::RestoreCheckout);
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("您是否真的要恢复 3号台 到结束前状态？"),
                                       QStringLiteral("3号台已成功恢复到结账前状态！")}));
    QCOMPARE(d.tableState(table), 1);
    QTRY_COMPARE(w->board()->selectedRow()->stateText(), QStringLiteral("使用中"));
    QCOMPARE(w->board()->selectedRow()->playId, playId);
}

void TestRunningWindow::changeCardGoesOnToCheckout()
{
    Desk d(currentDialect());
    const QString table = QStringLiteral("4号台");
    // Opened with card 80000001, which the swipe dialog must show in Edt_CardId before the new
    // card replaces it.
    d.open(table, QStringLiteral("计时收费"), QStringLiteral("80000001"));
    auto w = d.window();
    Boxes boxes;
    QString preset;
    whenShown<TSwipeF>([&preset](TSwipeF *s) {
        auto *box = s->findChild<QLineEdit *>(QStringLiteral("Edt_CardId"));
        preset = box->text();
        box->setText(QStringLiteral("80000002"));
        s->findChild<QPushButton *>(QStringLiteral("Btn_Swipe"))->click();
    });
    // Both the recorded checkout row and the open PlayRecord must hold 80000002, so the new card
    // is saved before checkout is called. No message box may appear on the way.
    trigger(*w, table, boardmenu::ChangeCard);
    QCOMPARE(preset, QStringLiteral("80000001"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));
    QCOMPARE(d.checkouts.size(), 1);
    QCOMPARE(d.checkouts.first().memberCard, QStringLiteral("80000002"));
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT M_ID FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"), {table})
                 .toString(),
             QStringLiteral("80000002"));
}

void TestRunningWindow::quickFindOnTyping()
{
    Desk d(currentDialect());
    // The rename yields a name with no Latin t. Typing t and then 1 still selects it, so the match
    // is not a plain substring test on the name.
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_Name = '大厅1' WHERE T_Name = '6号台'"));
    auto w = d.window();
    w->activateWindow();
    w->board()->listView()->setFocus();
    // A letter key on the list opens the find window with that key, lower-cased, as its first
    // text.
    QTest::keyClick(w->board()->listView(), Qt::Key_T);
    TQuickFindF *find = shownWindow<TQuickFindF>();
    QVERIFY(find);
    QCOMPARE(find->box()->text(), QStringLiteral("t"));
    QTest::keyClicks(find->box(), QStringLiteral("1"));
    QTest::keyClick(find->box(), Qt::Key_Return);
    QCOMPARE(w->board()->selectedTable(), QStringLiteral("大厅1"));
    // On a match the window hides and focus returns to the list, so the next key typed there opens
    // it afresh.
    QVERIFY(!find->isVisible());
    QVERIFY(w->board()->listView()->hasFocus());
    QCOMPARE(find->box()->text(), QString()); // closing empties the box

    // No match: the window stays; emptying the box closes it.
    QTest::keyClick(w->board()->listView(), Qt::Key_Q);
    // q matches no table: Enter leaves the window open and the selection unchanged, and
    // backspacing to an empty box closes it.
    QVERIFY(find->isVisible());
    QTest::keyClick(find->box(), Qt::Key_Return);
    QVERIFY(find->isVisible());
    QCOMPARE(w->board()->selectedTable(), QStringLiteral("大厅1"));
    QTest::keyClick(find->box(), Qt::Key_Backspace);
    QVERIFY(!find->isVisible());

    // A digit: the first table holding it.
    QTest::keyClick(w->board()->listView(), Qt::Key_1);
    // Both 1号台 and 大厅1 contain 1, and 1号台 is the one selected.
    QTest::keyClick(find->box(), Qt::Key_Return);
    QCOMPARE(w->board()->selectedTable(), QStringLiteral("1号台"));
}

QTEST_MAIN(TestRunningWindow)
#include "test_runningwindow.moc"
