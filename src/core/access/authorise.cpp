// Supervisor authorisation rules.
#include "access/authorise.h"

#include "common/logs.h"
#include "common/password.h"
#include "common/permissions.h"
#include "data/db.h"

namespace lanvira {

// Each kind maps to the word used inside permission items and log rows; the empty string after the
// switch is reached only for a value outside the enum.
QString authActionWord(AuthKind kind)
{
    switch (kind) {
    case AuthKind::Add: return QStringLiteral("添加");
    case AuthKind::Modify: return QStringLiteral("修改");
    case AuthKind::Delete: return QStringLiteral("删除");
    case AuthKind::BalanceAdjust: return QStringLiteral("平账");
    case AuthKind::FreeCheckout: return QStringLiteral("免单结账");
    case AuthKind::RestoreBeforeCheckout: return QStringLiteral("恢复到结账前");
    case AuthKind::TableSaleReturn: return QStringLiteral("台内销售退货");
    case AuthKind::TakeAwayReturn: return QStringLiteral("外卖销售退货");
    case AuthKind::GiftRecharge: return QStringLiteral("赠送充值");
    case AuthKind::SpecialCheckout: return QStringLiteral("特殊结账");
    case AuthKind::CardPassword: return QStringLiteral("修改会员卡密码");
    case AuthKind::CardClass: return QStringLiteral("修改会员卡类别");
    case AuthKind::CardState: return QStringLiteral("修改会员卡状态");
    case AuthKind::CardValidity: return QStringLiteral("修改会员卡有效期");
    }
    return {};
}

// Only the three generic kinds are qualified by the module name.
static bool takesModule(AuthKind kind)
{
    return kind == AuthKind::Add || kind == AuthKind::Modify || kind == AuthKind::Delete;
}

// E.g. module 会员 with Modify gives 会员修改, while FreeCheckout gives 免单结账 whatever the module.
QString authAuthoriserItem(const QString &module, AuthKind kind)
{
    if (takesModule(kind))
        return module + authActionWord(kind);
    // The balance adjustment is stored under its special-item name.
    if (kind == AuthKind::BalanceAdjust)
        return QStringLiteral("平账充值");
    return authActionWord(kind);
}

QString authRoleItem(const QString &module, AuthKind kind)
{
    // Role items are built from the authoriser items plus the suffix, e.g. 会员修改需密码, so the two
    // names stay in step.
    return authAuthoriserItem(module, kind) + kNeedsPasswordSuffix;
}

// Kind 5 is the only label that depends on the window; the card kinds fall to the default, e.g.
// CardState gives 修改会员卡状态密码.
QString authPasswordItemName(AuthKind kind, bool mainWindow)
{
    switch (kind) {
    case AuthKind::Add: return QStringLiteral("添加密码");
    case AuthKind::Modify: return QStringLiteral("修改密码");
    case AuthKind::Delete: return QStringLiteral("删除密码");
    case AuthKind::BalanceAdjust: return QStringLiteral("平账充值密码");
    case AuthKind::FreeCheckout: return QStringLiteral("免单结账密码");
    case AuthKind::RestoreBeforeCheckout:
        return mainWindow ? QStringLiteral("撤销结账密码") : QStringLiteral("重新结账密码");
    case AuthKind::TableSaleReturn: return QStringLiteral("台内销售退货需密码");
    case AuthKind::TakeAwayReturn: return QStringLiteral("外卖销售退货密码");
    case AuthKind::GiftRecharge: return QStringLiteral("赠送充值密码");
    case AuthKind::SpecialCheckout: return QStringLiteral("特殊结账密码");
    default: return authActionWord(kind) + QStringLiteral("密码");
    }
}

bool authorisationRequired(Db &db, const QString &role, const QString &module, AuthKind kind)
{
    const QString item = authRoleItem(module, kind);
    // A role may have several item rows; any one of them granting the item is enough.
    Query q = db.exec(QStringLiteral("SELECT SR_PMSItem FROM RoePMSItem WHERE sr_Name = :v1"), {role});
    while (q.next())
        if (grantsItem(q.text(0), item))
            return true;
    return false;
}

QStringList authorisers(Db &db, const QString &module, AuthKind kind)
{
    const QString item = authAuthoriserItem(module, kind);
    QStringList out;
    // Every operator row is scanned in SU_ID order and filtered here with grantsItem rather than
    // in SQL.
    Query q = db.exec(QStringLiteral("SELECT SU_Name, su_pms FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        if (grantsItem(q.text(1), item))
            out << q.text(0);
    return out;
}

AuthCheck checkAuthoriser(Db &db, const QString &module, AuthKind kind, const QString &authoriser,
                          const QString &typedPassword)
{
    AuthCheck r;
    // A blank or whitespace-only name is refused before any query, with focusPassword left false.
    if (authoriser.trimmed().isEmpty()) {
        r.message = QStringLiteral("请选择授权人！");
        return r;
    }
    Query q = db.exec(QStringLiteral("SELECT su_pms, su_pmspass FROM SysUser WHERE SU_Name = :v1"), {authoriser});
    QString scope;
    QString stored;
    // An unknown authoriser leaves scope and stored password empty, and since an empty stored
    // password never authorises, the check below fails.
    if (q.next()) {
        scope = q.text(0);
        stored = q.text(1);
    }
    // The scope is checked again here: the list the dialog offers is only a convenience.
    if (!grantsItem(scope, authAuthoriserItem(module, kind)) || !passwordMatches(stored, typedPassword)) {
        r.message = QStringLiteral("授权密码错误！");
        r.focusPassword = true;
        return r;
    }
    r.ok = true;
    return r;
}

void logAuthoriserAccepted(Db &db, const Clock &clock, const QString &authoriser, const QString &labelText,
                           const QString &currentOperator, bool twinDialog)
{
    // E.g. authoriser A in the twin dialog, with current operator B, is logged as operator "A__B".
    const QString op = twinDialog ? authoriser + QStringLiteral("__") + currentOperator : authoriser;
    writeSysLog(db, clock, op, labelText);
}

void logAuthorisedAction(Db &db, const Clock &clock, const QString &operatorName, const QString &authoriser,
                         AuthKind kind)
{
    // E.g. operator B authorised by A for FreeCheckout gives the row "A 授权 B 免单结账", logged under
    // operator B.
    writeSysLog(db, clock, operatorName,
                authoriser + QStringLiteral(" 授权 ") + operatorName + QLatin1Char(' ') + authActionWord(kind));
}

} // namespace lanvira
