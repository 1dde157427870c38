// lanvira-admin order, batch-order, end-service and return run as programs against a demo
// data folder: goods put on a running table's bill, a timed line ended at the fee the pricing
// gives, a line returned with a supervisor, refusals with status 1 and bad usage with 2.
#include "common/password.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

namespace {

// Result of one admin-program run: exit status, standard output read as a JSON object and standard
// error as text, so checks can use the bill's JSON on success and print the message on failure.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Each command runs as a separate process against the folder given by with(), so data carries from
// one call to the next only through that folder's database.
Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    // Output that does not parse to a JSON object becomes an empty object, so a refused run's json
    // simply has no fields to compare.
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Linear search of the bill's lines array by id. With no match it returns an empty object, whose
// values read as 0 or empty text, so the comparisons that follow fail instead of crashing.
QJsonObject lineById(const QJsonObject &bill, qint64 id)
{
    for (const QJsonValue &v : bill.value(QStringLiteral("lines")).toArray())
        if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
            return v.toObject();
    return {};
}

// Opened once in initTestCase and shared across slots. QtTest runs slots in declaration order, so
// this bill is already settled by the time refusedOrBadUsage uses the table; those rows still
// expect status 2, so bad usage is reported ahead of the bill's state.
const QString kTable = QStringLiteral("1号台");

} // namespace

// Every slot works on the one data folder in home_, so each test sees the rows that earlier tests
// left behind.
class TestOrderCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void orderAndEndService();
    void refusedOrBadUsage_data();
    void refusedOrBadUsage();
    void batchOrderAndReturn();

private:
    // Created once for the whole run and removed when the test object is destroyed.
    QTemporaryDir home_;
    // Appends the folder to any argument list, e.g. {order, --table, 1号台} becomes {order, --table,
    // 1号台, --home, <path>}. The list is taken by value so it can be appended in place.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

// Builds the demo data with admin password pw, then opens kTable at 20:00 so later slots find a
// running bill. A failure here stops the run and prints the command's stderr.
void TestOrderCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), kTable, QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
}

