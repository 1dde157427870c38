// The goods and stock windows offscreen on a fresh demo hall, on both engines: the goods list
// and its delete, stock-in with the picker and the refused delete, the stock status colours
// and the transfer, the pending-issue list with 一次性出库 and its slips, the issue dialog's
// questions and a line ordered while it is open, the manual issue's checks, putting back one
// of two returns, and the main window's storekeeper and cashier bar layouts.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/session.h"
#include "data/parameters.h"
#include "goods/goodslists.h"
#include "lights/fakelamptransport.h"
#include "stock/barpanel.h"
#include "stock/issuedialogs.h"
#include "stock/returndialogs.h"
#include "stock/stockindialogs.h"
#include "stock/stockstatedialogs.h"
#include "tables/boardpanel.h"
#include "tables/mainform.h"
#include "tables/rowactions.h"
#include "testdb.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Demo rows the tests rely on: the bar that keeps stock and two goods stocked there. kNow fixes
// the clock of every Hall.
const QString kBar = QStringLiteral("吧台");
const QString kCola = QStringLiteral("可乐");
const QString kSeeds = QStringLiteral("瓜子");
const QDateTime kNow(QDate(2026, 12, 16), QTime(21, 0));

// Records every box and answers from a script (button index per box; 0 = 是/确定).
class Boxes {
public:
    // Answers are used in order, one per box. Once the script runs out, every later box gets 0.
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
    // Declared after answers_, so the list the lambda reads is initialised before the interceptor
    // is built.
    MessageInterceptor interceptor_;
};

// A print job as the windows hand it to the printer.
struct Printed {
    QString title;
    QString text;
};

// Records the title and text of each job and reports success without touching the error text. Only
// the pointer is captured, so the list must outlive the printer.
SlipPrinter recordingPrinter(QList<Printed> *jobs)
{
    return [jobs](const QString &text, const QString &title, QString *) {
        *jobs << Printed{title, text};
        return true;
    };
}

template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Admin at the cashier station of the demo hall, selling from its bar.
struct Hall {
    // Each Hall builds its own demo database for the dialect, so tests do not share stock changes.
    // The role is read from SysUser so that it matches the demo Admin.
    explicit Hall(Dialect dialect) : t(dialect, Content::DemoHall), clock(kNow)
    {
        session.operatorName = QStringLiteral("Admin");
        session.role = t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = 'Admin'")).toString();
        session.station = QStringLiteral("收银台");
        session.stockBarCounter = kBar;
        session.singleStation = false;
    }
    // Files the windows write go into the temporary folder; the last field is left empty.
    ListContext ctx() { return ListContext{*t, clock, session, dir.path(), QString()}; }
    // An empty place reads the warehouse table Stocks; any other place reads that bar's row in
    // Bar_Stocks. If there is no row the result is nullopt, which tells a missing stock record
    // apart from a stock of zero.
    std::optional<double> stock(const QString &goods, const QString &place)
    {
        const QVariant v = place.isEmpty()
                               ? t->scalar(QStringLiteral("SELECT s_GC FROM Stocks WHERE s_gn = :v1"), {goods})
                               : t->scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND "
                                                          "bar_name = :v2"),
                                           {goods, place});
        return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
    // A goods line ordered at a station without stock, waiting at the bar.
    qint64 order(const QString &playId, const QString &table, const QString &goods, double count,
                 const QString &person = QStringLiteral("Admin"))
    {
        // Inserts the line unissued (p_state 0) at a unit fee of 5, so the stored fee is 5 ×
        // count, and returns the new TCD_ID for lineState.
        return t->insertReturningId(
            QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                           "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) VALUES "
                           "(:v1, :v2, :v3, :v4, 1, '2026-12-16 20:00:00', 5, :v5, 0, 0, :v6, :v7)"),
            {playId, table, goods, count, 5 * count, person, kBar}, QStringLiteral("TCD_ID"));
    }
    // The tests expect 0 while a line waits at the bar and 1 once it has been issued.
    int lineState(qint64 id)
    {
        return t->scalar(QStringLiteral("SELECT p_state FROM TableConsumerDetail WHERE TCD_ID = :v1"), {id}).toInt();
    }

    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
};

