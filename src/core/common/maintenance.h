// The outcome of a maintenance operation (roles, operators, venue, tariff, goods, stock):
// refused with a message, a question the operator must answer before the operation runs
// again confirmed, or done; and the small helpers those services share to build it.
#pragma once

#include <QString>
#include <QVariantList>

namespace lanvira {

class Db;

enum class AdminStep { Refused, Confirm, Done };

struct AdminOutcome {
    AdminStep step = AdminStep::Refused;
    QString message;    // refusal, question or success text
    QString focusField; // the input the dialog focuses on refusal ("number", "account", "name" ...)
    bool ok() const { return step == AdminStep::Done; }
};

namespace maintenance {

inline AdminOutcome refused(const QString &message, const QString &focus = QString())
{
    return {AdminStep::Refused, message, focus};
}

inline AdminOutcome question(const QString &message)
{
    return {AdminStep::Confirm, message, QString()};
}

inline AdminOutcome done(const QString &message)
{
    return {AdminStep::Done, message, QString()};
}

// A required field left empty: the field's hint + "不能为空！".
inline AdminOutcome missing(const QString &hint, const QString &focus)
{
    return refused(hint + QStringLiteral("不能为空！"), focus);
}

// Texts are stored as '' when empty, never as NULL (a NULL never equals anything).
inline QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// True when the statement returns at least one row.
bool exists(Db &db, const QString &sql, const QVariantList &params);

} // namespace maintenance
} // namespace lanvira
