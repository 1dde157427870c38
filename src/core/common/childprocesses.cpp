// Child process bookkeeping.
#include "common/childprocesses.h"

#include <QFileInfo>

namespace lanvira {

ChildProcesses::~ChildProcesses()
{
    // Destruction stops every child still running: terminate, up to two seconds to exit, then
    // kill, then up to one more second.
    for (auto &[key, p] : children_) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(2000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
}

// Without a line handler, both output channels of the child are forwarded to this program's own.
bool ChildProcesses::start(const QString &key, const QString &program, const QStringList &arguments, QString *error)
{
    return start(key, program, arguments, nullptr, error);
}

bool ChildProcesses::start(const QString &key, const QString &program, const QStringList &arguments,
                           std::function<void(const QString &line)> onLine, QString *error)
{
    // Any child already under this key is stopped and forgotten first, even when the new start
    // then fails.
    stop(key);
    const QFileInfo fi(program);
    if (!fi.exists() || !fi.isExecutable()) {
        if (error)
            *error = QStringLiteral("program not found: %1").arg(program);
        return false;
    }
    auto p = std::make_unique<QProcess>();
    p->setProgram(program);
    p->setArguments(arguments);
    if (onLine) {
        // With a handler, standard output is captured while error output stays forwarded.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcess *raw = p.get();
        // The connection is tied to the process object, so it ends with it. A partial line stays
        // buffered until its newline arrives.
        QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw, onLine = std::move(onLine)] {
            while (raw->canReadLine())
                onLine(QString::fromUtf8(raw->readLine()).trimmed());
        });
    } else {
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    p->start();
    // A process that has not started within five seconds is destroyed when p goes out of scope and
    // is never stored.
    if (!p->waitForStarted(5000)) {
        if (error)
            *error = p->errorString();
        return false;
    }
    // Only a started process is stored. The key was cleared by stop above, so nothing is replaced.
    children_[key] = std::move(p);
    return true;
}

bool ChildProcesses::startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    const QFileInfo fi(program);
    if (!fi.exists() || !fi.isExecutable()) {
        if (error)
            *error = QStringLiteral("program not found: %1").arg(program);
        return false;
    }
    // A detached program is not stored, so stop and isRunning cannot reach it.
    if (!QProcess::startDetached(program, arguments)) {
        if (error)
            *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    return true;
}

bool ChildProcesses::stop(const QString &key)
{
    auto it = children_.find(key);
    if (it == children_.end())
        return false;
    QProcess *p = it->second.get();
    bool stopped = false;
    // A child that has already exited is still removed, but the call returns false.
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(1000);
        }
        stopped = true;
    }
    children_.erase(it);
    return stopped;
}

bool ChildProcesses::isRunning(const QString &key) const
{
    auto it = children_.find(key);
    return it != children_.end() && it->second->state() != QProcess::NotRunning;
}

} // namespace lanvira
