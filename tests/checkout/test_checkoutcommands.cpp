// lanvira-admin open and checkout run as programs against a demo data folder: the road of one
// guest, JSON of the play record, refusals with status 1 and bad usage with status 2.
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

} // namespace

class TestCheckoutCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roadOfOneGuest();
    void cardGuest();
    void badUsage_data();
    void badUsage();

private:
    QTemporaryDir home_;
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

void TestCheckoutCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

void TestCheckoutCommands::roadOfOneGuest()
{
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--at"), QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    const QString playId = open.json.value(QStringLiteral("id")).toString();
    QCOMPARE(playId, QStringLiteral("00120261216200000")); // Admin's SU_ID and the time
    QCOMPARE(open.json.value(QStringLiteral("state")).toInt(), 0);
    QCOMPARE(open.json.value(QStringLiteral("plan")).toString(), QStringLiteral("标准收费"));

    const Run twice = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("3号台")}));
    QCOMPARE(twice.exitCode, 1);
    QVERIFY2(twice.err.contains(QStringLiteral("对不起，此桌台状态在此之前已经发生改变，开台不成功！")),
             qPrintable(twice.err));

    const Run paid = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("3号台"),
                                    QStringLiteral("--cash"), QStringLiteral("200"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 21:30:00")}));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    QCOMPARE(paid.json.value(QStringLiteral("id")).toString(), playId);
    QCOMPARE(paid.json.value(QStringLiteral("state")).toInt(), 1);
    QCOMPARE(paid.json.value(QStringLiteral("amountDue")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("fees")).toObject().value(QStringLiteral("base")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("cash")).toDouble(), 105.0);
    QCOMPARE(paid.json.value(QStringLiteral("change")).toDouble(), 95.0);
    QVERIFY(paid.json.value(QStringLiteral("receipt")).toString().startsWith(QStringLiteral("消费概况：\n")));

    const Run again = runAdmin(with({QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("3号台")}));
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("当前选定桌台不是处于使用状态，不能结账！")), qPrintable(again.err));
}

void TestCheckoutCommands::cardGuest()
{
    const Run open = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("4号台"),
                                    QStringLiteral("--card"), QStringLiteral("80000002"), QStringLiteral("--at"),
                                    QStringLiteral("2026-12-16 20:00:00")}));
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    const QStringList checkout{QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("4号台"),
                               QStringLiteral("--at"), QStringLiteral("2026-12-16 21:30:00")};
    const Run noPassword = runAdmin(with(checkout));
    QCOMPARE(noPassword.exitCode, 1);
    QVERIFY2(noPassword.err.contains(QStringLiteral("请输入会员卡密码")), qPrintable(noPassword.err));
    const Run paid = runAdmin(with(QStringList(checkout) << QStringLiteral("--password") << QStringLiteral("2468")));
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
    QCOMPARE(paid.json.value(QStringLiteral("cardDeduction")).toDouble(), 84.0);
    QCOMPARE(paid.json.value(QStringLiteral("balanceAfter")).toDouble(), 116.0);
    QCOMPARE(paid.json.value(QStringLiteral("pointsAdded")).toDouble(), 84.0);
}

void TestCheckoutCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("open without a table") << QStringList{QStringLiteral("open")};
    QTest::newRow("open an unknown table") << QStringList{QStringLiteral("open"), QStringLiteral("--table"),
                                                          QStringLiteral("99号台")};
    QTest::newRow("deposit with letters") << QStringList{QStringLiteral("open"), QStringLiteral("--table"),
                                                         QStringLiteral("5号台"), QStringLiteral("--deposit"),
                                                         QStringLiteral("5x")};
    QTest::newRow("bad time") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                             QStringLiteral("5号台"), QStringLiteral("--at"), QStringLiteral("tonight")};
    QTest::newRow("negative cash") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                                  QStringLiteral("5号台"), QStringLiteral("--cash"),
                                                  QStringLiteral("-5")};
    QTest::newRow("unknown operator") << QStringList{QStringLiteral("checkout"), QStringLiteral("--table"),
                                                     QStringLiteral("5号台"), QStringLiteral("--operator"),
                                                     QStringLiteral("nobody")};
}

void TestCheckoutCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = runAdmin(with(arguments));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCheckoutCommands)
#include "test_checkoutcommands.moc"
