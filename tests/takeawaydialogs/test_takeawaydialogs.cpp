// The take-away window, the return dialog and the status panel offscreen on a demo hall, on
// both engines: a receipt built from the goods list and checked out in cash (printed) and by
// card through the card payment window, the record list and its filters, a return with the
// quantity capped, charging an ordering-station order from its tab, and the panel's click
// rules and status text.
#include "checkout/swipedialog.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "tables/mainform.h"
#include "tables/rowactions.h"
#include "takeaway/alertloop.h"
#include "takeaway/takeawaydialogs.h"
#include "takeaway/takeawaypanel.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// The bar counter that Desk sets as the stock bar; every stock check below reads the Bar_Stocks
// row of a goods for this bar only.
const QString kBar = QStringLiteral("吧台");
const QString kCola = QStringLiteral("可乐");
const QString kTea = QStringLiteral("绿茶");
// Desk's fixed clock. Receipt numbers and record times derive from it: operator 001 at 2026-12-16
// 21:00:00 gives the receipt WM00120261216210000 that cashReceipt expects.
const QDateTime kNow(QDate(2026, 12, 16), QTime(21, 0));

// Records every box and answers from a script (button index per box; 0 = 是/确定).
class Boxes {
public:
    // Each intercepted box appends its text and takes the front answer of the script; once the
    // script is used up every further box gets 0. Tests put a Boxes in a block around the calls
    // whose boxes it should record.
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
    // The intercepting callback captures this, so it keeps writing to the Boxes it was built in.
    MessageInterceptor interceptor_;
};

// One captured print job: the title and text the window handed to the printer.
struct Printed {
    QString title;
    QString text;
};

// The cashier Admin at the demo's station, which keeps stock, selling from its bar.
struct Desk {
    // Members are initialised in declaration order, so t and clock exist before lamps is built
    // from them, and dir, notifier, tariff and lamps exist before ctx is built from them;
    // reordering the fields would hand unbuilt objects to these constructors.
    explicit Desk(Dialect dialect)
        : t(dialect, Content::DemoHall), clock(kNow),
          lamps(*t, clock, std::make_unique<FakeLampLine>(), std::make_unique<FakeLightServerLink>(),
                LampOptions::withoutWaits()),
          ctx{*t, clock, session, DataFolder(dir.path()), lamps, notifier, tariff, readVenue(*t)}
    {
        // The session fields printReceipt, zeroStockSale and cashierSellsGoods take the texts 是 or
        // 否; panelRules switches cashierSellsGoods to 否 to make the panel refuse.
        session.operatorId = QStringLiteral("001");
        session.operatorName = QStringLiteral("Admin");
        session.role = QStringLiteral("收银员");
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = kBar;
        session.printReceipt = QStringLiteral("是");
        session.zeroStockSale = QStringLiteral("否");
        session.cashierSellsGoods = QStringLiteral("是");
        // Adds a ChangeUserRecord row for Admin from 18:00 on this station with cr_state 0; the
        // station name is bound as :v1.
        t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES "
                                  "('Admin', '2026-12-16 18:00:00', :v1, 0)"),
                   {session.station});
    }
    // Reads s_gc of one goods at kBar. The checks show cola and tea start at 24 each, so in
    // cashReceipt 24 − 2 sold leaves 22.
    double stock(const QString &goods)
    {
        return t->scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"),
                         {goods, kBar})
            .toDouble();
    }
    // Returns a printer that appends each job to jobs and reports success, ignoring the error text
    // pointer, so in these tests a print request reports success every time.
    SlipPrinter printer()
    {
        return [this](const QString &text, const QString &title, QString *) {
            jobs << Printed{title, text};
            return true;
        };
    }

    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    LampSwitch lamps;
    DeskContext ctx;
    // Print jobs in the order the window sent them; the reprint checks compare entries by index.
    QList<Printed> jobs;
};

// qFatal ends the run at once when a name is wrong, instead of dereferencing a null edit.
QLineEdit *edit(QWidget *w, const QString &name)
{
    auto *e = w->findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no edit %s", qPrintable(name));
    return e;
}

// Sells `goods` x `count` on the open window.
void addGoods(TOutSaleF &w, const QString &typed, const QString &count)
{
    // Typing filters Grid_Goods and takeGoods(0) picks the first match. On failure QVERIFY returns
    // from this void helper, so the quantity and addLine are skipped.
    w.typeGoods(typed);
    QVERIFY(w.takeGoods(0));
    edit(&w, QStringLiteral("Edt_SL"))->setText(count);
    w.addLine();
}

