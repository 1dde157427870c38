// Receipt texts of a checkout.
#include "checkout/receipt.h"

#include "billing/feeclasses.h"
#include "common/gbk.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {
namespace {

// These are the rule widths of the layout: 36 for section borders, 34 around item blocks, 31
// closing the last class block and 33 before the memo.
const QString kLine36Eq = QString(36, QLatin1Char('='));
const QString kLine36 = QString(36, QLatin1Char('-'));
const QString kLine34 = QString(34, QLatin1Char('-'));
const QString kLine31 = QString(31, QLatin1Char('-'));
const QString kLine33 = QString(33, QLatin1Char('-'));
const QString kYuan = QStringLiteral("￥");
const QString kYuanSuffix = QStringLiteral(" 元");

// The class labels of the fee lines, each with a trailing blank.
const std::array<QString, 4> kClassLabels{QStringLiteral("基础消费： "), QStringLiteral("商品消费： "),
                                          QStringLiteral("服务消费： "), QStringLiteral("租赁消费： ")};

// The label is padded to `width` GBK columns before the value is appended, so values line up in
// one column. A label already that wide pushes its value to the right.
QString labelled(const QString &label, const QString &value, int width = 20)
{
    return padLabel(label, width) + value;
}

// Label 消费合计： with amount 12.5 gives the padded label followed by ￥12.5 元. Passing withUnit false
// drops the 元 suffix.
QString amountLine(const QString &label, double amount, bool withUnit = true)
{
    return labelled(label, kYuan + moneyText(amount) + (withUnit ? kYuanSuffix : QString()));
}

// An end time that is blank or the text 0 marks a stretch that is still running. Callers print the
// checkout time in its place.
bool isRunningEnd(const QString &end)
{
    const QString t = end.trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

struct Stretch {
    QString start;
    QString end;
};

// Stretches are ordered by start time. A null end becomes an empty string, which isRunningEnd
// treats as still running.
std::vector<Stretch> readStretches(Db &db, const QString &playId)
{
    std::vector<Stretch> out;
    Query q = db.exec(QStringLiteral("SELECT P_StartTime, P_EndTime FROM TimeRecord WHERE P_ID = :v1 "
                                     "ORDER BY P_StartTime"),
                      {playId});
    while (q.next())
        out.push_back({q.text(0), q.isNull(1) ? QString() : q.text(1)});
    return out;
}

// The block of play stretches: the pauses, then one line per stretch.
void stretchBlock(QStringList &lines, const std::vector<Stretch> &stretches, const QString &checkoutTime,
                  bool onlyWhenSeveral)
{
    // Each closed stretch is counted as one pause.
    int closed = 0;
    for (const Stretch &s : stretches)
        if (!isRunningEnd(s.end))
            ++closed;
    // Merged records pass onlyWhenSeveral, so a single stretch is never shown for them. The main
    // bill also shows a lone stretch once it has closed. With no stretches at all, nothing is
    // written.
    const bool show = onlyWhenSeveral ? stretches.size() > 1 : (stretches.size() > 1 || closed > 0);
    if (!show)
        return;
    lines << labelled(QStringLiteral("暂停次数："), QString::number(closed) + QStringLiteral(" 次"));
    lines << kLine36;
    for (const Stretch &s : stretches)
        lines << padLabel(s.start, 19) + QStringLiteral("-->") +
                     padLabel(isRunningEnd(s.end) ? checkoutTime : s.end, 20);
    lines << kLine36;
}

// Counts print with up to 15 significant digits and no trailing zeros, so 2 prints as 2 and 1.5 as
// 1.5.
QString countText(double v)
{
    return QString::number(v, 'g', 15);
}

// Which bill lines a block of item lines lists.
struct ItemScope {
    bool linked = false;            // lines carried to the play id as well
    bool linkedBaseOnly = false;    // ...but only in the base class
    bool skipReturnedEveryClass = false; // returned lines left out of every class, not only goods
};

// Item lines of one consumption class, grouped as the receipt lists them.
QStringList itemLines(Db &db, const QString &playId, const ItemScope &scope, const QString &className,
                      const QString &checkoutTime)
{
    // Goods lines are untimed and always leave out returned lines (p_state -1). The other classes
    // also select start and end columns, at 6 and 7.
    const bool goods = className == kGoodsFeeClass;
    // linkedBaseOnly limits the parent-id link to the base class. The other classes then read only
    // lines of the play id itself.
    const bool linked = scope.linked && (!scope.linkedBaseOnly || className == kBaseFeeClass);
    QVariantList params{className, playId};
    QString owner = QStringLiteral("d.P_ID = :v2");
    if (linked) {
        // The same play id is bound a second time, as :v3, to match lines whose p_parentid points
        // at it.
        owner = QStringLiteral("(d.P_ID = :v2 OR d.p_parentid = :v3)");
        params << playId;
    }
    const QString times = goods ? QString() : QStringLiteral(", d.P_ConsumerTime, d.p_EndTime");
    const bool skipReturned = goods || scope.skipReturnedEveryClass;
    // %1 adds the time columns to both the select list and the grouping, so an item's lines are
    // summed per distinct start and end. ORDER BY MIN(TCD_ID) keeps the order in which items were
    // first entered.
    const QString sql =
        QStringLiteral("SELECT d.CM_Name, c.CM_Unit, c.CM_Fee, c.CM_CountUnit, d.P_FeeType, SUM(d.P_Count)%1 "
                       "FROM TableConsumerDetail d JOIN Consumer c ON c.CM_Name = d.CM_Name "
                       "WHERE c.CM_ClassName = :v1 AND %2%3 "
                       "GROUP BY d.CM_Name, c.CM_Unit, c.CM_Fee, c.CM_CountUnit, d.P_FeeType%1 "
                       "ORDER BY MIN(d.TCD_ID)")
            .arg(times, owner, skipReturned ? QStringLiteral(" AND d.p_state <> -1") : QString());
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next()) {
        // Each line is the padded name, the summed count, two blanks, the unit, and the price per
        // count unit in parentheses, such as "2  瓶 (5/1)".
        out << padLabel(q.text(0)) + countText(q.number(5)) + QStringLiteral("  ") + q.text(1) +
                   QStringLiteral(" (") + moneyText(q.number(2)) + QLatin1Char('/') + countText(q.number(3)) +
                   QLatin1Char(')');
        // Lines with fee type 1 get no time lines. Any other type gets a start and an end; goods
        // have an empty start and use the checkout time as the end.
        if (q.integer(4) != 1) {
            const QString start = goods ? QString() : q.text(6);
            // The condition groups as (goods || running end). For goods, the short circuit keeps
            // column 7, which their select lacks, from being read.
            const QString end = goods || isRunningEnd(q.text(7)) ? checkoutTime : q.text(7);
            // Start and end of a timed line stand on two lines of their own.
            out << QStringLiteral("开始时间：") + start;
            out << QStringLiteral("结束时间：") + end;
        }
    }
    return out;
}

// The item blocks per class, in the order base, goods, services, rentals.
void itemBlocks(QStringList &lines, Db &db, const QString &playId, const ItemScope &scope,
                const std::array<double, 4> &fees, const QString &checkoutTime)
{
    // A class with no item lines is skipped entirely, header included. The amount in the header is
    // the fee passed in, not a sum of the lines.
    for (size_t i = 0; i < feeClasses().size(); ++i) {
        const QStringList items = itemLines(db, playId, scope, feeClasses()[i], checkoutTime);
        if (items.isEmpty())
            continue;
        lines << amountLine(kClassLabels[i], fees[i]);
        lines << kLine34;
        lines << items;
        // Only the fourth block, rentals, closes with the shorter 31-column rule.
        lines << (i == 3 ? kLine31 : kLine34);
        lines << QString();
    }
}

// Only nonzero class fees get a line, in feeClasses() order.
void feeLines(QStringList &lines, const std::array<double, 4> &fees)
{
    for (size_t i = 0; i < fees.size(); ++i)
        if (fees[i] != 0)
            lines << amountLine(kClassLabels[i], fees[i]);
}

} // namespace

