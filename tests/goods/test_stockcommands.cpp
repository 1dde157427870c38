// lanvira-admin goods, partner, stock-in, transfer and stock run as programs against a demo
// data folder: a good and a bundle added, stocked in, moved to the bar and seen in both
// places; refusals with status 1 and bad usage with status 2.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one program run: the exit status (−1 until set), standard output parsed as JSON, and
// standard error as text for failure messages and for the refusal checks.
struct Run {
    int exitCode = -1;
    QJsonDocument json;
    QString err;
};

// Starts the program at the LANVIRA_ADMIN path with the given arguments, waits up to 60 seconds
// for it to end and collects all three results; output that is not JSON gives a null document, so
// field checks then see empty or zero values.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Splits a command line on single spaces and drops empty pieces, so no argument can contain a
// space; "stock --goods 冰红茶" gives three arguments.
QStringList args(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The test functions run in declaration order against one shared data folder, so the goods,
// partner, stock and transfer created in goodsIntoTheBar are still present when the refusal rows
// run.
class TestStockCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void goodsIntoTheBar();
    void singleStationReceivesIntoTheBar();
    void refusals_data();
    void refusals();

private:
    // Data folder shared by initTestCase, goodsIntoTheBar and refusals; it is removed when the
    // test object is destroyed.
    QTemporaryDir home_;
    // Appends --home and the shared folder to a command, so every run in this class touches the
    // same data; singleStationReceivesIntoTheBar builds its own folder instead.
    QStringList with(QStringList a) { return a << QStringLiteral("--home") << home_.path(); }
};

void TestStockCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    // Creates the demo data with an administrator password; a failing init stops the whole class,
    // since every later command needs this folder.
    const Run init = runAdmin(with(args("init --demo --admin-password pw")));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    // A hall with a warehouse: goods are received there and moved to the bar.
    const Run mode = runAdmin(with(args("dbconfig --mode networked")));
    // In the default mode stock-in lands in the bar directly, as singleStationReceivesIntoTheBar
    // shows, and the warehouse and transfer figures below would not hold.
    QVERIFY2(mode.exitCode == 0, qPrintable(mode.err));
}

// Runs against a fresh folder left in the default mode, where stock-in names the bar as the place
// and adds to the quantity already there.
void TestStockCommands::singleStationReceivesIntoTheBar()
{
    QTemporaryDir home;
    const QStringList at{QStringLiteral("--home"), home.path()};
    // The folder arguments go after the command, as with() does.
    QVERIFY2(runAdmin(args("init --demo --admin-password pw") + at).exitCode == 0, "init");
    const Run r = runAdmin(args("stock-in --goods 绿茶 --count 6 --price 2") + at);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json.object().value(QStringLiteral("place")).toString(), QStringLiteral("吧台"));
    QCOMPARE(r.json.object().value(QStringLiteral("quantity")).toDouble(), 30.0); // the demo's 24 + 6
}

