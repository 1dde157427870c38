// Helper programs the main program starts (clock guard, announcer): started by path and
// stopped only by the ids this program holds, never by name.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace lanvira {

class ChildProcesses {
public:
    ~ChildProcesses();

    // Starts `program` detached from any wait; remembers it under `key`. Returns false
    // (and starts nothing) when the program does not exist or cannot be started.
    bool start(const QString &key, const QString &program, const QStringList &arguments, QString *error = nullptr);
    // The same, handing every line the program writes to its standard output to `onLine`
    // (on this thread, as it arrives); its error output still goes to ours.
    bool start(const QString &key, const QString &program, const QStringList &arguments,
               std::function<void(const QString &line)> onLine, QString *error = nullptr);
    // Starts and forgets (the announcer is never waited for). Returns false when it cannot start.
    static bool startDetached(const QString &program, const QStringList &arguments, QString *error = nullptr);
    // Stops the process started under `key`, if it still runs. Returns whether one was stopped.
    bool stop(const QString &key);
    bool isRunning(const QString &key) const;

private:
    std::map<QString, std::unique_ptr<QProcess>> children_;
};

} // namespace lanvira