// Widths count GBK columns. A label of five Chinese characters takes ten columns and gets ten
// blanks at width 20.
QString padLabel(const QString &label, int width)
{
    const int used = gbkWidth(label);
    return used >= width ? label : label + QString(width - used, QLatin1Char(' '));
}

QString moneyText(double amount)
{
    // Zero is written explicitly as 0, which also covers negative zero. Other amounts use up to 15
    // significant digits.
    if (amount == 0)
        return QStringLiteral("0");
    return QString::number(amount, 'g', 15);
}

QStringList billTextLines(Db &db, const BillTextInput &in)
{
    // in.bill must point at a bill; it is dereferenced without a check.
    const CheckoutBill &bill = *in.bill;
    const PaymentSplit &s = in.split;
    // The checkout entry supplies the fee parts and total, and the split supplies every payment
    // amount. Both must describe the same checkout.
    const BillEntry &main = bill.checkoutEntry();
    const QString checkoutTime = dateTimeText(bill.checkoutTime);
    QStringList lines;

    lines << QStringLiteral("消费概况：") << kLine36Eq;
    lines << labelled(QStringLiteral("小票单号："), bill.playId);
    lines << labelled(QStringLiteral("桌台名称："), bill.table);
    if (bill.hasCard()) {
        lines << labelled(QStringLiteral("会员卡号："), bill.card.card);
        lines << labelled(QStringLiteral("会员姓名："), bill.card.name);
        lines << labelled(QStringLiteral("会员类别："), bill.memberClass);
    }
    lines << labelled(QStringLiteral("开台时间："), bill.startTime);
    // Running stretches on the main bill end at the checkout time.
    stretchBlock(lines, readStretches(db, bill.playId), checkoutTime, false);
    lines << labelled(QStringLiteral("结账时间："), checkoutTime);
    lines << labelled(QStringLiteral("消费时长："), QString::number(bill.playedMinutes));
    lines << labelled(QStringLiteral("结账方式："), in.payStyle);
    lines << labelled(QStringLiteral("优惠方案："), in.planText);
    feeLines(lines, main.fees);
    lines << amountLine(QStringLiteral("消费合计："), main.total);
    if (s.deposit != 0)
        lines << amountLine(QStringLiteral("已付押金："), s.deposit);
    // The change-count and merged-count lines use a 22-column label width instead of 20.
    if (bill.changeCount > 0)
        lines << labelled(QStringLiteral("换台次数："), QString::number(bill.changeCount) + QStringLiteral(" 次"), 22);
    if (bill.mergedCount > 0)
        lines << labelled(QStringLiteral("并单数量："), QString::number(bill.mergedCount), 22);
    // The merged-bill line is printed even when it is 0. The amount-due line leaves out the 元
    // suffix.
    lines << amountLine(QStringLiteral("并单结账："), bill.mergedFees);
    lines << amountLine(QStringLiteral("应收合计："), s.amountDue, false);
    if (bill.hasCard())
        lines << amountLine(QStringLiteral("卡内扣除："), s.cardDeduction);
    if (s.voucher != 0)
        lines << amountLine(QStringLiteral("代金券额："), s.voucher);
    lines << amountLine(QStringLiteral("现金支付："), s.cashPart);
    // The cash shown here is the cash received plus the deposit, as cashTaken() adds them.
    lines << amountLine(QStringLiteral("实收现金："), s.cashTaken());
    if (bill.hasCard()) {
        // Points and balances appear only with a card. The balance after subtracts just the card
        // deduction, and the remaining points are the points earned plus pointsBefore.
        const double points = pointsForDeduction(s.cardDeduction, bill.pointsUnit, bill.pointsPerUnit);
        lines << amountLine(QStringLiteral("消费前卡内余额："), in.balanceBefore);
        lines << amountLine(QStringLiteral("消费后卡内余额："), in.balanceBefore - s.cardDeduction);
        lines << labelled(QStringLiteral("赠送积分："), countText(points) + QStringLiteral(" 分"));
        lines << labelled(QStringLiteral("剩余积分："), countText(points + in.pointsBefore) + QStringLiteral(" 分"));
    }
    lines << kLine36Eq << QStringLiteral("  ");

    if (bill.settings.receiptGoodsLines) {
        lines << amountLine(QStringLiteral("结账桌台消费合计："), main.total);
        lines << kLine36Eq << QString();
        itemBlocks(lines, db, bill.playId, ItemScope{}, main.fees, checkoutTime);
    }
    lines << kLine36Eq << QStringLiteral(" ");

    // Each merged entry gets its own block. When its record is missing or in state 3, only the
    // heading and the rules are printed.
    if (bill.mergedCount > 0) {
        for (const BillEntry &e : bill.entries) {
            if (e.role != BillRole::Merged)
                continue;
            lines << QStringLiteral("并单记录：") << kLine36Eq;
            Query p = db.exec(QStringLiteral("SELECT T_Name, P_StartTime, P_EndTime, P_State FROM PlayRecord "
                                             "WHERE P_ID = :v1"),
                              {e.playId});
            if (p.next() && p.integer(3) != 3) {
                lines << labelled(QStringLiteral("并单桌台："), p.text(0));
                lines << labelled(QStringLiteral("开台时间："), p.text(1));
                stretchBlock(lines, readStretches(db, e.playId), checkoutTime, true);
                lines << labelled(QStringLiteral("结账时间："), p.text(2));
                lines << amountLine(QStringLiteral("消费金额："), e.total);
                if (bill.settings.receiptChangeLines)
                    itemBlocks(lines, db, e.playId, ItemScope{true, false, false}, e.fees, checkoutTime);
            }
            lines << kLine36Eq << QString();
        }
    }

    if (bill.changeCount > 0) {
        lines << QStringLiteral("换台记录：") << kLine36Eq;
        // The most recent change into this play id names the path. Every change record on that
        // path is then listed, oldest first.
        const QString path = db.scalar(QStringLiteral("SELECT P_path FROM ChangeTableRecord WHERE P_NewId = :v1 "
                                                      "ORDER BY ChangeTime DESC"),
                                       {bill.playId})
                                 .toString();
        Query c = db.exec(QStringLiteral("SELECT OldTable, NewTable, P_oldStartTime, ChangeTime, ChangeType, "
                                         "P_OldMoney FROM ChangeTableRecord WHERE P_path = :v1 ORDER BY ChangeTime"),
                          {path});
        while (c.next()) {
            lines << labelled(QStringLiteral("换台方式："), c.text(0) + QStringLiteral("---->") + c.text(1));
            lines << labelled(QStringLiteral("开台时间："), c.text(2));
            lines << labelled(QStringLiteral("换台时间："), c.text(3));
            lines << labelled(QStringLiteral("换台类型："), c.text(4));
            // The money before the change is printed as stored text, without the currency sign.
            lines << labelled(QStringLiteral("换前消费："), c.text(5));
            lines << QString();
        }
        lines << kLine36Eq;
    }

    lines << kLine36Eq;
    lines << labelled(QStringLiteral("收银员："), in.operatorName);
    lines << QStringLiteral("******") + in.venue.name + QStringLiteral("******");
    lines << QStringLiteral("******欢迎光临******");
    lines << QStringLiteral("******咨询电话:") + in.venue.telephone + QStringLiteral("******");
    return lines;
}

