// The automatic backup: a thread of its own with its own connection that prunes old copies
// and copies the database at once and then every interval, until it is stopped (at the
// latest when it is destroyed). It reports through its signals, which reach receivers on
// their own threads.
#pragma once

#include "data/db.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace lanvira {

class Clock;

class AutoBackup : public QObject {
    Q_OBJECT
public:
    // `clock` must outlive the worker and be safe to read from another thread.
    AutoBackup(DbConfig database, QString folder, std::chrono::milliseconds interval, const Clock &clock,
               QObject *parent = nullptr);
    ~AutoBackup() override;

    void start();
    // Asks the worker to end and waits for it (a copy under way is finished first).
    void stop();
    bool isRunning() const;

Q_SIGNALS:
    void copied(const QStringList &files);
    // A copy failed (the worker goes on), or the folder cannot be made (the worker ends).
    void failed(const QString &message);

private:
    void run();

    DbConfig database_;
    QString folder_;
    std::chrono::milliseconds interval_;
    const Clock &clock_;
    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace lanvira
