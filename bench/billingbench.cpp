// The billing benchmark: a generated hall of running tables priced from the database the
// way the board refresh does (statements, milliseconds, ratio to one raw read of the same
// rows), on SQLite and, when LANVIRA_TEST_PG_HOST is set, PostgreSQL; then the fee engine
// alone on generated play records.
#include "billing/classfee.h"
#include "billing/feeengine.h"
#include "billing/playloader.h"
#include "billing/tariff.h"
#include "billing/tariffloader.h"
#include "common/timetext.h"
#include "data/db.h"
#include "setup/installer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace lanvira;

namespace {

// makeTable gives table n the class at index n modulo three, so table 1 gets the second entry and
// table 3 the first; baseItemOf turns each class into its timed base item.
const QStringList kTableClasses{QStringLiteral("斯诺克"), QStringLiteral("美式"), QStringLiteral("中式")};
const QStringList kPlans{QStringLiteral("日常价"), QStringLiteral("会员日"), QStringLiteral("夜场价")};
// The first entry is kNoMemberClass: makeTable gives a member card only to the other two, and
// makeTariff writes kNonMemberFeeMode in its place in fee mode rows.
const QStringList kMemberClasses{kNoMemberClass, QStringLiteral("金卡"), QStringLiteral("银卡")};
const QStringList kGoods{QStringLiteral("可乐"), QStringLiteral("雪碧"), QStringLiteral("矿泉水"),
                         QStringLiteral("啤酒"), QStringLiteral("薯片"), QStringLiteral("瓜子"),
                         QStringLiteral("香烟"), QStringLiteral("红茶"), QStringLiteral("咖啡"),
                         QStringLiteral("果盘")};
const QStringList kServices{QStringLiteral("陪练"), QStringLiteral("教练")};
const QStringList kRentals{QStringLiteral("球杆"), QStringLiteral("手套")};

// insertTable flags P_ISBaseFee by testing a line's item for this same suffix with endsWith, so
// the suffix here and that test must stay alike.
QString baseItemOf(const QString &tableClass)
{
    return tableClass + QStringLiteral("台费");
}

// Keeps the plan, item and member class key beside the FeeMode, so one row can be written to
// ConsumerFeeModeSet by insertTariff and handed to Tariff::addFeeMode by benchEngine.
struct FeeModeRow {
    QString plan, item, memberClass;
    FeeMode mode;
};

// Both the database path (insertTariff, then loadTariff) and the in-memory path (benchEngine) are
// fed from one of these, so the board and the engine price against the same rows.
struct GeneratedTariff {
    std::vector<TariffItem> items;
    std::vector<FeeModeRow> modes;
    std::vector<PlanWindowRow> windows;
    QStringList holidays{QStringLiteral("01-01"), QStringLiteral("05-01"), QStringLiteral("10-01")};
};

// The header becomes the PlayRecord row; play carries the stretches and lines that are both
// inserted and priced directly for the mismatch check.
struct GeneratedTable {
    PlayRecordHeader header;
    PlayRecordInput play;
};

TariffItem makeItem(const QString &name, const QString &className, double fee, double countUnit, int feeUnit)
{
    TariffItem i;
    i.name = name;
    i.className = className;
    i.fee = fee;
    i.countUnit = countUnit;
    i.feeUnit = feeUnit;
    return i;
}

// Yields 17 items (3 base, 10 goods, 2 services, 2 rentals), 27 fee modes (plan × table class ×
// member class) and 162 windows (those 27 × three windows × a base and a goods row).
GeneratedTariff makeTariff()
{
    GeneratedTariff t;
    for (int c = 0; c < kTableClasses.size(); ++c)
        t.items.push_back(makeItem(baseItemOf(kTableClasses[c]), kBaseFeeClass, 30 + 10 * c, 60, 15));
    for (int g = 0; g < kGoods.size(); ++g)
        t.items.push_back(makeItem(kGoods[g], kGoodsFeeClass, 3 + g, 1, 1));
    for (const QString &s : kServices)
        t.items.push_back(makeItem(s, kServicesFeeClass, 120, 60, 30));
    for (const QString &r : kRentals)
        t.items.push_back(makeItem(r, kRentalsFeeClass, 10, 60, 60));

    for (int p = 0; p < kPlans.size(); ++p) {
        for (const QString &tc : kTableClasses) {
            for (int m = 0; m < kMemberClasses.size(); ++m) {
                const QString &mc = kMemberClasses[m];
                // Three windows: day, evening, night; discounts for the base item and prices
                // for the goods class.
                const char *const cuts[][2] = {
                    {"00:00:00", "12:00:00"}, {"12:00:00", "18:00:00"}, {"18:00:00", "23:59:59"}};
                for (int w = 0; w < 3; ++w) {
                    PlanWindowRow row;
                    row.plan = kPlans[p];
                    row.tableClass = tc;
                    row.item = baseItemOf(tc);
                    row.memberClass = mc;
                    row.isDiscount = true;
                    row.startTime = QString::fromLatin1(cuts[w][0]);
                    row.endTime = QString::fromLatin1(cuts[w][1]);
                    for (int d = 0; d < 8; ++d)
                        row.rates[size_t(d)] = 1.0 - 0.05 * m - (d >= 5 ? 0.0 : 0.1) - 0.02 * w;
                    // Only the third plan's last window carries a package: 240 minutes for 150.
                    if (p == 2 && w == 2) {
                        row.packageMinutes = 240;
                        row.packagePrice = 150;
                    }
                    t.windows.push_back(row);
                    // The goods row is copied from the base row, so its package must be cleared
                    // here or the third plan's last goods row would carry the base package too;
                    // its rates are 0.9, 0.95 and 1.0 by window.
                    PlanWindowRow goods = row;
                    goods.item = kGoodsFeeClass;
                    goods.packageMinutes = 0;
                    goods.packagePrice = 0;
                    for (int d = 0; d < 8; ++d)
                        goods.rates[size_t(d)] = 0.9 + 0.05 * w;
                    t.windows.push_back(goods);
                }
                FeeModeRow fm;
                fm.plan = kPlans[p];
                fm.item = baseItemOf(tc);
                fm.memberClass = mc == kNoMemberClass ? kNonMemberFeeMode : mc;
                // Fee unit is 10, 20 or 30 by plan; only the second plan switches automatically
                // (after 180 minutes) and only the first has a minimum payment.
                fm.mode.feeUnit = (p + 1) * 10;
                fm.mode.graceMinutes = 5;
                fm.mode.autoChangeMinutes = p == 1 ? 180 : 0;
                fm.mode.freeMinutes = 2;
                fm.mode.minPay = p == 0 ? 20 : 0;
                t.modes.push_back(fm);
            }
        }
    }
    return t;
}

// Every random draw is taken in a fixed order, so one seed gives the same hall on each engine; now
// is the moment the last stretch is still running at.
GeneratedTable makeTable(QRandomGenerator &rng, int n, qint64 now)
{
    GeneratedTable t;
    PlayRecordHeader &h = t.header;
    h.playId = QStringLiteral("001%1").arg(20260601100000LL + n);
    // Zero-padded to three digits: n = 7 gives "T007".
    h.table = QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'));
    h.tableClass = kTableClasses[n % kTableClasses.size()];
    h.plan = kPlans[rng.bounded(kPlans.size())];
    h.memberClass = kMemberClasses[rng.bounded(kMemberClasses.size())];
    h.memberCard = h.memberClass == kNoMemberClass ? QString() : QStringLiteral("M%1").arg(n);
    h.openedBy = QStringLiteral("Admin");

    // bounded(low, high) excludes high, so a record has 1 to 4 stretches and opens 30 to 479
    // minutes (less up to 59 seconds) before now.
    const int stretches = rng.bounded(1, 5);
    qint64 cursor = now - rng.bounded(30, 8 * 60) * 60 - rng.bounded(60);
    const qint64 opened = cursor;
    for (int s = 0; s < stretches; ++s) {
        PlayStretch st;
        st.start = cursor;
        // Only the last stretch runs; an earlier end is clamped to a minute before now and the
        // next start to 30 seconds before now, so no stretch passes now: opened 40 minutes ago
        // with a 60-minute draw, the end becomes now − 60 and the next start now − 30.
        if (s == stretches - 1) {
            st.running = true;
        } else {
            st.end = std::min(now - 60, cursor + rng.bounded(5, 90) * 60 + rng.bounded(60));
            cursor = std::min(now - 30, st.end + rng.bounded(1, 20) * 60);
        }
        t.play.stretches.push_back(st);
    }
    h.startTime = civilSecondsText(opened);

    // Between 5 and 20 lines per record.
    const int lines = rng.bounded(5, 21);
    for (int l = 0; l < lines; ++l) {
        PlayLine line;
        // A provisional id; insertTable replaces it with the database's TCD_ID, while benchEngine
        // keeps this one.
        line.id = qint64(n) * 100 + l;
        // The first line is booked at opening, every other one anywhere from opening up to now
        // inclusive.
        line.bookedAt = l == 0 ? opened : opened + rng.bounded(0, int(now - opened) + 1);
        line.state = 1;
        if (l == 0) {
            line.item = baseItemOf(h.tableClass);
            line.feeType = 2;
        } else if (rng.bounded(5) > 0) {
            line.item = kGoods[rng.bounded(kGoods.size())];
            line.feeType = 1;
            line.count = rng.bounded(1, 5);
        } else {
            const QStringList &timed = rng.bounded(2) ? kServices : kRentals;
            line.item = timed[rng.bounded(timed.size())];
            line.feeType = 2;
        }
        t.play.lines.push_back(line);
    }
    return t;
}

void insertTariff(Db &db, const GeneratedTariff &t)
{
    // Fee type 1 for the goods class and 2 otherwise, matching the fee types makeTable gives its
    // lines.
    for (const TariffItem &i : t.items)
        db.execute(
            QStringLiteral(
                "INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                "CM_MinStart, CM_FeeType, Fee_unit) VALUES (:v1, :v2, '次', :v3, :v4, 0, :v5, :v6)"),
            {i.className, i.name, i.countUnit, i.fee, i.className == kGoodsFeeClass ? 1 : 2, i.feeUnit});
    // graceMinutes is written to BCFee and freeMinutes to MaxMinutes; the loader must read these
    // columns back into the same fields for the mismatch check to hold.
    for (const FeeModeRow &m : t.modes)
        db.execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name, MinPay, "
                                  "AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, 0, :v8)"),
                   {m.plan, m.item, m.memberClass, m.mode.minPay, m.mode.autoChangeMinutes,
                    m.mode.graceMinutes, m.mode.freeMinutes, m.mode.feeUnit});
    // The insert names no columns, so the values must follow the table's column order: eight
    // leading values (the fifth tells whether the row is for the goods class), the eight rates,
    // package minutes and price, then a literal 0, which is why rates must hold exactly eight
    // entries.
    for (const PlanWindowRow &w : t.windows) {
        QVariantList p{w.plan,       w.tableClass, w.item,   w.memberClass, w.item == kGoodsFeeClass,
                       w.isDiscount, w.startTime,  w.endTime};
        for (double r : w.rates)
            p << r;
        p << w.packageMinutes << w.packagePrice;
        db.execute(
            QStringLiteral("INSERT INTO DisCountStyle VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, "
                           ":v10, :v11, :v12, :v13, :v14, :v15, :v16, :v17, :v18, 0)"),
            p);
    }
    for (const QString &h : t.holidays)
        db.execute(QStringLiteral("INSERT INTO Holiday VALUES (:v1, '', '')"), {h});
}

