// Generated business history for a demo hall and the benchmark programs: checked-out bills
// with their lines, take-away sales and card recharges spread over a run of days, written in
// one transaction. Every bill's lines add up to its total and its payment (card, cash or a
// free checkout) covers it; the same options and seed write the same rows.
#pragma once

#include <QDate>
#include <QString>

namespace lanvira {

class Db;

struct HistoryOptions {
    QDate firstDay;
    int days = 30;
    int bills = 3000;   // checked-out bills over all days; a fifth as many take-away sales, a twentieth recharges
    quint32 seed = 1;   // also names the generated rows (bill numbers, cards), so that runs with other seeds add up
    int tables = 0;     // 0: the hall's own tables; else that many generated table names
};

struct HistoryWritten {
    int bills = 0, lines = 0, takeAway = 0, recharges = 0, members = 0;
    double billTotal = 0, billCash = 0, billCard = 0, freeBills = 0; // P_YS, P_XJZF, P_KNKC; free: P_YS of 免单结账
    double takeAwayTotal = 0, rechargeTotal = 0, giftMoney = 0;
};

// Needs the reference rows: throws std::invalid_argument without table classes or goods.
// Throws DbError (nothing written) when a generated row clashes with an existing one, e.g. a
// second run with the same seed.
HistoryWritten generateHistory(Db &db, const HistoryOptions &options);

} // namespace lanvira
