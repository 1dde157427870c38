// lanvira-admin member and member-class run as programs against a demo data folder: a class
// and a card made, the card frozen and refused at a table, five wrong passwords locking it
// until a supervisor unlocks it, and bad usage with status 2.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one run: the exit code, standard output parsed as a JSON object, and standard error
// as text. exitCode starts at -1.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Runs the admin program at the path given by LANVIRA_ADMIN at build time, feeds input on standard
// input when there is any, and waits up to 60 seconds.
Run runAdmin(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    if (!input.isEmpty())
        p.write(input);
    // Closing standard input lets a command that reads a password from it see the end of input
    // instead of waiting.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Output that is not a JSON object parses to an empty object, so a missing key reads as its
    // default value in the checks.
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestMemberCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void classAndCard();
    void frozenCardAndPasswordLock();
    void badUsage_data();
    void badUsage();

private:
    // One data folder for the whole test object: initTestCase fills it, and the test functions run
    // in declaration order on it, each seeing the changes made before it.
    QTemporaryDir home_;
    // Appends --home and the folder to every call, so all runs share the same data.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
};

void TestMemberCommands::initTestCase()
{
    QVERIFY(home_.isValid());
    // Creates the demo data with admin password pw, which the unlock steps later give as the
    // authoriser's password.
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
}

void TestMemberCommands::classAndCard()
{
    // A new class that card payment covers for one consumer class, with must-swipe 是.
    const Run cls = runAdmin(with({QStringLiteral("member-class"), QStringLiteral("add"), QStringLiteral("--name"),
                                   QStringLiteral("银卡会员"), QStringLiteral("--payable"), QStringLiteral("基础消费类"),
                                   QStringLiteral("--must-swipe"), QStringLiteral("是")}));
    QVERIFY2(cls.exitCode == 0, qPrintable(cls.err));
    // The JSON echoes the payable classes as an array, holding one entry here.
    QCOMPARE(cls.json.value(QStringLiteral("cardPayable")).toArray().size(), 1);
    // --password - takes the password from standard input, here "1234\n".
    const Run card = runAdmin(with({QStringLiteral("member"), QStringLiteral("add"), QStringLiteral("--card"),
                                    QStringLiteral("90000001"), QStringLiteral("--name"), QStringLiteral("王五"),
                                    QStringLiteral("--class"), QStringLiteral("银卡会员"), QStringLiteral("--telephone"),
                                    QStringLiteral("139"), QStringLiteral("--password"), QStringLiteral("-")}),
                              "1234\n");
    QVERIFY2(card.exitCode == 0, qPrintable(card.err));
    QCOMPARE(card.json.value(QStringLiteral("balance")).toDouble(), 0.0);
    // The card takes must-swipe from its class, which was set to 是 above.
    QCOMPARE(card.json.value(QStringLiteral("mustSwipe")).toBool(), true); // the class's rule
    QCOMPARE(card.json.value(QStringLiteral("state")).toString(), QStringLiteral("正常"));

    const Run again = runAdmin(with({QStringLiteral("member"), QStringLiteral("add"), QStringLiteral("--card"),
                                     QStringLiteral("90000001"), QStringLiteral("--name"), QStringLiteral("x"),
                                     QStringLiteral("--class"), QStringLiteral("银卡会员"), QStringLiteral("--telephone"),
                                     QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("1")}));
    // Adding the same card number again fails with status 1 and the duplicate message on standard
    // error.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("对不起，此会员号已经存在！")), qPrintable(again.err));
    const Run used = runAdmin(with({QStringLiteral("member-class"), QStringLiteral("delete"), QStringLiteral("--name"),
                                    QStringLiteral("银卡会员")}));
    // Card 90000001 now uses the class, so deleting the class fails with 1.
    QCOMPARE(used.exitCode, 1);
    const Run withMoney = runAdmin(with({QStringLiteral("member"), QStringLiteral("delete"), QStringLiteral("--card"),
                                         QStringLiteral("80000002")}));
    // Demo card 80000002 holds money and cannot be deleted.
    QCOMPARE(withMoney.exitCode, 1);
    QVERIFY2(withMoney.err.contains(QStringLiteral("对不起，此卡内还有余额或积分，不能删除！")), qPrintable(withMoney.err));
    const Run empty = runAdmin(with({QStringLiteral("member"), QStringLiteral("delete"), QStringLiteral("--card"),
                                     QStringLiteral("90000001")}));
    QVERIFY2(empty.exitCode == 0, qPrintable(empty.err));
    // The new card holds nothing, so it is deleted, and its number comes back under deleted.
    QCOMPARE(empty.json.value(QStringLiteral("deleted")).toString(), QStringLiteral("90000001"));
}

