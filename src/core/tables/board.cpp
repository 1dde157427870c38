// Building the table board.
#include "tables/board.h"

#include "billing/classfee.h"
#include "billing/playloader.h"
#include "common/money.h"
#include "data/db.h"

#include <QHash>

namespace lanvira {

// Eighteen headers, in the order columns() fills each row.
QStringList boardColumnHeaders()
{
    return {QStringLiteral("桌台类别"),   QStringLiteral("对应小票号"), QStringLiteral("开台人"),
            QStringLiteral("状态"),       QStringLiteral("消费类型"),   QStringLiteral("开台时间"),
            QStringLiteral("基础消费"),   QStringLiteral("商品消费"),   QStringLiteral("服务消费"),
            QStringLiteral("租赁消费"),   QStringLiteral("消费总额"),   QStringLiteral("消费时长"),
            QStringLiteral("消费会员号"), QStringLiteral("会员类别"),   QStringLiteral("优惠方案"),
            QStringLiteral("卡内余额"),   QStringLiteral("灯光状态"),   QStringLiteral("新周期开始剩余时间")};
}

// The table class's image base (0 to 5) plus an offset per state: base 3 gives 3 in use, 15
// paused, 9 idle with the lamp off and 21 idle with the lamp on. Maintenance and an unknown state
// give -1, no image.
int BoardRow::imageIndex() const
{
    switch (state) {
    case TableState::InUse: return imageBase;
    case TableState::Paused: return imageBase + 12;
    case TableState::Idle: return imageBase + (lampOn ? 18 : 6);
    case TableState::Maintenance: return -1;
    }
    return -1;
}

// Hours and minutes, each padded to two digits: 135 minutes gives "02:15", 6000 minutes gives
// "100:00".
QString BoardRow::playedTimeText() const
{
    return QStringLiteral("%1:%2")
        .arg(playedMinutes / 60, 2, 10, QLatin1Char('0'))
        .arg(playedMinutes % 60, 2, 10, QLatin1Char('0'));
}

// Amounts as the board shows them: no trailing zeros ("12.5", "30").
static QString amountText(double v)
{
    // Fifteen significant digits in 'g' form: 12.50 gives "12.5" and 30.0 gives "30"; very large
    // or very small values switch to exponent form.
    return QString::number(v, 'g', 15);
}

QStringList BoardRow::columns() const
{
    QStringList c;
    c.reserve(kBoardColumns);
    c << tableClass;
    // A row without a record fills all eighteen columns: a blank ticket, the waiter in the opener
    // column, the state, twelve blanks for columns 4 to 15, the lamp text, and "0" in the last
    // column only while the lamp is on.
    if (!hasPlay) {
        c << QString() << waiter << stateText();
        for (int i = 4; i < 16; ++i)
            c << QString();
        c << lampText() << (lampOn ? QStringLiteral("0") : QString());
        return c;
    }
    // Without a member card the balance column shows "0", whatever balance was read.
    c << playId << opener << stateText() << feeType << startTime << amountText(baseFee) << amountText(goodsFee)
      << amountText(servicesFee) << amountText(rentFee) << amountText(total) << playedTimeText() << memberCard
      << memberClass << plan << (memberCard.isEmpty() ? QStringLiteral("0") : amountText(balance)) << lampText()
      << QString::number(minutesToNextUnit);
    return c;
}

// Each stretch is truncated to whole minutes on its own, so two 90-second stretches give 2
// minutes, not 3. A running stretch ends at `now`, and a stretch that does not end after its start
// adds nothing.
qint64 playedMinutes(const std::vector<PlayStretch> &stretches, qint64 now)
{
    qint64 minutes = 0;
    for (const PlayStretch &s : stretches) {
        const qint64 end = s.running ? now : s.end;
        if (end > s.start)
            minutes += (end - s.start) / 60;
    }
    return minutes;
}

// Reads the tables, then the fee mode and balance of each open record, then the loaded records,
// and prices each running or paused table. `statements` counts the statements run; with
// `storeFees`, changed line fees are written in one transaction.
Board buildBoard(Db &db, const Tariff &tariff, int decimals, qint64 now, bool storeFees)
{
    Board board;
    Query t = db.exec(QStringLiteral("SELECT t.T_No, t.T_Name, t.TC_Name, t.T_Waiter, t.T_CurrentState, "
                                     "t.T_LightState, c.TC_ImageName FROM TableInf t LEFT JOIN TableClass c ON "
                                     "c.TC_Name = t.TC_Name ORDER BY t.T_No"));
    ++board.statements;
    // Records are matched to rows by table name; when two tables share a name, only the later row
    // can receive a record.
    QHash<QString, int> rowOfTable;
    while (t.next()) {
        BoardRow r;
        r.tableNo = t.text(0);
        r.tableName = t.text(1);
        r.tableClass = t.text(2);
        r.waiter = t.text(3);
        r.state = tableStateFromCode(t.integer(4));
        r.lampOn = t.text(5).trimmed() == QLatin1String("1");
        bool ok = false;
        const int base = t.text(6).trimmed().toInt(&ok);
        // An unreadable image base, or one outside 0 to 5, falls back to 0.
        r.imageBase = (ok && base >= 0 && base <= 5) ? base : 0;
        rowOfTable.insert(r.tableName, int(board.rows.size()));
        board.rows << r;
    }

    // Fee modes and card balances of the open records, in one statement.
    QHash<QString, QPair<QString, double>> extras;
    Query e = db.exec(QStringLiteral("SELECT p.P_ID, p.P_FeeType, m.M_YE FROM PlayRecord p LEFT JOIN Member m ON "
                                     "m.M_id = p.M_ID WHERE p.P_State = 0"));
    ++board.statements;
    while (e.next())
        extras.insert(e.text(0), {e.text(1), e.number(2)});

    const std::vector<LoadedPlayRecord> records = loadOpenPlayRecords(db, &board.statements);
    std::vector<std::pair<qint64, double>> changes;
    for (const LoadedPlayRecord &rec : records) {
        const auto it = rowOfTable.constFind(rec.header.table);
        // A record whose table is not on the board is ignored.
        if (it == rowOfTable.constEnd())
            continue;
        BoardRow &r = board.rows[*it];
        // Only a running or paused table shows its record: the state re-read before every
        // operation decides, and an idle table must look idle.
        if (r.state != TableState::InUse && r.state != TableState::Paused)
            continue;
        r.hasPlay = true;
        r.playId = rec.header.playId;
        r.opener = rec.header.openedBy;
        r.startTime = rec.header.startTime;
        r.memberCard = rec.header.memberCard;
        r.memberClass = rec.header.memberCard.isEmpty() ? QString() : rec.header.memberClass;
        r.plan = rec.header.plan;
        const auto x = extras.value(r.playId);
        r.feeType = x.first;
        r.balance = x.second;
        r.playedMinutes = playedMinutes(rec.input.stretches, now);

        const PlayRecordFees fees = pricePlayRecordFees(tariff, rec, rec.header.plan, false, decimals, now);
        // A table that cannot be priced keeps its record fields with zero fees, and its error is
        // also listed on the board as "name: error".
        if (!fees.ok) {
            r.priceError = fees.error;
            board.errors << r.tableName + QStringLiteral(": ") + fees.error;
            continue;
        }
        r.goodsFee = fees.classes[1].total;
        r.servicesFee = fees.classes[2].total;
        r.rentFee = fees.classes[3].total;
        // Fee classes 0 to 3 are base, goods, services and rent. Example with decimals 1: base
        // 10.004 and goods 5 give a total of 15.0 and a base fee of 10.0.
        r.total = roundMoney(fees.classes[0].total + r.goodsFee + r.servicesFee + r.rentFee, decimals);
        // The rounding difference of the total stays in the base fee.
        r.baseFee = roundMoney(r.total - r.goodsFee - r.servicesFee - r.rentFee, 2);
        r.minutesToNextUnit = fees.minutesToNextUnit();
        if (storeFees) {
            // Changed line fees are collected during the loop and written after it in one
            // transaction, so a failing write stores none of them.
            const auto changed = changedLineFees(rec, fees);
            changes.insert(changes.end(), changed.begin(), changed.end());
        }
    }
    if (storeFees && !changes.empty()) {
        Transaction tx(db);
        board.statements += setLineFees(db, changes) + 2;
        tx.commit();
        board.linesStored = int(changes.size());
    }
    return board;
}

BoardMenu boardMenuFor(const BoardRow *row, const QString &lampOffOnPause)
{
    BoardMenu m;
    // Without a row every entry keeps its default.
    if (!row)
        return m;
    m.openOrCheckout = row->state != TableState::Maintenance;
    m.changeCard = !row->memberCard.isEmpty();
    m.pause = row->state == TableState::InUse;
    m.resume = row->state == TableState::Paused;
    const bool running = row->state == TableState::InUse || row->state == TableState::Paused;
    // Idle and maintenance rows offer restore-checkout and lamp-off resend; a paused or running
    // table never offers the temporary lamp.
    if (!running) {
        m.restoreCheckout = true;
        m.resendOff = true;
        // The automatic lamp-off looks at idle tables only: no temporary lamp under maintenance.
        m.tempLamp = row->state == TableState::Idle && !row->lampOn;
        return m;
    }
    m.cancelMerge = true;
    m.mergeCheckout = true;
    m.reminder = true;
    m.depositTopUp = true;
    if (row->state == TableState::InUse) {
        m.changeTable = true;
        m.resendOn = true;
    } else {
        // A paused table offers lamp-off resend unless the parameter, once trimmed, is exactly the
        // refusing value; an empty parameter keeps it offered.
        m.resendOff = lampOffOnPause.trimmed() != QStringLiteral("否");
    }
    return m;
}

} // namespace lanvira
