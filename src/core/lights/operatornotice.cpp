// Sign-in and exit notices to the light server.
#include "lights/operatornotice.h"

#include "lights/lampmessages.h"
#include "lights/lampprotocol.h"
#include "lights/lamptransport.h"

namespace lanvira {

NoticeOutcome sendOperatorNotice(const LampSettings &settings, const QString &operatorName, bool exiting,
                                 LightServerLink &link, quint16 localPort)
{
    // When the settings do not use a light server, the result is success with sent false, and
    // nothing goes out.
    if (!operatorNoticeEnabled(settings))
        return {true, false, {}, {}};
    // Notices are enabled but no address or port is usable, so the result is a failure with the
    // same message as a failed send.
    if (!settings.serverConfigured())
        return {false, false, lampmsg::ServerSendFailed, QStringLiteral("no light server address or port")};
    const QByteArray datagram = buildLightRecord(
        {operatorName, QString(), 0, exiting ? LightRecordType::SignedOut : LightRecordType::SignedIn});
    QString error;
    if (!link.send(settings.serverAddress, static_cast<quint16>(settings.serverPort), datagram, localPort,
                   &error))
        return {false, false, lampmsg::ServerSendFailed, error};
    return {true, true, {}, {}};
}

NoticeOutcome sendOperatorNotice(const LampSettings &settings, const QString &operatorName, bool exiting,
                                 quint16 localPort)
{
    // A fresh UDP link serves this one notice.
    UdpLightServerLink link;
    return sendOperatorNotice(settings, operatorName, exiting, link, localPort);
}

} // namespace lanvira
