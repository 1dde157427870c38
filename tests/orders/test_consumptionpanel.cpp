// The consumption panel of the main window, offscreen on the demo hall and both engines: it
// follows the board's selected row, orders from the goods list by double-click and Enter,
// the batch dialog, the detail menu's enabling, a return with its question, ending a timed
// service and setting a commission person through the dialog.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "orders/consumptionpanel.h"
#include "orders/orderdialogs.h"
#include "tables/mainform.h"
#include "tables/opentable.h"
#include "tables/rowactions.h"
#include "tables/tableboard.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(20, 0));
const QString kTable = QStringLiteral("1号台");
const QString kCola = QStringLiteral("可乐");
const QString kCoach = QStringLiteral("陪练");

// Records each message text and answers with the next queued value, or 0 once none are left; 0
// lets the return, commission and end-of-service questions go ahead. The members are declared
// before interceptor_, which uses them.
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

// Answers false to both row actions without touching any widget or data.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

// The desk of the move tests without the lamp parameter, plus a coach with CM_MinStart 0, so it is
// listed and charged from its first minute, and a waiter 小王 for the commission dialog.
struct Desk {
    explicit Desk(Dialect dialect) : t(dialect, Content::DemoHall), clock(kNow)
    {
        session.operatorName = QStringLiteral("Admin");
        session.operatorId = QStringLiteral("001");
        session.role = QStringLiteral("系统管理员");
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = QStringLiteral("吧台");
        ensureOperatorParameters(*t, session.operatorName);
        applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
        // A coach by the hour, billed in 30-minute units; 10 % commission.
        t->execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                                  "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                                  "CM_ShortName, CM_ISShare, Fee_unit) VALUES ('服务类商品', :v1, '小时', 60, 60, 0, 0, "
                                  "2, 10, '无', '无', 'PL', :v2, 30)"),
                   {kCoach, false});
        // 小王, role 服务员 with su_ty 0, is the one person the commission dialog offers besides the
        // empty entry.
        t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES ('101', '小王', "
                                  "'', '服务员', 0)"));
    }

    QString open(const QString &table)
    {
        OpenTableService service(*t, clock, lamps.get());
        OpenTableRequest r;
        r.table = table;
        r.tableClass = t->scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
        r.feeMode = QStringLiteral("计时收费");
        r.operatorName = session.operatorName;
        r.operatorId = session.operatorId;
        const OpenTableOutcome out = service.openAndWait(r);
        if (!out.ok)
            qFatal("open failed: %s", qPrintable(out.message));
        return out.playId;
    }

    std::unique_ptr<TMainForm> window()
    {
        auto w = std::make_unique<TMainForm>(*ctx, std::make_unique<NoActions>());
        // The fixed size gives the panel's lists room, so the goods row can be clicked inside the
        // viewport.
        w->resize(1280, 900);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        return w;
    }

    // Stock of the goods at 吧台, read to see each order, batch and return move it.
    double barStock(const QString &goods)
    {
        return t->scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"),
                         {goods, QStringLiteral("吧台")})
            .toDouble();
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

template <typename T>
void whenShown(std::function<void(T *)> act)
{
    // Polls every 10 ms from the event loop of the call that opens the dialog; stopped and
    // scheduled for deletion before act, so act runs once.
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

TConsumptionPanel *panelOf(TMainForm &w)
{
    // The window's consumption panel, or null if it has none.
    return w.findChild<TConsumptionPanel *>();
}

QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// First top-level row whose column 0 equals name; null when none does.
QTreeWidgetItem *rowNamed(QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

void chooseTab(TConsumptionPanel *p, const QString &tab)
{
    // Picks the tab with that title; an unknown title leaves the current tab.
    for (int i = 0; i < p->tabs()->count(); ++i)
        if (p->tabs()->tabText(i) == tab)
            p->tabs()->setCurrentIndex(i);
}

// Selects only the detail line of that item.
void chooseLine(TConsumptionPanel *p, const QString &goods)
{
    // Cleared first so only this line ends up selected; the menu is then refreshed for that
    // selection. A failed QVERIFY returns from this helper only.
    p->detailList()->clearSelection();
    QTreeWidgetItem *item = rowNamed(p->detailList(), goods);
    QVERIFY(item);
    item->setSelected(true);
    p->updateDetailMenu();
}

} // namespace

class TestConsumptionPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void followsTheBoard();
    void orderBatchAndReturn();
    void endServiceAndCommission();
};