// Returns -1 when no row has the key; tests use this to show that a row is gone.
int rowOfKey(SortableGrid *grid, const QVariant &key)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->keyOfRow(row) == key)
            return row;
    return -1;
}

// Reads through the grid's model: the display text by default, or the cell colour when
// Qt::BackgroundRole is passed.
QVariant cell(SortableGrid *grid, int row, int column, int role = Qt::DisplayRole)
{
    return grid->gridModel()->index(row, column).data(role);
}

// Refuses every row action, so the main window can be built without opening or checking out any
// table.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

} // namespace

// Each test builds its own Hall, and initTestCase_data runs the whole set once per dialect.
class TestStockDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    // Several windows are created and destroyed in turn; this keeps the application from quitting
    // when one of them closes.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void goodsListAndDelete();
    void stockInAndRefusedDelete();
    void stockStatusColoursAndTransfer();
    void pendingListIssueAll();
    void issueDialogQuestionsAndLateLine();
    void manualIssueChecks();
    void putBackOneOfTwo();
    void storekeeperAndCashierLayouts();
};

// The grid must hold one row per goodsList entry. The voucher goods is refused outright. Deleting
// an ordinary goods asks first; Boxes answers 是, and the row leaves both the grid and the
// database.
void TestStockDialogs::goodsListAndDelete()
{
    Hall h(currentDialect());
    TConsumerGoodsInfF list(h.ctx());
    QCOMPARE(list.grid()->rowCount(), int(goodsList(*h.t).size()));
    QVERIFY(list.findChild<QPushButton *>(QStringLiteral("Btn_Bundle")));
    const int seeds = rowOfKey(list.grid(), kSeeds);
    QVERIFY(seeds >= 0);
    QCOMPARE(cell(list.grid(), seeds, 14).toString(), QStringLiteral("否"));
    QCOMPARE(cell(list.grid(), seeds, 7).toDouble(), 10.0);

    Boxes boxes;
    QVERIFY(list.grid()->selectKey(kVoucherGoodsName));
    list.remove();
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("此商品为系统默认商品，不能删除！"));
    QVERIFY(list.grid()->selectKey(kSeeds));
    list.remove();
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("您是否要删除瓜子的基本信息？"));
    QCOMPARE(rowOfKey(list.grid(), kSeeds), -1);
    QVERIFY(!goodsRecord(*h.t, kSeeds));
}

// The picker stands in for the goods chooser and fills in name and price. Storing 10 takes the
// warehouse cola from 100 to 110 and clears the form. Deleting that record would take its 10 back
// out again.
void TestStockDialogs::stockInAndRefusedDelete()
{
    Hall h(currentDialect());
    Boxes boxes;
    TStorageF dialog(h.ctx());
    dialog.setPicker([](QWidget *, QString *name, double *price) {
        *name = kCola;
        *price = 2.5;
        return true;
    });
    dialog.pickGoods();
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("edt_gn"))->text(), kCola);
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_Price"))->text(), QStringLiteral("2.5"));
    // The stock list follows the name box.
    QCOMPARE(dialog.stockList()->rowCount(), 1);
    child<QLineEdit>(&dialog, QStringLiteral("edt_gc"))->setText(QStringLiteral("10"));
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("单品直接入库记录成功！"));
    QCOMPARE(h.stock(kCola, QString()), std::optional<double>(110));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("edt_gn"))->text(), QString());

    TStorageInfF history(h.ctx());
    QCOMPARE(history.grid()->rowCount(), 1);
    QCOMPARE(cell(history.grid(), 0, 1).toString(), kCola);
    QCOMPARE(cell(history.grid(), 0, 5).toDouble(), 110.0);
    const QVariant record = history.grid()->keyOfRow(0);
    // The warehouse has given away more than what is left of this record.
    h.t->execute(QStringLiteral("UPDATE Stocks SET s_GC = 6 WHERE s_gn = :v1"), {kCola});
    QVERIFY(history.grid()->selectKey(record));
    // Only 6 are left, less than the 10 this record added, so the delete is refused and the stock
    // stays at 6.
    history.remove();
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("您要删除的可乐的库存量已经小于入库单库存量，不能删除！"));
    QCOMPARE(history.grid()->rowCount(), 1);
    QCOMPARE(h.stock(kCola, QString()), std::optional<double>(6));
    // Once the stock covers it, exactly that record goes.
    h.t->execute(QStringLiteral("UPDATE Stocks SET s_GC = 12 WHERE s_gn = :v1"), {kCola});
    QVERIFY(history.grid()->selectKey(record));
    history.remove();
    QCOMPARE(history.grid()->rowCount(), 0);
    // 12 minus the record's 10 leaves 2.
    QCOMPARE(h.stock(kCola, QString()), std::optional<double>(2));
}

