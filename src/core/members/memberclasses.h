// Member classes (会员类别): which consumption classes a card of the class may pay for, the
// swipe and zero-balance rules, the points rules and the per-class card discounts. A class
// is also a key of the tariff: adding one copies plan and fee-mode rows for it, renaming one
// carries its cards, plans, fee modes and discounts along.
#pragma once

#include "common/maintenance.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Authorisation module of the class list's add, modify and delete.
inline const QString kMemberClassModule = QStringLiteral("会员类别设置");

struct CardDiscount {
    QString consumptionClass; // ConsumerClass
    double zeroBalance = 1;   // Card_ZeroDiscount: when the card balance is 0 (1 = no discount)
    double withBalance = 1;   // Card_Discount
};

struct MemberClassRecord {
    QString name;              // MC_MemberClass
    QStringList cardPayable;   // MC_CardConsumer / mc_consumers, item by item
    double upgradePoints = 0;  // MC_BasePoint
    double changeUnit = 0;     // MC_ChangeUnit: card payment per points unit (0 = no points)
    double changePoints = 0;   // MC_ChangePoint
    double rechargeUnit = 0;   // MC_InputUnit
    double rechargePoints = 0; // MC_InpuntSendPoint
    bool zeroBalancePays = false; // MC_Memo
    bool mustSwipe = false;       // MC_Swip
    double autoChangeMinutes = 0; // MC_AutoChange
    std::vector<CardDiscount> discounts; // filled by memberClass()
};

// Every class by name (discounts not filled).
std::vector<MemberClassRecord> memberClasses(Db &db);
QStringList memberClassNames(Db &db);
std::optional<MemberClassRecord> memberClass(Db &db, const QString &name);
// The consumption classes a class may pay for by card, and the rows of the discount grid:
// the level-1 consumption classes in their shown order.
QStringList cardPayableChoices(Db &db);

namespace memberclassmsg {
inline const QString NoPayable = QStringLiteral("请选择此类会员可通过卡结算的消费类别！");
inline const QString Exists = QStringLiteral("此会员卡类别已经存在，请重新输入！");
inline const QString Saved = QStringLiteral("会员卡类别信息保存成功！");
inline const QString Modified = QStringLiteral("会员卡类别信息修改成功！");
inline const QString InUse = QStringLiteral("对不起，目前存在此类会员，不能删除此会员类别！");
QString modifyQuestion(const QString &oldName); // 是否真的要修改<old>的信息？
QString deleteQuestion(const QString &name);    // 您是否要删除<name>的基本信息？
} // namespace memberclassmsg

struct MemberClassSaveRequest {
    QString loadedName; // empty: add; otherwise the class being modified (may be renamed)
    MemberClassRecord record;
    bool confirmed = false; // the modify question was answered yes
    QString operatorName;
};

// Adds or modifies a class in one transaction. Focus fields: "name", "payable", "numbers".
AdminOutcome saveMemberClass(Db &db, const Clock &clock, const MemberClassSaveRequest &request);

// Deletes a class no card belongs to, with its plan, fee-mode and discount rows.
AdminOutcome deleteMemberClass(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                               bool confirmed);

} // namespace lanvira
