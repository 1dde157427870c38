// Charge plans on both engines: creation rows, rule editor load and save, the default flag,
// inheriting, cloning with item mapping, adding a class; and the fee engine pricing a plan
// configured through these services as configured.
#include "billing/feeengine.h"
#include "billing/tariffloader.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "testdb.h"
#include "venue/chargeplans.h"
#include "venue/chargerules.h"
#include "venue/holidays.h"
#include "venue/tables.h"

#include <QSqlRecord>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

const QString kOp = QStringLiteral("Admin");
const QString kSnooker = QStringLiteral("斯诺克");
const QString kPool = QStringLiteral("中式八球");
const QString kSnookerFee = QStringLiteral("斯诺克台费");
const QString kPoolFee = QStringLiteral("中式八球台费");
const QString kGold = QStringLiteral("金卡");
const QString kPlan = QStringLiteral("标准");
const QString kOtherPlan = QStringLiteral("会员日");
const QString kNone = QStringLiteral("无");

// Runs the query and turns each result row into its columns' text joined by '|', so a whole result
// set can be compared as one string list. The column count is read from the current record on
// every row. The order is whatever the SQL gives, so callers that compare exact lists put an ORDER
// BY in their query.
QStringList rows(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Returns the first column of the first row as an int. Callers use it for count(*) and for single
// flag values such as isover.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// The rows of one key: start-end mode W1..W8 package, default flag.
QStringList keyRows(Db &db, const QString &plan, const QString &cls, const QString &item, const QString &member)
{
    // Ordered by start time, so a key's windows come back in day order. Only the W1, W7 and W8
    // values are selected. A row such as "00:00:00|10:00:00|0|30|30|40|0|0|1" therefore reads:
    // window, price mode, Monday 30, W7 30, holiday 40, no package minutes or price, default flag
    // 1.
    return rows(db,
                QStringLiteral("SELECT DS_StartTime, DS_EndTime, DS_IsDisCount, DS_W1_DisCountValue, DS_W7_DisCountValue, "
                               "DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault FROM DisCountStyle "
                               "WHERE DS_Name = :v1 AND TC_Name = :v2 AND CM_Name = :v3 AND MC_MemberClass = :v4 "
                               "ORDER BY DS_StartTime"),
                {plan, cls, item, member});
}

// Lists the fee-mode rows of one plan sorted by item and then member name, so 金卡 sorts before 非会员.
// These rows name non-members 非会员, while DisCountStyle rows use 无 for the same case.
QStringList feeModeRows(Db &db, const QString &plan)
{
    return rows(db,
                QStringLiteral("SELECT CM_Name, MC_Name, MinPay, AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit "
                               "FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1 ORDER BY CM_Name, MC_Name"),
                {plan});
}

// Fills all eight day slots with the weekday value and then overwrites slot 7 with the holiday
// value. For example, window(..., 30, 40) gives seven 30s followed by a 40, which is what the
// editor produces when only day 0 and day 7 are typed.
RuleWindow window(const QString &start, const QString &end, bool discount, double weekday, double holiday,
                  double pkgMinutes = 0, double pkgPrice = 0)
{
    RuleWindow w;
    w.start = start;
    w.end = end;
    w.isDiscount = discount;
    w.values.fill(weekday);
    w.values[7] = holiday;
    w.packageMinutes = pkgMinutes;
    w.packagePrice = pkgPrice;
    return w;
}

template <typename Request, typename Op>
VenueOutcome answeredYes(Request r, Op op)
{
    VenueOutcome out = op(r);
    if (out.step == VenueStep::Confirm) {
        r.confirmed = true;
        out = op(r);
    }
    return out;
}

} // namespace

// Each test slot runs once for every dialect row that initTestCase_data adds. Tests build their
// database from currentDialect(), so the same assertions are checked against each supported
// database.
class TestChargePlans : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void creationRefusals();
    void creationRows();
    void ruleEditorSaveThreeWindows();
    void itemLevelShowsAndKeepsTheItemPrice_data();
    void itemLevelShowsAndKeepsTheItemPrice();
    void ruleSaveRefusalsKeepTheRules_data();
    void ruleSaveRefusalsKeepTheRules();
    void wholePlanLevelsOnlyBeforeCreation();
    void newKeyTakesThePlansDefaultFlag();
    void inherit();
    void cloneChecksAndMapping();
    void addClassAndDefaultAndDelete();
    void configuredPlanPricesAsConfigured_data();
    void configuredPlanPricesAsConfigured();

private:
    // Two classes with one table each (their skeleton items and modes), the member class 金卡
    // with a card discount of 0.9 on goods, and the plan 标准.
    struct Hall {
        explicit Hall(Dialect d, bool withPlan = true);
        // Owns the test database for the lifetime of one Hall. db() hands out a reference into it,
        // so that reference must not outlive the Hall.
        TestDb t;
        Db &db() { return *t; }
    };
    // The three windows of the table fee used by several tests.
    static std::vector<RuleWindow> threeWindows();
    // The timing saved with the table fee by several tests. After saving, its fields show up in
    // ConsumerFeeModeSet as BCFee 10, MaxMinutes 5 and Fee_unit 30, so graceMinutes is stored in
    // BCFee and freeMinutes in MaxMinutes.
    static FeeModeTiming halfHours();
    // One fixed instant shared by every service call in the suite. Timestamps written by the
    // services are therefore the same on each run.
    static FixedClock clock_;
};

FixedClock TestChargePlans::clock_{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};