void TestStockDialogs::stockStatusColoursAndTransfer()
{
    Hall h(currentDialect());
    // StoreLimit1 acts as the upper limit and StoreLimit2 as the lower one. Cola's 100 is above 50
    // and the seeds fall below 150; 绿茶 crosses neither limit and gets no background.
    h.t->execute(QStringLiteral("UPDATE Goods SET StoreLimit1 = 50 WHERE G_Name = :v1"), {kCola});
    h.t->execute(QStringLiteral("UPDATE Goods SET StoreLimit2 = 150 WHERE G_Name = :v1"), {kSeeds});
    TStorageStateInfF status(h.ctx());
    SortableGrid *grid = status.grid();
    QCOMPARE(cell(grid, rowOfKey(grid, kCola), 0, Qt::BackgroundRole).value<QColor>(), kAboveUpperColour);
    QCOMPARE(cell(grid, rowOfKey(grid, kSeeds), 3, Qt::BackgroundRole).value<QColor>(), kBelowLowerColour);
    QVERIFY(!cell(grid, rowOfKey(grid, QStringLiteral("绿茶")), 0, Qt::BackgroundRole).isValid());
    // Column 4 stays hidden while the warehouse itself is shown.
    QVERIFY(grid->isColumnHidden(4));

    // A bar shows the warehouse quantity beside its own; the filter is by abbreviation.
    status.placeBox()->setCurrentText(kBar);
    QVERIFY(!grid->isColumnHidden(4));
    status.filterBox()->setText(QStringLiteral("KL"));
    QCOMPARE(grid->rowCount(), 1);
    // At the bar, cola has 24 in column 1; column 4 shows the warehouse's 100.
    QCOMPARE(cell(grid, 0, 1).toDouble(), 24.0);
    QCOMPARE(cell(grid, 0, 4).toDouble(), 100.0);

    Boxes boxes;
    // Moves stock from the warehouse to the given bar. A count of 101 is more than the 100 in
    // stock and is refused. A count of 30 then takes the warehouse from 100 to 70 and the bar from
    // 24 to 54.
    TTransferF transfer(h.ctx(), kCola, kBar);
    auto *count = child<QLineEdit>(&transfer, QStringLiteral("Edt_Count"));
    auto *save = child<QPushButton>(&transfer, QStringLiteral("Btn_Save"));
    count->setText(QStringLiteral("101"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("总库中 可乐 的库存量为100，不足调拨数量101，不能调拨！"));
    count->setText(QStringLiteral("30"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("商品调拨成功！"));
    QCOMPARE(h.stock(kCola, QString()), std::optional<double>(70));
    QCOMPARE(h.stock(kCola, kBar), std::optional<double>(54));
    // The status window is reloaded by refresh. The KL filter still leaves only the cola row, at
    // row 0.
    status.refresh();
    QCOMPARE(cell(grid, 0, 1).toDouble(), 54.0);
    QCOMPARE(cell(grid, 0, 4).toDouble(), 70.0);
    // 54 is above the upper limit of 50 at the bar too.
    QCOMPARE(cell(grid, 0, 0, Qt::BackgroundRole).value<QColor>(), kAboveUpperColour);
}

void TestStockDialogs::pendingListIssueAll()
{
    Hall h(currentDialect());
    // Three unissued lines in two orders give two top-level entries, one per order. The first
    // entry totals 2 + 1 = 3 and lists its goods as name_count pairs.
    const qint64 cola = h.order(QStringLiteral("P1"), QStringLiteral("1号台"), kCola, 2);
    const qint64 seeds = h.order(QStringLiteral("P1"), QStringLiteral("1号台"), kSeeds, 1);
    // A different person on the second order lets the receiver of each entry be checked.
    const qint64 other = h.order(QStringLiteral("P2"), QStringLiteral("2号台"), kCola, 1, QStringLiteral("无"));
    QTreeWidget list;
    BarPanel panel(h.ctx(), &list);
    QList<Printed> jobs;
    panel.setPrinter(recordingPrinter(&jobs));
    QList<int> counts;
    // countChanged reports the number of pending entries; the last value recorded is the current
    // one.
    connect(&panel, &BarPanel::countChanged, this, [&counts](int n) { counts << n; });
    panel.refresh();
    QCOMPARE(list.topLevelItemCount(), 2);
    QTreeWidgetItem *first = list.topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("P1"));
    QCOMPARE(first->text(1), QStringLiteral("台内消费"));
    QCOMPARE(first->text(2), QStringLiteral("1号台"));
    QCOMPARE(first->text(3), QStringLiteral("3"));
    QCOMPARE(first->text(4), QStringLiteral("Admin"));
    QCOMPARE(first->text(5), QStringLiteral("可乐_2,瓜子_1,"));
    QCOMPARE(panel.entryOf(list.topLevelItem(1)).receiver, QStringLiteral("无"));
    QCOMPARE(counts.last(), 2);

    Boxes boxes;
    // issueAll returns the number of entries issued and raises no box. Every line moves to state
    // 1, one slip per order is printed, the list empties, and two history rows of type 0 are
    // written.
    QCOMPARE(panel.issueAll(), 2);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    for (qint64 id : {cola, seeds, other})
        QCOMPARE(h.lineState(id), 1);
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(0).title, QStringLiteral("出库小票:P1"));
    QVERIFY(jobs.at(0).text.startsWith(QStringLiteral("小票号: P1")));
    QVERIFY(jobs.at(0).text.endsWith(QStringLiteral("商品领取人：Admin")));
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(counts.last(), 0);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT COUNT(*) FROM OutHistory WHERE Cm_OutType = 0")).toInt(), 2);
}

