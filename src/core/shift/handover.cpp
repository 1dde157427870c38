// Shift handover and close of the business day.
#include "shift/handover.h"

#include "access/roles.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {
namespace {

using maintenance::done;
using maintenance::question;
using maintenance::refused;

// Builds the outcome for a refused step; its report stays empty and newShiftId stays 0.
HandOverOutcome refuse(const QString &message)
{
    HandOverOutcome o;
    o.step = HandOverStep::Refused;
    o.message = message;
    return o;
}

// The caller collects the password, fills the matching optional in the request and calls handOver
// again, which runs every check from the start.
HandOverOutcome ask(HandOverStep step, const QString &label)
{
    HandOverOutcome o;
    o.step = step;
    o.message = label;
    return o;
}

// False when the operator has no SysUser row; when several rows share the name, only the first one
// returned is compared.
bool passwordOf(Db &db, const QString &operatorName, const QString &typed)
{
    Query q = db.exec(QStringLiteral("SELECT SU_PASS FROM SysUser WHERE SU_Name = :v1"), {operatorName});
    return q.next() && passwordMatches(q.text(0), typed);
}

int count(Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toInt();
}

// Returns of either operator not yet back in stock (take-away and at tables).
bool returnsPending(Db &db, const QString &outgoing, const QString &incoming)
{
    // At the close of the day there is no incoming operator, so the outgoing name fills both IN
    // slots and the statement keeps its three parameters.
    const QString other = incoming.isEmpty() ? outgoing : incoming;
    return count(db,
                 QStringLiteral("SELECT COUNT(*) FROM OutSaleBackRecord WHERE OSB_Yjkc = :v1 AND OS_Op IN (:v2, :v3)"),
                 {QStringLiteral("否"), outgoing, other}) > 0 ||
           count(db, QStringLiteral("SELECT COUNT(*) FROM BackGoodsRecord WHERE BGR_Type = 0 AND BGR_OP IN (:v1, :v2)"),
                 {outgoing, other}) > 0;
}

// Goods of this station's bar still to be issued: table lines and charged take-away lines.
bool issuePending(Db &db, const QString &bar, const QString &station)
{
    // A line counts when its bar counter equals either the stock bar counter or the station name,
    // so lines filed under either name block the close.
    return count(db,
                 QStringLiteral("SELECT COUNT(*) FROM TableConsumerDetail WHERE p_state = 0 AND P_BarCounter IN (:v1, "
                                ":v2)"),
                 {bar, station}) > 0 ||
           count(db,
                 QStringLiteral("SELECT COUNT(*) FROM OutSaleRecord WHERE OS_State = 0 AND OS_SaleCount > 0 AND "
                                "OS_Barcounter IN (:v1, :v2)"),
                 {bar, station}) > 0;
}

// Take-away lines ordered at this station's bar and not yet charged.
bool takeAwayUncharged(Db &db, const QString &bar, const QString &station)
{
    // OS_State -1 marks a line not yet charged; lines with no positive sale count are ignored.
    return count(db,
                 QStringLiteral("SELECT COUNT(*) FROM OutSaleRecord WHERE OS_State = -1 AND OS_SaleCount > 0 AND "
                                "OS_Barcounter IN (:v1, :v2)"),
                 {bar, station}) > 0;
}

} // namespace

// Ordered by SU_ID, so the list follows the order in which the users were created.
QStringList handOverOperatorNames(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE SR_NAME IN (:v1, :v2) ORDER BY SU_ID"),
                      {role::Cashier, role::Storekeeper});
    while (q.next())
        out << q.text(0);
    return out;
}

// Any failure gives the same NoOpenShift message, whether the station has no open shift or a
// non-administrator tries to end someone else's shift.
HandOverStart handOverStart(Db &db, const QString &station, const QString &loggedInOperator,
                            const QString &loggedInRole)
{
    HandOverStart s;
    const std::optional<OpenShift> open = openShiftAt(db, station);
    if (!open || (loggedInRole != role::Administrator && open->operatorName != loggedInOperator)) {
        s.message = shiftmsg::NoOpenShift;
        return s;
    }
    s.ok = true;
    s.shift = *open;
    return s;
}

// Only references are kept, so the Db and Clock must outlive the service.
ShiftService::ShiftService(Db &db, const Clock &clock) : db_(db), clock_(clock) {}

// Unlike handOverStart, there is no administrator exception here: the request's outgoing name must
// equal the open shift's operator, or nothing is ended.
std::optional<OpenShift> ShiftService::shiftToEnd(const HandOverRequest &r)
{
    const std::optional<OpenShift> open = openShiftAt(db_, r.station);
    if (!open || open->operatorName != r.outgoing)
        return std::nullopt;
    return open;
}

