// Commissions of waiters: the lists (table and take-away lines with a commission, settled or
// not), the settlement slip and the settlement itself, and the history of settlements.
#pragma once

#include "queries/businessqueries.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace lanvira {

class Db;
class Clock;

namespace payoutmsg {
inline const QString ChoosePerson = QStringLiteral("请选择具体提成人！");
inline const QString NothingToPay = QStringLiteral("无提成可提！");
inline const QString WrongPassword = QStringLiteral("提成人密码错误！");
inline const QString Done = QStringLiteral("提成处理成功！");
inline const QString NoRight = QStringLiteral("您没有领取提成的权限！");
inline const QString AlreadyPaid = QStringLiteral("所列提成已被领取，请刷新后重试！");
} // namespace payoutmsg

struct CommissionFilter {
    QString person;        // 所有人: everybody
    bool takeAway = false; // 外卖提成 instead of 台内销售提成
    bool settled = false;  // 已提取提成 instead of 未领取提成
    QDateTime start;
    QDateTime end;
};
// Keys are TCD_ID (table lines) or OSR_ID (take-away lines).
BuiltQuery commissionsQuery(const CommissionFilter &filter);
// The sum of the 提成金额 column.
double commissionTotal(const QueryTable &table);
// 所有人 and every account with su_ty 0.
QStringList commissionPersonChoices(Db &db);

// One line of a settlement slip.
struct SlipLine {
    QString slip;    // 小票号 / 外卖小票号
    QString table;   // table lines only
    QString goods;
    double amount = 0;
    double commission = 0;
    QString time;
};

// The slip text: title, rules, header, one line per listed row, the total, the person, the
// date and the signature line.
QString commissionSlipText(bool takeAway, const QList<SlipLine> &lines, const QString &person, const QDateTime &now);

struct SettleRequest {
    bool takeAway = false;
    QString person;
    QList<qint64> lineIds; // exactly the lines listed on the slip
    QString personPassword;
    QString payingOperator;
    QString payingRole;
};

struct SettleOutcome {
    bool ok = false;
    QString message;
    double total = 0;          // the sum of the lines actually settled
    QList<qint64> settled;
    QString slipText;          // the slip of the settled lines, as stored in TcRecord
    qint64 recordId = 0;
};

// Settles the listed lines that are still unsettled and belong to the person, in one
// transaction with guarded updates: a second desk paying the same lines settles nothing and
// is refused. The paying operator's role needs the menu right of the commissions window;
// the person's password is checked as at login.
SettleOutcome settleCommissions(Db &db, const Clock &clock, const SettleRequest &request);

// TcRecord rows of the period, newest first (key tc_id): 提成流水号, 提成人, 提成金额, 提成日期,
// 提成经手人, 提成小票.
BuiltQuery commissionHistoryQuery(const QDateTime &start, const QDateTime &end);

} // namespace lanvira
