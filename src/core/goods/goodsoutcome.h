// The outcome of a goods or stock operation: refused with a message, a question the
// operator must answer before the operation runs again confirmed, or done. The same shape
// as the venue and role maintenance, so the dialogs handle all alike.
#pragma once

#include "access/roleadmin.h"

#include <QString>
#include <QVariantList>

namespace lanvira {

using GoodsOutcome = AdminOutcome;

class Db;

namespace goods {

inline GoodsOutcome refused(const QString &message, const QString &focus = QString())
{
    return {AdminStep::Refused, message, focus};
}

inline GoodsOutcome question(const QString &message)
{
    return {AdminStep::Confirm, message, QString()};
}

inline GoodsOutcome done(const QString &message)
{
    return {AdminStep::Done, message, QString()};
}

// A required field left empty: the field's hint + "不能为空！".
inline GoodsOutcome missing(const QString &hint, const QString &focus)
{
    return refused(hint + QStringLiteral("不能为空！"), focus);
}

// Texts are stored as '' when empty, never as NULL.
inline QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Numbers as messages, logs and slips write them: the shortest decimal text ("5", "2.5").
QString numberText(double value);

// True when the statement returns a row.
bool exists(Db &db, const QString &sql, const QVariantList &params);

} // namespace goods
} // namespace lanvira
