// Take-away sales over the counter.
#include "takeaway/takeaway.h"

#include "access/authorise.h"
#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/gbk.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "goods/goodsoutcome.h"
#include "members/cardpayment.h"

#include <QMap>
#include <cmath>

namespace lanvira {

namespace {

// Written as the commission person when a line has no commission, and offered as the first choice
// in the commission-person list.
const QString kNone = QStringLiteral("无");
// Goods whose name contains this word are never offered or sold at the take-away counter.
const QString kVoucherWord = QStringLiteral("代金券");
// Receipt numbers are this prefix, the operator id and a 14-character stamp in
// kReceiptStampFormat. receiptMoment reads the stamp back from the last 14 characters, so the
// stamp must stay at the end.
const QString kReceiptPrefix = QStringLiteral("WM");
const char *const kReceiptStampFormat = "yyyyMMddHHmmss";

QString num(double v)
{
    return goods::numberText(v);
}

// A refusal found inside a transaction: it rolls back.
struct Refusal {
    QString message;
};

// Any stored line under the number counts, returned or not, so a number is never issued twice.
bool receiptUsed(Db &db, const QString &receipt)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM OutSaleRecord WHERE OS_ID = :v1"), {receipt}).isValid();
}

// A good the counter may sell: it has a stock row at the bar, is no bundle and no voucher.
std::optional<TakeAwayGoods> sellableGood(Db &db, const QString &bar, const QString &name)
{
    // Looks the good up by exact name at this bar. A good with no stock row at the bar is not
    // found here even if it is in Consumer.
    Query q = db.exec(QStringLiteral("SELECT c.CM_Name, s.s_gc, c.CM_OutSalePrice, c.CM_TC_Point, c.CM_ISShare "
                                     "FROM Bar_Stocks s JOIN Consumer c ON c.CM_Name = s.s_gn "
                                     "WHERE s.bar_name = :v1 AND c.CM_Name = :v2"),
                      {bar, name});
    // Column 4 is CM_ISShare: any nonzero value excludes the good, as does a name containing the
    // voucher word.
    if (!q.next() || q.integer(4) != 0 || q.text(0).contains(kVoucherWord))
        return std::nullopt;
    // The quantity is the bar's stock count s_gc, which checkTakeAwayLine compares against zero.
    return TakeAwayGoods{q.text(0), q.number(1), q.number(2), q.number(3)};
}

// Reads a row selected with kSaleLineColumns, so the column indexes here must follow that list's
// order. The card is trimmed, so a card column holding only spaces reads as no card.
TakeAwaySaleLine saleLineFrom(Query &q)
{
    TakeAwaySaleLine l;
    l.id = q.value(0).toLongLong();
    l.receipt = q.text(1);
    l.goods = q.text(2);
    l.count = q.number(3);
    l.price = q.number(4);
    l.amount = q.number(5);
    l.commission = q.number(6);
    l.commissionPerson = q.text(7);
    // An unparseable stamp gives an invalid time, and returnInTime refuses returns for it.
    l.soldAt = parseDateTimeText(q.text(8));
    l.card = q.text(9).trimmed();
    l.state = q.integer(10);
    return l;
}

// The trailing space lets callers append a WHERE clause directly.
const QString kSaleLineColumns = QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                                "OS_TCE, OS_TCR, OS_Time, OS_MID, OS_State FROM OutSaleRecord ");

double sumOf(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toDouble();
}

// Stored stamps are text. When one cannot be parsed, the raw text is shown rather than an empty
// cell.
QVariant timeValue(const QString &text)
{
    const QDateTime t = parseDateTimeText(text);
    return t.isValid() ? QVariant(t) : QVariant(text);
}

} // namespace

// Two sales by the same operator in the same second would get the same number, which
// freeTakeAwayReceiptNumber resolves.
QString takeAwayReceiptNumber(const QString &operatorId, const QDateTime &at)
{
    return kReceiptPrefix + operatorId + at.toString(QString::fromLatin1(kReceiptStampFormat));
}

// Walks forward a second at a time until no stored line uses the number. For example, if the stamp
// for the current second and the next one are both taken, the number two seconds later is
// returned. The check and the later insert are separate statements.
QString freeTakeAwayReceiptNumber(Db &db, const QString &operatorId, const QDateTime &at)
{
    QDateTime t = at;
    QString number = takeAwayReceiptNumber(operatorId, t);
    while (receiptUsed(db, number)) {
        t = t.addSecs(1);
        number = takeAwayReceiptNumber(operatorId, t);
    }
    return number;
}

// Rounded to one decimal more than money. For example, receivable 33.33 at 7 percent is 2.3331,
// which becomes 2.333 with two money decimals.
double takeAwayCommission(double receivable, double percent, int moneyDecimals)
{
    return roundMoney(receivable * percent / 100, moneyDecimals + 1);
}

