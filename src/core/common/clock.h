// The clock every "now" of the core comes from; tests inject a fixed one.
#pragma once

#include <QDateTime>

namespace lanvira {

class Clock {
public:
    virtual ~Clock() = default;
    // Local civil time of the workstation; there is no server time source.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until moved; for tests and for pricing "as of" a moment.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at = {}) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(const QDateTime &at) { at_ = at; }
    void advanceSeconds(qint64 seconds) { at_ = at_.addSecs(seconds); }

private:
    QDateTime at_;
};

} // namespace lanvira