void saveScreenshot(QWidget &w, const QString &name)
{
    // Screenshots are taken only when LANVIRA_SCREENSHOT_DIR is set; otherwise the widget is never
    // shown and the test stays offscreen.
    const QString dir = qEnvironmentVariable("LANVIRA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // The widget is shown and given 50 ms so it is laid out and painted before grab().
    w.show();
    QTest::qWait(50);
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Row actions that refuse both opening a table and checkout, so the main window can be built
// without a table workflow behind it.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

} // namespace

class TestTakeAwayDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function runs once per database engine row added here.
    void initTestCase_data() { addDialectRows(); }
    void cashReceipt();
    void cardReceipt();
    void returnFromTheRecordList();
    void chargeOrderTab();
    void panelRules();
    void mainWindowPanelAndAlerts();
};

void TestTakeAwayDialogs::cashReceipt()
{
    Desk d(currentDialect());
    TOutSaleF w(d.ctx, false);
    w.setPrinter(d.printer());
    // The number joins WM, the operator id 001 and the clock's 20261216210000.
    QCOMPARE(w.receiptNumber(), QStringLiteral("WM00120261216210000"));
    {
        Boxes boxes;
        w.addLine(); // nothing chosen
        QCOMPARE(boxes.texts, QStringList{takeawaymsg::NoGoods});
    }
    // "kl" matches a single goods row with price 5, the cola whose stock falls later.
    w.typeGoods(QStringLiteral("kl"));
    QCOMPARE(w.findChild<QTableWidget *>(QStringLiteral("Grid_Goods"))->rowCount(), 1);
    QVERIFY(w.takeGoods(0));
    QCOMPARE(edit(&w, QStringLiteral("Edt_Price"))->text(), QStringLiteral("5"));
    edit(&w, QStringLiteral("Edt_SL"))->setText(QStringLiteral("2"));
    // Receivable is 5 × 2 = 10, and received starts equal to it.
    QCOMPARE(edit(&w, QStringLiteral("edt_ys"))->text(), QStringLiteral("10"));
    QCOMPARE(edit(&w, QStringLiteral("Edt_SS"))->text(), QStringLiteral("10"));
    w.addLine();
    addGoods(w, QStringLiteral("LC"), QStringLiteral("1"));
    addGoods(w, QStringLiteral("PJ"), QStringLiteral("3"));
    QCOMPARE(w.lines().size(), size_t(3));
    // 39 = cola 10 + tea 5 + 24 for the three PJ items; removing index 2 drops the 24 and leaves
    // 15.
    QCOMPARE(w.runningTotal(), 39.0);
    w.removeLine(2);
    QCOMPARE(w.runningTotal(), 15.0);
    auto *grid = w.findChild<QTableWidget *>(QStringLiteral("Grid_Lines"));
    QCOMPARE(grid->rowCount(), 3); // two lines and the total row
    // Column 3 of the total row carries the sum of the remaining lines.
    QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("15"));
    saveScreenshot(w, QStringLiteral("takeaway-sale"));

    Boxes boxes({1, 0}); // no card; print
    w.checkOut();
    QCOMPARE(boxes.texts, (QStringList{takeawaymsg::HasCardQuestion, takeawaymsg::PrintQuestion}));
    // One print job follows the print answer; its text carries the receipt number and the total of
    // 15.
    QCOMPARE(d.jobs.size(), 1);
    QCOMPARE(d.jobs[0].title, kTakeAwayReceiptTitle);
    QVERIFY(d.jobs[0].text.contains(QStringLiteral("小票号：WM00120261216210000")));
    QVERIFY(d.jobs[0].text.contains(QStringLiteral("合计：15 元")));
    // From 24 each: 24 − 2 = 22 cola and 24 − 1 = 23 tea.
    QCOMPARE(d.stock(kCola), 22.0);
    QCOMPARE(d.stock(kTea), 23.0);
    QVERIFY(w.lines().empty());
    // The next receipt of the same second takes the next second only when it is stored.
    QCOMPARE(w.receiptNumber(), QStringLiteral("WM00120261216210000"));
    // The record list shows the stored receipt's two lines; ticking Chk_Card keeps card sales
    // only, and there are none.
    QCOMPARE(w.saleList()->grid()->rowCount(), 2);
    w.findChild<QCheckBox *>(QStringLiteral("Chk_Card"))->setChecked(true);
    QCOMPARE(w.saleList()->grid()->rowCount(), 0);
    // Take-away 15, card 0, cash 15 for the shift so far.
    QCOMPARE(w.statusText(), QStringLiteral("外卖：15,卡：0,现金：15"));

    // Reprint from the filter.
    w.findChild<QCheckBox *>(QStringLiteral("Chk_Card"))->setChecked(false);
    // The filter id picks the receipt that reprint reads. The answer 0 accepts the reprint
    // question, and the second job repeats the first text exactly.
    edit(&w, QStringLiteral("Edt_FilterId"))->setText(QStringLiteral("WM00120261216210000"));
    Boxes again({0});
    w.reprint();
    QCOMPARE(again.texts, QStringList{reprintQuestion(QStringLiteral("WM00120261216210000"))});
    QCOMPARE(d.jobs.size(), 2);
    QCOMPARE(d.jobs[1].text, d.jobs[0].text);
    // An id with no stored receipt gives UnknownReceipt.
    edit(&w, QStringLiteral("Edt_FilterId"))->setText(QStringLiteral("WM404"));
    Boxes unknown;
    w.reprint();
    QCOMPARE(unknown.texts, QStringList{takeawaymsg::UnknownReceipt});
}

