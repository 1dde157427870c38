// One evening at the demo hall, driven only through lanvira-admin on a fresh data folder (on
// the embedded database and on a PostgreSQL server): a card recharged with a gift, two tables
// opened, goods ordered one by one and in a batch, a supervised return, a change of table, a
// merged bill, a cash and a card checkout, take-away sales by cash and by card, a take-away
// return, a points exchange, a shift handover and the finance summary of the day. Every money
// figure is worked out by hand below from the demo hall's tariff and goods prices, and the
// programs' figures are checked against those sums and against each other.
#include "common/password.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"
#include "testdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace lanvira;

namespace {

struct Run {
    int exitCode = -1;
    QJsonDocument json;
    QString err;
    QJsonObject object() const { return json.object(); }
    double number(const char *key) const { return json.object().value(QLatin1String(key)).toDouble(); }
};

double numberAt(const QJsonObject &o, const char *key)
{
    return o.value(QString::fromUtf8(key)).toDouble();
}

QStringList args(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "--at" on the evening's day.
QStringList at(const char *time)
{
    return {QStringLiteral("--at"), QStringLiteral("2026-12-16 ") + QString::fromLatin1(time)};
}

// The value of a node of the finance tree, found by its labels from the top.
double treeValue(const QJsonArray &tree, const QStringList &path)
{
    QJsonArray level = tree;
    QJsonObject node;
    for (const QString &label : path) {
        bool found = false;
        for (const QJsonValue &v : level) {
            if (v.toObject().value(QStringLiteral("label")).toString() == label) {
                node = v.toObject();
                found = true;
                break;
            }
        }
        if (!found)
            return -1;
        level = node.value(QStringLiteral("children")).toArray();
    }
    return node.value(QStringLiteral("value")).toDouble(-1);
}

// A report's rows by the value of one column, each row as column name -> value.
QHash<QString, QJsonObject> rowsBy(const QJsonObject &report, const QString &keyColumn)
{
    const QJsonArray columns = report.value(QStringLiteral("columns")).toArray();
    QHash<QString, QJsonObject> out;
    for (const QJsonValue &row : report.value(QStringLiteral("rows")).toArray()) {
        QJsonObject named;
        const QJsonArray cells = row.toArray();
        for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i)
            named.insert(columns.at(i).toString(), cells.at(i));
        out.insert(named.value(keyColumn).toString(), named);
    }
    return out;
}

DbConfig serverFromEnvironment()
{
    DbConfig c;
    c.dialect = Dialect::Postgres;
    c.host = qEnvironmentVariable("LANVIRA_TEST_PG_HOST");
    c.port = qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT") ? qEnvironmentVariableIntValue("LANVIRA_TEST_PG_PORT")
                                                                 : 5432;
    c.database = qEnvironmentVariable("LANVIRA_TEST_PG_DB", QStringLiteral("lanvira_test"));
    c.user = qEnvironmentVariable("LANVIRA_TEST_PG_USER", QStringLiteral("postgres"));
    c.password = qEnvironmentVariable("LANVIRA_TEST_PG_PASSWORD");
    return c;
}

// The bar's stock of one good from `lanvira-admin stock`.
double barStock(const QJsonDocument &stock, const QString &goods)
{
    for (const QJsonValue &v : stock.array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("goods")).toString() == goods)
            return o.value(QStringLiteral("bars")).toObject().value(QStringLiteral("吧台")).toDouble(-1);
    }
    return -1;
}

double warehouseStock(const QJsonDocument &stock, const QString &goods)
{
    for (const QJsonValue &v : stock.array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("goods")).toString() == goods)
            return o.value(QStringLiteral("warehouse")).toDouble(-1);
    }
    return -1;
}

} // namespace

class TestEvening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { test::addDialectRows(); }
    void init();
    void cleanup();
    void oneEvening();

private:
    Run admin(const QStringList &arguments, const QByteArray &input = QByteArray()) const;
    std::unique_ptr<QTemporaryDir> home_;
    QString serverDatabase_;
};

