// Opening a table.
#include "tables/opentable.h"

#include "common/clock.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"
#include "lights/boardlamps.h"
#include "lights/lampsettings.h"
#include "lights/lampswitch.h"
#include "members/cardcheck.h"
#include "tables/tablenotifier.h"
#include "tables/tablestate.h"

#include <QEventLoop>
#include <QPointer>

namespace lanvira {
namespace {

// Blank or exactly "0" after trimming means no deposit. Any other text is treated as a deposit and
// is validated in check().
bool hasDeposit(const QString &deposit)
{
    const QString d = deposit.trimmed();
    return !d.isEmpty() && d != QLatin1String("0");
}

OpenTableOutcome refuse(const QString &message, const QString &focus = QString())
{
    OpenTableOutcome o;
    o.message = message;
    o.focusField = focus;
    return o;
}

// Also used as a marker: open() compares a write result's message against it to decide whether the
// lamp it switched on should go back off.
const QString kOpenStateChanged = QStringLiteral("对不起，此桌台状态在此之前已经发生改变，开台不成功！");

} // namespace

// The order matters, because readDepositReminder reports actionIndex as a position in this list.
QStringList depositActions()
{
    return {QStringLiteral("暂停计时"), QStringLiteral("关灯"), QStringLiteral("提醒客人"), kAutoCheckoutAction,
            kNoDepositAction};
}

// ConsumerStyle holds one row per item of a fee mode, which the base-line insert in write() joins
// on. Mode names therefore repeat, and each is kept once in sorted order.
QStringList feeModesForClass(Db &db, const QString &tableClass)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT CS_Name FROM ConsumerStyle WHERE TC_Name = :v1 ORDER BY CS_Name"),
                      {tableClass});
    while (q.next())
        if (!out.contains(q.text(0)))
            out << q.text(0);
    return out;
}

// Scans from the end, so the last match wins. For example, ["包时", "计时A", "计时B"] gives 2, and a
// list with no 计时 name gives -1.
int defaultFeeModeIndex(const QStringList &modes)
{
    for (int i = int(modes.size()) - 1; i >= 0; --i)
        if (modes.at(i).contains(QStringLiteral("计时")))
            return i;
    return -1;
}

// check() refuses to open while this is empty. insertPlayRecord stores the plan on the new play
// record.
QString defaultChargePlan(Db &db)
{
    return db.scalar(QStringLiteral("SELECT DS_Name FROM DisCountStyle WHERE DS_IsDefault = 1 ORDER BY DS_Name"))
        .toString();
}

// Tries each second from `at` onward, up to 3600 ids, skipping ids in `skip` and ids already in
// PlayRecord. For example, operator "07" with the id for 12:00:00 taken gets the one for 12:00:01.
// If every try is taken, it returns the millisecond form without checking it.
QString newPlayId(Db &db, const QString &operatorId, const QDateTime &at, const QStringList &skip)
{
    QDateTime t = at;
    for (int i = 0; i < 3600; ++i, t = t.addSecs(1)) {
        const QString id = operatorId + t.toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!skip.contains(id) &&
            db.scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE P_ID = :v1"), {id}).toInt() == 0)
            return id;
    }
    return operatorId + at.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

OpenTableService::OpenTableService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier,
                                   QObject *parent)
    : QObject(parent), db_(db), clock_(clock), lamps_(lamps), notifier_(notifier)
{
}