// Takes the table non-const because each line id is overwritten with the TCD_ID returned by the
// insert, so the generated record carries the ids the board will load.
void insertTable(Db &db, GeneratedTable &t, int n)
{
    const PlayRecordHeader &h = t.header;
    db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_CurrentState) "
                              "VALUES (:v1, :v2, :v3, :v4, 1)"),
               {QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), h.table, h.tableClass, n});
    // P_State 0 marks the record open, the condition rawRead and the board select by.
    db.execute(
        QStringLiteral(
            "INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, M_Class, P_Oprationer, "
            "P_TCName, P_DisCountType, P_State) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, 0)"),
        {h.playId, h.table, h.startTime, h.memberCard, h.memberClass, h.openedBy, h.tableClass, h.plan});
    // A running stretch stores the text "0" as its end instead of a time.
    for (const PlayStretch &s : t.play.stretches)
        db.execute(
            QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime, P_EndTime, P_Memo) "
                           "VALUES (:v1, :v2, :v3, '0')"),
            {h.playId, civilSecondsText(s.start), s.running ? QStringLiteral("0") : civilSecondsText(s.end)});
    for (PlayLine &l : t.play.lines)
        l.id = db.insertReturningId(
            QStringLiteral(
                "INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                "P_ConsumerTime, P_Fee, p_state, P_ISBaseFee) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, 0, "
                ":v7, :v8)"),
            {h.playId, h.table, l.item, l.count, l.feeType, civilSecondsText(l.bookedAt), l.state,
             l.item.endsWith(QStringLiteral("台费"))},
            QStringLiteral("TCD_ID"));
}

