// The take-away alert loop of the front desk: every few seconds, on a connection and thread of
// its own, it looks for orders from an ordering station still to be charged (a cashier is
// told and hears the warning), works out the take-away figures of the cashier's shift and
// watches the bar's pending-issue list for new entries. It reports through signals only.
#pragma once

#include "common/clock.h"
#include "data/db.h"
#include "stock/issue.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>

class QThread;
class QTimer;

namespace lanvira {

// Who the loop watches for.
struct AlertWatch {
    QString role;
    QString operatorName;
    QString station;
    QString bar;
    bool watchPending = false; // the pending-issue list is shown (or the role is the storekeeper)
};

// What one pass found.
struct AlertPass {
    bool unpaidOrders = false;  // cashier: ordering-station orders waiting to be charged
    QString takeAwayStatus;     // cashier: "有待收费外卖单据" or the shift's figures
    bool pendingChecked = false;
    int pendingCount = 0;
    bool newPending = false;    // entries not seen in the previous pass
};

// One pass; `seen` carries the pending entries of the previous pass to the next.
AlertPass takeAwayAlertPass(Db &db, const Clock &clock, const AlertWatch &watch, QSet<QString> *seen);

class TakeAwayAlertWorker;

class TakeAwayAlertLoop : public QObject {
    Q_OBJECT
public:
    TakeAwayAlertLoop(DbConfig config, AlertWatch watch, const Clock &clock, int pauseMs = 6000,
                      QObject *parent = nullptr);
    ~TakeAwayAlertLoop() override;

    void start();
    void stop();
    bool running() const;
    // The window's alerts-on flag: while off, passes are skipped.
    void setAlertsOn(bool on) { alertsOn_->store(on); }
    void setWatchPending(bool on) { watchPending_->store(on); }

Q_SIGNALS:
    void takeAwayStatus(const QString &text);
    void unpaidOrders();                           // sound and notice for the cashier
    void pendingIssues(int count, bool newEntries); // the list to refresh; new entries: warn
    void failed(const QString &message);            // a pass that could not read the database

private:
    DbConfig config_;
    AlertWatch watch_;
    const Clock &clock_;
    int pauseMs_;
    std::shared_ptr<std::atomic_bool> alertsOn_ = std::make_shared<std::atomic_bool>(true);
    std::shared_ptr<std::atomic_bool> watchPending_ = std::make_shared<std::atomic_bool>(false);
    QThread *thread_ = nullptr;
    TakeAwayAlertWorker *worker_ = nullptr;
};

} // namespace lanvira
