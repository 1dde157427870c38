// The venue and tariff windows offscreen: each family opens on a fresh database, saves through
// its service and shows what it saved; list windows sort, export and delete.
#include "common/clock.h"
#include "common/messages.h"
#include "common/session.h"
#include "testdb.h"
#include "venue/chargeplans.h"
#include "venue/modedialogs.h"
#include "venue/plandialogs.h"
#include "venue/ruleeditor.h"
#include "venue/tabledialogs.h"
#include "venue/tables.h"

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Records every message box and answers from a script (button index per box, default 0 = 是/确定).
class Boxes {
public:
    // The interceptor lives as long as the object does, so each Boxes sees only the boxes raised
    // inside its own block. Every text is recorded, and each box is answered from the script in
    // order, falling back to 0 when the script runs out.
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;

private:
    // This member is declared before interceptor_, so it is built before the callback can run and
    // destroyed after the callback is gone.
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

// Looks up a widget by object name. qFatal stops the whole run when a name is missing, rather than
// letting the test dereference null.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

void click(QWidget *parent, const QString &button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

// Runs a query and flattens each row to its column texts joined by '|', so table contents compare
// as one string list.
QStringList rows(Db &db, const QString &sql)
{
    QStringList out;
    Query q = db.exec(sql);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Applies the same flattening to what a list window's grid model shows, in the current sort order.
QStringList gridRows(const SortableGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
            cols << grid->gridModel()->index(r, c).data().toString();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Types into a box and leaves it with Enter, as the operator does.
void type(QLineEdit *box, const QString &text)
{
    // selectAll makes the typed text replace the old contents. Return then commits it, which
    // triggers the editor's copying and range checks.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestVenueDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tableClassesAndTables();
    void consumptionModes();
    void holidays();
    void chargePlansAndRuleEditor();

private:
    // Rebuilt in init for every test function, so each test starts on a fresh database holding the
    // reference rows.
    std::unique_ptr<TestDb> t_;
    // A fixed clock keeps any time the services record predictable.
    FixedClock clock_{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
    OperatorSession session_;
    // Export target handed to every window through the context; the export check looks for files
    // here.
    QTemporaryDir out_;
    // Built from the current database on each call, so it is only valid between init and cleanup.
    VenueContext ctx() { return VenueContext{t_->db(), clock_, session_, out_.path()}; }
};

void TestVenueDialogs::init()
{
    t_ = std::make_unique<TestDb>(Dialect::Sqlite, Content::ReferenceRows);
    session_.operatorName = QStringLiteral("Admin");
    // The administrator role name here is the one the permission row in the charge-plan test
    // targets.
    session_.role = QStringLiteral("系统管理员");
}

void TestVenueDialogs::cleanup()
{
    t_.reset();
}

void TestVenueDialogs::tableClassesAndTables()
{
    Db &db = t_->db();
    {
        TTableClassSetF editor(ctx(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The first save has a name but no ticked category and is refused. Ticking one of the
        // three categories lets the next save succeed and clears the name box.
        child<QLineEdit>(&editor, QStringLiteral("Edt_ClassName"))->setText(QStringLiteral("斯诺克"));
        {
            Boxes boxes;
            click(&editor, QStringLiteral("Btn_Save"));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("对不起，您未选择此类桌台可消费的项目类别！")});
        }
        auto *ticks = child<QListWidget>(&editor, QStringLiteral("ConsumerClassList"));
        QCOMPARE(ticks->count(), 3);
        ticks->item(0)->setCheckState(Qt::Checked);
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("桌台类别信息添加成功！")});
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_ClassName"))->text().isEmpty());
    }
    {
        TTableSetF editor(ctx(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        {
            Boxes boxes;
            click(&editor, QStringLiteral("Btn_Save"));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("桌台编号不能为空！")});
        }
        child<QLineEdit>(&editor, QStringLiteral("Edt_TableNo"))->setText(QStringLiteral("01"));
        child<QLineEdit>(&editor, QStringLiteral("Edt_tableName"))->setText(QStringLiteral("1号台"));
        child<QComboBox>(&editor, QStringLiteral("Cmb_TableType"))->setCurrentText(QStringLiteral("中式八球"));
        // Combo index 4 is stored as T_ControlIndex 5, as the query after the block shows.
        child<QComboBox>(&editor, QStringLiteral("Cmb_ControlIndex"))->setCurrentIndex(4);
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("桌台添加成功！")});
    }
    QCOMPARE(rows(db, QStringLiteral("SELECT T_No, T_Name, TC_Name, T_ControlIndex FROM TableInf")),
             QStringList{QStringLiteral("01|1号台|中式八球|5")});
    {
        // Opened on an existing table name, the editor is in modify mode: the number is read-only
        // and the button is relabelled. The default answer accepts the overwrite question, then
        // the success box follows and the dialog is accepted.
        TTableSetF editor(ctx(), QStringLiteral("1号台"));
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_TableNo"))->isReadOnly());
        QCOMPARE(child<QPushButton>(&editor, QStringLiteral("Btn_Save"))->text(), QStringLiteral("修改"));
        child<QLineEdit>(&editor, QStringLiteral("Edt_tableName"))->setText(QStringLiteral("一号台"));
        Boxes boxes; // 是 to the question
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, (QStringList{QStringLiteral("此桌台信息已经存在，是否要修改此桌台信息？"),
                                           QStringLiteral("桌台信息修改成功！")}));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    {
        TTableInfF list(ctx());
        QCOMPARE(gridRows(list.grid()), QStringList{QStringLiteral("01|一号台|中式八球|5||关|")});
        list.grid()->selectRowWithText(1, QStringLiteral("一号台"));
        // Marking every table as in use makes Modify refuse the selected one.
        db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1"));
        Boxes boxes;
        click(&list, QStringLiteral("Btn_Modify"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("此桌台正在消费，不能修改！")});
    }
    {
        TTableClassInfF list(ctx());
        // The grid holds the reference class and the new one. The first header click sorts
        // ascending and the second descending, which puts the new class first.
        QCOMPARE(gridRows(list.grid()), (QStringList{QStringLiteral("中式八球|台球|0|0|0|无"),
                                                     QStringLiteral("斯诺克|台球|0|0|0|")}));
        // Sorting by a title toggles and marks it.
        QTest::mouseClick(list.grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list.grid()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(list.grid()->caption(0), QStringLiteral("桌台类别↑"));
        QTest::mouseClick(list.grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list.grid()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(list.grid()->caption(0), QStringLiteral("桌台类别↓"));
        QCOMPARE(list.grid()->gridModel()->index(0, 0).data().toString(), QStringLiteral("斯诺克"));

        // Deleting a class that still has a table is refused with one box naming the class.
        list.grid()->selectRowWithText(0, QStringLiteral("中式八球"));
        Boxes refused;
        click(&list, QStringLiteral("Btn_Delete"));
        QCOMPARE(refused.texts, QStringList{QStringLiteral("目前已经设置了 中式八球 类的桌台，因此不能删除此桌台类别！")});

        {
            Boxes exportBoxes({0, 1}); // export: 是; open it now: 否
            click(&list, QStringLiteral("Btn_Excel"));
            QCOMPARE(exportBoxes.texts.value(0), QStringLiteral("是否真的要导出列表到Excel？"));
        }
        // The export writes exactly one file with the list's prefix into out_, and the header
        // keeps its sort mark afterwards.
        const QStringList files = QDir(out_.path()).entryList({QStringLiteral("桌台类别设置_*")});
        QCOMPARE(files.size(), 1);
        QCOMPARE(list.grid()->caption(0), QStringLiteral("桌台类别↓"));
    }
}

void TestVenueDialogs::consumptionModes()
{
    Db &db = t_->db();
    TableRequest table;
    table.number = QStringLiteral("01");
    table.name = QStringLiteral("1号台");
    table.tableClass = QStringLiteral("斯诺克");
    table.channel = 1;
    // The table is saved through the service so the mode editor has a class to offer.
    QVERIFY(saveTable(db, clock_, table).ok());
    {
        TConsumerStyleF editor(ctx(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        child<QComboBox>(&editor, QStringLiteral("Cmb_ConsumerStyle"))->setCurrentText(QStringLiteral("夜场收费"));
        auto *items = child<QTreeWidget>(&editor, QStringLiteral("BsLv"));
        QCOMPARE(items->topLevelItemCount(), 3); // the voucher and the two skeleton items
        {
            Boxes boxes;
            click(&editor, QStringLiteral("Btn_Save"));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("请选择该消费方式所对应的桌台类型！")});
        }
        // Adding the same class node and the same item twice leaves one child, so the saved mode
        // has a single row.
        editor.addClassNode(QStringLiteral("斯诺克"));
        editor.addClassNode(QStringLiteral("斯诺克"));
        editor.addItemToSelectedClass(QStringLiteral("斯诺克台费"));
        editor.addItemToSelectedClass(QStringLiteral("斯诺克台费"));
        QCOMPARE(child<QTreeWidget>(&editor, QStringLiteral("BSTV"))->topLevelItem(0)->childCount(), 1);
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("消费方案保存成功！")});
    }
    // SELECT * returns the mode name, the class and the item in that column order.
    QCOMPARE(rows(db, QStringLiteral("SELECT * FROM ConsumerStyle WHERE CS_Name = '夜场收费'")),
             QStringList{QStringLiteral("夜场收费|斯诺克|斯诺克台费")});
    {
        // Opened on an existing mode, the tree shows it; saving again asks to overwrite.
        TConsumerStyleF editor(ctx(), QStringLiteral("夜场收费"));
        QCOMPARE(child<QTreeWidget>(&editor, QStringLiteral("BSTV"))->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("斯诺克台费"));
        Boxes boxes({1}); // 否
        click(&editor, QStringLiteral("Btn_Save"));
        // Answering 否 ends after the question, so no success box follows.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("此消费方案已经存在，您是否要覆盖？")});
    }
    TConsumerStyleInf list(ctx());
    // The list shows the new mode next to the two reference modes.
    QCOMPARE(gridRows(list.grid()), (QStringList{QStringLiteral("包场收费|斯诺克|斯诺克包场费"),
                                                 QStringLiteral("夜场收费|斯诺克|斯诺克台费"),
                                                 QStringLiteral("计时收费|斯诺克|斯诺克台费")}));
    list.grid()->selectRowWithText(0, QStringLiteral("夜场收费"));
    Boxes boxes;
    click(&list, QStringLiteral("Btn_Delete"));
    // The default answer 是 deletes the selected mode, which leaves two rows.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否要删除夜场收费的基本信息？")});
    QCOMPARE(list.grid()->rowCount(), 2);
}

void TestVenueDialogs::holidays()
{
    {
        THolidaySetF editor(ctx());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        child<QLineEdit>(&editor, QStringLiteral("Edt_HolidayName"))->setText(QStringLiteral("劳动节"));
        // Month and day are picked as two-digit texts and show in the list joined as 05-01.
        child<QComboBox>(&editor, QStringLiteral("Cmb_Month"))->setCurrentText(QStringLiteral("05"));
        child<QComboBox>(&editor, QStringLiteral("Cmb_Day"))->setCurrentText(QStringLiteral("01"));
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("节假日添加成功！")});
        // A successful add clears the name box for the next entry.
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_HolidayName"))->text().isEmpty());
    }
    THolidayInfF list(ctx());
    QCOMPARE(gridRows(list.grid()), QStringList{QStringLiteral("劳动节|05-01|")});
    list.grid()->selectRowWithText(0, QStringLiteral("劳动节"));
    Boxes boxes;
    click(&list, QStringLiteral("Btn_Delete"));
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否要删除劳动节的基本信息？")});
    QCOMPARE(list.grid()->rowCount(), 0);
}