// Reads the rows the board needs, value by value, with nothing else: the yardstick.
int rawRead(Db &db)
{
    // Subquery for the open records' ids, spliced into the three later statements.
    const QString open = QStringLiteral("SELECT P_ID FROM PlayRecord WHERE P_State = 0");
    int values = 0;
    const QString statements[] = {
        QStringLiteral(
            "SELECT P_ID, T_Name, P_TCName, P_DisCountType, M_Class, M_ID, P_Oprationer, P_StartTime, "
            "P_State FROM PlayRecord WHERE P_State = 0"),
        QStringLiteral("SELECT P_ID, P_StartTime, P_EndTime FROM TimeRecord WHERE P_ID IN (%1)").arg(open),
        QStringLiteral(
            "SELECT TCD_ID, P_ID, CM_Name, P_FeeType, P_Count, P_ConsumerTime, p_state, p_EndTime, "
            "P_ssFee FROM TableConsumerDetail WHERE P_ID IN (%1)")
            .arg(open),
        QStringLiteral(
            "SELECT p_parentid, CM_Name, P_ssFee FROM TableConsumerDetail WHERE p_parentid IN (%1)")
            .arg(open)};
    for (const QString &sql : statements) {
        Query q = db.exec(sql);
        // Columns are counted once per statement; each valid value adds one, and the total read is
        // returned (the timed steps discard it).
        const int columns = q.raw().record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                values += q.value(c).isValid() ? 1 : 0;
    }
    return values;
}

