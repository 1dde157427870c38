// The shared list window: typed columns sort as values, the key of the chosen row reaches the
// editor and delete, the buttons ask for authorisation and a chosen row, the rows are read
// again after the editor, exports carry numbers as numbers, and the window opens showing all
// its columns and keeps the size the operator gives it.
#include "common/clock.h"
#include "common/messages.h"
#include "common/password.h"
#include "common/recordlist.h"
#include "common/session.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Records each box's text and answers with the next scripted index, or 0 once the script is used
// up.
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

// Runs the external unzip tool to print one entry of the workbook. A 10 s timeout or a non-zero
// exit gives an empty array, which the callers treat as an unreadable workbook; unzip must be on
// the PATH.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Reads through the grid's model, so after a sort the texts come in the order the grid shows them,
// which the sort checks rely on.
QStringList column(const SortableGrid *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->gridModel()->index(r, c).data().toString();
    return out;
}

// Clicks 5 pixels into the header section of column c, which sorts by that column; a second click
// on the same column reverses the order.
void clickTitle(SortableGrid *grid, int c)
{
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(c) + 5, 5));
}

// The module name used both in the definition and in the delete rule that init stores for
// cashiers.
const QString kModule = QStringLiteral("桌台设置");

// A list of lamps: two rows share the name 台, so only the key tells them apart.
struct Lamps {
    // Each row is a key followed by the four values in column order; a and b share the text 台, and
    // c is the only Bar.
    QList<ListRow> rows{
        {QStringLiteral("a"), {QStringLiteral("台"), 10, 100.5, QDate(2026, 3, 1)}},
        {QStringLiteral("b"), {QStringLiteral("台"), 2, 9.25, QDate(2025, 12, 31)}},
        {QStringLiteral("c"), {QStringLiteral("Bar"), 1, 20.0, QDate(2026, 1, 15)}},
    };
    // Counts calls of the rows callback, that is how often the list reads its data.
    int reads = 0;
    QStringList edited;  // the keys the editor got; "(new)" for add
    QStringList removed; // key + "?" unconfirmed, key + "!" confirmed

    // The callbacks capture this, so the Lamps must outlive every RecordList built from the
    // definition.
    RecordList::Definition listDef()
    {
        RecordList::Definition s;
        s.name = QStringLiteral("TLampListF");
        s.title = QStringLiteral("灯控列表");
        s.module = kModule;
        s.columns = {{QStringLiteral("名称"), Column::Text},
                     {QStringLiteral("灯控编号"), Column::Number},
                     {QStringLiteral("单价"), Column::Money},
                     {QStringLiteral("日期"), Column::Date}};
        s.rows = [this] {
            ++reads;
            return rows;
        };
        // An invalid key means add: the editor appends row d, which appears once the list reads
        // its rows again.
        s.edit = [this](QWidget *, const QVariant &key) {
            edited << (key.isValid() ? key.toString() : QStringLiteral("(new)"));
            if (!key.isValid())
                rows << ListRow{QStringLiteral("d"), {QStringLiteral("新台"), 3, 1.0, QDate(2026, 6, 1)}};
        };
        // The list calls remove twice: first unconfirmed, which returns Confirm with the question
        // to ask, then, after the answer, confirmed, which deletes the row with that key and
        // returns Done.
        s.remove = [this](const QVariant &key, bool confirmed) {
            removed << key.toString() + (confirmed ? QStringLiteral("!") : QStringLiteral("?"));
            AdminOutcome out;
            if (!confirmed) {
                out.step = AdminStep::Confirm;
                out.message = QStringLiteral("是否删除？");
                return out;
            }
            rows.removeIf([&](const ListRow &r) { return r.key == key; });
            out.step = AdminStep::Done;
            return out;
        };
        return s;
    }
};

} // namespace

class TestRecordList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void init();
    void cleanup();
    void sortsByValue();
    void keyReachesEditorAndDelete();
    void refusalsAndAuthorisation();
    void exportKeepsNumbers();
    void opensShowingAllColumnsAndKeepsSize();

