// The application object of the front desk: an exception that escapes an event handler is
// caught here, logged as "异常_" + message and shown in the error box instead of ending the
// program. Qt's own dialogs speak Chinese from its creation on.
#pragma once

#include "common/session.h"

#include <QApplication>
#include <QString>

namespace lanvira {
class Db;
class Clock;
}

namespace lanvira::ui {

// The error box text for an exception message.
QString exceptionBoxText(const QString &message);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    // What the guard needs to log and report; any of them may be absent (before login, or
    // before the database is open). The pointers must outlive their use here.
    void setDatabase(Db *db) { db_ = db; }
    void setClock(const Clock *clock) { clock_ = clock; }
    void setSession(const OperatorSession *session) { session_ = session; }
    void setDataFolder(const QString &folder) { dataFolder_ = folder; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Logs the exception and shows the error box; "寻求支持" writes the error report.
    void handleException(const QString &message);

    // The text the last exception left, and the report file "寻求支持" wrote (for tests and
    // for the support window that may come later).
    QString lastException() const { return lastException_; }
    QString lastReportPath() const { return lastReport_; }

private:
    void logException(const QString &message);
    void writeReport(const QString &message);

    Db *db_ = nullptr;
    const Clock *clock_ = nullptr;
    const OperatorSession *session_ = nullptr;
    QString dataFolder_;
    QString lastException_;
    QString lastReport_;
    int depth_ = 0;
};

} // namespace lanvira::ui
