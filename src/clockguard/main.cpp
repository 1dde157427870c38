// clockguard: watches the wall clock while the hall forbids clock changes. It has no window.
// Every jump of the wall clock is written to standard output as one line
//   clock-jump<TAB>yyyy-MM-dd HH:mm:ss (before)<TAB>yyyy-MM-dd HH:mm:ss (after)
// for the main program, which started it, to log and to show. Under X11 it also closes the
// desktop's date and time settings windows by title. One instance per user (a lock file).
#include "jumpdetector.h"
#include "windowcloser.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QFileInfo>
#include <QTimer>

#include <climits>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = write(signalPipe[1], &c, 1);
}

QString defaultLockFile()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("lanvira-clockguard-%1.lock").arg(getuid()));
}

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class Guard : public QObject {
public:
    Guard(clockguard::TimeSource &source, qint64 toleranceMs, int checkMs, clockguard::WindowCloser *closer)
        : source_(source), detector_(toleranceMs), closer_(closer)
    {
        detector_.check(source_.read());
        connect(&tick_, &QTimer::timeout, this, [this] {
            check();
            if (closer_)
                closer_->closeMatching();
        });
        tick_.start(checkMs);
        armClockSetTimer();
    }
    ~Guard() override
    {
        if (timerFd_ >= 0)
            close(timerFd_);
    }

private:
    // A timer far in the future on the wall clock, cancelled by the kernel whenever someone
    // sets the clock: the jump is seen at once, not only at the next tick.
    void armClockSetTimer()
    {
        timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timerFd_ < 0)
            return;
        rearm();
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            [[maybe_unused]] const auto n = read(timerFd_, &expirations, sizeof expirations);
            rearm();
            check();
        });
    }
    void rearm()
    {
        itimerspec listDef{};
        listDef.it_value.tv_sec = std::time(nullptr) + 10L * 365 * 24 * 3600;
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &listDef, nullptr);
    }
    void check()
    {
        if (const auto jump = detector_.check(source_.read())) {
            std::printf("clock-jump\t%s\t%s\n", qUtf8Printable(timeText(jump->expectedWallMs)),
                        qUtf8Printable(timeText(jump->actualWallMs)));
            std::fflush(stdout);
        }
    }

    clockguard::TimeSource &source_;
    clockguard::JumpDetector detector_;
    clockguard::WindowCloser *closer_;
    QTimer tick_;
    int timerFd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clockguard"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reports changes of the system clock and closes date and time "
                                                    "settings windows."));
    parser.addHelpOption();
    const QCommandLineOption titleOpt(QStringLiteral("close-title"),
                                      QStringLiteral("Title of a window to close (repeatable; default \"日期和时间 属性\")."),
                                      QStringLiteral("title"));
    const QCommandLineOption lockOpt(QStringLiteral("lock"), QStringLiteral("Lock file of the single instance."),
                                     QStringLiteral("file"), defaultLockFile());
    const QCommandLineOption checkOpt(QStringLiteral("check-ms"), QStringLiteral("Interval of the checks."),
                                      QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption toleranceOpt(QStringLiteral("tolerance-ms"),
                                          QStringLiteral("Smallest change reported as a jump."), QStringLiteral("ms"),
                                          QStringLiteral("2000"));
    const QCommandLineOption offsetOpt(QStringLiteral("clock-offset-file"),
                                       QStringLiteral("Testing: seconds added to the wall clock, read from a file."),
                                       QStringLiteral("file"));
    parser.addOptions({titleOpt, lockOpt, checkOpt, toleranceOpt, offsetOpt});
    parser.process(app);
    bool okCheck = false, okTolerance = false;
    const int checkMs = parser.value(checkOpt).toInt(&okCheck);
    const qint64 toleranceMs = parser.value(toleranceOpt).toLongLong(&okTolerance);
    if (!okCheck || checkMs < 10 || !okTolerance || toleranceMs < 1 || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "clockguard: bad arguments (see --help)\n");
        return 2;
    }

    QLockFile lock(parser.value(lockOpt));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "clockguard: another instance runs (%s)\n", qUtf8Printable(parser.value(lockOpt)));
        return 1;
    }

    // A guard nobody listens to is of no use: end with the program that started it, and end
    // cleanly (lock released) when asked to stop.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (pipe(signalPipe) == 0) {
        auto *sn = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sn, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    std::signal(SIGPIPE, SIG_IGN);

    QStringList titles = parser.values(titleOpt);
    if (titles.isEmpty())
        titles = {QStringLiteral("日期和时间 属性")};
    clockguard::WindowCloser closer(titles);
    clockguard::SystemTimeSource source(parser.value(offsetOpt));
    Guard guard(source, toleranceMs, checkMs, closer.available() ? &closer : nullptr);
    const int status = app.exec();
    lock.unlock();
    return status;
}
