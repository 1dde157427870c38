// Reading the lamp settings of an operator.
#include "lights/lampsettings.h"

#include "data/db.h"
#include "data/inifile.h"
#include "data/parameters.h"

#include <optional>

namespace lanvira {
namespace {

// Surrounding blanks are ignored. Text that is not an integer gives no value.
std::optional<int> integerValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// Any location other than "0", blank included, counts as networked.
bool LampSettings::networked() const
{
    return location.trimmed() != QLatin1String("0");
}

bool LampSettings::serverConfigured() const
{
    const QString address = serverAddress.trimmed();
    // A blank or "0" address, or a port of 0, means no server is set.
    return !address.isEmpty() && address != QLatin1String("0") && serverPort > 0;
}

// Only parameters that are present and not blank override the defaults of LampSettings.
LampSettings readLampSettings(Db &db, const QString &operatorName)
{
    const QHash<QString, QString> rows = readOperatorParameters(db, operatorName);
    auto present = [&](const QString &name) -> std::optional<QString> {
        const auto it = rows.constFind(name);
        if (it == rows.constEnd() || it->trimmed().isEmpty())
            return std::nullopt;
        return it->trimmed();
    };

    LampSettings s;
    if (const auto v = present(param::LampMake)) {
        const std::optional<int> make = integerValue(*v);
        // 1 gives Bookkeeping and 2 gives Controller. Any other number, or text that is not a
        // number, gives Unsupported.
        s.make = !make        ? LampMake::Unsupported
                 : *make == 1 ? LampMake::Bookkeeping
                 : *make == 2 ? LampMake::Controller
                              : LampMake::Unsupported;
    }
    if (const auto v = present(param::LampLocation))
        s.location = *v;
    if (const auto v = present(param::LampType))
        s.acknowledged = integerValue(*v).value_or(1) != 0;
    if (const auto v = present(param::LampPort))
        s.portName = *v;
    if (const auto v = present(param::LampBaudRate))
        s.baudRate = integerValue(*v).value_or(0);
    if (const auto v = present(param::LampServerIp))
        s.serverAddress = *v;
    if (const auto v = present(param::LampServerPort)) {
        const int port = integerValue(*v).value_or(0);
        // A port outside 1..65535, or one that is not a number, becomes 0, and serverConfigured()
        // then reports false.
        s.serverPort = (port > 0 && port <= 65535) ? port : 0;
    }
    return s;
}

bool operatorNoticeEnabled(const LampSettings &settings)
{
    return settings.networked();
}

int readLampChannel(Db &db, const QString &table)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT T_ControlIndex FROM TableInf WHERE T_Name = :v1"), {table});
    // No table row, or a NULL index, gives channel 0.
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

bool lampFollowsOpenAndCheckout(Db &db, const QString &operatorName)
{
    // Stored as "1"/"0" by the settings window; "是" is read as on too.
    const QString v = parameterOrDefault(db, operatorName, param::LampOnOpenOffCheckout).trimmed();
    return v == QLatin1String("1") || isYes(v);
}

namespace {

const QString kLampSection = QStringLiteral("Lamp");

// A value that is missing, not a number, or out of range keeps the fallback. For example,
// WaitForReply=20000 keeps the LampOptions default.
int iniNumber(const QString &file, const QString &key, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int value = readIniString(file, kLampSection, key).trimmed().toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : fallback;
}

} // namespace

LampOptions readLampOptions(const QString &sysSetIni)
{
    LampOptions o;
    o.waitBeforeOpenMs = iniNumber(sysSetIni, QStringLiteral("WaitBeforeOpen"), o.waitBeforeOpenMs, 0, 10000);
    o.waitBeforeWriteMs = iniNumber(sysSetIni, QStringLiteral("WaitBeforeWrite"), o.waitBeforeWriteMs, 0, 10000);
    o.waitForReplyMs = iniNumber(sysSetIni, QStringLiteral("WaitForReply"), o.waitForReplyMs, 0, 10000);
    o.waitAfterAcknowledgeMs =
        iniNumber(sysSetIni, QStringLiteral("WaitAfterAcknowledge"), o.waitAfterAcknowledgeMs, 0, 10000);
    // The range 1..65535 means the value always fits the 16-bit port.
    o.localUdpPort = quint16(iniNumber(sysSetIni, QStringLiteral("LocalUdpPort"), o.localUdpPort, 1, 65535));
    return o;
}

// All five keys are written in one call. The result is whatever writeIniStrings reports.
bool writeLampOptions(const QString &sysSetIni, const LampOptions &o)
{
    return writeIniStrings(sysSetIni,
                           {{kLampSection, QStringLiteral("WaitBeforeOpen"), QString::number(o.waitBeforeOpenMs)},
                            {kLampSection, QStringLiteral("WaitBeforeWrite"), QString::number(o.waitBeforeWriteMs)},
                            {kLampSection, QStringLiteral("WaitForReply"), QString::number(o.waitForReplyMs)},
                            {kLampSection, QStringLiteral("WaitAfterAcknowledge"), QString::number(o.waitAfterAcknowledgeMs)},
                            {kLampSection, QStringLiteral("LocalUdpPort"), QString::number(o.localUdpPort)}});
}

} // namespace lanvira
