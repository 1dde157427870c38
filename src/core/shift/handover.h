// Shift handover ("交班") and the close of the business day ("打烊结算"): who hands over,
// the checks in their order, and the one transaction that ends the shift, stores its
// report, opens the successor's shift at the same instant (or closes the day); the shift
// list with its stored reports and its delete.
#pragma once

#include "common/listrow.h"
#include "common/maintenance.h"
#include "shift/shiftreport.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

class Db;
class Clock;

namespace shiftmsg {
inline const QString NoOpenShift = QStringLiteral("本吧台营业已经打烊或者没有营业记录，不能进行交接班操作！");
inline const QString ReturnsPending = QStringLiteral(
    "对不起，还存在交班人或接班人经手的退货未入库商品，不能交接班或打烊，请让库管通过退货入库功能进行入库！");
inline const QString IncomingPasswordLabel = QStringLiteral("接班营业员密码：");
inline const QString IncomingPasswordWrong = QStringLiteral("接班营业员密码错误！");
inline const QString ChooseIncoming = QStringLiteral("请选择接班营业员！");
inline const QString IssuePending = QStringLiteral("对不起，对应吧台仍存在未出库的消费品，不能进行打烊操作！");
inline const QString TakeAwayUncharged =
    QStringLiteral("对不起，目前仍存在未收费的触摸屏外卖点单商品，不能进行打烊操作！要进行打烊操作，先对未收费外卖点单进行收费！");
inline const QString ClosingPasswordLabel = QStringLiteral("打烊营业员密码：");
inline const QString ClosingPasswordWrong = QStringLiteral("打烊营业员密码错误！");
inline const QString HandOverDone = QStringLiteral("交班成功，点确定后退出系统后重新登录！");
inline const QString DayClosed = QStringLiteral("打烊成功，点确定后退出系统后重新登录！");
inline const QString NotYetClosed = QStringLiteral("此次营业还没有交班或者打烊，不能查看！");
inline const QString OpenShiftNotDeleted = QStringLiteral("此次营业还没有交班或者打烊，不能删除！");
inline const QString PasswordTitle = QStringLiteral("请输入密码");
} // namespace shiftmsg

// The operators offered as 交班人 and 接班人: every SysUser of role 收银员 or 库管.
QStringList handOverOperatorNames(Db &db);

// The shift a handover at `station` ends: the station's open shift, which must be the
// logged-in operator's own unless the logged-in operator is an administrator.
struct HandOverStart {
    bool ok = false;
    QString message; // the refusal
    OpenShift shift;
};
HandOverStart handOverStart(Db &db, const QString &station, const QString &loggedInOperator,
                            const QString &loggedInRole);

struct HandOverRequest {
    QString station;          // the session's station
    QString stockBarCounter;  // the session's stock bar counter
    QString loggedInOperator;
    QString loggedInRole;
    QString outgoing;         // 交班人
    QString incoming;         // 接班人; empty at the close of the day
    bool closeDay = false;    // 打烊结算
    std::optional<QString> incomingPassword; // asked for when an incoming operator is chosen
    std::optional<QString> closingPassword;  // asked for at the close of the day
    QString venueName;
    int decimals = 2;
};

enum class HandOverStep {
    Refused,             // `message` shown, nothing written
    AskIncomingPassword, // ask for the incoming operator's password (label in `message`)
    AskClosingPassword,  // ask for the outgoing operator's password (label in `message`)
    Done
};

struct HandOverOutcome {
    HandOverStep step = HandOverStep::Refused;
    QString message;
    ShiftReport report;     // as stored, when done
    qint64 newShiftId = 0;  // the successor's shift, when one was opened
};

class ShiftService {
public:
    ShiftService(Db &db, const Clock &clock);

    // The report the dialog shows before "交班": computed now, nothing written.
    std::optional<ShiftReport> preview(const HandOverRequest &request);

    // "交班": the checks in order, then in one transaction the report computed again at one
    // instant that ends this shift and starts the next; the guards on cr_state = 0 refuse a
    // shift that another desk ended meanwhile.
    HandOverOutcome handOver(const HandOverRequest &request);

private:
    std::optional<OpenShift> shiftToEnd(const HandOverRequest &request);
    ShiftReportContext contextOf(const HandOverRequest &request) const;

    Db &db_;
    const Clock &clock_;
};

// ---- the shift list

// Every shift: 当班人, 当班吧台, 当班时间, 接班人, 接班时间, 交班状况, 状态; keyed by cr_Id.
QList<ListRow> shiftListRows(Db &db);
inline const QStringList kShiftListColumns = {QStringLiteral("当班人"),   QStringLiteral("当班吧台"),
                                              QStringLiteral("当班时间"), QStringLiteral("接班人"),
                                              QStringLiteral("接班时间"), QStringLiteral("交班状况"),
                                              QStringLiteral("状态")};

// The stored report of a finished shift, or the refusal for an open one.
struct StoredShiftReport {
    bool ok = false;
    QString message;
    QString outgoing;
    QString successor;
    QString end;
    QString text;
};
StoredShiftReport storedShiftReport(Db &db, qint64 shiftId);

// Deletes a finished shift record (an open shift is refused); asks first.
AdminOutcome deleteShift(Db &db, const Clock &clock, qint64 shiftId, const QString &operatorName, bool confirmed);

} // namespace lanvira