void TestStockDialogs::issueDialogQuestionsAndLateLine()
{
    Hall h(currentDialect());
    const qint64 early = h.order(QStringLiteral("P1"), QStringLiteral("1号台"), kCola, 2);
    QTreeWidget list;
    BarPanel panel(h.ctx(), &list);
    panel.refresh();
    // The dialog is built from the entry as it was listed and issues only the lines on its slip.
    const PendingIssue entry = panel.entryOf(list.topLevelItem(0));

    QList<Printed> jobs;
    TSaleOutMainF dialog(h.ctx(), entry);
    dialog.setPrinter(recordingPrinter(&jobs));
    QVERIFY(dialog.issueButton()->isEnabled());
    // Another receiver has nothing on this entry: nothing to issue.
    dialog.receiverBox()->setCurrentText(QStringLiteral("无"));
    // Switching the receiver works out again what can be issued. None of these lines belongs to 无,
    // so the button is disabled.
    QVERIFY(!dialog.issueButton()->isEnabled());
    dialog.receiverBox()->setCurrentText(QStringLiteral("Admin"));
    QVERIFY(dialog.issueButton()->isEnabled());
    // Ordered while the dialog is open: not on the slip, so it stays pending.
    const qint64 late = h.order(QStringLiteral("P1"), QStringLiteral("1号台"), kSeeds, 1);
    {
        // Answering 否 (index 1) to the confirmation leaves every line pending.
        Boxes no({1});
        QVERIFY(!dialog.issue());
        QCOMPARE(no.texts, QStringList{QStringLiteral("是否真的要出库这些消费品？")});
        QCOMPARE(h.lineState(early), 0);
    }
    Boxes boxes({0, 1}); // 是 to the issue, 否 to printing
    QVERIFY(dialog.issue());
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("是否真的要出库这些消费品？"),
                                       QStringLiteral("单号为：P1 的消费品出库成功,是否打印出库小票？")}));
    // Answering 否 to printing leaves no print job.
    QVERIFY(jobs.isEmpty());
    QCOMPARE(h.lineState(early), 1);
    QCOMPARE(h.lineState(late), 0);

    // The history keeps the slip as it was issued.
    TSaleOutInF history(h.ctx());
    QCOMPARE(history.grid()->rowCount(), 1);
    QCOMPARE(cell(history.grid(), 0, 0).toString(), QStringLiteral("P1"));
    QCOMPARE(cell(history.grid(), 0, 2).toDouble(), 2.0);
    // The stored slip equals the dialog's slip text exactly, and it lacks the line ordered later.
    QCOMPARE(history.slipOf(history.grid()->keyOfRow(0)), dialog.slip().text);
    QVERIFY(!history.slipOf(history.grid()->keyOfRow(0)).contains(kSeeds));
    history.kindBox()->setCurrentIndex(2); // take-away only
    QCOMPARE(history.grid()->rowCount(), 0);
    // Index 0 shows every kind again, so the record can be selected and deleted.
    history.kindBox()->setCurrentIndex(0);
    QVERIFY(history.grid()->selectKey(history.grid()->keyOfRow(0)));
    history.remove();
    QCOMPARE(boxes.texts.last(), QStringLiteral("您是否要删除消费项目：P1？"));
    QCOMPARE(history.grid()->rowCount(), 0);
    QCOMPARE(h.lineState(early), 1); // deleting the record changes no state
}

