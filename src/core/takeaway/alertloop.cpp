// The take-away alert loop.
#include "takeaway/alertloop.h"
#include "takeaway/alertworker.h"

#include "access/roles.h"
#include "takeaway/takeaway.h"

#include <QThread>
#include <QTimer>

namespace lanvira {

// One polling pass. A cashier gets the station's unpaid-order flag, or else the take-away sums
// text. A storekeeper or a watching user gets the pending count and whether any issue is new since
// the last pass, judged through seen.
AlertPass takeAwayAlertPass(Db &db, const Clock &clock, const AlertWatch &watch, QSet<QString> *seen)
{
    AlertPass pass;
    const QDateTime now = clock.now();
    const bool cashier = watch.role == role::Cashier;
    if (cashier) {
        pass.unpaidOrders = hasStationOrders(db, watch.bar);
        pass.takeAwayStatus =
            pass.unpaidOrders
                ? takeawaymsg::PendingOrders
                : takeAwayStatusText(takeAwaySums(db, watch.operatorName,
                                                  takeAwayPeriodStart(db, watch.operatorName, watch.station, now),
                                                  now));
    }
    if (watch.watchPending || watch.role == role::Storekeeper) {
        pass.pendingChecked = true;
        QSet<QString> current;
        // Each pending issue is keyed by number, table, receiver and goods text joined with the
        // unit separator \x1f, so a change in any of these fields makes a new key.
        for (const PendingIssue &p : pendingIssues(db, watch.bar))
            current.insert(p.number + QLatin1Char('\x1f') + p.table + QLatin1Char('\x1f') + p.receiver +
                           QLatin1Char('\x1f') + p.goodsText);
        pass.pendingCount = int(current.size());
        // newPending is set only for keys absent from the last pass; issues that vanished do not
        // count. On a first pass with seen empty, any pending issue is new.
        for (const QString &key : std::as_const(current))
            if (!seen->contains(key)) {
                pass.newPending = true;
                break;
            }
        *seen = current;
    }
    return pass;
}

TakeAwayAlertLoop::TakeAwayAlertLoop(DbConfig config, AlertWatch watch, const Clock &clock, int pauseMs,
                                     QObject *parent)
    : QObject(parent), config_(std::move(config)), watch_(std::move(watch)), clock_(clock), pauseMs_(pauseMs)
{
    // The shared flag handed to the worker starts from the watch's own setting.
    watchPending_->store(watch_.watchPending);
}

TakeAwayAlertLoop::~TakeAwayAlertLoop()
{
    // Stopping in the destructor lets the loop be destroyed while its thread still runs.
    stop();
}

bool TakeAwayAlertLoop::running() const
{
    return thread_ != nullptr;
}

void TakeAwayAlertLoop::start()
{
    // A second start while running does nothing.
    if (thread_)
        return;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("TakeAwayAlerts"));
    worker_ = new TakeAwayAlertWorker(config_, watch_, clock_, pauseMs_, alertsOn_, watchPending_);
    worker_->moveToThread(thread_);
    // The worker's signals are relayed through this object's own signals, so listeners connect
    // only to the loop, never to the worker on its thread.
    connect(worker_, &TakeAwayAlertWorker::takeAwayStatus, this, &TakeAwayAlertLoop::takeAwayStatus);
    connect(worker_, &TakeAwayAlertWorker::unpaidOrders, this, &TakeAwayAlertLoop::unpaidOrders);
    connect(worker_, &TakeAwayAlertWorker::pendingIssues, this, &TakeAwayAlertLoop::pendingIssues);
    connect(worker_, &TakeAwayAlertWorker::failed, this, &TakeAwayAlertLoop::failed);
    // begin runs on the worker thread once that thread has started.
    connect(thread_, &QThread::started, worker_, &TakeAwayAlertWorker::begin);
    thread_->start();
}

void TakeAwayAlertLoop::stop()
{
    if (!thread_)
        return;
    // The connection is closed on the thread that opened it.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->end(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    // The worker is deleted only after the thread has finished, when none of its code can still be
    // running.
    delete worker_;
    delete thread_;
    worker_ = nullptr;
    thread_ = nullptr;
}

} // namespace lanvira