// The first failing check decides both the message and the focus field. The order is: card, member
// auto-checkout, deposit digits, default plan, modes defined, mode chosen, deposit action.
OpenTableOutcome OpenTableService::check(const OpenTableRequest &r)
{
    const bool deposit = hasDeposit(r.deposit);
    if (!r.memberCard.trimmed().isEmpty()) {
        // The card is checked again at OK: it may have been reported lost meanwhile.
        const CardCheck card = checkCardForUse(db_, clock_, r.memberCard.trimmed(), r.cardTypedByHand);
        if (!card.ok)
            return refuse(card.message, QStringLiteral("card"));
        if (deposit && r.depositAction == kAutoCheckoutAction)
            return refuse(QStringLiteral("对不起，会员交押金消费时不能使用自动结账！"), QStringLiteral("depositAction"));
    }
    if (deposit) {
        bool ok = false;
        // The deposit must be a non-negative whole number of at most five characters. "12.5", "-3"
        // and "123456" are all refused.
        const int amount = r.deposit.trimmed().toInt(&ok);
        if (!ok || amount < 0 || r.deposit.trimmed().size() > 5)
            return refuse(QStringLiteral("押金只能输入数字！"), QStringLiteral("deposit"));
    }
    if (defaultChargePlan(db_).isEmpty())
        return refuse(QStringLiteral("对不起，您没有设置默认的收费方案，请用管理员进入后，在“收费方案管理”菜单中进行设置！"));
    const QStringList modes = feeModesForClass(db_, r.tableClass);
    if (modes.isEmpty())
        return refuse(QStringLiteral("对不起，您还没有设置计费模式，请用管理员登陆，通过“消费方案设置”菜单进行设置！"),
                      QStringLiteral("feeMode"));
    if (r.feeMode.isEmpty() || !modes.contains(r.feeMode))
        return refuse(QStringLiteral("请选择计费模式！"), QStringLiteral("feeMode"));
    if (deposit && !depositActions().contains(r.depositAction))
        return refuse(QStringLiteral("请选择押金消费完毕后的处理方式！"), QStringLiteral("depositAction"));
    OpenTableOutcome ok;
    ok.ok = true;
    return ok;
}

void OpenTableService::open(const OpenTableRequest &request, std::function<void(const OpenTableOutcome &)> done)
{
    // check() runs again here, so a caller need not call it first.
    OpenTableOutcome checked = check(request);
    if (!checked.ok) {
        done(checked);
        return;
    }
    // An early re-read before the lamp is switched on. write() repeats the guard inside its own
    // UPDATE.
    if (readStateIsIdle(request.table) == false) {
        done(refuse(kOpenStateChanged));
        return;
    }
    // When lamps do not follow opening, or no lamp switch is set, rows are written at once and
    // `done` runs before open() returns.
    const bool lampOn = lampFollowsOpenAndCheckout(db_, request.operatorName);
    if (!lampOn || !lamps_) {
        done(write(request));
        return;
    }
    // If the service is destroyed before the lamp answers, the callback returns without calling
    // `done`.
    QPointer<OpenTableService> self(this);
    lamps_->switchLamp({request.table, true, request.operatorName}, [self, request, done](const LampOutcome &lamp) {
        if (!self)
            return;
        if (!lamp.ok) {
            OpenTableOutcome o = refuse(QStringLiteral("对不起，灯控指令执行失败，开台不成功！"));
            if (!lamp.message.isEmpty())
                o.message = lamp.message + QLatin1Char('\n') + o.message;
            done(o);
            return;
        }
        const OpenTableOutcome written = self->write(request);
        // The lamp is switched back off only when the write failed for another reason. With the
        // state-changed refusal another desk opened the table, so the lamp stays on for that
        // guest.
        if (!written.ok && written.message != kOpenStateChanged) {
            // The rows could not be written: the lamp goes back off (best effort).
            self->lamps_->switchLamp({request.table, false, request.operatorName}, [](const LampOutcome &) {});
        }
        done(written);
    });
}