// Builds the hall with the fee-engine reference rows loaded. Each saved table brings its class's
// items and modes. The member class is inserted by plain SQL before the plan is created, so the
// plan gets rows for 金卡 as well as for non-members. Passing withPlan false leaves plan creation to
// the test itself.
TestChargePlans::Hall::Hall(Dialect d, bool withPlan) : t(d, Content::ReferenceRows)
{
    TableRequest r;
    r.operatorName = kOp;
    r.number = QStringLiteral("01");
    r.name = QStringLiteral("1号台");
    r.tableClass = kSnooker;
    r.channel = 1;
    QVERIFY(saveTable(*t, clock_, r).ok());
    r.number = QStringLiteral("02");
    r.name = QStringLiteral("2号台");
    r.tableClass = kPool;
    r.channel = 2;
    QVERIFY(saveTable(*t, clock_, r).ok());
    t->execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass, MC_Memo, MC_Swip) VALUES (:v1, '否', '否')"),
               {kGold});
    // The 0.9 goods discount is what later appears as the editor's starting value for 消费类商品 and as
    // the 金卡 caption rate 0.9 in the plan tree.
    t->execute(QStringLiteral("INSERT INTO ConsumerDiscount VALUES (:v1, '消费类商品', 1, 0.9)"), {kGold});
    if (withPlan) {
        CreatePlanRequest p{kPlan, false, kOp};
        QVERIFY(createChargePlan(*t, clock_, p).ok());
    }
}

// Three windows that cover the whole day with no gap, all in price mode. Weekday prices are 30, 60
// and 90, holiday prices are 40, 70 and 100. Only the evening window has a package: 600 minutes
// for 500.
std::vector<RuleWindow> TestChargePlans::threeWindows()
{
    return {window(QStringLiteral("00:00:00"), QStringLiteral("10:00:00"), false, 30, 40),
            window(QStringLiteral("10:00:00"), QStringLiteral("18:00:00"), false, 60, 70),
            window(QStringLiteral("18:00:00"), QStringLiteral("23:59:59"), false, 90, 100, 600, 500)};
}

FeeModeTiming TestChargePlans::halfHours()
{
    FeeModeTiming t;
    t.feeUnit = 30;
    t.graceMinutes = 10;
    t.freeMinutes = 5;
    return t;
}

