// The one operation that switches a table's lamp: decides from the operator's settings how
// the lamp is reached, paces the controller without blocking the event loop, and writes
// T_LightState only after the lamp has switched.
#pragma once

#include "lights/lampsettings.h"
#include "lights/lamptransport.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace lanvira {

class Clock;
class Db;

struct LampRequest {
    QString table;
    bool on = true;
    QString operatorName; // whose settings apply; named in the light server's record
    // Asked when the request's turn comes (requests wait in a queue): false ends it as a
    // failure without touching the controller. For switches decided before they run.
    std::function<bool()> stillWanted = {};
};

struct LampOutcome {
    bool ok = false;
    QString message; // the switch's own message to the operator; empty when it fails silently
    QString detail;  // what went wrong, for lanvira-admin and the log
    bool notWanted = false; // the request's stillWanted() said no: nothing was sent
};

// How a switch goes, decided from the settings and the table's channel alone.
enum class LampRoute {
    Refused,     // a message says why; nothing is sent
    Silent,      // fails without a message (unsupported make, no acknowledgement possible)
    Bookkeeping, // only T_LightState changes
    Serial,
    Network,
};

struct LampPlan {
    LampRoute route = LampRoute::Silent;
    QString message;
    QString detail;
};

LampPlan planLampSwitch(const LampSettings &settings, int channel);

// One switch runs at a time; requests made meanwhile wait their turn in order, so two
// windows never fight over the serial port. The completion callback runs from the event
// loop, never inside switchLamp(); requests still pending when the switch is destroyed are
// dropped without a callback. A database error ends the switch as a failure whose message
// is the error, logged as 异常_ like any unhandled error.
class LampSwitch : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const LampOutcome &)>;

    LampSwitch(Db &db, const Clock &clock, std::unique_ptr<LampLine> line,
               std::unique_ptr<LightServerLink> server, LampOptions options = {}, QObject *parent = nullptr);
    ~LampSwitch() override;

    // The switch of this workstation: the serial port and UDP.
    static std::unique_ptr<LampSwitch> withDevices(Db &db, const Clock &clock, LampOptions options = {},
                                                   QObject *parent = nullptr);

    void switchLamp(const LampRequest &request, Done done);
    bool busy() const { return current_ != nullptr || !queue_.empty(); }
    const LampOptions &options() const { return options_; }

private:
    struct Job {
        LampRequest request;
        Done done;
        LampSettings settings;
        int channel = 0;
        QByteArray received;
    };

    void startNext();
    void begin();
    void openPort();
    void writeCommand();
    void collectReply();
    void sendToServer();
    void switched();
    void finish(LampOutcome outcome);
    // Runs one step; a database error ends the switch as a failure instead of leaving the event loop.
    void step(void (LampSwitch::*what)());
    void after(int ms, void (LampSwitch::*what)());
    void writeLightState();

    Db &db_;
    const Clock &clock_;
    std::unique_ptr<LampLine> line_;
    std::unique_ptr<LightServerLink> server_;
    LampOptions options_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::unique_ptr<Job> current_;
};

// Switches and waits in a local event loop: for lanvira-admin and tests, not for windows.
LampOutcome switchLampAndWait(LampSwitch &lamps, const LampRequest &request);

} // namespace lanvira