bool OpenTableService::readStateIsIdle(const QString &table)
{
    Query q = db_.exec(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = :v1"), {table});
    return q.next() && q.integer(0) == 0;
}

OpenTableOutcome OpenTableService::write(const OpenTableRequest &r)
{
    const QDateTime now = clock_.now();
    const QString nowText = dateTimeText(now);
    const QString card = r.memberCard.trimmed();
    try {
        Transaction tx(db_);
        // The state check and the change are one statement: two desks cannot both open.
        const int changed = db_.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1, T_LastOP = :v1, "
                                                       "T_Waiter = :v2 WHERE T_Name = :v3 AND T_CurrentState = 0"),
                                        {r.operatorName, r.waiter, r.table});
        if (changed != 1)
            return refuse(kOpenStateChanged);
        // With the table taken: no pending automatic lamp-off may hit the new guest. A
        // refused or failed open leaves them pending, so the temporary lamp still goes off.
        markTemporaryLampsDone(db_, r.table);
        // A DbError thrown here, including a rethrown id clash, reaches the catch below and fails
        // the whole open.
        const QString playId = insertPlayRecord(r, now);
        // The base lines are copied from the items of the chosen fee mode for this table class.
        // Items with fee type 2 start with a fee of 0.
        db_.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                   "P_ConsumerTime, P_Fee, P_ssFee, P_ISBaseFee, p_state) SELECT :v1, :v2, c.CM_Name, "
                                   "1, c.CM_FeeType, :v3, CASE WHEN c.CM_FeeType = 2 THEN 0 ELSE c.CM_Fee END, 0, "
                                   "c.CM_ISBaseFee, 1 FROM ConsumerStyle s JOIN Consumer c ON c.CM_Name = s.CM_Name "
                                   "WHERE s.CS_Name = :v4 AND s.TC_Name = :v5 ORDER BY c.CM_Name"),
                    {playId, r.table, nowText, r.feeMode, r.tableClass});
        // The first timing segment starts at the same instant as the play record.
        db_.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"), {playId, nowText});
        writeSysLog(db_, clock_, r.operatorName,
                    QStringLiteral("开台 ") + r.table + QStringLiteral(",对应小票号：") + playId +
                        QStringLiteral("; 计费模式 ") + r.feeMode + QStringLiteral(" 会员卡 ") + card);
        if (hasDeposit(r.deposit)) {
            // Normalised through toInt, so a typed " 050" is stored as "50".
            const QString deposit = QString::number(r.deposit.trimmed().toInt());
            db_.execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_Time, "
                                       "WR_state) VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                        {playId, r.table,
                         QStringLiteral("押金") + deposit + QStringLiteral("元，处理方式为：") + r.depositAction +
                             QLatin1Char('_') + deposit,
                         nowText, dateTimeText(now.addSecs(5 * 3600)), r.depositAction == kNoDepositAction ? 1 : 0});
            writeSysLog(db_, clock_, r.operatorName,
                        QStringLiteral("对小票号为：") + playId + QStringLiteral("的桌台：") + r.table +
                            QStringLiteral(" 设置了到时提醒，提醒方式为：押金") + deposit +
                            QStringLiteral("元消费完毕后") + r.depositAction);
        }
        // Runs before commit, while the transaction is still open.
        if (notifier_)
            notifier_->tablesChanged(db_, QStringLiteral("开台"));
        tx.commit();
        OpenTableOutcome o;
        o.ok = true;
        o.playId = playId;
        return o;
    } catch (const DbError &e) {
        return refuse(QStringLiteral("开台失败：") + e.message());
    }
}

// The play id shown in the dialog is kept unless it is empty or already used.
QString OpenTableService::insertPlayRecord(const OpenTableRequest &r, const QDateTime &now)
{
    const QString card = r.memberCard.trimmed();
    const CardInfo member = readCard(db_, card);
    const QString plan = defaultChargePlan(db_);
    QString playId = r.playId.trimmed();
    if (playId.isEmpty() ||
        db_.scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt() > 0)
        playId = newPlayId(db_, r.operatorId, now);
    // Two desks of one operator opening in the same second both find the id free until the
    // first commits; the second then steps to the next free second. Each try is a savepoint,
    // so the clash does not spoil the transaction.
    QStringList clashed;
    // Each clash adds the id to `clashed`, and the next id skips every id in that list. After 60
    // clashes the error is rethrown and the open fails.
    for (;;) {
        try {
            Transaction attempt(db_);
            db_.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, P_FeeType, "
                                       "P_Oprationer, P_TCName, M_Class, P_DisCountType, P_State) VALUES (:v1, :v2, "
                                       ":v3, :v4, :v5, :v6, :v7, :v8, :v9, 0)"),
                        {playId, r.table, dateTimeText(now), card, r.feeMode, r.operatorName, r.tableClass,
                         member.found ? member.memberClass : QString(), plan});
            attempt.commit();
            return playId;
        } catch (const DbError &e) {
            // Any error other than a unique-key violation is rethrown at once.
            if (!e.isUniqueViolation() || clashed.size() >= 60)
                throw;
            clashed << playId;
            playId = newPlayId(db_, r.operatorId, now, clashed);
        }
    }
}

OpenTableOutcome OpenTableService::openAndWait(const OpenTableRequest &request)
{
    QEventLoop loop;
    OpenTableOutcome result;
    bool finished = false;
    open(request, [&](const OpenTableOutcome &o) {
        result = o;
        finished = true;
        loop.quit();
    });
    // Refusals and the no-lamp path call `done` synchronously. Starting the loop after that would
    // wait for a quit that never comes, so the loop runs only when the lamp answer is still
    // pending.
    if (!finished)
        loop.exec();
    return result;
}

} // namespace lanvira
