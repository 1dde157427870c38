// Charge plans as a whole: the rule tree of a plan, creating a plan with its starting rules,
// the default plan, deleting a plan and adding a table class to a plan.
#pragma once

#include "venue/venueoutcome.h"
#include "venue/windowpanels.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// The timing rules of an item under a plan for one member class (a ConsumerFeeModeSet row).
struct FeeModeTiming {
    double minPay = 0;         // MinPay: minimum charge, 0-1000 yuan
    int freeMinutes = 0;       // MaxMinutes: minutes before charging starts, 0-1000
    int feeUnit = 1;           // Fee_unit: billing period in minutes, 1-1000
    int graceMinutes = 0;      // BCFee: tolerance before the next period, 0-1000
    int autoChangeMinutes = 0; // AutoChangeMinutes: per-minute billing beyond this, 0 = off
    bool operator==(const FeeModeTiming &) const = default;
};

// Level 3 of the rule tree: one member class under an item or consumption class.
struct PlanMemberNode {
    QString memberClass;
    double rate = 1;  // Card_Discount for a consumption class (default 1); 1 for an item
    QString caption;  // memberClass + " 折扣率：【" + rate + "】"
};

// Level 2: a base-fee item of the class's consumption modes, or a consumption class the
// table class may consume.
struct PlanItemNode {
    QString name;
    bool isClass = false; // a consumption class (DS_ISClass), not a Consumer item
    std::vector<PlanMemberNode> members;
};

// Level 1.
struct PlanClassNode {
    QString tableClass;
    std::vector<PlanItemNode> items;
};

struct PlanTree {
    QString plan;
    std::vector<PlanClassNode> classes;
};

QString memberNodeCaption(const QString &memberClass, double rate);
// The rate a member class gets for an item or consumption class (the level-3 caption's rate).
double memberClassRate(Db &db, const QString &memberClass, const QString &itemOrClass, bool isClass);

// The tree of a plan: for a plan with rules, the table classes it has rules for; otherwise
// every table class. Classes and member classes in name order.
PlanTree planTree(Db &db, const QString &plan);

struct ChargePlanRow {
    QString plan;
    bool isDefault = false;
};
std::vector<ChargePlanRow> chargePlans(Db &db);
QStringList chargePlanNames(Db &db);
bool planIsDefault(Db &db, const QString &plan);
// The member class as fee-mode rows store it: "无" is stored as "非会员".
QString feeModeMemberClass(const QString &memberClass);

struct CreatePlanRequest {
    QString name;
    bool confirmed = false; // "优惠方案:…已经存在，是否要覆盖已有的优惠方案？" answered yes
    QString operatorName;
};

// "生成新方案": one window 00:00:00-23:59:59 at discount 1 for every item and consumption
// class of every table class, for non-members and every member class, and the fee-mode rows
// of the items. Becomes the default plan when there is none.
VenueOutcome createChargePlan(Db &db, const Clock &clock, const CreatePlanRequest &request);

VenueOutcome setDefaultChargePlan(Db &db, const Clock &clock, const QString &plan, const QString &operatorName);

VenueOutcome deleteChargePlan(Db &db, const Clock &clock, const QString &plan, const QString &operatorName,
                              bool confirmed);

// Table classes that have no rules in the plan (the add-class window's list).
QStringList tableClassesNotInPlan(Db &db, const QString &plan);

struct AddClassToPlanRequest {
    QString plan;
    QString tableClass;
    bool confirmed = false; // "…的相关设置，是否要覆盖？" answered yes
    QString operatorName;
};

// Writes a class's starting rules into an existing plan (with the plan's default flag),
// replacing what the plan held for the class and the fee-mode rows of its items.
VenueOutcome addTableClassToPlan(Db &db, const Clock &clock, const AddClassToPlanRequest &request);

namespace venue {
// Starting rules of one class node in a plan (creation and add-class); fee-mode rows of the
// class's items are replaced. Runs in the caller's transaction.
void insertStartingRules(Db &db, const QString &plan, const PlanClassNode &node, bool isDefault);
// The tree built from the configuration alone (every table class).
PlanTree configuredTree(Db &db, const QString &plan);
// One DisCountStyle row.
void insertWindowRow(Db &db, const QString &plan, const QString &tableClass, const QString &itemOrClass,
                     const QString &memberClass, bool isClass, const RuleWindow &window, bool isDefault);
// Replaces the fee-mode row of (plan, item, fee-mode member class).
void replaceFeeMode(Db &db, const QString &plan, const QString &item, const QString &feeModeClass,
                    const FeeModeTiming &timing);
bool isConsumerItem(Db &db, const QString &name);
} // namespace venue

} // namespace lanvira
