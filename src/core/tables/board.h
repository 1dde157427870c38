// The table board: one row per table with its state, open play record, running fees,
// played time and lamp; the picture of each row; which commands its menu offers.
#pragma once

#include "billing/feeengine.h"
#include "tables/tablestate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;

inline constexpr int kBoardColumns = 18;
// Column headers of the board, in order.
QStringList boardColumnHeaders();

struct BoardRow {
    QString tableNo;
    QString tableName;
    QString tableClass;
    QString waiter;
    int imageBase = 0; // TableClass.TC_ImageName, 0..5
    TableState state = TableState::Idle;
    bool lampOn = false;
    bool hasPlay = false; // an open play record is shown

    QString playId;
    QString opener;
    QString feeType;
    QString startTime;
    double baseFee = 0;
    double goodsFee = 0;
    double servicesFee = 0;
    double rentFee = 0;
    double total = 0;
    qint64 playedMinutes = 0;
    QString memberCard;
    QString memberClass;
    QString plan;
    double balance = 0;
    int minutesToNextUnit = 0;
    QString priceError; // the tariff could not price this record; fees are left at 0

    // Picture index in the four blocks of six: in use +0, idle lamp off +6, paused +12,
    // idle lamp on +18; -1 (no picture) under maintenance.
    int imageIndex() const;
    QString stateText() const { return tableStateText(state); }
    QString playedTimeText() const; // "HH:MM"
    QString lampText() const { return lampOn ? QStringLiteral("开") : QStringLiteral("关"); }
    // The 18 sub-column texts.
    QStringList columns() const;
};

struct Board {
    QList<BoardRow> rows;
    int statements = 0; // statements issued to build it
    int linesStored = 0;
    QStringList errors; // records that could not be priced
};

// Builds every row: tables by number, open play records priced with their own plan, table
// class and member class (paused tables too, so goods ordered while paused show), the
// total rounded to `decimals` with the rounding difference kept in the base fee. With
// `storeFees` the line fees that changed are written back in one transaction.
// A bounded number of statements, whatever the number of tables.
Board buildBoard(Db &db, const Tariff &tariff, int decimals, qint64 now, bool storeFees);

// Whole minutes played: every stretch counted separately in whole minutes, a running
// stretch ending at `now`.
qint64 playedMinutes(const std::vector<PlayStretch> &stretches, qint64 now);

// Which entries of the board's context menu are enabled for a row (or none selected).
struct BoardMenu {
    bool openOrCheckout = false;
    bool mergeCheckout = false;
    bool cancelMerge = false;
    bool changeCard = false;
    bool changeTable = false;
    bool pause = false;
    bool resume = false;
    bool restoreCheckout = false;
    bool depositTopUp = false;
    bool tempLamp = false;
    bool resendOn = false;
    bool resendOff = false;
    bool reminder = false;
};
// `lampOffOnPause` is the operator's 暂停时关灯 setting ("否" disables the off command on
// a paused table). Derived from the row's state and lamp, never from a picture index.
BoardMenu boardMenuFor(const BoardRow *row, const QString &lampOffOnPause);

} // namespace lanvira
