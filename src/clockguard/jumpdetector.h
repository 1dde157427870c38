// Detection of wall-clock jumps: the wall clock is compared with a clock that nobody can set
// (time since boot, suspend included). Between two readings both must advance by the same
// amount; a difference beyond the tolerance means the wall clock was set.
#pragma once

#include <QString>
#include <optional>

namespace clockguard {

struct ClockReading {
    qint64 wallMs = 0;      // milliseconds since the epoch (UTC)
    qint64 monotonicMs = 0; // milliseconds of a clock that only runs forward
};

// Where readings come from; tests inject their own.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual ClockReading read() const = 0;
};

// CLOCK_REALTIME and CLOCK_BOOTTIME (which keeps counting while the machine sleeps, so a
// resume is no jump); `offsetFile`, when given, names a file whose whole-number content of
// seconds is added to the wall clock: a stand-in for setting the clock, for tests.
class SystemTimeSource final : public TimeSource {
public:
    explicit SystemTimeSource(QString offsetFile = {});
    ClockReading read() const override;

private:
    QString offsetFile_;
};

struct ClockJump {
    qint64 expectedWallMs = 0; // where the wall clock would stand without the change
    qint64 actualWallMs = 0;   // where it stands now
    qint64 offsetMs() const { return actualWallMs - expectedWallMs; }
};

class JumpDetector {
public:
    explicit JumpDetector(qint64 toleranceMs = 2000) : toleranceMs_(toleranceMs) {}

    // Takes a reading; the first one only sets the base. Returns the jump when the wall clock
    // moved by more than the tolerance against the monotonic clock since the last reading.
    // Small corrections by a time service (slewing) stay below the tolerance and are absorbed
    // into the base, so they never add up to a false jump.
    std::optional<ClockJump> check(const ClockReading &now);

private:
    qint64 toleranceMs_;
    std::optional<ClockReading> last_;
};

} // namespace clockguard
