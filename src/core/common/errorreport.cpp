// Exception guard reports.
#include "common/errorreport.h"

#include "common/timetext.h"
#include "data/db.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace lanvira {

// Orders by log_id, not log_time, so "newest" means most recently inserted. Each row becomes time,
// operator and type joined by two spaces, and `count` goes straight into the LIMIT.
QStringList recentSysLog(Db &db, int count)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT log_time, log_op, log_type FROM SysLog ORDER BY log_id DESC LIMIT :v1"),
                      {count});
    while (q.next())
        out << q.text(0) + QStringLiteral("  ") + q.text(1) + QStringLiteral("  ") + q.text(2);
    return out;
}

// Builds the whole report text first and writes it in one go. The empty-string return is the only
// failure signal; the reason goes into `error` when the caller passed one.
QString writeErrorReport(const QString &folder, const ErrorReport &r, QString *error)
{
    QString text;
    text += QStringLiteral("时间：%1\n").arg(dateTimeText(r.at));
    text += QStringLiteral("异常信息：%1\n").arg(r.message);
    text += QStringLiteral("操作员：%1\n").arg(r.operatorName);
    text += QStringLiteral("角色：%1\n").arg(r.role);
    text += QStringLiteral("吧台：%1\n").arg(r.station);
    text += QStringLiteral("场所：%1\n").arg(r.venue.name);
    text += QStringLiteral("地址：%1\n").arg(r.venue.address);
    text += QStringLiteral("电话：%1\n").arg(r.venue.telephone);
    text += QStringLiteral("\n最近的系统日志：\n");
    for (const QString &line : r.recentLog)
        text += line + QLatin1Char('\n');

    // The name carries the report time to the second, so two reports stamped in the same second
    // share one path and the later one replaces the earlier.
    const QString path = QDir(folder).filePath(
        QStringLiteral("error-report-%1.txt").arg(r.at.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // QSaveFile writes to a temporary file and only commit() puts it in place, so a failed write
    // leaves no half-written report under this name.
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return path;
}

bool appendLocalLog(const QString &folder, const QDateTime &at, const QString &operatorName, const QString &type)
{
    QFile file(QDir(folder).filePath(kLocalLogFileName));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString line = dateTimeText(at) + QLatin1Char('\t') + operatorName + QLatin1Char('\t') + type;
    // Embedded newlines become spaces so that each call adds exactly one line to the file.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return file.write((line + QLatin1Char('\n')).toUtf8()) >= 0 && file.flush();
}

} // namespace lanvira