std::vector<TakeAwayGoods> takeAwayGoods(Db &db, const QString &bar, const QString &typed)
{
    std::vector<TakeAwayGoods> out;
    const QString start = typed.trimmed();
    // The field's own prompt text counts as nothing typed, so it lists no goods.
    if (start.isEmpty() || start == takeawaymsg::Prompt)
        return out;
    // Prefix matching in code: LIKE treats % and _ in the typed text as patterns.
    Query q = db.exec(QStringLiteral("SELECT c.CM_Name, s.s_gc, c.CM_OutSalePrice, c.CM_TC_Point, c.CM_ShortName "
                                     "FROM Bar_Stocks s JOIN Consumer c ON c.CM_Name = s.s_gn "
                                     "WHERE s.bar_name = :v1 AND c.CM_ISShare = 0 ORDER BY c.CM_Name"),
                      {bar});
    while (q.next()) {
        const QString name = q.text(0);
        if (name.contains(kVoucherWord))
            continue;
        // Matches the start of the full name or the short name, case-insensitively. For example,
        // typing "co" can match a good by its short name even when its full name starts otherwise.
        if (!name.startsWith(start, Qt::CaseInsensitive) && !q.text(4).startsWith(start, Qt::CaseInsensitive))
            continue;
        out.push_back({name, q.number(1), q.number(2), q.number(3)});
    }
    return out;
}

QStringList takeAwayCommissionPersons(Db &db)
{
    // Sysusers come first in SU_ID order, then employees by name. A NULL su_ty counts as 0 and is
    // listed, and a name in both tables appears twice.
    QStringList out{kNone};
    Query users = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE COALESCE(su_ty, 0) <> 1 ORDER BY SU_ID"));
    while (users.next())
        out << users.text(0);
    Query staff = db.exec(QStringLiteral("SELECT Ep_name FROM Employee ORDER BY Ep_name"));
    while (staff.next())
        out << staff.text(0);
    return out;
}

// ---------------------------------------------------------------------------------------
// Lines

LineCheck checkTakeAwayLine(Db &db, const Clock &clock, const LineEntry &entry, const QString &bar,
                            bool zeroStockAllowed, int moneyDecimals)
{
    // The lambda sets the message and the field to focus and returns the result, so each check can
    // refuse in one line. out.ok stays false on every refusal.
    LineCheck out;
    auto refuse = [&out](const QString &message, const QString &field) {
        out.message = message;
        out.focusField = field;
        return out;
    };
    const QString goods = entry.goods.trimmed();
    if (goods.isEmpty() || goods == takeawaymsg::Prompt)
        return refuse(takeawaymsg::NoGoods, QStringLiteral("goods"));
    // Written as negations so that a NaN price, quantity or received amount is refused too.
    if (!(entry.price > 0))
        return refuse(takeawaymsg::NoPrice, QStringLiteral("price"));
    if (!(entry.quantity > 0))
        return refuse(takeawaymsg::NoQuantity, QStringLiteral("quantity"));
    if (!(entry.received > 0))
        return refuse(takeawaymsg::NoReceived, QStringLiteral("received"));
    QString person = entry.commissionPerson.trimmed();
    // A zero commission forces the person to kNone whatever was typed. A nonzero commission needs
    // a real person.
    if (entry.commission == 0)
        person = kNone;
    else if (person.isEmpty() || person == kNone)
        return refuse(takeawaymsg::NoCommissionPerson, QStringLiteral("person"));
    const std::optional<TakeAwayGoods> good = sellableGood(db, bar, goods);
    if (!good)
        return refuse(takeawaymsg::NotInStock, QStringLiteral("goods"));
    // Stock of zero or below only blocks the line when zero-stock selling is off.
    if (good->quantity <= 0 && !zeroStockAllowed)
        return refuse(takeawaymsg::ZeroStock, QStringLiteral("goods"));
    // Both sides are rounded to the venue's money decimals before comparing. For example, quantity
    // 3 at 2.5 gives a receivable of 7.5, so a received amount of 7 is refused.
    const double receivable = roundMoney(entry.quantity * entry.price, moneyDecimals);
    if (roundMoney(entry.received, moneyDecimals) < receivable)
        return refuse(takeawaymsg::ReceivedTooLow, QStringLiteral("received"));
    out.ok = true;
    out.line.goods = good->name;
    out.line.price = entry.price;
    out.line.quantity = entry.quantity;
    out.line.receivable = receivable;
    // Any change above the receivable stays in received. checkOutTakeAwayCash adds it into the
    // amount paid.
    out.line.received = roundMoney(entry.received, moneyDecimals);
    out.line.commission = entry.commission;
    out.line.commissionPerson = person;
    // The entry time is kept per line, and writeTakeAwaySale stores it as OS_Time.
    out.line.enteredAt = clock.now();
    return out;
}

double takeAwayTotal(const std::vector<TakeAwayLine> &lines)
{
    // Always rounded to 2 decimals, whatever the venue's money decimals are.
    double total = 0;
    for (const TakeAwayLine &l : lines)
        total += l.receivable;
    return roundMoney(total, 2);
}

