// Signal sounds.
#include "common/sounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace lanvira {

QByteArray soundData(const QString &name, const QString &programFolder)
{
    // The program folder's file is tried before the built-in resource. The first file that opens
    // wins, even an empty one, which then makes playSound return false.
    for (const QString &path : {QDir(programFolder).filePath(name), QStringLiteral(":/lanvira/sounds/") + name}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

bool playSound(const QString &name)
{
    const QByteArray wav = soundData(name, QCoreApplication::applicationDirPath());
    const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (wav.isEmpty() || player.isEmpty() || !QCoreApplication::instance())
        return false;
    // The process is parented to the application. It deletes itself when the player finishes, or
    // when it fails to start, since no finished signal follows then.
    auto *p = new QProcess(QCoreApplication::instance());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            p->deleteLater();
    });
    // aplay reads the WAVE data from standard input ("-") with its messages suppressed.
    p->start(player, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("wav"), QStringLiteral("-")});
    // Written once the player runs; the input closes after it.
    p->write(wav);
    p->closeWriteChannel();
    return true;
}

} // namespace lanvira
