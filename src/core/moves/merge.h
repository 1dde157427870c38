// Merged bills: a running or paused table's bill is closed and attached to the open bill of
// another running or paused table, which then settles both; a merge can be cancelled while
// the detached table has not been opened again. Each operation switches the lamp first
// (when the operator's lamps follow the tables), then writes in one transaction guarded on
// the tables and bills still being as they were read; a failed write puts the lamp back as
// it was, best effort.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace lanvira {

class Db;
class Clock;
class LampSwitch;
class TableNotifier;

namespace mergemsg {
inline const QString GoodsNotIssued = QStringLiteral(
    "对不起，此桌台目前仍存在为出库的消费品，不能并单，要并单，先到吧台领取已点单商品！");
inline const QString TableIdle = QStringLiteral("对不起，此桌台处于空闲状态，不能并单结账！");
inline const QString NoTarget = QStringLiteral("请选择您要并入的桌台！");
inline const QString NoTargetBill = QStringLiteral("无并入桌台单号！");
inline const QString NothingMerged = QStringLiteral("对不起，无桌台并入此桌台，不能取消并单！");
inline const QString NoCancelChoice = QStringLiteral("请选择要取消并单的桌台！");
inline const QString ReopenedAfterMerge = QStringLiteral("对不起，此桌台并单后又重新开台，不能取消并单结账！");
inline const QString MergeLampFailed = QStringLiteral("灯控指令执行失败，并单不成功！");
inline const QString CancelLampFailed = QStringLiteral("灯控指令执行失败，取消并单不成功！");
} // namespace mergemsg

struct MergeRequest {
    QString table;     // the table whose bill is attached
    QString intoTable; // the receiving table
    QString operatorName;
};

struct UnmergeRequest {
    QString receivingTable; // the table whose open bill holds the merged one
    QString table;          // the merged table to detach
    QString operatorName;
};

struct MergeOutcome {
    bool ok = false;
    QString message;    // why it was refused
    QString playId;     // the merged (or detached) bill
    QString intoPlayId; // the receiving bill
    bool lampSwitched = false;
};

// Tables that can receive a merge from `table`: every other table in use or paused with an
// open bill, in database order.
QStringList mergeCandidates(Db &db, const QString &table);

// Tables whose bills are attached to the receiving bill.
QStringList mergedTables(Db &db, const QString &receivingPlayId);

class MergeService : public QObject {
    Q_OBJECT
public:
    MergeService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                 QObject *parent = nullptr);

    // The checks made before the lamp, without writing: what the dialogs ask before their
    // question. On success the outcome names the two bills.
    MergeOutcome checkMerge(const MergeRequest &request);
    MergeOutcome checkUnmerge(const UnmergeRequest &request);

    // `done` runs from the event loop once the lamp has answered, or at once when refused.
    void merge(const MergeRequest &request, std::function<void(const MergeOutcome &)> done);
    void unmerge(const UnmergeRequest &request, std::function<void(const MergeOutcome &)> done);
    MergeOutcome mergeAndWait(const MergeRequest &request);
    MergeOutcome unmergeAndWait(const UnmergeRequest &request);

private:
    MergeOutcome writeMerge(const MergeRequest &r, const QString &playId, const QString &intoPlayId, bool lampSwitched);
    MergeOutcome writeUnmerge(const UnmergeRequest &r, const QString &playId, const QString &receivingPlayId,
                              bool paused, bool lampSwitched);
    bool lampsFollow(const QString &operatorName);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
};

} // namespace lanvira