ShiftReportContext ShiftService::contextOf(const HandOverRequest &r) const
{
    ShiftReportContext c;
    c.barCounter = r.stockBarCounter;
    c.venueName = r.venueName;
    c.loggedInOperator = r.loggedInOperator;
    c.decimals = r.decimals;
    return c;
}

// Reads the clock on its own, so the figures stored by handOver can differ from the preview if
// records are written between the two calls.
std::optional<ShiftReport> ShiftService::preview(const HandOverRequest &r)
{
    const std::optional<OpenShift> shift = shiftToEnd(r);
    if (!shift)
        return std::nullopt;
    const QDateTime now = clock_.now();
    const ShiftPeriod period = r.closeDay ? dayClosePeriod(db_, *shift, now) : handOverPeriod(db_, *shift, now);
    return computeShiftReport(db_, period, contextOf(r));
}

HandOverOutcome ShiftService::handOver(const HandOverRequest &r)
{
    // At the close of the day any chosen incoming operator is dropped; otherwise surrounding
    // spaces are trimmed before the name is checked or stored.
    const QString incoming = r.closeDay ? QString() : r.incoming.trimmed();
    if (!shiftToEnd(r))
        return refuse(shiftmsg::NoOpenShift);
    // 1. returns of either operator waiting to go back into stock
    if (returnsPending(db_, r.outgoing, incoming))
        return refuse(shiftmsg::ReturnsPending);
    // 2. the incoming operator's password
    if (!incoming.isEmpty()) {
        // nullopt means the password has not been asked for yet; an empty string counts as a typed
        // password and is checked.
        if (!r.incomingPassword)
            return ask(HandOverStep::AskIncomingPassword, shiftmsg::IncomingPasswordLabel);
        if (!passwordOf(db_, incoming, *r.incomingPassword))
            return refuse(shiftmsg::IncomingPasswordWrong);
    }
    // 3. a handover needs someone to take over
    if (incoming.isEmpty() && !r.closeDay)
        return refuse(shiftmsg::ChooseIncoming);
    // 4. the close of the day: nothing left to issue or to charge, the closing operator's password
    if (r.closeDay) {
        // Checks the stock bar counter together with the station, the same pair that issuePending
        // and takeAwayUncharged match against.
        if (issuePending(db_, r.stockBarCounter, r.station))
            return refuse(shiftmsg::IssuePending);
        if (takeAwayUncharged(db_, r.stockBarCounter, r.station))
            return refuse(shiftmsg::TakeAwayUncharged);
        if (!r.closingPassword)
            return ask(HandOverStep::AskClosingPassword, shiftmsg::ClosingPasswordLabel);
        if (!passwordOf(db_, r.outgoing, *r.closingPassword))
            return refuse(shiftmsg::ClosingPasswordWrong);
    }

    // 5. one instant ends this shift and starts the next; the report is computed at it.
    Transaction tx(db_);
    // Read again inside the transaction, so a shift ended by another desk after the checks above
    // is refused here.
    const std::optional<OpenShift> shift = shiftToEnd(r);
    if (!shift)
        return refuse(shiftmsg::NoOpenShift);
    // This single instant is the end of the report period, the stored CR_Jbsj and the successor's
    // CR_kssj. A sale is therefore counted in exactly one report.
    const QDateTime now = clock_.now();
    const ShiftPeriod period = r.closeDay ? dayClosePeriod(db_, *shift, now) : handOverPeriod(db_, *shift, now);
    HandOverOutcome out;
    out.report = computeShiftReport(db_, period, contextOf(r));
    const QString nowText = dateTimeText(now);
    // The cr_state = 0 guard means only one concurrent handover can end the row. If any other
    // count comes back, the function returns before committing.
    const int ended = db_.execute(QStringLiteral("UPDATE ChangeUserRecord SET CR_Jsr = :v1, CR_Jbsj = :v2, CR_Jbzk = :v3, "
                                                 "cr_state = 1 WHERE cr_Id = :v4 AND cr_state = 0"),
                                  {r.closeDay ? kDayCloseSuccessor : incoming, nowText, out.report.text, shift->id});
    if (ended != 1)
        return refuse(shiftmsg::NoOpenShift);
    // Writes one log line for each deposit text that could not be read; those deposits count 0 in
    // the report.
    for (const QString &unreadable : out.report.figures.unreadableDeposits)
        writeSysLog(db_, clock_, r.loggedInOperator, QStringLiteral("交班  押金无法识别，按0计：") + unreadable);
    if (r.closeDay) {
        // Moves every handed-over shift of the station to state 2, including the one just ended.
        // The next dayClosePeriod then starts after this close.
        db_.execute(QStringLiteral("UPDATE ChangeUserRecord SET cr_state = 2 WHERE cr_bar = :v1 AND cr_state = 1"),
                    {r.station});
        writeSysLog(db_, clock_, r.loggedInOperator, QStringLiteral(" 交班  接班人: 打烊"));
        out.message = shiftmsg::DayClosed;
    } else {
        // An administrator ends the shift only: the successor's starts at their login.
        if (r.loggedInRole != role::Administrator)
            out.newShiftId = db_.insertReturningId(
                QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES (:v1, :v2, "
                               ":v3, 0)"),
                {incoming, nowText, r.station}, QStringLiteral("cr_Id"));
        writeSysLog(db_, clock_, r.loggedInOperator, QStringLiteral(" 交班  接班人:") + incoming);
        out.message = shiftmsg::HandOverDone;
    }
    // step is set to Done only after the commit; every earlier return leaves it as Refused.
    tx.commit();
    out.step = HandOverStep::Done;
    return out;
}