private:
    // Output goes to OutPut and settings to SysSet.ini inside dir_, which lives as long as the
    // test object, so what one list writes there is still there for later lists.
    ListContext ctx() { return ListContext{t_->db(), clock_, session_, dir_.filePath(QStringLiteral("OutPut")),
                                           dir_.filePath(QStringLiteral("SysSet.ini"))}; }

    std::unique_ptr<TestDb> t_;
    // The export's file name takes its day from this clock.
    FixedClock clock_{QDateTime(QDate(2026, 12, 16), QTime(9, 0))};
    OperatorSession session_;
    QTemporaryDir dir_;
};

void TestRecordList::init()
{
    // Each test function and engine row gets a fresh schema-only database. session_ persists
    // between functions, so init also resets the role that keyReachesEditorAndDelete changes.
    t_ = std::make_unique<TestDb>(currentDialect(), Content::Schema);
    session_.operatorName = QStringLiteral("小王");
    session_.role = QStringLiteral("收银员");
    // A cashier needs a supervisor to delete in this module.
    t_->db().execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '', :v2)"),
                     {QStringLiteral("收银员"), kModule + QStringLiteral("删除需密码")});
}

void TestRecordList::cleanup()
{
    // Drops the database before the next row builds a new one.
    t_.reset();
}