// ---------------------------------------------------------------------------------------
// Checkout

QString writeTakeAwaySale(Db &db, const Clock &clock, const TakeAwaySale &sale, const QString &card,
                          std::vector<StockMove> *moves)
{
    // Both refusals here come before the transaction is opened. Later refusals return before
    // tx.commit(), so nothing is committed.
    if (sale.lines.empty())
        return takeawaymsg::NoLines;
    if (receiptUsed(db, sale.receipt))
        return takeawaymsg::ReceiptUsed;
    Transaction tx(db);
    // The stock of each good is checked and taken once for all its lines together.
    QMap<QString, double> perGood;
    // For example, two lines of a good with quantities 2 and 3 make a single stock take of 5. That
    // way one shortage check covers both lines, instead of each line passing alone.
    for (const TakeAwayLine &l : sale.lines)
        perGood[l.goods] += l.quantity;
    QMap<QString, double> stockBefore;
    for (auto it = perGood.cbegin(); it != perGood.cend(); ++it) {
        // The good is checked again at write time, since it may have been removed from the bar or
        // changed since the line was checked.
        if (!sellableGood(db, sale.bar, it.key()))
            return takeawaymsg::NotInStock;
        const SaleStockOutcome taken =
            saleStock(db, sale.bar, it.key(), it.value(), sale.zeroStockAllowed, SaleChannel::TakeAway, true);
        if (!taken.ok)
            return taken.message;
        for (const StockMove &m : taken.moves) {
            // The stock before the take is kept per good so that the log below can show a running
            // count across that good's lines.
            stockBefore.insert(m.goods, m.before);
            if (moves)
                moves->push_back(m);
        }
    }
    // The line state depends on whether the sale's station keeps stock itself.
    const int state = stationKeepsStock(db, sale.station) ? outsalestate::Issued : outsalestate::Waiting;
    const QString now = dateTimeText(clock.now());
    // One OutSaleRecord row per line, all under the same receipt. OS_TC is always 0 here.
    for (const TakeAwayLine &l : sale.lines) {
        db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                  "OS_Time, OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID, "
                                  "OS_FeeTIme, os_sfr) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, 0, "
                                  ":v10, :v11, :v12, :v13, :v14)"),
                   {sale.receipt, l.goods, l.quantity, l.price, l.receivable,
                    dateTimeText(l.enteredAt.isValid() ? l.enteredAt : clock.now()), sale.operatorName,
                    l.commissionPerson.isEmpty() ? kNone : l.commissionPerson, l.commission, state, sale.bar,
                    card, now, sale.operatorName});
        // Continuing the 2 + 3 example with 10 in stock before, the first line logs 10 to 8 and
        // the second 8 to 5.
        const double before = stockBefore.value(l.goods);
        const double after = before - l.quantity;
        stockBefore.insert(l.goods, after);
        writeSysLog(db, clock, sale.operatorName,
                    QStringLiteral("外卖 ") + num(l.quantity) + QStringLiteral("份 ") + l.goods +
                        QStringLiteral(" 实收：") + moneyText(l.receivable) + QStringLiteral(" 外卖前库存数量：") +
                        num(before) + QStringLiteral(",外卖后库存数量：") + num(after));
    }
    tx.commit();
    return {};
}

// The sale is taken by value so the receipt number can be replaced without touching the caller's
// copy.
TakeAwayOutcome checkOutTakeAwayCash(Db &db, const Clock &clock, TakeAwaySale sale)
{
    TakeAwayOutcome out;
    if (sale.lines.empty()) {
        out.message = takeawaymsg::NoLines;
        return out;
    }
    Transaction tx(db);
    // The receipt's own stamp, when it has one, picks the starting second. Otherwise the start is
    // now. The number is then moved forward until it is free, inside the same transaction as the
    // write.
    sale.receipt = freeTakeAwayReceiptNumber(db, sale.operatorId, receiptMoment(sale.receipt, clock.now()));
    const QString refusal = writeTakeAwaySale(db, clock, sale, QString(), &out.moves);
    if (!refusal.isEmpty()) {
        // Moves from a refused write are dropped so the caller never reports stock moves that were
        // not committed.
        out.moves.clear();
        out.message = refusal;
        return out;
    }
    tx.commit();
    out.ok = true;
    out.receipt = sale.receipt;
    out.total = takeAwayTotal(sale.lines);
    // Paid is the sum of amounts received, change included. Total is the sum of receivables.
    for (const TakeAwayLine &l : sale.lines)
        out.paid += l.received;
    out.paid = roundMoney(out.paid, 2);
    return out;
}

