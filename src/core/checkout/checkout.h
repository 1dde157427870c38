// Checking a table out: every check in its order with its message and the field to focus,
// the lamp switched off first, then one transaction that settles the bill with guarded
// updates (the bill still open, the table still in use, the card still covering its
// deduction), the member change log and the stored receipt, and the refresh notice.
#pragma once

#include "access/authorise.h"
#include "checkout/bill.h"
#include "checkout/paymentsplit.h"
#include "common/session.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace lanvira {

class Clock;
class Db;
class LampSwitch;
class TableNotifier;

inline const QString kPayStyleRegular = QStringLiteral("常规结账");
inline const QString kPayStyleMerged = QStringLiteral("并单结账");
inline const QString kPayStyleSpecial = QStringLiteral("特殊结账");
QStringList payStyles();

namespace checkoutmsg {
inline const QString NoPassword = QStringLiteral("请输入会员卡密码");
inline const QString WrongPassword = QStringLiteral("会员卡密码错误，请重新输入！");
inline const QString PaymentShort = QStringLiteral("实收额与应收额不符，不能结账！");
inline const QString NoMemo = QStringLiteral("请输入备注信息！");
inline const QString NoCash = QStringLiteral("本次结账应收取现金，请输入实收现金额度！");
inline const QString NegativeChange = QStringLiteral("找零不能为负值，请核实实收现金！");
inline const QString CardAboveBalance = QStringLiteral("卡内扣除额大于卡内余额，请重新输入卡内扣除额！");
inline const QString StateChanged = QStringLiteral("对不起，此桌台状态在此之前已经发生改变，结账不成功！");
inline const QString VouchersNotAllowed =
    QStringLiteral("对不起，系统设置不允许使用代金券，如要使用，请与系统管理员联系！");
inline const QString VoucherAboveBase = QStringLiteral("对不起，代金券使用额度不能超过基础消费额！");
inline const QString VoucherAboveDue = QStringLiteral("代金券金额不能大于应收金额！");
inline const QString LampFailed = QStringLiteral("对不起，灯控指令执行失败，结账不成功！");
QString noVoucherStock(); // 对不起，吧台库存中没有 "1元代金券"，请向吧台库存中录入1元代金券后再使用！
QString confirmQuestion(const QString &table, const QString &playId);
} // namespace checkoutmsg

// The goods that stands for vouchers in a bar's stock.
inline const QString kVoucherGoods = QStringLiteral("1元代金券");

// Names of the fields a refusal focuses.
namespace checkoutfield {
inline const QString Password = QStringLiteral("password");
inline const QString CashReceived = QStringLiteral("cashReceived");
inline const QString CardDeduction = QStringLiteral("cardDeduction");
inline const QString Memo = QStringLiteral("memo");
inline const QString Voucher = QStringLiteral("voucher");
} // namespace checkoutfield

struct CheckoutRequest {
    const CheckoutBill *bill = nullptr; // prepared with the plan the cashier sees
    QString planText;                   // the plan box: a plan, 无, 免单结账 or 特殊结账
    QString payStyle = kPayStyleRegular;
    QString memo;
    QString cardPassword;
    std::optional<double> cashReceived; // none: the box is empty
    std::optional<double> cardDeduction; // typed; used by special checkout only
    double voucher = 0;
    QString operatorName;
    QString operatorRole;
    QString operatorBar;     // the bar whose stock holds the vouchers
    QString operatorStation; // the session's station, for the ownership guard
    Venue venue;
    // Automatic checkout (a deposit used up, nobody asked): no question, no check that the
    // payment covers the bill or that the change is not negative; an empty cash box is cash
    // nobody took (0), so a shortfall shows as negative change and is logged. Recorded as
    // 自动结账.
    bool automatic = false;
};

// The operator's answers the checks need on the way: the supervisor's authorisation of an
// override and the final question. Both default to "no".
struct CheckoutQuestions {
    std::function<bool(AuthKind kind)> authorise;
    std::function<bool(const QString &question)> confirm;
};

// What was committed, read back inside the transaction.
struct CheckoutResult {
    QString playId;
    PaymentSplit split;
    double cashPaid = 0;      // P_XJZF
    double balanceBefore = 0; // of the card, 0 without one
    double balanceAfter = 0;
    double pointsBefore = 0;
    double pointsAdded = 0;
    QString receipt; // P_Undefined of the play record
};

struct CheckoutOutcome {
    bool ok = false;
    bool cancelled = false; // the operator said no, or the supervisor did not authorise: no message
    QString message;
    QString focusField; // checkoutfield:: name
    CheckoutResult result;
};

class CheckoutService : public QObject {
    Q_OBJECT
public:
    CheckoutService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                    QObject *parent = nullptr);

    // The announcer program started after a successful checkout; empty starts nothing.
    void setAnnouncerProgram(const QString &program) { announcer_ = program; }

    // The split of a request as the commit would take it (fresh balance from the card).
    PaymentSplit splitFor(const CheckoutRequest &request, double balance) const;

    // Every check before the lamp, in order, asking the questions on the way. First those
    // of admitCheckout (the bill still open on its table, the ownership guard, no goods waiting
    // to be issued), made again on what is stored now.
    CheckoutOutcome validate(const CheckoutRequest &request, const CheckoutQuestions &questions);

    // validate, the lamp off when the operator's setting says so, then the commit. `done`
    // runs from the event loop when the lamp has answered (at once when no lamp is switched).
    void checkout(const CheckoutRequest &request, const CheckoutQuestions &questions,
                  std::function<void(const CheckoutOutcome &)> done);

    // checkout, waiting in a local event loop: for lanvira-admin and tests.
    CheckoutOutcome checkoutAndWait(const CheckoutRequest &request, const CheckoutQuestions &questions);

private:
    // The split is the one the checks passed; the card debit is guarded by what is stored.
    CheckoutOutcome commit(const CheckoutRequest &request, const PaymentSplit &split, bool lampSwitched);
    void restoreLamp(const CheckoutRequest &request, bool lampWasOn);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
    QString announcer_;
};

} // namespace lanvira
