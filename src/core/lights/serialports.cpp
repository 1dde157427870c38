// Port name mapping, the terminal-device guard and port detection.
#include "lights/serialports.h"

#include <QRegularExpression>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lanvira {
namespace {

QRegularExpressionMatch matchWindowsName(const QString &name)
{
    // The pattern accepts COM1 to COM999 in any case. COM0, a leading zero and anything after the
    // digits do not match. It is compiled once and shared.
    static const QRegularExpression windowsName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    return windowsName.match(name);
}

} // namespace

QString mapSerialPortName(const QString &setting, const QStringList &detectedPorts)
{
    const QString name = setting.trimmed();
#ifndef Q_OS_UNIX
    Q_UNUSED(detectedPorts);
    return name;
#else
    const QRegularExpressionMatch m = matchWindowsName(name);
    if (m.hasMatch()) {
        // The number is zero-based, so COM3 gives 2: the mapping tries /dev/ttyS2, /dev/ttyUSB2
        // and /dev/ttyACM2 in turn, and falls back to /dev/ttyS2.
        const int number = m.captured(1).toInt() - 1;
        for (const char *family : {"ttyS", "ttyUSB", "ttyACM"}) {
            const QString candidate = QStringLiteral("/dev/%1%2").arg(QLatin1String(family)).arg(number);
            if (detectedPorts.contains(candidate))
                return candidate;
        }
        return QStringLiteral("/dev/ttyS%1").arg(number);
    }
    // A bare name gets /dev/ in front, so "ttyUSB0" becomes "/dev/ttyUSB0". A path with a slash
    // stays as it is, and so does an empty name.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + name;
    return name;
#endif
}

std::optional<TerminalDevice> resolveTerminalDevice(const QString &setting, QString *why)
{
    auto refuse = [why](const QString &reason) -> std::optional<TerminalDevice> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Detection walks the system's device list; only a Windows-style name needs it.
    const bool windowsName = matchWindowsName(setting.trimmed()).hasMatch();
    // Only a Windows-style name needs detection, so only that case lists the system's ports.
    const QString name = mapSerialPortName(setting, windowsName ? detectSerialPorts() : QStringList());
    if (name.isEmpty())
        return refuse(QStringLiteral("no serial port is set"));
#ifdef Q_OS_UNIX
    char resolved[PATH_MAX];
    // realpath follows every symlink. The /dev and character-device checks below therefore apply
    // to the real target, not to the name in the settings.
    if (!::realpath(name.toLocal8Bit().constData(), resolved))
        return refuse(QStringLiteral("%1 does not exist").arg(name));
    const QString path = QString::fromLocal8Bit(resolved);
    if (!path.startsWith(QLatin1String("/dev/")))
        return refuse(QStringLiteral("%1 is not a device under /dev").arg(path));
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISCHR(st.st_mode))
        return refuse(QStringLiteral("%1 is not a character device").arg(path));
    // st_rdev is kept so that the descriptor can be matched to this same device after opening.
    return TerminalDevice{path, static_cast<quint64>(st.st_rdev)};
#else
    // Off Unix no check is made, and the device number stays 0.
    return TerminalDevice{name, 0};
#endif
}

bool isExpectedTerminal(int fd, const TerminalDevice &device)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    // All of these must hold: a valid descriptor, a character device, the same device number as at
    // resolution, and a terminal according to isatty.
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
           static_cast<quint64>(st.st_rdev) == device.deviceNumber && ::isatty(fd) == 1;
#else
    Q_UNUSED(device);
    // Off Unix only the descriptor's validity is checked.
    return fd >= 0;
#endif
}

bool checkTerminalDevice(const QString &setting, QString *why)
{
    const std::optional<TerminalDevice> device = resolveTerminalDevice(setting, why);
    if (!device)
        return false;
#ifdef Q_OS_UNIX
    // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps the open
    // from waiting on modem lines, and O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(device->path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("%1 cannot be opened").arg(device->path);
        return false;
    }
    const bool ok = isExpectedTerminal(fd, *device);
    ::close(fd);
    if (!ok && why)
        *why = QStringLiteral("%1 is not a terminal device").arg(device->path);
    return ok;
#else
    return true;
#endif
}

QStringList detectSerialPorts()
{
    QStringList out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out << info.systemLocation();
    // Sorting gives the settings window a stable order.
    out.sort();
    return out;
}

} // namespace lanvira
