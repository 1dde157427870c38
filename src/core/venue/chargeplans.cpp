// Charge plans: tree, creation, default flag, deletion, adding a table class.
#include "venue/chargeplans.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "data/catalogue.h"
#include "venue/tableclasses.h"
#include "venue/tariffrevision.h"
#include "venue/venuecommon.h"

#include <algorithm>

namespace lanvira {
namespace {

using namespace venue;

// Runs the query and collects the first column of each row as text, in the order the query returns
// them; an empty list when no row matches.
QStringList column(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// Member classes in name order; classNode puts every one of them under each item and consumption
// class as level 3.
QStringList memberClassNames(Db &db)
{
    return column(db, QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY MC_MemberClass"));
}

// Builds level 1 for one table class. The distinct ConsumerStyle items of the class come first,
// then its consumption classes. Each node gets every member class in `members`, with that member
// class's rate and caption.
PlanClassNode classNode(Db &db, const QString &tableClass, const QStringList &members)
{
    PlanClassNode node;
    node.tableClass = tableClass;
    const QStringList items = column(
        db, QStringLiteral("SELECT DISTINCT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1 ORDER BY CM_Name"),
        {tableClass});
    // The LEFT JOIN keeps a consumption class that has no ConsumerClass row, which then sorts with
    // a NULL show index. A NULL TC_IsBaseFee counts as not base-fee, so only rows marked 1 are
    // left out.
    const QStringList classes =
        column(db,
               QStringLiteral("SELECT i.CM_ClassName FROM TableClassConsumerInf i LEFT JOIN ConsumerClass c "
                              "ON c.cm_ClassName = i.CM_ClassName WHERE i.TC_Name = :v1 "
                              "AND (i.TC_IsBaseFee <> 1 OR i.TC_IsBaseFee IS NULL) "
                              "ORDER BY c.CM_showindex, i.CM_ClassName"),
               {tableClass});
    auto add = [&](const QString &name, bool isClass) {
        PlanItemNode item{name, isClass, {}};
        for (const QString &m : members) {
            // For an item, memberClassRate returns 1 without querying; only consumption classes
            // read ConsumerDiscount.
            const double rate = memberClassRate(db, m, name, isClass);
            item.members.push_back({m, rate, memberNodeCaption(m, rate)});
        }
        node.items.push_back(item);
    };
    for (const QString &i : items)
        add(i, false);
    // A consumption class named like an item already added is skipped, so each name appears once
    // and the item wins. For example, item "台费" and class "台费" give a single node with isClass
    // false.
    for (const QString &c : classes) {
        if (std::none_of(node.items.begin(), node.items.end(), [&](const PlanItemNode &n) { return n.name == c; }))
            add(c, true);
    }
    return node;
}

// The member class list is read once and shared by every table class node of the tree.
PlanTree treeOf(Db &db, const QString &plan, const QStringList &tableClasses)
{
    PlanTree tree;
    tree.plan = plan;
    const QStringList members = memberClassNames(db);
    for (const QString &tc : tableClasses)
        tree.classes.push_back(classNode(db, tc, members));
    return tree;
}

// A plan exists only through its DisCountStyle rows; there is no separate plan table, so a name
// without rule rows counts as no plan.
bool planHasRows(Db &db, const QString &plan)
{
    return exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1"), {plan});
}

// Fee-mode rows are keyed by the plan name in their CM_ClassName column. Deleting a plan therefore
// clears both its rule rows and the fee-mode rows of all its items.
void deletePlanRows(Db &db, const QString &plan)
{
    db.execute(QStringLiteral("DELETE FROM DisCountStyle WHERE DS_Name = :v1"), {plan});
    db.execute(QStringLiteral("DELETE FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1"), {plan});
}

// A new plan's window: the whole day at discount 1 (the list price).
RuleWindow wholeDayAtListPrice()
{
    // insertWindowRow binds 19 placeholders, eight fixed fields plus the three after the values,
    // so `values` must hold exactly eight entries; fill(1) sets each to the list price.
    RuleWindow w;
    w.start = QStringLiteral("00:00:00");
    w.end = QStringLiteral("23:59:59");
    w.isDiscount = true;
    w.values.fill(1);
    return w;
}

} // namespace

// The rate is formatted by dayValueText and placed between 【】 after the member class and a space.
QString memberNodeCaption(const QString &memberClass, double rate)
{
    return memberClass + QStringLiteral(" ") + QStringLiteral("折扣率：【") + dayValueText(rate) +
           QStringLiteral("】");
}

double memberClassRate(Db &db, const QString &memberClass, const QString &itemOrClass, bool isClass)
{
    if (!isClass)
        return 1;
    // A missing ConsumerDiscount row gives an invalid QVariant, and a stored NULL gives a null
    // one; both mean 1.0.
    const QVariant rate =
        db.scalar(QStringLiteral("SELECT Card_Discount FROM ConsumerDiscount WHERE Mc_Name = :v1 AND ConsumerClass = :v2"),
                  {memberClass, itemOrClass});
    return rate.isValid() && !rate.isNull() ? rate.toDouble() : 1.0;
}

PlanTree planTree(Db &db, const QString &plan)
{
    // A plan without rows (new or unknown name) gets the tree of every configured table class. A
    // stored plan shows only the table classes it has rules for, in name order.
    if (!planHasRows(db, plan))
        return venue::configuredTree(db, plan);
    return treeOf(db, plan,
                  column(db,
                         QStringLiteral("SELECT TC_Name FROM TableClass c WHERE EXISTS (SELECT 1 FROM DisCountStyle d "
                                        "WHERE d.DS_Name = :v1 AND d.TC_Name = c.TC_Name) ORDER BY TC_Name"),
                         {plan}));
}

std::vector<ChargePlanRow> chargePlans(Db &db)
{
    std::vector<ChargePlanRow> out;
    // A plan counts as default when any of its rows has DS_IsDefault 1, since MAX is taken over
    // all of its rows.
    Query q = db.exec(QStringLiteral("SELECT DS_Name, MAX(DS_IsDefault) FROM DisCountStyle GROUP BY DS_Name "
                                     "ORDER BY DS_Name"));
    while (q.next())
        out.push_back({q.text(0), q.integer(1) == 1});
    return out;
}

QStringList chargePlanNames(Db &db)
{
    return column(db, QStringLiteral("SELECT DISTINCT DS_Name FROM DisCountStyle ORDER BY DS_Name"));
}

bool planIsDefault(Db &db, const QString &plan)
{
    return exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1 AND DS_IsDefault = 1"), {plan});
}

QString feeModeMemberClass(const QString &memberClass)
{
    // An empty member class and kNoMemberClass both map to kNonMemberFeeMode; any other name is
    // stored as it is.
    return memberClass.isEmpty() || memberClass == kNoMemberClass ? kNonMemberFeeMode : memberClass;
}

namespace venue {

PlanTree configuredTree(Db &db, const QString &plan)
{
    return treeOf(db, plan, tableClassNames(db));
}

bool isConsumerItem(Db &db, const QString &name)
{
    return exists(db, QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1"), {name});
}

void insertWindowRow(Db &db, const QString &plan, const QString &tableClass, const QString &itemOrClass,
                     const QString &memberClass, bool isClass, const RuleWindow &w, bool isDefault)
{
    // The bound order must follow the column list: the eight fixed fields, the window values, then
    // minimum minutes, minimum pay and the default flag as 1 or 0.
    QVariantList values{plan, tableClass, itemOrClass, memberClass, isClass, w.isDiscount, w.start, w.end};
    for (double v : w.values)
        values << v;
    values << w.packageMinutes << w.packagePrice << (isDefault ? 1 : 0);
    db.execute(QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_ISClass, "
                              "DS_IsDisCount, DS_StartTime, DS_EndTime, DS_W1_DisCountValue, DS_W2_DisCountValue, "
                              "DS_W3_DisCountValue, DS_W4_DisCountValue, DS_W5_DisCountValue, DS_W6_DisCountValue, "
                              "DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
                              ":v15, :v16, :v17, :v18, :v19)"),
               values);
}

void replaceFeeMode(Db &db, const QString &plan, const QString &item, const QString &feeModeClass,
                    const FeeModeTiming &t)
{
    // Delete-then-insert leaves this path one row per (plan, item, fee-mode class). CFM_Type is
    // always written as 0. graceMinutes goes to BCFee and freeMinutes to MaxMinutes.
    db.execute(QStringLiteral("DELETE FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1 AND CM_Name = :v2 "
                              "AND MC_Name = :v3"),
               {plan, item, feeModeClass});
    db.execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name, MinPay, "
                              "AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, 0, :v8)"),
               {plan, item, feeModeClass, t.minPay, t.autoChangeMinutes, t.graceMinutes, t.freeMinutes, t.feeUnit});
}

void insertStartingRules(Db &db, const QString &plan, const PlanClassNode &node, bool isDefault)
{
    const RuleWindow window = wholeDayAtListPrice();
    for (const PlanItemNode &item : node.items) {
        // Rule rows name non-members by kNoMemberClass, while the fee-mode rows below use
        // kNonMemberFeeMode for the same people.
        insertWindowRow(db, plan, node.tableClass, item.name, kNoMemberClass, item.isClass, window, isDefault);
        for (const PlanMemberNode &m : item.members)
            insertWindowRow(db, plan, node.tableClass, item.name, m.memberClass, item.isClass, window, isDefault);
        // Only items get fee-mode rows. A consumption class, or an item name missing from
        // Consumer, gets rule rows alone.
        if (item.isClass)
            continue;
        // The item's own free minutes and fee unit seed its timing rules.
        Query q = db.exec(QStringLiteral("SELECT CM_MinStart, Fee_unit FROM Consumer WHERE CM_Name = :v1"),
                          {item.name});
        if (!q.next())
            continue;
        FeeModeTiming timing;
        timing.freeMinutes = q.integer(0);
        // A stored fee unit of 0 or less becomes 1, so a billing period is never shorter than one
        // minute.
        timing.feeUnit = std::max(1, q.integer(1));
        replaceFeeMode(db, plan, item.name, kNonMemberFeeMode, timing);
        for (const PlanMemberNode &m : item.members)
            replaceFeeMode(db, plan, item.name, m.memberClass, timing);
    }
}

} // namespace venue

VenueOutcome createChargePlan(Db &db, const Clock &clock, const CreatePlanRequest &r)
{
    const QString name = r.name.trimmed();
    // A blank or all-space name is refused before anything is read; the trimmed name is used from
    // here on.
    if (name.isEmpty())
        return refused(QStringLiteral("请输入方案名称！"), QStringLiteral("name"));
    const PlanTree tree = venue::configuredTree(db, name);
    if (tree.classes.empty())
        return refused(QStringLiteral("没有设置桌台类别，请先设置桌台类别！"));
    for (const PlanClassNode &c : tree.classes) {
        // Each table class needs at least one item node. A class with only consumption classes, or
        // with nothing, refuses the whole plan.
        if (std::none_of(c.items.begin(), c.items.end(), [](const PlanItemNode &i) { return !i.isClass; }))
            return refused(QStringLiteral("桌台类别") + c.tableClass +
                           QStringLiteral("下没有设置消费方案，请通过“消费方案设置”菜单设置！"));
    }
    const bool replacing = planHasRows(db, name);
    // Overwriting returns a question first. The caller repeats the request with `confirmed` set to
    // actually replace the plan.
    if (replacing && !r.confirmed)
        return question(QStringLiteral("优惠方案:") + name + QStringLiteral("已经存在，是否要覆盖已有的优惠方案？"));

    Transaction tx(db);
    if (replacing) {
        deletePlanRows(db, name);
        writeSysLog(db, clock, r.operatorName, QStringLiteral("删除优惠方案 ") + name);
    }
    for (const PlanClassNode &c : tree.classes)
        venue::insertStartingRules(db, name, c, false);
    markSetupStepDone(db, setupstep::ChargePlans);
    // When no row anywhere is default, this plan becomes default. That includes replacing the
    // default plan itself, whose flagged rows were just deleted, so it gets the flag back.
    if (!exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_IsDefault = 1"), {}))
        db.execute(QStringLiteral("UPDATE DisCountStyle SET DS_IsDefault = 1 WHERE DS_Name = :v1"), {name});
    writeSysLog(db, clock, r.operatorName, QStringLiteral("添加优惠方案 ") + name);
    // Each plan change in this file raises the tariff revision inside the same transaction, before
    // commit.
    raiseTariffRevision(db);
    tx.commit();
    return done(QString());
}

VenueOutcome setDefaultChargePlan(Db &db, const Clock &clock, const QString &plan, const QString &operatorName)
{
    if (!planHasRows(db, plan))
        return refused(QStringLiteral("此收费方案还没有生成，不能设置为默认方案！"));
    Transaction tx(db);
    // Every flag is cleared and then all of this plan's rows are set, so afterwards exactly this
    // plan is default.
    db.execute(QStringLiteral("UPDATE DisCountStyle SET DS_IsDefault = 0 WHERE DS_IsDefault <> 0"));
    db.execute(QStringLiteral("UPDATE DisCountStyle SET DS_IsDefault = 1 WHERE DS_Name = :v1"), {plan});
    writeSysLog(db, clock, operatorName, QStringLiteral("设置默认收费方案 ") + plan);
    raiseTariffRevision(db);
    tx.commit();
    return done(plan + QStringLiteral(" 已经被成功设置为默认收费方案！"));
}

VenueOutcome deleteChargePlan(Db &db, const Clock &clock, const QString &plan, const QString &operatorName,
                              bool confirmed)
{
    // Confirmation is the only precondition. The rule and fee-mode rows go whatever the plan's
    // default flag, and nothing checks that the plan has rows.
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + plan + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    deletePlanRows(db, plan);
    writeSysLog(db, clock, operatorName, QStringLiteral("删除优惠方案 ") + plan);
    raiseTariffRevision(db);
    tx.commit();
    return done(QString());
}

QStringList tableClassesNotInPlan(Db &db, const QString &plan)
{
    // The complement of planTree's class query for a stored plan: table classes with no
    // DisCountStyle row under this plan name.
    return column(db,
                  QStringLiteral("SELECT TC_Name FROM TableClass c WHERE NOT EXISTS (SELECT 1 FROM DisCountStyle d "
                                 "WHERE d.DS_Name = :v1 AND d.TC_Name = c.TC_Name) ORDER BY TC_Name"),
                  {plan});
}

VenueOutcome addTableClassToPlan(Db &db, const Clock &clock, const AddClassToPlanRequest &r)
{
    if (r.tableClass.isEmpty())
        return refused(QStringLiteral("请选择要添加的桌台类别！"));
    if (r.plan.trimmed().isEmpty())
        return refused(QStringLiteral("请输入方案名称！"));
    // The plan itself is not checked to exist; a new name simply gets rows for this one class,
    // with the default flag off.
    const bool replacing =
        exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2"),
               {r.plan, r.tableClass});
    if (replacing && !r.confirmed)
        return question(QStringLiteral("优惠方案") + r.plan + QStringLiteral("中已经存在") + quoted(r.tableClass) +
                        QStringLiteral(" 的相关设置，是否要覆盖？"));
    // The node is built from the current configuration before the transaction. Any earlier rules
    // of the class are discarded rather than merged.
    const PlanClassNode node = classNode(db, r.tableClass, memberClassNames(db));

    Transaction tx(db);
    // The default flag is read before the delete. If the plan held rows only for this class,
    // deleting first would lose the flag.
    const bool isDefault = planIsDefault(db, r.plan);
    // Only the class's rule rows are deleted here; the fee-mode rows of its items are replaced one
    // by one inside insertStartingRules.
    db.execute(QStringLiteral("DELETE FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2"),
               {r.plan, r.tableClass});
    venue::insertStartingRules(db, r.plan, node, isDefault);
    writeSysLog(db, clock, r.operatorName,
                QStringLiteral("修改优惠方案 ") + r.plan + QStringLiteral(" 添加桌台类别 ") + r.tableClass);
    raiseTariffRevision(db);
    tx.commit();
    return done(QStringLiteral("收费方案中新桌台添加成功！"));
}

} // namespace lanvira