TakeAwayOutcome checkOutTakeAwayByCard(Db &db, const Clock &clock, TakeAwaySale sale, const QString &card,
                                       const QString &password, bool typedByHand)
{
    TakeAwayOutcome out;
    if (sale.lines.empty()) {
        out.message = takeawaymsg::NoLines;
        return out;
    }
    // A card pays the receivable: what was typed as received does not matter.
    for (TakeAwayLine &l : sale.lines)
        l.received = l.receivable;
    // The number is chosen before payByCard runs and outside a transaction here. It is also the
    // payment's reference.
    sale.receipt = freeTakeAwayReceiptNumber(db, sale.operatorId, receiptMoment(sale.receipt, clock.now()));
    const QString cardNo = card.trimmed();
    CardPaymentRequest r;
    r.card = cardNo;
    r.password = password;
    r.typedByHand = typedByHand;
    r.total = takeAwayTotal(sale.lines);
    r.reference = sale.receipt;
    r.operatorName = sale.operatorName;
    std::vector<StockMove> moves;
    // payByCard calls this to write the sale with its connection. The moves are cleared first so
    // only the last call's moves are reported.
    r.writeSale = [&](Db &d) {
        moves.clear();
        return writeTakeAwaySale(d, clock, sale, cardNo, &moves);
    };
    // On a refusal only the message and the password flag are filled, and the receipt number is
    // not returned.
    const CardPaymentOutcome paid = payByCard(db, clock, r);
    if (!paid.ok) {
        out.message = paid.message;
        out.passwordRefused = paid.passwordRefused;
        return out;
    }
    out.ok = true;
    out.receipt = sale.receipt;
    out.total = r.total;
    out.paid = r.total;
    out.card = cardNo;
    out.balanceBefore = paid.balanceBefore;
    out.balanceAfter = paid.balanceAfter;
    // These are the moves captured by the last writeSale call.
    out.moves = moves;
    return out;
}

QDateTime receiptMoment(const QString &receipt, const QDateTime &fallback)
{
    // Takes the last 14 characters as the stamp, so an operator id of any length works.
    const QString stamp = receipt.right(14);
    const QDateTime t = QDateTime::fromString(stamp, QString::fromLatin1(kReceiptStampFormat));
    // Only a receipt with the WM prefix and a parseable stamp yields its own moment. Anything
    // else, an empty receipt included, gives the fallback.
    return receipt.startsWith(kReceiptPrefix) && t.isValid() ? t : fallback;
}

// ---------------------------------------------------------------------------------------
// Orders from an ordering station

QStringList stationOrderWaiters(Db &db, const QString &bar)
{
    // The leading empty name is the no-filter choice: stationOrders and stationOrderLines skip the
    // waiter condition when the waiter is empty.
    QStringList out{QString()};
    Query q = db.exec(QStringLiteral("SELECT DISTINCT OS_TCR FROM OutSaleRecord WHERE OS_State = -1 AND "
                                     "OS_Barcounter = :v1 ORDER BY OS_TCR"),
                      {bar});
    while (q.next())
        out << q.text(0);
    return out;
}

std::vector<StationOrder> stationOrders(Db &db, const QString &bar, const QString &waiter)
{
    std::vector<StationOrder> out;
    // Orders still to be charged (state -1) are grouped into one row per receipt, operator and
    // waiter, with their summed count and value.
    QString sql = QStringLiteral("SELECT OS_ID, SUM(OS_SaleCount), SUM(OS_SaleCount * OS_SalePrice), OS_OP, OS_TCR "
                                 "FROM OutSaleRecord WHERE OS_State = -1 AND OS_Barcounter = :v1");
    QVariantList params{bar};
    if (!waiter.isEmpty()) {
        sql += QStringLiteral(" AND OS_TCR = :v2");
        params << waiter;
    }
    sql += QStringLiteral(" GROUP BY OS_ID, OS_OP, OS_TCR ORDER BY OS_TCR DESC, OS_ID");
    Query q = db.exec(sql, params);
    while (q.next())
        out.push_back({q.text(0), q.number(1), roundMoney(q.number(2), 2), q.text(3), q.text(4)});
    return out;
}

std::vector<StationOrderLine> stationOrderLines(Db &db, const QString &bar, const QString &receipt,
                                                const QString &waiter)
{
    std::vector<StationOrderLine> out;
    QString sql = QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_OP, OS_TCR, OS_Time, "
                                 "OS_FeeTIme FROM OutSaleRecord WHERE OS_State = -1 AND OS_Barcounter = :v1 AND "
                                 "OS_SaleCount > 0");
    QVariantList params{bar};
    if (!receipt.isEmpty()) {
        params << receipt;
        // Placeholders are numbered from params.size(). With only a waiter it is :v2, and with
        // both filters the receipt is :v2 and the waiter :v3.
        sql += QStringLiteral(" AND OS_ID = :v%1").arg(params.size());
    }
    if (!waiter.isEmpty()) {
        params << waiter;
        sql += QStringLiteral(" AND OS_TCR = :v%1").arg(params.size());
    }
    sql += QStringLiteral(" ORDER BY OS_ID, OSR_ID");
    Query q = db.exec(sql, params);
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.text(1), q.text(2), q.number(3), q.number(4), q.text(5), q.text(6),
                       q.text(7), q.text(8)});
    return out;
}