QStringList finishBillText(QStringList lines, double change, const QString &memo)
{
    // Change goes before the last five lines, which are the closing rule and the four footer lines
    // of billTextLines. With fewer than five lines it goes first. Zero change adds no line; a
    // negative change does.
    if (change != 0)
        lines.insert(std::max<qsizetype>(0, lines.size() - 5),
                     QStringLiteral("找零：") + moneyText(change) + QStringLiteral(" 元"));
    // A memo of only blanks adds nothing; otherwise the memo is appended as given, untrimmed.
    if (!memo.trimmed().isEmpty())
        lines << kLine33 << QStringLiteral("备注：") + memo;
    return lines;
}

QStringList mergedBillTextLines(Db &db, const QString &playId, const QString &checkoutPlayId,
                                const QString &checkoutTable)
{
    QStringList lines;
    // The short bill is built only from what the PlayRecord row holds. Its end time replaces the
    // checkout time for running stretches and timed lines.
    Query p = db.exec(QStringLiteral("SELECT T_Name, P_StartTime, P_EndTime, P_TotalPlayTime, P_PayType, "
                                     "P_DisCountType, P_BaseFee, P_GoodsFee, P_ServicesFee, P_RentFee, P_TotalFee "
                                     "FROM PlayRecord WHERE P_ID = :v1"),
                      {playId});
    // A missing record yields an empty list.
    if (!p.next())
        return lines;
    const QString endTime = p.text(2);
    const std::array<double, 4> fees{p.number(6), p.number(7), p.number(8), p.number(9)};
    lines << QStringLiteral("============并单结账账单============");
    lines << labelled(QStringLiteral("本桌单号："), playId);
    lines << labelled(QStringLiteral("结账单号："), checkoutPlayId);
    lines << labelled(QStringLiteral("桌台名称："), p.text(0));
    lines << labelled(QStringLiteral("结账桌台："), checkoutTable);
    lines << labelled(QStringLiteral("开台时间："), p.text(1));
    stretchBlock(lines, readStretches(db, playId), endTime, false);
    lines << labelled(QStringLiteral("结账时间："), endTime);
    lines << labelled(QStringLiteral("消费时长："), p.text(3) + QStringLiteral("  分"));
    lines << labelled(QStringLiteral("结账方式："), p.text(4));
    lines << labelled(QStringLiteral("优惠方案："), p.text(5));
    feeLines(lines, fees);
    lines << amountLine(QStringLiteral("消费合计："), p.number(10));
    // A deposit line appears only when the record's deposit is nonzero.
    const PlayDeposit deposit = readDeposit(db, playId);
    if (deposit.amount != 0)
        lines << amountLine(QStringLiteral("已付押金："), deposit.amount);
    lines << QStringLiteral("消费明细：") << kLine36Eq;
    // Linked lines are read only in the base class, and returned lines are left out of every
    // class.
    itemBlocks(lines, db, playId, ItemScope{true, true, true}, fees, endTime);
    return lines;
}

QString receiptText(const QStringList &lines)
{
    // Lines are joined with newlines and no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

QString receiptPrinterSetting(Db &db)
{
    // The setting is the memo column of the SysMenu row named 结账, returned trimmed. Telling a
    // printer index from a name is left to the caller.
    return db.scalar(QStringLiteral("SELECT sm_memo FROM SysMenu WHERE SM_Name = :v1"), {QStringLiteral("结账")})
        .toString()
        .trimmed();
}

} // namespace lanvira
