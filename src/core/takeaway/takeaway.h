// Take-away sales over the counter: the receipt number, the goods the counter sells, the
// line arithmetic and checks, the checkout in cash or from a member card, charging orders
// entered at an ordering station, returns within four hours, the receipt text and its
// reprint, the record list and the take-away sums of the operator's shift.
#pragma once

#include "common/listrow.h"
#include "common/session.h"
#include "stock/stock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

namespace takeawaymsg {
inline const QString Prompt = QStringLiteral("在此输入商品缩写后回车");
inline const QString NoGoods = QStringLiteral("请输入销售的商品！");
inline const QString NoPrice = QStringLiteral("请输入销售的商品价格！");
inline const QString NoQuantity = QStringLiteral("请输入销售的商品数量！");
inline const QString NoReceived = QStringLiteral("请输入实收金额！");
inline const QString NoCommissionPerson = QStringLiteral("请选择提成人！");
inline const QString NotInStock = QStringLiteral("对不起，库存中无此商品，不能对外销售！");
inline const QString ZeroStock = QStringLiteral("此商品的库存量为0，不能对外销售！欲销售需申请商品入库！");
inline const QString ZeroStockQuestion = QStringLiteral("此商品的库存量为0，是否要继续销售？");
inline const QString ReceivedTooLow = QStringLiteral("实收额小于应收额，不能进行外卖！");
inline const QString NoLines = QStringLiteral("没有任何点单，无法结账！");
inline const QString HasCardQuestion = QStringLiteral("消费者是否有会员卡？");
inline const QString PrintQuestion = QStringLiteral("对外销售录入成功,是否要打印外卖小票？");
inline const QString ReceiptUsed = QStringLiteral("此外卖小票号已被使用，请重新结账！");
inline const QString ReprintNoNumber =
    QStringLiteral("请输入要重新打印的小票号，或者在下方列表中右键选择要打印的外卖单！");
inline const QString UnknownReceipt = QStringLiteral("不存在此小票号！");
inline const QString TooLate = QStringLiteral("消费距离现在已经超过4个小时，不能退货！");
inline const QString ReturnTooMany = QStringLiteral("对不起，退货数量不能大于销售数量！");
inline const QString ReturnQuestion = QStringLiteral("您确认要退货？");
inline const QString ReturnDone = QStringLiteral("退货成功！");
inline const QString ReturnNothing = QStringLiteral("请输入退货数量！");
inline const QString ReturnUnpaid = QStringLiteral("此外卖单据尚未收费，不能退货！");
inline const QString SaleChanged = QStringLiteral("此外卖记录已经发生变化，请刷新后重试！");
inline const QString NoReturnRight = QStringLiteral("对不起，您没有外卖销售退货的权限！");
inline const QString PendingOrders = QStringLiteral("有待收费外卖单据");
// Shown in the status bar while the alert loop cannot read the database (it keeps trying).
inline const QString AlertsFailed = QStringLiteral("外卖提醒读取数据失败：");
inline const QString OrderGone = QStringLiteral("此外卖单据已经收费或不存在，请刷新！");
inline const QString NoTakeAwayRight = QStringLiteral("对不起，只有具有开台权限才能外卖！");
inline const QString CashierMayNotSell = QStringLiteral("对不起，您没有外销售权限，您可以要求管理员修改系统设置！");
} // namespace takeawaymsg

// The member change log and system log word of a return.
inline const QString kTakeAwayReturnWord = QStringLiteral("外卖退货");
// OutSaleRecord.OS_State.
namespace outsalestate {
inline constexpr int Ordered = -1; // entered at an ordering station, not charged
inline constexpr int Waiting = 0;  // charged, waiting for the bar to issue it
inline constexpr int Issued = 1;
} // namespace outsalestate
// Returns are taken within this many whole hours of the sale.
inline constexpr int kReturnHours = 4;

// "WM" + the operator's id + yyyyMMddHHmmss of `at`.
QString takeAwayReceiptNumber(const QString &operatorId, const QDateTime &at);
// The number for `at`, or for the first later second whose number no sale line uses yet.
QString freeTakeAwayReceiptNumber(Db &db, const QString &operatorId, const QDateTime &at);
// The moment a receipt number was made for; `fallback` when it is not of that shape.
QDateTime receiptMoment(const QString &receipt, const QDateTime &fallback);

