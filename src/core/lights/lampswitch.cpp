// The lamp switch: route decision and the paced serial/UDP state machine.
#include "lights/lampswitch.h"

#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "lights/lampmessages.h"
#include "lights/lampprotocol.h"

#include <QEventLoop>
#include <QTimer>

namespace lanvira {

// The checks run in a fixed order, and the order matters. Acknowledged mode with channel 0 is
// refused before the make is looked at, so it refuses even Bookkeeping. With acknowledged false
// and channel 0, Bookkeeping still passes. A Controller then needs a positive channel. Next comes
// the choice between serial and network, and a networked controller also needs a configured
// server. Example: Controller, networked, server set, acknowledged → Silent with only a detail;
// the same settings with acknowledged false → Network.
LampPlan planLampSwitch(const LampSettings &s, int channel)
{
    if (s.acknowledged && channel == 0)
        return {LampRoute::Refused, lampmsg::NoChannel, QStringLiteral("the table has no lamp channel")};
    switch (s.make) {
    case LampMake::Bookkeeping:
        return {LampRoute::Bookkeeping, {}, {}};
    case LampMake::Controller:
        // Channel 0 may mean "every lamp" to a controller: never send it.
        if (channel <= 0)
            return {LampRoute::Refused, lampmsg::NoChannel, QStringLiteral("the table has no lamp channel")};
        if (!s.networked())
            return {LampRoute::Serial, {}, {}};
        if (!s.serverConfigured())
            return {LampRoute::Refused, lampmsg::ServerNotSet,
                    QStringLiteral("no light server address or port")};
        // The light server never answers, so a switch that needs an answer cannot succeed;
        // nothing is sent so that the lamp does not change behind a failed operation.
        if (s.acknowledged)
            return {LampRoute::Silent,
                    {},
                    QStringLiteral("acknowledged mode cannot be used with the network light server")};
        return {LampRoute::Network, {}, {}};
    case LampMake::Unsupported:
        break;
    }
    // Unsupported, and any make value the switch does not list, end here as a silent failure with
    // only a detail.
    return {LampRoute::Silent, {}, QStringLiteral("the lamp controller make is not supported")};
}

LampSwitch::LampSwitch(Db &db, const Clock &clock, std::unique_ptr<LampLine> line,
                       std::unique_ptr<LightServerLink> server, LampOptions options, QObject *parent)
    : QObject(parent), db_(db), clock_(clock), line_(std::move(line)), server_(std::move(server)),
      options_(options)
{
}

// Only a running job can hold the port open. Queued jobs are destroyed with the deque, and their
// callbacks never run. Pending timers die with this QObject.
LampSwitch::~LampSwitch()
{
    if (current_)
        line_->close();
}

std::unique_ptr<LampSwitch> LampSwitch::withDevices(Db &db, const Clock &clock, LampOptions options,
                                                    QObject *parent)
{
    return std::make_unique<LampSwitch>(db, clock, std::make_unique<SerialLampLine>(),
                                        std::make_unique<UdpLightServerLink>(), options, parent);
}

// The job is started from a zero timer, so `done` never runs inside this call, even for a switch
// that ends at once. When switchLamp is called twice while idle, two timers are queued;
// startNext's guard turns the extra one into a no-op.
void LampSwitch::switchLamp(const LampRequest &request, Done done)
{
    auto job = std::make_unique<Job>();
    job->request = request;
    job->done = std::move(done);
    queue_.push_back(std::move(job));
    if (!current_)
        QTimer::singleShot(0, this, &LampSwitch::startNext);
}

void LampSwitch::startNext()
{
    // This guard absorbs duplicate timers from switchLamp and finish, and a job already running.
    if (current_ || queue_.empty())
        return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    step(&LampSwitch::begin);
}

// Every step, whether started at once or after a delay, runs through here, so a DbError cannot
// escape into the event loop.
void LampSwitch::step(void (LampSwitch::*what)())
{
    try {
        (this->*what)();
    } catch (const DbError &e) {
        // finish empties current_ before it calls `done`. An empty current_ therefore means the
        // exception came from the caller's callback, not from a step.
        if (!current_)
            throw; // raised by a caller's completion callback: it is the caller's to handle
        line_->close();
        // The log write can itself throw DbError when the database is down. It is caught so that
        // the outcome still goes out.
        try {
            writeSysLog(db_, clock_, current_->request.operatorName,
                        logtype::Exception + QStringLiteral("_") + e.message());
        } catch (const DbError &) {
            // The database is gone; the outcome still reports the first error.
        }
        finish({false, e.message(), QStringLiteral("database error")});
    }
}

void LampSwitch::after(int ms, void (LampSwitch::*what)())
{
    // A negative wait is clamped to 0. The timer's context is `this`, so a delayed step never runs
    // after the switch is destroyed.
    QTimer::singleShot(qMax(0, ms), this, [this, what] { step(what); });
}

void LampSwitch::begin()
{
    Job &job = *current_;
    // The request is checked before any settings are read. A refusal sets notWanted and leaves
    // both the database and the controller untouched.
    if (job.request.stillWanted && !job.request.stillWanted()) {
        finish({false, {}, QStringLiteral("no longer wanted when its turn came"), true});
        return;
    }
    // Settings and channel are read again for every job, so a change made while the job waited in
    // the queue applies to it.
    job.settings = readLampSettings(db_, job.request.operatorName);
    job.channel = readLampChannel(db_, job.request.table);
    const LampPlan plan = planLampSwitch(job.settings, job.channel);
    switch (plan.route) {
    case LampRoute::Refused:
    case LampRoute::Silent:
        finish({false, plan.message, plan.detail});
        return;
    case LampRoute::Bookkeeping:
        writeLightState();
        finish({true, {}, {}});
        return;
    case LampRoute::Serial:
        // Only the serial route is paced. The network route sends at once, with no waits.
        after(options_.waitBeforeOpenMs, &LampSwitch::openPort);
        return;
    case LampRoute::Network:
        sendToServer();
        return;
    }
}

void LampSwitch::openPort()
{
    const Job &job = *current_;
    QString error;
    if (!line_->open(job.settings.portName, job.settings.baudRate, &error)) {
        // The line is not closed here; SerialLampLine::open closes itself on failure.
        finish({false, lampmsg::PortOpenFailed, error});
        return;
    }
    after(options_.waitBeforeWriteMs, &LampSwitch::writeCommand);
}

void LampSwitch::writeCommand()
{
    const Job &job = *current_;
    // Stale bytes are dropped just before the write, so only a reply to this command can
    // acknowledge it.
    line_->discardInput();
    if (!line_->write(lampCommand(job.channel, job.request.on))) {
        line_->close();
        // The operator message is empty, so this failure is silent and only the detail says why.
        finish({false, {}, QStringLiteral("the command could not be written to the serial port")});
        return;
    }
    after(options_.waitForReplyMs, &LampSwitch::collectReply);
}

void LampSwitch::collectReply()
{
    Job &job = *current_;
    // The bytes are taken before close, because SerialLampLine::close clears what was received.
    // Every path below runs with the port already closed.
    job.received = line_->takeReceived();
    const bool written = line_->writeFinished();
    line_->close();
    if (!written) {
        finish({false, {}, QStringLiteral("the command did not leave the serial port")});
        return;
    }
    // In fire-and-forget mode the reply is not examined at all. A command that left the port
    // counts as success.
    if (!job.settings.acknowledged) {
        writeLightState();
        finish({true, {}, {}});
        return;
    }
    if (!isAcknowledged(job.received)) {
        finish({false,
                {},
                QStringLiteral("the controller did not acknowledge (received \"%1\")")
                    .arg(acknowledgementText(job.received))});
        return;
    }
    writeLightState();
    // T_LightState is written as soon as the acknowledgement arrives. finish, and with it the next
    // queued job, waits waitAfterAcknowledgeMs, which spaces consecutive commands to the
    // controller.
    after(options_.waitAfterAcknowledgeMs, &LampSwitch::switched);
}

void LampSwitch::sendToServer()
{
    const Job &job = *current_;
    const QByteArray datagram =
        buildLightRecord({job.request.operatorName, lampActionText(job.request.table, job.request.on),
                          job.channel, LightRecordType::LampCommand});
    QString error;
    if (!server_->send(job.settings.serverAddress, static_cast<quint16>(job.settings.serverPort), datagram,
                       options_.localUdpPort, &error)) {
        // Unlike the other failures, this one writes its own 异常_ log row. If that write throws,
        // step ends the job with the database error instead.
        writeSysLog(db_, clock_, job.request.operatorName, logtype::Exception + QStringLiteral("_") + error);
        finish({false, lampmsg::ServerSendFailed, error});
        return;
    }
    writeLightState();
    finish({true, {}, {}});
}

void LampSwitch::switched()
{
    finish({true, {}, {}});
}

void LampSwitch::writeLightState()
{
    const Job &job = *current_;
    // The flag is stored as 1 or 0. A table name that matches no row changes nothing, and no error
    // is raised.
    db_.execute(QStringLiteral("UPDATE TableInf SET T_LightState = :v1 WHERE T_Name = :v2"),
                {job.request.on ? 1 : 0, job.request.table});
}

void LampSwitch::finish(LampOutcome outcome)
{
    // current_ is emptied before the callback runs, so busy() counts only queued jobs and step can
    // tell a callback's exception from a step's. The next job is scheduled first, so a callback
    // that throws does not stall the queue.
    std::unique_ptr<Job> job = std::move(current_);
    if (!queue_.empty())
        QTimer::singleShot(0, this, &LampSwitch::startNext);
    if (job->done)
        job->done(outcome);
}

LampOutcome switchLampAndWait(LampSwitch &lamps, const LampRequest &request)
{
    LampOutcome result;
    bool finished = false;
    QEventLoop loop;
    // The lambda captures locals by reference. That is valid because the function cannot return
    // until the callback has set `finished`.
    lamps.switchLamp(request, [&](const LampOutcome &outcome) {
        result = outcome;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

} // namespace lanvira
