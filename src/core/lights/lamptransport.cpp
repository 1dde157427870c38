// QSerialPort and QUdpSocket behind the lamp transports.
#include "lights/lamptransport.h"

#include <QHostAddress>
#include <QSerialPort>
#include <QUdpSocket>

namespace lanvira {

SerialLampLine::SerialLampLine() = default;

SerialLampLine::~SerialLampLine()
{
    close();
}

bool SerialLampLine::open(const QString &portSetting, int baudRate, QString *error)
{
    // Any port left open from an earlier call is closed first. Every failure below goes through
    // `fail`, which closes again, so a half-configured port is never kept.
    close();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    QString why;
    const std::optional<TerminalDevice> device = resolveTerminalDevice(portSetting, &why);
    if (!device)
        return fail(why);
    // Baud rate 0 would mean "hang up" to the terminal driver.
    if (baudRate <= 0)
        return fail(QStringLiteral("baud rate %1 is not usable").arg(baudRate));

    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device->path);
    // The port is set to 8 data bits, no parity, one stop bit and XON/XOFF flow control. The first
    // setter that refuses supplies the error text.
    if (!port_->setBaudRate(baudRate) || !port_->setDataBits(QSerialPort::Data8) ||
        !port_->setParity(QSerialPort::NoParity) || !port_->setStopBits(QSerialPort::OneStop) ||
        !port_->setFlowControl(QSerialPort::SoftwareControl))
        return fail(port_->errorString());
    if (!port_->open(QIODevice::ReadWrite))
        return fail(QStringLiteral("%1: %2").arg(device->path, port_->errorString()));
    // The name could have been swapped between the check and the open.
    if (!isExpectedTerminal(static_cast<int>(port_->handle()), *device))
        return fail(QStringLiteral("%1 is not a terminal device").arg(device->path));
    // Controllers powered from the modem lines need them; a line without them (a
    // pseudo-terminal, some adapters) still carries the command.
    port_->setDataTerminalReady(true);
    // The results of both modem-line calls are ignored, and clearError drops any error they
    // raised. The error handler is connected only afterwards, so those errors never count as write
    // failures.
    port_->setRequestToSend(true);
    port_->clearError();

    writeFailed_ = false;
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(),
                     [this] { received_ += port_->readAll(); });
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError e) {
                         if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError)
                             writeFailed_ = true;
                     });
    return true;
}

void SerialLampLine::discardInput()
{
    if (!port_)
        return;
    // Both the driver's input buffer and the bytes Qt has already buffered are dropped.
    port_->clear(QSerialPort::Input);
    port_->readAll();
    received_.clear();
}

bool SerialLampLine::write(const QByteArray &bytes)
{
    if (!port_ || !port_->isOpen())
        return false;
    // A short write marks the line failed. flush only pushes what it can without blocking; the
    // outcome is judged later by writeFinished.
    if (port_->write(bytes) != bytes.size()) {
        writeFailed_ = true;
        return false;
    }
    port_->flush();
    return !writeFailed_;
}

bool SerialLampLine::writeFinished()
{
    if (!port_ || !port_->isOpen())
        return false;
    port_->flush();
    // Success needs no write or resource error since open and an empty output buffer.
    return !writeFailed_ && port_->bytesToWrite() == 0;
}

QByteArray SerialLampLine::takeReceived()
{
    // Bytes that arrived but have not yet gone through readyRead are collected here too.
    if (port_ && port_->isOpen())
        received_ += port_->readAll();
    return std::exchange(received_, QByteArray());
}

void SerialLampLine::close()
{
    if (port_) {
        // Signals are disconnected first, so no handler touches received_ or writeFailed_ while
        // the port closes. received_ is cleared even when no port was open.
        port_->disconnect();
        port_->close();
        port_.reset();
    }
    received_.clear();
}

bool UdpLightServerLink::send(const QString &address, quint16 port, const QByteArray &datagram,
                              quint16 localPort, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QHostAddress target;
    // Only a literal IP address is accepted, after trimming; host names fail.
    if (!target.setAddress(address.trimmed()))
        return fail(QStringLiteral("%1 is not an IP address").arg(address));
    if (port == 0)
        return fail(QStringLiteral("no light server port"));

    QUdpSocket socket;
    const QHostAddress any = target.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QHostAddress(QHostAddress::AnyIPv6)
                                 : QHostAddress(QHostAddress::AnyIPv4);
    // The socket binds to the wildcard address of the target's family on the configured local
    // port. If that port is taken it binds to any free one. The socket is destroyed on return, so
    // any reply is never read.
    if (!socket.bind(any, localPort) && !socket.bind(any, 0))
        return fail(socket.errorString());
    if (socket.writeDatagram(datagram, target, port) != datagram.size())
        return fail(socket.errorString());
    return true;
}

} // namespace lanvira
