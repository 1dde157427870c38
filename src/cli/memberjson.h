// The card as the recharge, points, store and release commands print it after their change.
#pragma once

#include "members/membercards.h"

#include <QJsonObject>

namespace lanvira::cli {

inline QJsonObject cardSummaryJson(Db &db, const QString &card)
{
    const auto r = memberRecord(db, card);
    if (!r)
        return {};
    return {{QStringLiteral("card"), r->card},      {QStringLiteral("name"), r->name},
            {QStringLiteral("class"), r->memberClass}, {QStringLiteral("state"), r->state},
            {QStringLiteral("balance"), r->balance}, {QStringLiteral("points"), r->points}};
}

} // namespace lanvira::cli
