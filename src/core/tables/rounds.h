// Another round at a per-round table (fee mode 计局): the items of the table class's 计局
// mode booked again to the open bill, in one transaction guarded on the bill still open.
#pragma once

#include <QString>

namespace lanvira {

class Db;
class Clock;
class TableNotifier;

inline const QString kRoundAddedMessage = QStringLiteral("加局成功！");
inline const QString kNoRoundItemsMessage = QStringLiteral("对不起，此桌台类别的计局模式中没有消费项目，不能加局！");

struct RoundRequest {
    QString table;
    QString playId;
    QString operatorName;
    QString bar; // the session's bar counter (P_BarCounter)
};

struct RoundOutcome {
    bool ok = false;
    QString message;
    int lines = 0; // lines booked
};

// One line per item of the 计局 mode of the table's class: count 1, the item's fee type, now,
// fee 0 for a timed item else its price, its base-fee flag, state 1. Refused when the table is
// no longer running this bill, or the mode has no items.
RoundOutcome addRound(Db &db, const Clock &clock, TableNotifier *notifier, const RoundRequest &request);

} // namespace lanvira
