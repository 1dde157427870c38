// The rules of one key of a charge plan: what the rule editor loads and saves (windows, day
// values, package, timing rules, the item's base price), inheriting a member class's rules
// from the non-member rules, and cloning rules between plans, classes, items and members.
#pragma once

#include "venue/chargeplans.h"
#include "venue/venueoutcome.h"
#include "venue/windowpanels.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// The node of the rule tree the editor was opened on.
enum class RuleLevel { Plan = 0, TableClass = 1, Item = 2, MemberClass = 3 };

struct RuleKey {
    QString plan;
    QString tableClass;                    // levels 1-3
    QString item;                          // levels 2-3: an item or a consumption class
    QString memberClass = QStringLiteral("无"); // level 3; "无" for non-members
    bool isClass = false;                  // the item is a consumption class
};

// The caption path of a key, joined by "\".
QString ruleCaptionPath(const RuleKey &key, RuleLevel level);

struct RuleEditorData {
    VenueOutcome outcome;           // Refused: the editor does not open (levels 0 and 1 of a plan with rules)
    std::vector<RuleWindow> windows; // the key's rows by start time; empty: one default panel
    bool isDiscount = true;          // the current mode
    double startingValue = 1;
    bool firstPanelPriceOnly = false; // level 2 item: the first panel's Monday value is the base price
    bool timingEnabled = false;       // an item (not a consumption class) at level 2 or 3
    FeeModeTiming timing;
};

RuleEditorData openRuleEditor(Db &db, const RuleKey &key, RuleLevel level);

struct RuleSaveRequest {
    RuleKey key;
    RuleLevel level = RuleLevel::Item;
    std::vector<RuleWindow> windows; // the shown panels in order
    FeeModeTiming timing;            // used for items at levels 2 and 3
    bool confirmed = false;          // the overwrite question answered yes
    QString operatorName;
};

// Saves the editor's windows (and, for an item, its timing rules and base price). Every
// window and value is checked before the old rules go. One transaction.
VenueOutcome saveChargeRules(Db &db, const Clock &clock, const RuleSaveRequest &request);

struct InheritRequest {
    QString plan;
    QString tableClass;
    QString item; // the parent item or consumption class
    QString memberClass;
    bool confirmed = false;
    QString operatorName;
};

// "继承上一级收费细则": the member class's rules for the item become a copy of the
// non-member rules (windows and timing rules).
VenueOutcome inheritChargeRules(Db &db, const Clock &clock, const InheritRequest &request);

// A place in the plans for cloning: a plan, optionally narrowed to a class, an item and a
// member class, in that order.
struct RulePath {
    QString plan;
    QString tableClass;
    QString item;
    QString memberClass;
    int depth() const;  // filled parts from the plan on: 1..4 (0 without a plan)
    QString text() const; // the filled parts joined by "-"
};

struct CloneRequest {
    RulePath source;
    RulePath target;
    bool confirmed = false;
    QString operatorName;
};

// "克隆某收费细则": the target's rules are replaced by a copy of the source's (items mapped to
// the target class through the consumption modes), fee-mode rows included.
VenueOutcome cloneChargeRules(Db &db, const Clock &clock, const CloneRequest &request);

// Lists of the clone window. Sources come from existing rules; targets from the configuration.
QStringList ruleTableClasses(Db &db, const QString &plan);
QStringList ruleItems(Db &db, const QString &plan, const QString &tableClass);
QStringList ruleMemberClasses(Db &db, const QString &plan, const QString &tableClass, const QString &item);
// Base-fee items of a table class's consumption modes.
QStringList baseFeeItemsOfClass(Db &db, const QString &tableClass);
// "无" and every member class.
QStringList memberClassChoices(Db &db);

} // namespace lanvira