void TestMemberCommands::frozenCardAndPasswordLock()
{
    const QStringList card{QStringLiteral("--card"), QStringLiteral("80000001")};
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("freeze")} + card)).exitCode, 0);
    const Run refused = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("2号台"),
                                       QStringLiteral("--card"), QStringLiteral("80000001")}));
    // Once frozen, demo card 80000001 cannot open table 2号台.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("对不起，此卡已冻结，不能消费！")), qPrintable(refused.err));
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("restore")} + card)).exitCode, 0);
    const Run opened = runAdmin(with({QStringLiteral("open"), QStringLiteral("--table"), QStringLiteral("2号台"),
                                      QStringLiteral("--card"), QStringLiteral("80000001")}));
    // After restore the card opens the table, which stays open for the checkouts below.
    QVERIFY2(opened.exitCode == 0, qPrintable(opened.err));

    // The checkout arguments end with --password, so each call appends the password it tries.
    const QStringList checkout{QStringLiteral("checkout"), QStringLiteral("--table"), QStringLiteral("2号台"),
                               QStringLiteral("--password")};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(runAdmin(with(checkout + QStringList{QStringLiteral("1111")})).exitCode, 1);
    const Run locked = runAdmin(with(checkout + QStringList{QStringLiteral("2468")}));
    // After those five, even the right password 2468 is refused, the card is reported as locked,
    // and show says locked is true.
    QCOMPARE(locked.exitCode, 1);
    QVERIFY2(locked.err.contains(QStringLiteral("已被锁定")), qPrintable(locked.err));
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("show")} + card))
                 .json.value(QStringLiteral("locked"))
                 .toBool(),
             true);
    // Only a supervisor unlocks it.
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("unlock")} + card)).exitCode, 1);
    // Admin given a wrong password cannot unlock it either; with pw from initTestCase the unlock
    // succeeds.
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("unlock"), QStringLiteral("--authoriser"),
                                       QStringLiteral("Admin"), QStringLiteral("--authoriser-password"),
                                       QStringLiteral("wrong")} +
                           card))
                 .exitCode,
             1);
    const Run unlocked = runAdmin(with(QStringList{QStringLiteral("member"), QStringLiteral("unlock"),
                                                   QStringLiteral("--authoriser"), QStringLiteral("Admin"),
                                                   QStringLiteral("--authoriser-password"), QStringLiteral("pw")} +
                                       card));
    QVERIFY2(unlocked.exitCode == 0, qPrintable(unlocked.err));
    const Run paid = runAdmin(with(checkout + QStringList{QStringLiteral("2468")}));
    // Once unlocked, checkout with the right password succeeds.
    QVERIFY2(paid.exitCode == 0, qPrintable(paid.err));
}

// Each row is a call that must end with status 2, as opposed to refused actions, which end with 1:
// a missing action, a missing card, a card not in the data, a date in a form not accepted, a
// must-swipe value that is not a flag, and a class that does not exist.
void TestMemberCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no action") << QStringList{QStringLiteral("member"), QStringLiteral("--card"), QStringLiteral("1")};
    QTest::newRow("no card") << QStringList{QStringLiteral("member"), QStringLiteral("show")};
    QTest::newRow("unknown card") << QStringList{QStringLiteral("member"), QStringLiteral("show"), QStringLiteral("--card"),
                                                 QStringLiteral("404")};
    QTest::newRow("bad date") << QStringList{QStringLiteral("member"),     QStringLiteral("modify"),
                                             QStringLiteral("--card"),     QStringLiteral("80000002"),
                                             QStringLiteral("--valid-to"), QStringLiteral("31.12.2027")};
    QTest::newRow("bad flag") << QStringList{QStringLiteral("member-class"), QStringLiteral("modify"),
                                             QStringLiteral("--name"), QStringLiteral("金卡会员"),
                                             QStringLiteral("--must-swipe"), QStringLiteral("maybe")};
    QTest::newRow("unknown class") << QStringList{QStringLiteral("member-class"), QStringLiteral("delete"),
                                                  QStringLiteral("--name"), QStringLiteral("无此类")};
}

void TestMemberCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run r = runAdmin(with(arguments));
    QCOMPARE(r.exitCode, 2);
    // Only the presence of text on standard error is checked, not its wording.
    QVERIFY(!r.err.isEmpty());
}

// No GUI is needed, since everything runs in the separate program.
QTEST_GUILESS_MAIN(TestMemberCommands)
#include "test_membercommands.moc"