// CPU time of this thread: the other programs sharing the machine do not count in it.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds folded into milliseconds: 1 s and 500000 ns give 1000.5.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs = 0; // median wall-clock time
    double cpuMs = 0;  // median CPU time of this thread (a database server's is not in it)
};

// Runs every measured step once per round, round after round, so that a slower or faster
// moment of the machine falls on all of them alike; the median of each step is kept.
std::vector<Timing> medians(int rounds, const std::vector<std::function<void()>> &steps)
{
    // One sample list per step for wall time and one for CPU time.
    std::vector<std::vector<double>> wall(steps.size()), cpu(steps.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < steps.size(); ++s) {
            QElapsedTimer t;
            const double c0 = threadCpuMs();
            t.start();
            steps[s]();
            wall[s].push_back(double(t.nsecsElapsed()) / 1e6);
            cpu[s].push_back(threadCpuMs() - c0);
        }
    }
    std::vector<Timing> out;
    for (size_t s = 0; s < steps.size(); ++s) {
        std::sort(wall[s].begin(), wall[s].end());
        std::sort(cpu[s].begin(), cpu[s].end());
        // After sorting, the median is element size/2: with 30 rounds that is the 16th smallest,
        // the upper of the two middle values; main clamps iterations to at least 1 so each list
        // has a sample.
        out.push_back({wall[s][wall[s].size() / 2], cpu[s][cpu[s].size() / 2]});
    }
    return out;
}

QString shown(const Timing &t)
{
    // Width 6, two decimals, so the columns line up for times under 1000 ms.
    return QStringLiteral("%1 ms wall, %2 ms CPU").arg(t.wallMs, 6, 'f', 2).arg(t.cpuMs, 6, 'f', 2);
}

QTextStream &out()
{
    // One stream shared by every report; each report block flushes it itself.
    static QTextStream s(stdout);
    return s;
}

