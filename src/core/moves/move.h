// Change of table: the guests of a running table move to an idle one. Between tables of one
// class the bill moves; between classes played as a package the bill moves and its base
// lines become the new class's package items; between classes played on time the old bill
// is priced and closed, a new bill starts on the new table and the old one is carried to it.
// The lamps switch first (old off, new on) when the operator's lamps follow the tables; then
// one transaction guarded on the old bill still open on a table in use and the target still
// idle; a failed write puts both lamps back, best effort.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace lanvira {

class Db;
class Clock;
class LampSwitch;
class TableNotifier;

namespace movemsg {
inline const QString GoodsNotIssued = QStringLiteral(
    "对不起，此桌台目前仍存在未出库的消费品，不能换台，要换台，先到吧台领取已点单商品！");
inline const QString Incomplete = QStringLiteral("换台信息不全，不能换台！");
inline const QString NoTable = QStringLiteral("对不起，请选定要操作的桌台！");
inline const QString OldLampFailed = QStringLiteral("原桌台灯控指令执行失败，换台不成功！");
inline const QString SameClassNewLampFailed = QStringLiteral(
    "新桌台灯控指令执行失败，换台不成功,如果原桌台灯控状态未成功恢复，请手动发送指令！");
inline const QString PackageNewLampFailed = QStringLiteral(
    "新桌台灯控指令执行失败，换台不成功，如原桌台灯控状态未恢复，请手动发送指令！");
inline const QString TimedNewLampFailed = QStringLiteral(
    "新桌台灯控指令执行失败，换台不成功，如果原桌台未成功恢复，请手动发送灯控指令！");
inline const QString SameClassDone = QStringLiteral("同类型桌台转换成功！");
inline const QString PackageDone = QStringLiteral("包台桌台转换成功！");
inline const QString TimedDone = QStringLiteral("不同类型桌台转换成功！");
inline const QString Failed = QStringLiteral("换台出现异常！");
} // namespace movemsg

inline const QString kSameClassChange = QStringLiteral("同类桌台换台");
inline const QString kPackageChange = QStringLiteral("不同类桌台包台消费换台");
inline const QString kTimedChange = QStringLiteral("不同类桌台计时消费换台");

struct MoveRequest {
    QString fromTable;
    QString toTable;
    QString operatorName;
    QString operatorId; // leads the id of a new bill
};

struct MoveOutcome {
    bool ok = false;
    QString message;    // the success message, or why it was refused
    QString changeType; // one of the three change types
    QString oldPlayId;
    QString newPlayId;  // the same bill unless the change was timed
    QString path;       // the change path shared by every change of these guests
    double oldMoney = 0;
    bool lampSwitched = false;
};

class MoveService : public QObject {
    Q_OBJECT
public:
    MoveService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                QObject *parent = nullptr);

    // The checks made before the lamps, without writing (what the dialog asks before its
    // question); on success the outcome names the change type and the bill.
    MoveOutcome check(const MoveRequest &request);

    // `done` runs from the event loop once the lamps have answered, or at once when refused.
    void move(const MoveRequest &request, std::function<void(const MoveOutcome &)> done);
    MoveOutcome moveAndWait(const MoveRequest &request);

    struct Plan {
        QString playId;
        QString changeType;
        QString targetClass;
        QString feeMode;
        QString startTime;
    };

private:
    MoveOutcome prepare(MoveRequest &r, Plan &plan, bool &follow);
    MoveOutcome write(const MoveRequest &r, const Plan &plan, bool lampSwitched);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
};

} // namespace lanvira
