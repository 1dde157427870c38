// sayfee: speaks money amounts at the cash desk from the clips built into it, then exits.
//   sayfee Type1=1,Money1=105.5,Type2=3,Money2=20
// The newest announcement wins: a new start asks the running one, over a local socket, to
// stop; the running one stops its own player and confirms before the new one speaks.
//   --dry-run      print the clips instead of playing them
//   --out FILE     write the joined clips as one WAVE file instead of playing them
#include "announcement.h"
#include "wav.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

namespace {

const QByteArray kStop = "stop\n";

// The user's own runtime folder when there is one (no one else can take the name there),
// else a name of this user in the temporary folder.
QString defaultSocketName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("lanvira-sayfee"));
    return QStringLiteral("lanvira-sayfee-%1").arg(getuid());
}
const QByteArray kStopped = "stopped\n";

// Asks a running announcer to stop and waits for it to confirm. Returns false when none
// answered (none runs, or it did not confirm in time).
bool stopRunning(const QString &socketName)
{
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kStop);
    socket.waitForBytesWritten(1000);
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    return reply == kStopped;
}

class Speaker : public QObject {
public:
    Speaker(const QString &socketName, const QString &player) : player_(player)
    {
        // The socket of an announcer that is gone (it was killed) is in the way: the one
        // that answered has closed its own before confirming.
        QLocalServer::removeServer(socketName);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(socketName))
            std::fprintf(stderr, "sayfee: cannot listen on %s: %s\n", qUtf8Printable(socketName),
                         qUtf8Printable(server_.errorString()));
        connect(&server_, &QLocalServer::newConnection, this, &Speaker::peer);
    }

    bool play(const QByteArray &wav)
    {
        process_.setProgram(player_);
        process_.setArguments({QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("wav"), QStringLiteral("-")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        connect(&process_, &QProcess::finished, this, [] { QCoreApplication::exit(0); });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                std::fprintf(stderr, "sayfee: cannot start %s\n", qUtf8Printable(player_));
                QCoreApplication::exit(1);
            }
        });
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        process_.write(wav);
        process_.closeWriteChannel();
        return true;
    }

private:
    void peer()
    {
        while (QLocalSocket *s = server_.nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                buffer_ += s->readAll();
                if (!buffer_.contains('\n'))
                    return;
                if (buffer_ != kStop) {
                    s->disconnectFromServer();
                    buffer_.clear();
                    return;
                }
                // Silence first, then give up the name, then confirm: the newcomer takes the
                // name only after this one let it go.
                process_.disconnect(this);
                if (process_.state() != QProcess::NotRunning) {
                    process_.kill();
                    process_.waitForFinished(2000);
                }
                server_.close();
                s->write(kStopped);
                s->waitForBytesWritten(1000);
                QCoreApplication::exit(0);
            });
        }
    }

    QString player_;
    QLocalServer server_;
    QProcess process_;
    QByteArray buffer_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sayfee"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speaks money amounts: Type1=1,Money1=105.5[,Type2=3,Money2=20]"));
    parser.addHelpOption();
    const QCommandLineOption dryRunOpt(QStringLiteral("dry-run"), QStringLiteral("Print the clips, play nothing."));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Write the joined clips to a WAVE file."),
                                    QStringLiteral("file"));
    const QCommandLineOption playerOpt(QStringLiteral("player"),
                                       QStringLiteral("Program that plays a WAVE file from its input."),
                                       QStringLiteral("program"), QStringLiteral("aplay"));
    const QCommandLineOption socketOpt(QStringLiteral("socket"),
                                       QStringLiteral("Local socket through which the newest announcement wins."),
                                       QStringLiteral("name"), defaultSocketName());
    const QCommandLineOption clipsOpt(QStringLiteral("clips"), QStringLiteral("Folder of clips instead of the built-in ones."),
                                      QStringLiteral("dir"), QStringLiteral(":/sayfee"));
    parser.addOptions({dryRunOpt, outOpt, playerOpt, socketOpt, clipsOpt});
    parser.process(app);

    const sayfee::Announcement announcement = sayfee::parseAnnouncement(parser.positionalArguments().join(u' '));
    const QStringList clips = sayfee::announcementClips(announcement);
    const sayfee::ClipLibrary library(parser.value(clipsOpt));

    if (parser.isSet(dryRunOpt)) {
        for (const QString &clip : clips)
            std::printf("%s\t%s\n", qUtf8Printable(clip), qUtf8Printable(sayfee::clipText(clip)));
        return 0;
    }
    QStringList skipped;
    const QByteArray wav = library.joined(clips, &skipped);
    for (const QString &name : skipped)
        std::fprintf(stderr, "sayfee: clip %s missing\n", qUtf8Printable(name));
    if (parser.isSet(outOpt)) {
        if (wav.isEmpty())
            return 0;
        QFile out(parser.value(outOpt));
        if (!out.open(QIODevice::WriteOnly) || out.write(wav) != wav.size()) {
            std::fprintf(stderr, "sayfee: cannot write %s\n", qUtf8Printable(parser.value(outOpt)));
            return 1;
        }
        return 0;
    }

    // Every start silences the one before it, even one with nothing to say.
    const QString socketName = parser.value(socketOpt);
    stopRunning(socketName);
    if (wav.isEmpty())
        return 0;
    Speaker speaker(socketName, parser.value(playerOpt));
    if (!speaker.play(wav))
        return 1;
    return app.exec();
}