void TestOrderCommands::orderAndEndService()
{
    const Run cokes = runAdmin(with({QStringLiteral("order"), QStringLiteral("--table"), kTable,
                                     QStringLiteral("--goods"), QStringLiteral("可乐"), QStringLiteral("--count"),
                                     QStringLiteral("2"), QStringLiteral("--waiter"), QStringLiteral("小王"),
                                     QStringLiteral("--at"), QStringLiteral("2026-12-16 20:05:00")}));
    QVERIFY2(cokes.exitCode == 0, qPrintable(cokes.err));
    // An order with --count 2 puts two separate coke lines on the bill, not one line of count 2.
    // Each one is checked for fee 5, waiter and order time.
    int cokeLines = 0;
    for (const QJsonValue &v : cokes.json.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject line = v.toObject();
        if (line.value(QStringLiteral("goods")).toString() != QStringLiteral("可乐"))
            continue;
        ++cokeLines;
        QCOMPARE(line.value(QStringLiteral("fee")).toDouble(), 5.0);
        QCOMPARE(line.value(QStringLiteral("commissionPerson")).toString(), QStringLiteral("小王"));
        QCOMPARE(line.value(QStringLiteral("orderedAt")).toString(), QStringLiteral("2026-12-16 20:05:00"));
    }
    QCOMPARE(cokeLines, 2);

    // A second timed line, ended after an hour: it is charged what the pricing gives for it.
    const Run timed = runAdmin(with({QStringLiteral("order"), QStringLiteral("--table"), kTable,
                                     QStringLiteral("--goods"), QStringLiteral("斯诺克台费"), QStringLiteral("--at"),
                                     QStringLiteral("2026-12-16 20:06:00")}));
    QVERIFY2(timed.exitCode == 0, qPrintable(timed.err));
    // The line field names the line just added and the play field names the bill. State 1 is the
    // running state of a timed line.
    const qint64 line = timed.json.value(QStringLiteral("line")).toInteger();
    QCOMPARE(lineById(timed.json, line).value(QStringLiteral("state")).toInt(), 1);
    const QString endAt = QStringLiteral("2026-12-16 21:06:00");
    // The expected fee is taken from the price command's figure for this line under 基础消费类 at the
    // same end time, so the check follows the pricing rather than a fixed number.
    const Run priced = runAdmin(with({QStringLiteral("price"), QStringLiteral("--play"),
                                      timed.json.value(QStringLiteral("play")).toString(), QStringLiteral("--at"),
                                      endAt}));
    QVERIFY2(priced.exitCode == 0, qPrintable(priced.err));
    double expected = -1;
    for (const QJsonValue &v : priced.json.value(QStringLiteral("classes"))
                                   .toObject()
                                   .value(QStringLiteral("基础消费类"))
                                   .toObject()
                                   .value(QStringLiteral("lines"))
                                   .toArray())
        if (v.toObject().value(QStringLiteral("id")).toInteger() == line)
            expected = v.toObject().value(QStringLiteral("fee")).toDouble();
    // If expected is still -1, the line was missing from the priced bill. Requiring more than 0
    // also rules out a free hour.
    QVERIFY(expected > 0);

    // Kept as a list so the identical call can be repeated below, where it must be refused.
    const QStringList end{QStringLiteral("end-service"), QStringLiteral("--line"), QString::number(line),
                          QStringLiteral("--at"), endAt};
    const Run ended = runAdmin(with(end));
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    const QJsonObject endedLine = lineById(ended.json, line);
    // An ended line has state 3, the fee the pricing gave and exactly the requested end time.
    QCOMPARE(endedLine.value(QStringLiteral("state")).toInt(), 3);
    QCOMPARE(endedLine.value(QStringLiteral("fee")).toDouble(), expected);
    QCOMPARE(endedLine.value(QStringLiteral("endedAt")).toString(), endAt);

    // A second end of the same line is a refusal (status 1), not a usage error.
    const Run again = runAdmin(with(end));
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("此消费项目已经结束、退货或结账，请刷新！")), qPrintable(again.err));
    // The cokes run's line field names an existing coke line, so ending it is refused with status
    // 1 because it is not timed, rather than 2 for an unknown line.
    const Run goodsLine = runAdmin(with({QStringLiteral("end-service"), QStringLiteral("--line"),
                                         QString::number(cokes.json.value(QStringLiteral("line")).toInteger())}));
    QCOMPARE(goodsLine.exitCode, 1);
    QVERIFY2(goodsLine.err.contains(QStringLiteral("对不起，只有计时项目才能结束服务！")), qPrintable(goodsLine.err));

    // Once the bill is settled (the cokes issued first) nothing more lands on it, and its lines
    // can no longer be ended.
    const Run issued = runAdmin(with({QStringLiteral("issue"), QStringLiteral("--play"),
                                      timed.json.value(QStringLiteral("play")).toString()}));
    QVERIFY2(issued.exitCode == 0, qPrintable(issued.err));
    // The checkout at 21:10 happens while the table's own timed line is still running.
    const Run paid = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), kTable,
                                    QStringLiteral("--at"), QStringLiteral("2026-12-16 21:10:00")}));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    // With the bill settled, a further order on the table is refused with status 1, the same
    // status as the idle-table row below.
    const Run late = runAdmin(with({QStringLiteral("order"), QStringLiteral("--table"), kTable,
                                    QStringLiteral("--goods"), QStringLiteral("可乐")}));
    QCOMPARE(late.exitCode, 1);
    // The table's own timed line, still running when the bill was settled.
    const qint64 baseLine =
        timed.json.value(QStringLiteral("lines")).toArray().first().toObject().value(QStringLiteral("id")).toInteger();
    // The first entry of the bill's lines is taken as the table's own line; it must not be the
    // line ended above.
    QVERIFY(baseLine != line);
    const Run settledLine = runAdmin(with({QStringLiteral("end-service"), QStringLiteral("--line"),
                                           QString::number(baseLine), QStringLiteral("--at"),
                                           QStringLiteral("2026-12-16 21:20:00")}));
    // A line that was still running at checkout counts as closed, and gets the same message as a
    // line ended twice.
    QCOMPARE(settledLine.exitCode, 1);
    QVERIFY2(settledLine.err.contains(QStringLiteral("此消费项目已经结束、退货或结账，请刷新！")),
             qPrintable(settledLine.err));
}