// The commission of a line: receivable x percent / 100, rounded half away from zero to one
// decimal more than the money decimals.
double takeAwayCommission(double receivable, double percent, int moneyDecimals);

// ---------------------------------------------------------------------------------------
// Choosing goods.

struct TakeAwayGoods {
    QString name;
    double quantity = 0; // at the bar
    double price = 0;    // the take-away price
    double percent = 0;  // commission percentage
};

// The goods at `bar` whose abbreviation or name starts with `typed` (bundles and vouchers
// excluded), by name. Nothing for empty text.
std::vector<TakeAwayGoods> takeAwayGoods(Db &db, const QString &bar, const QString &typed);

// "提成人：": "无", every operator whose su_ty is not 1, then every employee.
QStringList takeAwayCommissionPersons(Db &db);

// ---------------------------------------------------------------------------------------
// Lines and their checks.

struct TakeAwayLine {
    QString goods;
    double price = 0;
    double quantity = 0;
    double receivable = 0;
    double received = 0;
    double commission = 0;
    QString commissionPerson = QStringLiteral("无"); // kept per line
    QDateTime enteredAt;
};

// What the sale tab holds when "录单" is pressed.
struct LineEntry {
    QString goods;        // the name box (the prompt counts as empty)
    double price = 0;
    double quantity = 0;
    double received = 0;
    double commission = 0;
    QString commissionPerson;
};

struct LineCheck {
    bool ok = false;
    QString message;
    QString focusField; // goods, price, quantity, received, person
    TakeAwayLine line;  // when ok: the line to append
};

// The checks of "录单" in their order; the line's stock row is looked up at `bar`.
LineCheck checkTakeAwayLine(Db &db, const Clock &clock, const LineEntry &entry, const QString &bar,
                            bool zeroStockAllowed, int moneyDecimals);

// ---------------------------------------------------------------------------------------
// Checkout.

struct TakeAwaySale {
    QString receipt;   // as shown; a number already used takes the next second
    std::vector<TakeAwayLine> lines;
    QString operatorId;
    QString operatorName;
    QString bar;       // stock bar counter
    QString station;   // cashier station: its own stock issues at once
    bool zeroStockAllowed = false;
};

struct TakeAwayOutcome {
    bool ok = false;
    QString message;
    bool passwordRefused = false;
    QString receipt;        // as stored
    double total = 0;
    double paid = 0;        // cash received, or the card amount
    QString card;
    double balanceBefore = 0;
    double balanceAfter = 0;
    std::vector<StockMove> moves;
};

double takeAwayTotal(const std::vector<TakeAwayLine> &lines);

// Writes the sale lines and takes their stock, inside the caller's transaction: re-checks the
// stock of every good for its total quantity; `card` is empty for cash. Returns a refusal
// ("" when written) and the stock moves.
QString writeTakeAwaySale(Db &db, const Clock &clock, const TakeAwaySale &sale, const QString &card,
                          std::vector<StockMove> *moves = nullptr);

// Cash checkout: one transaction.
TakeAwayOutcome checkOutTakeAwayCash(Db &db, const Clock &clock, TakeAwaySale sale);
// Card checkout through the member-card payment: the card pays the whole total.
TakeAwayOutcome checkOutTakeAwayByCard(Db &db, const Clock &clock, TakeAwaySale sale, const QString &card,
                                       const QString &password, bool typedByHand);

// ---------------------------------------------------------------------------------------
// Orders from an ordering station (OS_State -1).

struct StationOrder {
    QString receipt;
    double count = 0;
    double amount = 0;     // quantity x price
    QString orderedBy;     // OS_OP
    QString commissionPerson;
};
struct StationOrderLine {
    qint64 id = 0;
    QString receipt;
    QString goods;
    double count = 0;
    double price = 0;
    QString orderedBy;
    QString commissionPerson;
    QString time;
    QString chargedAt;
};

QStringList stationOrderWaiters(Db &db, const QString &bar); // "" first, then every OS_TCR
std::vector<StationOrder> stationOrders(Db &db, const QString &bar, const QString &waiter = QString());
// The lines (quantity > 0) of one order, or of every waiting order when `receipt` is empty.
std::vector<StationOrderLine> stationOrderLines(Db &db, const QString &bar, const QString &receipt = QString(),
                                                const QString &waiter = QString());
bool hasStationOrders(Db &db, const QString &bar);

