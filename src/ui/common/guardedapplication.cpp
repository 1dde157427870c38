// The exception guard at the event loop.
#include "common/guardedapplication.h"

#include "common/appearance.h"
#include "common/clock.h"
#include "common/errorreport.h"
#include "common/logs.h"
#include "common/messages.h"
#include "data/db.h"

#include <QDir>
#include <exception>

namespace lanvira::ui {
namespace {

// The third button of the error box; when it is pressed, handleException writes the support
// report.
const QString kSupportButton = QStringLiteral("寻求支持");
// How many of the most recent system log rows go into a support report.
constexpr int kReportLogRows = 50;

// Falls back to the system clock when no Clock has been set, so logging and reports still work
// before login.
QDateTime nowFrom(const Clock *clock)
{
    return clock ? clock->now() : QDateTime::currentDateTime();
}

} // namespace

QString exceptionBoxText(const QString &message)
{
    return QStringLiteral("系统异常,异常提示为：\" ") + message +
           QStringLiteral("\",如无法自行解决，请点击 \"发送异常信息给开发商\" ，以便其协助您解决！");
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    installQtTranslations(*this);
}

// Every event passes through here. When a handler throws, the exception is handled and the event
// counts as unhandled (false), and the event loop keeps running. A DbError is reported through its
// own message().
bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        handleException(e.message());
    } catch (const std::exception &e) {
        handleException(QString::fromUtf8(e.what()));
    } catch (...) {
        handleException(QStringLiteral("unknown error"));
    }
    return false;
}

void GuardedApplication::handleException(const QString &message)
{
    // Kept before the depth check, so lastException() holds the latest message even when its box
    // is not shown.
    lastException_ = message;
    logException(message);
    // An exception inside the error box's own loop is logged but not shown again on top.
    if (depth_ > 0)
        return;
    // The error box runs its own event loop through notify. While that box is open, depth_ is
    // above zero, so a further exception is only logged.
    ++depth_;
    const int pressed = showMessage(activeWindow(), MessageKind::Error, exceptionBoxText(message),
                                    {QStringLiteral("是"), QStringLiteral("否"), kSupportButton});
    // Index 2 is 寻求支持; 是 and 否 both just close the box.
    if (pressed == 2)
        writeReport(message);
    --depth_;
}

void GuardedApplication::logException(const QString &message)
{
    // Before login there is no session, so the log row has an empty operator.
    const QString op = session_ ? session_->operatorName : QString();
    const QString type = logtype::Exception + QLatin1Char('_') + message;
    const QDateTime at = nowFrom(clock_);
    // The database row needs both db and clock. If either is missing, or writeSysLog throws, the
    // row goes to the local log in the data folder. With no data folder as well, it is dropped.
    if (db_ && clock_) {
        try {
            writeSysLog(*db_, *clock_, op, type);
            return;
        } catch (const std::exception &) {
            // The database is what failed; the local log file keeps the row.
        }
    }
    if (!dataFolder_.isEmpty())
        appendLocalLog(dataFolder_, at, op, type);
}

void GuardedApplication::writeReport(const QString &message)
{
    ErrorReport report;
    report.message = message;
    report.at = nowFrom(clock_);
    if (session_) {
        report.operatorName = session_->operatorName;
        report.role = session_->role;
        report.station = session_->station;
    }
    if (db_) {
        try {
            // Both reads share one try, so a failing readVenue also leaves the recent log holding
            // only the note below.
            report.venue = readVenue(*db_);
            report.recentLog = recentSysLog(*db_, kReportLogRows);
        } catch (const std::exception &) {
            report.recentLog << QStringLiteral("（数据库不可用，系统日志未能读取）");
        }
    }
    // With no data folder set, the report goes to the user's home directory.
    const QString folder = dataFolder_.isEmpty() ? QDir::homePath() : dataFolder_;
    QString error;
    lastReport_ = writeErrorReport(folder, report, &error);
    // An empty path means writeErrorReport failed; the reason is in `error`.
    if (lastReport_.isEmpty())
        warn(activeWindow(), QStringLiteral("异常信息文件保存失败：") + error);
    else
        inform(activeWindow(), QStringLiteral("异常信息已保存到文件：") + QDir::toNativeSeparators(lastReport_) +
                                   QStringLiteral("\n请将此文件发送给技术支持人员。"));
}

} // namespace lanvira::ui
