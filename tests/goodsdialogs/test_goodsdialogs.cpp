// The goods, bundle and partner editors offscreen on a fresh database: the abbreviation from
// the name, the commission boxes, the required fields, a bundle's member grid, saves through
// the services and the modify that loads what was saved.
#include "common/clock.h"
#include "common/messages.h"
#include "common/session.h"
#include "goods/goodseditors.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// While alive, answers every message box with 0 instead of showing it and records its text in
// order; the modify check shows that the answer 0 lets the editor go on after its confirmation
// question.
class Boxes {
public:
    Boxes()
        : interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              return 0;
          })
    {
    }
    // Message texts in the order shown; tests take the newest with takeLast so the next check sees
    // only new messages.
    QStringList texts;

private:
    // Declared after texts, so texts is built before the interceptor whose callback writes into
    // it.
    MessageInterceptor interceptor_;
};

// Finds a descendant by object name and ends the whole run with qFatal when it is missing, so a
// renamed widget fails loudly instead of crashing on a null pointer.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// setText alone does not emit editingFinished, so it is emitted by hand to run what the editor
// does when a field is left; for the name field that fills in the abbreviation.
void type(QWidget *parent, const QString &name, const QString &text)
{
    auto *e = child<QLineEdit>(parent, name);
    e->setText(text);
    Q_EMIT e->editingFinished();
}

} // namespace

// Every test function runs once per database dialect row, and currentDialect picks that row's
// dialect for the TestDb.
class TestGoodsDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void goodsEditor();
    void bundleEditor();
    void partnerEditor();
};

void TestGoodsDialogs::goodsEditor()
{
    // Demo hall content supplies the categories and goods; the fixed clock and the Admin session
    // give the editor its time and operator, and Admin then appears among the commission
    // employees.
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    OperatorSession session;
    session.operatorName = QStringLiteral("Admin");
    GoodsContext ctx{*t, clock, session, QString()};
    Boxes boxes;
    // false makes a goods editor and the empty name opens it for a new good; with a name, as
    // further down, it loads that good to modify.
    TConsumerGoodsF editor(ctx, false, QString());
    type(&editor, QStringLiteral("Edt_GN"), QStringLiteral("冰红茶"));
    QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_GSN"))->text(), QStringLiteral("BHC"));
    // No category yet.
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("请输入所属类别！"));
    child<QComboBox>(&editor, QStringLiteral("Edt_GCN"))->setCurrentText(QStringLiteral("饮料"));
    // With a category set, the next check in line is the sale price, so the price is cleared to
    // reach it.
    child<QLineEdit>(&editor, QStringLiteral("Edt_GPrice1"))->clear();
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("销售价格不能为空！"));
    // The commission boxes follow the percentage.
    QVERIFY(!child<QComboBox>(&editor, QStringLiteral("Cmb_Tc_Employee"))->isEnabled());
    child<QLineEdit>(&editor, QStringLiteral("Edt_TC_point"))->setText(QStringLiteral("5"));
    QVERIFY(child<QComboBox>(&editor, QStringLiteral("Cmb_Tc_Employee"))->isEnabled());
    child<QComboBox>(&editor, QStringLiteral("Cmb_Tc_Employee"))->setCurrentText(QStringLiteral("Admin"));
    child<QLineEdit>(&editor, QStringLiteral("Edt_GPrice1"))->setText(QStringLiteral("5"));
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("商品信息录入成功！"));
    // Cleared for the next good.
    QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_GN"))->text(), QString());
    // After a successful add the editor stays open and resets: the name becomes empty and the sale
    // price "0".
    QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_GPrice1"))->text(), QStringLiteral("0"));

    TConsumerGoodsF modify(ctx, false, QStringLiteral("冰红茶"));
    // In modify mode the name is fixed and the save button carries the modify label.
    QVERIFY(child<QLineEdit>(&modify, QStringLiteral("Edt_GN"))->isReadOnly());
    QCOMPARE(child<QPushButton>(&modify, QStringLiteral("Btn_Save"))->text(), QStringLiteral("修改"));
    // The price and the commission employee come back as saved.
    QCOMPARE(child<QLineEdit>(&modify, QStringLiteral("Edt_GPrice1"))->text(), QStringLiteral("5"));
    QCOMPARE(child<QComboBox>(&modify, QStringLiteral("Cmb_Tc_Employee"))->currentText(), QStringLiteral("Admin"));
    child<QLineEdit>(&modify, QStringLiteral("Edt_GPrice1"))->setText(QStringLiteral("6"));
    QTest::mouseClick(child<QPushButton>(&modify, QStringLiteral("Btn_Save")), Qt::LeftButton);
    // The last two messages: the question whether to modify the existing good, answered 0 by
    // Boxes, then the success message.
    QCOMPARE(boxes.texts.mid(boxes.texts.size() - 2),
             (QStringList{QStringLiteral("此商品已经存在，是否要修改此商品信息？"), QStringLiteral("商品信息修改成功！")}));
    // Unlike an add, a successful modify accepts and closes the dialog.
    QCOMPARE(modify.result(), int(QDialog::Accepted));
    // goodsRecord reads the saved row back from the database, proving the new price was stored.
    QCOMPARE(goodsRecord(*t, QStringLiteral("冰红茶"))->salePrice, 6.0);
}

