/*
 * Reads the hall's table classes, tables, member classes and goods, adds any missing demo cashiers
 * and waiters, then writes members, bills with their detail lines, take-away sales and recharges.
 * Rows go through BulkInsert buffers, which batch them into multi-row INSERT statements. Every key
 * starts with a tag built from the seed, and every value comes from the loop index or from one
 * QRandomGenerator seeded from the options, so the same options repeat the same rows. The
 * HistoryWritten totals are summed from the values that are inserted, and the Transaction is
 * committed only after the last flush.
 */
#include "setup/demohistory.h"

#include "common/timetext.h"
#include "data/db.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <stdexcept>

namespace lanvira {
namespace {

// Multi-row inserts: a year is written in a few thousand statements, not a few hundred thousand.
class BulkInsert {
public:
    // Table and column names are pasted into the SQL text as given; each row passed to add must
    // carry one value per column, in the same order.
    BulkInsert(Db &db, QString table, QStringList columns) : db_(db), table_(std::move(table)), columns_(std::move(columns)) {}
    void add(const QVariantList &row)
    {
        pending_ << row;
        // Flushes once the buffered rows reach 3000 bound values: PlayRecord's 20 columns flush
        // every 150 rows, SysUser's 4 columns every 750.
        if (pending_.size() * columns_.size() >= 3000)
            flush();
    }
    void flush()
    {
        // An unused buffer, or a second flush in a row, issues no statement.
        if (pending_.isEmpty())
            return;
        QStringList tuples;
        QVariantList params;
        for (const QVariantList &row : std::as_const(pending_)) {
            QStringList marks;
            for (const QVariant &v : row) {
                params << v;
                // Placeholders are numbered by a running count across all rows, so params lines up
                // with them: two rows of three values become (:v1,:v2,:v3),(:v4,:v5,:v6).
                marks << QStringLiteral(":v%1").arg(params.size());
            }
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        db_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                        .arg(table_, columns_.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
                    params);
        // Cleared only after execute returns; if it throws, the buffered rows are still pending.
        pending_.clear();
    }

private:
    Db &db_;
    QString table_;
    QStringList columns_;
    QList<QVariantList> pending_;
};

// Returns the first column of every result row as text, in the query's order.
QStringList column0(Db &db, const QString &sql)
{
    QStringList out;
    Query q = db.exec(sql);
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace

HistoryWritten generateHistory(Db &db, const HistoryOptions &options)
{
    HistoryWritten w;
    // A negative bill count writes no bills, members still get at least one row, and days below 1
    // count as one.
    const int bills = std::max(0, options.bills);
    const int days = std::max(1, options.days);
    QRandomGenerator rnd(options.seed);
    // Seed 1 gives the prefix "G1-" on every generated key, so runs with different seeds do not
    // clash on keys.
    const QString tag = QStringLiteral("G%1-").arg(options.seed);
    Transaction tx(db);

    QStringList tableNames, tableClassOf;
    const QStringList classes = column0(db, QStringLiteral("SELECT TC_Name FROM TableClass ORDER BY TC_Name"));
    // With tables at 0 or below, the hall's own tables are used; if the hall has none, the block
    // below generates one.
    if (options.tables <= 0) {
        Query q = db.exec(QStringLiteral("SELECT T_Name, TC_Name FROM TableInf ORDER BY T_No"));
        while (q.next()) {
            tableNames << q.text(0);
            tableClassOf << q.text(1);
        }
    }
    // Generated tables take the classes in turn: 5 tables over 2 classes get A, B, A, B, A.
    if (tableNames.isEmpty()) {
        if (classes.isEmpty())
            throw std::invalid_argument("the hall has no table classes");
        for (int t = 0; t < std::max(1, options.tables); ++t) {
            tableNames << QStringLiteral("%1号台").arg(t + 1);
            tableClassOf << classes.at(t % classes.size());
        }
    }
    QStringList memberClasses = column0(db, QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY 1"));
    // Two member classes are created when none exist, so member rows always name an existing
    // class.
    if (memberClasses.isEmpty()) {
        memberClasses << QStringLiteral("金卡") << QStringLiteral("银卡");
        for (const QString &c : std::as_const(memberClasses))
            db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES (:v1)"), {c});
    }
    const QStringList goods =
        column0(db, QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_ClassName = '消费类商品' ORDER BY CM_Name"));
    if (goods.isEmpty())
        throw std::invalid_argument("the hall has no goods for sale");
    const QStringList cashiers{QStringLiteral("收银甲"), QStringLiteral("收银乙"), QStringLiteral("收银丙")};
    const QStringList waiters{QStringLiteral("服务甲"), QStringLiteral("服务乙"), QStringLiteral("服务丙"),
                              QStringLiteral("服务丁")};
    {
        // Users are matched by name, and only missing ones are added. The id counts positions 1 to
        // 7 in the combined list even when a name is skipped, and the first three positions get
        // the cashier role.
        const QStringList known = column0(db, QStringLiteral("SELECT SU_Name FROM SysUser"));
        BulkInsert users(db, QStringLiteral("SysUser"),
                         {QStringLiteral("SU_ID"), QStringLiteral("SU_Name"), QStringLiteral("SR_NAME"), QStringLiteral("su_ty")});
        int id = 0;
        for (const QString &name : cashiers + waiters) {
            ++id;
            if (!known.contains(name))
                users.add({tag + QString::number(id), name,
                           id <= cashiers.size() ? QStringLiteral("收银员") : QStringLiteral("服务员"), 0});
        }
        users.flush();
    }
    // For seed 1 and n = 42 this gives "G1-C00042".
    const auto card = [&tag](int n) { return tag + QStringLiteral("C%1").arg(n, 5, 10, QLatin1Char('0')); };
    // Spreads index i of count over the days as i*days/count with integer division: 30 days and
    // 3000 bills put bill 150 on day 1 (4500/3000). qint64 keeps the product from overflowing int.
    const auto dayOf = [&](int i, int count) { return options.firstDay.addDays(qint64(i) * days / std::max(1, count)); };
    // One member per 50 bills, clamped to 1..2000: 3000 bills give 60 members.
    const int members = std::clamp(bills / 50, 1, 2000);
    {
        BulkInsert m(db, QStringLiteral("Member"), {QStringLiteral("M_id"), QStringLiteral("MC_MemberClass"),
                                                    QStringLiteral("M_RecordDate"), QStringLiteral("M_Recorder")});
        for (int i = 0; i < members; ++i)
            m.add({card(i), memberClasses.at(i % memberClasses.size()),
                   dateTimeText(QDateTime(dayOf(i, members), QTime(12, 0))), cashiers.at(i % 3)});
        m.flush();
        w.members = members;
    }
    BulkInsert plays(db, QStringLiteral("PlayRecord"),
                     {QStringLiteral("P_ID"), QStringLiteral("T_Name"), QStringLiteral("P_TCName"), QStringLiteral("M_ID"),
                      QStringLiteral("M_Class"), QStringLiteral("P_State"), QStringLiteral("P_StartTime"),
                      QStringLiteral("P_EndTime"), QStringLiteral("P_CashTime"), QStringLiteral("P_CashOp"),
                      QStringLiteral("P_BaseFee"), QStringLiteral("P_GoodsFee"), QStringLiteral("P_ServicesFee"),
                      QStringLiteral("P_RentFee"), QStringLiteral("P_TotalFee"), QStringLiteral("P_YS"),
                      QStringLiteral("P_KNKC"), QStringLiteral("P_XJZF"), QStringLiteral("p_parentid"),
                      QStringLiteral("P_DisCountType")});
    BulkInsert lines(db, QStringLiteral("TableConsumerDetail"),
                     {QStringLiteral("P_ID"), QStringLiteral("T_Name"), QStringLiteral("CM_Name"),
                      QStringLiteral("P_Count"), QStringLiteral("P_ConsumerTime"), QStringLiteral("P_ssFee"),
                      QStringLiteral("P_ISBaseFee"), QStringLiteral("p_state"), QStringLiteral("P_Tcr"),
                      QStringLiteral("p_tce")});
    for (int i = 0; i < bills; ++i) {
        // Opened between ten in the morning and ten at night, played one to two hours.
        const QDateTime start(dayOf(i, bills), QTime(10 + rnd.bounded(12), rnd.bounded(60)));
        // The length cycles through 60, 75, 90, 105 and 120 minutes by i % 5.
        const QDateTime end = start.addSecs(3600 + (i % 5) * 900);
        const QString id = tag + QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
        // The random draws happen in a fixed order per bill (hour, minute, table, then goods).
        // Adding or moving a draw changes every later row for the same seed.
        const int t = rnd.bounded(tableNames.size());
        const QString &table = tableNames.at(t);
        const QString &tableClass = tableClassOf.at(t);
        // Bills 0, 3, 6, … are member bills; each uses card i % members, which the member block
        // has already written.
        const bool member = i % 3 == 0;
        // Fees follow the index: for i = 10, base = 30 + 3*5 = 45, goods = 2*6 = 12, services = 50
        // (every tenth bill), total = 107.
        const double base = 30 + (i % 7) * 5;
        const double goodsFee = (i % 4) * 6;
        const double services = i % 10 == 0 ? 50 : 0;
        const double total = base + goodsFee + services;
        // Every 97th bill, bill 0 included, is a free checkout: both card and cash are 0, and its
        // total counts toward freeBills instead.
        const bool free = i % 97 == 0;
        const double byCard = free || !member ? 0 : total;
        const double byCash = free || member ? 0 : total;
        plays.add({id, table, tableClass, member ? card(i % members) : QString(),
                   member ? memberClasses.at(i % members % memberClasses.size()) : QString(), 1, dateTimeText(start),
                   dateTimeText(end), dateTimeText(end), cashiers.at(i % 3), base, goodsFee, services, 0.0, total, total,
                   byCard, byCash, QStringLiteral("0"), free ? QStringLiteral("免单结账") : QString()});
        // Each bill gets a table-fee line named after its table class with "台费", holding the whole
        // base fee, so the lines add up to P_TotalFee.
        lines.add({id, table, tableClass + QStringLiteral("台费"), 1, dateTimeText(start), base, -1, 2, QString(), 0.0});
        ++w.lines;
        if (goodsFee > 0) {
            // Count i % 4 is 1 to 3 here because goodsFee is nonzero; the line carries the whole
            // goods fee.
            lines.add({id, table, goods.at(rnd.bounded(goods.size())), i % 4, dateTimeText(start.addSecs(600)),
                       goodsFee, 0, 2, waiters.at(i % 4), 0.5});
            ++w.lines;
        }
        if (services > 0) {
            lines.add({id, table, QStringLiteral("陪练"), 1, dateTimeText(start.addSecs(900)), services, 0, 2,
                       waiters.at(i % 4), 5.0});
            ++w.lines;
        }
        ++w.bills;
        w.billTotal += total;
        w.billCard += byCard;
        w.billCash += byCash;
        if (free)
            w.freeBills += total;
    }
    // Both buffers must be flushed here, or their last rows would be lost before commit.
    plays.flush();
    lines.flush();
    {
        BulkInsert t(db, QStringLiteral("OutSaleRecord"),
                     {QStringLiteral("OS_ID"), QStringLiteral("CM_Name"), QStringLiteral("OS_SaleCount"),
                      QStringLiteral("OS_SalePrice"), QStringLiteral("OS_Fee"), QStringLiteral("OS_Time"),
                      QStringLiteral("OS_OP"), QStringLiteral("os_sfr"), QStringLiteral("OS_State"),
                      QStringLiteral("OS_MID"), QStringLiteral("OS_TCR"), QStringLiteral("OS_TCE")});
        // One take-away sale per five bills, each 2 × 5.0 = 10.0; the minute is i % 60, and every
        // fourth sale names a member card.
        const int sales = bills / 5;
        for (int i = 0; i < sales; ++i) {
            const QDateTime at(dayOf(i, sales), QTime(14, i % 60));
            t.add({tag + QStringLiteral("W%1").arg(i), goods.at(rnd.bounded(goods.size())), 2, 5.0, 10.0,
                   dateTimeText(at), cashiers.at(i % 3), cashiers.at((i + 1) % 3), 1,
                   i % 4 == 0 ? card(i % members) : QString(), waiters.at(i % 4), 0.5});
            ++w.takeAway;
            w.takeAwayTotal += 10.0;
        }
        t.flush();
    }
    {
        BulkInsert r(db, QStringLiteral("ResultRecord"),
                     {QStringLiteral("Card_id"), QStringLiteral("R_InputMoney"), QStringLiteral("R_SendMoney"),
                      QStringLiteral("R_GiveCent"), QStringLiteral("R_OP"), QStringLiteral("R_date"),
                      QStringLiteral("R_time")});
        // One recharge per 20 bills.
        const int recharges = bills / 20;
        for (int i = 0; i < recharges; ++i) {
            // Every fiftieth is a correction of an earlier recharge.
            const double amount = i % 50 == 0 ? -20.0 : 200.0;
            // Every third positive recharge carries a 20 gift: recharge 3 is 200 + 20, while
            // recharge 0 is -20 with no gift.
            const double gift = i % 3 == 0 && amount > 0 ? 20.0 : 0.0;
            r.add({card(i % members), amount, gift, 100.0, cashiers.at(i % 3), dateText(dayOf(i, recharges)),
                   QStringLiteral("16:00:00")});
            ++w.recharges;
            w.rechargeTotal += amount;
            w.giftMoney += gift;
        }
        r.flush();
    }
    tx.commit();
    return w;
}

} // namespace lanvira
