// The worker of the take-away alert loop: it lives on the loop's thread with a connection
// of its own. Only alertloop.cpp uses it.
#pragma once

#include "takeaway/alertloop.h"

#include <QTimer>

namespace lanvira {

// Lives on the loop's thread with its own connection.
class TakeAwayAlertWorker : public QObject {
    Q_OBJECT
public:
    TakeAwayAlertWorker(DbConfig config, AlertWatch watch, const Clock &clock, int pauseMs,
                        std::shared_ptr<std::atomic_bool> alertsOn, std::shared_ptr<std::atomic_bool> watchPending)
        : config_(std::move(config)), watch_(std::move(watch)), clock_(clock), pauseMs_(pauseMs),
          alertsOn_(std::move(alertsOn)), watchPending_(std::move(watchPending))
    {
    }

    void begin()
    {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &TakeAwayAlertWorker::pass);
        pass();
    }

    void end()
    {
        if (timer_)
            timer_->stop();
        db_.reset();
    }

Q_SIGNALS:
    void takeAwayStatus(const QString &text);
    void unpaidOrders();
    void pendingIssues(int count, bool newEntries);
    void failed(const QString &message);

private:
    void pass()
    {
        if (alertsOn_->load()) {
            try {
                if (!db_)
                    db_ = Db::open(config_);
                AlertWatch watch = watch_;
                watch.watchPending = watch.watchPending || watchPending_->load();
                const AlertPass p = takeAwayAlertPass(*db_, clock_, watch, &seen_);
                if (!p.takeAwayStatus.isEmpty())
                    Q_EMIT takeAwayStatus(p.takeAwayStatus);
                if (p.unpaidOrders)
                    Q_EMIT unpaidOrders();
                if (p.pendingChecked)
                    Q_EMIT pendingIssues(p.pendingCount, p.newPending);
            } catch (const DbError &e) {
                // The next pass opens the connection again.
                db_.reset();
                Q_EMIT failed(e.message());
            }
        }
        // The pause runs from the end of a pass, so slow passes never pile up.
        timer_->start(pauseMs_);
    }

    DbConfig config_;
    AlertWatch watch_;
    const Clock &clock_;
    int pauseMs_;
    std::shared_ptr<std::atomic_bool> alertsOn_;
    std::shared_ptr<std::atomic_bool> watchPending_;
    std::unique_ptr<Db> db_;
    QSet<QString> seen_;
    QTimer *timer_ = nullptr;
};

} // namespace lanvira