// Refusals are checked in order. A whitespace-only name is treated as missing before any other
// check runs. A database with reference rows but no tables fails on the missing table class. A
// hall whose pool class has no consumption scheme fails with that class named.
void TestChargePlans::creationRefusals()
{
    TestDb empty(currentDialect(), Content::ReferenceRows);
    CreatePlanRequest r{QStringLiteral("  "), false, kOp};
    QCOMPARE(createChargePlan(*empty, clock_, r).message, QStringLiteral("请输入方案名称！"));
    r.name = kPlan;
    QCOMPARE(createChargePlan(*empty, clock_, r).message, QStringLiteral("没有设置桌台类别，请先设置桌台类别！"));

    Hall h(currentDialect(), false);
    // Only the pool class loses its ConsumerStyle rows; snooker stays complete. The refusal still
    // writes no DisCountStyle or ConsumerFeeModeSet rows, so the check runs before any insert.
    h.db().execute(QStringLiteral("DELETE FROM ConsumerStyle WHERE TC_Name = :v1"), {kPool});
    QCOMPARE(createChargePlan(h.db(), clock_, r).message,
             QStringLiteral("桌台类别中式八球下没有设置消费方案，请通过“消费方案设置”菜单设置！"));
    QCOMPARE(count(h.db(), QStringLiteral("SELECT count(*) FROM DisCountStyle")), 0);
    QCOMPARE(count(h.db(), QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet")), 0);
}

void TestChargePlans::creationRows()
{
    Hall h(currentDialect(), false);
    Db &db = h.db();
    // Without member classes a plan holds only non-member rows.
    db.execute(QStringLiteral("DELETE FROM MemberClass"));
    CreatePlanRequest r{QStringLiteral("散客"), false, kOp};
    QVERIFY(createChargePlan(db, clock_, r).ok());
    QCOMPARE(rows(db, QStringLiteral("SELECT DISTINCT MC_MemberClass FROM DisCountStyle")), QStringList{kNone});
    // Gives 10 rows: each of the two table classes has five nodes (two items and three consumption
    // classes), each with one 无 row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle")), 10);
    db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES (:v1)"), {kGold});

    r.name = kPlan;
    QVERIFY(createChargePlan(db, clock_, r).ok());
    // Per class: two items and three consumption classes, each for 无 and 金卡.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1"), {kPlan}), 20);
    // Gives 12 class rows: three consumption classes, times two table classes, times two member
    // classes.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1 AND DS_ISClass <> 0"),
                   {kPlan}),
             12);
    // Every row of a new plan starts the same way: one all-day window in discount mode (-1) at
    // rate 1, with no package.
    QCOMPARE(rows(db, QStringLiteral("SELECT DISTINCT DS_StartTime, DS_EndTime, DS_IsDisCount, DS_W1_DisCountValue, "
                                     "DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay FROM DisCountStyle WHERE DS_Name = :v1"),
                  {kPlan}),
             QStringList{QStringLiteral("00:00:00|23:59:59|-1|1|1|0|0")});
    // The trailing 0 is the default flag. 标准 is not the default because 散客 was created first.
    QCOMPARE(keyRows(db, kPlan, kPool, QStringLiteral("租赁类商品"), kGold),
             QStringList{QStringLiteral("00:00:00|23:59:59|-1|1|1|1|0|0|0")});
    // Gives eight fee modes: two items per class, for two classes, for 金卡 and 非会员. Table fees
    // start with Fee_unit 60 and package fees with 1.
    QCOMPARE(feeModeRows(db, kPlan),
             (QStringList{QStringLiteral("中式八球包场费|金卡|0|0|0|0|0|1"), QStringLiteral("中式八球包场费|非会员|0|0|0|0|0|1"),
                          QStringLiteral("中式八球台费|金卡|0|0|0|0|0|60"), QStringLiteral("中式八球台费|非会员|0|0|0|0|0|60"),
                          QStringLiteral("斯诺克包场费|金卡|0|0|0|0|0|1"), QStringLiteral("斯诺克包场费|非会员|0|0|0|0|0|1"),
                          QStringLiteral("斯诺克台费|金卡|0|0|0|0|0|60"), QStringLiteral("斯诺克台费|非会员|0|0|0|0|0|60")}));
    // The first plan became the default; the second did not.
    QCOMPARE(chargePlans(db).size(), size_t(2));
    QCOMPARE(planIsDefault(db, QStringLiteral("散客")), true);
    QCOMPARE(planIsDefault(db, kPlan), false);
    // After the plans are created, the SysSetStemp row with stemp 10 reads isover 1.
    QCOMPARE(count(db, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 10")), 1);

    // Overwriting asks first, then replaces the rows (no duplicates).
    const VenueOutcome ask = createChargePlan(db, clock_, r);
    QCOMPARE(ask.message, QStringLiteral("优惠方案:标准已经存在，是否要覆盖已有的优惠方案？"));
    r.confirmed = true;
    QVERIFY(createChargePlan(db, clock_, r).ok());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1"), {kPlan}), 20);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {kPlan}), 8);
    QCOMPARE(rows(db, QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '%优惠方案%' ORDER BY log_id")),
             (QStringList{QStringLiteral("添加优惠方案 散客"), QStringLiteral("添加优惠方案 标准"),
                          QStringLiteral("删除优惠方案 标准"), QStringLiteral("添加优惠方案 标准")}));

    // The tree of the plan window.
    const PlanTree tree = planTree(db, kPlan);
    QCOMPARE(int(tree.classes.size()), 2);
    const PlanClassNode &pool = tree.classes[0];
    QCOMPARE(pool.tableClass, kPool);
    QStringList level2;
    for (const PlanItemNode &n : pool.items)
        level2 << n.name + (n.isClass ? QStringLiteral("(类)") : QString());
    QCOMPARE(level2, (QStringList{QStringLiteral("中式八球包场费"), QStringLiteral("中式八球台费"),
                                  QStringLiteral("消费类商品(类)"), QStringLiteral("服务类商品(类)"),
                                  QStringLiteral("租赁类商品(类)")}));
    // The member caption carries the member's rate for that node: 0.9 for 消费类商品, taken from
    // ConsumerDiscount, and 1 for the table fee, which has no discount.
    QCOMPARE(pool.items[2].members.at(0).caption, QStringLiteral("金卡 折扣率：【0.9】"));
    QCOMPARE(pool.items[1].members.at(0).caption, QStringLiteral("金卡 折扣率：【1】"));
}

void TestChargePlans::ruleEditorSaveThreeWindows()
{
    Hall h(currentDialect());
    Db &db = h.db();
    const RuleKey key{kPlan, kSnooker, kSnookerFee, kNone, false};
    // The key created by createChargePlan opens with one window in discount mode. The first panel
    // is restricted to price mode and the timing panel is enabled with a 60-minute unit.
    const RuleEditorData data = openRuleEditor(db, key, RuleLevel::Item);
    QVERIFY(data.outcome.ok());
    QCOMPARE(int(data.windows.size()), 1);
    QVERIFY(data.isDiscount);
    QVERIFY(data.firstPanelPriceOnly);
    QVERIFY(data.timingEnabled);
    QCOMPARE(data.timing.feeUnit, 60);

    // The editor: the first panel in price mode, two slider moves make three windows.
    WindowPanelModel m;
    m.load(data.windows, data.isDiscount, data.startingValue);
    m.setMode(0, false);
    m.setCurrentMode(false);
    m.moveSlider(0, 20);
    m.sliderReleased(0);
    m.moveSlider(1, 36);
    m.sliderReleased(1);
    const double prices[3] = {30, 60, 90};
    for (int i = 0; i < 3; ++i) {
        // Only day 0 and day 7 are typed, yet the saved W7 value equals W1. Editing day 0
        // therefore sets all seven weekdays, and day 7 carries the holiday price.
        m.editDayValue(i, 0, prices[i]);
        m.editDayValue(i, 7, prices[i] + 10);
    }
    m.setPackage(2, 600, 500);

    RuleSaveRequest r;
    r.key = key;
    r.level = RuleLevel::Item;
    r.windows = m.windowsToSave();
    r.timing = halfHours();
    r.operatorName = kOp;
    QCOMPARE(r.windows, threeWindows());
    // The key already holds the row written at plan creation, so the first save only asks. The
    // second save, with confirmed set, writes.
    QCOMPARE(saveChargeRules(db, clock_, r).message,
             QStringLiteral("优惠方案:标准中针对于：斯诺克下的：斯诺克台费的方案已经存在，是否要覆盖？"));
    r.confirmed = true;
    QCOMPARE(saveChargeRules(db, clock_, r).message, QStringLiteral("保存成功！"));

    // The rows are now in price mode (0). The default flag 1 comes from 标准, the only plan here and
    // so the default one.
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kNone),
             (QStringList{QStringLiteral("00:00:00|10:00:00|0|30|30|40|0|0|1"),
                          QStringLiteral("10:00:00|18:00:00|0|60|60|70|0|0|1"),
                          QStringLiteral("18:00:00|23:59:59|0|90|90|100|600|500|1")}));
    // The item's base price becomes the first window's Monday price, 30. Every plan prices the
    // item from this value.
    QCOMPARE(rows(db, QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {kSnookerFee}),
             QStringList{QStringLiteral("30")});
    QCOMPARE(rows(db, QStringLiteral("SELECT MinPay, AutoChangeMinutes, BCFee, MaxMinutes, Fee_unit FROM "
                                     "ConsumerFeeModeSet WHERE CM_ClassName = :v1 AND CM_Name = :v2 ORDER BY MC_Name"),
                  {kPlan, kSnookerFee}),
             (QStringList{QStringLiteral("0|0|0|0|60"), QStringLiteral("0|0|10|5|30")})); // 金卡 untouched, 非会员 new
    // Saving at item level for non-members leaves 金卡's single created row as it was.
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kGold).size(), 1);
    // The log entry names the key as plan\class\item, joined by backslashes.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("设定收费细则 标准\\斯诺克\\斯诺克台费")}),
             1);

    // Opened again, the editor shows what was saved.
    const RuleEditorData again = openRuleEditor(db, key, RuleLevel::Item);
    QCOMPARE(again.windows, threeWindows());
    QVERIFY(!again.isDiscount);
    QCOMPARE(again.timing, halfHours());

    // A member class's rule: an end of 00:00:00 is stored as 23:59:59; the timing row is the
    // member's own; the base price stays.
    RuleSaveRequest member = r;
    member.key.memberClass = kGold;
    member.level = RuleLevel::MemberClass;
    member.windows = {window(QStringLiteral("00:00:00"), QStringLiteral("18:00:00"), true, 0.8, 0.7),
                      window(QStringLiteral("18:00:00"), QStringLiteral("00:00:00"), true, 0.9, 0.7)};
    member.timing = FeeModeTiming{};
    QCOMPARE(saveChargeRules(db, clock_, member).message, QStringLiteral("保存成功！"));
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kGold),
             (QStringList{QStringLiteral("00:00:00|18:00:00|-1|0.8|0.8|0.7|0|0|1"),
                          QStringLiteral("18:00:00|23:59:59|-1|0.9|0.9|0.7|0|0|1")}));
    QCOMPARE(rows(db, QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {kSnookerFee}),
             QStringList{QStringLiteral("30")});
    // With confirmation cleared, the now-existing member rules trigger the overwrite question. The
    // question names the member by its caption.
    member.confirmed = false;
    QCOMPARE(saveChargeRules(db, clock_, member).message,
             QStringLiteral("优惠方案:标准中针对于：斯诺克下的：金卡 折扣率：【1】的方案已经存在，是否要覆盖？"));

    // A consumption class at level 2 keeps its discount mode and has no timing panel.
    const RuleEditorData goods =
        openRuleEditor(db, RuleKey{kPlan, kSnooker, QStringLiteral("消费类商品"), kNone, true}, RuleLevel::Item);
    QVERIFY(!goods.firstPanelPriceOnly);
    QVERIFY(!goods.timingEnabled);
    QCOMPARE(goods.startingValue, 0.9);
}