bool hasStationOrders(Db &db, const QString &bar)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM OutSaleRecord WHERE OS_State = -1 AND OS_Barcounter = :v1"),
                     {bar})
        .isValid();
}

// The amount is shown with moneyText, the same format the charge message and logs use.
QString chargeQuestion(const QString &receipt, double amount)
{
    return QStringLiteral("您是否要对外卖单据号为 ") + receipt + QStringLiteral("的外卖单据进行收费？收费金额是：") +
           moneyText(amount) + QStringLiteral(" 元 ！");
}

// Turns an ordering-station order into a charged sale inside one transaction. Every return before
// tx.commit() leaves the stock takes and updates uncommitted.
ChargeOutcome chargeStationOrder(Db &db, const Clock &clock, const QString &receipt, const QString &bar,
                                 const QString &operatorName, bool zeroStockAllowed)
{
    ChargeOutcome out;
    Transaction tx(db);
    Query q = db.exec(QStringLiteral("SELECT OSR_ID, CM_Name, OS_SaleCount, OS_SalePrice FROM OutSaleRecord "
                                     "WHERE OS_ID = :v1 AND OS_Barcounter = :v2 AND OS_State = -1 ORDER BY OSR_ID"),
                      {receipt, bar});
    struct Line {
        qint64 id;
        QString goods;
        double count;
        double price;
    };
    std::vector<Line> lines;
    QMap<QString, double> perGood;
    while (q.next()) {
        lines.push_back({q.value(0).toLongLong(), q.text(1), q.number(2), q.number(3)});
        // Only positive counts are taken from stock. A zero or negative line is still charged
        // below, at count times price.
        if (q.number(2) > 0)
            perGood[q.text(1)] += q.number(2);
    }
    // No rows still at state -1 means the order was charged or removed elsewhere.
    if (lines.empty()) {
        out.message = takeawaymsg::OrderGone;
        return out;
    }
    for (auto it = perGood.cbegin(); it != perGood.cend(); ++it) {
        // As at the counter, stock is taken once per good for the whole order.
        const SaleStockOutcome taken =
            saleStock(db, bar, it.key(), it.value(), zeroStockAllowed, SaleChannel::TakeAway, true);
        if (!taken.ok) {
            out.message = taken.message;
            out.moves.clear();
            return out;
        }
        out.moves.insert(out.moves.end(), taken.moves.begin(), taken.moves.end());
    }
    const QString now = dateTimeText(clock.now());
    double amount = 0;
    for (const Line &l : lines) {
        // The fee is rounded per line to 2 decimals, and the order amount is the sum of those
        // rounded fees.
        const double fee = roundMoney(l.count * l.price, 2);
        // The State = -1 guard makes each update fail if another desk charged the line meanwhile.
        // Anything but exactly one changed row refuses the whole order.
        if (db.execute(QStringLiteral("UPDATE OutSaleRecord SET OS_State = 0, OS_Fee = :v1, OS_FeeTIme = :v2, "
                                      "os_sfr = :v3 WHERE OSR_ID = :v4 AND OS_State = -1"),
                       {fee, now, operatorName, l.id}) != 1) {
            out.message = takeawaymsg::OrderGone;
            out.moves.clear();
            return out;
        }
        amount += fee;
    }
    out.amount = roundMoney(amount, 2);
    writeSysLog(db, clock, operatorName,
                QStringLiteral("对外卖单据") + receipt + QStringLiteral("收费：") + moneyText(out.amount) +
                    QStringLiteral(" 元"));
    tx.commit();
    out.ok = true;
    out.message = QStringLiteral("外卖单据号为 ") + receipt +
                  QStringLiteral("的外卖单据收费成功，现在可以领取商品！");
    return out;
}

// ---------------------------------------------------------------------------------------
// Returns

std::optional<TakeAwaySaleLine> takeAwaySaleLine(Db &db, qint64 id)
{
    // The lookup by row id reads the line whatever its count or state. Callers check these
    // themselves.
    Query q = db.exec(kSaleLineColumns + QStringLiteral("WHERE OSR_ID = :v1"), {id});
    if (!q.next())
        return std::nullopt;
    return saleLineFrom(q);
}

std::optional<TakeAwaySaleLine> takeAwaySaleLine(Db &db, const QString &receipt, const QString &goods)
{
    // With several matching lines under a receipt, the newest one (highest OSR_ID) with a positive
    // count is taken.
    Query q = db.exec(kSaleLineColumns + QStringLiteral("WHERE OS_ID = :v1 AND CM_Name = :v2 AND OS_SaleCount > 0 "
                                                        "ORDER BY OSR_ID DESC"),
                      {receipt, goods});
    if (!q.next())
        return std::nullopt;
    return saleLineFrom(q);
}

