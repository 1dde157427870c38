// The synchronisation worker.
#include "sync/syncworker.h"

#include "common/clock.h"

#include <QThread>
#include <algorithm>

namespace lanvira::sync {
namespace {

// Used when the settings cannot be used: every call throws the stored reason, so each cycle stage
// that calls the service fails with that message.
class RefusingService final : public SyncService {
public:
    explicit RefusingService(QString why) : why_(std::move(why)) {}
    QString sendChangedCard(const QString &, const QString &) override { throw SyncFailure(why_); }
    QString changeState(const QString &) override { throw SyncFailure(why_); }

private:
    QString why_;
};

} // namespace

// A certificate error takes precedence over the address; a bad address travels as the endpoint's
// refusal and is thrown on the first call.
std::unique_ptr<SyncService> makeSyncService(const SyncSettings &settings)
{
    if (!settings.certificateError.isEmpty())
        return std::make_unique<RefusingService>(settings.certificateError);
    return std::make_unique<SoapSyncService>(syncEndpoint(settings.address), settings.credentials);
}

std::chrono::minutes syncPause(qint64 importMinutes)
{
    // A century in minutes with 366-day years: 100 × 527040 = 52,704,000. The default 9000000
    // passes unchanged, and 0 or -5 becomes 1.
    constexpr qint64 kCentury = 100LL * 366 * 24 * 60;
    return std::chrono::minutes(std::clamp<qint64>(importMinutes, 1, kCentury));
}

SyncWorker::SyncWorker(DbConfig database, SyncSettings settings, SyncIdentity identity, const Clock &clock,
                       QObject *parent)
    : QObject(parent), database_(std::move(database)), settings_(std::move(settings)), identity_(std::move(identity)),
      clock_(clock)
{
}

SyncWorker::~SyncWorker()
{
    stop();
}

// A second start while a thread exists does nothing. Clearing stopping_ under the lock lets a
// worker run again after stop().
void SyncWorker::start()
{
    if (thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("MemberSync"));
    thread_->start(QThread::LowPriority);
}

// The flag is set under the mutex before the notify, so a worker about to wait sees it and does
// not sleep through the pause. A cycle under way is not interrupted: wait() blocks until it
// returns.
void SyncWorker::stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    thread_.reset();
}

bool SyncWorker::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void SyncWorker::run()
{
    // Made here: the network manager belongs to this thread.
    std::unique_ptr<SyncService> service = factory_ ? factory_() : makeSyncService(settings_);
    // The database is opened lazily inside the try, so a failed open becomes a fault and is
    // retried on the next cycle.
    std::unique_ptr<Db> db;
    const auto pause = syncPause(settings_.importMinutes);
    for (;;) {
        Q_EMIT cycleStarted();
        CycleOutcome out;
        try {
            if (!db)
                db = Db::open(database_);
            out = runSyncCycle(*db, clock_, *service, identity_,
                               [this](const QString &message) { Q_EMIT faultRaised(message); });
        } catch (const DbError &e) {
            db.reset(); // opened anew for the next cycle
            Q_EMIT faultRaised(e.message());
        }
        if (out.sendFailed) {
            // The thread returns without waiting; thread_ stays set until stop() or the destructor
            // joins it.
            Q_EMIT stoppedAfterFailure();
            return;
        }
        // Received counts updated plus inserted cards; refused records are not counted.
        Q_EMIT cycleFinished(int(out.sentCards.size()), out.updated + out.inserted);
        std::unique_lock lock(mutex_);
        // Returns true as soon as stopping_ is set; after a full pause with no stop it returns
        // false and the next cycle starts.
        if (wake_.wait_for(lock, pause, [this] { return stopping_; }))
            return;
    }
}

} // namespace lanvira::sync
