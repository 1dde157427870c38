// The light server's notice that an operator signed in or that the program is closing.
#pragma once

#include "lights/lampsettings.h"

#include <QString>

namespace lanvira {

class LightServerLink;

struct NoticeOutcome {
    bool ok = false;
    bool sent = false; // false when the settings do not use a light server
    QString message; // "服务器设置或者网络有问题，往灯控服务器发送信息失败！" on failure
    QString detail;
};

// Sends the 412-byte record of type 0 (signed in) or 1 (exiting) with the operator's name
// when the settings use the light server; does nothing and succeeds otherwise. The login
// refuses on failure; the exit ignores it.
NoticeOutcome sendOperatorNotice(const LampSettings &settings, const QString &operatorName, bool exiting,
                                 LightServerLink &link, quint16 localPort = kDefaultLocalUdpPort);
// The same through UDP.
NoticeOutcome sendOperatorNotice(const LampSettings &settings, const QString &operatorName, bool exiting,
                                 quint16 localPort = kDefaultLocalUdpPort);

} // namespace lanvira
