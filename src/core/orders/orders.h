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
inline const QString NoTableChosen = QStringLiteral("对不起，请选择要操作的桌台！");
inline const QString TableNotOpen = QStringLiteral("对不起，当前选定桌台未处于开台状态，不能进行消费！");
inline const QString BatchNoSellRight = QStringLiteral("对不起，您没有销售权限，您可以要求管理员修改系统设置！");
inline const QString BatchBundle = QStringLiteral("对不起，套餐商品不能进行批量消费，请双击此套餐进行点单！");
inline const QString BatchNoStockRow = QStringLiteral("此商品在库存中不存在，不能批量消费！");
inline const QString BatchShort = QStringLiteral("此商品的库存量不足，不能继续消费！欲消费请申请商品入库！");
inline const QString BatchAskShort = QStringLiteral("此商品的库存量不够此次销售量，是否要继续销售？");
inline const QString BatchCount = QStringLiteral("消费数量必须是1到50之间的整数！");
inline const QString BatchDone = QStringLiteral("批量消费录入成功！");
inline const QString ReturnTimedTooLate = QStringLiteral("对不起，计时消费类商品点单超过10分钟后不能退货！");
inline const QString ReturnTooLate = QStringLiteral("消费距离现在已经超过3个小时，不能退货！");
inline const QString ReturnCount = QStringLiteral("退货数量必须大于0且不能超过点单数量！");
inline const QString ReturnDone = QStringLiteral("退货成功！");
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

// A batch order: one line of one good (never a bundle) in a quantity of 1 to 50. The same
// rights, guards and zero-stock rule as a single order; the bill is re-checked open (and
// the table's) inside the transaction. A quantity above the bar's stock, with zero-stock
// sales allowed, comes back as a question unless `confirmedShort`.
struct BatchOrderRequest {
    OrderRequest order; // tab and waiter are not used
    int count = 1;
    bool confirmedShort = false;
};

struct BatchOrderOutcome : OrderOutcome {
    QString question; // set (and ok false) when the shortage must be confirmed
};

BatchOrderOutcome batchOrder(Db &db, const Clock &clock, const BatchOrderRequest &request);

// The line a return or end of service acts on, as the checks before them read it.
struct OrderLine {
    qint64 id = 0;
    QString playId;
    QString table;
    QString goods;
    double count = 0;
    int feeType = 1; // the item's CM_FeeType: 1 counted, else timed
    int state = 0;
    bool bundle = false;
    QString orderedAt;
    QString person; // P_Tcr
    QString bar;    // P_BarCounter: the bar the line's goods were taken from
};

struct ReturnCheck {
    bool ok = false;
    QString message;
    OrderLine line;
};

// The checks of a return before the supervisor is asked: the line of this open bill in
// state 0 or 1, a timed item within 10 whole minutes of its order, any item within 3 whole
// hours.
ReturnCheck checkReturn(Db &db, const Clock &clock, const QString &playId, qint64 lineId);

struct ReturnRequest {
    QString playId; // the bill the line must belong to
    qint64 lineId = 0;
    double count = 0; // 0: the whole line; less than the line's count: that many of it
    QString operatorName;
    QString station; // the operator's station
};

// Returns a line (or part of it): the line set to returned, the goods put back at the bar
// the line was taken from when they never left it or the station keeps its own shelf
// (BackGoodsRecord type 2), otherwise recorded for the bar to put back later (type 0). A
// bundle puts back each member. All checks of checkReturn are repeated in one transaction.
OrderOutcome returnLine(Db &db, const Clock &clock, const ReturnRequest &request);

struct EndServiceRequest {
    QString playId; // the bill the line must belong to
    qint64 lineId = 0;
    double fee = 0; // the line's fee as shown when it was ended
    QString operatorName;
    QString station;
};

// Ends one timed line of the open bill (state 0 or 1): state 3, its fee and end time
// written, its count put back at the line's own bar when that bar keeps the item, and the
// end recorded as a put-back return.
OrderOutcome endService(Db &db, const Clock &clock, const EndServiceRequest &request);

} // namespace lanvira
