// Gathering and pricing the bill of a checkout.
#include "checkout/bill.h"

#include "access/rolerights.h"
#include "billing/classfee.h"
#include "billing/feeclasses.h"
#include "checkout/paymentsplit.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/lampsettings.h"
#include "tables/board.h"
#include "tables/opentable.h"

#include <QSet>

namespace lanvira {

// The final return is reached only for a value outside the three roles.
QString billRoleText(BillRole role)
{
    switch (role) {
    case BillRole::Checkout: return QStringLiteral("当前结账桌台");
    case BillRole::Merged: return QStringLiteral("并单桌台");
    case BillRole::LeftByChange: return QStringLiteral("换台前使用桌台");
    }
    return {};
}

// Joined with '/'; an empty member class is shown as kNoMemberClass.
QString BillEntry::listEntry() const
{
    return QStringList{table, tableClass, playId, memberClass.isEmpty() ? kNoMemberClass : memberClass,
                       billRoleText(role)}
        .join(QLatin1Char('/'));
}

// classTotals holds base, goods, services and rentals at indices 0..3. The total is rounded from
// the already rounded parts, and base is then recomputed as total minus the other three so the
// grid's columns add up. Example with decimals 0: base 10.40, goods 3.25, services 2.6 → 3,
// rentals 0; the sum 16.65 gives a total of 17, and base becomes 17 - 3.25 - 3 = 10.75.
GridFees gridFees(const std::array<double, 4> &classTotals, int decimals)
{
    GridFees g;
    const double goods = roundMoney(classTotals[1], 2);
    const double services = roundMoney(classTotals[2], 0);
    const double rentals = roundMoney(classTotals[3], 2);
    const double base = roundMoney(classTotals[0], 2);
    g.total = roundMoney(base + goods + services + rentals, decimals);
    g.fees = {roundMoney(g.total - goods - services - rentals, std::max(decimals, 2)), goods, services, rentals};
    return g;
}

// All operator parameters come from one read. A missing name takes the fallback given, and a
// present value is trimmed. mustTypeCash needs exactly "1"; the other flags go through isYes. A
// non-numeric decimals value, or one outside 0..10, falls back to 2.
CheckoutSettings readCheckoutSettings(Db &db, const QString &operatorName)
{
    const QHash<QString, QString> p = readOperatorParameters(db, operatorName);
    auto value = [&](const QString &name, const QString &fallback) {
        const auto it = p.find(name);
        return it == p.end() ? fallback : it->trimmed();
    };
    CheckoutSettings s;
    s.mustTypeCash = value(param::MustTypeCashReceived, QStringLiteral("0")) == QLatin1String("1");
    s.lampFollows = lampFollowsOpenAndCheckout(db, operatorName);
    s.vouchersAllowed = isYes(value(param::VouchersAllowed, QStringLiteral("否")));
    s.voucherNotAboveBase = isYes(value(param::VoucherNotAboveBaseFee, QStringLiteral("是")));
    s.printReceipt = isYes(value(param::PrintReceipt, QStringLiteral("是")));
    s.receiptGoodsLines = isYes(value(param::ReceiptGoodsLines, QStringLiteral("是")));
    s.receiptChangeLines = isYes(value(param::ReceiptTableChangeLines, QStringLiteral("是")));
    bool ok = false;
    const int decimals = value(param::MoneyDecimals, QStringLiteral("2")).toInt(&ok);
    s.decimals = ok && decimals >= 0 && decimals <= 10 ? decimals : 2;
    return s;
}

// Everything after the first underscore is trimmed and parsed as a double. "押金_200" gives 200. No
// underscore, an unparsable rest, zero or a negative amount each give 0.
double depositFromReminderText(const QString &text)
{
    const int underscore = int(text.indexOf(QLatin1Char('_')));
    if (underscore < 0)
        return 0;
    bool ok = false;
    const double amount = text.mid(underscore + 1).trimmed().toDouble(&ok);
    return ok && amount > 0 ? amount : 0;
}

// Only the oldest matching reminder (lowest ID) is used. found stays true even when its amount
// reads as 0, which separates no deposit reminder from an unreadable one.
PlayDeposit readDeposit(Db &db, const QString &playId)
{
    PlayDeposit d;
    Query q = db.exec(QStringLiteral("SELECT WR_dis FROM WarningRecord WHERE p_id = :v1 AND WR_dis LIKE :v2 "
                                     "ORDER BY ID"),
                      {playId, QStringLiteral("押金%")});
    if (q.next()) {
        d.found = true;
        d.amount = depositFromReminderText(q.text(0));
    }
    return d;
}

// Returns early because checkoutEntry() reads entries.front(), which must not be called on an
// empty vector.
double CheckoutBill::cardPayable() const
{
    if (entries.empty())
        return 0;
    return cardPayableAmount(checkoutEntry().fees, payableClasses, settings.decimals);
}

QStringList checkoutPlanChoices(Db &db, const QString &tableClass, const QString &memberClass)
{
    // The no-member marker is passed on as an empty member class. kNoPlan is removed wherever it
    // came back, so it appears exactly once, after the real plans.
    QStringList plans = discountPlanNames(db, tableClass, memberClass == kNoMemberClass ? QString() : memberClass);
    plans.removeAll(kNoPlan);
    plans << kNoPlan << kFreeCheckoutPlan << kSpecialCheckoutPlan;
    return plans;
}

QString openPlayIdOfTable(Db &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"), {table})
        .toString();
}

namespace {

// Takes the bill by value, so fields filled before the failure stay visible to the caller.
CheckoutBill failed(CheckoutBill bill, const QString &error)
{
    bill.ok = false;
    bill.error = error;
    return bill;
}

// Play ids of the bill left behind by a change of table (old id and old table of a move).
QSet<QString> leftByChange(Db &db, const QStringList &ids)
{
    // One query per id. A record counts as left by a change when a change row names it as the old
    // id and that row's old table is the record's own table.
    QSet<QString> out;
    for (const QString &id : ids) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM ChangeTableRecord c, PlayRecord p WHERE c.P_oldid = :v1 "
                                     "AND p.P_ID = c.P_oldid AND c.OldTable = p.T_Name"),
                      {id})
                .toInt() > 0)
            out.insert(id);
    }
    return out;
}

} // namespace

