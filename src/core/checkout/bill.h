// The bill a checkout settles: the play record of the table, the records merged into it and
// those its guest left by a change of table, each priced per consumption class, with the
// member card, the deposit and the operator's checkout settings.
#pragma once

#include "members/cardcheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace lanvira {

class Db;
class Tariff;

enum class BillRole {
    Checkout,     // 当前结账桌台: the table being checked out
    Merged,       // 并单桌台: a table merged into this bill
    LeftByChange, // 换台前使用桌台: a table the guest left by a change of table
};
QString billRoleText(BillRole role);

// One column of the fee grid: a play record priced with the bill's plan.
struct BillEntry {
    QString playId;
    QString table;
    QString tableClass;
    QString memberClass; // "无" without one
    BillRole role = BillRole::Checkout;
    std::array<double, 4> fees{}; // base, goods, services, rentals, as the grid shows them
    double total = 0;
    // "table/class/play id/member class/role", the entry of the table list.
    QString listEntry() const;
    double base() const { return fees[0]; }
};

// Values the grid shows for one priced record: base, goods and rentals to cents, services
// to whole units, the total to `decimals`, and the base fee taking up the rounding difference.
struct GridFees {
    std::array<double, 4> fees{};
    double total = 0;
};
GridFees gridFees(const std::array<double, 4> &classTotals, int decimals);

// The operator's settings a checkout reads.
struct CheckoutSettings {
    bool mustTypeCash = false;         // 需输入实收金额 = 1
    bool lampFollows = false;          // 开台自动开灯、结账自动关灯 = 1
    bool vouchersAllowed = false;      // 允许使用代金券
    bool voucherNotAboveBase = true;   // 代金券额度不能超过基础消费额
    bool printReceipt = true;          // 结账打印小票
    bool receiptGoodsLines = true;     // 消费小票中显示消费品明细
    bool receiptChangeLines = true;    // 消费小票中显示换台及并单明细
    int decimals = 2;                  // 计算金额保留小数位
};
CheckoutSettings readCheckoutSettings(Db &db, const QString &operatorName);

// The deposit of a play record: the whole number after the first "_" of its reminder text
// that starts with 押金; 0 without one.
double depositFromReminderText(const QString &text);
struct PlayDeposit {
    bool found = false;
    double amount = 0;
};
PlayDeposit readDeposit(Db &db, const QString &playId);


struct CheckoutBill {
    bool ok = false;
    QString error; // when !ok: why the bill could not be priced

    QString playId;
    QString table;
    QString tableClass;
    QString openedBy;
    QString startTime;
    QString memberClass;  // of the play record; "无" without a card
    QString recordPlan;   // the plan the record was opened with
    QString pricingPlan;  // the plan the fees were priced with
    QDateTime checkoutTime;
    qint64 playedMinutes = 0;
    CheckoutSettings settings;

    std::vector<BillEntry> entries; // the checkout record first, then the others as priced
    double amountDue = 0;           // the total of the checkout record
    double mergedFees = 0;          // totals of the other records (P_BindFee)
    int mergedCount = 0;
    int changeCount = 0;            // moves of this guest's change chain

    PlayDeposit deposit;

    // Every line fee of the bill as priced: stored by the commit that charges this bill.
    std::vector<std::pair<qint64, double>> lineFees;

    // The member card of the play record (card.found false without one).
    CardInfo card;
    QString payableClasses;   // mc_consumers of the member class
    double pointsUnit = 0;    // MC_ChangeUnit
    double pointsPerUnit = 0; // MC_ChangePoint

    bool hasCard() const { return !card.card.trimmed().isEmpty(); }
    const BillEntry &checkoutEntry() const { return entries.front(); }
    double cardPayable() const;
};

// Gathers and prices the bill of `playId` at `checkoutTime` with `plan` (a plan name or
// 无). Reads only: the line fees priced travel in `lineFees` to the commit.
CheckoutBill prepareBill(Db &db, const Tariff &tariff, const QString &playId, const QString &plan,
                         const QDateTime &checkoutTime, const QString &operatorName);

// The plan box of the checkout: the plans of the table class and member class, then 无,
// 免单结账 and 特殊结账.
QStringList checkoutPlanChoices(Db &db, const QString &tableClass, const QString &memberClass);

// The play record open on a table, empty when none.
QString openPlayIdOfTable(Db &db, const QString &table);

} // namespace lanvira