bool benchBoard(const QString &engineName, Db &db, int tables, int iterations, quint32 seed)
{
    // Generated afresh each call, with the same seed from main, so each engine is given an
    // identical tariff and hall.
    const GeneratedTariff tariffRows = makeTariff();
    const qint64 now = *civilSeconds(QStringLiteral("2026-06-06 21:30:00"));
    QRandomGenerator rng(seed);
    std::vector<GeneratedTable> hall;
    {
        // Schema, tariff and the whole hall go in one transaction; each table is generated and
        // then inserted before the next draws.
        Transaction tx(db);
        createSchema(db);
        insertTariff(db, tariffRows);
        for (int n = 1; n <= tables; ++n) {
            hall.push_back(makeTable(rng, n, now));
            insertTable(db, hall.back(), n);
        }
        tx.commit();
    }
    // Refreshes PostgreSQL's planner statistics on the freshly filled tables before anything is
    // timed.
    if (db.dialect() == Dialect::Postgres)
        db.exec(QStringLiteral("ANALYZE"));

    int lines = 0, stretches = 0;
    for (const GeneratedTable &t : hall) {
        lines += int(t.play.lines.size());
        stretches += int(t.play.stretches.size());
    }
    int tariffStatements = 0;
    // tariffStatements receives the loader's statement count, added later to report the cost of
    // pricing with a reread tariff.
    std::shared_ptr<const Tariff> tariff = loadTariff(db, &tariffStatements);

    // The first refresh stores every line fee; later ones a minute apart store the timed ones
    // that moved on.
    const BoardPricing first = priceOpenPlayRecords(db, *tariff, 2, now, true);
    // Failures are counted from the first refresh only.
    int failed = 0;
    for (const PlayRecordFees &r : first.records)
        failed += r.ok ? 0 : 1;

    BoardPricing priced;
    BoardPricing refreshed;
    // Advanced 60 seconds per round by the last step, so each of its refreshes prices a later
    // minute: 30 rounds end 30 minutes after now.
    qint64 minute = now;
    // Steps: raw read, load only, price without storing, price after rereading the tariff, refresh
    // a minute later with storing; priced and refreshed keep the last round's result.
    const std::vector<Timing> t =
        medians(iterations, {[&] { rawRead(db); }, [&] { loadOpenPlayRecords(db); },
                             [&] { priced = priceOpenPlayRecords(db, *tariff, 2, now, false); },
                             [&] {
                                 // The tariff is reread every round to time its load together with
                                 // the pricing; the result is dropped.
                                 auto fresh = loadTariff(db);
                                 priceOpenPlayRecords(db, *fresh, 2, now, false);
                             },
                             [&] {
                                 minute += 60;
                                 refreshed = priceOpenPlayRecords(db, *tariff, 2, minute, true);
                             }});
    const Timing &raw = t[0], &loadOnly = t[1], &priceOnly = t[2], &withTariff = t[3], &refresh = t[4];

    // The board must agree with the engine priced straight from the generated records.
    int mismatches = 0;
    // Compares by position: board record i against hall table i and class c against class c, with
    // exact equality of the totals.
    for (size_t i = 0; i < hall.size(); ++i) {
        PriceRequest r;
        r.plan = hall[i].header.plan;
        r.tableClass = hall[i].header.tableClass;
        r.memberClass = hall[i].header.memberClass;
        // The same fixed now as the third step, not the advanced minute.
        r.now = now;
        const auto direct = pricePlayRecord(*tariff, hall[i].play, r);
        for (size_t c = 0; c < direct.size(); ++c)
            mismatches += direct[c].total == priced.records[i].classes[c].total ? 0 : 1;
    }

    out() << "\n"
          << engineName << ": " << tables << " running tables, " << lines << " lines, " << stretches
          << " stretches; median of " << iterations << " runs\n";
    out() << QStringLiteral("  raw read of the same rows        %1 (4 statements)\n").arg(shown(raw));
    out() << QStringLiteral("  records loaded, not priced       %1\n").arg(shown(loadOnly));
    // Ratios are priced over raw: 3.00 ms against 1.50 ms prints 2.00x.
    out() << QStringLiteral("  board priced, tariff kept        %1 (%2 statements); %3x / %4x the raw read\n")
                 .arg(shown(priceOnly))
                 .arg(priced.statements)
                 .arg(priceOnly.wallMs / raw.wallMs, 0, 'f', 2)
                 .arg(priceOnly.cpuMs / raw.cpuMs, 0, 'f', 2);
    out() << QStringLiteral("  board priced, tariff read again  %1 (%2 statements)\n")
                 .arg(shown(withTariff))
                 .arg(priced.statements + tariffStatements);
    out() << QStringLiteral("  refresh a minute later, stored   %1 (%2 statements, %3 line fees written)\n")
                 .arg(shown(refresh))
                 .arg(refreshed.statements)
                 .arg(refreshed.linesStored);
    out() << QStringLiteral("  first refresh stored %1 line fees; records failed %2; engine mismatches %3\n")
                 .arg(first.linesStored)
                 .arg(failed)
                 .arg(mismatches);
    out().flush();
    // Succeeds only when no record failed to price and no class total differed from the engine's.
    return failed == 0 && mismatches == 0;
}