void TestConsumptionPanel::followsTheBoard()
{
    Desk d(currentDialect());
    d.open(kTable);
    // Past the table time's free minutes.
    d.clock.set(kNow.addSecs(30 * 60));
    auto w = d.window();
    TConsumptionPanel *p = panelOf(*w);
    QVERIFY(p);
    // Collapsed until a table in use is selected.
    QVERIFY(!p->expanded());

    w->board()->selectTable(QStringLiteral("2号台"));
    // 2号台 is idle, so the panel stays collapsed.
    QVERIFY(!p->expanded());
    w->board()->selectTable(kTable);
    QVERIFY(p->expanded());
    QStringList tabs;
    for (int i = 0; i < p->tabs()->count(); ++i)
        tabs << p->tabs()->tabText(i);
    QCOMPARE(tabs, (QStringList{QStringLiteral("消费类商品"), QStringLiteral("服务类商品"), QStringLiteral("租赁类商品")}));
    // The first tab is current right after expanding.
    QCOMPARE(p->tabs()->tabText(p->tabs()->currentIndex()), QStringLiteral("消费类商品"));
    QVERIFY(column(p->goodsList(), 0).contains(kCola));
    // The first page's title names the selected table.
    QCOMPARE(p->pages()->tabText(0), kTable + QStringLiteral(" 已消费项目明细(下表显示费用按默认价格显示)"));
    // The table-time line is listed at once.
    QCOMPARE(column(p->detailList(), 4), QStringList{QStringLiteral("基础消费类")});
    // Page 2 holds the overview, whose first row is the table name.
    p->pages()->setCurrentIndex(2);
    QCOMPARE(column(p->overviewList(), 0).first(), QStringLiteral("桌台名称："));
    QCOMPARE(column(p->overviewList(), 1).first(), kTable);
    p->pages()->setCurrentIndex(0);

    // The batch entry only on the goods tab.
    p->updateGoodsMenu();
    // The batch entry is enabled on the goods tab and disabled on the services tab.
    QVERIFY(p->action(consumemenu::Batch)->isEnabled());
    chooseTab(p, QStringLiteral("服务类商品"));
    QCOMPARE(column(p->goodsList(), 0), QStringList{kCoach});
    QCOMPARE(column(p->goodsList(), 5), QStringList{QStringLiteral("计时")});
    p->updateGoodsMenu();
    QVERIFY(!p->action(consumemenu::Batch)->isEnabled());

    // Selecting the idle table again collapses the panel and resets the page title.
    w->board()->selectTable(QStringLiteral("2号台"));
    QVERIFY(!p->expanded());
    QCOMPARE(p->pages()->tabText(0), QStringLiteral("已消费项目明细"));

    // A screenshot only when LANVIRA_SCREENSHOT_DIR is set; otherwise none is taken.
    if (const QByteArray shots = qgetenv("LANVIRA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        w->board()->selectTable(kTable);
        chooseTab(p, QStringLiteral("消费类商品"));
        QCoreApplication::processEvents();
        w->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("consumption-panel.png")));
    }
}

void TestConsumptionPanel::orderBatchAndReturn()
{
    Desk d(currentDialect());
    const QString playId = d.open(kTable);
    auto w = d.window();
    TConsumptionPanel *p = panelOf(*w);
    w->board()->selectTable(kTable);
    QVERIFY(p->expanded());

    // Double-click and Enter each order one.
    Boxes boxes;
    QTreeWidgetItem *cola = rowNamed(p->goodsList(), kCola);
    QVERIFY(cola);
    // Laid out once expanded.
    auto nameCell = [&] { return QPoint(20, p->goodsList()->visualItemRect(cola).center().y()); };
    // Waits up to 2 seconds for that point to lie inside the viewport.
    QTRY_VERIFY_WITH_TIMEOUT(p->goodsList()->viewport()->rect().contains(nameCell()), 2000);
    p->goodsList()->setCurrentItem(cola);
    const QPoint at = nameCell();
    // The single click only selects: with the double click that makes one cola in all, as the two
    // detail lines after Enter show, so the bar stock drops by one to 23.
    QTest::mouseClick(p->goodsList()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(p->goodsList()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(d.barStock(kCola), 23.0);
    p->goodsList()->setFocus();
    // Enter on the focused list orders one more, 23 - 1 = 22, with no message.
    QTest::keyClick(p->goodsList(), Qt::Key_Return);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    QCOMPARE(d.barStock(kCola), 22.0);
    QCOMPARE(column(p->detailList(), 0).count(kCola), 2);
    // The cashier's station keeps its own shelf: issued at once.
    QCOMPARE(column(p->detailList(), 5).count(QStringLiteral("已消费")), 2);

    // The batch dialog: 3 more in one line.
    p->goodsList()->setCurrentItem(cola);
    p->updateGoodsMenu();
    p->action(consumemenu::Batch)->trigger();
    TPLCusmerF *batch = p->batchDialog();
    QVERIFY(batch->isVisible());
    QCOMPARE(batch->nameBox()->text(), kCola);
    // The dialog starts with the current goods and a quantity of 1.
    QCOMPARE(batch->quantityBox()->value(), 1);
    QCOMPARE(column(batch->grid(), 0), QStringList{kCola});
    if (const QByteArray shots = qgetenv("LANVIRA_SCREENSHOT_DIR"); !shots.isEmpty())
        batch->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("batch-dialog.png")));
    // 3 in one line: stock 22 - 3 = 19, and one detail line with count 3.
    batch->quantityBox()->setValue(3);
    batch->consume();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("批量消费录入成功！")});
    QVERIFY(!batch->isVisible());
    QCOMPARE(d.barStock(kCola), 19.0);
    QVERIFY(column(p->detailList(), 1).contains(QStringLiteral("3")));

    // Return the batch line: supervisor not needed here, the question answered 是.
    boxes.texts.clear();
    // Selects the batch line by its count 3 in column 1.
    p->detailList()->clearSelection();
    for (int i = 0; i < p->detailList()->topLevelItemCount(); ++i)
        if (p->detailList()->topLevelItem(i)->text(1) == QStringLiteral("3"))
            p->detailList()->topLevelItem(i)->setSelected(true);
    p->updateDetailMenu();
    QVERIFY(p->action(consumemenu::Return)->isEnabled());
    QVERIFY(!p->action(consumemenu::EndService)->isEnabled()); // a good, not a service
    p->action(consumemenu::Return)->trigger();
    // The question, then the success message; answer 0 takes the return.
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("您是否真的要退掉 1号台点的  \"可乐\"  ？"),
                                       QStringLiteral("退货成功！")}));
    // The return puts the 3 back, 19 + 3 = 22, and the line is kept with p_state -1 while the list
    // no longer shows it.
    QCOMPARE(d.barStock(kCola), 22.0);
    QVERIFY(!column(p->detailList(), 1).contains(QStringLiteral("3")));
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = -1"),
                         {playId})
                 .toInt(),
             1);

    // No line chosen: only 刷新.
    p->detailList()->clearSelection();
    p->updateDetailMenu();
    QVERIFY(!p->action(consumemenu::Return)->isEnabled());
    QVERIFY(!p->action(consumemenu::Commission)->isEnabled());
    QVERIFY(p->action(consumemenu::Refresh)->isEnabled());
}

