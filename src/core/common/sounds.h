// The desk's signal sounds (Warning.wav, alarm.wav, Outsalewarning.wav), played without
// waiting. A file of that name in the program's folder is played instead of the built-in one,
// so a hall may use its own.
#pragma once

#include <QByteArray>
#include <QString>

namespace lanvira {

namespace sound {
inline const QString Warning = QStringLiteral("Warning.wav");
inline const QString Alarm = QStringLiteral("alarm.wav");
inline const QString TakeAwayWarning = QStringLiteral("Outsalewarning.wav");
} // namespace sound

// The WAVE data of a sound: the program folder's file, else the built-in one; empty when
// neither exists.
QByteArray soundData(const QString &name, const QString &programFolder);

// Starts playing the sound (with aplay) and returns at once. False when there is no such
// sound or no player; nothing is shown either way.
bool playSound(const QString &name);

} // namespace lanvira
