// The goods catalogue on both engines: the short-name rule, the two rows of a good, the
// in-place modify that keeps what the editor does not own, bundles and their members, the
// refusals (which write nothing), the system voucher, and business partners.
#include "common/clock.h"
#include "common/gbk.h"
#include "goods/goods.h"
#include "testdb.h"

#include <QSqlRecord>
#include <QTest>
#include <cmath>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Every save and delete in these tests is made in the name of this one operator.
const QString kOp = QStringLiteral("Admin");

// Runs the query with its parameters and turns each result row into one string of its columns
// joined by '|'. A whole result can then be checked against a single QStringList. For example, a
// Goods row for 冰红茶 reads "冰红茶|BHC|饮料|瓶|2|5|6|100|10|0".
QStringList rows(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next()) {
        QStringList cols;
        // The column count comes from the live query's record, so `SELECT *` works without knowing
        // how many columns the table has.
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Everything a goods save or delete may touch.
QStringList catalogueSnapshot(Db &db)
{
    // The five result lists are appended in a fixed order, and each is sorted by name. Two
    // snapshots taken around a refused or unconfirmed call are therefore equal exactly when none
    // of these tables changed. SysLog is only counted, so any new log row shows up as a
    // difference.
    QStringList out;
    for (const char *sql : {"SELECT * FROM Goods ORDER BY G_Name", "SELECT * FROM Consumer ORDER BY CM_Name",
                            "SELECT * FROM BindSaleInf ORDER BY cm_name, Bind_cm_name",
                            "SELECT count(*) FROM SysLog", "SELECT * FROM SysSetStemp ORDER BY stemp"})
        out << rows(db, QString::fromUtf8(sql));
    return out;
}

// Builds a valid plain good in the 饮料 category. Its take-away price is always one above the sale
// price: the default 5 gives 6, and a price of 12 gives 13. The expected rows in addWritesBothRows
// trace these values: purchase 2, sale 5, take-away 6, limits 100 and 10.
GoodsRecord good(const QString &name, double salePrice = 5)
{
    GoodsRecord r;
    r.name = name;
    r.category = QStringLiteral("饮料");
    r.unit = QStringLiteral("瓶");
    r.purchasePrice = 2;
    r.salePrice = salePrice;
    r.takeAwayPrice = salePrice + 1;
    r.upperLimit = 100;
    r.lowerLimit = 10;
    return r;
}

// Leaves `modify` and `confirmed` unset, so saveGoods handles the record as a new good.
GoodsOutcome add(Db &db, const Clock &clock, const GoodsRecord &r)
{
    GoodsSaveRequest request;
    request.record = r;
    request.operatorName = kOp;
    return saveGoods(db, clock, request);
}

// Sets both `modify` and `confirmed`, so saveGoods skips the Confirm step and writes straight
// away. modifyKeepsWhatTheEditorDoesNotOwn shows that step on its own.
GoodsOutcome modify(Db &db, const Clock &clock, const GoodsRecord &r)
{
    GoodsSaveRequest request;
    request.modify = true;
    request.record = r;
    request.operatorName = kOp;
    request.confirmed = true;
    return saveGoods(db, clock, request);
}

} // namespace

// initTestCase_data adds global dialect rows, so QtTest runs every slot once per engine. That
// includes the pure shortName and padding checks, which never touch a database.
class TestGoods : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortName_data();
    void shortName();
    void padding();

    void initTestCase_data() { addDialectRows(); }
    void addWritesBothRows();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void modifyKeepsWhatTheEditorDoesNotOwn();
    void bundles();
    void deleteGoods();
    void partners();
};

