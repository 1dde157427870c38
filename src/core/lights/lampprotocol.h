// What goes over the wire to lamps: the serial controller's 9-byte commands and its
// acknowledgement rule, and the 412-byte light record of the network light server.
#pragma once

#include <QByteArray>
#include <QString>

namespace lanvira {

// "##X" + a + b + "$$": the frame every controller command is written in.
QString lightCommandText(const QString &a, const QString &b);

// The command for one channel: ##XOL05$$ (on) or ##XCL05$$ (off). The channel is written
// with at least two digits, so channels 1…99 give exactly nine bytes.
QByteArray lampCommand(int channel, bool on);

// Received bytes written one after another as decimal numbers: bytes 79, 75 -> "7975".
QString acknowledgementText(const QByteArray &received);
// The controller answered: the decimal text has at least two characters.
bool isAcknowledged(const QByteArray &received);

inline constexpr int kLightRecordSize = 412;
inline constexpr int kLightRecordTextBytes = 200;

enum class LightRecordType : qint32 {
    SignedIn = 0,
    SignedOut = 1,
    LampCommand = 2,
};

struct LightRecord {
    QString operatorName;
    QString text; // lamp commands only: lampActionText()
    qint32 channel = 0;
    LightRecordType type = LightRecordType::LampCommand;
};

// The 412 bytes: two length-prefixed GBK texts of up to 200 bytes (cut on a character
// boundary), two reserved bytes, the channel and the type as little-endian 32-bit integers.
// Every byte not written is zero.
QByteArray buildLightRecord(const LightRecord &record);

// "打开" / "关闭" + table + " 的灯光!"
QString lampActionText(const QString &table, bool on);

} // namespace lanvira
