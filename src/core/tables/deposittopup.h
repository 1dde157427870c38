// Topping up a running table's deposit ("补交押金"): the deposit paid so far is read from the
// bill's deposit reminder, the top-up added to it, and the reminder rewritten (or written,
// when there is none) with the action for when the deposit is used up.
#pragma once

#include <QString>

namespace lanvira {

class Db;
class Clock;

namespace depositmsg {
inline const QString NoTopUp = QStringLiteral("请填写补交押金额！");
inline const QString NegativeTotal = QStringLiteral("补交押金额与已交押金额之和不能小于0！");
inline const QString NoAction = QStringLiteral("请填写押金消费完毕后处理方式！");
inline const QString MemberAutoCheckout = QStringLiteral("对不起，会员交押金消费时不能使用自动结账！");
inline const QString Done = QStringLiteral("押金补交完毕！");
} // namespace depositmsg

// The top-up box: one decimal, -1000 to 1000.
inline constexpr double kMaxTopUp = 1000;

// The bill's deposit reminder (the first whose text starts with 押金), as the dialog opens.
struct DepositReminder {
    bool found = false;
    qint64 id = 0;
    QString text;     // WR_dis
    double paid = 0;  // the whole number after the first "_"
    int actionIndex = 0; // in depositActions(): the last of them the text names
};
DepositReminder readDepositReminder(Db &db, const QString &playId);

struct DepositTopUpRequest {
    QString table;
    QString playId;
    QString topUp;  // as typed
    QString action; // one of depositActions()
    QString operatorName;
};

struct DepositTopUpOutcome {
    bool ok = false;
    QString message;
    QString focusField; // "topUp", "action"
    double paid = 0;    // before
    double total = 0;   // after
};

// The checks in order (a member's bill cannot settle itself from a deposit, a top-up is given
// and is a number of the box, the total is not below 0, an action is chosen), then one
// transaction guarded on the bill still open and its reminder unchanged since it was read.
DepositTopUpOutcome topUpDeposit(Db &db, const Clock &clock, const DepositTopUpRequest &request);

} // namespace lanvira