// Each row pairs a name with its expected short name. Level-1 characters give a capital letter,
// and digits and Latin letters pass through unchanged. Level-2 characters, full-width symbols and
// characters outside GB2312 are dropped, as in the "（绿茶）" row, which gives "LC".
void TestGoods::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two level-1 characters") << QStringLiteral("啊中") << QStringLiteral("AZ");
    QTest::newRow("digits and Latin kept in their case") << QStringLiteral("可乐330ml") << QStringLiteral("KL330ml");
    QTest::newRow("Latin only") << QStringLiteral("Coke Zero") << QStringLiteral("Coke Zero");
    QTest::newRow("range edges A|B (1636, 1637)") << QStringLiteral("澳芭") << QStringLiteral("AB");
    QTest::newRow("last level-1 code 5589 is Z") << QStringLiteral("座") << QStringLiteral("Z");
    QTest::newRow("level-2 character gives nothing") << QStringLiteral("亍A") << QStringLiteral("A");
    QTest::newRow("full-width symbol gives nothing") << QStringLiteral("（绿茶）") << QStringLiteral("LC");
    QTest::newRow("outside GB2312 gives nothing") << QStringLiteral("€茶") << QStringLiteral("C");
    // An empty name must give an empty short name rather than fail.
    QTest::newRow("empty") << QString() << QString();
}

void TestGoods::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(shortNameOf(name), expected);
}

// Padding counts GBK width, with each of these Chinese characters taking two. "可乐" is 4 wide and
// gains two spaces to reach 6, and "ab" gains two spaces to reach 4. "矿泉水" is already 6 wide, over
// the target of 4, and comes back unchanged rather than cut.
void TestGoods::padding()
{
    QCOMPARE(gbkPadRight(QStringLiteral("可乐"), 6), QStringLiteral("可乐  "));
    QCOMPARE(gbkPadRight(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    QCOMPARE(gbkPadRight(QStringLiteral("矿泉水"), 4), QStringLiteral("矿泉水"));
}

void TestGoods::addWritesBothRows()
{
    // ReferenceRows starts with no goods apart from the voucher, so after one add goodsList holds
    // exactly two entries.
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    GoodsRecord r = good(QStringLiteral("冰红茶"));
    // These two values come back in the Consumer row as CM_TC_Point 5 and CM_TC_Employee Admin.
    r.commissionPercent = 5;
    r.commissionPerson = QStringLiteral("Admin");
    const GoodsOutcome out = add(*t, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("商品信息录入成功！"));

    QCOMPARE(rows(*t, QStringLiteral("SELECT G_Name, G_ShortName, GC_Name, G_Unit, G_Price, G_Sale_Price, "
                                     "G_OutSale_price, StoreLimit1, StoreLimit2, G_Cent FROM Goods WHERE G_Name = :v1"),
                  {r.name}),
             QStringList{QStringLiteral("冰红茶|BHC|饮料|瓶|2|5|6|100|10|0")});
    // The same good also lands in Consumer. There its sale price becomes CM_Fee 5, its take-away
    // price CM_OutSalePrice 6, and its short name BHC. CM_ISShare is 0 here, against -1 for the
    // bundle in the bundles test.
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_ClassName, CM_Unit, CM_CountUnit, CM_Fee, CM_OutSalePrice, CM_MinStart, "
                                     "CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_ShortName, CM_ISShare "
                                     "FROM Consumer WHERE CM_Name = :v1"),
                  {r.name}),
             QStringList{QStringLiteral("消费类商品|瓶|1|5|6|1|1|5|Admin|BHC|0")});
    // Exactly one log row starting with the add prefix is written for one add.
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("添加商品%")}),
             QStringList{QStringLiteral("添加商品 冰红茶")});
    // A successful add also leaves isover at 1 on the stemp 4 row of SysSetStemp.
    QCOMPARE(t->scalar(QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 4")).toInt(), 1);
    QCOMPARE(goodsList(*t).size(), size_t(2)); // with the voucher
}

// Each row changes one field or the bundle setup of an otherwise valid good, and gives the exact
// refusal message expected.
void TestGoods::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("commission");
    QTest::addColumn<bool>("bundle");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("message");
    const QString drinks = QStringLiteral("饮料");
    QTest::newRow("no category") << QStringLiteral("新品") << QString() << 5.0 << 0.0 << false << QStringList()
                                 << QStringLiteral("请输入所属类别！");
    QTest::newRow("unknown category") << QStringLiteral("新品") << QStringLiteral("家电") << 5.0 << 0.0 << false
                                      << QStringList() << QStringLiteral("请输入所属类别！");
    // A name of only spaces counts as empty, so the name is trimmed before this check.
    QTest::newRow("no name") << QStringLiteral("  ") << drinks << 5.0 << 0.0 << false << QStringList()
                             << QStringLiteral("商品名称不能为空！");
    QTest::newRow("existing good") << QStringLiteral("可乐") << drinks << 5.0 << 0.0 << false << QStringList()
                                   << QStringLiteral("此商品已经存在，请重新输入！");
    // The name must be unique against table-fee items as well as goods. The message is the same as
    // for an existing good.
    QTest::newRow("name of a table-fee item") << QStringLiteral("斯诺克台费") << drinks << 5.0 << 0.0 << false
                                             << QStringList() << QStringLiteral("此商品已经存在，请重新输入！");
    // NaN and infinity are both refused as a sale price, with the same message.
    QTest::newRow("price not a number") << QStringLiteral("新品") << drinks << std::nan("") << 0.0 << false
                                        << QStringList() << QStringLiteral("销售价格不是有效的数字！");
    QTest::newRow("infinite price") << QStringLiteral("新品") << drinks << HUGE_VAL << 0.0 << false << QStringList()
                                    << QStringLiteral("销售价格不是有效的数字！");
    QTest::newRow("negative commission") << QStringLiteral("新品") << drinks << 5.0 << -1.0 << false << QStringList()
                                         << QStringLiteral("提成比例不是有效的数字！");
    QTest::newRow("bundle without members") << QStringLiteral("套餐A") << drinks << 5.0 << 0.0 << true
                                            << QStringList() << QStringLiteral("请套餐中包含的商品！");
    // 可乐 exists but 雪碧 does not, and the message names the member that fails.
    QTest::newRow("bundle with an unknown member") << QStringLiteral("套餐A") << drinks << 5.0 << 0.0 << true
                                                   << QStringList{QStringLiteral("可乐"), QStringLiteral("雪碧")}
                                                   << QStringLiteral("商品 雪碧 不存在或本身是套餐，不能加入套餐！");
    // A good that is itself a bundle is refused as a member, using the same message as an unknown
    // good.
    QTest::newRow("bundle in a bundle") << QStringLiteral("套餐B") << drinks << 5.0 << 0.0 << true
                                        << QStringList{QStringLiteral("饮料套餐")}
                                        << QStringLiteral("商品 饮料套餐 不存在或本身是套餐，不能加入套餐！");
    QTest::newRow("existing bundle") << QStringLiteral("饮料套餐") << drinks << 5.0 << 0.0 << true
                                     << QStringList{QStringLiteral("可乐")}
                                     << QStringLiteral("此套餐已经存在，请重新输入！");
}