QList<ListRow> shiftListRows(Db &db)
{
    QList<ListRow> out;
    Query q = db.exec(QStringLiteral("SELECT cr_Id, Cr_Jbr, cr_bar, CR_kssj, CR_Jsr, CR_Jbsj, CR_Jbzk, cr_state FROM "
                                     "ChangeUserRecord ORDER BY cr_Id"));
    while (q.next()) {
        // A time that does not parse is shown as its raw text, for example the empty end of a
        // shift that is still open.
        const QDateTime start = parseDateTimeText(q.text(3));
        const QDateTime end = parseDateTimeText(q.text(5));
        out << ListRow{q.value(0).toLongLong(),
                       {q.text(1), q.text(2), start.isValid() ? QVariant(start) : QVariant(q.text(3)), q.text(4),
                        end.isValid() ? QVariant(end) : QVariant(q.text(5)), q.text(6), q.integer(7)}};
    }
    return out;
}

StoredShiftReport storedShiftReport(Db &db, qint64 shiftId)
{
    StoredShiftReport s;
    Query q = db.exec(QStringLiteral("SELECT Cr_Jbr, CR_Jsr, CR_Jbsj, CR_Jbzk, cr_state FROM ChangeUserRecord WHERE "
                                     "cr_Id = :v1"),
                      {shiftId});
    // A missing row and a shift still on duty both give the same NotYetClosed refusal.
    if (!q.next() || q.integer(4) == shiftstate::OnDuty) {
        s.message = shiftmsg::NotYetClosed;
        return s;
    }
    s.ok = true;
    s.outgoing = q.text(0);
    s.successor = q.text(1);
    s.end = q.text(2);
    s.text = q.text(3);
    return s;
}

AdminOutcome deleteShift(Db &db, const Clock &clock, qint64 shiftId, const QString &operatorName, bool confirmed)
{
    Query q = db.exec(QStringLiteral("SELECT Cr_Jbr, cr_bar, CR_Jsr, CR_Jbsj, cr_state FROM ChangeUserRecord WHERE "
                                     "cr_Id = :v1"),
                      {shiftId});
    // The row is read first so the log can name the shift's operator, station, successor and end
    // after it is deleted.
    if (!q.next())
        return refused(QStringLiteral("此当班记录不存在！"));
    if (q.integer(4) == shiftstate::OnDuty)
        return refused(shiftmsg::OpenShiftNotDeleted);
    const QString station = q.text(1);
    // On the first call the caller gets a question; it must call again with confirmed set before
    // anything is deleted.
    if (!confirmed)
        return question(QStringLiteral("您是否要删除消费项目：") + station + QStringLiteral("？"));
    Transaction tx(db);
    // Deletes only when the row is not in state 0, so a shift that is on duty again by this point
    // is refused.
    if (db.execute(QStringLiteral("DELETE FROM ChangeUserRecord WHERE cr_Id = :v1 AND cr_state <> 0"), {shiftId}) != 1)
        return refused(shiftmsg::OpenShiftNotDeleted);
    writeSysLog(db, clock, operatorName,
                QStringLiteral("删除交班信息 ") + q.text(0) + QLatin1Char(' ') + station + QLatin1Char(' ') + q.text(2) +
                    QLatin1Char(' ') + q.text(3));
    tx.commit();
    return done(QString());
}

} // namespace lanvira
