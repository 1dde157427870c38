// Card recharge: a paid amount and an optional gift put on a member card, points given by the
// card's class, the recharge receipt, the ResultRecord row and the member change log, all in
// one transaction whose balance and points change relatively (a recharge never overwrites what
// a checkout at another desk took meanwhile). The recharge list with its totals row.
#pragma once

#include "access/authorise.h"
#include "common/session.h"
#include "data/parameters.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Authorisation module of the recharge list's 新建.
inline const QString kRechargeModule = QStringLiteral("充值");

namespace rechargemsg {
inline const QString CardRequired = QStringLiteral("请输入会员卡号！");
inline const QString NoAmount = QStringLiteral("对不起，请输入充值金额！");
inline const QString BelowZero = QStringLiteral("对不起，平账后卡内余额或积分不能小于0！");
inline const QString WholePoints = QStringLiteral("额外赠送积分必须是整数！");
inline const QString GiftNotAuthorised = QStringLiteral("赠送充值需要授权！");
inline const QString CorrectionNotAuthorised = QStringLiteral("平账充值需要授权！");
inline const QString PrintQuestion = QStringLiteral("会员卡充值成功，是否打印充值小票？");
} // namespace rechargemsg

// Focus fields of a refusal.
namespace rechargefield {
inline const QString Card = QStringLiteral("card");
inline const QString Amount = QStringLiteral("amount");
inline const QString Gift = QStringLiteral("gift");
inline const QString ExtraPoints = QStringLiteral("extraPoints");
} // namespace rechargefield

// The points a class gives for an amount paid: amount / MC_InputUnit x MC_InpuntSendPoint,
// rounded half to even; 0 when the unit is 0.
double rechargePoints(double amountPaid, double inputUnit, double sendPoint);
// The same for a class by name; 0 when the class has no row.
double rechargePoints(Db &db, const QString &memberClass, double amountPaid);

// The live figures of the recharge window.
struct RechargeFigures {
    double balanceBefore = 0;
    double balanceAfter = 0; // before + amount + gift
    double pointsBefore = 0;
    double pointsGiven = 0;  // from the amount paid
    double pointsAfter = 0;  // before + given + extra
};
RechargeFigures rechargeFigures(Db &db, const QString &memberClass, double balanceBefore, double pointsBefore,
                                double amount, double gift, double extraPoints);

struct RechargeRequest {
    QString card;
    bool typedByHand = false; // the number was typed, not swiped
    double amount = 0;        // paid; negative: a correction
    double gift = 0;
    double extraPoints = 0;
    QString memo;             // empty: 无
    QString operatorName;     // the logged-in operator, recorded as the cashier
    int moneyDecimals = 2;    // the operator's 计算金额保留小数位
    Venue venue;              // printed on the receipt
    // What the caller's supervisor step passed (see rechargeAuthorisations).
    bool giftAuthorised = false;
    bool correctionAuthorised = false;
};

// The supervisor authorisations a recharge needs: 赠送充值 (8) for a gift or extra points, and
// 平账 (3) for any negative value, whether or not the gift was authorised.
QList<AuthKind> rechargeAuthorisations(const RechargeRequest &request);

struct RechargeOutcome {
    bool ok = false;
    QString message;
    QString focusField;
    bool clearCard = false; // the card box is emptied with the message
    qint64 recordId = 0;    // ResultRecord.R_ID
    QString name;
    QString memberClass;
    RechargeFigures figures; // as committed
    QString receipt;         // the recharge receipt, stored in R_Memo
};

// Checks the card at confirm (unknown, IC, class, expired, lost, frozen, typed although it
// must be swiped), the amounts and the authorisations, then in one transaction: the card
// changes relatively (a correction never below 0), the ResultRecord row with its receipt,
// the member change log "储值" with the whole change and the split in its memo, the system log.
RechargeOutcome recharge(Db &db, const Clock &clock, const RechargeRequest &request);

// The receipt text of a recharge, line by line.
struct RechargeReceiptInput {
    QString card;
    QString memberClass;
    QString name;
    double amount = 0;
    double gift = 0;
    double extraPoints = 0;
    RechargeFigures figures;
    QString memo;
    QDate date;
    QString cashier;
    Venue venue;
};
QStringList rechargeReceiptLines(const RechargeReceiptInput &input);

// "充值小票_" + the first line of the text: the print job of the recharge receipt.
QString rechargeReceiptJobTitle(const QString &text);

// ---------------------------------------------------------------------------------------
// The recharge list.

inline const QString kAllCardClasses = QStringLiteral("所有卡类别");
inline const QString kTotalsRowId = QStringLiteral("99999999");

struct RechargeRow {
    QString id;          // R_ID, or 99999999 on the totals row
    QString card;        // 合计： on the totals row
    double before = 0;
    double amount = 0;
    double gift = 0;
    double after = 0;
    double points = 0;
    QString cashier;
    QString date;        // R_date R_time
    QString receipt;     // R_Memo
    bool totals = false;
};

// Recharges of whole days from `from` to `to`, of one operator and one card class (the "all"
// texts above for none), by R_ID, followed by the totals row.
std::vector<RechargeRow> rechargeRows(Db &db, const QDate &from, const QDate &to, const QString &operatorName,
                                      const QString &cardClass);
QStringList rechargeOperators(Db &db); // 所有操作员 and every operator
QStringList rechargeCardClasses(Db &db); // 所有卡类别 and every member class

} // namespace lanvira
