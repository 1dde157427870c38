// Deposit top-up.
#include "tables/deposittopup.h"

#include "checkout/bill.h"
#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/timetext.h"
#include "data/db.h"
#include "tables/opentable.h"
#include "tables/tablestate.h"

namespace lanvira {
namespace {

// Builds a failed outcome. focusField names the dialog field the cursor should go to, and is empty
// when none applies.
DepositTopUpOutcome refuse(const QString &message, const QString &focus = QString())
{
    DepositTopUpOutcome o;
    o.message = message;
    o.focusField = focus;
    return o;
}

// Empty input and any text that parses to zero ("0", "0.0", " -0 ") count as no top-up.
// Non-numeric text such as "abc" is not nothing, so it reaches parseMoney and is refused there.
bool isNothing(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    return t.toDouble(&ok) == 0 && ok;
}

} // namespace

// Takes the lowest-ID reminder of the bill whose text begins with 押金. actionIndex keeps the last
// action in list order that the text contains, so a text naming two actions reports the later one.
// It stays 0 when none match or no reminder exists.
DepositReminder readDepositReminder(Db &db, const QString &playId)
{
    DepositReminder d;
    Query q = db.exec(QStringLiteral("SELECT ID, WR_dis FROM WarningRecord WHERE p_id = :v1 AND WR_dis LIKE :v2 "
                                     "ORDER BY ID"),
                      {playId, QStringLiteral("押金%")});
    if (!q.next())
        return d;
    d.found = true;
    d.id = q.value(0).toLongLong();
    d.text = q.text(1);
    d.paid = depositFromReminderText(d.text);
    const QStringList actions = depositActions();
    for (int i = 0; i < actions.size(); ++i)
        if (d.text.contains(actions.at(i)))
            d.actionIndex = i;
    return d;
}

DepositTopUpOutcome topUpDeposit(Db &db, const Clock &clock, const DepositTopUpRequest &r)
{
    // One decimal, up to kMaxTopUp, with negatives allowed so a deposit can be reduced. The sum
    // with the deposit already paid is checked separately below.
    MoneyRules rules;
    rules.decimals = 1;
    rules.max = kMaxTopUp;
    rules.allowNegative = true;
    try {
        Transaction tx(db);
        // Re-read inside the transaction, so a bill closed or moved to another table since the
        // dialog opened gives the state-changed refusal.
        Query play = db.exec(QStringLiteral("SELECT M_ID FROM PlayRecord WHERE P_ID = :v1 AND T_Name = :v2 AND "
                                            "P_State = 0"),
                             {r.playId, r.table});
        if (!play.next())
            return refuse(kStateChangedMessage);
        const QString card = play.text(0).trimmed();
        // A stored card of "0" counts as no card.
        const bool hasCard = !card.isEmpty() && card != QLatin1String("0");
        const DepositReminder reminder = readDepositReminder(db, r.playId);

        // A member may not choose auto-checkout when a deposit exists or one is being added. This
        // check runs before the empty-top-up check, so its message wins when both apply.
        if ((reminder.paid != 0 || !isNothing(r.topUp)) && r.action == kAutoCheckoutAction && hasCard)
            return refuse(depositmsg::MemberAutoCheckout, QStringLiteral("action"));
        if (isNothing(r.topUp))
            return refuse(depositmsg::NoTopUp, QStringLiteral("topUp"));
        const ParsedMoney topUp = parseMoney(r.topUp, rules);
        if (!topUp.ok())
            return refuse(moneyErrorMessage(topUp.error, rules), QStringLiteral("topUp"));
        // For example, paid 50 plus a top-up of -20.5 gives 29.5, while paid 10 plus -15 gives -5
        // and is refused.
        const double total = roundMoney(reminder.paid + topUp.value, 1);
        if (total < 0)
            return refuse(depositmsg::NegativeTotal, QStringLiteral("topUp"));
        if (!depositActions().contains(r.action))
            return refuse(depositmsg::NoAction, QStringLiteral("action"));

        const QString totalText = moneyText(total);
        const QString topUpText = moneyText(topUp.value);
        // Choosing kNoDepositAction stores the reminder with state 1; every other action stores 0.
        const int state = r.action == kNoDepositAction ? 1 : 0;
        const QDateTime now = clock.now();
        if (reminder.found) {
            // Guarded on the reminder as it was read: a second desk's top-up is not lost.
            const int changed = db.execute(
                QStringLiteral("UPDATE WarningRecord SET WR_state = :v1, WR_dis = :v2 WHERE ID = :v3 AND WR_dis = :v4"),
                {state,
                 QStringLiteral("押金") + totalText + QStringLiteral("元消费完毕后") + r.action + QLatin1Char('_') +
                     totalText,
                 reminder.id, reminder.text});
            // Zero rows means the reminder's text changed or the row vanished after it was read.
            // The function returns before commit and the log row is not written.
            if (changed != 1)
                return refuse(kStateChangedMessage);
            writeSysLog(db, clock, r.operatorName,
                        QStringLiteral("对小票号为：") + r.playId + QStringLiteral("的桌台：") + r.table +
                            QStringLiteral(" 补交押金") + topUpText + QStringLiteral("元，押金处理方式为") + r.action +
                            QStringLiteral("！"));
        } else {
            // With no reminder yet, a new one is written, due five hours from now, carrying the
            // total both in its wording and after the underscore.
            db.execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_Time, WR_state) "
                                      "VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                       {r.playId, r.table,
                        QStringLiteral("押金") + totalText + QStringLiteral("元消费完毕后处理方式为：") + r.action +
                            QLatin1Char('_') + totalText,
                        dateTimeText(now), dateTimeText(now.addSecs(5 * 3600)), state});
            writeSysLog(db, clock, r.operatorName,
                        QStringLiteral("对小票号为：") + r.playId + QStringLiteral("的桌台：") + r.table +
                            QStringLiteral(" 设置了到时提醒，提醒方式为：押金") + totalText +
                            QStringLiteral("元消费完毕后") + r.action + QStringLiteral("！"));
        }
        tx.commit();
        DepositTopUpOutcome ok;
        ok.ok = true;
        ok.message = depositmsg::Done;
        // paid reports the deposit as read before this top-up; total is the new sum.
        ok.paid = reminder.paid;
        ok.total = total;
        return ok;
    } catch (const DbError &e) {
        return refuse(e.message());
    }
}

} // namespace lanvira
