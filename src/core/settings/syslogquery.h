// The system log as the log window and `lanvira-admin log` read it: a day range, an operator
// and a kind of entry, in the order the rows were written.
#pragma once

#include "data/parameters.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

class Db;

// The last kind of the list shows every entry.
inline const QString kEveryLogKind = QStringLiteral("操作流程");

// The kinds the window offers, "操作流程" last.
QStringList sysLogKinds();

struct SysLogFilter {
    QDate from;            // 00:00:00 of this day; invalid: no lower bound
    QDate to;              // 23:59:59 of this day; invalid: no upper bound
    QString operatorName;  // empty or 所有操作员: every operator; else log_op containing it
    QString kind;          // empty or 操作流程: every entry; else log_type containing it
};

struct SysLogRow {
    qint64 id = 0;
    QString operatorName;
    QString type;
    QString time;
};

// Rows by log_id. The kind 授权 finds the rows that carry "密码" (what authorisations write).
QList<SysLogRow> querySysLog(Db &db, const SysLogFilter &filter);

} // namespace lanvira