void benchEngine(int records, quint32 seed)
{
    const GeneratedTariff rows = makeTariff();
    // Built straight from the generated rows without a database; finish is called once after every
    // add.
    Tariff tariff;
    for (const TariffItem &i : rows.items)
        tariff.addItem(i);
    for (const FeeModeRow &m : rows.modes)
        tariff.addFeeMode(m.plan, m.item, m.memberClass, m.mode);
    for (const PlanWindowRow &w : rows.windows)
        tariff.addWindow(w);
    for (const QString &h : rows.holidays)
        tariff.addHoliday(h);
    tariff.finish();

    const qint64 now = *civilSeconds(QStringLiteral("2026-06-06 21:30:00"));
    QRandomGenerator rng(seed);
    std::vector<GeneratedTable> generated;
    generated.reserve(size_t(records));
    for (int n = 0; n < records; ++n)
        generated.push_back(makeTable(rng, n % 60 + 1, now - rng.bounded(0, 86400 * 3)));

    // Sums every class total so the printed result depends on each pricing call.
    double checksum = 0;
    QElapsedTimer timer;
    const double cpu0 = threadCpuMs();
    timer.start();
    for (const GeneratedTable &t : generated) {
        PriceRequest r;
        r.plan = t.header.plan;
        r.tableClass = t.header.tableClass;
        r.memberClass = t.header.memberClass;
        r.now = now;
        for (const ClassFee &c : pricePlayRecord(tariff, t.play, r))
            checksum += c.total;
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = (threadCpuMs() - cpu0) / 1e3;
    // Records per second divide by CPU seconds: 100000 records in 2.5 s of CPU print 40000.
    out() << QStringLiteral("\nengine alone: %1 play records (four classes each): %2 ms wall, %3 ms CPU; "
                            "%4 records/s of CPU time on one core (checksum %5)\n")
                 .arg(records)
                 .arg(wall * 1000, 0, 'f', 1)
                 .arg(cpu * 1000, 0, 'f', 1)
                 .arg(qint64(records / cpu))
                 .arg(checksum, 0, 'f', 2);
    out().flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks the board refresh and the fee engine."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("tables"), QStringLiteral("Running tables on the board."),
                      QStringLiteral("N"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("records"), QStringLiteral("Play records for the engine alone."),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("iterations"), QStringLiteral("Board runs to take the median of."),
                      QStringLiteral("N"), QStringLiteral("30")});
    parser.process(app);
    // Missing or non-numeric values read as 0 and are raised to 1.
    const int tables = std::max(1, parser.value(QStringLiteral("tables")).toInt());
    const int records = std::max(1, parser.value(QStringLiteral("records")).toInt());
    const int iterations = std::max(1, parser.value(QStringLiteral("iterations")).toInt());
    // Fixed so repeated runs and both engines see the same generated data.
    const quint32 seed = 20260606;
    bool ok = true;

    try {
        // db is declared after dir, so the connection is destroyed before QTemporaryDir removes
        // the directory.
        QTemporaryDir dir;
        DbConfig sqlite;
        sqlite.dialect = Dialect::Sqlite;
        sqlite.sqlitePath = dir.filePath(QStringLiteral("bench.db"));
        auto db = Db::open(sqlite);
        // The trailing && ok keeps an earlier failure from being overwritten.
        ok = benchBoard(QStringLiteral("SQLite"), *db, tables, iterations, seed) && ok;
    } catch (const DbError &e) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(e.message()));
        ok = false;
    }

    if (!qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST")) {
        DbConfig pg;
        pg.dialect = Dialect::Postgres;
        pg.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
        pg.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT");
        // An unset or unparsable port reads as 0 and falls back to PostgreSQL's default.
        if (pg.port == 0)
            pg.port = 5432;
        pg.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
        pg.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
        pg.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
        // A fresh schema per run keeps runs apart; Id128 is 32 hex digits without braces or
        // dashes, so the name stays a plain identifier.
        const QString schema = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            {
                auto admin = Db::open(pg);
                admin->exec(QStringLiteral("CREATE SCHEMA ") + schema);
            }
            DbConfig inSchema = pg;
            inSchema.schema = schema;
            {
                auto db = Db::open(inSchema);
                ok = benchBoard(QStringLiteral("PostgreSQL"), *db, tables, iterations, seed) && ok;
            }
        } catch (const DbError &e) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.message()));
            ok = false;
        }
        // Dropped in its own try after success or failure alike, with errors ignored so cleanup
        // never changes the exit code.
        try {
            auto admin = Db::open(pg);
            admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema + QStringLiteral(" CASCADE"));
        } catch (const DbError &) {
        }
    }

    // The engine benchmark runs regardless of the board results; only the board checks decide the
    // exit code.
    benchEngine(records, seed);
    return ok ? 0 : 1;
}
