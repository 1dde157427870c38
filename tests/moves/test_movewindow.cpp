// The merge, cancel-merge and change-of-table dialogs driven from the main window, offscreen
// on the demo hall and both engines: the board's menu entries and the named command 换台
// with their entry checks, each dialog's list, refusal, question and service.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "moves/merge.h"
#include "moves/move.h"
#include "moves/movedialogs.h"
#include "moves/moveentry.h"
#include "tables/boardentry.h"
#include "tables/mainform.h"
#include "tables/opentable.h"
#include "tables/rowactions.h"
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

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(20, 0));
const QString k1 = QStringLiteral("1号台");
const QString k2 = QStringLiteral("2号台");
const QString k3 = QStringLiteral("3号台");

// Records the text of every message that reaches its interceptor and answers it with the next
// queued value, or 0 once the queue is empty; in these tests an answer of 0 lets each question's
// action go ahead, as the merge, cancel and move below show.
class Boxes {
public:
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

// Answers false to both row actions without touching any widget or data, so only the dialogs under
// test change the tables.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

// One desk on a demo-hall TestDb: a fixed clock at kNow, an Admin session at the cashier's
// station, the lamp switch and the context the main window takes. The members are declared in
// dependency order, so ctx, which refers to the others, is built last and destroyed first.
struct Desk {
    explicit Desk(Dialect dialect) : t(dialect, Content::DemoHall), clock(kNow)
    {
        session.operatorName = QStringLiteral("Admin");
        session.operatorId = QStringLiteral("001");
        session.role = QStringLiteral("系统管理员");
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = QStringLiteral("吧台");
        ensureOperatorParameters(*t, session.operatorName);
        // Written before the parameters are read back into the session, so the session picks up
        // this lamp parameter's value 1.
        writeParameter(*t, session.operatorName, param::LampOnOpenOffCheckout, QStringLiteral("1"));
        applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        // dir is constructed before this body runs, so its path is valid here; the venue is read
        // from the database once, at this point.
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
    }

    // Opens the table through the open-table service with time charging and this session's
    // operator, waits for it and returns the new play record's id. Any failure ends the whole run
    // through qFatal, since every later step relies on the table being in use.
    QString open(const QString &table)
    {
        OpenTableService service(*t, clock, lamps.get());
        OpenTableRequest r;
        r.table = table;
        // The class comes from TableInf, so the request matches the table's own class.
        r.tableClass = t->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
        r.feeMode = QStringLiteral("计时收费");
        r.operatorName = session.operatorName;
        r.operatorId = session.operatorId;
        const OpenTableOutcome out = service.openAndWait(r);
        if (!out.ok)
            qFatal("open failed: %s", qPrintable(out.message));
        return out.playId;
    }

    // Builds, shows and waits for the main window to be exposed, because selecting rows and firing
    // menu entries needs a shown window; a window that never appears aborts the run.
    std::unique_ptr<TMainForm> window()
    {
        auto w = std::make_unique<TMainForm>(*ctx, std::make_unique<NoActions>());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        return w;
    }

    // The table a play record sits on now, read back after a change of table.
    QString tableOf(const QString &playId)
    {
        return t->scalar(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
    }
    // T_CurrentState of a table: in these tests 1 while in use, 0 once freed, and 2 set by hand
    // for a paused one.
    int state(const QString &table)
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
};

// Acts on the first visible top-level window of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T *)> act)
{
    // The timer has no parent and polls every 10 ms. It is armed before the call that opens the
    // dialog, and since that call returns only once the dialog is done, the callback runs from the
    // event loop inside it. If no such window ever appears, the timer keeps polling.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                // Stopped and scheduled for deletion before act runs, so act runs once even when
                // its clicks spin further event loops for message boxes.
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
    });
    timer->start();
}

// Item texts in list order, to compare what a dialog offers.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Selects the table, refreshes the board menu's enabled states for that selection, checks the
// entry is enabled and fires it. A failed check returns from this helper only, without firing; the
// test is already marked failed.
void trigger(TMainForm &w, const QString &table, const QString &entry)
{
    w.board()->selectTable(table);
    w.updateBoardMenu();
    QAction *a = w.boardAction(entry);
    QVERIFY2(a->isEnabled(), qPrintable(entry));
    a->trigger();
}

} // namespace

class TestMoveWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data rows: each test below runs once per database engine.
    void initTestCase_data() { addDialectRows(); }
    // Keeps the application running when a dialog closes while it is the last visible window.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void mergeAndCancelFromTheMenu();
    void mergeEntryRefusals();
    void changeTableFromTheMenu();
    void changeTableCommandChecks();
};

void TestMoveWindow::mergeAndCancelFromTheMenu()
{
    Desk d(currentDialect());
    // Two tables in use; 3号台 stays idle, so the merge list can show it is left out.
    const QString one = d.open(k1);
    const QString two = d.open(k2);
    auto w = d.window();

    Boxes boxes;
    QStringList offered;
    int chosenAtStart = 0;
    whenShown<TBindPayF>([&](TBindPayF *dialog) {
        offered = items(dialog->targetBox());
        chosenAtStart = dialog->targetBox()->currentIndex();
        dialog->mergeButton()->click(); // nothing chosen yet
        // indexOf gives -1 if 2号台 were not offered, which would leave nothing chosen and fail the
        // message check below.
        dialog->targetBox()->setCurrentIndex(int(offered.indexOf(k2)));
        dialog->mergeButton()->click();
    });
    trigger(*w, k1, boardmenu::MergeCheckout);
    QCOMPARE(offered, QStringList{k2}); // never itself, never an idle table
    QCOMPARE(chosenAtStart, -1);
    // The first click without a target gives only the refusal; the second asks the question naming
    // 2号台, and the default answer 0 lets the merge go ahead.
    QCOMPARE(boxes.texts, (QStringList{mergemsg::NoTarget, QStringLiteral("您是真的要将此桌台并入 2号台 进行结账？")}));
    // The merged table is freed and its play record now names 2号台's record as its parent.
    QCOMPARE(d.state(k1), 0);
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT p_parentid FROM PlayRecord WHERE P_ID = :v1"), {one}).toString(), two);

    // The receiving table lists the merged one; the cancel asks and reopens it.
    boxes.texts.clear();
    QStringList merged;
    whenShown<TCancelBindf>([&](TCancelBindf *dialog) {
        merged = items(dialog->tableBox());
        dialog->tableBox()->setCurrentIndex(0);
        dialog->cancelButton()->click();
    });
    // Triggered on 2号台, the receiving table, whose list offers only 1号台.
    trigger(*w, k2, boardmenu::CancelMerge);
    QCOMPARE(merged, QStringList{k1});
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否真的要取消此桌台的并单?")});
    // The cancel puts 1号台 back in use and its play record back to state 0.
    QCOMPARE(d.state(k1), 1);
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {one}).toInt(), 0);

    // Nothing merged any more: the entry refuses before any dialog.
    boxes.texts.clear();
    trigger(*w, k2, boardmenu::CancelMerge);
    QCOMPARE(boxes.texts, QStringList{mergemsg::NothingMerged});
}

void TestMoveWindow::mergeEntryRefusals()
{
    Desk d(currentDialect());
    const QString one = d.open(k1);
    d.open(k2);
    // An operator allowed to open and check out at the cashier's station, checked straight against
    // the entry rules without a window.
    const BoardOperator op{QStringLiteral("Admin"), QStringLiteral("开台,结账"), QStringLiteral("收银台"),
                           QStringLiteral("否")};
    QVERIFY(checkMergeEntry(*d.t, k1, op).ok);
    // 3号台 was never opened, so it is refused as idle.
    QCOMPARE(checkMergeEntry(*d.t, k3, op).message, mergemsg::TableIdle);
    // A merged table cannot be detached once it has been opened again.
    MergeService service(*d.t, d.clock, d.lamps.get(), &d.notifier);
    // Merges 1号台 into 2号台 through the service, then opens 1号台 again, so it carries a new play
    // record while the merged one stays attached to 2号台.
    QVERIFY(service.mergeAndWait({k1, k2, QStringLiteral("Admin")}).ok);
    d.open(k1);
    // The unmerge request names 2号台 before 1号台, the reverse of the merge request's order.
    QCOMPARE(service.checkUnmerge({k2, k1, QStringLiteral("Admin")}).message, mergemsg::ReopenedAfterMerge);
    // Goods waiting for the bar keep the bill where it is.
    const QString again = d.t->scalar(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"),
                                      {k1})
                              .toString();
    // A line with p_state 0, the state of goods ordered but not yet issued.
    d.t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state) VALUES (:v1, :v2, '可乐', 1, 1, "
                                "'2026-12-16 20:00:00', 0, 0, 0)"),
                 {again, k1});
    QCOMPARE(checkMergeEntry(*d.t, k1, op).message, mergemsg::GoodsNotIssued);
    // Someone else's table, with the guards strict and the operator's shift at another bar.
    d.t->execute(QStringLiteral("UPDATE PlayRecord SET P_Oprationer = 'Other' WHERE T_Name = :v1 AND P_State = 0"),
                 {k2});
    d.t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (cr_jbr, cr_bar, cr_jsr) VALUES ('Admin', '吧台二', "
                                "'')"));
    QCOMPARE(checkMergeEntry(*d.t, k2, op).message, kNotYourTableMessage);
    Q_UNUSED(one);
}

