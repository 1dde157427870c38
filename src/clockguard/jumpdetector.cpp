// Wall-clock jump detection.
#include "jumpdetector.h"

#include <QFile>

#include <ctime>

namespace clockguard {
namespace {

qint64 readClockMs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    // Seconds become milliseconds and nanoseconds are truncated: 12 s and 345678901 ns give 12345
    // ms.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

SystemTimeSource::SystemTimeSource(QString offsetFile) : offsetFile_(std::move(offsetFile)) {}

ClockReading SystemTimeSource::read() const
{
    ClockReading r;
    r.wallMs = readClockMs(CLOCK_REALTIME);
#ifdef CLOCK_BOOTTIME
    r.monotonicMs = readClockMs(CLOCK_BOOTTIME);
#else
    r.monotonicMs = readClockMs(CLOCK_MONOTONIC);
#endif
    // Trimmed content such as "-3600" moves the reading back 3600000 ms; an unreadable file or
    // unparsable text leaves it unchanged.
    if (!offsetFile_.isEmpty()) {
        QFile f(offsetFile_);
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 seconds = f.readAll().trimmed().toLongLong(&ok);
            if (ok)
                r.wallMs += seconds * 1000;
        }
    }
    return r;
}

std::optional<ClockJump> JumpDetector::check(const ClockReading &now)
{
    const std::optional<ClockReading> last = last_;
    last_ = now;
    if (!last)
        return std::nullopt;
    // E.g. last wall 1000 and monotonic 500, now monotonic 1500: expected 2000; a wall of 5000 is
    // 3000 ms off, a jump under the default 2000 ms tolerance.
    const qint64 expected = last->wallMs + (now.monotonicMs - last->monotonicMs);
    const qint64 offset = now.wallMs - expected;
    if (offset > toleranceMs_ || offset < -toleranceMs_)
        return ClockJump{expected, now.wallMs};
    return std::nullopt;
}

} // namespace clockguard