void TestTakeAwayDialogs::cardReceipt()
{
    Desk d(currentDialect());
    TOutSaleF w(d.ctx, false);
    w.setPrinter(d.printer());
    addGoods(w, QStringLiteral("KL"), QStringLiteral("1"));
    bool paid = false;
    // The zero-delay shot runs once checkOut is inside the card window's modal loop: it fills card
    // 80000001 and its password and pays. If no TSwipCardF is the active modal widget it returns,
    // paid stays false and the QVERIFY below fails.
    QTimer::singleShot(0, &w, [&paid] {
        auto *pay = qobject_cast<TSwipCardF *>(QApplication::activeModalWidget());
        if (!pay)
            return;
        edit(pay, QStringLiteral("Edt_CardId"))->setText(QStringLiteral("80000001"));
        edit(pay, QStringLiteral("Edt_Password"))->setText(QStringLiteral("2468"));
        pay->pay();
        paid = true;
    });
    Boxes boxes({0, 1}); // has a card; no print
    w.checkOut();
    QVERIFY(paid);
    // The member's balance falls by the 5 paid and ends at 495, and the record stores the member
    // id in OS_MID.
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 495.0);
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT OS_MID FROM OutSaleRecord")).toString(), QStringLiteral("80000001"));
    // 24 − 1 = 23.
    QCOMPARE(d.stock(kCola), 23.0);
    QVERIFY(w.lines().empty());
    // All 5 is counted under card, none under cash.
    QCOMPARE(w.statusText(), QStringLiteral("外卖：5,卡：5,现金：0"));
}

void TestTakeAwayDialogs::returnFromTheRecordList()
{
    Desk d(currentDialect());
    TakeAwaySale s;
    s.operatorId = QStringLiteral("001");
    s.operatorName = QStringLiteral("Admin");
    s.bar = kBar;
    s.station = d.session.station;
    // The sale is stored an hour before kNow, at 20:00, straight through checkOutTakeAwayCash, so
    // no window takes part.
    s.receipt = takeAwayReceiptNumber(s.operatorId, kNow.addSecs(-3600));
    TakeAwayLine l;
    l.goods = kCola;
    l.quantity = 2;
    l.price = 5;
    l.receivable = l.received = 10;
    l.enteredAt = kNow.addSecs(-3600);
    s.lines = {l};
    QVERIFY(checkOutTakeAwayCash(*d.t, d.clock, s).ok);
    // Only one OutSaleRecord row exists, so this reads its id.
    const qint64 id = d.t->scalar(QStringLiteral("SELECT OSR_ID FROM OutSaleRecord")).toLongLong();

    // The return dialog opens on that line with count 2 and refund 10 = 2 × 5.
    TOutSaleBackF back(d.ctx, *takeAwaySaleLine(*d.t, id), true);
    QCOMPARE(back.countBox()->text(), QStringLiteral("2"));
    QCOMPARE(back.refundBox()->text(), QStringLiteral("10"));
    back.countBox()->setText(QStringLiteral("9"));
    QCOMPARE(back.countBox()->text(), QStringLiteral("2")); // capped while typed
    back.countBox()->setText(QStringLiteral("1"));
    // The refund follows the count: 1 × 5 = 5.
    QCOMPARE(back.refundBox()->text(), QStringLiteral("5"));
    // Reasons are appended one per line: entries 1 and 3 of the fixed list give the text checked
    // below, which is also what OS_Reseaon stores.
    back.appendReason(TOutSaleBackF::reasons().at(1));
    back.appendReason(TOutSaleBackF::reasons().at(3));
    QCOMPARE(back.reasonBox()->toPlainText(), QStringLiteral("错点了商品\n商品质量问题"));
    saveScreenshot(back, QStringLiteral("takeaway-return"));
    // The single answer 0 accepts ReturnQuestion; ReturnDone follows and the dialog ends accepted.
    Boxes boxes({0});
    back.save();
    QCOMPARE(boxes.texts, (QStringList{takeawaymsg::ReturnQuestion, takeawaymsg::ReturnDone}));
    QCOMPARE(back.result(), int(QDialog::Accepted));
    // 24 − 2 sold + 1 returned = 23.
    QCOMPARE(d.stock(kCola), 23.0);
    QCOMPARE(d.t->scalar(QStringLiteral("SELECT OS_Reseaon FROM OutSaleBackRecord")).toString(),
             QStringLiteral("错点了商品\n商品质量问题"));

    TOutSaleF w(d.ctx, false);
    // The sale list still holds the one line. Ticking Chk_Back switches to the return list, whose
    // label totals the 5 refunded.
    QCOMPARE(w.saleList()->grid()->rowCount(), 1);
    w.findChild<QCheckBox *>(QStringLiteral("Chk_Back"))->setChecked(true);
    QCOMPARE(w.returnList()->grid()->rowCount(), 1);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Lbl_Records"))->text(),
             QStringLiteral("外卖退货记录列表_合计退还金额: 5 元"));
    // Five hours after the sale the return is refused before anything opens.
    w.findChild<QCheckBox *>(QStringLiteral("Chk_Back"))->setChecked(false);
    // The sale was at 20:00 and the clock now reads 01:00 the next day, five hours later;
    // openReturn checks the time before it builds any dialog.
    d.clock.set(kNow.addSecs(4 * 3600));
    Boxes late;
    w.openReturn(id);
    QCOMPARE(late.texts, QStringList{takeawaymsg::TooLate});
}

