// Checking a table out.
#include "checkout/checkout.h"

#include "billing/classfee.h"
#include "billing/feeclasses.h"
#include "checkout/admission.h"
#include "checkout/announcer.h"
#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "members/cardcheck.h"
#include "tables/boardentry.h"
#include "tables/tablenotifier.h"

#include <QEventLoop>
#include <QPointer>

namespace lanvira {

// payStyleOf accepts only these three values and maps anything else to the regular style.
QStringList payStyles()
{
    return {kPayStyleRegular, kPayStyleMerged, kPayStyleSpecial};
}

namespace checkoutmsg {
QString noVoucherStock()
{
    return QStringLiteral("对不起，吧台库存中没有 \"") + kVoucherGoods +
           QStringLiteral("\"，请向吧台库存中录入1元代金券后再使用！");
}

QString confirmQuestion(const QString &table, const QString &playId)
{
    return QStringLiteral("您是否真的要结 ") + table + QStringLiteral(" 的单(小票号：") + playId + QStringLiteral(")？");
}
} // namespace checkoutmsg

namespace {

// The outcome has ok and cancelled both false. focus names the checkoutfield box the caller should
// focus; when it is empty, no box is focused.
CheckoutOutcome refuse(const QString &message, const QString &focus = QString())
{
    CheckoutOutcome o;
    o.message = message;
    o.focusField = focus;
    return o;
}

// A cancelled outcome has no message, so the caller stays silent; refuse always carries a message.
CheckoutOutcome cancelled()
{
    CheckoutOutcome o;
    o.cancelled = true;
    return o;
}

// A guarded update that found its row changed: the transaction rolls back.
struct GuardFailed {
    QString message;
};

QString payStyleOf(const CheckoutRequest &r)
{
    // A bill with merged tables is always settled as a merged bill.
    if (r.bill && r.bill->mergedCount > 0)
        return kPayStyleMerged;
    // For example, an empty or misspelt payStyle with no merged tables gives kPayStyleRegular.
    return payStyles().contains(r.payStyle) ? r.payStyle : kPayStyleRegular;
}

} // namespace

CheckoutService::CheckoutService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier,
                                 QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier)
{
}

// The request's bill must be non-null. The balance is a parameter because validate reads it again
// from the card rather than trusting the prepared bill.
PaymentSplit CheckoutService::splitFor(const CheckoutRequest &r, double balance) const
{
    const CheckoutBill &bill = *r.bill;
    PaymentInputs in;
    in.mode = checkoutModeForPlan(r.planText);
    in.amountDue = bill.amountDue;
    in.hasCard = bill.hasCard();
    in.balance = balance;
    in.cardPayable = bill.cardPayable();
    in.voucher = r.voucher;
    in.deposit = bill.deposit.amount;
    in.cashTyped = r.cashReceived;
    in.cardTyped = r.cardDeduction;
    in.mustTypeCash = bill.settings.mustTypeCash;
    in.decimals = bill.settings.decimals;
    in.automatic = r.automatic;
    return splitPayment(in);
}

