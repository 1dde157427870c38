// lanvira-admin takeaway and takeaway-return run as programs against a demo data folder:
// two drinks for cash and one by card, a return with a supervisor, stock and card balance
// following exactly; refusals with status 1 and bad usage with 2.
#include "data/datafolder.h"
#include "data/db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the lanvira-admin executable as a separate process against a temporary data folder that
// init --demo fills, and reads each command's JSON from standard output and its message from
// standard error. The slots run in declaration order and share that single folder, so the sales
// made in sellAndReturn stay in place, and the refusal rows rely on that cash receipt.
// chargeAnOrder and the refusal rows read stock and card balance before they act and compare
// against those readings instead of against fixed numbers. Refusals must exit with 1 and bad usage
// with 2, and neither may print JSON or change stock or balance.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Waits up to 60 seconds. Output that is not a JSON object, including an array or nothing at all,
// yields an empty json, and the refusal checks depend on that.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Demo member card used both for the card sale and for every balance reading.
const QString kCard = QStringLiteral("80000001");

} // namespace

class TestTakeAwayCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sellAndReturn();
    void chargeAnOrder();
    void refusedOrBadUsage_data();
    void refusedOrBadUsage();

private:
    QTemporaryDir home_;
    // Appends --home so that every command works on the temporary folder and never on a default
    // one.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    double colaAtBar();
    double balance();
};

void TestTakeAwayCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

double TestTakeAwayCommands::colaAtBar()
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), with({QStringLiteral("stock"), QStringLiteral("--goods"),
                                                 QStringLiteral("可乐")}));
    p.waitForFinished(60000);
    // stock prints an array; in its first entry the bars object is keyed by bar name, and -1 is
    // returned when the count is missing.
    const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    return all.at(0).toObject().value(QStringLiteral("bars")).toObject().value(QStringLiteral("吧台")).toDouble(-1);
}

double TestTakeAwayCommands::balance()
{
    const Run r = runAdmin(with({QStringLiteral("member"), QStringLiteral("show"), QStringLiteral("--card"), kCard}));
    return r.json.value(QStringLiteral("balance")).toDouble(-1);
}