void TestGoodsDialogs::bundleEditor()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    OperatorSession session;
    session.operatorName = QStringLiteral("Admin");
    GoodsContext ctx{*t, clock, session, QString()};
    Boxes boxes;
    // true makes a bundle editor with a member grid.
    TConsumerGoodsF editor(ctx, true, QString());
    type(&editor, QStringLiteral("Edt_GN"), QStringLiteral("欢乐套餐"));
    child<QComboBox>(&editor, QStringLiteral("Edt_GCN"))->setCurrentText(QStringLiteral("其他"));
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    // A bundle without members is refused before saving.
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("请套餐中包含的商品！"));
    // The goods list filters by abbreviation prefix; a good is added once.
    child<QLineEdit>(&editor, QStringLiteral("Edt_Search"))->setText(QStringLiteral("K"));
    // With "K" typed, the list holds only goods whose abbreviation starts with it.
    auto *choices = child<QListWidget>(&editor, QStringLiteral("Lb_Goods"));
    QCOMPARE(choices->count(), 2); // 可乐 and 矿泉水
    // Members are added by name directly; the second 可乐 is ignored, so two rows remain.
    editor.addMember(QStringLiteral("可乐"));
    editor.addMember(QStringLiteral("可乐"));
    editor.addMember(QStringLiteral("瓜子"));
    QCOMPARE(editor.members()->rowCount(), 2);
    // Column 1 holds the count; the 瓜子 row keeps its default count of 1, as the saved record
    // shows.
    editor.members()->item(0, 1)->setText(QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("套餐信息录入成功！"));
    const auto saved = goodsRecord(*t, QStringLiteral("欢乐套餐"));
    QVERIFY(saved && saved->bundle);
    // Members are saved in grid order with their counts.
    QCOMPARE(saved->members, (std::vector<BundleMember>{{QStringLiteral("可乐"), 2}, {QStringLiteral("瓜子"), 1}}));

    TConsumerGoodsF modify(ctx, true, QStringLiteral("欢乐套餐"));
    // Modify loads both saved members into the grid.
    QCOMPARE(modify.members()->rowCount(), 2);
    // Selecting a cell of the second row makes it the row removeSelectedMember drops.
    modify.members()->setCurrentCell(1, 0);
    modify.removeSelectedMember();
    QTest::mouseClick(child<QPushButton>(&modify, QStringLiteral("Btn_Save")), Qt::LeftButton);
    // This save is checked in the database only; its message is not examined.
    QCOMPARE(goodsRecord(*t, QStringLiteral("欢乐套餐"))->members.size(), size_t(1));
}

void TestGoodsDialogs::partnerEditor()
{
    // Reference rows start with no partners, so exactly one exists after the save.
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    OperatorSession session;
    session.operatorName = QStringLiteral("Admin");
    GoodsContext ctx{*t, clock, session, QString()};
    Boxes boxes;
    TCustomerF editor(ctx);
    child<QLineEdit>(&editor, QStringLiteral("Edt_Name"))->setText(QStringLiteral("华东饮料"));
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    // The contact is required once the name is filled.
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("联系人不能为空！"));
    child<QLineEdit>(&editor, QStringLiteral("Edt_Contact"))->setText(QStringLiteral("王经理"));
    QTest::mouseClick(child<QPushButton>(&editor, QStringLiteral("Btn_Save")), Qt::LeftButton);
    QCOMPARE(boxes.texts.takeLast(), QStringLiteral("往来客户信息录入成功！"));
    QCOMPARE(partners(*t).size(), size_t(1));
    // After saving, the name field is cleared for the next entry.
    QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_Name"))->text(), QString());
}

// Widgets need a full application object, unlike the GUI-less command tests.
QTEST_MAIN(TestGoodsDialogs)
#include "test_goodsdialogs.moc"
