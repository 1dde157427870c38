// The texts the lamp switch and the board's lamp commands show to the operator.
#pragma once

#include <QString>

namespace lanvira::lampmsg {

inline const QString NoChannel = QStringLiteral("对不起，本桌台未设置对应灯控号，灯控操作失败！");
inline const QString PortOpenFailed = QStringLiteral("端口打开异常！");
inline const QString ServerNotSet =
    QStringLiteral("对不起，灯控服务器ip地址和端口未设置，请在系统参数设置模块进行设置！");
// Shown when a datagram cannot reach the light server: at login and on a lamp command.
inline const QString ServerSendFailed =
    QStringLiteral("服务器设置或者网络有问题，往灯控服务器发送信息失败！");

inline const QString TemporaryLampNotPermitted =
    QStringLiteral("对不起，您没有临时开灯权限，请与系统管理员联系！");
inline const QString TemporaryLampFailed = QStringLiteral("对不起，灯控指令执行失败，临时开灯不成功！");
// Only an idle table gets a temporary lamp: the automatic lamp-off looks at idle tables only.
inline const QString TemporaryLampNotIdle = QStringLiteral("对不起，只有空闲的桌台才能临时开灯！");
inline const QString ResendOnNotPermitted =
    QStringLiteral("对不起，您没有对桌台操作的权限，请与系统管理员联系！");
inline const QString ResendOnFailed = QStringLiteral("对不起，灯控指令执行失败，开灯不成功！");
inline const QString ResendOffNotPermitted =
    QStringLiteral("对不起，您没有临时关灯权限，请与系统管理员联系！");
inline const QString ResendOffFailed = QStringLiteral("对不起，灯控指令执行失败，关灯不成功！");

} // namespace lanvira::lampmsg
