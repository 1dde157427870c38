// The two ways a lamp command leaves the program: the serial line to a light controller
// and datagrams to the network light server, each behind an interface.
#pragma once

#include "lights/serialports.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

namespace lanvira {

// One serial line to a controller, opened and closed around every command.
class LampLine {
public:
    virtual ~LampLine() = default;
    virtual bool open(const QString &portSetting, int baudRate, QString *error) = 0;
    // Drops input left over from an earlier command, so a late reply cannot acknowledge this one.
    virtual void discardInput() = 0;
    // Queues the bytes; false when they cannot all be queued.
    virtual bool write(const QByteArray &bytes) = 0;
    // Every queued byte has left and no write error happened.
    virtual bool writeFinished() = 0;
    // Bytes received since the last discard or take.
    virtual QByteArray takeReceived() = 0;
    virtual void close() = 0;
};

// Datagrams to the network light server. Replies are never read.
class LightServerLink {
public:
    virtual ~LightServerLink() = default;
    virtual bool send(const QString &address, quint16 port, const QByteArray &datagram, quint16 localPort,
                      QString *error) = 0;
};

// The controller on a local serial port: 8N1, XON/XOFF both ways, DTR and RTS raised.
class SerialLampLine final : public LampLine {
public:
    SerialLampLine();
    ~SerialLampLine() override;
    bool open(const QString &portSetting, int baudRate, QString *error) override;
    void discardInput() override;
    bool write(const QByteArray &bytes) override;
    bool writeFinished() override;
    QByteArray takeReceived() override;
    void close() override;

private:
    std::unique_ptr<QSerialPort> port_;
    QByteArray received_;
    bool writeFailed_ = false;
};

// The light server by UDP, from the configured local port or, when it is taken, any free one.
class UdpLightServerLink final : public LightServerLink {
public:
    bool send(const QString &address, quint16 port, const QByteArray &datagram, quint16 localPort,
              QString *error) override;
};

} // namespace lanvira