void TestConsumptionPanel::endServiceAndCommission()
{
    Desk d(currentDialect());
    const QString playId = d.open(kTable);
    auto w = d.window();
    TConsumptionPanel *p = panelOf(*w);
    w->board()->selectTable(kTable);
    chooseTab(p, QStringLiteral("服务类商品"));
    Boxes boxes;
    p->goodsList()->setCurrentItem(rowNamed(p->goodsList(), kCoach));
    // Orders the coach at kNow without any message.
    p->orderCurrentGoods();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));

    // 40 minutes later the coach shows an hour (30-minute units) and its commission.
    d.clock.set(kNow.addSecs(40 * 60));
    // fillDetail rebuilds the list for the moved clock.
    p->fillDetail();
    QTreeWidgetItem *coach = rowNamed(p->detailList(), kCoach);
    QVERIFY(coach);
    QCOMPARE(coach->text(2), QStringLiteral("60"));
    QCOMPARE(coach->text(6), QStringLiteral("6"));

    // The commission dialog: the chosen line, a waiter, 确定.
    chooseLine(p, kCoach);
    QVERIFY(p->action(consumemenu::Commission)->isEnabled());
    whenShown<TTcSetF>([](TTcSetF *dialog) {
        if (const QByteArray shots = qgetenv("LANVIRA_SCREENSHOT_DIR"); !shots.isEmpty())
            dialog->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("commission-dialog.png")));
        QCOMPARE(dialog->grid()->rowCount(), 2); // the line and the empty last row
        // The empty entry and 小王.
        QCOMPARE(dialog->personBox()->count(), 2);
        dialog->personBox()->setCurrentIndex(1);
        // setCurrentIndex alone does not emit textActivated, which Qt sends only for user choices,
        // so it is emitted by hand to write 小王 into the line's row.
        Q_EMIT dialog->personBox()->textActivated(dialog->personBox()->currentText());
        QCOMPARE(dialog->grid()->item(0, 2)->text(), QStringLiteral("小王"));
        dialog->confirm();
    });
    boxes.texts.clear();
    p->action(consumemenu::Commission)->trigger();
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("您是否真要设置这些商品的提成人？"),
                                       QStringLiteral("提成人设置成功！")}));
    QCOMPARE(rowNamed(p->detailList(), kCoach)->text(7), QStringLiteral("小王"));

    // 结束服务 fixes the fee it has run up.
    chooseLine(p, kCoach);
    QVERIFY(p->action(consumemenu::EndService)->isEnabled());
    boxes.texts.clear();
    p->action(consumemenu::EndService)->trigger();
    // The question, then the end-of-service message; answer 0 takes it.
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("您是否真的要结束服务 1号台 点的 \"陪练\"  ？"),
                                       QStringLiteral("该服务消费已经结束！")}));
    // At 100 minutes a running coach would be 4 units, 120; the ended line stays at 60 in the list
    // and in P_Fee.
    d.clock.set(kNow.addSecs(100 * 60));
    p->fillDetail();
    QCOMPARE(rowNamed(p->detailList(), kCoach)->text(2), QStringLiteral("60"));
    QCOMPARE(rowNamed(p->detailList(), kCoach)->text(5), QStringLiteral("已结束"));
    chooseLine(p, kCoach);
    // An ended line can no longer be ended.
    QVERIFY(!p->action(consumemenu::EndService)->isEnabled());
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT P_Fee FROM TableConsumerDetail WHERE P_ID = :v1 AND CM_Name = :v2"),
                         {playId, kCoach})
                 .toDouble(),
             60.0);
}

QTEST_MAIN(TestConsumptionPanel)
#include "test_consumptionpanel.moc"