bool returnInTime(const QDateTime &soldAt, const QDateTime &now)
{
    if (!soldAt.isValid())
        return false;
    // The gap is counted in whole hours, rounded down. For example, if kReturnHours were 2, a sale
    // 2 h 59 min old gives 10740 / 3600 = 2 and still passes.
    const qint64 seconds = civilSeconds(now) - civilSeconds(soldAt);
    // A sale stamped in the future (a clock put back) counts as just made.
    return seconds < 0 || seconds / 3600 <= kReturnHours;
}

double takeAwayRefund(const TakeAwaySaleLine &line, double count, int moneyDecimals)
{
    // A line whose fee is zero refunds nothing, whatever its price.
    if (line.amount == 0)
        return 0;
    // The refund never exceeds what the line still holds. For example, 2 at 3.5 gives 7, but a
    // line with a fee of 6 refunds only 6.
    return std::min(roundMoney(count * line.price, moneyDecimals), line.amount);
}

TakeAwayReturnOutcome returnTakeAway(Db &db, const Clock &clock, const TakeAwayReturnRequest &request)
{
    TakeAwayReturnOutcome out;
    // The outcome is reset before setting the message, so no field filled before the refusal (such
    // as backInStock) reaches the caller.
    auto refuse = [&out](const QString &message) {
        out = TakeAwayReturnOutcome{};
        out.message = message;
        return out;
    };
    // These first checks use a read outside the transaction. They are repeated on a fresh read
    // inside it.
    const std::optional<TakeAwaySaleLine> seen = takeAwaySaleLine(db, request.lineId);
    if (!seen || seen->count <= 0)
        return refuse(takeawaymsg::SaleChanged);
    if (seen->state == outsalestate::Ordered)
        return refuse(takeawaymsg::ReturnUnpaid);
    const QDateTime now = clock.now();
    if (!returnInTime(seen->soldAt, now))
        return refuse(takeawaymsg::TooLate);
    // A caller that already obtained authorisation passes request.authorised and skips the role
    // check.
    if (!request.authorised && authorisationRequired(db, request.role, QString(), AuthKind::TakeAwayReturn))
        return refuse(takeawaymsg::NoReturnRight);
    // isfinite also refuses a NaN or infinite count, which the <= 0 test alone would let through.
    if (!std::isfinite(request.count) || request.count <= 0)
        return refuse(takeawaymsg::ReturnNothing);
    if (request.count > seen->count)
        return refuse(takeawaymsg::ReturnTooMany);

    try {
        Transaction tx(db);
        // The sold quantity as it is now: a return made meanwhile at another desk counts.
        const std::optional<TakeAwaySaleLine> line = takeAwaySaleLine(db, request.lineId);
        if (!line || line->state == outsalestate::Ordered)
            throw Refusal{takeawaymsg::SaleChanged};
        if (request.count > line->count)
            throw Refusal{takeawaymsg::ReturnTooMany};
        const double refund = takeAwayRefund(*line, request.count, request.moneyDecimals);
        const double left = line->count - request.count;
        const bool emptied = left <= 0;
        // The commission shrinks with the quantity; the person goes when nothing is left.
        const double commission =
            emptied ? 0 : roundMoney(line->commission * left / line->count, request.moneyDecimals + 1);
        // Both updates match on the count just read and a state of 0 or more. If another return
        // lands between the read and the write, no row changes and the return is refused.
        const int changed =
            emptied ? db.execute(QStringLiteral("UPDATE OutSaleRecord SET OS_SaleCount = 0, OS_Fee = 0, OS_TCE = 0, "
                                                "OS_TCR = :v1, OS_State = :v2 WHERE OSR_ID = :v3 AND "
                                                "OS_SaleCount = :v4 AND OS_State >= 0"),
                                 {kNone, outsalestate::Issued, line->id, line->count})
                    : db.execute(QStringLiteral("UPDATE OutSaleRecord SET OS_SaleCount = :v1, OS_Fee = :v2, "
                                                "OS_TCE = :v3 WHERE OSR_ID = :v4 AND OS_SaleCount = :v5 AND "
                                                "OS_State >= 0"),
                                 {left, roundMoney(line->amount - refund, 2), commission, line->id, line->count});
        if (changed != 1)
            throw Refusal{takeawaymsg::SaleChanged};

        // Stock goes back to the bar only when the request's station keeps stock. The return
        // record notes which case applied.
        out.backInStock = stationKeepsStock(db, request.station);
        if (out.backInStock)
            giveBackBarStock(db, request.bar, line->goods, request.count);
        const QString nowText = dateTimeText(now);
        db.execute(QStringLiteral("INSERT INTO OutSaleBackRecord (osb_id, cm_name, os_backCount, os_BackJE, "
                                  "OS_Reseaon, OS_Op, OS_Time, OSB_Yjkc, TCR, BI_Time) VALUES (:v1, :v2, :v3, :v4, "
                                  ":v5, :v6, :v7, :v8, :v9, :v10)"),
                   {line->receipt, line->goods, request.count, refund, request.reason, request.operatorName, nowText,
                    out.backInStock ? QStringLiteral("是") : QStringLiteral("否"), line->commissionPerson,
                    out.backInStock ? QVariant(nowText) : QVariant(QMetaType::fromType<QString>())});

        MemberChange change;
        change.type = kTakeAwayReturnWord;
        change.amountChange = refund;
        change.reference = line->receipt;
        change.memo = kNone;
        change.operatorName = request.operatorName;
        // A card sale refunds to the member: the balance rises and the consumption total falls by
        // the refund. A card with no Member row changes nothing, and balanceAfter stays unset.
        if (!line->card.isEmpty()) {
            Query m = db.exec(QStringLiteral("SELECT M_YE, M_JF FROM Member WHERE M_id = :v1"), {line->card});
            if (m.next()) {
                change.balanceBefore = m.number(0);
                change.pointsBefore = m.number(1);
                db.execute(QStringLiteral("UPDATE Member SET M_YE = M_YE + :v1, M_XFZE = M_XFZE - :v2 "
                                          "WHERE M_id = :v3"),
                           {refund, refund, line->card});
                out.balanceAfter = roundMoney(change.balanceBefore + refund, 2);
            }
            change.card = line->card;
        }
        // The member change log is written for cash returns too, with no card and no balance.
        writeMemberChangeLog(db, clock, change);
        writeSysLog(db, clock, request.operatorName,
                    kTakeAwayReturnWord + num(request.count) + QStringLiteral("份 ") + line->goods +
                        QStringLiteral(" 原因：") + request.reason);
        tx.commit();
        out.ok = true;
        out.refund = refund;
        out.message = takeawaymsg::ReturnDone;
    } catch (const Refusal &r) {
        return refuse(r.message);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// The receipt

QString takeAwayReceiptText(const QString &receipt, const std::vector<ReceiptLine> &lines, double total,
                            const Venue &venue)
{
    // The two empty lines at the top and three before the venue line are kept as blank lines of
    // the receipt.
    QStringList out;
    out << QString() << QString();
    out << QStringLiteral("--------------------------外卖小票---------------------");
    out << QStringLiteral("   商品名称               单价         数量          ");
    out << QString(55, QLatin1Char('-'));
    for (const ReceiptLine &l : lines)
        out << QStringLiteral("   ") + gbkPadRight(l.goods, 23) + gbkPadRight(moneyText(l.price), 13) +
                   num(l.quantity);
    out << QStringLiteral("   ") + QString(52, QLatin1Char('-'));
    // The total is rounded to 2 decimals before printing, whatever was passed in.
    out << QStringLiteral("   合计：") + moneyText(roundMoney(total, 2)) + QStringLiteral(" 元");
    out << QStringLiteral("   小票号：") + receipt;
    out << QString() << QString() << QString();
    out << QStringLiteral("   ") + venue.name + QStringLiteral("    电话：") + venue.telephone;
    return out.join(QLatin1Char('\n'));
}

std::optional<QString> storedTakeAwayReceipt(Db &db, const QString &receipt, const Venue &venue)
{
    // An unknown receipt gives no text. A known receipt whose lines were all returned still gives
    // a receipt with no lines and a total of 0.
    if (!receiptUsed(db, receipt))
        return std::nullopt;
    Query q = db.exec(QStringLiteral("SELECT CM_Name, OS_SalePrice, OS_SaleCount FROM OutSaleRecord WHERE OS_ID = :v1 "
                                     "AND OS_SaleCount > 0 ORDER BY OSR_ID"),
                      {receipt});
    std::vector<ReceiptLine> lines;
    double total = 0;
    while (q.next()) {
        lines.push_back({q.text(0), q.number(1), q.number(2)});
        // The total is recomputed from price times count, not from the stored fee, and is left
        // unrounded until the text rounds it.
        total += q.number(1) * q.number(2);
    }
    return takeAwayReceiptText(receipt, lines, total, venue);
}

QString reprintQuestion(const QString &receipt)
{
    return QStringLiteral("是否要重新打印外卖小票 ") + receipt + QStringLiteral(" ？");
}

// ---------------------------------------------------------------------------------------
// The record list and the sums

QDateTime takeAwayPeriodStart(Db &db, const QString &operatorName, const QString &station, const QDateTime &now)
{
    // The latest shift-change row (highest cr_Id) for this operator and station gives the start.
    // With no row or an unparseable time, the period starts now.
    const QDateTime start =
        parseDateTimeText(db.scalar(QStringLiteral("SELECT CR_kssj FROM ChangeUserRecord WHERE Cr_Jbr = :v1 AND "
                                                   "cr_bar = :v2 ORDER BY cr_Id DESC"),
                                    {operatorName, station})
                              .toString());
    return start.isValid() ? start : now;
}

TakeAwaySums takeAwaySums(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to)
{
    // All three sums share this base: charged rows (state 0 or more) by charge time within the
    // period, inclusive at both ends.
    const QString base = QStringLiteral("SELECT COALESCE(SUM(OS_Fee), 0) FROM OutSaleRecord WHERE OS_State >= 0 AND "
                                        "OS_FeeTIme >= :v1 AND OS_FeeTIme <= :v2");
    const QVariantList period{dateTimeText(from), dateTimeText(to)};
    TakeAwaySums s;
    // The total and the card sum cover every operator, while the cash sum covers only the one who
    // charged. For example, a total of 100, card 30 and this operator's cash 50 leaves 20 charged
    // in cash by others.
    s.total = roundMoney(sumOf(db, base, period), 2);
    s.card = roundMoney(sumOf(db, base + QStringLiteral(" AND COALESCE(OS_MID, '') <> ''"), period), 2);
    s.cash = roundMoney(sumOf(db, base + QStringLiteral(" AND COALESCE(OS_MID, '') = '' AND os_sfr = :v3"),
                              period + QVariantList{operatorName}),
                        2);
    return s;
}

// Joins the three sums from takeAwaySums into one status line, in the order total, card, cash.
QString takeAwayStatusText(const TakeAwaySums &sums)
{
    return QStringLiteral("外卖：") + moneyText(sums.total) + QStringLiteral(",卡：") + moneyText(sums.card) +
           QStringLiteral(",现金：") + moneyText(sums.cash);
}

QList<ListRow> takeAwayListRows(Db &db, const TakeAwayListFilter &filter)
{
    // Lists sold lines with a positive count by entry time (OS_Time), not by charge time,
    // inclusive at both ends.
    QString sql = QStringLiteral("SELECT OSR_ID, OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, OS_Time, OS_OP, "
                                 "OS_TCR, OS_TCE, os_sfr, OS_MID, OS_FeeTIme FROM OutSaleRecord WHERE "
                                 "OS_SaleCount > 0 AND OS_Time >= :v1 AND OS_Time <= :v2");
    QVariantList params{dateTimeText(filter.from), dateTimeText(filter.to)};
    // The payment filter always applies: card lines are those with a nonblank card, and the rest
    // are cash. There is no choice for both.
    sql += filter.payment == SalePayment::Card ? QStringLiteral(" AND COALESCE(OS_MID, '') <> ''")
                                               : QStringLiteral(" AND COALESCE(OS_MID, '') = ''");
    if (!filter.receipt.trimmed().isEmpty()) {
        params << filter.receipt.trimmed();
        sql += QStringLiteral(" AND OS_ID = :v3");
    }
    sql += QStringLiteral(" ORDER BY OS_Time DESC, OSR_ID DESC");
    QList<ListRow> out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << ListRow{q.value(0).toLongLong(),
                       {q.text(1), q.text(2), q.number(3), q.number(4), q.number(5), timeValue(q.text(6)), q.text(7),
                        q.text(8), q.number(9), q.text(10), q.text(11), timeValue(q.text(12))}};
    return out;
}

// Sums OS_Fee for every line entered in the period, whatever its state, count or payment, unlike
// the filtered rows of takeAwayListRows.
double takeAwayListTotal(Db &db, const QDateTime &from, const QDateTime &to)
{
    return roundMoney(sumOf(db,
                            QStringLiteral("SELECT COALESCE(SUM(OS_Fee), 0) FROM OutSaleRecord WHERE OS_Time >= :v1 "
                                           "AND OS_Time <= :v2"),
                            {dateTimeText(from), dateTimeText(to)}),
                      2);
}

// Lists only the returns this operator made within the period, newest first, optionally for one
// receipt.
QList<ListRow> takeAwayReturnRows(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to,
                                  const QString &receipt)
{
    QString sql = QStringLiteral("SELECT OSBR_ID, osb_id, cm_name, os_backCount, os_BackJE, OS_Time, OS_Op, "
                                 "OS_Reseaon FROM OutSaleBackRecord WHERE OS_Op = :v1 AND OS_Time >= :v2 AND "
                                 "OS_Time <= :v3");
    QVariantList params{operatorName, dateTimeText(from), dateTimeText(to)};
    if (!receipt.trimmed().isEmpty()) {
        params << receipt.trimmed();
        sql += QStringLiteral(" AND osb_id = :v4");
    }
    sql += QStringLiteral(" ORDER BY OS_Time DESC, OSBR_ID DESC");
    QList<ListRow> out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << ListRow{q.value(0).toLongLong(),
                       {q.text(1), q.text(2), q.number(3), q.number(4), timeValue(q.text(5)), q.text(6), q.text(7)}};
    return out;
}

// Uses the same operator and period conditions as takeAwayReturnRows, without its receipt filter.
double takeAwayReturnTotal(Db &db, const QString &operatorName, const QDateTime &from, const QDateTime &to)
{
    return roundMoney(sumOf(db,
                            QStringLiteral("SELECT COALESCE(SUM(os_BackJE), 0) FROM OutSaleBackRecord WHERE "
                                           "OS_Op = :v1 AND OS_Time >= :v2 AND OS_Time <= :v3"),
                            {operatorName, dateTimeText(from), dateTimeText(to)}),
                      2);
}

} // namespace lanvira
