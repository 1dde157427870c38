// The reminder windows of the main window, offscreen on the demo hall and both engines: the
// reminder dialog from the board's menu, the notice group and the alarm animation of a pass,
// closing a reminder in the list (which processes the reminders again), and the automatic
// checkout window that settles a used-up deposit by itself after 5 seconds, one at a time.
#include "checkout/checkoutdialog.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "reminders/reminderdialogs.h"
#include "reminders/reminders.h"
#include "reminders/reminderwatch.h"
#include "settings/setupguide.h"
#include "tables/mainform.h"
#include "tables/opentable.h"
#include "tables/rowactions.h"
#include "tables/tableboard.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Every time in these tests falls on one fixed date, so clock changes move only the time of day;
// seconds default to 0.
QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(h, m, s));
}
const QString k1 = QStringLiteral("1号台");
const QString k2 = QStringLiteral("2号台");

// Holds a MessageInterceptor whose callback appends each message text to texts and answers 0, so a
// test can compare the exact sequence of messages. Each test constructs it before the step that
// would show a message.
class Boxes {
public:
    Boxes()
        : interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              return 0;
          })
    {
    }
    QStringList texts;

private:
    MessageInterceptor interceptor_;
};

// Both row actions return false without doing anything. The tests open tables through Desk::open
// instead of through the board.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

struct Desk {
    // The fixed clock starts at 10:00, the time at which every table in the tests is opened. Two
    // operator parameters are written, and only then read back through applyOperatorParameters, so
    // the session carries them: LampOnOpenOffCheckout set to "1" and PrintReceipt set to "否". The
    // lamp switch talks only to the fake line and fake server link, with waits switched off.
    explicit Desk(Dialect dialect) : t(dialect, Content::DemoHall), clock(at(10, 0))
    {
        session.operatorName = QStringLiteral("Admin");
        session.operatorId = QStringLiteral("001");
        session.role = QStringLiteral("系统管理员");
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = QStringLiteral("吧台");
        ensureOperatorParameters(*t, session.operatorName);
        writeParameter(*t, session.operatorName, param::LampOnOpenOffCheckout, QStringLiteral("1"));
        writeParameter(*t, session.operatorName, param::PrintReceipt, QStringLiteral("否"));
        applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        // Members are destroyed in reverse order of declaration, so ctx and lamps go before the
        // database, clock and session they were built from.
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
        // No set-up guide popping up over the windows under test.
        setGuideShownAtStart(ctx->folder.sysSetIni(), false);
    }

    // Opens one table with the timed fee mode and the table class read from TableInf for that
    // table. Deposit and deposit action are optional and empty by default. A failed open aborts
    // the whole test program through qFatal rather than failing a single test. Returns the new
    // bill's playId.
    QString open(const QString &table, const QString &deposit = {}, const QString &action = {})
    {
        OpenTableService service(*t, clock, lamps.get());
        OpenTableRequest r;
        r.table = table;
        r.tableClass = t->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
        r.feeMode = QStringLiteral("计时收费");
        r.deposit = deposit;
        r.depositAction = action;
        r.operatorName = session.operatorName;
        r.operatorId = session.operatorId;
        const OpenTableOutcome out = service.openAndWait(r);
        if (!out.ok)
            qFatal("open failed: %s", qPrintable(out.message));
        return out.playId;
    }

    // The main form gets NoActions, so board actions cannot open or settle tables. The window must
    // be exposed before the test continues, otherwise the program aborts.
    std::unique_ptr<TMainForm> window()
    {
        auto w = std::make_unique<TMainForm>(*ctx, std::make_unique<NoActions>());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        QCoreApplication::processEvents(); // the watch starts once the roles are laid out
        return w;
    }

    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
};