// Returns at the first failed check, so later checks never see a request that an earlier one
// refused. The supervisor is asked in step 3, before steps 4 to 8, so an authorised override can
// still be refused after it.
CheckoutOutcome CheckoutService::validate(const CheckoutRequest &r, const CheckoutQuestions &questions)
{
    // A null bill reports "no bill"; a bill whose preparation failed reports its own error.
    if (!r.bill || !r.bill->ok)
        return refuse(r.bill ? r.bill->error : QStringLiteral("no bill"));
    const CheckoutBill &bill = *r.bill;
    const CheckoutMode mode = checkoutModeForPlan(r.planText);
    const int decimals = bill.settings.decimals;

    // 0. What every road into checkout checks, on what is stored now: the bill still open on
    //    its table, the ownership guard, no goods waiting to be issued.
    const BoardOperator who{r.operatorName, QString(), r.operatorStation,
                            parameterOrDefault(db_, r.operatorName, param::OperateOthersTables, QStringLiteral("是"))};
    // The admission's state-changed text is mapped to checkout's own, so both roads show the same
    // message.
    const CheckoutAdmission admitted = admitCheckoutOf(db_, bill.table, bill.playId, who);
    if (!admitted.ok)
        return refuse(admitted.message == kStateChangedMessage ? checkoutmsg::StateChanged : admitted.message);

    // Amounts as the money boxes take them: finite, within the field, the operator's decimals
    // (vouchers whole).
    MoneyRules money;
    // whole is a copy of these rules with zero decimals, and only the voucher uses it.
    money.decimals = decimals;
    MoneyRules whole = money;
    whole.decimals = 0;
    // The rules and field are held by reference to locals that outlive the loop. An empty optional
    // is not checked, and the first error in the order cash, card, voucher is the one reported.
    const struct {
        std::optional<double> amount;
        const MoneyRules &rules;
        const QString &field;
    } amounts[] = {{r.cashReceived, money, checkoutfield::CashReceived},
                   {r.cardDeduction, money, checkoutfield::CardDeduction},
                   {r.voucher, whole, checkoutfield::Voucher}};
    for (const auto &a : amounts) {
        const MoneyError e = a.amount ? checkMoney(*a.amount, a.rules) : MoneyError::None;
        if (e != MoneyError::None)
            return refuse(moneyErrorMessage(e, a.rules), a.field);
    }

    // The voucher box refuses a voucher above the amount due when it is left; checked here
    // again so that no request settles one.
    if (roundMoney(r.voucher, decimals) > bill.amountDue)
        return refuse(checkoutmsg::VoucherAboveDue, checkoutfield::Voucher);

    // 1. The card: its password, and the card itself checked again (it may have been reported
    //    lost or frozen, or have expired, while the table ran).
    double balance = 0;
    // Order matters: an empty password is refused before any lookup. An unknown card is reported
    // as a wrong password without a password check. The password is checked before the card's own
    // verdict, so a wrong password on a lost or frozen card still counts towards the lock.
    if (bill.hasCard()) {
        if (r.cardPassword.isEmpty())
            return refuse(checkoutmsg::NoPassword, checkoutfield::Password);
        const CardCheck card = checkCard(db_, clock_, bill.card.card, false, CardUse::Payment);
        if (!card.card.found)
            return refuse(checkoutmsg::WrongPassword, checkoutfield::Password);
        // Wrong passwords count towards the card's lock.
        const CardPasswordCheck password = checkCardPassword(db_, clock_, bill.card.card, r.cardPassword);
        if (!password.ok)
            return refuse(password.message, checkoutfield::Password);
        if (!card.ok)
            return refuse(card.message, checkoutfield::Password);
        // balance stays 0 without a card, which step 6 never reads.
        balance = card.card.balance;
    }

    // effective is a copy; r keeps what was typed, and step 2 tests r.cashReceived rather than the
    // filled-in value.
    CheckoutRequest effective = r;
    // Nobody typed cash at an automatic checkout: none was taken.
    if (r.automatic && !effective.cashReceived)
        effective.cashReceived = 0.0;
    // In step 2, cash counts only when the box was typed. For example, with 100 due, 60 from the
    // card, 30 cash typed and no voucher or deposit, 100 > 90 refuses; with the cash box empty,
    // only 60 counts.
    PaymentSplit split = splitFor(effective, balance);

    // 2. An ordinary plan is paid in full (an automatic checkout records what it got).
    if (mode == CheckoutMode::Ordinary && !r.automatic &&
        roundMoney(split.amountDue, decimals) >
            roundMoney(split.cardDeduction + (r.cashReceived ? split.cashReceived : 0.0) + split.voucher +
                           split.deposit,
                       decimals))
        return refuse(checkoutmsg::PaymentShort, checkoutfield::CashReceived);

    // 3. The overrides need a memo and a supervisor.
    if (mode != CheckoutMode::Ordinary) {
        // A memo of only spaces counts as none.
        if (r.memo.trimmed().isEmpty())
            return refuse(checkoutmsg::NoMemo, checkoutfield::Memo);
        const AuthKind kind = mode == CheckoutMode::FreeOrder ? AuthKind::FreeCheckout : AuthKind::SpecialCheckout;
        // A missing authorise callback is treated like a refusal: the result is cancelled, with no
        // message.
        if (!questions.authorise || !questions.authorise(kind))
            return cancelled();
    }

    // 4. Cash is owed: it must have been typed. Nothing owed: nothing received.
    if (split.cashPart != 0) {
        // At an automatic checkout, effective.cashReceived is already 0, so only a manual checkout
        // with an empty cash box is refused here.
        if (!effective.cashReceived)
            return refuse(checkoutmsg::NoCash, checkoutfield::CashReceived);
    } else if (mode != CheckoutMode::FreeOrder) {
        // Outside a free order, nothing typed in the cash box survives when no cash is owed. The
        // split is rebuilt so that the typed amount does not show as change. A free order keeps
        // the typed amount.
        effective.cashReceived = 0.0;
        split = splitFor(effective, balance);
    }

    // 5. Only the overrides may leave the guest owing.
    if (split.change < 0 && mode == CheckoutMode::Ordinary && !r.automatic)
        return refuse(checkoutmsg::NegativeChange, checkoutfield::CashReceived);

    // 6. The card covers its deduction.
    if (bill.hasCard() && (split.cardAboveBalance || split.cardDeduction > roundMoney(balance, decimals)))
        return refuse(checkoutmsg::CardAboveBalance, checkoutfield::CardDeduction);

    // 7. The table is still in use with this bill open.
    const QVariant storedState =
        db_.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {bill.table});
    // A missing table row reads as -1, and this fails the check below.
    const int state = storedState.isValid() ? storedState.toInt() : -1;
    const int open = db_.scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE P_ID = :v1 AND P_State = 0"),
                                {bill.playId})
                         .toInt();
    // States 1 and 2 are the in-use states that restoreLamp and commit's table update also accept.
    // The bill must be the one open record with this play id.
    if ((state != 1 && state != 2) || open != 1)
        return refuse(checkoutmsg::StateChanged);

    // 8. Vouchers.
    if (roundMoney(r.voucher, decimals) != 0) {
        if (!bill.settings.vouchersAllowed)
            return refuse(checkoutmsg::VouchersNotAllowed, checkoutfield::Voucher);
        // Only the presence of the voucher goods in the operator's bar stock is checked here;
        // commit takes the quantity off.
        if (db_.scalar(QStringLiteral("SELECT count(*) FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"),
                       {kVoucherGoods, r.operatorBar})
                .toInt() == 0)
            return refuse(checkoutmsg::noVoucherStock(), checkoutfield::Voucher);
        // The base is that of the checkout entry only.
        if (bill.settings.voucherNotAboveBase && split.voucher > bill.checkoutEntry().base())
            return refuse(checkoutmsg::VoucherAboveBase, checkoutfield::Voucher);
    }

    // 9. The last word is the operator's (nobody is asked at an automatic checkout).
    if (!r.automatic &&
        (!questions.confirm || !questions.confirm(checkoutmsg::confirmQuestion(bill.table, bill.playId))))
        return cancelled();

    // The split returned is the one every check passed; checkout hands it to commit unchanged.
    CheckoutOutcome ok;
    ok.ok = true;
    ok.result.playId = bill.playId;
    ok.result.split = split;
    return ok;
}