void TestGoods::refusalsWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(double, price);
    QFETCH(double, commission);
    QFETCH(bool, bundle);
    QFETCH(QStringList, members);
    QFETCH(QString, message);
    // DemoHall provides 可乐, 绿茶 and the 斯诺克台费 table-fee item that several rows clash with.
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    // This bundle is added before the snapshot, so the "bundle in a bundle" and "existing bundle"
    // rows have something to clash with. Its own rows are then part of `before`.
    GoodsRecord pack = good(QStringLiteral("饮料套餐"), 12);
    pack.bundle = true;
    pack.members = {{QStringLiteral("可乐"), 1}, {QStringLiteral("绿茶"), 1}};
    QVERIFY(add(*t, clock, pack).ok());

    const QStringList before = catalogueSnapshot(*t);
    GoodsRecord r = good(name, price);
    r.category = category;
    r.commissionPercent = commission;
    r.bundle = bundle;
    for (const QString &m : members)
        r.members.push_back({m, 1});
    // Every refusal must return Refused and leave all five snapshot queries unchanged: no partial
    // insert and no log row.
    const GoodsOutcome out = add(*t, clock, r);
    QCOMPARE(out.step, AdminStep::Refused);
    QCOMPARE(out.message, message);
    QCOMPARE(catalogueSnapshot(*t), before);
}

