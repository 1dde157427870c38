// Reading the synchronisation journal (SynMemberRecord): what was sent, received, failed and
// when each cycle ended, newest first.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace lanvira {
class Db;
}

namespace lanvira::sync {

struct JournalRow {
    QString card;   // M_id ("无" on failure and end rows)
    QString reason; // SynReason
    QString time;   // SynTime
    QString type;   // SynType
    QString operatorName;
    QString branch; // Bh_WS
};

// The rows of a day range (00:00:00 of the first day to 23:59:59 of the last).
QList<JournalRow> syncJournal(Db &db, const QDate &from, const QDate &to);

} // namespace lanvira::sync