struct ChargeOutcome {
    bool ok = false;
    QString message;
    double amount = 0;
    std::vector<StockMove> moves;
};

// "您是否要对外卖单据号为 …的外卖单据进行收费？收费金额是：… 元 ！"
QString chargeQuestion(const QString &receipt, double amount);
// Charges the order's waiting lines at `bar`: state 0, amount = quantity x price, charged
// now by the operator; its goods are taken from the bar's stock (the zero-stock rule).
ChargeOutcome chargeStationOrder(Db &db, const Clock &clock, const QString &receipt, const QString &bar,
                                 const QString &operatorName, bool zeroStockAllowed);

// ---------------------------------------------------------------------------------------
// Returns.

struct TakeAwaySaleLine {
    qint64 id = 0; // OSR_ID
    QString receipt;
    QString goods;
    double count = 0;
    double price = 0;
    double amount = 0;
    double commission = 0;
    QString commissionPerson;
    QDateTime soldAt;
    QString card;
    int state = 0;
};
std::optional<TakeAwaySaleLine> takeAwaySaleLine(Db &db, qint64 id);
// The newest line of the receipt and good that still has a quantity.
std::optional<TakeAwaySaleLine> takeAwaySaleLine(Db &db, const QString &receipt, const QString &goods);

// Whole hours since the sale, counted down, at most four: true.
bool returnInTime(const QDateTime &soldAt, const QDateTime &now);
// The refund: count x price, 0 for a line sold for nothing.
double takeAwayRefund(const TakeAwaySaleLine &line, double count, int moneyDecimals = 2);

struct TakeAwayReturnRequest {
    qint64 lineId = 0;
    double count = 0;
    QString reason;
    QString operatorName;
    QString station;
    QString bar;
    bool authorised = false; // a supervisor confirmed it where the role needs one
    QString role;
    int moneyDecimals = 2;
};

struct TakeAwayReturnOutcome {
    bool ok = false;
    QString message;
    double refund = 0;
    bool backInStock = false;
    double balanceAfter = 0; // card sales
};

TakeAwayReturnOutcome returnTakeAway(Db &db, const Clock &clock, const TakeAwayReturnRequest &request);

// ---------------------------------------------------------------------------------------
// The receipt.

struct ReceiptLine {
    QString goods;
    double price = 0;
    double quantity = 0;
};
QString takeAwayReceiptText(const QString &receipt, const std::vector<ReceiptLine> &lines, double total,
                            const Venue &venue);
// The receipt from its stored lines (quantity > 0); nothing for an unknown number.
std::optional<QString> storedTakeAwayReceipt(Db &db, const QString &receipt, const Venue &venue);
QString reprintQuestion(const QString &receipt);

// ---------------------------------------------------------------------------------------
// The record list and the shift's sums.

// The start of the operator's current shift at the station (the newest shift record), or
// `now` when there is none.
QDateTime takeAwayPeriodStart(Db &db, const QString &operatorName, const QString &station, const QDateTime &now);

struct TakeAwaySums {
    double total = 0;
    double card = 0;
    double cash = 0; // without a card, charged by the operator
};
// Over the charged lines from `from` to `to` by their charge time.
TakeAwaySums takeAwaySums(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to);
// "外卖：" total ",卡：" card ",现金：" cash
QString takeAwayStatusText(const TakeAwaySums &sums);

enum class SalePayment { Cash, Card };
struct TakeAwayListFilter {
    QDateTime from;
    QDateTime to;
    QString receipt;   // exact, empty: all
    SalePayment payment = SalePayment::Cash;
};
// Sale lines with quantity > 0, newest first: 外卖流水号, 商品名称, 销售数量, 销售价格, 销售金额,
// 销售时间, 销售人员, 提成人, 提成额, 收费人, 会员卡, 收费时间. Key: OSR_ID.
QList<ListRow> takeAwayListRows(Db &db, const TakeAwayListFilter &filter);
// The amounts of all lines in the period.
double takeAwayListTotal(Db &db, const QDateTime &from, const QDateTime &to);
// The operator's returns of the period: 外卖流水号, 商品名称, 销售数量, 退还金额, 退货时间, 销售人员,
// 退货原因. Key: OSBR_ID.
QList<ListRow> takeAwayReturnRows(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to,
                                  const QString &receipt = QString());
double takeAwayReturnTotal(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to);

} // namespace lanvira