// Level 2 of an item shows the price the item charges today in price mode (a discount row
// as rate x CM_Fee) and saving it unchanged leaves CM_Fee, which every plan prices with, alone.
void TestChargePlans::itemLevelShowsAndKeepsTheItemPrice_data()
{
    QTest::addColumn<double>("storedRate"); // of the non-member discount row; 0: as created
    QTest::addColumn<double>("typed");      // the Monday price typed; 0: left as shown
    QTest::addColumn<bool>("feeChanges");

    QTest::newRow("as created, saved unchanged") << 0.0 << 0.0 << false;
    QTest::newRow("discount 0.8, saved unchanged") << 0.8 << 0.0 << false;
    QTest::newRow("a new price typed") << 0.0 << 45.0 << true;
}

// The expected shown price is derived from the item's current CM_Fee. For example, with a rate of
// 0.8 the first panel must show 0.8×CM_Fee, and after an unchanged save the reopened editor shows
// the same figure.
void TestChargePlans::itemLevelShowsAndKeepsTheItemPrice()
{
    QFETCH(double, storedRate);
    QFETCH(double, typed);
    QFETCH(bool, feeChanges);

    Hall h(currentDialect());
    Db &db = h.db();
    const double fee =
        db.scalar(QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {kSnookerFee}).toDouble();
    // A base fee above 1 keeps the discount case different from the plain fee, so the comparison
    // can tell a rate from a price.
    QVERIFY(fee > 1);
    // Puts the non-member table-fee row into discount mode at the given rate for W1, W7 and W8,
    // the columns the editor reads back here.
    if (storedRate != 0)
        db.execute(QStringLiteral("UPDATE DisCountStyle SET DS_IsDisCount = -1, DS_W1_DisCountValue = :v1, "
                                  "DS_W7_DisCountValue = :v1, DS_W8_DisCountValue = :v1 WHERE DS_Name = :v2 AND "
                                  "CM_Name = :v3 AND MC_MemberClass = :v4"),
                   {storedRate, kPlan, kSnookerFee, kNone});
    const double shown = storedRate != 0 ? storedRate * fee : fee;

    const RuleKey key{kPlan, kSnooker, kSnookerFee, kNone, false};
    const RuleEditorData data = openRuleEditor(db, key, RuleLevel::Item);
    QVERIFY(data.outcome.ok());
    QVERIFY(!data.windows.empty());
    QVERIFY(!data.windows.front().isDiscount);
    QCOMPARE(data.windows.front().values[0], shown);

    WindowPanelModel m;
    m.load(data.windows, data.isDiscount, data.startingValue);
    m.setMode(0, false);
    // A typed Monday price of 45 is expected to replace CM_Fee. Leaving the shown value must keep
    // CM_Fee as it was.
    if (typed != 0)
        m.editDayValue(0, 0, typed);
    RuleSaveRequest r;
    r.key = key;
    r.level = RuleLevel::Item;
    r.windows = m.windowsToSave();
    r.timing = data.timing;
    r.operatorName = kOp;
    r.confirmed = true;
    QCOMPARE(saveChargeRules(db, clock_, r).message, QStringLiteral("保存成功！"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {kSnookerFee}).toDouble(),
             feeChanges ? typed : fee);
    const RuleEditorData again = openRuleEditor(db, key, RuleLevel::Item);
    QCOMPARE(again.windows.front().values[0], typed != 0 ? typed : shown);
}

