// What the exception guard leaves behind: a local log line when the database cannot take
// the log row, and the error report file an operator hands to support.
#pragma once

#include "common/session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lanvira {

class Db;

// File in the data folder that takes log rows the database could not.
inline const QString kLocalLogFileName = QStringLiteral("lanvira-local.log");

struct ErrorReport {
    QString message;
    QString operatorName;
    QString role;
    QString station;
    Venue venue;
    QDateTime at;
    QStringList recentLog; // newest first
};

// The newest `count` SysLog rows as "time  operator  type", newest first.
QStringList recentSysLog(Db &db, int count);

// Writes the report as a UTF-8 text file "error-report-yyyyMMdd-HHmmss.txt" in `folder`;
// returns its path, or an empty text (and `error`) when it could not be written.
QString writeErrorReport(const QString &folder, const ErrorReport &report, QString *error = nullptr);

// Appends "time<TAB>operator<TAB>type" to the local log file of `folder`.
bool appendLocalLog(const QString &folder, const QDateTime &at, const QString &operatorName, const QString &type);

} // namespace lanvira