void TestTakeAwayDialogs::chargeOrderTab()
{
    Desk d(currentDialect());
    // Three ordering-station lines in state -1 at price 5: cola 2 and tea 1 under the first
    // receipt, tea 1 under the second, so two orders are pending.
    for (const auto &[receipt, goods, n] : {std::tuple{QStringLiteral("WM00920261216203000"), kCola, 2.0},
                                           std::tuple{QStringLiteral("WM00920261216203000"), kTea, 1.0},
                                           std::tuple{QStringLiteral("WM00920261216204000"), kTea, 1.0}})
        d.t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                    "OS_Time, OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID) VALUES "
                                    "(:v1, :v2, :v3, 5, 0, '2026-12-16 20:30:00', '点单机', '小李', 0, 0, -1, :v4, "
                                    "'')"),
                     {receipt, goods, n, kBar});
    // Built with true, the window starts on the orders tab, index 1, with the first order current
    // and its two lines in the detail grid.
    TOutSaleF w(d.ctx, true);
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(w.orderGrid()->rowCount(), 2);
    QCOMPARE(w.orderGrid()->currentRow(), 0);
    QCOMPARE(w.orderDetailGrid()->rowCount(), 2); // the chosen order's lines
    saveScreenshot(w, QStringLiteral("takeaway-orders"));
    Boxes boxes({0});
    // The charge question names the order and its total 2 × 5 + 1 × 5 = 15; answer 0 accepts, a
    // success box follows and the charged order leaves the grid.
    w.chargeCurrentOrder();
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts[0], chargeQuestion(QStringLiteral("WM00920261216203000"), 15));
    QVERIFY(boxes.texts[1].contains(QStringLiteral("收费成功")));
    QCOMPARE(w.orderGrid()->rowCount(), 1);
    // Only the charged order's 2 cola leave stock: 24 − 2 = 22.
    QCOMPARE(d.stock(kCola), 22.0);
    // The charged order counts as a cash take-away sale of 15.
    QCOMPARE(w.statusText(), QStringLiteral("外卖：15,卡：0,现金：15"));
}