// Each row saves a single 金卡 window with one defect. The message column is the exact refusal
// expected. Fee unit 1 and rate 0.8 are valid values, so each row fails for its own reason only.
void TestChargePlans::ruleSaveRefusalsKeepTheRules_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("discount");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("feeUnit");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero-length window") << "10:00:00" << "10:00:00" << true << 0.8 << 1
                                        << "时段10:00:00至10:00:00的结束时间必须晚于开始时间，请重新设置！";
    QTest::newRow("zero-length at midnight") << "00:00:00" << "00:00:00" << true << 0.8 << 1
                                             << "时段00:00:00至00:00:00的结束时间必须晚于开始时间，请重新设置！";
    QTest::newRow("window ending before it starts") << "10:00:00" << "08:00:00" << true << 0.8 << 1
                                                    << "时段10:00:00至08:00:00的结束时间必须晚于开始时间，请重新设置！";
    QTest::newRow("discount above 1") << "00:00:00" << "23:59:59" << true << 8.0 << 1
                                      << "折扣率不能大于1，请重新输入！";
    QTest::newRow("fee unit 0") << "00:00:00" << "23:59:59" << true << 0.8 << 0 << "计时周期必须为1至1000分钟！";
    QTest::newRow("not a time") << "0:00" << "23:59:59" << true << 0.8 << 1 << "收费时段的时间格式不正确！";
}

// Both tables are snapshotted before the save and compared after it. Confirmed is set, so the
// message has to come from validation and not from the overwrite question, and a refused save must
// write nothing.
void TestChargePlans::ruleSaveRefusalsKeepTheRules()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, discount);
    QFETCH(double, value);
    QFETCH(int, feeUnit);
    QFETCH(QString, message);
    Hall h(currentDialect());
    const QStringList before = rows(h.db(), QStringLiteral("SELECT * FROM DisCountStyle ORDER BY TC_Name, CM_Name, "
                                                           "MC_MemberClass"));
    const QStringList feeModesBefore = feeModeRows(h.db(), kPlan);
    RuleSaveRequest r;
    r.key = RuleKey{kPlan, kSnooker, kSnookerFee, kGold, false};
    r.level = RuleLevel::MemberClass;
    r.windows = {window(start, end, discount, value, value)};
    r.timing.feeUnit = feeUnit;
    r.confirmed = true;
    QCOMPARE(saveChargeRules(h.db(), clock_, r).message, message);
    QCOMPARE(rows(h.db(), QStringLiteral("SELECT * FROM DisCountStyle ORDER BY TC_Name, CM_Name, MC_MemberClass")),
             before);
    QCOMPARE(feeModeRows(h.db(), kPlan), feeModesBefore);
}

void TestChargePlans::wholePlanLevelsOnlyBeforeCreation()
{
    Hall h(currentDialect());
    Db &db = h.db();
    const QString locked = QStringLiteral("要修改请点击第三级(修改非会员收费方案)或第四级(修改会员收费方案)！");
    // For a plan that already has rows, both the whole-plan level and the class level answer with
    // the locked message.
    QCOMPARE(openRuleEditor(db, RuleKey{kPlan, {}, {}, kNone, false}, RuleLevel::Plan).outcome.message, locked);
    QCOMPARE(openRuleEditor(db, RuleKey{kPlan, kPool, {}, kNone, false}, RuleLevel::TableClass).outcome.message, locked);

    // A plan without rules: the whole-plan level writes every node, no timing rows.
    const QString night = QStringLiteral("夜场");
    // A plan name with no rows yet can be opened and saved at plan level. The save writes 40 rows:
    // 10 nodes, times two member classes, times two windows.
    QVERIFY(openRuleEditor(db, RuleKey{night, {}, {}, kNone, false}, RuleLevel::Plan).outcome.ok());
    RuleSaveRequest r;
    r.key = RuleKey{night, {}, {}, kNone, false};
    r.level = RuleLevel::Plan;
    r.windows = {window(QStringLiteral("00:00:00"), QStringLiteral("12:00:00"), true, 1, 1),
                 window(QStringLiteral("12:00:00"), QStringLiteral("23:59:59"), true, 0.5, 0.5)};
    QCOMPARE(saveChargeRules(db, clock_, r).message, QStringLiteral("保存成功！"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1"), {night}), 40);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {night}), 0);
    // Gives two rows, one per window, for a consumption class under 金卡. This shows the plan-level
    // windows reached the member nodes.
    QCOMPARE(keyRows(db, night, kPool, QStringLiteral("服务类商品"), kGold).size(), 2);
    // Once the save has created the plan, the same plan-level save is refused with the locked
    // message.
    QCOMPARE(saveChargeRules(db, clock_, r).message, locked);
}

void TestChargePlans::newKeyTakesThePlansDefaultFlag()
{
    Hall h(currentDialect());
    Db &db = h.db();
    CreatePlanRequest other{kOtherPlan, false, kOp};
    QVERIFY(createChargePlan(db, clock_, other).ok());
    // 金卡's rows are deleted first so each save creates a new key. The new row then takes its
    // plan's default flag: 1 under the default 标准 and 0 under 会员日.
    for (const QString &plan : {kPlan, kOtherPlan}) {
        db.execute(QStringLiteral("DELETE FROM DisCountStyle WHERE DS_Name = :v1 AND MC_MemberClass = :v2"),
                   {plan, kGold});
        RuleSaveRequest r;
        r.key = RuleKey{plan, kSnooker, kSnookerFee, kGold, false};
        r.level = RuleLevel::MemberClass;
        r.windows = {window(QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), true, 0.8, 0.8)};
        QVERIFY(saveChargeRules(db, clock_, r).ok());
    }
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kGold),
             QStringList{QStringLiteral("00:00:00|23:59:59|-1|0.8|0.8|0.8|0|0|1")});
    QCOMPARE(keyRows(db, kOtherPlan, kSnooker, kSnookerFee, kGold),
             QStringList{QStringLiteral("00:00:00|23:59:59|-1|0.8|0.8|0.8|0|0|0")});
}