void TestVenueDialogs::chargePlansAndRuleEditor()
{
    Db &db = t_->db();
    // Two tables in different classes give the plan two class branches in its tree.
    for (int i = 1; i <= 2; ++i) {
        TableRequest table;
        table.number = QStringLiteral("0%1").arg(i);
        table.name = QStringLiteral("%1号台").arg(i);
        table.tableClass = i == 1 ? QStringLiteral("斯诺克") : QStringLiteral("中式八球");
        table.channel = i;
        QVERIFY(saveTable(db, clock_, table).ok());
    }
    // The plan window: create the plan, then the tree.
    TChargeRulesF window(ctx(), QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    {
        Boxes boxes;
        // Create refuses while the plan name is empty.
        click(&window, QStringLiteral("Btn_Create"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("请输入方案名称！")});
    }
    child<QComboBox>(&window, QStringLiteral("Cmb_Name"))->setCurrentText(QStringLiteral("标准"));
    click(&window, QStringLiteral("Btn_Create"));
    // Creating the plan is expected to write ten rows flagged DS_IsDefault = 1 and to build one
    // tree branch per table class.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_IsDefault = 1")).toInt(), 10);
    QTreeWidgetItem *root = window.tree()->topLevelItem(0);
    QCOMPARE(root->childCount(), 2);
    // The second child of the second class branch is the table-fee item, at level 2.
    QTreeWidgetItem *snookerFee = root->child(1)->child(1);
    QCOMPARE(snookerFee->text(0), QStringLiteral("斯诺克台费"));
    QCOMPARE(TChargeRulesF::levelOf(snookerFee), 2);
    {
        Boxes boxes;
        // Asking to edit at the root is refused with one box pointing to the lower levels.
        window.editRules(root);
        QCOMPARE(boxes.texts,
                 QStringList{QStringLiteral("要修改请点击第三级(修改非会员收费方案)或第四级(修改会员收费方案)！")});
    }

    // The rule editor on the table fee: three windows by slider, prices typed, timing set.
    {
        TRoleSetF editor(ctx(), TChargeRulesF::keyOf(snookerFee), RuleLevel::Item);
        QVERIFY(editor.refusal().isEmpty());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The editor opens with one whole-day panel in price mode, with the discount choice
        // disabled for this item.
        QCOMPARE(editor.panelCount(), 1);
        QVERIFY(!editor.panel(0)->discount->isEnabled());
        QVERIFY(editor.panel(0)->price->isChecked());
        // Setting a slider value is enough to add the next panel: 20 (10:00:00) makes two panels
        // and 36 (18:00:00) makes three.
        editor.panel(0)->slider->setValue(20);
        QCOMPARE(editor.panelCount(), 2);
        editor.panel(1)->slider->setValue(36);
        QCOMPARE(editor.panelCount(), 3);
        QCOMPARE(editor.panel(1)->bar->text(), QStringLiteral("10:00:00至18:00:00"));
        editor.panel(1)->price->setChecked(true);
        editor.panel(2)->price->setChecked(true);
        // Typing on day 0 copies to every later day, so the holiday box also shows 30. Panel 2's
        // holiday is then typed on its own as 120.
        type(editor.panel(0)->values[0], QStringLiteral("30"));
        QCOMPARE(editor.panel(0)->values[7]->text(), QStringLiteral("30"));
        type(editor.panel(1)->values[0], QStringLiteral("60"));
        type(editor.panel(2)->values[0], QStringLiteral("90"));
        type(editor.panel(2)->values[7], QStringLiteral("120"));
        // The fee unit typed here lands in ConsumerFeeModeSet.Fee_unit, which is checked after the
        // block.
        type(editor.timingBox(QStringLiteral("Edt_FeeUnit")), QStringLiteral("30"));
        Boxes boxes; // 是 to the overwrite question
        // Create has already written rows for this item, which is why the overwrite question comes
        // before the success box.
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts,
                 (QStringList{QStringLiteral("优惠方案:标准中针对于：斯诺克下的：斯诺克台费的方案已经存在，是否要覆盖？"),
                              QStringLiteral("保存成功！")}));
    }
    // Non-member rows for the table fee: three price windows, where only the last has a holiday
    // value different from its day-1 value.
    QCOMPARE(rows(db, QStringLiteral("SELECT DS_StartTime, DS_EndTime, DS_IsDisCount, DS_W1_DisCountValue, "
                                     "DS_W8_DisCountValue FROM DisCountStyle WHERE CM_Name = '斯诺克台费' AND "
                                     "MC_MemberClass = '无' ORDER BY DS_StartTime")),
             (QStringList{QStringLiteral("00:00:00|10:00:00|0|30|30"), QStringLiteral("10:00:00|18:00:00|0|60|60"),
                          QStringLiteral("18:00:00|23:59:59|0|90|120")}));
    QCOMPARE(rows(db, QStringLiteral("SELECT Fee_unit FROM ConsumerFeeModeSet WHERE CM_Name = '斯诺克台费'")),
             QStringList{QStringLiteral("30")});

    // A discount box: 85 is read as 85 %; 150 % is refused on leaving the box.
    {
        // The item after the table fee opens in discount mode with the timing group disabled.
        QTreeWidgetItem *goods = root->child(1)->child(2);
        TRoleSetF editor(ctx(), TChargeRulesF::keyOf(goods), RuleLevel::Item);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(editor.panel(0)->discount->isChecked());
        QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("Gb_Timing"))->isEnabled());
        // 85 is stored as 0.85 and copied to the later days, checked here at day 3.
        type(editor.panel(0)->values[0], QStringLiteral("85"));
        QCOMPARE(editor.panel(0)->values[3]->text(), QStringLiteral("0.85"));
        Boxes boxes;
        // 150 would mean 1.5, so committing it raises the refusal and the model keeps the previous
        // 0.85.
        type(editor.panel(0)->values[0], QStringLiteral("150"));
        QCOMPARE(boxes.texts.value(0), QStringLiteral("折扣率不能大于1，请重新输入！"));
        QCOMPARE(editor.model().panel(0).values[0], 0.85);
    }

    // Adding a class, then the plan list with its default flag.
    TableRequest third;
    // A third table whose class the plan was created without.
    third.number = QStringLiteral("03");
    third.name = QStringLiteral("3号台");
    third.tableClass = QStringLiteral("花式九球");
    third.channel = 3;
    QVERIFY(saveTable(db, clock_, third).ok());
    {
        // The add window offers only the class the plan lacks, and adding it answers with one
        // success box.
        TAddTabaleClassToF add(ctx(), QStringLiteral("标准"));
        QCOMPARE(add.classes()->count(), 1);
        add.classes()->setCurrentRow(0);
        Boxes boxes;
        click(&add, QStringLiteral("Btn_Add"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("收费方案中新桌台添加成功！")});
    }
    {
        // Cloning asks first, then copies the source class's rules onto the target; the default
        // answer accepts.
        TColoneF clone(ctx(), QStringLiteral("标准"));
        clone.box(QStringLiteral("Cmb_SrcClass"))->setCurrentText(QStringLiteral("斯诺克"));
        clone.box(QStringLiteral("Cmb_DstClass"))->setCurrentText(QStringLiteral("中式八球"));
        Boxes boxes;
        click(&clone, QStringLiteral("Btn_Clone"));
        QCOMPARE(boxes.texts, (QStringList{QStringLiteral("是否真要将\"标准-斯诺克\" 的收费细则克隆到 \"标准-中式八球 ？"),
                                           QStringLiteral("已成功克隆 \"标准-斯诺克\" 的收费细则！")}));
    }
    // The target class's table fee now has the same three windows, with 30, 60 and 90.
    QCOMPARE(rows(db, QStringLiteral("SELECT DS_W1_DisCountValue FROM DisCountStyle WHERE CM_Name = '中式八球台费' AND "
                                     "MC_MemberClass = '无' ORDER BY DS_StartTime")),
             (QStringList{QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90")}));

    TChargeRulesInfF list(ctx());
    // One plan, shown with its default flag set.
    QCOMPARE(gridRows(list.grid()), QStringList{QStringLiteral("标准|是")});
    // A role that must ask a supervisor: closing the authorisation dialog keeps the plan.
    db.execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES ('系统管理员', '权限', "
                              "'收费方案设置删除需密码,')"));
    list.grid()->selectRowWithText(0, QStringLiteral("标准"));
    QString asked;
    // The zero-delay timer fires once the modal password dialog is running its own event loop. It
    // records the dialog's name and closes it, which declines the delete.
    QTimer::singleShot(0, [&asked] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            asked = dialog->objectName();
            dialog->close();
        }
    });
    Boxes yes; // were the supervisor skipped, the delete question would be answered 是
    click(&list, QStringLiteral("Btn_Delete"));
    // The password dialog appeared, no box was raised, and the plan remains in both the grid and
    // the database.
    QCOMPARE(asked, QStringLiteral("TSQPassF"));
    QVERIFY(yes.texts.isEmpty());
    QCOMPARE(list.grid()->rowCount(), 1);
    QCOMPARE(chargePlanNames(db), QStringList{QStringLiteral("标准")});
}

// Windows are shown, so QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestVenueDialogs)
#include "test_venuedialogs.moc"