// Arms a 10 ms poll before the call that opens a dialog, because the checks after that call expect
// act to have run by then. On the first tick that finds a visible top-level widget of type T, the
// timer stops and schedules its own deletion, so act runs exactly once.
template <typename T>
void whenShown(std::function<void(T *)> act)
{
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

// Looks the watch up by object name. findChild gives null if the main form has no child with that
// name.
ReminderWatch *watchOf(TMainForm &w)
{
    return w.findChild<ReminderWatch *>(QStringLiteral("ReminderWatch"));
}

// One pass, waited for.
void pass(TMainForm &w)
{
    // The spy exists before runPass is called, so the pass's finish is what it records. A failing
    // QVERIFY here returns only from this helper, and the calling test then carries on.
    QSignalSpy done(watchOf(w), &ReminderWatch::passFinished);
    watchOf(w)->runPass();
    QVERIFY(done.wait(5000));
}

QString noticeText(TMainForm &w)
{
    // Reads the first plain text edit inside the reminder group.
    return w.reminderGroup()->findChild<QPlainTextEdit *>()->toPlainText();
}

// Only visible windows with that object name count, so a closed window that has not yet been
// deleted does not raise the count.
int autoWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("TToPay_AutoF") && w->isVisible())
            ++n;
    return n;
}

} // namespace

class TestReminderWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test function runs once per row from addDialectRows; currentDialect() picks the engine
    // for the row.
    void initTestCase_data() { addDialectRows(); }
    // Keeps the application running when a dialog or the main window closes in the middle of a
    // test.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void reminderDialogFromTheMenu();
    void noticeAlarmAndTheList();
    void automaticCheckoutWindow();
};

void TestReminderWindow::reminderDialogFromTheMenu()
{
    Desk d(currentDialect());
    const QString bill = d.open(k1);
    auto w = d.window();
    QVERIFY(watchOf(*w)->started());
    Boxes boxes;
    QString mode;
    QString minutes;
    // The first confirm keeps the default minutes of "0" and must be refused with NoMinutes. The
    // dialog is then edited to 30 minutes of kPlayMore with an action and confirmed again, which
    // gives the Set message.
    whenShown<TWarningSetF>([&](TWarningSetF *dialog) {
        mode = dialog->modeBox()->currentText();
        minutes = dialog->minutesBox()->text();
        dialog->confirm(); // 0 minutes
        dialog->modeBox()->setCurrentText(kPlayMore);
        dialog->minutesBox()->setText(QStringLiteral("30"));
        dialog->actionBox()->setCurrentText(QStringLiteral("通知客人"));
        dialog->confirm();
    });
    // The board menu is refreshed after the selection so that the Reminder action works on k1's
    // bill.
    w->board()->selectTable(k1);
    w->updateBoardMenu();
    w->boardAction(boardmenu::Reminder)->trigger();
    // The mode and minutes were captured before any edit, so they show the dialog's defaults.
    QCOMPARE(mode, kPlayInAll);
    QCOMPARE(minutes, QStringLiteral("0"));
    QCOMPARE(boxes.texts, (QStringList{remindmsg::NoMinutes, remindmsg::Set}));
    // WR_state 0 selects the open reminder of the bill, and its WR_dis text is built from the
    // edited mode, minutes and action.
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT WR_dis FROM WarningRecord WHERE p_id = :v1 AND WR_state = 0"), {bill})
                 .toString(),
             QStringLiteral("再玩30分钟通知客人"));
}