void TestRecordList::sortsByValue()
{
    Lamps lamps;
    RecordList list(ctx(), lamps.listDef());
    SortableGrid *grid = list.grid();
    // Unsorted, rows keep their given order, and money 20.0 is shown as 20.
    QCOMPARE(column(grid, 2), (QStringList{QStringLiteral("100.5"), QStringLiteral("9.25"), QStringLiteral("20")}));
    clickTitle(grid, 1);
    QCOMPARE(grid->caption(1), QStringLiteral("灯控编号↑"));
    // The number column sorts by value, 1, 2, 10, where text order would put 10 before 2; the
    // caption gains ↑, then ↓ on the second click.
    QCOMPARE(column(grid, 1), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10")}));
    clickTitle(grid, 1);
    QCOMPARE(grid->caption(1), QStringLiteral("灯控编号↓"));
    QCOMPARE(column(grid, 1), (QStringList{QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("1")}));
    clickTitle(grid, 2);
    // Sorting another column removes the mark from the previous one; money sorts 9.25 < 20 <
    // 100.5.
    QCOMPARE(grid->caption(1), QStringLiteral("灯控编号"));
    QCOMPARE(column(grid, 2), (QStringList{QStringLiteral("9.25"), QStringLiteral("20"), QStringLiteral("100.5")}));
    clickTitle(grid, 3);
    // Dates sort by value, oldest first.
    QCOMPARE(column(grid, 3), (QStringList{QStringLiteral("2025-12-31"), QStringLiteral("2026-01-15"),
                                           QStringLiteral("2026-03-01")}));
    clickTitle(grid, 0);
    // Text sort puts Bar before both 台 rows.
    QCOMPARE(column(grid, 0), (QStringList{QStringLiteral("Bar"), QStringLiteral("台"), QStringLiteral("台")}));

    // A refresh keeps the order and the chosen record.
    grid->selectKey(QStringLiteral("b"));
    list.refresh();
    // After refresh the chosen key is still b and the name column keeps its ↑ sort.
    QCOMPARE(grid->currentKey().toString(), QStringLiteral("b"));
    QCOMPARE(grid->caption(0), QStringLiteral("名称↑"));
}

void TestRecordList::keyReachesEditorAndDelete()
{
    session_.role = QStringLiteral("系统管理员"); // asks nobody
    Lamps lamps;
    RecordList list(ctx(), lamps.listDef());
    // The list reads its rows once on construction.
    QCOMPARE(lamps.reads, 1);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    SortableGrid *grid = list.grid();

    // The second row named 台: its key, not its text, reaches the editor; the rows are read again.
    clickTitle(grid, 1); // 1, 2, 10: row 1 is key "b"
    // After the sort the rows are c (1), b (2), a (10); row 1 is selected and made current so the
    // current key is b.
    grid->selectRow(1);
    grid->setCurrentIndex(grid->gridModel()->index(1, 0));
    QTest::mouseClick(list.button(RecordList::Modify), Qt::LeftButton);
    QCOMPARE(lamps.edited, QStringList{QStringLiteral("b")});
    // The list reads its rows a second time after the editor returns.
    QCOMPARE(lamps.reads, 2);

    // Double-click modifies too; add opens the editor without a key and shows the new row.
    const QPoint third = grid->visualRect(grid->gridModel()->index(2, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(lamps.edited.last(), QStringLiteral("a"));
    QTest::mouseClick(list.button(RecordList::Add), Qt::LeftButton);
    QCOMPARE(lamps.edited.last(), QStringLiteral("(new)"));
    // Row d from the add makes four rows after the re-read.
    QCOMPARE(grid->rowCount(), 4);

    // Delete: asked, then run confirmed with the key; the list shows what is left.
    grid->selectKey(QStringLiteral("c"));
    Boxes boxes; // 是
    QTest::mouseClick(list.button(RecordList::Delete), Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("是否删除？")});
    // remove ran unconfirmed, giving c?, and after the accepted question confirmed, giving c!.
    QCOMPARE(lamps.removed, (QStringList{QStringLiteral("c?"), QStringLiteral("c!")}));
    QCOMPARE(grid->rowCount(), 3);
    // selectKey returns false when no row carries the key.
    QVERIFY(!grid->selectKey(QStringLiteral("c")));
}

void TestRecordList::refusalsAndAuthorisation()
{
    Lamps lamps;
    RecordList::Definition listDef = lamps.listDef();
    // refuseModify returns a non-empty text for key a only; the list shows that text instead of
    // calling the editor.
    listDef.refuseModify = [](const QVariant &key) {
        return key == QVariant(QStringLiteral("a")) ? QStringLiteral("此桌台正在消费，不能修改！") : QString();
    };
    RecordList list(ctx(), listDef);
    {
        Boxes boxes;
        // With no row chosen, Modify and Delete both show the same request and neither callback
        // runs.
        QTest::mouseClick(list.button(RecordList::Modify), Qt::LeftButton);
        QTest::mouseClick(list.button(RecordList::Delete), Qt::LeftButton);
        QCOMPARE(boxes.texts, (QStringList{QStringLiteral("请先选择要操作的记录！"),
                                           QStringLiteral("请先选择要操作的记录！")}));
    }
    QVERIFY(lamps.edited.isEmpty());
    list.grid()->selectKey(QStringLiteral("a"));
    {
        Boxes boxes;
        QTest::mouseClick(list.button(RecordList::Modify), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("此桌台正在消费，不能修改！")});
    }
    QVERIFY(lamps.edited.isEmpty());

    // The cashier needs a supervisor to delete: closing the authorisation dialog deletes nothing.
    QString asked;
    // The cashier role needs a supervisor to delete in this module, as stored in init. The timer
    // polls every 10 ms for the modal dialog, records its object name and closes it.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            poll.stop();
            asked = dialog->objectName();
            dialog->close();
        }
    });
    poll.start();
    Boxes yes;
    QTest::mouseClick(list.button(RecordList::Delete), Qt::LeftButton);
    // The authorisation dialog came up and was closed: no confirm question was asked, remove was
    // never called, not even unconfirmed, and all three rows remain.
    QCOMPARE(asked, QStringLiteral("TSQPassF"));
    QVERIFY(yes.texts.isEmpty());
    QVERIFY(lamps.removed.isEmpty());
    QCOMPARE(list.grid()->rowCount(), 3);

    // Without a delete action the button is not there; 关闭 closes.
    RecordList::Definition readOnly = lamps.listDef();
    readOnly.remove = nullptr;
    // Export alone is offered, and with remove unset there is no Delete button either.
    readOnly.actions = RecordList::Export;
    RecordList plain(ctx(), readOnly);
    QVERIFY(!plain.button(RecordList::Delete));
    QVERIFY(!plain.button(RecordList::Add));
    QVERIFY(plain.button(RecordList::Export));
}

