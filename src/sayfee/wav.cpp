// WAV clips.
#include "wav.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace sayfee {
namespace {

quint16 u16(const QByteArray &b, qsizetype at)
{
    // These are little-endian reads at a byte offset; callers check that the offset lies inside
    // the array first.
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

} // namespace

std::optional<Wav> parseWav(const QByteArray &bytes)
{
    // A RIFF file needs 12 bytes: "RIFF", a size that is not checked, and "WAVE". The chunks
    // follow.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wav wav;
    bool haveFormat = false, haveData = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(bytes, at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than remain means a cut-off file and refuses the whole
        // clip.
        if (qsizetype(size) > bytes.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            wav.format.audioFormat = u16(bytes, body);
            wav.format.channels = u16(bytes, body + 2);
            wav.format.sampleRate = u32(bytes, body + 4);
            wav.format.bitsPerSample = u16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            wav.data = bytes.mid(body, size);
            haveData = true;
        }
        // An odd-sized chunk is followed by one pad byte. Chunks of other ids are skipped, and a
        // repeated id overwrites the earlier one.
        at = body + size + (size & 1);
    }
    // These clips are refused here so that wavFile() can take the block align as channels × whole
    // bytes per sample.
    if (!haveFormat || !haveData || wav.format.channels == 0 || wav.format.bitsPerSample % 8 != 0)
        return std::nullopt;
    return wav;
}

QByteArray wavFile(const WavFormat &f, const QByteArray &data)
{
    const quint16 blockAlign = quint16(f.channels * (f.bitsPerSample / 8));
    QByteArray b;
    b.reserve(44 + data.size());
    b.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data header, hence 36 + data.
    put32(b, quint32(36 + data.size()));
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, f.audioFormat);
    put16(b, f.channels);
    put32(b, f.sampleRate);
    // For the byte rate, 16-bit mono at 16000 Hz has block align 2 and 32000 bytes per second.
    put32(b, f.sampleRate * blockAlign);
    put16(b, blockAlign);
    put16(b, f.bitsPerSample);
    b.append("data");
    put32(b, quint32(data.size()));
    b.append(data);
    return b;
}

ClipLibrary::ClipLibrary(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files);
    // Files are keyed by the lower-cased name without its last suffix, so "_22777.WAV" answers to
    // "_22777".
    for (const QString &name : names)
        files_.insert(QFileInfo(name).completeBaseName().toLower(), dir.filePath(name));
}

std::optional<Wav> ClipLibrary::clip(const QString &name) const
{
    const auto it = files_.constFind(name.toLower());
    if (it == files_.constEnd())
        return std::nullopt;
    QFile f(*it);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWav(f.readAll());
}

QByteArray ClipLibrary::joined(const QStringList &names, QStringList *skipped) const
{
    std::optional<WavFormat> format;
    QByteArray data;
    for (const QString &name : names) {
        const std::optional<Wav> w = clip(name);
        // The first readable clip fixes the format. A clip that is missing, unreadable or in
        // another format is skipped and listed, because the joined samples share one header.
        if (!w || (format && !(w->format == *format))) {
            if (skipped)
                *skipped << name;
            continue;
        }
        format = w->format;
        data += w->data;
    }
    // When no clip is usable the result is an empty array, not a header with no samples.
    return format ? wavFile(*format, data) : QByteArray();
}

} // namespace sayfee