// Status 1 is expected where the request is well formed but the data refuses it; status 2 for
// usage: a missing option, a name or id that does not exist, a zero count, a non-numeric id, or a
// batch of 51.
void TestOrderCommands::refusedOrBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString order = QStringLiteral("order");
    const QString table = QStringLiteral("--table");
    const QString goods = QStringLiteral("--goods");
    const QString coke = QStringLiteral("可乐");
    // 3号台 is a real table that is never opened here, so it is refused with 1; the unknown 99号台 row
    // below gets 2.
    QTest::newRow("idle table") << QStringList{order, table, QStringLiteral("3号台"), goods, coke} << 1;
    QTest::newRow("no goods") << QStringList{order, table, kTable} << 2;
    QTest::newRow("unknown goods") << QStringList{order, table, kTable, goods, QStringLiteral("汽水")} << 2;
    QTest::newRow("count zero") << QStringList{order, table, kTable, goods, coke, QStringLiteral("--count"),
                                               QStringLiteral("0")}
                                << 2;
    QTest::newRow("unknown table") << QStringList{order, table, QStringLiteral("99号台"), goods, coke} << 2;
    QTest::newRow("unknown line") << QStringList{QStringLiteral("end-service"), QStringLiteral("--line"),
                                                 QStringLiteral("99999")}
                                  << 2;
    QTest::newRow("batch of 51") << QStringList{QStringLiteral("batch-order"), table, kTable, goods, coke,
                                                QStringLiteral("--count"), QStringLiteral("51")}
                                 << 2;
    // The idle-table row leaves out --count and still gets past usage to status 1; batch-order
    // without it is usage, 2.
    QTest::newRow("batch without count") << QStringList{QStringLiteral("batch-order"), table, kTable, goods, coke}
                                         << 2;
    QTest::newRow("return unknown line") << QStringList{QStringLiteral("return"), QStringLiteral("--line"),
                                                        QStringLiteral("99999")}
                                         << 2;
    QTest::newRow("return count 0") << QStringList{QStringLiteral("return"), QStringLiteral("--line"),
                                                   QStringLiteral("1"), QStringLiteral("--count"), QStringLiteral("0")}
                                    << 2;
    QTest::newRow("line not a number") << QStringList{QStringLiteral("end-service"), QStringLiteral("--line"),
                                                      QStringLiteral("x1")}
                                       << 2;
}

// Only the exit status and a non-empty stderr are checked, not the wording of each row's message.
void TestOrderCommands::refusedOrBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
}