void CheckoutService::checkout(const CheckoutRequest &request, const CheckoutQuestions &questions,
                               std::function<void(const CheckoutOutcome &)> done)
{
    CheckoutOutcome checked;
    try {
        // Database errors during the checks become a refusal with the failure prefix, before any
        // lamp is touched.
        checked = validate(request, questions);
    } catch (const DbError &e) {
        checked = refuse(QStringLiteral("结账失败：") + e.message());
    }
    if (!checked.ok) {
        done(checked);
        return;
    }
    const PaymentSplit split = checked.result.split;
    const CheckoutBill &bill = *request.bill;
    // Without lamp following, or without a LampSwitch, the commit runs at once and done is called
    // before checkout returns. The light state is left as it is.
    if (!bill.settings.lampFollows || !lamps_) {
        done(commit(request, split, false));
        return;
    }
    // The light state is read before switching, so a failed commit can put a lamp that was on back
    // on.
    const bool lampWasOn =
        db_.scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = :v1"), {bill.table}).toInt() != 0;
    // If the service is destroyed before the lamp answers, the callback returns without calling
    // done.
    QPointer<CheckoutService> self(this);
    // The request is captured by value, but its bill is a pointer: the CheckoutBill must outlive
    // the lamp's answer.
    lamps_->switchLamp({bill.table, false, request.operatorName},
                       [self, request, split, lampWasOn, done](const LampOutcome &lamp) {
                           if (!self)
                               return;
                           // A failed lamp stops the checkout before the commit. The lamp's own
                           // message, when it has one, goes above the standard text.
                           if (!lamp.ok) {
                               CheckoutOutcome o = refuse(checkoutmsg::LampFailed);
                               if (!lamp.message.isEmpty())
                                   o.message = lamp.message + QLatin1Char('\n') + o.message;
                               done(o);
                               return;
                           }
                           // lampSwitched is true here, so the table update in commit also sets
                           // T_LightState to 0.
                           const CheckoutOutcome written = self->commit(request, split, true);
                           if (!written.ok)
                               self->restoreLamp(request, lampWasOn);
                           done(written);
                       });
}

