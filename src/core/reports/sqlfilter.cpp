/*
 * Helpers for bound filter clauses: a LIKE pattern that matches entered text literally and
 * case-blind on both engines, and number columns as text without a trailing ".0".
 */
#include "reports/sqlfilter.h"

namespace lanvira {

QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString containsClause(SqlParts &parts, const QString &expr, const QString &text)
{
    return QStringLiteral("LOWER(%1) LIKE LOWER(%2) ESCAPE '\\'").arg(expr, parts.bind(containsPattern(text)));
}

QString numberAsText(const QString &column)
{
    // A whole value equals its BIGINT cast, so 12.0 becomes "12"; 12.5 fails that test and keeps
    // its own text.
    return QStringLiteral("CASE WHEN %1 = CAST(%1 AS BIGINT) THEN CAST(CAST(%1 AS BIGINT) AS TEXT) "
                          "ELSE CAST(%1 AS TEXT) END")
        .arg(column);
}

} // namespace lanvira