// Uses its own table, 5号台, so kTable's settled bill does not get in the way.
void TestOrderCommands::batchOrderAndReturn()
{
    const QString table = QStringLiteral("5号台");
    QVERIFY(runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), table, QStringLiteral("--at"),
                           QStringLiteral("2026-12-16 20:00:00")}))
                .exitCode == 0);
    // Each batch is green tea at 20:05 on 5号台; only the count varies.
    auto batch = [&](const QString &count) {
        return runAdmin(with({QStringLiteral("batch-order"), QStringLiteral("--table"), table, QStringLiteral("--goods"),
                              QStringLiteral("绿茶"), QStringLiteral("--count"), count, QStringLiteral("--at"),
                              QStringLiteral("2026-12-16 20:05:00")}));
    };
    const Run three = batch(QStringLiteral("3"));
    QVERIFY2(three.exitCode == 0, qPrintable(three.err));
    // A batch of 3 makes one line of count 3, unlike order --count, which made separate lines. The
    // new line starts with commission person 0.
    const qint64 line = three.json.value(QStringLiteral("line")).toInteger();
    QCOMPARE(lineById(three.json, line).value(QStringLiteral("count")).toDouble(), 3.0);
    QCOMPARE(lineById(three.json, line).value(QStringLiteral("commissionPerson")).toString(), QStringLiteral("0"));
    // Its commission person.
    const Run person = runAdmin(with({QStringLiteral("commission"), QStringLiteral("--line"), QString::number(line),
                                      QStringLiteral("--person"), QStringLiteral("小王")}));
    QVERIFY2(person.exitCode == 0, qPrintable(person.err));
    QCOMPARE(lineById(person.json, line).value(QStringLiteral("commissionPerson")).toString(), QStringLiteral("小王"));
    // Setting a commission person on a line that does not exist is usage, status 2.
    QCOMPARE(runAdmin(with({QStringLiteral("commission"), QStringLiteral("--line"), QStringLiteral("99999"),
                            QStringLiteral("--person"), QStringLiteral("小王")}))
                 .exitCode,
             2);
    // 21 left at the bar; zero-stock sales are off in the demo.
    const Run tooMany = batch(QStringLiteral("22"));
    QCOMPARE(tooMany.exitCode, 1);
    QVERIFY2(tooMany.err.contains(QStringLiteral("此商品的库存量不足，不能继续消费！")), qPrintable(tooMany.err));

    // The administrator's role needs a supervisor for a return.
    {
        // Writes directly to the database: the administrator role gets the rule that an in-table
        // return needs a password, and supervisor 主管 (id 098) is added with authorisation password
        // sup. The connection goes out of scope at the end of the block.
        auto db = openConfiguredDatabase(DataFolder(home_.path()));
        QVERIFY(db);
        db->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '权限', :v2)"),
                    {QStringLiteral("系统管理员"), QStringLiteral("台内销售退货需密码,")});
        db->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, su_ty) "
                                   "VALUES ('098', '主管', :v1, '系统管理员', '台内销售退货,', :v2, 0)"),
                    {passwordDigest(QStringLiteral("login")), passwordDigest(QStringLiteral("sup"))});
    }
    // Returns one unit of the green-tea line at the given time, with any extra options appended to
    // the command.
    auto giveBack = [&](const QString &at, const QStringList &more) {
        return runAdmin(with(QStringList{QStringLiteral("return"), QStringLiteral("--line"), QString::number(line),
                                         QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--at"), at} +
                             more));
    };
    const QString soon = QStringLiteral("2026-12-16 20:30:00");
    // With no authoriser the role's rule refuses the return.
    const Run unauthorised = giveBack(soon, {});
    QCOMPARE(unauthorised.exitCode, 1);
    const Run wrong = giveBack(soon, {QStringLiteral("--authoriser"), QStringLiteral("主管"),
                                      QStringLiteral("--authoriser-password"), QStringLiteral("bad")});
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("授权密码错误！")), qPrintable(wrong.err));
    const QStringList supervisor{QStringLiteral("--authoriser"), QStringLiteral("主管"),
                                 QStringLiteral("--authoriser-password"), QStringLiteral("sup")};
    // 00:05 the next day is four hours after the 20:05 order, so even a valid supervisor is
    // refused with the three-hour message.
    const Run late = giveBack(QStringLiteral("2026-12-17 00:05:00"), supervisor);
    QCOMPARE(late.exitCode, 1);
    QVERIFY2(late.err.contains(QStringLiteral("消费距离现在已经超过3个小时，不能退货！")), qPrintable(late.err));

    // At 20:30, 25 minutes after the order, with the right password the return goes through.
    const Run returned = giveBack(soon, supervisor);
    QVERIFY2(returned.exitCode == 0, qPrintable(returned.err));
    // A return adds a separate line of state -1 and count 1, and the original line drops from 3 to
    // 2.
    const qint64 back = returned.json.value(QStringLiteral("line")).toInteger();
    QVERIFY(back != line);
    QCOMPARE(lineById(returned.json, line).value(QStringLiteral("count")).toDouble(), 2.0);
    QCOMPARE(lineById(returned.json, back).value(QStringLiteral("state")).toInt(), -1);
    QCOMPARE(lineById(returned.json, back).value(QStringLiteral("count")).toDouble(), 1.0);
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    // The returned unit goes back to stock: 21 left after the batch, plus 1, gives 22.
    QCOMPARE(db->scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1"), {QStringLiteral("绿茶")})
                 .toDouble(),
             22.0);
    // After three refused returns and one accepted, exactly one authorisation entry of this type
    // is logged.
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                        {QStringLiteral("主管 授权 Admin 台内销售退货")})
                 .toInt(),
             1);
}

// Runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(TestOrderCommands)
#include "test_ordercommands.moc"
