// Undoing a table's last checkout within ten minutes ("恢复到结账前状态"): the bill reopened
// with the plan it ran with, the card payment and the points it earned given back, the
// vouchers back into the bar's stock, the lines and the last stretch reopened, the table
// running (or paused) again. One transaction with guarded updates; the lamp is not switched.
#pragma once

#include <QString>

namespace lanvira {

class Db;
class Clock;
class TableNotifier;

namespace restoremsg {
inline const QString NoCheckout = QStringLiteral("对不起，无此桌台最后结账信息，无法进行此操作！");
inline const QString TooLate = QStringLiteral("对不起，此桌台最后一次结账已经超过10分钟，不能恢复到结账前状态！");
inline const QString MergedOrMoved =
    QStringLiteral("对不起，此桌台最后一次结账包含并单或换台，不能恢复到结账前状态！");
QString question(const QString &table); // 您是否真的要恢复 <table> 到结束前状态？
QString done(const QString &table);     // <table>已成功恢复到结账前状态！
} // namespace restoremsg

// Minutes after checkout within which it may be undone.
inline constexpr int kRestoreMinutes = 10;

// The member change log type of a restore.
inline const QString kRestoreChangeType = QStringLiteral("恢复结账");

struct RestoreCheck {
    bool ok = false;
    QString message;
    QString playId; // the last bill settled on the table
};

// The checks before the question: the table's latest settled bill (by checkout time), settled
// no more than ten minutes ago by a checkout of its own (not merged into another bill, not
// left by a change of table, no other bill merged into it), and the table idle.
RestoreCheck checkRestore(Db &db, const Clock &clock, const QString &table);

struct RestoreRequest {
    QString table;
    QString playId; // from checkRestore: the restore is refused when it is no longer the last
    QString operatorName;
};

struct RestoreOutcome {
    bool ok = false;
    QString message;
    QString playId;
    bool paused = false;     // the table went back to 暂停中 (it was paused at checkout)
    double refunded = 0;     // back on the card
    double pointsTaken = 0;  // taken off the card
    double vouchers = 0;     // back into the bar's stock
};

RestoreOutcome restoreCheckout(Db &db, const Clock &clock, TableNotifier *notifier, const RestoreRequest &request);

} // namespace lanvira
