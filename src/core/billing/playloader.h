// Reading play records for pricing: many at once with a fixed number of statements
// (the board prices every running table each minute).
#pragma once

#include "billing/feeengine.h"
#include "data/db.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace lanvira {

// The PlayRecord columns pricing needs.
struct PlayRecordHeader {
    QString playId;      // P_ID
    QString table;       // T_Name
    QString tableClass;  // P_TCName
    QString plan;        // P_DisCountType
    QString memberClass; // M_Class, "无" when empty
    QString memberCard;  // M_ID
    QString openedBy;    // P_Oprationer
    QString startTime;   // P_StartTime
    int state = 0;       // P_State
};

struct LoadedPlayRecord {
    PlayRecordHeader header;
    PlayRecordInput input;
    QString error; // a stored time could not be read; the record must not be priced
};

// Stretches, lines and linked lines of the given play ids: three statements per 400 ids.
// Every id gets an entry, empty when it has no rows. Times that cannot be read set `error`.
QHash<QString, LoadedPlayRecord> loadPlayInputs(Db &db, const QStringList &playIds,
                                                int *statements = nullptr);

// Play records by id (missing ids are left out), in the order given.
std::vector<LoadedPlayRecord> loadPlayRecords(Db &db, const QStringList &playIds, int *statements = nullptr);

// Every open play record (P_State 0), ordered by table number: four statements.
std::vector<LoadedPlayRecord> loadOpenPlayRecords(Db &db, int *statements = nullptr);

} // namespace lanvira
