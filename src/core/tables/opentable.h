// Opening a table: a new play record with its base lines and first timing segment, the
// lamp switched on first, an optional deposit reminder; one transaction, guarded on the
// table still being idle.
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

// What happens when a deposit is used up, in the order the dialog lists them.
QStringList depositActions(); // 暂停计时, 关灯, 提醒客人, 自动结账, 无动作
inline const QString kNoDepositAction = QStringLiteral("无动作");
inline const QString kAutoCheckoutAction = QStringLiteral("自动结账");

// Fee modes defined for a table class (each once) and the one preselected: the last whose
// name contains 计时, else none (-1).
QStringList feeModesForClass(Db &db, const QString &tableClass);
int defaultFeeModeIndex(const QStringList &modes);

// The default charge plan: the first plan whose rows carry the default flag; empty if none.
QString defaultChargePlan(Db &db);

// Operator id followed by yyyyMMddHHmmss; when that id is taken (same operator, same
// second) or listed in `skip`, the next free second.
QString newPlayId(Db &db, const QString &operatorId, const QDateTime &at, const QStringList &skip = {});

struct OpenTableRequest {
    QString table;
    QString tableClass;
    QString waiter;
    QString feeMode;
    QString memberCard;         // empty for a walk-in guest
    bool cardTypedByHand = false;
    QString deposit;            // as typed: digits, empty or "0" for none
    QString depositAction;      // one of depositActions()
    QString operatorName;
    QString operatorId;
    QString playId;             // as shown in the dialog; a new one is made when empty
};

struct OpenTableOutcome {
    bool ok = false;
    QString message;
    QString focusField; // "card", "feeMode", "depositAction"
    QString playId;
};

class OpenTableService : public QObject {
    Q_OBJECT
public:
    OpenTableService(Db &db, const Clock &clock, LampSwitch *lamps, TableNotifier *notifier = nullptr,
                     QObject *parent = nullptr);

    // Every check before the question "您是否真的要开台？" (card re-checked too).
    OpenTableOutcome check(const OpenTableRequest &request);

    // After the operator said yes: the state re-read, the lamp switched on when
    // 开台自动开灯、结账自动关灯 is 1, then every row in one transaction guarded on the
    // table still being idle (the table's pending temporary lamps are marked done there).
    // `done` runs from the event loop when the lamp has answered.
    void open(const OpenTableRequest &request, std::function<void(const OpenTableOutcome &)> done);

    // check + open, waiting in a local event loop: for lanvira-admin and tests.
    OpenTableOutcome openAndWait(const OpenTableRequest &request);

private:
    OpenTableOutcome write(const OpenTableRequest &request);
    QString insertPlayRecord(const OpenTableRequest &request, const QDateTime &now);
    bool readStateIsIdle(const QString &table);

    Db &db_;
    const Clock &clock_;
    LampSwitch *lamps_;
    TableNotifier *notifier_;
};

} // namespace lanvira
