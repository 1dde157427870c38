// A light controller on the far side of a pseudo-terminal: reads one command and answers.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace lanvira::test {

class PtyController {
public:
    PtyController()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, &raw, nullptr) == 0)
            path_ = QString::fromLocal8Bit(name);
    }
    ~PtyController()
    {
        join();
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyController(const PtyController &) = delete;
    PtyController &operator=(const PtyController &) = delete;

    bool ok() const { return !path_.isEmpty(); }
    // /dev/pts/N; the test keeps the slave side open so the line never hangs up.
    QString path() const { return path_; }

    // Bytes waiting in the line before the program opens it: a late reply to an earlier command.
    void leaveStaleInput(const QByteArray &bytes)
    {
        (void)!::write(master_, bytes.constData(), bytes.size());
    }

    // Reads `expected` bytes (or until the time-out), then answers with `reply`.
    void answer(int expected, const QByteArray &reply)
    {
        received_.clear();
        worker_ = std::thread([this, expected, reply] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (received_.size() < expected && std::chrono::steady_clock::now() < deadline) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                    char buf[64];
                    const ssize_t n = ::read(master_, buf, sizeof buf);
                    if (n > 0)
                        received_.append(buf, static_cast<int>(n));
                }
            }
            if (!reply.isEmpty())
                (void)!::write(master_, reply.constData(), reply.size());
        });
    }
    // Waits for the controller thread and returns what it read.
    QByteArray join()
    {
        if (worker_.joinable())
            worker_.join();
        return received_;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QByteArray received_;
    std::thread worker_;
};

} // namespace lanvira::test
