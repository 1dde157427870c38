// PCM WAV clips: reading, joining, and the announcer's set of clips by name.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace sayfee {

struct WavFormat {
    quint16 audioFormat = 1; // 1 PCM
    quint16 channels = 1;
    quint32 sampleRate = 16000;
    quint16 bitsPerSample = 16;
    bool operator==(const WavFormat &) const = default;
};

struct Wav {
    WavFormat format;
    QByteArray data; // the samples
};

// The format and samples of a RIFF/WAVE file; nothing when it is none.
std::optional<Wav> parseWav(const QByteArray &bytes);
// A WAVE file of the given format and samples.
QByteArray wavFile(const WavFormat &format, const QByteArray &data);

// The clips the announcer can play, found by name without regard to case in a folder
// (default: the clips built into the program).
class ClipLibrary {
public:
    explicit ClipLibrary(const QString &folder = QStringLiteral(":/sayfee"));
    std::optional<Wav> clip(const QString &name) const;

    // The named clips played one after another, as one WAVE file. Clips that are missing, or
    // whose format differs from the first one found, are left out and named in `skipped`.
    // Empty when no clip was found.
    QByteArray joined(const QStringList &names, QStringList *skipped = nullptr) const;

private:
    QHash<QString, QString> files_; // lower-case name -> file
};

} // namespace sayfee
