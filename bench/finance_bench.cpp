// The finance summary benchmark: a busy hall's year (60 tables, N checked-out bills with their
// lines, take-away sales and card recharges) summarised as the finance window does it, against
// one aggregate statement over the same bill lines, on SQLite and, when LANVIRA_TEST_PG_HOST
// is set, on PostgreSQL. Prints the times and the number of statements the summary sent.
#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "reports/finance.h"
#include "setup/installer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>

using namespace lanvira;

namespace {

const QDate kFirstDay(2025, 1, 1);

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Multi-row inserts: a year is written in a few thousand statements, not a few hundred thousand.
class BulkInsert {
public:
    BulkInsert(Db &db, QString table, QStringList columns) : db_(db), table_(std::move(table)), columns_(std::move(columns)) {}
    ~BulkInsert() { flush(); }
    void add(const QVariantList &row)
    {
        pending_ << row;
        if (pending_.size() * columns_.size() >= 3000)
            flush();
    }
    void flush()
    {
        if (pending_.isEmpty())
            return;
        QStringList tuples;
        QVariantList params;
        for (const QVariantList &row : pending_) {
            QStringList marks;
            for (const QVariant &v : row) {
                params << v;
                marks << QStringLiteral(":v%1").arg(params.size());
            }
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        db_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                        .arg(table_, columns_.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
                    params);
        pending_.clear();
    }

private:
    Db &db_;
    QString table_;
    QStringList columns_;
    QList<QVariantList> pending_;
};

QStringList column0(Db &db, const QString &sql)
{
    QStringList outList;
    Query q = db.exec(sql);
    while (q.next())
        outList << q.text(0);
    return outList;
}

void fillYear(Db &db, int bills)
{
    FixedClock clock(QDateTime(kFirstDay, QTime(9, 0)));
    QRandomGenerator rnd(24);
    Transaction tx(db);
    initialiseDatabase(db, InitOptions{QStringLiteral("bench"), true}, clock);
    const QStringList tableClasses = column0(db, QStringLiteral("SELECT TC_Name FROM TableClass ORDER BY TC_Name"));
    QStringList memberClasses = column0(db, QStringLiteral("SELECT MC_MemberClass FROM MemberClass ORDER BY 1"));
    if (memberClasses.isEmpty()) {
        memberClasses << QStringLiteral("金卡") << QStringLiteral("银卡");
        for (const QString &c : memberClasses)
            db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES (:v1)"), {c});
    }
    QStringList goods = column0(db, QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_ClassName = '消费类商品'"));
    const QStringList cashiers{QStringLiteral("收银甲"), QStringLiteral("收银乙"), QStringLiteral("收银丙")};
    const QStringList waiters{QStringLiteral("服务甲"), QStringLiteral("服务乙"), QStringLiteral("服务丙"),
                              QStringLiteral("服务丁")};
    {
        BulkInsert users(db, QStringLiteral("SysUser"), {QStringLiteral("SU_ID"), QStringLiteral("SU_Name"),
                                                         QStringLiteral("SR_NAME"), QStringLiteral("su_ty")});
        int id = 900;
        for (const QString &c : cashiers)
            users.add({QString::number(++id), c, QStringLiteral("收银员"), 0});
        for (const QString &w : waiters)
            users.add({QString::number(++id), w, QStringLiteral("服务员"), 0});
    }
    const int members = 2000;
    {
        BulkInsert m(db, QStringLiteral("Member"), {QStringLiteral("M_id"), QStringLiteral("MC_MemberClass"),
                                                    QStringLiteral("M_RecordDate"), QStringLiteral("M_Recorder")});
        for (int i = 0; i < members; ++i)
            m.add({QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), memberClasses.at(i % memberClasses.size()),
                   dateTimeText(QDateTime(kFirstDay.addDays(i % 365), QTime(12, 0))), cashiers.at(i % 3)});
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
        const QDate day = kFirstDay.addDays(i * 365 / bills);
        const QDateTime start(day, QTime(10 + i % 12, (i * 7) % 60));
        const QDateTime end = start.addSecs(3600 + (i % 5) * 900);
        const QString id = QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString table = QStringLiteral("%1号台").arg(1 + i % 60);
        const QString tableClass = tableClasses.at(i % tableClasses.size());
        const bool member = i % 3 == 0;
        const double base = 30 + (i % 7) * 5;
        const double goodsFee = (i % 4) * 6;
        const double services = i % 10 == 0 ? 50 : 0;
        const double total = base + goodsFee + services;
        const double card = member ? total : 0;
        const QString discount = i % 97 == 0 ? QStringLiteral("免单结账") : QString();
        plays.add({id, table, tableClass, member ? QStringLiteral("C%1").arg(i % members, 5, 10, QLatin1Char('0')) : QString(),
                   member ? memberClasses.at(i % memberClasses.size()) : QString(), 1, dateTimeText(start),
                   dateTimeText(end), dateTimeText(end), cashiers.at(i % 3), base, goodsFee, services, 0.0, total, total,
                   discount.isEmpty() ? card : 0.0, discount.isEmpty() ? total - card : 0.0, QStringLiteral("0"), discount});
        lines.add({id, table, tableClass + QStringLiteral("台费"), 1, dateTimeText(start), base, -1, 2, QString(), 0.0});
        if (goodsFee > 0)
            lines.add({id, table, goods.at(i % goods.size()), i % 4, dateTimeText(start.addSecs(600)), goodsFee, 0, 2,
                       waiters.at(i % 4), 0.5});
        if (services > 0)
            lines.add({id, table, QStringLiteral("陪练"), 1, dateTimeText(start.addSecs(900)), services, 0, 2,
                       waiters.at(i % 4), 5.0});
    }
    plays.flush();
    lines.flush();
    {
        BulkInsert t(db, QStringLiteral("OutSaleRecord"),
                     {QStringLiteral("OS_ID"), QStringLiteral("CM_Name"), QStringLiteral("OS_SaleCount"),
                      QStringLiteral("OS_SalePrice"), QStringLiteral("OS_Fee"), QStringLiteral("OS_Time"),
                      QStringLiteral("OS_OP"), QStringLiteral("os_sfr"), QStringLiteral("OS_State"),
                      QStringLiteral("OS_MID"), QStringLiteral("OS_TCR"), QStringLiteral("OS_TCE")});
        for (int i = 0; i < bills / 5; ++i) {
            const QDateTime at(kFirstDay.addDays(i * 365 / (bills / 5)), QTime(14, i % 60));
            t.add({QStringLiteral("W%1").arg(i), goods.at(i % goods.size()), 2, 5.0, 10.0, dateTimeText(at),
                   cashiers.at(i % 3), cashiers.at((i + 1) % 3), 1,
                   i % 4 == 0 ? QStringLiteral("C%1").arg(i % members, 5, 10, QLatin1Char('0')) : QString(),
                   waiters.at(i % 4), 0.5});
        }
    }
    {
        BulkInsert r(db, QStringLiteral("ResultRecord"),
                     {QStringLiteral("Card_id"), QStringLiteral("R_InputMoney"), QStringLiteral("R_SendMoney"),
                      QStringLiteral("R_GiveCent"), QStringLiteral("R_OP"), QStringLiteral("R_date"),
                      QStringLiteral("R_time")});
        for (int i = 0; i < bills / 20; ++i)
            r.add({QStringLiteral("C%1").arg(i % members, 5, 10, QLatin1Char('0')), i % 50 == 0 ? -20.0 : 200.0,
                   i % 3 == 0 ? 20.0 : 0.0, 100.0, cashiers.at(i % 3), dateText(kFirstDay.addDays(i * 365 / (bills / 20))),
                   QStringLiteral("16:00:00")});
    }
    tx.commit();
}

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

bool bench(const QString &engine, Db &db, int bills, int runs)
{
    if (!db.tableExists(QStringLiteral("PlayRecord"))) {
        QElapsedTimer fill;
        fill.start();
        fillYear(db, bills);
        out() << engine << ": a year of " << bills << " bills written in " << fill.elapsed() << " ms\n";
    }
    const FinancePeriod year{QDateTime(kFirstDay, QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), {}};

    // One aggregate statement over the same rows: the year's settled lines with their bills.
    double lineSum = 0;
    const double aggregate = bestOf(runs, [&] {
        lineSum = db.scalar(QStringLiteral("SELECT SUM(d.P_ssFee) FROM TableConsumerDetail d JOIN PlayRecord p ON "
                                           "p.P_ID = d.P_ID WHERE d.p_state = 2 AND p.P_CashTime >= :v1 AND "
                                           "p.P_CashTime <= :v2"),
                            {dateTimeText(year.start), dateTimeText(year.end)})
                      .toDouble();
    });
    std::optional<FinanceSummary> summary;
    quint64 statements = 0;
    const double whole = bestOf(runs, [&] {
        const quint64 before = db.statementCount();
        summary = computeFinanceSummary(db, year, QStringLiteral("bench"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        statements = db.statementCount() - before;
    });
    const FinancePeriod oneCashier{year.start, year.end, QStringLiteral("收银甲")};
    const double filtered = bestOf(runs, [&] {
        computeFinanceSummary(db, oneCashier, QStringLiteral("bench"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    });
    const double rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TableConsumerDetail")).toDouble();
    out() << engine << ": one aggregate over " << rows << " lines " << QString::number(aggregate, 'f', 1)
          << " ms; finance summary " << QString::number(whole, 'f', 1) << " ms (" << statements << " statements, "
          << QString::number(whole / aggregate, 'f', 2) << "x); one cashier " << QString::number(filtered, 'f', 1)
          << " ms\n";
    const double consumption = summary->figures.totalConsumption();
    out() << engine << ": total consumption " << QString::number(consumption, 'f', 2) << ", settled line sum "
          << QString::number(lineSum, 'f', 2) << "\n";
    out().flush();
    return summary.has_value();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("bills"), QStringLiteral("Bills in the year (default 100000)."), QStringLiteral("N"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs; the best counts (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("sqlite"),
                      QStringLiteral("Keep the SQLite year in this file (filled when it does not exist yet)."),
                      QStringLiteral("FILE")});
    parser.process(app);
    const int bills = std::max(100, parser.value(QStringLiteral("bills")).toInt());
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    bool ok = true;
    try {
        QTemporaryDir dir;
        DbConfig sqlite;
        sqlite.sqlitePath = parser.isSet(QStringLiteral("sqlite")) ? parser.value(QStringLiteral("sqlite"))
                                                                   : dir.filePath(QStringLiteral("finance.db"));
        auto db = Db::open(sqlite);
        ok = bench(QStringLiteral("SQLite"), *db, bills, runs) && ok;
    } catch (const DbError &e) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(e.message()));
        ok = false;
    }
    if (!qEnvironmentVariableIsEmpty("LANVIRA_TEST_PG_HOST")) {
        DbConfig pg;
        pg.dialect = Dialect::Postgres;
        pg.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
        pg.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT");
        if (pg.port == 0)
            pg.port = 5432;
        pg.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
        pg.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
        pg.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
        const QString schema = QStringLiteral("financebench_") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            {
                auto admin = Db::open(pg);
                admin->exec(QStringLiteral("CREATE SCHEMA ") + schema);
            }
            DbConfig inSchema = pg;
            inSchema.schema = schema;
            {
                auto db = Db::open(inSchema);
                ok = bench(QStringLiteral("PostgreSQL"), *db, bills, runs) && ok;
            }
            auto admin = Db::open(pg);
            admin->exec(QStringLiteral("DROP SCHEMA ") + schema + QStringLiteral(" CASCADE"));
        } catch (const DbError &e) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.message()));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