void TestReminderWindow::noticeAlarmAndTheList()
{
    Desk d(currentDialect());
    const QString bill = d.open(k1);
    TimedReminderRequest r;
    r.table = k1;
    r.mode = kPlayMore;
    r.minutes = QStringLiteral("30");
    r.action = QStringLiteral("通知客人");
    r.operatorName = QStringLiteral("Admin");
    // The id is kept to match the closed message and the record's state at the end of the test.
    const qint64 id = setTimedReminder(*d.t, d.clock, r).id;
    auto w = d.window();
    // The spy counts alarms across both due passes, at 10:29:20 and at 10:31, which gives 2.
    QSignalSpy alarms(watchOf(*w), &ReminderWatch::alarmSounded);

    // The clock is fixed, so each pass sees only the time set just before it. At 10:20 the
    // reminder is not yet near; at 10:28 the notice shows but no alarm sounds.
    d.clock.set(at(10, 20));
    pass(*w);
    QVERIFY(w->reminderGroup()->isHidden());
    QVERIFY(!watchOf(*w)->animation()->running());

    d.clock.set(at(10, 28));
    pass(*w);
    QVERIFY(!w->reminderGroup()->isHidden());
    QCOMPARE(noticeText(*w), QStringLiteral("小票号为 ") + bill + QStringLiteral("的桌台\"1号台\"的预约提醒快到时间了！"));
    QCOMPARE(alarms.count(), 0);

    // Due: the alarm every pass until the reminder is closed; the notice is gone.
    d.clock.set(at(10, 29, 20));
    pass(*w);
    QVERIFY(w->reminderGroup()->isHidden());
    QVERIFY(watchOf(*w)->animation()->running());
    d.clock.set(at(10, 31));
    pass(*w);
    QCOMPARE(alarms.count(), 2);

    d.clock.set(at(10, 31, 30));
    // The list: the reminder, painted red once more than a minute late; closing it there
    // processes the reminders at once and the alarm stops.
    Boxes boxes;
    int rows = -1;
    QColor background;
    // Both row counts go into one int: rows * 10 + remaining, so one row before closing and none
    // after gives 10.
    whenShown<TWarningListF>([&](TWarningListF *list) {
        rows = list->grid()->gridModel()->rowCount();
        background = list->grid()->gridModel()->item(0, 0)->background().color();
        list->grid()->selectRow(0);
        list->closeOneAction()->trigger();
        rows = rows * 10 + list->grid()->gridModel()->rowCount();
        list->reject();
    });
    // Clicking the running animation is what opens the list here; the act armed above runs on that
    // list.
    watchOf(*w)->animation()->click();
    QCOMPARE(rows, 10); // one row, then none
    QCOMPARE(background, QColor(Qt::red));
    QCOMPARE(boxes.texts, QStringList{remindmsg::closed(id)});
    // QTRY is used because the alarm may stop only after further event processing.
    QTRY_VERIFY(!watchOf(*w)->animation()->running());
    // State 1 marks the closed record; open reminders have 0, as in the query of the first test.
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT WR_state FROM WarningRecord WHERE ID = :v1"), {id}).toInt(), 1);
}

void TestReminderWindow::automaticCheckoutWindow()
{
    Desk d(currentDialect());
    // Both tables get a 50 deposit with the same action. At 13:00, three hours after opening, the
    // test expects both deposits to be used up.
    const QString one = d.open(k1, QStringLiteral("50"), QStringLiteral("自动结账"));
    const QString two = d.open(k2, QStringLiteral("50"), QStringLiteral("自动结账"));
    auto w = d.window();
    // With the watch stopped, no pass runs on a timer, so every pass in this test is one the test
    // triggers through pass().
    watchOf(*w)->stop(); // passes only when the test runs them
    Boxes boxes;
    d.clock.set(at(13, 0));
    // The board is refreshed at the new time before each pass.
    w->refreshBoard();
    pass(*w);
    // Both deposits are used up; one window at a time.
    QCOMPARE(autoWindows(), 1);
    // Only one checkout window is open even though both deposits are used up.
    TToPayF *first = watchOf(*w)->autoCheckoutWindow();
    QVERIFY(first);
    QVERIFY(first->automatic());
    QCOMPARE(first->windowTitle(), QStringLiteral("自动结账"));
    QVERIFY(!first->isModal());
    QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("Edt_SS"))->text(), QStringLiteral("0"));
    const QString firstBill = first->findChild<QLineEdit *>(QStringLiteral("Edt_ID"))->text();
    // A second pass while the first window is still open must not add another window.
    pass(*w);
    QCOMPARE(autoWindows(), 1);

    // Nobody touches it: after 5 seconds it settles the bill and closes.
    QTRY_VERIFY_WITH_TIMEOUT(autoWindows() == 0 || !boxes.texts.isEmpty(), 9000);
    // The wait allows 9 s for a window that settles after 5 s. It also ends early if any message
    // was intercepted, so the next compare shows that text instead of a timeout.
    QCOMPARE(boxes.texts, QStringList{});
    QCOMPARE(autoWindows(), 0);
    // The settled bill's cash type is the deposit action it was opened with.
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT p_cashtype FROM PlayRecord WHERE P_ID = :v1"), {firstBill}).toString(),
             QStringLiteral("自动结账"));
    // The next pass takes the other table.
    w->refreshBoard();
    pass(*w);
    QCOMPARE(autoWindows(), 1);
    // Which table the first window took is not assumed; the other bill is derived from it.
    const QString other = firstBill == one ? two : one;
    QCOMPARE(watchOf(*w)->autoCheckoutWindow()->findChild<QLineEdit *>(QStringLiteral("Edt_ID"))->text(), other);
    watchOf(*w)->autoCheckoutWindow()->close();
}

QTEST_MAIN(TestReminderWindow)
#include "test_reminderwindow.moc"
