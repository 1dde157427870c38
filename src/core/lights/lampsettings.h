// The operator's lamp settings (SysSet rows, read anew for every switch) and the
// workstation's own lamp options that do not live in the database.
#pragma once

#include <QString>
#include <QtGlobal>

namespace lanvira {

class Db;

enum class LampMake {
    Unsupported, // 0 or any value not listed: the switch fails
    Bookkeeping, // 1: only T_LightState is kept, no device is addressed
    Controller,  // 2: a switching controller, serial or networked
};

struct LampSettings {
    LampMake make = LampMake::Bookkeeping; // 灯控品牌, default 1
    QString location = QStringLiteral("0"); // 灯控位置: "0" serial on this PC, anything else the light server
    bool acknowledged = true;               // 灯控类型: 1 a reply is required, 0 fire-and-forget
    QString portName;                       // 灯控连接端口, e.g. "COM2" or "/dev/ttyUSB0"
    int baudRate = 0;                       // 灯控通讯波特率
    QString serverAddress = QStringLiteral("127.0.0.1"); // 灯控服务器IP; "0" means not set
    int serverPort = 9999;                               // 灯控服务器信息端口; 0 means not set

    bool networked() const;
    bool serverConfigured() const;
};

// Reads the seven settings of the operator; a missing (or empty) row keeps the default.
// A 灯控品牌 that is not a number is unsupported; a 灯控类型 that is not a number keeps the
// stricter acknowledged mode; a server port that is not a port number counts as not set.
LampSettings readLampSettings(Db &db, const QString &operatorName);

// 开台自动开灯、结账自动关灯 of the operator: opening switches the lamp on, checkout off.
bool lampFollowsOpenAndCheckout(Db &db, const QString &operatorName);

// Whether the login and the program exit tell the light server about the operator.
bool operatorNoticeEnabled(const LampSettings &settings);

// T_ControlIndex of the table; 0 when the table has none or does not exist.
int readLampChannel(Db &db, const QString &table);

inline constexpr quint16 kDefaultLocalUdpPort = 56660;

// Options of this workstation's lamp switch. The waits pace the serial controller (it needs
// time between opening, writing and answering); tests set them to 0.
struct LampOptions {
    int waitBeforeOpenMs = 200;
    int waitBeforeWriteMs = 200;
    int waitForReplyMs = 200;
    int waitAfterAcknowledgeMs = 300;
    // Datagrams to the light server leave from this port; any free port when it is taken.
    quint16 localUdpPort = kDefaultLocalUdpPort;

    static LampOptions withoutWaits()
    {
        LampOptions o;
        o.waitBeforeOpenMs = o.waitBeforeWriteMs = o.waitForReplyMs = o.waitAfterAcknowledgeMs = 0;
        return o;
    }
};

// This workstation's options, kept in SysSet.ini [Lamp] (WaitBeforeOpen, WaitBeforeWrite,
// WaitForReply, WaitAfterAcknowledge in ms, LocalUdpPort); missing or unreadable values keep
// their defaults.
LampOptions readLampOptions(const QString &sysSetIni);
bool writeLampOptions(const QString &sysSetIni, const LampOptions &options);

} // namespace lanvira
