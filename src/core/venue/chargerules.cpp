// The rules of one key of a charge plan: editor load and save, inheriting, cloning.
#include "venue/chargerules.h"

#include "billing/feeclasses.h"
#include "billing/tariff.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "data/db.h"
#include "venue/tariffrevision.h"
#include "venue/venuecommon.h"

#include <cmath>

namespace lanvira {
namespace {

using namespace venue;

const QString kLevelsLocked = QStringLiteral("要修改请点击第三级(修改非会员收费方案)或第四级(修改会员收费方案)！");
const QString kSaved = QStringLiteral("保存成功！");
// Together with kLastSecond this lets checkWindows accept a window that ends at midnight: an end
// of 0 or 86399 is compared as 86400, so it falls after any start in the day.
constexpr int kDaySeconds = 86400;
constexpr int kLastSecond = 86399;
// This is the upper bound for every timing field in checkTiming; the lower bound is 1 for the fee
// unit and 0 for the other fields.
constexpr int kTimingLimit = 1000;

// Column positions are fixed for readRules: 1-3 are the key, 4 is the class flag, 5 is the mode,
// 6-7 are the times, the day values start at 8, and the package minutes and price are read from 16
// and 17.
const QString kRuleColumns = QStringLiteral(
    "SELECT DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_ISClass, DS_IsDisCount, DS_StartTime, DS_EndTime, "
    "DS_W1_DisCountValue, DS_W2_DisCountValue, DS_W3_DisCountValue, DS_W4_DisCountValue, DS_W5_DisCountValue, "
    "DS_W6_DisCountValue, DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay FROM DisCountStyle ");

// A stored DisCountStyle row.
struct StoredRule {
    QString tableClass;
    QString item;
    QString memberClass;
    // DS_ISClass is nonzero when the row's CM_Name is a consumption class rather than a single
    // item.
    bool isClass = false;
    RuleWindow window;
};

// The rows under a path: plan, then class, item and member class as far as the depth goes.
std::vector<StoredRule> readRules(Db &db, const RulePath &path, int depth)
{
    // The order matches RulePath, so depth selects a prefix. For example, depth 2 builds "WHERE
    // DS_Name = :v1 AND TC_Name = :v2" with the plan and table class as parameters.
    static const char *const kParts[] = {"DS_Name", "TC_Name", "CM_Name", "MC_MemberClass"};
    const QVariantList all{path.plan, path.tableClass, path.item, path.memberClass};
    QString where;
    QVariantList params;
    for (int i = 0; i < depth; ++i) {
        where += QStringLiteral("%1%2 = :v%3").arg(i ? QStringLiteral(" AND ") : QStringLiteral("WHERE "),
                                                    QLatin1String(kParts[i]))
                     .arg(i + 1);
        params << all[i];
    }
    // The ordering lists the rows of one key by start time, so front() is the earliest window
    // wherever a single key is read.
    Query q = db.exec(kRuleColumns + where + QStringLiteral(" ORDER BY TC_Name, CM_Name, MC_MemberClass, DS_StartTime"),
                      params);
    std::vector<StoredRule> out;
    while (q.next()) {
        StoredRule r;
        r.tableClass = q.text(1);
        r.item = q.text(2);
        r.memberClass = q.text(3);
        r.isClass = q.integer(4) != 0;
        r.window.isDiscount = q.integer(5) != 0;
        r.window.start = q.text(6);
        r.window.end = q.text(7);
        for (int d = 0; d < kDayValueCount; ++d)
            r.window.values[size_t(d)] = q.number(8 + d);
        // The package columns come after the day values, at the fixed positions 16 and 17.
        r.window.packageMinutes = q.number(16);
        r.window.packagePrice = q.number(17);
        out.push_back(r);
    }
    return out;
}

// The filter is the same prefix as in readRules. With depth 0 no WHERE is added and the statement
// covers the whole table, which is why cloneChargeRules refuses depth 0 before calling this.
void deleteRules(Db &db, const RulePath &path, int depth)
{
    static const char *const kParts[] = {"DS_Name", "TC_Name", "CM_Name", "MC_MemberClass"};
    const QVariantList all{path.plan, path.tableClass, path.item, path.memberClass};
    QString where;
    QVariantList params;
    for (int i = 0; i < depth; ++i) {
        where += QStringLiteral("%1%2 = :v%3").arg(i ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "),
                                                    QLatin1String(kParts[i]))
                     .arg(i + 1);
        params << all[i];
    }
    db.execute(QStringLiteral("DELETE FROM DisCountStyle") + where, params);
}

// The plan is matched against CM_ClassName, the item against CM_Name and the fee-mode member key
// against MC_Name. Only the first row is read, and the result is nullopt when no row exists.
std::optional<FeeModeTiming> readFeeMode(Db &db, const QString &plan, const QString &item, const QString &fmClass)
{
    Query q = db.exec(QStringLiteral("SELECT MinPay, MaxMinutes, Fee_unit, BCFee, AutoChangeMinutes "
                                     "FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1 AND CM_Name = :v2 "
                                     "AND MC_Name = :v3"),
                      {plan, item, fmClass});
    if (!q.next())
        return std::nullopt;
    FeeModeTiming t;
    t.minPay = q.number(0);
    t.freeMinutes = q.integer(1);
    t.feeUnit = q.integer(2);
    t.graceMinutes = q.integer(3);
    t.autoChangeMinutes = q.integer(4);
    return t;
}

QStringList column(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// Checks the windows and puts them in their stored form (an end of 00:00:00 is 23:59:59).
VenueOutcome checkWindows(std::vector<RuleWindow> &windows)
{
    if (windows.empty())
        return refused(QStringLiteral("请设置收费时段！"));
    for (RuleWindow &w : windows) {
        const int start = secondOfDayFromText(w.start);
        int end = secondOfDayFromText(w.end);
        // A negative result from secondOfDayFromText means the text could not be read as a time.
        if (start < 0 || end < 0)
            return refused(QStringLiteral("收费时段的时间格式不正确！"));
        // A window ending where it starts would be read as the whole day and charged twice;
        // that includes 00:00:00-00:00:00, before the end becomes 23:59:59.
        if (end == start)
            return refused(windowEndsTooEarlyMessage(w.start, w.end));
        // The typed end is kept so the refusal message shows what the user entered, not the
        // rewritten 23:59:59.
        const QString typedEnd = w.end;
        if (end == 0 || end == kLastSecond) {
            w.end = QStringLiteral("23:59:59");
            end = kDaySeconds;
        }
        if (end <= start)
            return refused(windowEndsTooEarlyMessage(w.start, typedEnd));
        // Every day value must be finite and not negative. In discount mode each value is a rate
        // and may not exceed 1.
        for (double v : w.values) {
            if (!std::isfinite(v) || v < 0)
                return refused(QStringLiteral("价格或折扣率必须为不小于0的数字！"));
            if (w.isDiscount && v > 1)
                return refused(kDiscountAboveOneMessage);
        }
        if (!std::isfinite(w.packageMinutes) || w.packageMinutes < 0 || !std::isfinite(w.packagePrice) ||
            w.packagePrice < 0)
            return refused(QStringLiteral("包场时长和包场费必须为不小于0的数字！"));
    }
    // Returning success with an empty message means the windows, now in stored form, may be
    // written.
    return done(QString());
}

VenueOutcome checkTiming(const FeeModeTiming &t)
{
    // A value is outside when it is not finite, below the field's lower bound, or above 1000. The
    // second argument of refused names the field that failed.
    auto outside = [](double v, double low) { return !std::isfinite(v) || v < low || v > kTimingLimit; };
    if (outside(t.feeUnit, 1))
        return refused(QStringLiteral("计时周期必须为1至1000分钟！"), QStringLiteral("feeUnit"));
    if (outside(t.minPay, 0))
        return refused(QStringLiteral("本计费最低消费必须为0至1000元！"), QStringLiteral("minPay"));
    if (outside(t.freeMinutes, 0))
        return refused(QStringLiteral("开始计费前的分钟数必须为0至1000分钟！"), QStringLiteral("freeMinutes"));
    if (outside(t.graceMinutes, 0))
        return refused(QStringLiteral("下一周期的容差分钟数必须为0至1000分钟！"), QStringLiteral("graceMinutes"));
    if (outside(t.autoChangeMinutes, 0))
        return refused(QStringLiteral("转为按分钟计费的时长必须为0至1000分钟！"), QStringLiteral("autoChangeMinutes"));
    return done(QString());
}

// Each window first removes any row with the same key, member class and start time, so saving the
// same start twice replaces the row instead of adding a duplicate. Rows with other start times are
// left in place.
void insertWindows(Db &db, const RuleKey &key, const QString &memberClass, bool isClass,
                   const std::vector<RuleWindow> &windows, bool isDefault)
{
    for (const RuleWindow &w : windows) {
        db.execute(QStringLiteral("DELETE FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 AND CM_Name = :v3 "
                                  "AND MC_MemberClass = :v4 AND DS_StartTime = :v5"),
                   {key.plan, key.tableClass, key.item, memberClass, w.start});
        insertWindowRow(db, key.plan, key.tableClass, key.item, memberClass, isClass, w, isDefault);
    }
}

// The item of the target class that stands in a consumption mode together with the source
// item; the source item itself when there is none.
QString mapItem(Db &db, const QString &sourceClass, const QString &item, const QString &targetClass)
{
    // When the target is empty or the same as the source class, the item is returned unchanged, so
    // rows that are cloned within one class keep their item.
    if (targetClass.isEmpty() || targetClass == sourceClass)
        return item;
    const QVariant mapped = db.scalar(
        QStringLiteral("SELECT t.CM_Name FROM ConsumerStyle s JOIN ConsumerStyle t ON t.CS_Name = s.CS_Name "
                       "WHERE s.TC_Name = :v1 AND s.CM_Name = :v2 AND t.TC_Name = :v3 ORDER BY t.CS_Name, t.CM_Name"),
        {sourceClass, item, targetClass});
    // An invalid result means no consumption mode links the two classes, so the source item is
    // kept.
    return mapped.isValid() ? mapped.toString() : item;
}

// The base price an item's non-member rule shows (the first window's values, priced): what
// the item charges today. A stored discount row counts as rate × CM_Fee; without rows the
// item's own price. Nothing stored: nullopt.
std::optional<double> itemPrice(Db &db, const QString &item)
{
    // The result is CM_Fee from the item's Consumer row, or nullopt when the item has no Consumer
    // row.
    const QVariant fee = db.scalar(QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {item});
    return fee.isValid() ? std::optional<double>(fee.toDouble()) : std::nullopt;
}

// The first window of an item's non-member rule as prices: a discount row becomes rate ×
// CM_Fee per day; no rows at all, one whole-day window at CM_Fee.
void showBasePrices(std::vector<RuleWindow> &windows, double fee)
{
    // With no stored rows, one window from position 0 to kHalfHourSteps is created, with every day
    // value set to the fee in price mode.
    if (windows.empty()) {
        RuleWindow whole;
        whole.start = windowPositionText(0, false);
        whole.end = windowPositionText(kHalfHourSteps, true);
        windows.push_back(whole);
        windows.front().isDiscount = false;
        windows.front().values.fill(fee);
        return;
    }
    RuleWindow &first = windows.front();
    // A first window that is already in price mode is returned unchanged. Only the first window is
    // ever converted.
    if (!first.isDiscount)
        return;
    for (double &v : first.values)
        v = roundMoney(v * fee, 2);
    first.isDiscount = false;
}

// Parts after the first blank one are dropped. For example, {A, "", T, ""} keeps only A and has
// depth 1, so a gap never leaves a deeper part active in the filters.
RulePath truncated(const RulePath &p)
{
    RulePath out;
    const int depth = p.depth();
    out.plan = depth >= 1 ? p.plan : QString();
    out.tableClass = depth >= 2 ? p.tableClass : QString();
    out.item = depth >= 3 ? p.item : QString();
    out.memberClass = depth >= 4 ? p.memberClass : QString();
    return out;
}

} // namespace

QString ruleCaptionPath(const RuleKey &key, RuleLevel level)
{
    QStringList parts{key.plan};
    // These comparisons rely on the order of the enumerators, Plan < TableClass < Item <
    // MemberClass.
    if (level >= RuleLevel::TableClass)
        parts << key.tableClass;
    if (level >= RuleLevel::Item)
        parts << key.item;
    if (level >= RuleLevel::MemberClass)
        parts << key.memberClass;
    return parts.join(QLatin1Char('\\'));
}

RuleEditorData openRuleEditor(Db &db, const RuleKey &key, RuleLevel level)
{
    RuleEditorData data;
    data.outcome = done(QString());
    // Plan and class levels never load windows. They open empty unless the plan already has any
    // rule rows, in which case they are refused.
    if (level == RuleLevel::Plan || level == RuleLevel::TableClass) {
        if (exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1"), {key.plan}))
            data.outcome = refused(kLevelsLocked);
        return data;
    }
    // At item level the key's own member class is ignored, and the non-member rows are read.
    const QString member = level == RuleLevel::Item ? kNoMemberClass : key.memberClass;
    const RulePath path{key.plan, key.tableClass, key.item, member};
    for (const StoredRule &r : readRules(db, path, 4))
        data.windows.push_back(r.window);
    // The mode is taken before showBasePrices converts the first window, so it reflects the stored
    // mode. An item with no rows opens in discount mode.
    data.isDiscount = data.windows.empty() || data.windows.front().isDiscount;
    if (level == RuleLevel::MemberClass) {
        data.startingValue = memberClassRate(db, member, key.item, key.isClass);
    } else {
        // The rate of the node's first member class.
        const QVariant first = db.scalar(QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY MC_MemberClass"));
        data.startingValue = first.isValid() ? memberClassRate(db, first.toString(), key.item, key.isClass) : 1.0;
    }
    // Timing rules and the base price apply only to real consumer items, never to consumption
    // classes.
    const bool item = !key.isClass && isConsumerItem(db, key.item);
    data.firstPanelPriceOnly = level == RuleLevel::Item && item;
    data.timingEnabled = item;
    if (data.firstPanelPriceOnly) {
        if (const auto fee = itemPrice(db, key.item))
            showBasePrices(data.windows, *fee);
    }
    if (item) {
        if (const auto t = readFeeMode(db, key.plan, key.item, feeModeMemberClass(member)))
            data.timing = *t;
    }
    return data;
}

VenueOutcome saveChargeRules(Db &db, const Clock &clock, const RuleSaveRequest &r)
{
    const RuleKey &key = r.key;
    if (key.plan.trimmed().isEmpty())
        return refused(QStringLiteral("请输入方案名称！"));
    // Both whole-plan and whole-class saves are refused once the plan has any rows, so the loop
    // over the tree below only ever fills an empty plan.
    const bool wholePlanOrClass = r.level == RuleLevel::Plan || r.level == RuleLevel::TableClass;
    if (wholePlanOrClass && exists(db, QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1"), {key.plan}))
        return refused(kLevelsLocked);
    std::vector<RuleWindow> windows = r.windows;
    // Checks run on a copy, because checkWindows rewrites end times. Every refusal and the
    // overwrite question return before the transaction, so nothing is written on those paths.
    const VenueOutcome checked = checkWindows(windows);
    if (!checked.ok())
        return checked;
    const QString member = r.level == RuleLevel::MemberClass ? key.memberClass : kNoMemberClass;
    const bool item = !wholePlanOrClass && !key.isClass && isConsumerItem(db, key.item);
    if (item) {
        const VenueOutcome timing = checkTiming(r.timing);
        if (!timing.ok())
            return timing;
    }
    // The first window of an item's non-member rule holds its base price.
    std::optional<double> shownBasePrice;
    if (item && r.level == RuleLevel::Item) {
        // front() exists because checkWindows refuses an empty list. The item's first window is
        // always stored as prices.
        windows.front().isDiscount = false;
        if (const auto fee = itemPrice(db, key.item)) {
            std::vector<RuleWindow> stored;
            // The shown price is rebuilt from the stored non-member rows the same way
            // openRuleEditor builds it, so the comparison below sees what the editor displayed.
            for (const StoredRule &rule : readRules(db, {key.plan, key.tableClass, key.item, kNoMemberClass}, 4))
                stored.push_back(rule.window);
            showBasePrices(stored, *fee);
            // Only the Monday value (index 0) of the first window is kept.
            shownBasePrice = stored.front().values[0];
        }
    }

    // The overwrite question is asked only for a single-key save, only when rows already exist for
    // the key and member, and only until the request is confirmed.
    if (!wholePlanOrClass && !r.confirmed &&
        exists(db,
               QStringLiteral("SELECT 1 FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 AND CM_Name = :v3 "
                              "AND MC_MemberClass = :v4"),
               {key.plan, key.tableClass, key.item, member})) {
        const QString what = r.level == RuleLevel::Item
                                 ? key.item
                                 : memberNodeCaption(member, memberClassRate(db, member, key.item, key.isClass));
        return question(QStringLiteral("优惠方案:") + key.plan + QStringLiteral("中针对于：") + key.tableClass +
                        QStringLiteral("下的：") + what + QStringLiteral("的方案已经存在，是否要覆盖？"));
    }

    Transaction tx(db);
    const bool isDefault = planIsDefault(db, key.plan);
    // Every item node of the configured tree gets the same windows, once as non-member rows and
    // once for each member node. At class level, only the named class is filled.
    if (wholePlanOrClass) {
        const PlanTree tree = venue::configuredTree(db, key.plan);
        for (const PlanClassNode &c : tree.classes) {
            if (r.level == RuleLevel::TableClass && c.tableClass != key.tableClass)
                continue;
            for (const PlanItemNode &n : c.items) {
                const RuleKey nodeKey{key.plan, c.tableClass, n.name, kNoMemberClass, n.isClass};
                insertWindows(db, nodeKey, kNoMemberClass, n.isClass, windows, isDefault);
                for (const PlanMemberNode &m : n.members)
                    insertWindows(db, nodeKey, m.memberClass, n.isClass, windows, isDefault);
            }
        }
    } else {
        // All rows of the key are removed first, so windows deleted in the editor do not survive.
        // insertWindows then repeats its per-start delete on rows that are already gone.
        deleteRules(db, {key.plan, key.tableClass, key.item, member}, 4);
        insertWindows(db, key, member, key.isClass, windows, isDefault);
        if (item) {
            replaceFeeMode(db, key.plan, key.item, feeModeMemberClass(member), r.timing);
            // The Monday price of the first window is the item's price for every plan: it is
            // written only when it differs from the price the editor showed for it.
            if (r.level == RuleLevel::Item && shownBasePrice != windows.front().values[0])
                db.execute(QStringLiteral("UPDATE Consumer SET CM_Fee = :v1 WHERE CM_Name = :v2"),
                           {windows.front().values[0], key.item});
        }
    }
    RuleKey logged = key;
    // The effective member class is logged, so an item-level save records the non-member key.
    logged.memberClass = member;
    writeSysLog(db, clock, r.operatorName, QStringLiteral("设定收费细则 ") + ruleCaptionPath(logged, r.level));
    // The tariff revision is raised inside the same transaction on every save, inherit and clone
    // that writes.
    raiseTariffRevision(db);
    tx.commit();
    return done(kSaved);
}

VenueOutcome inheritChargeRules(Db &db, const Clock &clock, const InheritRequest &r)
{
    if (r.memberClass.isEmpty() || r.memberClass == kNoMemberClass)
        return refused(QStringLiteral("请选择要继承收费细则的会员类别！"));
    if (!r.confirmed)
        return question(quoted(r.memberClass) + QStringLiteral(" 是否要继承 ") + quoted(r.item) +
                        QStringLiteral(" 的收费细则？"));
    // The source rows and timing are read before the transaction and before the target rows are
    // deleted.
    const std::vector<StoredRule> rules = readRules(db, {r.plan, r.tableClass, r.item, kNoMemberClass}, 4);
    const std::optional<FeeModeTiming> timing = readFeeMode(db, r.plan, r.item, kNonMemberFeeMode);

    Transaction tx(db);
    const bool isDefault = planIsDefault(db, r.plan);
    deleteRules(db, {r.plan, r.tableClass, r.item, r.memberClass}, 4);
    for (const StoredRule &rule : rules)
        insertWindowRow(db, r.plan, r.tableClass, r.item, r.memberClass, rule.isClass, rule.window, isDefault);
    // The member's fee-mode row is always removed. A new row is written only when the non-member
    // timing existed, so otherwise the member is left without one.
    db.execute(QStringLiteral("DELETE FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1 AND CM_Name = :v2 "
                              "AND MC_Name = :v3"),
               {r.plan, r.item, r.memberClass});
    if (timing)
        replaceFeeMode(db, r.plan, r.item, r.memberClass, *timing);
    writeSysLog(db, clock, r.operatorName,
                QStringLiteral("继承收费细则 ") +
                    QStringList{r.plan, r.tableClass, r.item, r.memberClass}.join(QLatin1Char('\\')));
    raiseTariffRevision(db);
    tx.commit();
    return done(quoted(r.memberClass) + QStringLiteral(" 已成功继承 ") + quoted(r.item) +
                QStringLiteral(" 的收费细则！"));
}

// Parts are counted from the plan and counting stops at the first blank part; whitespace alone
// counts as blank. {A, B, "", D} gives 2.
int RulePath::depth() const
{
    const QString parts[] = {plan, tableClass, item, memberClass};
    int d = 0;
    while (d < 4 && !parts[d].trimmed().isEmpty())
        ++d;
    return d;
}

QString RulePath::text() const
{
    const QString parts[] = {plan, tableClass, item, memberClass};
    QStringList filled;
    for (int i = 0; i < depth(); ++i)
        filled << parts[i];
    return filled.join(QLatin1Char('-'));
}

VenueOutcome cloneChargeRules(Db &db, const Clock &clock, const CloneRequest &r)
{
    const RulePath source = truncated(r.source);
    const RulePath target = truncated(r.target);
    const int depth = source.depth();
    // A path without a plan has depth 0. This check prevents deleteRules from running with no
    // filter.
    if (depth == 0 || target.depth() == 0)
        return refused(QStringLiteral("请设置克隆与被克隆对象信息！"));
    if (depth != target.depth())
        return refused(QStringLiteral("克隆与被克隆级别不同，不能进行克隆！"));
    if (!r.confirmed)
        return question(QStringLiteral("是否真要将") + quoted(source.text()) + QStringLiteral(" 的收费细则克隆到 ") +
                        QLatin1Char('"') + target.text() + QStringLiteral(" ？"));

    // Everything is read before the target is cleared: the target may overlap the source.
    const std::vector<StoredRule> rules = readRules(db, source, depth);
    struct FeeModeRow {
        QString item;
        QString memberClass;
        FeeModeTiming timing;
    };
    std::vector<FeeModeRow> feeModes;
    {
        QString sql = QStringLiteral("SELECT CM_Name, MC_Name, MinPay, MaxMinutes, Fee_unit, BCFee, AutoChangeMinutes "
                                     "FROM ConsumerFeeModeSet WHERE CM_ClassName = :v1");
        QVariantList params{source.plan};
        // The fee-mode scope follows the depth. Depth 1 takes the whole plan, depth 2 takes the
        // items in the class's consumption modes, depth 3 takes one item, and depth 4 also narrows
        // to the fee-mode key of the member class.
        if (depth == 2) {
            sql += QStringLiteral(" AND CM_Name IN (SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v2)");
            params << source.tableClass;
        } else if (depth >= 3) {
            sql += QStringLiteral(" AND CM_Name = :v2");
            params << source.item;
            if (depth == 4) {
                sql += QStringLiteral(" AND MC_Name = :v3");
                params << feeModeMemberClass(source.memberClass);
            }
        }
        Query q = db.exec(sql + QStringLiteral(" ORDER BY CM_Name, MC_Name"), params);
        while (q.next()) {
            FeeModeTiming t;
            t.minPay = q.number(2);
            t.freeMinutes = q.integer(3);
            t.feeUnit = q.integer(4);
            t.graceMinutes = q.integer(5);
            t.autoChangeMinutes = q.integer(6);
            feeModes.push_back({q.text(0), q.text(1), t});
        }
    }
    // The target's class flag is derived from whether the target item is a consumer item; the
    // source row's flag is not used.
    const bool targetItemIsClass = depth >= 3 && !isConsumerItem(db, target.item);

    Transaction tx(db);
    const bool isDefault = planIsDefault(db, target.plan);
    // The target is cleared to the same depth as the source.
    deleteRules(db, target, depth);
    for (const StoredRule &rule : rules) {
        // Example at depth 2, cloning P/Room to Q/Hall: a non-class row (Room, X) becomes (Hall,
        // the item linked to X in Hall, or X itself). At depth 1 the class is unchanged, so
        // mapItem returns the item unchanged.
        const QString tableClass = depth >= 2 ? target.tableClass : rule.tableClass;
        QString item = rule.item;
        bool isClass = rule.isClass;
        if (depth >= 3) {
            item = target.item;
            isClass = targetItemIsClass;
        } else if (!rule.isClass) {
            item = mapItem(db, rule.tableClass, rule.item, tableClass);
        }
        // The member class is replaced only at depth 4; at other depths every member's rows keep
        // their class.
        const QString member = depth == 4 ? target.memberClass : rule.memberClass;
        insertWindowRow(db, target.plan, tableClass, item, member, isClass, rule.window, isDefault);
    }
    for (const FeeModeRow &f : feeModes) {
        QString item = f.item;
        if (depth >= 3)
            item = target.item;
        else if (depth == 2)
            item = mapItem(db, source.tableClass, f.item, target.tableClass);
        // At depth 4 the member key goes through feeModeMemberClass, as it does when fee modes are
        // read.
        const QString member = depth == 4 ? feeModeMemberClass(target.memberClass) : f.memberClass;
        replaceFeeMode(db, target.plan, item, member, f.timing);
    }
    writeSysLog(db, clock, r.operatorName, QStringLiteral("克隆优惠方案 ") + source.text());
    raiseTariffRevision(db);
    tx.commit();
    return done(QStringLiteral("已成功克隆 ") + quoted(source.text()) + QStringLiteral(" 的收费细则！"));
}

QStringList ruleTableClasses(Db &db, const QString &plan)
{
    return column(db, QStringLiteral("SELECT DISTINCT TC_Name FROM DisCountStyle WHERE DS_Name = :v1 ORDER BY TC_Name"),
                  {plan});
}

QStringList ruleItems(Db &db, const QString &plan, const QString &tableClass)
{
    // The join keeps only names that are Consumer rows of kBaseFeeClass, so rows for consumption
    // classes do not appear in this list.
    return column(db,
                  QStringLiteral("SELECT DISTINCT d.CM_Name FROM DisCountStyle d JOIN Consumer c ON c.CM_Name = d.CM_Name "
                                 "WHERE d.DS_Name = :v1 AND d.TC_Name = :v2 AND c.CM_ClassName = :v3 ORDER BY d.CM_Name"),
                  {plan, tableClass, kBaseFeeClass});
}

QStringList ruleMemberClasses(Db &db, const QString &plan, const QString &tableClass, const QString &item)
{
    return column(db,
                  QStringLiteral("SELECT DISTINCT MC_MemberClass FROM DisCountStyle WHERE DS_Name = :v1 AND TC_Name = :v2 "
                                 "AND CM_Name = :v3 ORDER BY MC_MemberClass"),
                  {plan, tableClass, item});
}

QStringList baseFeeItemsOfClass(Db &db, const QString &tableClass)
{
    return column(db,
                  QStringLiteral("SELECT DISTINCT s.CM_Name FROM ConsumerStyle s JOIN Consumer c ON c.CM_Name = s.CM_Name "
                                 "WHERE s.TC_Name = :v1 AND c.CM_ClassName = :v2 ORDER BY s.CM_Name"),
                  {tableClass, kBaseFeeClass});
}

QStringList memberClassChoices(Db &db)
{
    // kNoMemberClass always comes first, followed by the member classes in alphabetical order.
    return QStringList{kNoMemberClass} +
           column(db, QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY MC_MemberClass"));
}

} // namespace lanvira