// A lamp that was off before checkout is never switched on again.
void CheckoutService::restoreLamp(const CheckoutRequest &request, bool lampWasOn)
{
    if (!lampWasOn || !lamps_)
        return;
    try {
        // Only a table still (or again) in use gets its lamp back; one that another desk has
        // checked out meanwhile stays dark.
        const int state = db_.scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"),
                                     {request.bill->table})
                              .toInt();
        // If another desk has freed the table, its lamp stays dark; a database error above skips
        // this test.
        if (state != 1 && state != 2)
            return;
    } catch (const DbError &) {
        // The database is gone; the lamp still goes back on.
    }
    // The answer to switching back on is ignored: done has already been decided by the commit.
    lamps_->switchLamp({request.bill->table, true, request.operatorName}, [](const LampOutcome &) {});
}

CheckoutOutcome CheckoutService::commit(const CheckoutRequest &r, const PaymentSplit &split, bool lampSwitched)
{
    const CheckoutBill &bill = *r.bill;
    const CheckoutMode mode = checkoutModeForPlan(r.planText);
    const QString payStyle = payStyleOf(r);
    // A blank plan box is stored and printed as kNoPlan.
    const QString planText = r.planText.trimmed().isEmpty() ? kNoPlan : r.planText.trimmed();
    const QString at = dateTimeText(bill.checkoutTime);
    const BillEntry &main = bill.checkoutEntry();
    const int decimals = bill.settings.decimals;
    const QString cashType = r.automatic ? QStringLiteral("自动结账") : QStringLiteral("手动结账");

    CheckoutResult result;
    result.playId = bill.playId;
    try {
        // Only tx.commit at the end keeps the writes; any throw below leaves the transaction
        // uncommitted.
        Transaction tx(db_);
        result.split = split;
        // An ordinary plan records the cash part of the split. The overrides record the cash
        // actually taken, rounded to the operator's decimals.
        result.cashPaid = mode == CheckoutMode::Ordinary ? split.cashPart : roundMoney(split.cashTaken(), decimals);

        // The line fees of the bill as charged, while it is still open (the guarded path):
        // the settled lines add up to what was taken.
        setLineFees(db_, bill.lineFees);

        // The bill closes only while it is still open: a second desk finds it closed. The plan
        // it ran with is kept (P_RunPlan) for a restore to before checkout.
        const int closed = db_.execute(
            QStringLiteral("UPDATE PlayRecord SET P_TCName = :v1, P_EndTime = :v2, P_BaseFee = :v3, P_GoodsFee = :v4, "
                           "P_ServicesFee = :v5, P_RentFee = :v6, P_otherFee = 0, P_TotalFee = :v7, P_PayType = :v8, "
                           "P_CashTime = :v9, P_RunPlan = P_DisCountType, P_DisCountType = :v10, P_State = 1, P_YS = :v11, P_KNKC = :v12, "
                           "P_XJZF = :v13, P_TotalPlayTime = :v14, P_BindFee = :v15, P_Bindtablescount = :v16, "
                           "P_Memo = :v17, P_CashOp = :v18, p_cashtype = :v19, p_zl = :v20 "
                           "WHERE P_ID = :v21 AND P_State = 0"),
            {bill.tableClass, at, main.fees[0], main.fees[1], main.fees[2], main.fees[3], main.total, payStyle, at,
             planText, split.amountDue, split.cardDeduction, result.cashPaid, bill.playedMinutes, bill.mergedFees,
             bill.mergedCount, r.memo, r.operatorName, cashType, split.change, bill.playId});
        // Zero rows means another desk closed the bill first.
        if (closed != 1)
            throw GuardFailed{checkoutmsg::StateChanged};
        // The argument adds the light reset only when this checkout switched the lamp: with
        // lampSwitched it reads "SET T_CurrentState = 0, T_LightState = 0 WHERE ...".
        const int freed = db_.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0%1 WHERE T_Name = :v1 "
                                                     "AND T_CurrentState IN (1, 2)")
                                          .arg(lampSwitched ? QStringLiteral(", T_LightState = 0") : QString()),
                                      {bill.table});
        if (freed != 1)
            throw GuardFailed{checkoutmsg::StateChanged};
        // Goods ordered meanwhile and still waiting for the bar would escape the bill.
        if (hasUnissuedGoods(db_, bill.playId))
            throw GuardFailed{kUnissuedGoodsMessage};

        if (bill.hasCard()) {
            // The points are derived from the card deduction and the bill's points unit and rate.
            const double points = pointsForDeduction(split.cardDeduction, bill.pointsUnit, bill.pointsPerUnit);
            // The card is debited only while its balance still covers the deduction.
            const int debited = db_.execute(
                QStringLiteral("UPDATE Member SET M_YE = M_YE - :v1, M_JF = M_JF + :v2, "
                               "M_TotalBasefee = M_TotalBasefee + :v3, M_TotalGoodsfee = M_TotalGoodsfee + :v4, "
                               "M_totalServicesfee = M_totalServicesfee + :v5, M_TotalRentfee = M_TotalRentfee + :v6, "
                               "M_XFZE = M_XFZE + :v7 WHERE M_id = :v8 AND M_YE >= :v9"),
                {split.cardDeduction, points, main.fees[0], main.fees[1], main.fees[2], main.fees[3],
                 split.cardDeduction, bill.card.card, split.cardDeduction});
            // A balance that fell below the deduction since validate changes no row and rolls the
            // whole checkout back.
            if (debited != 1)
                throw GuardFailed{checkoutmsg::CardAboveBalance};
            Query after = db_.exec(QStringLiteral("SELECT M_YE, M_JF FROM Member WHERE M_id = :v1"), {bill.card.card});
            after.next();
            // Rounded to at least two decimals. The before figure is derived rather than read: for
            // example, 40.5 after with a deduction of 59.5 gives 100.
            result.balanceAfter = roundMoney(after.number(0), std::max(decimals, 2));
            result.balanceBefore = roundMoney(result.balanceAfter + split.cardDeduction, std::max(decimals, 2));
            result.pointsAdded = points;
            // The points before are the points read after the update, less the points just added.
            result.pointsBefore = after.number(1) - points;
        }

        // The change log is written on every checkout. Without a card, its card is empty and its
        // amounts are zero.
        MemberChange change;
        change.type = QStringLiteral("结账");
        change.balanceBefore = result.balanceBefore;
        change.pointsBefore = result.pointsBefore;
        change.amountChange = -split.cardDeduction;
        change.pointsChange = result.pointsAdded;
        change.reference = bill.playId;
        change.memo = QStringLiteral("无");
        change.card = bill.card.card;
        change.operatorName = r.operatorName;
        writeMemberChangeLog(db_, clock_, change);

        // What an automatic checkout did not collect is named in its log row.
        const QString shortfall = r.automatic && split.change < 0
                                      ? QStringLiteral(" 短收现金：") + moneyText(-split.change) + QStringLiteral("元")
                                      : QString();
        writeSysLog(db_, clock_, r.operatorName,
                    (r.automatic ? QStringLiteral("自动结账 ") : QStringLiteral("结账 ")) + bill.table + QStringLiteral(",对应小票号：") + bill.playId +
                        QStringLiteral(" 优惠方案 ") + planText + QStringLiteral(" 会员卡:") + bill.card.card +
                        QStringLiteral(" 应收:") + moneyText(split.amountDue) + QStringLiteral(" 卡内扣除:") +
                        moneyText(split.cardDeduction) + QStringLiteral(" 现金支付:") + moneyText(split.cashPart) +
                        QStringLiteral(" 实收现金：") + moneyText(split.cashTaken()) +
                        QStringLiteral("结账前卡余额：") + moneyText(result.balanceBefore) +
                        QStringLiteral("元,结账后余额：") + moneyText(result.balanceAfter) + shortfall);

        // A voucher takes its amount off the bar's stock; a missing stock row rolls the checkout
        // back.
        if (split.voucher != 0) {
            const int stocked = db_.execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = s_gc - :v1 WHERE s_gn = :v2 "
                                                           "AND bar_name = :v3"),
                                            {split.voucher, kVoucherGoods, r.operatorBar});
            if (stocked < 1)
                throw GuardFailed{checkoutmsg::noVoucherStock()};
            // The voucher becomes a settled consumption line (p_state 2) stamped with the clock's
            // current time, not the checkout time.
            db_.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                       "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) VALUES "
                                       "(:v1, :v2, :v3, :v4, 1, :v5, :v6, 0, 2, :v7, :v8)"),
                        {bill.playId, bill.table, kVoucherGoods, split.voucher, dateTimeText(clock_.now()),
                         split.voucher, QStringLiteral("无"), r.operatorBar});
            writeSysLog(db_, clock_, r.operatorName,
                        QStringLiteral("小票号为 ") + bill.playId + QStringLiteral("的账单 使用") +
                            moneyText(split.voucher) + QStringLiteral(" 元代金券结账！"));
        }

        // This closes every warning of the play, including the automatic-checkout warning that
        // checkSwipe looks for.
        db_.execute(QStringLiteral("UPDATE WarningRecord SET WR_state = 1 WHERE p_id = :v1"), {bill.playId});

        // The receipt from what this transaction wrote.
        BillTextInput text;
        text.bill = &bill;
        text.split = split;
        text.planText = planText;
        text.payStyle = payStyle;
        text.operatorName = r.operatorName;
        text.venue = r.venue;
        text.balanceBefore = result.balanceBefore;
        text.pointsBefore = result.pointsBefore;
        // Built inside the transaction, so billTextLines reads the record as just closed and
        // updated.
        result.receipt = receiptText(finishBillText(billTextLines(db_, text), split.change, r.memo));
        db_.execute(QStringLiteral("UPDATE PlayRecord SET P_Undefined = :v1 WHERE P_ID = :v2"),
                    {result.receipt, bill.playId});

        // The other records of the bill, after the receipt (which shows them as they were
        // merged); they keep their own table class.
        for (const BillEntry &e : bill.entries) {
            // The checkout entry was written by the guarded update above.
            if (e.playId == bill.playId)
                continue;
            // Merged records are updated by id without the open-state guard, and they keep their
            // own table class.
            db_.execute(QStringLiteral("UPDATE PlayRecord SET P_EndTime = :v1, P_BaseFee = :v2, P_GoodsFee = :v3, "
                                       "P_ServicesFee = :v4, P_RentFee = :v5, P_otherFee = 0, P_TotalFee = :v6, "
                                       "P_PayType = :v7, P_CashTime = :v8, P_DisCountType = :v9, P_Memo = :v10, "
                                       "P_CashOp = :v11, p_cashtype = :v12 WHERE P_ID = :v13"),
                        {at, e.fees[0], e.fees[1], e.fees[2], e.fees[3], e.total, payStyle, at, planText, r.memo,
                         r.operatorName, cashType, e.playId});
            const QString mergedText = receiptText(mergedBillTextLines(db_, e.playId, bill.playId, bill.table));
            // The merged receipt is stored on the merged record and on every record whose parent
            // it is.
            db_.execute(QStringLiteral("UPDATE PlayRecord SET P_Undefined = :v1 WHERE P_ID = :v2 OR p_parentid = :v3"),
                        {mergedText, e.playId, e.playId});
        }

        // After the receipt, which shows the running stretch as running up to the checkout.
        db_.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_state = 2 WHERE P_ID = :v1 AND p_state = 1"),
                    {bill.playId});
        // A TimeRecord end of '0' marks a stretch that is still running; only those are closed, at
        // the checkout time.
        db_.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1 WHERE P_ID = :v2 AND P_EndTime = '0'"),
                    {at, bill.playId});

        // The refresh notice is sent before the commit; a DbError it throws rolls the checkout
        // back.
        if (notifier_)
            notifier_->tablesChanged(db_, QStringLiteral("结账"));
        tx.commit();
    } catch (const GuardFailed &g) {
        return refuse(g.message);
    } catch (const DbError &e) {
        // tx has already been destroyed when this handler runs, so the exception log row is
        // written outside the failed transaction.
        try {
            writeSysLog(db_, clock_, r.operatorName, logtype::Exception + QStringLiteral("_") + e.message());
        } catch (const DbError &) {
            // The database is gone; the message below still reports the first error.
        }
        return refuse(QStringLiteral("结账失败：") + e.message());
    }

    const PaymentSplit &s = result.split;
    // The announcement is made only after the commit. A card deduction announces the amount due;
    // otherwise it announces the cash taken.
    announce(announcer_, s.cardDeduction != 0 ? amountDueAnnouncement(s.amountDue, s.cardDeduction)
                                              : amountReceivedAnnouncement(s.cashTaken()));
    CheckoutOutcome ok;
    ok.ok = true;
    ok.result = result;
    return ok;
}

CheckoutOutcome CheckoutService::checkoutAndWait(const CheckoutRequest &request, const CheckoutQuestions &questions)
{
    QEventLoop loop;
    CheckoutOutcome result;
    bool finished = false;
    // done can run inside checkout itself, for example on a refusal or without a lamp. finished
    // then skips a loop that nothing would quit.
    checkout(request, questions, [&](const CheckoutOutcome &o) {
        result = o;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

} // namespace lanvira
