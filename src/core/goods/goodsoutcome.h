// The outcome of a goods or stock operation: refused with a message, a question the
// operator must answer before the operation runs again confirmed, or done. The same shape
// as the venue and role maintenance, so the dialogs handle all alike.
#pragma once

#include "common/maintenance.h"

#include <QString>
#include <QVariantList>

namespace lanvira {

using GoodsOutcome = AdminOutcome;

class Db;

namespace goods {

using maintenance::done;
using maintenance::exists;
using maintenance::missing;
using maintenance::question;
using maintenance::refused;
using maintenance::stored;

// Numbers as messages, logs and slips write them: the shortest decimal text ("5", "2.5").
QString numberText(double value);

} // namespace goods
} // namespace lanvira
