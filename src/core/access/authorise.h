// Supervisor authorisation rules: who must be asked, who may authorise, the password
// check and the log rows. The dialog that asks lives in the user interface.
#pragma once

#include <QString>
#include <QStringList>

namespace lanvira {

class Db;
class Clock;

enum class AuthKind {
    Add = 0,
    Modify = 1,
    Delete = 2,
    BalanceAdjust = 3,         // 平账
    FreeCheckout = 4,          // 免单结账
    RestoreBeforeCheckout = 5, // 恢复到结账前
    TableSaleReturn = 6,       // 台内销售退货
    TakeAwayReturn = 7,        // 外卖销售退货
    GiftRecharge = 8,          // 赠送充值
    SpecialCheckout = 9,       // 特殊结账
    CardPassword = 10,         // 修改会员卡密码
    CardClass = 11,            // 修改会员卡类别
    CardState = 12,            // 修改会员卡状态
    CardValidity = 13          // 修改会员卡有效期
};

// The action word of a kind: 添加, 修改, 删除, 平账, 免单结账, ...
QString authActionWord(AuthKind kind);
// The role item that demands authorisation, as the role editor stores it in
// RoePMSItem.SR_PMSItem: module + word + "需密码" for kinds 0-2, "平账充值需密码" for kind 3,
// the action word + "需密码" otherwise. Matched as a whole item.
QString authRoleItem(const QString &module, AuthKind kind);
// The scope item an authoriser must hold, as the operator editor stores it in
// SysUser.su_pms: module + word for kinds 0-2, "平账充值" for kind 3, the action word
// otherwise. Matched as a whole item.
QString authAuthoriserItem(const QString &module, AuthKind kind);
// The suffix the role editor gives every item that needs a supervisor.
inline const QString kNeedsPasswordSuffix = QStringLiteral("需密码");
// Password-item name used by the dialog label variant: 添加密码, ..., 特殊结账密码.
// `mainWindow` picks 撤销结账密码 for kind 5 as the main window labels it.
QString authPasswordItemName(AuthKind kind, bool mainWindow = false);

// True when the operator's role must ask a supervisor for this action (whole-item match).
bool authorisationRequired(Db &db, const QString &role, const QString &module, AuthKind kind);

// Accounts whose authorisation scope holds the action, in operator-number order.
QStringList authorisers(Db &db, const QString &module, AuthKind kind);

struct AuthCheck {
    bool ok = false;
    QString message;    // "请选择授权人！" or "授权密码错误！"
    bool focusPassword = false;
};

// Checks the typed authorisation password of the chosen authoriser, who must hold the
// action in his scope. An empty stored password never authorises.
AuthCheck checkAuthoriser(Db &db, const QString &module, AuthKind kind, const QString &authoriser,
                          const QString &typedPassword);

// Log row of the dialog when the authoriser was accepted: operator = authoriser, type =
// the password label text (TSQPassF). The twin dialog logs authoriser + "__" + operator.
void logAuthoriserAccepted(Db &db, const Clock &clock, const QString &authoriser, const QString &labelText,
                           const QString &currentOperator = QString(), bool twinDialog = false);

// Log row of the caller after an authorised action: authoriser + " 授权 " + operator + " " + word.
void logAuthorisedAction(Db &db, const Clock &clock, const QString &operatorName, const QString &authoriser,
                         AuthKind kind);

} // namespace lanvira