void TestMoveWindow::changeTableFromTheMenu()
{
    Desk d(currentDialect());
    const QString one = d.open(k1);
    // 2号台 in use must be left out of the targets; idle 3号台 must be offered.
    d.open(k2);
    auto w = d.window();
    Boxes boxes;
    QStringList targets;
    QString shownTime;
    QString current;
    whenShown<TChangeTableF>([&](TChangeTableF *dialog) {
        targets = items(dialog->targetBox());
        shownTime = dialog->timeBox()->text();
        // The current table is read from the dialog's line edit by its object name.
        current = dialog->findChild<QLineEdit *>(QStringLiteral("Edt_OldTable"))->text();
        dialog->okButton()->click(); // nothing chosen
        dialog->targetBox()->setCurrentIndex(int(targets.indexOf(k3)));
        dialog->okButton()->click();
    });
    trigger(*w, k1, boardmenu::ChangeTable);
    QCOMPARE(current, k1);
    QVERIFY(!targets.contains(k1) && !targets.contains(k2) && targets.contains(k3));
    QCOMPARE(targets.first(), k3); // by lamp channel
    // The shown time is the fixed clock's kNow, formatted to the second.
    QCOMPARE(shownTime, QStringLiteral("2026-12-16 20:00:00"));
    // The refusal for no target, then the question naming both tables, then the completion
    // message; answer 0 lets the move go ahead.
    QCOMPARE(boxes.texts, (QStringList{movemsg::Incomplete, QStringLiteral("您是否要将目前：1号台 的客户转到： 3号台 上？"),
                                       movemsg::SameClassDone}));
    // The play record now sits on 3号台, which is in use while 1号台 is freed.
    QCOMPARE(d.tableOf(one), k3);
    QCOMPARE(d.state(k1), 0);
    QCOMPARE(d.state(k3), 1);
}

void TestMoveWindow::changeTableCommandChecks()
{
    Desk d(currentDialect());
    d.open(k1);
    d.open(k2);
    // State 2 on 2号台 marks it paused for this test.
    d.t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 2 WHERE T_Name = :v1"), {k2});
    auto w = d.window();
    Boxes boxes;
    w->board()->clearSelection();
    // runCommand returns true for each of these calls although each is refused, so the refusals
    // are checked through the messages.
    QVERIFY(w->runCommand(QStringLiteral("换台")));
    w->board()->selectTable(k2); // paused
    QVERIFY(w->runCommand(QStringLiteral("换台")));
    w->board()->selectTable(k3); // idle
    QVERIFY(w->runCommand(QStringLiteral("换台")));
    // Only a table in state 1 passes: no selection, paused and idle each get a message and no
    // dialog.
    QCOMPARE(boxes.texts, (QStringList{movemsg::NoTable, moveentrymsg::NotInUse, moveentrymsg::NotInUse}));

    // A running table opens the dialog; closing it changes nothing.
    bool shown = false;
    // Armed only after the refused calls, since an armed callback keeps polling until a dialog
    // appears.
    whenShown<TChangeTableF>([&](TChangeTableF *dialog) {
        shown = true;
        dialog->reject();
    });
    w->board()->selectTable(k1);
    QVERIFY(w->runCommand(QStringLiteral("换台")));
    QVERIFY(shown);
    QCOMPARE(d.state(k1), 1);

    // Without the right to open tables the menu entry refuses.
    const BoardOperator noRight{QStringLiteral("Admin"), QStringLiteral("结账"), QStringLiteral("收银台"),
                                QStringLiteral("是")};
    QCOMPARE(checkMoveEntry(*d.t, k1, noRight, false).message, moveentrymsg::NoMoveRight);
}

QTEST_MAIN(TestMoveWindow)
#include "test_movewindow.moc"