void TestChargePlans::inherit()
{
    Hall h(currentDialect());
    Db &db = h.db();
    RuleSaveRequest r;
    r.key = RuleKey{kPlan, kSnooker, kSnookerFee, kNone, false};
    r.level = RuleLevel::Item;
    r.windows = threeWindows();
    r.timing = halfHours();
    r.confirmed = true;
    QVERIFY(saveChargeRules(db, clock_, r).ok());

    // The first call only asks for confirmation. The confirmed call copies the item's non-member
    // windows to 金卡, together with the timing row, so both fee-mode rows read 0|0|10|5|30.
    InheritRequest in{kPlan, kSnooker, kSnookerFee, kGold, false, kOp};
    QCOMPARE(inheritChargeRules(db, clock_, in).message,
             QStringLiteral("\"金卡\" 是否要继承 \"斯诺克台费\" 的收费细则？"));
    in.confirmed = true;
    QCOMPARE(inheritChargeRules(db, clock_, in).message,
             QStringLiteral("\"金卡\" 已成功继承 \"斯诺克台费\" 的收费细则！"));
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kGold), keyRows(db, kPlan, kSnooker, kSnookerFee, kNone));
    QCOMPARE(rows(db, QStringLiteral("SELECT MinPay, AutoChangeMinutes, BCFee, MaxMinutes, Fee_unit FROM "
                                     "ConsumerFeeModeSet WHERE CM_ClassName = :v1 AND CM_Name = :v2"),
                  {kPlan, kSnookerFee}),
             (QStringList{QStringLiteral("0|0|10|5|30"), QStringLiteral("0|0|10|5|30")}));
    // The pool class's rows of the same plan are untouched.
    QCOMPARE(keyRows(db, kPlan, kPool, kPoolFee, kGold).size(), 1);
    // An inherit request whose member is 无 with the class flag set is refused.
    InheritRequest none{kPlan, kSnooker, kSnookerFee, kNone, true, kOp};
    QVERIFY(!inheritChargeRules(db, clock_, none).ok());
}

