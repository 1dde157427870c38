// Serial ports for the lamp controller: the name in the settings, the guard that keeps it
// on a terminal device, and the ports this PC offers.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

// "COMn" (any case) -> the first device numbered n-1 among the detected ports, trying
// ttyS, then ttyUSB, then ttyACM; /dev/ttyS(n-1) when none of them is detected. A bare
// device name gets /dev/ in front; anything else is returned unchanged.
QString mapSerialPortName(const QString &setting, const QStringList &detectedPorts);

// A device that passed the first check: its canonical path and device number.
struct TerminalDevice {
    QString path;
    quint64 deviceNumber = 0;
};

// Resolves the setting to a character device under /dev, without opening anything, so
// a setting can never open a regular file, a directory or a FIFO. `why` says what is wrong.
std::optional<TerminalDevice> resolveTerminalDevice(const QString &setting, QString *why = nullptr);

// After opening: the descriptor is still that device, and it is a terminal.
bool isExpectedTerminal(int fd, const TerminalDevice &device);

// Resolves, opens without becoming the controlling terminal, checks, closes.
bool checkTerminalDevice(const QString &setting, QString *why = nullptr);

// System locations of the serial ports this PC has, for the settings window.
QStringList detectSerialPorts();

} // namespace lanvira