void TestTakeAwayCommands::sellAndReturn()
{
    // The demo data start with 24 colas at the bar.
    QCOMPARE(colaAtBar(), 24.0);
    const Run cash = runAdmin(with({QStringLiteral("takeaway"), QStringLiteral("--goods"), QStringLiteral("可乐:2"),
                                    QStringLiteral("--cash"), QStringLiteral("20"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(cash.exitCode == 0, qPrintable(cash.err));
    // The receipt ends with the digits of the --at time.
    QCOMPARE(cash.json.value(QStringLiteral("receipt")).toString(), QStringLiteral("WM00120261216200000"));
    // Two colas cost 10, so the 20 paid leaves 10 in change; this fixes the cola price at 5.
    QCOMPARE(cash.json.value(QStringLiteral("total")).toDouble(), 10.0);
    QCOMPARE(cash.json.value(QStringLiteral("paid")).toDouble(), 20.0);
    QCOMPARE(cash.json.value(QStringLiteral("change")).toDouble(), 10.0);
    QCOMPARE(cash.json.value(QStringLiteral("lines")).toArray().size(), 1);

    const Run card = runAdmin(with({QStringLiteral("takeaway"), QStringLiteral("--goods"), QStringLiteral("可乐:1"),
                                    QStringLiteral("--card"), kCard, QStringLiteral("--card-password"),
                                    QStringLiteral("2468"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(card.exitCode == 0, qPrintable(card.err));
    // The same second is taken: the next one.
    QCOMPARE(card.json.value(QStringLiteral("receipt")).toString(), QStringLiteral("WM00120261216200001"));
    // One cola at 5 takes the card from 500 down to 495.
    QCOMPARE(card.json.value(QStringLiteral("balanceAfter")).toDouble(), 495.0);
    // 24 - 2 - 1 = 21.
    QCOMPARE(colaAtBar(), 21.0);
    QCOMPARE(balance(), 495.0);

    // This return at 00:59 for the 20:00 sale goes through, while the refusal row at 01:00 for a
    // sale at the same time is refused, so the limit lies between those two minutes.
    const Run back = runAdmin(with({QStringLiteral("takeaway-return"), QStringLiteral("--receipt"),
                                    QStringLiteral("WM00120261216200001"), QStringLiteral("--goods"),
                                    QStringLiteral("可乐"), QStringLiteral("--count"), QStringLiteral("1"),
                                    QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                                    QStringLiteral("--authoriser-password"), QStringLiteral("pw"),
                                    QStringLiteral("--at"), QStringLiteral("2026-12-17 00:59:00")}));
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    // The refund equals one cola's price, and the receipt keeps no colas.
    QCOMPARE(back.json.value(QStringLiteral("refund")).toDouble(), 5.0);
    QCOMPARE(back.json.value(QStringLiteral("countLeft")).toDouble(), 0.0);
    // Stock goes back to 22 and the card back to 500.
    QCOMPARE(colaAtBar(), 22.0);
    QCOMPARE(balance(), 500.0);
}

void TestTakeAwayCommands::chargeAnOrder()
{
    {
        // An ordering station writes its order straight into the database.
        lanvira::DbConfig config;
        // Opens the folder's SQLite file directly; db is destroyed at the end of the block, before
        // the executable runs.
        config.sqlitePath = lanvira::DataFolder(home_.path()).sqliteDatabase();
        auto db = lanvira::Db::open(config);
        // State -1 with OS_Fee 0 records an uncharged order of 3 colas at 5.
        db->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                   "OS_Time, OS_OP, OS_TCR, OS_TCE, OS_TC, OS_State, OS_Barcounter, OS_MID) VALUES "
                                   "('WM00920261216203000', '可乐', 3, 5, 0, '2026-12-16 20:30:00', '点单机', '小李', "
                                   "0, 0, -1, '吧台', '')"));
    }
    const double stock = colaAtBar();
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), with({QStringLiteral("takeaway-charge"), QStringLiteral("--list")}));
    p.waitForFinished(60000);
    const QJsonArray waiting = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(waiting.size(), 1);
    // 3 × 5 = 15.
    QCOMPARE(waiting.at(0).toObject().value(QStringLiteral("amount")).toDouble(), 15.0);
    const Run charged = runAdmin(with({QStringLiteral("takeaway-charge"), QStringLiteral("--receipt"),
                                       QStringLiteral("WM00920261216203000"), QStringLiteral("--at"),
                                       QStringLiteral("2026-12-16 20:40:00")}));
    QVERIFY2(charged.exitCode == 0, qPrintable(charged.err));
    QCOMPARE(charged.json.value(QStringLiteral("amount")).toDouble(), 15.0);
    // Charging takes the three colas out of bar stock.
    QCOMPARE(colaAtBar(), stock - 3);
    const Run again = runAdmin(with({QStringLiteral("takeaway-charge"), QStringLiteral("--receipt"),
                                     QStringLiteral("WM00920261216203000")}));
    // A second charge of the same receipt is refused with status 1 and leaves stock unchanged.
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(colaAtBar(), stock - 3);
}

void TestTakeAwayCommands::refusedOrBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString ta = QStringLiteral("takeaway");
    const QString ret = QStringLiteral("takeaway-return");
    const QString goods = QStringLiteral("--goods");
    // Usage errors exit with 2 and name what is missing: the --goods option, the :COUNT part of a
    // goods item, or the password for a card.
    QTest::newRow("no goods") << QStringList{ta} << 2 << QStringLiteral("--goods");
    QTest::newRow("goods without count") << QStringList{ta, goods, QStringLiteral("可乐")} << 2
                                         << QStringLiteral("NAME:COUNT");
    QTest::newRow("card without password") << QStringList{ta, goods, QStringLiteral("可乐:1"), QStringLiteral("--card"),
                                                          kCard}
                                           << 2 << QStringLiteral("--card-password");
    // Refusals exit with 1: an item the bar does not stock, and 9 paid against 10 due for two
    // colas.
    QTest::newRow("goods not at the bar") << QStringList{ta, goods, QStringLiteral("斯诺克台费:1")} << 1
                                          << QStringLiteral("对不起，库存中无此商品，不能对外销售！");
    QTest::newRow("cash short") << QStringList{ta, goods, QStringLiteral("可乐:2"), QStringLiteral("--cash"),
                                               QStringLiteral("9")}
                                << 1 << QStringLiteral("实收额小于应收额，不能进行外卖！");
    // An empty message matches any standard error, because QString::contains is true for an empty
    // string.
    QTest::newRow("wrong card password") << QStringList{ta, goods, QStringLiteral("可乐:1"), QStringLiteral("--card"),
                                                        kCard, QStringLiteral("--card-password"),
                                                        QStringLiteral("0000")}
                                         << 1 << QString();
    // Both return rows use the cash receipt from sellAndReturn, so they need that slot to have run
    // first.
    QTest::newRow("return too late") << QStringList{ret, QStringLiteral("--receipt"),
                                                    QStringLiteral("WM00120261216200000"), goods,
                                                    QStringLiteral("可乐"), QStringLiteral("--count"),
                                                    QStringLiteral("1"), QStringLiteral("--at"),
                                                    QStringLiteral("2026-12-17 01:00:00")}
                                     << 1 << QStringLiteral("消费距离现在已经超过4个小时，不能退货！");
    // Three is more than the two colas on that receipt.
    QTest::newRow("return more than sold") << QStringList{ret, QStringLiteral("--receipt"),
                                                          QStringLiteral("WM00120261216200000"), goods,
                                                          QStringLiteral("可乐"), QStringLiteral("--count"),
                                                          QStringLiteral("3"), QStringLiteral("--at"),
                                                          QStringLiteral("2026-12-16 21:00:00")}
                                           << 1 << QStringLiteral("对不起，退货数量不能大于销售数量！");
    // An unknown receipt counts as bad usage with status 2, and the message repeats the receipt.
    QTest::newRow("return of an unknown receipt") << QStringList{ret, QStringLiteral("--receipt"), QStringLiteral("WM1"),
                                                                 goods, QStringLiteral("可乐"),
                                                                 QStringLiteral("--count"), QStringLiteral("1")}
                                                  << 2 << QStringLiteral("WM1");
    // A wrong supervisor password is a refusal with status 1, not bad usage.
    QTest::newRow("return with a wrong supervisor password")
        << QStringList{ret, QStringLiteral("--receipt"), QStringLiteral("WM00120261216200000"), goods,
                       QStringLiteral("可乐"), QStringLiteral("--count"), QStringLiteral("1"),
                       QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                       QStringLiteral("--authoriser-password"), QStringLiteral("nope"), QStringLiteral("--at"),
                       QStringLiteral("2026-12-16 21:00:00")}
        << 1 << QStringLiteral("授权密码错误！");
}

void TestTakeAwayCommands::refusedOrBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Stock and balance are read before each row so that every outcome can be shown to change
    // neither.
    const double stock = colaAtBar();
    const double before = balance();
    const Run r = runAdmin(with(arguments));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing printed to standard output parses as a JSON object.
    QVERIFY(r.json.isEmpty());
    QCOMPARE(colaAtBar(), stock);
    QCOMPARE(balance(), before);
}

QTEST_GUILESS_MAIN(TestTakeAwayCommands)
#include "test_takeawaycommands.moc"