// One scenario whose steps depend on each other: the good must exist before the bundle lists it
// and before stock-in, the partner before --supplier, and the stock-in before the transfer and the
// delete attempt.
void TestStockCommands::goodsIntoTheBar()
{
    Run r = runAdmin(with(args("goods add --name 冰红茶 --category 饮料 --unit 瓶 --sale-price 5 --takeaway-price 6 "
                               "--purchase-price 2 --upper-limit 100 --lower-limit 10")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The abbreviation is derived by the program from the name, since no short name is passed.
    QCOMPARE(r.json.object().value(QStringLiteral("shortName")).toString(), QStringLiteral("BHC"));
    // One member carries a count after "=", the other none; both appear in the stored members.
    r = runAdmin(with(args("goods add --name 清凉套餐 --category 其他 --sale-price 12 --member 冰红茶=2 --member 可乐")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json.object().value(QStringLiteral("members")).toArray().size(), 2);
    // Only the sale price is given, so the takeaway price set when the good was added must
    // survive.
    r = runAdmin(with(args("goods modify --name 冰红茶 --sale-price 5.5")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json.object().value(QStringLiteral("salePrice")).toDouble(), 5.5);
    QCOMPARE(r.json.object().value(QStringLiteral("takeAwayPrice")).toDouble(), 6.0); // not given: kept

    r = runAdmin(with(args("partner add --name 华东饮料 --contact 王经理")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = runAdmin(with(args("stock-in --goods 冰红茶 --count 24 --price 2 --supplier 华东饮料")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The record number is kept for the delete attempt further down.
    const int record = r.json.object().value(QStringLiteral("record")).toInt();
    // In networked mode this is the warehouse quantity after receiving 24 into an empty stock.
    QCOMPARE(r.json.object().value(QStringLiteral("quantity")).toDouble(), 24.0);
    // No --bar is given, so the default bar counter receives the goods: 24 − 10 leaves 14 in the
    // warehouse and 10 at the bar.
    r = runAdmin(with(args("transfer --goods 冰红茶 --count 10")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.json.object().value(QStringLiteral("warehouse")).toDouble(), 14.0);
    QCOMPARE(r.json.object().value(QStringLiteral("barQuantity")).toDouble(), 10.0);

    r = runAdmin(with(args("stock --goods 冰红茶")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // stock answers with an array of goods; bar quantities sit in an object keyed by bar counter
    // name.
    const QJsonObject stock = r.json.array().at(0).toObject();
    QCOMPARE(stock.value(QStringLiteral("warehouse")).toDouble(), 14.0);
    QCOMPARE(stock.value(QStringLiteral("bars")).toObject().value(QStringLiteral("吧台")).toDouble(), 10.0);

    // The record put 24 in; 14 are left, so it cannot be taken back.
    r = runAdmin(with(QStringList{QStringLiteral("stock-in"), QStringLiteral("--delete"), QString::number(record)}));
    // Status 1 marks a refusal by the stock rules, with the reason on standard error.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("的库存量已经小于入库单库存量，不能删除！")), qPrintable(r.err));
    r = runAdmin(with(args("stock-history transfers")));
    // Exactly the one transfer above is in the history, since nothing else in this class moves
    // goods before it.
    QCOMPARE(r.json.array().size(), 1);
}

// Each row is a command, its expected status and a piece of the standard-error text: status 2 for
// usage or parse errors such as a missing action, a bad number or an unknown name, status 1 for
// refusals by the data.
void TestStockCommands::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("goods without action") << "goods --name x" << 2 << "say list, add, modify or delete";
    // inf, exponent notation and three decimals are all rejected while parsing, with the option
    // named in the message; a plain value such as 5.5 is accepted in goodsIntoTheBar.
    QTest::newRow("price inf") << "goods add --name 新品 --category 饮料 --sale-price inf" << 2 << "--sale-price";
    QTest::newRow("price 1e3") << "goods add --name 新品 --category 饮料 --sale-price 1e3" << 2 << "--sale-price";
    QTest::newRow("price with three decimals") << "goods add --name 新品 --category 饮料 --sale-price 1.234" << 2
                                               << "--sale-price";
    QTest::newRow("stock-in price nan") << "stock-in --goods 可乐 --count 1 --price nan" << 2 << "--price";
    // The same message the goods editor shows for a missing category.
    QTest::newRow("unknown category") << "goods add --name 新品 --category 家电" << 1 << "请输入所属类别！";
    QTest::newRow("delete the voucher") << "goods delete --name 1元代金券" << 1 << "此商品为系统默认商品，不能删除！";
    QTest::newRow("modify unknown goods") << "goods modify --name 雪碧" << 2 << "no goods named 雪碧";
    QTest::newRow("stock-in unknown goods") << "stock-in --goods 雪碧 --count 1 --price 1" << 2 << "no goods named";
    QTest::newRow("stock-in zero") << "stock-in --goods 可乐 --count 0 --price 1" << 2 << "--count";
    QTest::newRow("stock-in unknown supplier") << "stock-in --goods 可乐 --count 1 --price 1 --supplier 无名" << 2
                                               << "no partner named 无名";
    // Far more than the warehouse holds of this good, so the transfer is refused by the data, not
    // as bad usage.
    QTest::newRow("transfer too many") << "transfer --goods 可乐 --count 1000" << 1 << "不能调拨！";
    QTest::newRow("transfer to unknown bar") << "transfer --goods 可乐 --count 1 --bar 三楼" << 2
                                             << "no bar counter named 三楼";
    // --all and --play together are refused; each alone is checked by the next rows.
    QTest::newRow("issue two ways") << "issue --all --play x" << 2 << "say one of";
    QTest::newRow("issue unknown play") << "issue --play nope" << 2 << "no play record nope";
    QTest::newRow("nothing to issue") << "issue --all" << 1 << "nothing is waiting";
    QTest::newRow("unknown operator") << "transfer --goods 可乐 --count 1 --operator nobody" << 2
                                      << "no operator named nobody";
}

// Runs one row against the shared folder and checks the status and that the expected text occurs
// anywhere in standard error.
void TestStockCommands::refusals()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Splitting keeps empty pieces here, unlike args(), which matters only if a row held two
    // spaces in a row.
    const Run r = runAdmin(with(command.split(QLatin1Char(' '))));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestStockCommands)
#include "test_stockcommands.moc"