// The table box lists an empty entry and each table that has pending lines. The checks run in a
// fixed order: table first, then receiver, then the confirmation.
void TestStockDialogs::manualIssueChecks()
{
    Hall h(currentDialect());
    const qint64 line = h.order(QStringLiteral("P7"), QStringLiteral("3号台"), kCola, 1);
    QList<Printed> jobs;
    TSaleOutF dialog(h.ctx());
    dialog.setPrinter(recordingPrinter(&jobs));
    QCOMPARE(dialog.tableBox()->count(), 2); // the empty entry and 3号台
    Boxes boxes({0, 0}); // 是 to the issue and to printing
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_OK")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("请选择消费桌台或者外卖小票号！"));
    dialog.tableBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the test
    // emits it by hand for the dialog to load the table.
    Q_EMIT dialog.tableBox()->activated(1);
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_OK")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("请选择物品领取人！"));
    dialog.receiverBox()->setCurrentText(QStringLiteral("Admin"));
    // Once a receiver is chosen, the slip holds the table's pending line.
    QVERIFY(!dialog.slip().empty());
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_OK")), Qt::LeftButton);
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("是否真的要出库这些消费品？"),
                                       QStringLiteral("桌台 3号台 的消费品出库成功,是否打印出库小票？")}));
    QCOMPARE(h.lineState(line), 1);
    QCOMPARE(jobs.size(), 1);
    // Unlike the pending list's titles, the manual slip title carries no order number.
    QCOMPARE(jobs.at(0).title, QStringLiteral("出库小票"));
    // Reloaded: nothing is left to issue.
    QCOMPARE(dialog.tableBox()->count(), 1);
}

void TestStockDialogs::putBackOneOfTwo()
{
    Hall h(currentDialect());
    const QString station = QStringLiteral("收银台");
    const QString table = QStringLiteral("1号台");
    // Two returns from the same table at the cashier station, neither yet put back. Only the
    // ticked seeds return is stocked: its 2 are added to the bar's 24 to give 26, and cola stays
    // at 24.
    const QString insert = QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, BGR_OP, "
                                          "BGR_Type, BGR_Bar, BGR_Table, TCR) VALUES ('P1', :v1, :v2, "
                                          "'2026-12-16 20:30:00', 'Admin', 0, :v3, :v4, '无')");
    const qint64 seeds = h.t->insertReturningId(insert, {kSeeds, 2, station, table}, QStringLiteral("BGR_ID"));
    h.t->insertReturningId(insert, {kCola, 1, station, table}, QStringLiteral("BGR_ID"));

    TBackInputF dialog(h.ctx());
    // One scripted 是 for the confirmation; the later success box gets 0 by default.
    Boxes boxes({0});
    // With neither station nor table chosen, the button refuses.
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Back")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("退货收银台或退货桌台信息不全！"));
    dialog.stationBox()->setCurrentText(station);
    dialog.tableBox()->setCurrentText(table);
    QCOMPARE(dialog.tableReturns()->count(), 2);
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Back")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("请选择退货商品！"));
    QListWidgetItem *tick = nullptr;
    // The test does not rely on list order; the item is found by the return id stored under
    // kReturnIdRole.
    for (int i = 0; i < dialog.tableReturns()->count(); ++i)
        if (dialog.tableReturns()->item(i)->data(kReturnIdRole).toLongLong() == seeds)
            tick = dialog.tableReturns()->item(i);
    QVERIFY(tick);
    QCOMPARE(tick->text(), QStringLiteral("P1/瓜子/2/2026-12-16 20:30:00"));
    tick->setCheckState(Qt::Checked);
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Back")), Qt::LeftButton);
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("您是否真的要进行退货入库？"), QStringLiteral("退货成功！")}));
    QCOMPARE(h.stock(kSeeds, kBar), std::optional<double>(26));
    QCOMPARE(h.stock(kCola, kBar), std::optional<double>(24));

    TBackInputInfF history(h.ctx());
    QCOMPARE(history.grid()->rowCount(), 1); // 未入库退货: the cola
    QCOMPARE(cell(history.grid(), 0, 2).toString(), kCola);
    history.kindBox()->setCurrentIndex(2); // 台内已入库退货
    QCOMPARE(history.grid()->rowCount(), 1);
    QCOMPARE(cell(history.grid(), 0, 2).toString(), kSeeds);
    QCOMPARE(cell(history.grid(), 0, 7).toString(), table);
    QVERIFY(history.grid()->isColumnHidden(8));
}