void TestGoods::modifyKeepsWhatTheEditorDoesNotOwn()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    const QString cola = QStringLiteral("可乐");
    // Columns other windows own, and a count unit below 1 from an older database.
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Isdiscount = -1, CM_IsMinusStore = -1, CM_CountUnit = 0 "
                              "WHERE CM_Name = :v1"),
               {cola});
    // A bundle row listing cola is inserted directly. The modify below must leave it in place.
    t->execute(QStringLiteral("INSERT INTO BindSaleInf (cm_name, Bind_cm_name, Bind_count, memo) "
                              "VALUES ('老套餐', :v1, 2, '无')"),
               {cola});

    // DemoHall always holds cola, so the optional is dereferenced without a check.
    GoodsRecord r = *goodsRecord(*t, cola);
    r.salePrice = 6;
    r.takeAwayPrice = 7;
    r.shortName = QStringLiteral("KELE");
    // The brace list fills the request in declaration order: modify on, the record, confirmed off,
    // then the operator.
    GoodsSaveRequest unconfirmed{true, r, false, kOp};
    const QStringList before = catalogueSnapshot(*t);
    // An existing name without confirmation yields the Confirm step, and the snapshot check proves
    // that nothing was written.
    const GoodsOutcome asked = saveGoods(*t, clock, unconfirmed);
    QCOMPARE(asked.step, AdminStep::Confirm);
    QCOMPARE(asked.message, QStringLiteral("此商品已经存在，是否要修改此商品信息？"));
    QCOMPARE(catalogueSnapshot(*t), before);

    const GoodsOutcome out = modify(*t, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("商品信息修改成功！"));
    // The prices and the hand-set short name KELE are stored as given. The two -1 columns owned
    // elsewhere survive, and the count unit of 0 is raised to 1.
    QCOMPARE(rows(*t, QStringLiteral("SELECT CM_Fee, CM_OutSalePrice, CM_ShortName, CM_Isdiscount, CM_IsMinusStore, "
                                     "CM_CountUnit FROM Consumer WHERE CM_Name = :v1"),
                  {cola}),
             QStringList{QStringLiteral("6|7|KELE|-1|-1|1")});
    QCOMPARE(rows(*t, QStringLiteral("SELECT G_Sale_Price, G_ShortName FROM Goods WHERE G_Name = :v1"), {cola}),
             QStringList{QStringLiteral("6|KELE")});
    // Stock rows and the bundle that lists the good are untouched.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM BindSaleInf WHERE Bind_cm_name = :v1"), {cola}).toInt(), 1);
    // The stock quantity of 100 from DemoHall is kept.
    QCOMPARE(t->scalar(QStringLiteral("SELECT s_GC FROM Stocks WHERE s_gn = :v1"), {cola}).toDouble(), 100.0);
    // Only the modify's own entry matches, so the unconfirmed pass logged nothing either.
    QCOMPARE(rows(*t, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE :v1"), {QStringLiteral("%商品%")}),
             QStringList{QStringLiteral("修改商品信息：可乐")});
}

void TestGoods::bundles()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    GoodsRecord pack = good(QStringLiteral("欢乐套餐"), 30);
    pack.bundle = true;
    // 可乐 appears twice, once with count 2 and once with count 1.
    pack.members = {{QStringLiteral("可乐"), 2}, {QStringLiteral("瓜子"), 1}, {QStringLiteral("可乐"), 1}};
    const GoodsOutcome added = add(*t, clock, pack);
    QVERIFY2(added.ok(), qPrintable(added.message));
    QCOMPARE(added.message, QStringLiteral("套餐信息录入成功！"));
    const QString members = QStringLiteral("SELECT Bind_cm_name, Bind_count, memo FROM BindSaleInf WHERE cm_name = :v1 "
                                           "ORDER BY Bind_cm_name");
    // The same good twice is one member row (the first count).
    QCOMPARE(rows(*t, members, {pack.name}),
             (QStringList{QStringLiteral("可乐|2|无"), QStringLiteral("瓜子|1|无")}));
    // A bundle is flagged with CM_ISShare -1, where a plain good gets 0.
    QCOMPARE(t->scalar(QStringLiteral("SELECT CM_ISShare FROM Consumer WHERE CM_Name = :v1"), {pack.name}).toInt(), -1);
    const auto read = goodsRecord(*t, pack.name);
    QVERIFY(read && read->bundle);
    QCOMPARE(read->members.size(), size_t(2));
    // A bundle must not be offered as a member of another bundle.
    QVERIFY(!bundleMemberChoices(*t).contains(pack.name));

    // Modifying a bundle replaces its member list as a whole: the two old members disappear and
    // only 绿茶 ×3 remains.
    pack.members = {{QStringLiteral("绿茶"), 3}};
    QVERIFY(modify(*t, clock, pack).ok());
    QCOMPARE(rows(*t, members, {pack.name}), QStringList{QStringLiteral("绿茶|3|无")});

    const QStringList before = catalogueSnapshot(*t);
    // Without confirmation, delete only asks. With confirmation, it removes the member rows and
    // the good itself.
    QCOMPARE(lanvira::deleteGoods(*t, clock, pack.name, kOp, false).step, AdminStep::Confirm);
    QCOMPARE(catalogueSnapshot(*t), before);
    QVERIFY(lanvira::deleteGoods(*t, clock, pack.name, kOp, true).ok());
    QCOMPARE(rows(*t, members, {pack.name}), QStringList());
    QVERIFY(!goodsRecord(*t, pack.name));
}

