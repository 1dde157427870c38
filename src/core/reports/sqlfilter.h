// Building a statement from parts with every value bound: each value gets its own :vN in the
// order it is added, so a statement never contains entered text.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace lanvira {

struct SqlParts {
    QString sql;
    QVariantList params;

    // Binds `value` and returns its placeholder.
    QString bind(const QVariant &value)
    {
        params << value;
        return QStringLiteral(":v%1").arg(params.size());
    }
    // Appends " AND column = :vN" when `value` is not empty.
    void equalsIfSet(const QString &column, const QString &value)
    {
        if (!value.isEmpty())
            sql += QStringLiteral(" AND ") + column + QStringLiteral(" = ") + bind(value);
    }
};

// "%" + text + "%" with %, _ and the escape character itself escaped by "\": the pattern
// for "contains" matches the text literally. Use with `containsClause`.
QString containsPattern(const QString &text);

// "LOWER(expr) LIKE LOWER(:vN) ESCAPE '\'" for the pattern of `text`: the same rows on
// both engines (PostgreSQL's LIKE would otherwise tell case apart where SQLite does not).
QString containsClause(SqlParts &parts, const QString &expr, const QString &text);

// A number column as text the same way on both engines: whole values without ".0"
// (SQLite writes 12.0 where PostgreSQL writes 12).
QString numberAsText(const QString &column);

} // namespace lanvira