void TestChargePlans::cloneChecksAndMapping()
{
    Hall h(currentDialect());
    Db &db = h.db();
    CreatePlanRequest other{kOtherPlan, false, kOp};
    QVERIFY(createChargePlan(db, clock_, other).ok());
    RuleSaveRequest r;
    r.key = RuleKey{kPlan, kSnooker, kSnookerFee, kNone, false};
    r.level = RuleLevel::Item;
    r.windows = threeWindows();
    r.timing = halfHours();
    r.confirmed = true;
    QVERIFY(saveChargeRules(db, clock_, r).ok());

    CloneRequest c;
    c.operatorName = kOp;
    c.target.plan = kOtherPlan;
    // The checks run in this order: with no source, a request for both sides; with the source at
    // class level and the target at plan level, a level mismatch; once both name a class, the
    // confirmation question.
    QCOMPARE(cloneChargeRules(db, clock_, c).message, QStringLiteral("请设置克隆与被克隆对象信息！"));
    c.source = RulePath{kPlan, kSnooker, {}, {}};
    QCOMPARE(cloneChargeRules(db, clock_, c).message, QStringLiteral("克隆与被克隆级别不同，不能进行克隆！"));
    c.target.tableClass = kPool;
    QCOMPARE(cloneChargeRules(db, clock_, c).message,
             QStringLiteral("是否真要将\"标准-斯诺克\" 的收费细则克隆到 \"会员日-中式八球 ？"));

    // 会员日's own snooker rows are snapshotted to prove that the clone touches only the target
    // class.
    const QStringList untouched = rows(db, QStringLiteral("SELECT * FROM DisCountStyle WHERE DS_Name = :v1 AND "
                                                          "TC_Name = :v2 ORDER BY CM_Name, MC_MemberClass"),
                                       {kOtherPlan, kSnooker});
    // Twice: the second clone replaces what the first wrote.
    for (int round = 0; round < 2; ++round) {
        c.confirmed = true;
        QCOMPARE(cloneChargeRules(db, clock_, c).message,
                 QStringLiteral("已成功克隆 \"标准-斯诺克\" 的收费细则！"));
    }
    // The table fee's windows moved to the pool table fee (through the mode 计时收费), the
    // package item to the pool package item (包场收费); class rows keep their class names.
    QStringList expected;
    for (const QString &row : keyRows(db, kPlan, kSnooker, kSnookerFee, kNone))
        expected << row.left(row.size() - 1) + QLatin1Char('0'); // the target plan is not the default
    QCOMPARE(keyRows(db, kOtherPlan, kPool, kPoolFee, kNone), expected);
    QCOMPARE(rows(db, QStringLiteral("SELECT DISTINCT CM_Name FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 "
                                     "ORDER BY CM_Name"),
                  {kOtherPlan, kPool}),
             (QStringList{QStringLiteral("中式八球包场费"), QStringLiteral("中式八球台费"), QStringLiteral("服务类商品"),
                          QStringLiteral("消费类商品"), QStringLiteral("租赁类商品")}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2"),
                   {kOtherPlan, kPool}),
             count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2"),
                   {kPlan, kSnooker}));
    QCOMPARE(rows(db, QStringLiteral("SELECT * FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 "
                                     "ORDER BY CM_Name, MC_MemberClass"),
                  {kOtherPlan, kSnooker}),
             untouched);
    // The pool table fee's 非会员 timing is copied from the snooker fee (10, 5, 30). The 金卡 row keeps
    // its created 60-minute unit.
    QCOMPARE(rows(db, QStringLiteral("SELECT MC_Name, BCFee, MaxMinutes, Fee_unit FROM ConsumerFeeModeSet "
                                     "WHERE CM_ClassName = :v1 AND CM_Name = :v2 ORDER BY MC_Name"),
                  {kOtherPlan, kPoolFee}),
             (QStringList{QStringLiteral("金卡|0|0|60"), QStringLiteral("非会员|10|5|30")}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("克隆优惠方案 标准-斯诺克")}),
             2);

    // Member level: non-members' rules of the item onto 金卡, timing row included.
    CloneRequest member;
    member.source = RulePath{kPlan, kSnooker, kSnookerFee, kNone};
    member.target = RulePath{kPlan, kSnooker, kSnookerFee, kGold};
    member.confirmed = true;
    QVERIFY(cloneChargeRules(db, clock_, member).ok());
    QCOMPARE(keyRows(db, kPlan, kSnooker, kSnookerFee, kGold), keyRows(db, kPlan, kSnooker, kSnookerFee, kNone));
    QCOMPARE(rows(db, QStringLiteral("SELECT BCFee, MaxMinutes, Fee_unit FROM ConsumerFeeModeSet "
                                     "WHERE CM_ClassName = :v1 AND CM_Name = :v2 AND MC_Name = :v3"),
                  {kPlan, kSnookerFee, kGold}),
             QStringList{QStringLiteral("10|5|30")});

    // A clone onto itself loses nothing.
    const QStringList all = rows(db, QStringLiteral("SELECT * FROM DisCountStyle ORDER BY DS_Name, TC_Name, CM_Name, "
                                                    "MC_MemberClass, DS_StartTime"));
    // Cloning a whole plan onto itself must leave every DisCountStyle row byte-for-byte the same,
    // which the full ordered dump checks.
    CloneRequest self;
    self.source = RulePath{kPlan, {}, {}, {}};
    self.target = self.source;
    self.confirmed = true;
    QVERIFY(cloneChargeRules(db, clock_, self).ok());
    QCOMPARE(rows(db, QStringLiteral("SELECT * FROM DisCountStyle ORDER BY DS_Name, TC_Name, CM_Name, MC_MemberClass, "
                                     "DS_StartTime")),
             all);
}

void TestChargePlans::addClassAndDefaultAndDelete()
{
    Hall h(currentDialect());
    Db &db = h.db();
    TableRequest t;
    t.number = QStringLiteral("03");
    t.name = QStringLiteral("3号台");
    t.tableClass = QStringLiteral("花式九球");
    t.channel = 3;
    // The new table brings a third class that no plan covers yet, so it is the only class listed
    // as missing from 标准.
    QVERIFY(saveTable(db, clock_, t).ok());
    QCOMPARE(tableClassesNotInPlan(db, kPlan), QStringList{QStringLiteral("花式九球")});

    AddClassToPlanRequest add{kPlan, QString(), false, kOp};
    QCOMPARE(addTableClassToPlan(db, clock_, add).message, QStringLiteral("请选择要添加的桌台类别！"));
    add.tableClass = QStringLiteral("花式九球");
    // Adding the class writes its 10 rows (five nodes for two members) with the default flag 1,
    // because 标准 is the default. Its four fee modes raise the plan's total from 8 to 12.
    QCOMPARE(addTableClassToPlan(db, clock_, add).message, QStringLiteral("收费方案中新桌台添加成功！"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 AND "
                                      "DS_IsDefault = 1"),
                   {kPlan, add.tableClass}),
             10);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {kPlan}), 12);
    QVERIFY(tableClassesNotInPlan(db, kPlan).isEmpty());
    // Adding an existing class asks first. Confirming rebuilds it in place: 30 rows for three
    // classes, and still 12 fee modes.
    QCOMPARE(addTableClassToPlan(db, clock_, add).message,
             QStringLiteral("优惠方案标准中已经存在\"花式九球\" 的相关设置，是否要覆盖？"));
    add.confirmed = true;
    QVERIFY(addTableClassToPlan(db, clock_, add).ok());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE DS_Name = :v1"), {kPlan}), 30);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {kPlan}), 12);

    CreatePlanRequest other{kOtherPlan, false, kOp};
    QVERIFY(createChargePlan(db, clock_, other).ok());
    QCOMPARE(setDefaultChargePlan(db, clock_, kOtherPlan, kOp).message,
             QStringLiteral("会员日 已经被成功设置为默认收费方案！"));
    // MIN and MAX of the flag per plan prove that every row of 会员日 is now 1 and every row of 标准 is
    // now 0.
    QCOMPARE(rows(db, QStringLiteral("SELECT DS_Name, MIN(DS_IsDefault), MAX(DS_IsDefault) FROM DisCountStyle "
                                     "GROUP BY DS_Name ORDER BY DS_Name")),
             (QStringList{QStringLiteral("会员日|1|1"), QStringLiteral("标准|0|0")}));
    // Setting an unknown plan as default is refused, and 会员日 stays the default.
    QVERIFY(!setDefaultChargePlan(db, clock_, QStringLiteral("不存在"), kOp).ok());
    QVERIFY(planIsDefault(db, kOtherPlan));

    // Deletion asks first. The confirmed call removes the plan from the list and deletes its fee
    // modes.
    QCOMPARE(deleteChargePlan(db, clock_, kOtherPlan, kOp, false).message,
             QStringLiteral("您是否要删除会员日的基本信息？"));
    QVERIFY(deleteChargePlan(db, clock_, kOtherPlan, kOp, true).ok());
    QCOMPARE(chargePlanNames(db), QStringList{kPlan});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {kOtherPlan}),
             0);
}

