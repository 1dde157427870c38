// Ordering at a running table: one item (a single good, a service or a bundle) put on the
// bill, and the early end of a timed service. Each is one transaction that re-checks the
// bill is still open, so nothing lands on or changes a settled bill.
#pragma once

#include <QString>

namespace lanvira {

class Db;
class Clock;

namespace ordermsg {
inline const QString DepositAutoCheckout = QStringLiteral("对不起，预交押金且自动结账桌台不允许点商品！！");
inline const QString CashierMayNotSell =
    QStringLiteral("对不起，收银不允许对外销售商品，您可以要求管理员修改系统设置！");
inline const QString NoOrderRight = QStringLiteral("对不起，您没有点单权限，请与系统管理员联系！");
inline const QString UnknownGoods = QStringLiteral("此商品不存在，请刷新商品列表！");
inline const QString LineNotFound = QStringLiteral("此消费项目不存在或不属于当前桌台，请刷新！");
inline const QString LineClosed = QStringLiteral("此消费项目已经结束、退货或结账，请刷新！");
inline const QString OnlyTimed = QStringLiteral("对不起，只有计时项目才能结束服务！");
inline const QString ServiceEnded = QStringLiteral("该服务消费已经结束！");
} // namespace ordermsg

// The commission person written on a new line from the goods row's role and person: both
// given (neither "无") joined by ";", else the role, else the person; "无" when neither is
// given, so the bar can still pick the line for issue.
QString orderCommissionPerson(const QString &role, const QString &person);

struct OrderRequest {
    QString playId;
    QString table;
    QString goods;
    // The goods tab the item was chosen on; empty: the item's own consumption class.
    QString tab;
    QString waiter; // commission person chosen at order; empty: from the goods row
    QString operatorName;
    QString permittedItems;      // the role's permitted items; ordering needs 开台
    QString operateOthersTables; // 允许操作他人开台桌台
    QString bar;     // the operator's stock bar counter
    QString station; // the operator's cashier station
    bool zeroStockAllowed = false;
    bool cashierMaySell = true;
    bool depositTablesMayOrder = true;
};

struct OrderOutcome {
    bool ok = false;
    QString message;
    qint64 lineId = 0; // TableConsumerDetail.TCD_ID written or changed
    int lineState = 0;
};

OrderOutcome orderItem(Db &db, const Clock &clock, const OrderRequest &request);

struct EndServiceRequest {
    QString playId; // the bill the line must belong to
    qint64 lineId = 0;
    double fee = 0; // the line's fee as shown when it was ended
    QString operatorName;
    QString bar;
    QString station;
};

// Ends one timed line of the open bill (state 0 or 1): state 3, its fee and end time
// written, its count put back at the bar when the bar keeps the item, and the end recorded
// as a put-back return.
OrderOutcome endService(Db &db, const Clock &clock, const EndServiceRequest &request);

} // namespace lanvira
