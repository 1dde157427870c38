// A play record as lanvira-admin prints it after opening or checking out a table.
#pragma once

#include <QJsonObject>
#include <QString>

namespace lanvira {

class Db;

// id, table, state, times, card, fee mode, plan, the fee parts, amount due, card deduction,
// cash, change and merged bills; an empty object when the record does not exist.
QJsonObject playRecordSummary(Db &db, const QString &playId);

} // namespace lanvira