void TestGoods::deleteGoods()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    const QStringList before = catalogueSnapshot(*t);
    // The system voucher is refused even with confirmation, and nothing changes.
    const GoodsOutcome voucher = lanvira::deleteGoods(*t, clock, kVoucherGoodsName, kOp, true);
    QCOMPARE(voucher.step, AdminStep::Refused);
    QCOMPARE(voucher.message, QStringLiteral("此商品为系统默认商品，不能删除！"));
    QCOMPARE(catalogueSnapshot(*t), before);

    const QString cola = QStringLiteral("可乐");
    const GoodsOutcome asked = lanvira::deleteGoods(*t, clock, cola, kOp, false);
    QCOMPARE(asked.message, QStringLiteral("您是否要删除可乐的基本信息？"));
    // A confirmed delete removes the good from both Goods and Consumer.
    QVERIFY(lanvira::deleteGoods(*t, clock, cola, kOp, true).ok());
    QVERIFY(!t->scalar(QStringLiteral("SELECT 1 FROM Goods WHERE G_Name = :v1"), {cola}).isValid());
    QVERIFY(!t->scalar(QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1"), {cola}).isValid());
    // Stock rows stay (sale history refers to them by name).
    QVERIFY(t->scalar(QStringLiteral("SELECT 1 FROM Stocks WHERE s_gn = :v1"), {cola}).isValid());
    // Once the good is gone, deleting it again is refused.
    QCOMPARE(lanvira::deleteGoods(*t, clock, cola, kOp, true).step, AdminStep::Refused);
}

void TestGoods::partners()
{
    // ReferenceRows holds no partners, so after one add the list has exactly one entry.
    TestDb t(currentDialect(), Content::ReferenceRows);
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 30)));
    PartnerRecord p;
    p.name = QStringLiteral("华东饮料");
    p.type = QStringLiteral("供应商");
    p.contact = QStringLiteral("王经理");
    p.phone = QStringLiteral("021-5555");
    const GoodsOutcome out = addPartner(*t, clock, p, kOp);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, QStringLiteral("往来客户信息录入成功！"));
    const auto list = lanvira::partners(*t);
    QCOMPARE(list.size(), size_t(1));
    // The registration time is the fixed clock's time, written to the second.
    QCOMPARE(list.front().registered, QStringLiteral("2026-12-02 09:30:00"));
    QCOMPARE(list.front().phone, p.phone);

    // A duplicate name and a missing contact are both refused, and the count check after them
    // shows that neither was written.
    QCOMPARE(addPartner(*t, clock, p, kOp).message, QStringLiteral("此往来客户信息已经存在，请重新输入！"));
    PartnerRecord noContact = p;
    noContact.name = QStringLiteral("别家");
    noContact.contact.clear();
    QCOMPARE(addPartner(*t, clock, noContact, kOp).message, QStringLiteral("联系人不能为空！"));
    QCOMPARE(lanvira::partners(*t).size(), size_t(1));

    // Deleting a partner asks first when unconfirmed, like deleting a good.
    QCOMPARE(deletePartner(*t, clock, p.name, kOp, false).message, QStringLiteral("您是否要删除华东饮料的信息？"));
    QVERIFY(deletePartner(*t, clock, p.name, kOp, true).ok());
    QVERIFY(lanvira::partners(*t).empty());
}

// Runs the tests with a non-GUI application object, since no test here needs widgets.
QTEST_GUILESS_MAIN(TestGoods)
#include "test_goods.moc"
