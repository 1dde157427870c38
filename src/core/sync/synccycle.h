// One synchronisation cycle of a hall: collect the cards of the unsent member change-log
// rows, send them to the central service, journal and mark what was sent, apply the cards the
// service sends back, and end with the cycle's journal row. Every stage writes a failure row
// to the journal (SynMemberRecord) when it fails.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace lanvira {
class Db;
class Clock;
} // namespace lanvira

namespace lanvira::sync {

class SyncService;

// Journal markers (SynMemberRecord.SynType).
namespace journal {
inline const QString Sent = QStringLiteral("导出");
inline const QString Received = QStringLiteral("导入");
inline const QString CollectFailed = QStringLiteral("异常a");
inline const QString BuildFailed = QStringLiteral("异常b");
inline const QString SendFailed = QStringLiteral("异常1");
inline const QString ApplyFailed = QStringLiteral("异常");
inline const QString CycleEnd = QStringLiteral("777_2");
inline const QString Updated = QStringLiteral("同步导入");
inline const QString Issued = QStringLiteral("新发会员卡");
inline const QString None = QStringLiteral("无");
} // namespace journal

struct SyncIdentity {
    QString branch;       // the hall's name: identifies it to the service
    QString operatorName; // the logged-in operator, written on every journal row
};

struct SyncFault {
    QString marker; // journal::CollectFailed ...
    QString message;
};

struct CycleOutcome {
    QStringList sentCards;     // in the order sent
    int journalledSent = 0;    // one per change-log row collected
    int marked = 0;            // change-log rows now marked sent
    QStringList skippedCards;  // not sent: a text holds a record separator, or a field is unfit
    bool noChange = false;     // the reply was "NoChanged"
    int updated = 0;           // received cards that existed here
    int inserted = 0;          // received cards new here
    int refused = 0;           // received records refused by the checks
    int changeStateCalls = 0;
    QList<SyncFault> faults;
    bool sendFailed = false;   // the worker ends after this cycle
    bool ended = false;        // the end-of-cycle row was written
};

// `onFault` is called once per fault with its message, as it happens (the fault icon starts
// flashing).
CycleOutcome runSyncCycle(Db &db, const Clock &clock, SyncService &service, const SyncIdentity &identity,
                          const std::function<void(const QString &)> &onFault = {});

} // namespace lanvira::sync
