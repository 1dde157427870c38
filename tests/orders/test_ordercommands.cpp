// lanvira-admin order and end-service run as programs against a demo data folder: goods put
// on a running table's bill, a timed line ended at the fee the pricing gives, refusals with
// status 1 and bad usage with 2.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

QJsonObject lineById(const QJsonObject &bill, qint64 id)
{
    for (const QJsonValue &v : bill.value(QStringLiteral("lines")).toArray())
        if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
            return v.toObject();
    return {};
}

const QString kTable = QStringLiteral("1号台");

} // namespace

class TestOrderCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void orderAndEndService();
    void refusedOrBadUsage_data();
    void refusedOrBadUsage();

private:
    QTemporaryDir home_;
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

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
    const qint64 line = timed.json.value(QStringLiteral("line")).toInteger();
    QCOMPARE(lineById(timed.json, line).value(QStringLiteral("state")).toInt(), 1);
    const QString endAt = QStringLiteral("2026-12-16 21:06:00");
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
    QVERIFY(expected > 0);

    const QStringList end{QStringLiteral("end-service"), QStringLiteral("--line"), QString::number(line),
                          QStringLiteral("--at"), endAt};
    const Run ended = runAdmin(with(end));
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    const QJsonObject endedLine = lineById(ended.json, line);
    QCOMPARE(endedLine.value(QStringLiteral("state")).toInt(), 3);
    QCOMPARE(endedLine.value(QStringLiteral("fee")).toDouble(), expected);
    QCOMPARE(endedLine.value(QStringLiteral("endedAt")).toString(), endAt);

    const Run again = runAdmin(with(end));
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("此消费项目已经结束、退货或结账，请刷新！")), qPrintable(again.err));
    const Run goodsLine = runAdmin(with({QStringLiteral("end-service"), QStringLiteral("--line"),
                                         QString::number(cokes.json.value(QStringLiteral("line")).toInteger())}));
    QCOMPARE(goodsLine.exitCode, 1);
    QVERIFY2(goodsLine.err.contains(QStringLiteral("对不起，只有计时项目才能结束服务！")), qPrintable(goodsLine.err));

    // Once the bill is settled (the cokes issued first) nothing more lands on it, and its lines
    // can no longer be ended.
    const Run issued = runAdmin(with({QStringLiteral("issue"), QStringLiteral("--play"),
                                      timed.json.value(QStringLiteral("play")).toString()}));
    QVERIFY2(issued.exitCode == 0, qPrintable(issued.err));
    const Run paid = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), kTable,
                                    QStringLiteral("--at"), QStringLiteral("2026-12-16 21:10:00")}));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    const Run late = runAdmin(with({QStringLiteral("order"), QStringLiteral("--table"), kTable,
                                    QStringLiteral("--goods"), QStringLiteral("可乐")}));
    QCOMPARE(late.exitCode, 1);
    // The table's own timed line, still running when the bill was settled.
    const qint64 baseLine =
        timed.json.value(QStringLiteral("lines")).toArray().first().toObject().value(QStringLiteral("id")).toInteger();
    QVERIFY(baseLine != line);
    const Run settledLine = runAdmin(with({QStringLiteral("end-service"), QStringLiteral("--line"),
                                           QString::number(baseLine), QStringLiteral("--at"),
                                           QStringLiteral("2026-12-16 21:20:00")}));
    QCOMPARE(settledLine.exitCode, 1);
    QVERIFY2(settledLine.err.contains(QStringLiteral("此消费项目已经结束、退货或结账，请刷新！")),
             qPrintable(settledLine.err));
}

void TestOrderCommands::refusedOrBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString order = QStringLiteral("order");
    const QString table = QStringLiteral("--table");
    const QString goods = QStringLiteral("--goods");
    const QString coke = QStringLiteral("可乐");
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
    QTest::newRow("line not a number") << QStringList{QStringLiteral("end-service"), QStringLiteral("--line"),
                                                      QStringLiteral("x1")}
                                       << 2;
}

void TestOrderCommands::refusedOrBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestOrderCommands)
#include "test_ordercommands.moc"
