// The synchronisation worker of a hall: a thread of its own with its own database connection
// and network manager that runs a cycle at once and then after every pause of the import
// minutes, until it is stopped (the pause is cut short) or the sending stage of a cycle
// fails (then no further cycle runs until the program starts again; the unsent change-log
// rows wait for that). It reaches the window only through its signals.
#pragma once

#include "data/db.h"
#include "sync/synccycle.h"
#include "sync/syncsettings.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace lanvira {
class Clock;
}

namespace lanvira::sync {

// The service of the settings: SOAP over the address, or a service that refuses every call
// with the reason the settings cannot be used.
std::unique_ptr<SyncService> makeSyncService(const SyncSettings &settings);

// The pause between cycles: at least a minute, at most a century (the setting may hold
// anything up to what 64 bits count).
std::chrono::minutes syncPause(qint64 importMinutes);

class SyncWorker : public QObject {
    Q_OBJECT
public:
    using ServiceFactory = std::function<std::unique_ptr<SyncService>()>;

    // `clock` must outlive the worker and be safe to read from another thread. The service
    // is made on the worker's thread.
    SyncWorker(DbConfig database, SyncSettings settings, SyncIdentity identity, const Clock &clock,
               QObject *parent = nullptr);
    ~SyncWorker() override;

    void setServiceFactory(ServiceFactory factory) { factory_ = std::move(factory); }
    void start();
    // Ends the pause at once, or the cycle under way at its end, and waits for the thread.
    void stop();
    bool isRunning() const;

Q_SIGNALS:
    // A cycle begins: the fault icon stops flashing and says that it works again.
    void cycleStarted();
    // A stage failed: the fault icon flashes.
    void faultRaised(const QString &message);
    void cycleFinished(int sent, int received);
    // The sending stage failed: the worker has ended.
    void stoppedAfterFailure();

private:
    void run();

    DbConfig database_;
    SyncSettings settings_;
    SyncIdentity identity_;
    const Clock &clock_;
    ServiceFactory factory_;
    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace lanvira::sync