void TestRecordList::exportKeepsNumbers()
{
    Lamps lamps;
    RecordList list(ctx(), lamps.listDef());
    // Sorted by 灯控编号 ascending, sheet rows 2 to 4 hold c, b and a.
    clickTitle(list.grid(), 1);
    {
        Boxes boxes({0, 1}); // export: 是; open now: 否
        QTest::mouseClick(list.button(RecordList::Export), Qt::LeftButton);
        QCOMPARE(boxes.texts.value(0), QStringLiteral("是否真的要导出列表到Excel？"));
    }
    // Named by the desk clock's day.
    const QString file = QDir(ctx().outputDir).filePath(QStringLiteral("灯控列表_2026-12-16.xlsx"));
    // The file name joins the list title and the clock's day.
    QVERIFY(QFile::exists(file));
    const QString sheet = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/sharedStrings.xml")));
    QVERIFY2(!sheet.isEmpty(), "not a readable workbook");
    // Titles without the sort mark; row 2 is 灯控编号 1 at 20 yuan: numeric cells (no t="s").
    QVERIFY(strings.contains(QStringLiteral("<t>灯控编号</t>")));
    // Column titles are written without the sort mark.
    QVERIFY(!strings.contains(QStringLiteral("↑")));
    // Cells without t="s" hold numbers: row 2 is c with number 1 and money 20, and C4 is a's
    // 100.5. Text and dates go through the shared strings.
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"B2\"><v>1</v></c>")), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"C2\"><v>20</v></c>")), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"C4\"><v>100.5</v></c>")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A2\" t=\"s\">")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"D2\" t=\"s\">"))); // dates as their text
    QVERIFY(strings.contains(QStringLiteral("2026-01-15")));
}

void TestRecordList::opensShowingAllColumnsAndKeepsSize()
{
    Lamps lamps;
    // A long name in the first row and two extra text columns widen the content the window has to
    // fit.
    lamps.rows[0].values[0] = QStringLiteral("一张名字很长很长的桌台");
    RecordList::Definition listDef = lamps.listDef();
    for (int i = 0; i < 2; ++i)
        listDef.columns << Column{QStringLiteral("附加说明栏目%1").arg(i), Column::Text};
    {
        RecordList list(ctx(), listDef);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The horizontal scroll bar's maximum is 0 only when every column fits; the message prints
        // the widths when it fails.
        QVERIFY2(list.grid()->horizontalScrollBar()->maximum() == 0, // nothing hidden to the right
                 qPrintable(QStringLiteral("%1 wide, grid %2, columns %3").arg(list.width()).arg(list.grid()->viewport()->width()).arg(list.grid()->horizontalHeader()->length())));
        const QAbstractItemView *view = list.grid();
        // Each section must be at least as wide as both its cells and its header need.
        for (int c = 0; c < listDef.columns.size(); ++c) {
            const int shown = list.grid()->horizontalHeader()->sectionSize(c);
            QVERIFY2(shown >= view->sizeHintForColumn(c), qPrintable(listDef.columns[c].caption));
            QVERIFY2(shown >= list.grid()->horizontalHeader()->sectionSizeHint(c), qPrintable(listDef.columns[c].caption));
        }
        // The window is resized and dismissed; the next RecordList built from the same context and
        // definition must open at that size.
        list.resize(700, 380);
        list.reject();
    }
    {
        RecordList again(ctx(), listDef);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(700, 380));
    }
}

QTEST_MAIN(TestRecordList)
#include "test_recordlist.moc"