// Steps run in order (settings, record head, time check, pricing, entries, change count, played
// minutes, deposit, card). A failure at any step returns ok false with the fields gathered so far.
CheckoutBill prepareBill(Db &db, const Tariff &tariff, const QString &playId, const QString &plan,
                         const QDateTime &checkoutTime, const QString &operatorName)
{
    CheckoutBill bill;
    bill.playId = playId;
    bill.checkoutTime = checkoutTime;
    bill.settings = readCheckoutSettings(db, operatorName);

    Query head = db.exec(QStringLiteral("SELECT T_Name, P_TCName, P_Oprationer, P_StartTime, M_ID, M_Class, "
                                        "P_DisCountType, P_State FROM PlayRecord WHERE P_ID = :v1"),
                         {playId});
    if (!head.next())
        return failed(bill, QStringLiteral("play record %1 does not exist").arg(playId));
    bill.table = head.text(0);
    bill.tableClass = head.text(1);
    bill.openedBy = head.text(2);
    bill.startTime = head.text(3);
    const QString cardNumber = head.text(4).trimmed();
    // A blank member class is stored as kNoMemberClass, so later comparisons test that marker
    // rather than an empty string.
    bill.memberClass = head.text(5).trimmed().isEmpty() ? kNoMemberClass : head.text(5).trimmed();
    bill.recordPlan = head.text(6);
    bill.pricingPlan = plan.trimmed().isEmpty() ? kNoPlan : plan.trimmed();

    // A checkout time before the start would close the bill with its end before its start.
    PlayRecordHeader header;
    header.startTime = bill.startTime;
    const QString timeProblem = pricingMomentProblem(header, checkoutTime);
    if (!timeProblem.isEmpty())
        return failed(bill, timeProblem);

    // The fee engine prices the records carried to this bill first, then this one.
    BillRequest request;
    request.playId = playId;
    request.plan = bill.pricingPlan;
    request.totalDecimals = bill.settings.decimals;
    request.now = civilSeconds(checkoutTime);
    // Every record carried to this bill is priced. One record that fails makes the whole bill
    // fail, naming that record; an empty result or pricing.ok false also fails.
    BillPricing pricing = calcBillFees(db, tariff, request);
    const std::vector<PlayRecordFees> &priced = pricing.records;
    for (const PlayRecordFees &f : priced)
        if (!f.ok)
            return failed(bill, QStringLiteral("play record %1 cannot be priced: %2").arg(f.header.playId, f.error));
    if (priced.empty() || !pricing.ok)
        return failed(bill, QStringLiteral("play record %1 cannot be priced").arg(playId));
    // Only lineFees is moved out; `priced` still refers to pricing.records, which stays intact.
    bill.lineFees = std::move(pricing.lineFees);

    QStringList others;
    for (const PlayRecordFees &f : priced)
        if (f.header.playId != playId)
            others << f.header.playId;
    const QSet<QString> moved = leftByChange(db, others);

    auto entryOf = [&](const PlayRecordFees &f) {
        BillEntry e;
        e.playId = f.header.playId;
        e.table = f.header.table;
        e.tableClass = f.header.tableClass;
        e.memberClass = f.header.memberClass;
        e.role = e.playId == playId ? BillRole::Checkout
                 : moved.contains(e.playId) ? BillRole::LeftByChange
                                            : BillRole::Merged;
        std::array<double, 4> totals{};
        for (size_t i = 0; i < totals.size(); ++i)
            totals[i] = f.classes[i].total;
        const GridFees g = gridFees(totals, bill.settings.decimals);
        e.fees = g.fees;
        e.total = g.total;
        return e;
    };
    // Built from the last priced record, which is this one since the engine prices it after the
    // records carried to it. Pushing it first keeps checkoutEntry() reading entries.front()
    // correct.
    bill.entries.push_back(entryOf(priced.back()));
    // The other records follow in pricing order. Every other total goes into mergedFees, those
    // left by a change included, but mergedCount counts only Merged entries.
    for (const PlayRecordFees &f : priced) {
        if (f.header.playId == playId)
            continue;
        BillEntry e = entryOf(f);
        bill.mergedFees += e.total;
        if (e.role == BillRole::Merged)
            ++bill.mergedCount;
        bill.entries.push_back(std::move(e));
    }
    // mergedFees keeps at least two decimals even when the setting is 0, while amountDue uses the
    // setting itself.
    bill.mergedFees = roundMoney(bill.mergedFees, std::max(bill.settings.decimals, 2));
    bill.amountDue = roundMoney(bill.checkoutEntry().total, bill.settings.decimals);

    // Takes the newest change path leading to this record; changeCount counts every change row on
    // that path. Without any change, the path is empty and changeCount stays 0.
    const QString path = db.scalar(QStringLiteral("SELECT P_path FROM ChangeTableRecord WHERE P_NewId = :v1 "
                                                  "ORDER BY ChangeTime DESC"),
                                   {playId})
                             .toString();
    if (!path.isEmpty())
        bill.changeCount =
            db.scalar(QStringLiteral("SELECT count(*) FROM ChangeTableRecord WHERE P_path = :v1"), {path}).toInt();

    const QHash<QString, LoadedPlayRecord> inputs = loadPlayInputs(db, {playId});
    // Played minutes come only from this record's stretches, counted up to the checkout time, not
    // from the merged ones.
    bill.playedMinutes = playedMinutes(inputs.value(playId).input.stretches, civilSeconds(checkoutTime));

    bill.deposit = readDeposit(db, playId);

    // Member details are read only when the record names a card. The record's own member class
    // wins, and the card's class is used only when the record has none. Without a MemberClass row,
    // payableClasses stays empty and both points values stay 0.
    if (!cardNumber.isEmpty()) {
        bill.card = readCard(db, cardNumber);
        // Set from the record, so hasCard() is true whenever the record names a card, whatever
        // readCard filled in.
        bill.card.card = cardNumber;
        const QString cls = bill.memberClass != kNoMemberClass ? bill.memberClass : bill.card.memberClass;
        Query mc = db.exec(QStringLiteral("SELECT mc_consumers, MC_ChangeUnit, MC_ChangePoint FROM MemberClass "
                                          "WHERE MC_MemberClass = :v1"),
                           {cls});
        if (mc.next()) {
            bill.payableClasses = mc.text(0);
            bill.pointsUnit = mc.number(1);
            bill.pointsPerUnit = mc.number(2);
        }
    }
    bill.ok = true;
    return bill;
}

} // namespace lanvira
