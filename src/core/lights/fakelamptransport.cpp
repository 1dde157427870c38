// Scripted lamp transports.
#include "lights/fakelamptransport.h"

namespace lanvira {

// The port setting and baud rate are recorded even when opening fails. On success the stale input
// becomes pending, so a test can check that discardInput clears it before the command goes out.
bool FakeLampLine::open(const QString &portSetting, int baudRate, QString *error)
{
    lastPortSetting = portSetting;
    lastBaudRate = baudRate;
    if (!openSucceeds) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened").arg(portSetting);
        return false;
    }
    ++opens;
    open_ = true;
    pending_ = staleInput;
    return true;
}

void FakeLampLine::discardInput()
{
    pending_.clear();
}

// Fails when the line is closed or scripted to fail. The result is kept for writeFinished, and
// each good write queues one more copy of `reply`.
bool FakeLampLine::write(const QByteArray &bytes)
{
    lastWriteOk_ = open_ && writeSucceeds;
    if (!lastWriteOk_)
        return false;
    written << bytes;
    pending_ += reply;
    return true;
}

bool FakeLampLine::writeFinished()
{
    return open_ && lastWriteOk_ && writeCompletes;
}

// Hands back everything pending and leaves nothing behind.
QByteArray FakeLampLine::takeReceived()
{
    return std::exchange(pending_, QByteArray());
}

// Only closing an open line counts.
void FakeLampLine::close()
{
    if (open_)
        ++closes;
    open_ = false;
    pending_.clear();
}

// A scripted failure records nothing in `sent`.
bool FakeLightServerLink::send(const QString &address, quint16 port, const QByteArray &datagram,
                               quint16 localPort, QString *error)
{
    if (!failWith.isEmpty()) {
        if (error)
            *error = failWith;
        return false;
    }
    sent << Sent{address, port, datagram, localPort};
    return true;
}

} // namespace lanvira