void TestStockDialogs::storekeeperAndCashierLayouts()
{
    Hall h(currentDialect());
    h.order(QStringLiteral("P1"), QStringLiteral("1号台"), kCola, 2);
    h.order(QStringLiteral("P2"), QStringLiteral("2号台"), kCola, 1);
    ensureOperatorParameters(*h.t, h.session.operatorName);
    TableNotifier notifier;
    TariffCache tariff;
    // Uses the fake lamp line and light-server link with waits turned off. The same DeskContext is
    // shared by every main window below.
    LampSwitch lamps(*h.t, h.clock, std::make_unique<FakeLampLine>(), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    DeskContext desk{*h.t, h.clock, h.session, DataFolder(h.dir.path()), lamps, notifier, tariff, readVenue(*h.t)};
    {
        // In the storekeeper role the pending list is always shown, and the current-object status
        // panel shows the number of pending entries, 2.
        h.session.role = QStringLiteral("库管");
        TMainForm window(desk, std::make_unique<NoActions>());
        QVERIFY(!window.pendingIssueList()->isHidden());
        QCOMPARE(window.pendingIssueList()->topLevelItemCount(), 2);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("MSB_Caption_当前对象"))->text(), QStringLiteral("待出库单数"));
        QCOMPARE(window.statusPanel(QStringLiteral("当前对象"))->text(), QStringLiteral("2"));
    }
    {
        // The demo station keeps stock: its cashier may show the list beside the board.
        h.session.role = QStringLiteral("收银员");
        TMainForm window(desk, std::make_unique<NoActions>());
        QAction *barView = window.boardAction(boardmenu::ShowBarView);
        QVERIFY(barView->isEnabled());
        QVERIFY(!barView->isChecked());
        QVERIFY(window.pendingIssueList()->isHidden());
        // Triggering the bar view shows the list and saves showBar to the sys-set ini, which the
        // next window reads.
        barView->trigger();
        QVERIFY(!window.pendingIssueList()->isHidden());
        QCOMPARE(window.pendingIssueList()->topLevelItemCount(), 2);
        QVERIFY(readViewOptions(desk.folder.sysSetIni()).showBar);
    }
    {
        // Shown again at the next start; a station without stock has no bar view.
        TMainForm window(desk, std::make_unique<NoActions>());
        QVERIFY(!window.pendingIssueList()->isHidden());
        // Once no bar keeps stock, the bar view action is disabled and the list stays hidden, even
        // though showBar is still saved as on.
        h.t->execute(QStringLiteral("UPDATE CashBar SET BC_HaveStocks = :v1"), {false});
        TMainForm without(desk, std::make_unique<NoActions>());
        QVERIFY(!without.boardAction(boardmenu::ShowBarView)->isEnabled());
        QVERIFY(without.pendingIssueList()->isHidden());
    }
}

QTEST_MAIN(TestStockDialogs)
#include "test_stockdialogs.moc"