Run TestEvening::admin(const QStringList &arguments, const QByteArray &input) const
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), QStringList(arguments) << QStringLiteral("--home") << home_->path());
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestEvening::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    if (test::currentDialect() == Dialect::Postgres) {
        // A database of its own, as an installation on a shared server has.
        const DbConfig server = serverFromEnvironment();
        serverDatabase_ = QStringLiteral("lv_evening_") + QUuid::createUuid().toString(QUuid::Id128);
        Db::open(server)->exec(QStringLiteral("CREATE DATABASE ") + serverDatabase_);
        QStringList dbconfig{QStringLiteral("dbconfig"), QStringLiteral("--server"),
                             QStringLiteral("%1:%2").arg(server.host).arg(server.port), QStringLiteral("--database"),
                             serverDatabase_, QStringLiteral("--user"), server.user};
        if (!server.password.isEmpty())
            dbconfig << QStringLiteral("--password") << QStringLiteral("-");
        const Run config = admin(dbconfig, server.password.toUtf8() + '\n');
        QVERIFY2(config.exitCode == 0, qPrintable(config.err));
    }
    const Run init = admin(args("init --demo --admin-password -"), "pw\n");
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    const Run check = admin(args("check"));
    QCOMPARE(check.object().value(QStringLiteral("database")).toObject().value(QStringLiteral("engine")).toString(),
             test::currentDialect() == Dialect::Postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
}

void TestEvening::cleanup()
{
    home_.reset();
    if (!serverDatabase_.isEmpty()) {
        Db::open(serverFromEnvironment())->exec(QStringLiteral("DROP DATABASE ") + serverDatabase_);
        serverDatabase_.clear();
    }
}