// The hall configured through the services, priced by the fee engine on 2026-06-01 (a
// Monday) and 2026-05-01 (a holiday).
void TestChargePlans::configuredPlanPricesAsConfigured_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("fee");
    // 60 minutes at 60 per hour and 60 at 90 per hour.
    QTest::newRow("weekday over two windows") << kNone << "2026-06-01 17:00:00" << "2026-06-01 19:00:00" << 150.0;
    // The same 17:00 to 19:00 stay on the day registered as a holiday uses slot-7 values: 70 for
    // the first hour and 100 for the second, giving 170.
    QTest::newRow("holiday values") << kNone << "2026-05-01 17:00:00" << "2026-05-01 19:00:00" << 170.0;
    // Remainder 5 under the grace of 10: 60 minutes at the night price 30.
    QTest::newRow("rounded down to whole half hours") << kNone << "2026-06-01 08:00:00" << "2026-06-01 09:05:00"
                                                      << 30.0;
    // A 4-minute stay is under the 5 free minutes, so the fee is 0.
    QTest::newRow("under the free minutes") << kNone << "2026-06-01 08:00:00" << "2026-06-01 08:04:00" << 0.0;
    // 0.8 of the base price 30 per hour (the first window's Monday value) for 120 minutes.
    QTest::newRow("member discount on the base price") << kGold << "2026-06-01 17:00:00" << "2026-06-01 19:00:00"
                                                       << 48.0;
    // A stay of exactly 600 minutes starting at 18:00 reaches the evening window's package, so the
    // whole stay costs the package price of 500.
    QTest::newRow("package after 600 minutes") << kNone << "2026-06-01 18:00:00" << "2026-06-02 04:00:00" << 500.0;
}

// Each row builds a fresh hall and saves the non-member item rule and a 金卡 rule. It registers a
// holiday, loads the tariff, and prices one stretch with one table-fee line. The result must equal
// the row's fee.
void TestChargePlans::configuredPlanPricesAsConfigured()
{
    QFETCH(QString, member);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, fee);
    Hall h(currentDialect());
    Db &db = h.db();
    RuleSaveRequest r;
    r.key = RuleKey{kPlan, kSnooker, kSnookerFee, kNone, false};
    r.level = RuleLevel::Item;
    r.windows = threeWindows();
    r.timing = halfHours();
    r.confirmed = true;
    QVERIFY(saveChargeRules(db, clock_, r).ok());
    // The request is reused, so the 金卡 rule also carries the half-hour timing and the confirmed
    // flag. Only the key, level and windows change.
    r.key.memberClass = kGold;
    r.level = RuleLevel::MemberClass;
    r.windows = {window(QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), true, 0.8, 0.8)};
    QVERIFY(saveChargeRules(db, clock_, r).ok());
    HolidayRequest labourDay{QStringLiteral("劳动节"), 5, 1, QString(), kOp};
    QVERIFY(addHoliday(db, clock_, labourDay).ok());

    const auto tariff = loadTariff(db);
    // A tariff that reports problems fails the test, with every problem in the message, before any
    // pricing is attempted.
    QVERIFY2(tariff->problems().isEmpty(), qPrintable(tariff->problems().join(QLatin1Char('\n'))));
    PlayRecordInput play;
    PlayStretch stretch;
    stretch.start = *civilSeconds(from);
    stretch.end = *civilSeconds(to);
    play.stretches = {stretch};
    PlayLine line;
    line.id = 1;
    line.item = kSnookerFee;
    line.feeType = 2;
    line.bookedAt = stretch.start;
    play.lines = {line};
    PriceRequest request;
    request.className = kBaseFeeClass;
    request.plan = kPlan;
    request.tableClass = kSnooker;
    request.memberClass = member;
    // Pricing uses the stretch end as the current time, so the stay is priced as closed at its
    // end.
    request.now = stretch.end;
    const ClassFee out = priceClass(*tariff, play, request);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.total, fee);
}

QTEST_MAIN(TestChargePlans)
#include "test_chargeplans.moc"
