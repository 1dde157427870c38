// Serial controller commands, the acknowledgement rule and the light record.
#include "lights/lampprotocol.h"

#include "common/gbk.h"

#include <QtEndian>

namespace lanvira {
namespace {

// One length byte, then up to 200 GBK bytes, so the length always fits in a byte. The text at
// offset 0 fills 0..200 and the one at 201 fills 201..401.
void putText(QByteArray &record, int offset, const QString &text)
{
    const QByteArray bytes = toGbkTruncated(text, kLightRecordTextBytes);
    record[offset] = static_cast<char>(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        record[offset + 1 + i] = bytes.at(i);
}

void putInt32(QByteArray &record, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, record.data() + offset);
}

} // namespace

QString lightCommandText(const QString &a, const QString &b)
{
    return QStringLiteral("##X") + a + b + QStringLiteral("$$");
}

QByteArray lampCommand(int channel, bool on)
{
    // Zero-padded to at least two digits: channel 5 gives "05", while 123 gives "123" and a
    // ten-byte command.
    const QString channelText = QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0'));
    return lightCommandText(on ? QStringLiteral("OL") : QStringLiteral("CL"), channelText).toLatin1();
}

// For example, bytes 79, 75 give "7975".
QString acknowledgementText(const QByteArray &received)
{
    QString text;
    for (char c : received)
        text += QString::number(static_cast<unsigned char>(c));
    return text;
}

bool isAcknowledged(const QByteArray &received)
{
    // One byte of 10 or more already counts: a lone 79 gives "79" (acknowledged), while a lone 5
    // gives "5" and nothing gives "" (both not acknowledged).
    return acknowledgementText(received).size() >= 2;
}

QByteArray buildLightRecord(const LightRecord &record)
{
    // Starts all zero, so the reserved bytes 402..403 and any unused text bytes stay zero.
    QByteArray out(kLightRecordSize, '\0');
    putText(out, 0, record.operatorName);
    putText(out, 201, record.text);
    // 402..403 stay zero.
    putInt32(out, 404, record.channel);
    putInt32(out, 408, static_cast<qint32>(record.type));
    return out;
}

QString lampActionText(const QString &table, bool on)
{
    return (on ? QStringLiteral("打开") : QStringLiteral("关闭")) + table + QStringLiteral(" 的灯光!");
}

} // namespace lanvira