// The evening, Wednesday 2026-12-16; every stretch of play lies in the evening window
// 18:00-24:00 of the demo tariff: 斯诺克 70/h, 中式八球 35/h, and 金卡会员 pays 80 % of table
// time (中式八球 28/h) and 90 % of goods at a table. Table prices: 可乐 5, 啤酒 10, 瓜子 10,
// 绿茶 5; take-away prices: 可乐 5, 花生 10, 啤酒 8; 矿泉水 costs 30 points. 金卡会员 earns
// 10 points per 100 recharged and 1 point per yuan paid by card at a table (half to even).
//
// 18:30 card 90000001 recharged 300 with a gift of 50      balance 350, points 30
// 19:00 1号台 opened (no card), 5号台 opened with the card
// 19:10 1号台 可乐 ×2 (order)                                2 × 5  = 10
// 19:20 1号台 啤酒 ×3 (batch-order); 19:30 one returned      2 × 10 = 20
// 20:00 1号台 -> 2号台 (same class); 6号台 opened (no card)
// 20:05 6号台 瓜子 ×1; 20:10 5号台 绿茶 ×1; 20:30 6号台 merged into 5号台
// 21:00 2号台 cash: 19:00-21:00 2 h × 70 = 140 + goods 30    = 170 (200 given, 30 change)
// 21:30 5号台 by card, the whole bill at the card's class:
//       own    19:00-21:30 2.5 h × 28 = 70, 绿茶 5 × 0.9 = 4.5
//       merged 20:00-20:30 0.5 h × 28 = 14, 瓜子 10 × 0.9 = 9  -> 23
//       base 84, goods 13.5, due 97.5, all by card:           balance 252.5, points 30 + 98 = 128
// 21:40 take-away cash 可乐 ×2 × 5 + 花生 ×1 × 10              = 20
// 21:45 take-away by card 啤酒 ×3 × 8                        = 24, balance 228.5
// 21:50 矿泉水 ×1 for 30 points                               points 98
// 22:00 one 啤酒 of the card take-away returned, refund 8     balance 236.5, receipt 16
// 22:30 Admin hands over to 小周
//
// Bar stock (24 each at the start): 可乐 24-2-2 = 20, 啤酒 24-3+1-3+1 = 20, 瓜子, 绿茶, 花生,
// 矿泉水 23, 香烟 24; the warehouse keeps 100 of each.
// Finance of the day: table cash 170, table card 97.5, take-away cash 20, card 24-8 = 16,
// take-away 36, recharges 300 (gift 50, 30 points), cash received 170+20+300 = 490,
// base 140+84 = 224, goods at tables 30+13.5 = 43.5, consumption 224+43.5+36 = 303.5,
// three settled play records (the two bills and the merged record closed with the second),
// one change of table. The handover: cash checkouts 170, recharges 300, cash take-away 20,
// cash due 490.
void TestEvening::oneEvening()
{
    const QString card = QStringLiteral("90000001");
    Run r = admin(args("member add --card 90000001 --name 王五 --class 金卡会员 --telephone 13900000003 "
                       "--password 1357"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("balance"), 0.0);
    r = admin(args("recharge --card 90000001 --amount 300 --gift 50") + at("18:30:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("balance"), 350.0);
    QCOMPARE(r.number("points"), 30.0);

    // Two tables.
    r = admin(args("open --table 1号台") + at("19:00:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString cashPlay = r.object().value(QStringLiteral("id")).toString();
    r = admin(args("open --table 5号台 --card 90000001") + at("19:00:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.object().value(QStringLiteral("memberClass")).toString(), QStringLiteral("金卡会员"));

    // Goods at 1号台: one at a time, then a batch, and one of the batch returned.
    r = admin(args("order --table 1号台 --goods 可乐 --count 2") + at("19:10:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("batch-order --table 1号台 --goods 啤酒 --count 3") + at("19:20:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString beerLine = QString::number(r.object().value(QStringLiteral("line")).toInt());
    const Run unauthorised = admin(QStringList{QStringLiteral("return"), QStringLiteral("--line"), beerLine,
                                               QStringLiteral("--count"), QStringLiteral("1"),
                                               QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                                               QStringLiteral("--authoriser-password"), QStringLiteral("wrong")} +
                                   at("19:30:00"));
    QCOMPARE(unauthorised.exitCode, 1);
    r = admin(QStringList{QStringLiteral("return"), QStringLiteral("--line"), beerLine, QStringLiteral("--count"),
                          QStringLiteral("1"), QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                          QStringLiteral("--authoriser-password"), QStringLiteral("pw")} +
              at("19:30:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        // The bill's goods: 2 可乐 and 2 啤酒 counted, the returned one in state -1.
        double onBill = 0;
        for (const QJsonValue &v : r.object().value(QStringLiteral("lines")).toArray()) {
            const QJsonObject l = v.toObject();
            if (numberAt(l, "feeType") == 1 && numberAt(l, "state") != -1)
                onBill += numberAt(l, "fee") * numberAt(l, "count");
        }
        QCOMPARE(onBill, 30.0);
    }
    r = admin(args("issue --all") + at("19:40:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The guests of 1号台 move; a third party's table is merged into the card holder's.
    r = admin(args("move --from 1号台 --to 2号台") + at("20:00:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("open --table 6号台") + at("20:00:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("order --table 6号台 --goods 瓜子") + at("20:05:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("order --table 5号台 --goods 绿茶") + at("20:10:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("merge --into 5号台 --table 6号台") + at("20:30:00"));
    QCOMPARE(r.exitCode, 1); // 瓜子 and 绿茶 still wait at the bar
    r = admin(args("issue --all") + at("20:30:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(args("merge --into 5号台 --table 6号台") + at("20:30:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // Cash checkout of the moved table.
    const Run cash = admin(args("checkout --table 2号台 --cash 200") + at("21:00:00"));
    QVERIFY2(cash.exitCode == 0, qPrintable(cash.err));
    QCOMPARE(cash.object().value(QStringLiteral("id")).toString(), cashPlay);
    const QJsonObject cashFees = cash.object().value(QStringLiteral("fees")).toObject();
    QCOMPARE(numberAt(cashFees, "base"), 140.0);
    QCOMPARE(numberAt(cashFees, "goods"), 30.0);
    QCOMPARE(cash.number("amountDue"), 170.0);
    QCOMPARE(cash.number("cash"), 170.0);
    QCOMPARE(cash.number("change"), 30.0);

    // Card checkout of the merged bill.
    const Run byCard = admin(args("checkout --table 5号台 --password 1357") + at("21:30:00"));
    QVERIFY2(byCard.exitCode == 0, qPrintable(byCard.err));
    const QJsonObject cardFees = byCard.object().value(QStringLiteral("fees")).toObject();
    QCOMPARE(byCard.number("mergedTables"), 1.0);
    QCOMPARE(byCard.number("cash"), 0.0);
    QCOMPARE(byCard.number("balanceBefore"), 350.0);
    // The program's own figures agree with each other ...
    QCOMPARE(numberAt(cardFees, "base") + numberAt(cardFees, "goods"), byCard.number("amountDue"));
    QCOMPARE(byCard.number("cardDeduction"), byCard.number("amountDue"));
    QCOMPARE(byCard.number("balanceAfter"), 350.0 - byCard.number("cardDeduction"));
    // ... and with the hand sums.
    QCOMPARE(byCard.number("mergedFees"), 23.0);
    QCOMPARE(numberAt(cardFees, "base"), 84.0);
    QCOMPARE(numberAt(cardFees, "goods"), 13.5);
    QCOMPARE(byCard.number("amountDue"), 97.5);
    QCOMPARE(byCard.number("balanceAfter"), 252.5);
    // The card holder's own table alone: 70 + 4.5.
    QCOMPARE(byCard.number("amountDue") - byCard.number("mergedFees"), 74.5);
    const double cardDeduction = byCard.number("cardDeduction");

    // Take-away: cash, by card, and one of the card's returned.
    r = admin(args("takeaway --goods 可乐:2,花生:1 --cash 50") + at("21:40:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("total"), 20.0);
    QCOMPARE(r.number("change"), 30.0);
    const Run takeAwayCard = admin(args("takeaway --goods 啤酒:3 --card 90000001 --card-password 1357") + at("21:45:00"));
    QVERIFY2(takeAwayCard.exitCode == 0, qPrintable(takeAwayCard.err));
    QCOMPARE(takeAwayCard.number("total"), 24.0);
    QCOMPARE(takeAwayCard.number("balanceBefore"), 350.0 - cardDeduction);
    QCOMPARE(takeAwayCard.number("balanceAfter"), 350.0 - cardDeduction - 24.0);
    const QString receipt = takeAwayCard.object().value(QStringLiteral("receipt")).toString();

    r = admin(args("points --card 90000001 --goods 矿泉水 --card-password 1357") + at("21:50:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject exchange = r.object().value(QStringLiteral("exchange")).toObject();
    QCOMPARE(numberAt(exchange, "pointsSpent"), 30.0);
    QCOMPARE(numberAt(exchange, "pointsAfter"), numberAt(exchange, "pointsBefore") - 30.0);
    QCOMPARE(numberAt(exchange, "pointsBefore"), 128.0);

    r = admin(QStringList{QStringLiteral("takeaway-return"), QStringLiteral("--receipt"), receipt,
                          QStringLiteral("--goods"), QStringLiteral("啤酒"), QStringLiteral("--count"),
                          QStringLiteral("1"), QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                          QStringLiteral("--authoriser-password"), QStringLiteral("pw")} +
              at("22:00:00"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("refund"), 8.0);
    QCOMPARE(r.number("amountLeft"), 16.0);

    // The card after everything.
    r = admin(QStringList{QStringLiteral("member"), QStringLiteral("show"), QStringLiteral("--card"), card});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("balance"), 350.0 - cardDeduction - 24.0 + 8.0);
    QCOMPARE(r.number("points"), numberAt(exchange, "pointsAfter"));
    QCOMPARE(r.number("totalPaid"), cardDeduction + 24.0 - 8.0); // the take-away counts, net of the return
    QCOMPARE(r.number("balance"), 236.5);
    QCOMPARE(r.number("points"), 98.0);

    // Stock of every good.
    r = admin(args("stock"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<std::pair<QString, double>> bar{{QStringLiteral("可乐"), 20}, {QStringLiteral("啤酒"), 20},
                                                {QStringLiteral("瓜子"), 23}, {QStringLiteral("绿茶"), 23},
                                                {QStringLiteral("花生"), 23}, {QStringLiteral("矿泉水"), 23},
                                                {QStringLiteral("香烟"), 24}};
    for (const auto &[goods, count] : bar) {
        QVERIFY2(barStock(r.json, goods) == count,
                 qPrintable(QStringLiteral("%1: %2 at the bar").arg(goods).arg(barStock(r.json, goods))));
        QCOMPARE(warehouseStock(r.json, goods), 100.0);
    }

    // The shift: the desk's login opened Admin's shift at the bar at six; the successor is an
    // operator of the cashier role (neither has a lanvira-admin command).
    {
        auto db = openConfiguredDatabase(DataFolder(home_->path()));
        QVERIFY(db);
        db->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES ('102', "
                                   "'小周', :v1, '收银员', 0)"),
                    {passwordDigest(QStringLiteral("zhou-pass"))});
        db->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES ('Admin', "
                                   "'2026-12-16 18:00:00', '吧台', 0)"));
    }
    const Run handOver = admin(args("shift hand-over --from Admin --to 小周 --to-password -") + at("22:30:00"),
                               "zhou-pass\n");
    QVERIFY2(handOver.exitCode == 0, qPrintable(handOver.err));
    const QJsonObject shift = handOver.object().value(QStringLiteral("figures")).toObject();
    QCOMPARE(numberAt(shift, "cashCheckouts"), 170.0);
    QCOMPARE(numberAt(shift, "cardRecharges"), 300.0);
    QCOMPARE(numberAt(shift, "takeAway"), 20.0);
    QCOMPARE(numberAt(shift, "deposits"), 0.0);
    QCOMPARE(numberAt(shift, "cashDue"), 490.0);

    // The finance summary of the day.
    r = admin(args("report finance --from 2026-12-16 --to 2026-12-16"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject f = r.object().value(QStringLiteral("figures")).toObject();
    QCOMPARE(numberAt(f, "tableCash"), cash.number("cash"));
    QCOMPARE(numberAt(f, "tableCash"), 170.0);
    QCOMPARE(numberAt(f, "tableCard"), cardDeduction);
    QCOMPARE(numberAt(f, "takeAwayCash"), 20.0);
    QCOMPARE(numberAt(f, "takeAwayCard"), 16.0);
    QCOMPARE(numberAt(f, "takeAway"), 36.0);
    QCOMPARE(numberAt(f, "topUps"), 300.0);
    QCOMPARE(numberAt(f, "giftMoney"), 50.0);
    QCOMPARE(numberAt(f, "giftPoints"), 30.0);
    QCOMPARE(numberAt(f, "cashReceived"), 490.0);
    QCOMPARE(numberAt(f, "cashReceived"), numberAt(shift, "cashDue"));
    QCOMPARE(numberAt(f, "checkouts"), 3.0);
    QCOMPARE(numberAt(f, "tableChanges"), 1.0);
    QCOMPARE(numberAt(f, "base"), 140.0 + numberAt(cardFees, "base"));
    QCOMPARE(numberAt(f, "goods"), 30.0 + numberAt(cardFees, "goods"));
    QCOMPARE(numberAt(f, "totalConsumption"), numberAt(f, "base") + numberAt(f, "goods") + numberAt(f, "takeAway"));
    QCOMPARE(numberAt(f, "totalConsumption"),
             numberAt(f, "tableCash") + numberAt(f, "tableCard") + numberAt(f, "takeAway"));
    QCOMPARE(numberAt(f, "tableCard"), 97.5);
    QCOMPARE(numberAt(f, "base"), 224.0);
    QCOMPARE(numberAt(f, "goods"), 43.5);
    QCOMPARE(numberAt(f, "totalConsumption"), 303.5);
    const QJsonArray tree = r.object().value(QStringLiteral("tree")).toArray();
    // Goods sold: 可乐 2 at the table + 2 taken away, 啤酒 2 × 10 + 2 × 8, 瓜子 9 and 绿茶 4.5
    // at the card's price, 花生 10; the 矿泉水 paid with points is no sale.
    const QStringList sales{QStringLiteral("总体情况"), QStringLiteral("商品销售情况")};
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("可乐")}), 20.0);
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("啤酒")}), 36.0);
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("瓜子")}), 9.0);
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("绿茶")}), 4.5);
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("花生")}), 10.0);
    QCOMPARE(treeValue(tree, sales + QStringList{QStringLiteral("矿泉水")}), -1.0);
    QCOMPARE(treeValue(tree, sales), 79.5);
    QCOMPARE(treeValue(tree, {QStringLiteral("各类会员台内消费金额分布"), QStringLiteral("非会员")}), 170.0);
    QCOMPARE(treeValue(tree, {QStringLiteral("各类会员台内消费金额分布"), QStringLiteral("金卡会员")}), 97.5);

    // The checkouts of the day: both bills and the merged table with its share.
    r = admin(args("report checkouts --from 2026-12-16 --to 2026-12-16"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QHash<QString, QJsonObject> bills = rowsBy(r.object(), QStringLiteral("桌台"));
    QCOMPARE(bills.size(), 3);
    const QJsonObject moved = bills.value(QStringLiteral("2号台"));
    QCOMPARE(numberAt(moved, "应收"), 170.0);
    QCOMPARE(numberAt(moved, "现金支付"), 170.0);
    QCOMPARE(numberAt(moved, "找零"), 30.0);
    const QJsonObject settled = bills.value(QStringLiteral("5号台"));
    QCOMPARE(numberAt(settled, "应收"), 97.5);
    QCOMPARE(numberAt(settled, "卡内扣除"), 97.5);
    QCOMPARE(numberAt(settled, "现金支付"), 0.0);
    const QJsonObject attached = bills.value(QStringLiteral("6号台"));
    QCOMPARE(attached.value(QStringLiteral("并单结账小票")).toString(), byCard.object().value(QStringLiteral("id")).toString());
    QCOMPARE(numberAt(attached, "基础消费"), 14.0);
    QCOMPARE(numberAt(attached, "商品类消费"), 9.0);

    // The take-away list: what is left of both receipts after the return.
    r = admin(args("report takeaway --from 2026-12-16 --to 2026-12-16"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.number("total"), 36.0);
    double listed = 0;
    for (const QJsonValue &row : r.object().value(QStringLiteral("rows")).toArray())
        listed += row.toArray().at(4).toDouble();
    QCOMPARE(listed, 36.0);
}

QTEST_GUILESS_MAIN(TestEvening)
#include "test_evening.moc"