void TestTakeAwayDialogs::panelRules()
{
    Desk d(currentDialect());
    QWidget main;
    TakeAwayPanel panel(d.ctx, &main);
    panel.setPrinter(d.printer());
    // A shift with no sales shows zeros in all three figures.
    panel.refresh();
    QCOMPARE(panel.value()->text(), QStringLiteral("外卖：0,卡：0,现金：0"));
    QString refusal = takeawaymsg::NoTakeAwayRight;
    // The callback returns the refusal text; a non-empty text blocks opening and is shown in a
    // box. It captures refusal by reference so the test can clear it afterwards.
    panel.setMayOpen([&refusal] { return refusal; });
    {
        Boxes boxes;
        panel.open();
        QCOMPARE(boxes.texts, QStringList{takeawaymsg::NoTakeAwayRight});
        refusal.clear();
        // Even with no refusal, a cashier who may not sell goods is refused, and no window is
        // created.
        d.session.cashierSellsGoods = QStringLiteral("否");
        panel.open();
        QCOMPARE(boxes.texts.last(), takeawaymsg::CashierMayNotSell);
        QVERIFY(!panel.window());
    }
    d.session.cashierSellsGoods = QStringLiteral("是");
    // After PendingOrders is shown, the next open starts on the orders tab, index 1.
    panel.showStatus(takeawaymsg::PendingOrders);
    panel.open();
    QVERIFY(panel.window());
    QVERIFY(panel.window()->isVisible());
    QCOMPARE(panel.window()->tabs()->currentIndex(), 1);
    panel.window()->tabs()->setCurrentIndex(0);
    // Back on the sale tab, 2 cola at 5 make a sale of 10.
    addGoods(*panel.window(), QStringLiteral("KL"), QStringLiteral("2"));
    {
        Boxes boxes({1, 1}); // cash; no print
        panel.window()->checkOut();
    }
    panel.window()->close();
    // Closing writes the shift's figures into the panel.
    QCOMPARE(panel.value()->text(), QStringLiteral("外卖：10,卡：0,现金：10"));
}

void TestTakeAwayDialogs::mainWindowPanelAndAlerts()
{
    Desk d(currentDialect());
    // Operator parameters are ensured in the database, then the reminder switch is set to 是 in the
    // session; with it the main window carries the TakeAwayAlertLoop found below.
    ensureOperatorParameters(*d.t, d.session.operatorName);
    d.session.parameters.insert(param::TakeAwayAndIssueReminders, QStringLiteral("是"));
    // One cash sale of 1 cola at 5 at kNow, so the panel opens showing 5 in cash.
    QVERIFY(checkOutTakeAwayCash(*d.t, d.clock,
                                 [&] {
                                     TakeAwaySale s;
                                     s.operatorId = QStringLiteral("001");
                                     s.operatorName = QStringLiteral("Admin");
                                     s.bar = kBar;
                                     s.station = d.session.station;
                                     s.receipt = takeAwayReceiptNumber(s.operatorId, kNow);
                                     TakeAwayLine l;
                                     l.goods = kCola;
                                     l.quantity = 1;
                                     l.price = 5;
                                     l.receivable = l.received = 5;
                                     l.enteredAt = kNow;
                                     s.lines = {l};
                                     return s;
                                 }())
                .ok);
    {
        d.session.role = QStringLiteral("收银员");
        TMainForm window(d.ctx, std::make_unique<NoActions>());
        // The panel is a status-bar label found by its object name; for the 收银员 role it is not
        // hidden, and its caption label reads 外卖金额：.
        auto *panel = window.findChild<QLabel *>(QStringLiteral("MSB_外卖金额："));
        QVERIFY(panel);
        QVERIFY(!panel->isHidden());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("MSB_Caption_外卖金额："))->text(),
                 QStringLiteral("外卖金额："));
        QCOMPARE(panel->text(), QStringLiteral("外卖：5,卡：0,现金：5"));
        // An order arrives from the ordering station: the loop, on its own connection, says so.
        d.t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                    "OS_Time, OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID) VALUES "
                                    "('WM009', :v1, 1, 5, 0, '2026-12-16 20:59:00', '点单机', '小李', 0, 0, -1, :v2, "
                                    "'')"),
                     {kCola, kBar});
        // The loop notices the new pending order on its own schedule, so the label is polled for
        // up to 15 s until it shows PendingOrders.
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), takeawaymsg::PendingOrders, 15000);
        // A pass that cannot read the database is told in the status bar until one works again.
        auto *loop = window.findChild<TakeAwayAlertLoop *>();
        QVERIFY(loop);
        // Emitting failed directly puts AlertsFailed followed by the reason into the status bar;
        // the next pass that works clears the message, which is polled for up to 15 s.
        Q_EMIT loop->failed(QStringLiteral("连接中断"));
        QCOMPARE(window.statusBar()->currentMessage(), takeawaymsg::AlertsFailed + QStringLiteral("连接中断"));
        QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().isEmpty(), 15000);
        window.resize(1280, 800);
        saveScreenshot(window, QStringLiteral("takeaway-mainwindow"));
    }
    {
        // Other roles do not see the panel.
        d.session.role = QStringLiteral("库管");
        TMainForm window(d.ctx, std::make_unique<NoActions>());
        // For the 库管 role the label still exists but is hidden.
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("MSB_外卖金额："))->isHidden());
    }
}

QTEST_MAIN(TestTakeAwayDialogs)
#include "test_takeawaydialogs.moc"
