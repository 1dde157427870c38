// Lamp transports without hardware: a scripted controller line and a recording light
// server link, for tests and for trying the lamp rules on a PC without a controller.
#pragma once

#include "lights/lamptransport.h"

#include <QList>

namespace lanvira {

class FakeLampLine final : public LampLine {
public:
    // Script
    bool openSucceeds = true;
    bool writeSucceeds = true;  // the bytes can be queued
    bool writeCompletes = true; // the queued bytes leave the port
    QByteArray reply;           // arrives after each command is written
    QByteArray staleInput;      // sitting in the line before the command (an earlier late reply)

    // What happened
    QList<QByteArray> written;
    QString lastPortSetting;
    int lastBaudRate = 0;
    int opens = 0;
    int closes = 0;
    bool isOpen() const { return open_; }

    bool open(const QString &portSetting, int baudRate, QString *error) override;
    void discardInput() override;
    bool write(const QByteArray &bytes) override;
    bool writeFinished() override;
    QByteArray takeReceived() override;
    void close() override;

private:
    bool open_ = false;
    bool lastWriteOk_ = false;
    QByteArray pending_;
};

class FakeLightServerLink final : public LightServerLink {
public:
    struct Sent {
        QString address;
        quint16 port = 0;
        QByteArray datagram;
        quint16 localPort = 0;
    };
    QString failWith; // non-empty: every send fails with this error
    QList<Sent> sent;

    bool send(const QString &address, quint16 port, const QByteArray &datagram, quint16 localPort,
              QString *error) override;
};

} // namespace lanvira
