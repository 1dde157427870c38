// The automatic backup worker.
#include "backup/autobackup.h"

#include "backup/backup.h"
#include "common/clock.h"

#include <QThread>

namespace lanvira {

AutoBackup::AutoBackup(DbConfig database, QString folder, std::chrono::milliseconds interval, const Clock &clock,
                       QObject *parent)
    : QObject(parent), database_(std::move(database)), folder_(std::move(folder)), interval_(interval), clock_(clock)
{
}

AutoBackup::~AutoBackup()
{
    stop();
}

void AutoBackup::start()
{
    // A finished worker still leaves thread_ set (for example after the folder could not be made),
    // so start does nothing until stop has reset it.
    if (thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock so a flag left by an earlier stop cannot end the new worker at
        // its first wait.
        stopping_ = false;
    }
    // The thread calls run on this object, which is why the destructor stops and joins it first.
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("AutoBackup"));
    thread_->start(QThread::LowPriority);
}

void AutoBackup::stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the same mutex the worker waits on, so the notify cannot slip in between its
        // predicate check and its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    // Blocks until run returns; a copy under way is completed before the wait in run sees the
    // flag.
    thread_->wait();
    thread_.reset();
}

bool AutoBackup::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void AutoBackup::run()
{
    // A folder that cannot be made ends the worker at once, without any copy.
    if (const auto refusal = ensureBackupFolder(folder_)) {
        Q_EMIT failed(*refusal);
        return;
    }
    // Opened lazily on this thread and kept across rounds, so each interval reuses one connection.
    std::unique_ptr<Db> db;
    for (;;) {
        const QDateTime at = clock_.now();
        // Pruning runs before each copy, with the date from the same clock reading that names the
        // copy.
        pruneBackups(folder_, at.date());
        try {
            if (!db)
                db = Db::open(database_);
            const BackupOutcome out = backupDatabase(*db, folder_, at);
            if (out.ok)
                Q_EMIT copied(out.files);
            else
                Q_EMIT failed(out.message);
        } catch (const DbError &e) {
            db.reset(); // opened anew at the next run
            Q_EMIT failed(e.message());
        }
        std::unique_lock lock(mutex_);
        // True when stopping_ is set, which ends the loop; false on timeout starts the next round.
        // The predicate also covers spurious wakeups and a stop that came before the wait.
        if (wake_.wait_for(lock, interval_, [this] { return stopping_; }))
            break;
    }
}

} // namespace lanvira
