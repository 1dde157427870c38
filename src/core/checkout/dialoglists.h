// The lists the open-table dialog offers: idle tables and the operators who may wait at them.
#pragma once

#include <QStringList>

namespace lanvira {

class Db;

// Tables in state 0, in table-number order.
QStringList idleTableNames(Db &db);
// Every operator's account name, trimmed, in operator-number order.
QStringList operatorNames(Db &db);

} // namespace lanvira
