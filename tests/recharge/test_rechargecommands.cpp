// lanvira-admin recharge, points, store and release run as programs against a demo data
// folder: a recharge with a gift once the role asks a supervisor for it, a correction that
// would take the balance below 0, an exchange down to 0 points, a cue stored twice and
// released at once, a walk-in guest's take-out, and bad usage with status 2.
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

// Outcome of one program run: the exit code, standard output parsed as a JSON object (empty when
// the output is not a JSON object), and standard error as text for failure messages.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Runs the program built at LANVIRA_ADMIN and returns its exit code, its standard output read as
// JSON and its standard error; input, when given, is written to standard input before the channel
// is closed.
Run runAdmin(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    if (!input.isEmpty())
        p.write(input);
    // The write channel is closed on every run, even with no input, so a command that reads a
    // password from standard input sees end of input instead of waiting for the full timeout.
    p.closeWriteChannel();
    // The wait lasts up to 60 s and its result is not checked, so a hung run shows up only as a
    // failed exit-code comparison.
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// All slots share one data folder that initTestCase builds once, and they run in declared order,
// so state carries over: for example, the 储值 row count in rechargeWithGift and the 兑换积分 row count
// in exchangeToZero each expect exactly one row from that slot's own successful run.
class TestRechargeCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rechargeWithGift();
    void exchangeToZero();
    void storeAndRelease();
    void badUsage_data();
    void badUsage();

private:
    // The temporary folder that every run uses as its home; it is removed when the test object is
    // destroyed.
    QTemporaryDir home_;
    // Appends --home and the temporary folder to a command line, so every run works on the same
    // data.
    QStringList with(QStringList args) { return args << QStringLiteral("--home") << home_.path(); }
    // Counts Memberchange_Log rows of one ML_Type through the database configured for the folder;
    // the slots use it to show that refused commands write no log row.
    int changeLogRows(const QString &type)
    {
        auto db = openConfiguredDatabase(DataFolder(home_.path()));
        return db->scalar(QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = :v1"), {type}).toInt();
    }
};

void TestRechargeCommands::initTestCase()
{
    // Without a usable temporary folder, every run below would point at a missing home.
    QVERIFY(home_.isValid());
    // init --demo fills the folder with the demo data that the slots use: cards 80000001 and
    // 80000002, the goods, and the card password 2468.
    const Run init = runAdmin(with({QStringLiteral("init"), QStringLiteral("--demo"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")}));
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    // The administrator's role asks a supervisor for gifts and corrections.
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    QVERIFY(db);
    // Gives the 系统管理员 role two permissions that each need a password, one for gift recharges and
    // one for correction recharges. Every recharge below that includes a gift or a negative amount
    // then needs --authoriser.
    db->execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '权限', :v2)"),
                {QStringLiteral("系统管理员"), QStringLiteral("赠送充值需密码,平账充值需密码,")});
    // User 099, 领班, holds only 赠送充值. The digest of "sup" in su_pmspass is what
    // --authoriser-password must match, and the digest of "login" is a separate login password, so
    // "login" would not authorise anything.
    db->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, su_ty) "
                               "VALUES ('099', '领班', :v1, '系统管理员', '赠送充值,', :v2, 0)"),
                {passwordDigest(QStringLiteral("login")), passwordDigest(QStringLiteral("sup"))});
}

void TestRechargeCommands::rechargeWithGift()
{
    const QStringList gift{QStringLiteral("recharge"), QStringLiteral("--card"), QStringLiteral("80000001"),
                           QStringLiteral("--amount"), QStringLiteral("100"), QStringLiteral("--gift"),
                           QStringLiteral("20")};
    // With no authoriser the gift is refused with status 1, and the message names the missing
    // permission.
    const Run refused = runAdmin(with(gift));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("赠送充值")), qPrintable(refused.err));
    // With "-" as the authoriser password, the password comes from standard input, so "sup" is fed
    // there instead of appearing in the argument list.
    const Run done = runAdmin(with(gift + QStringList{QStringLiteral("--authoriser"), QStringLiteral("领班"),
                                                      QStringLiteral("--authoriser-password"), QStringLiteral("-")}),
                              "sup\n");
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    QCOMPARE(done.json.value(QStringLiteral("balance")).toDouble(), 620.0); // 500 + 100 + 20
    QCOMPARE(done.json.value(QStringLiteral("points")).toDouble(), 10.0);   // 100 yuan at 100/10
    const QJsonObject recharge = done.json.value(QStringLiteral("recharge")).toObject();
    QVERIFY(recharge.value(QStringLiteral("receipt")).toString().contains(QStringLiteral("赠送金额：20")));
    // Only the authorised run is logged; the refused run before it added no 储值 row.
    QCOMPARE(changeLogRows(QStringLiteral("储值")), 1);

    // The supervisor holds 赠送充值 but not 平账: a correction is refused.
    const Run correction =
        runAdmin(with({QStringLiteral("recharge"), QStringLiteral("--card"), QStringLiteral("80000001"),
                       QStringLiteral("--amount"), QStringLiteral("-20"), QStringLiteral("--authoriser"),
                       QStringLiteral("领班"), QStringLiteral("--authoriser-password"), QStringLiteral("sup")}));
    // A negative amount is a correction, which needs 平账. The supervisor lacks it, so the command
    // fails with status 1, even though the password is right.
    QCOMPARE(correction.exitCode, 1);
    // The count is still 1, so the refused correction left no log row.
    QCOMPARE(changeLogRows(QStringLiteral("储值")), 1);
}

void TestRechargeCommands::exchangeToZero()
{
    // --card-password is the last argument, so each run below appends the password it wants to
    // try.
    const QStringList exchange{QStringLiteral("points"),  QStringLiteral("--card"),  QStringLiteral("80000002"),
                               QStringLiteral("--goods"), QStringLiteral("可乐"),    QStringLiteral("--count"),
                               QStringLiteral("2"),       QStringLiteral("--card-password")};
    // A wrong card password stops the exchange with status 1 before any points are spent.
    const Run wrong = runAdmin(with(exchange + QStringList{QStringLiteral("1111")}));
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("会员卡错误！")), qPrintable(wrong.err));
    // Two of 可乐 at 50 points each take 100 of the card's 120 points.
    const Run done = runAdmin(with(exchange + QStringList{QStringLiteral("2468")}));
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    QCOMPARE(done.json.value(QStringLiteral("points")).toDouble(), 20.0); // 120 - 2 x 50
    // stockAfter reports the goods' stock after the exchange, as the command returns it.
    QCOMPARE(done.json.value(QStringLiteral("exchange")).toObject().value(QStringLiteral("stockAfter")).toDouble(), 22.0);
    // No --count is given here, and the run is refused for lack of points, which is what the
    // 30-point message below expects.
    const Run water = runAdmin(with({QStringLiteral("points"), QStringLiteral("--card"), QStringLiteral("80000002"),
                                     QStringLiteral("--goods"), QStringLiteral("矿泉水"),
                                     QStringLiteral("--card-password"), QStringLiteral("2468")}));
    QVERIFY2(water.exitCode == 1, "20 points do not buy 30");
    QVERIFY2(water.err.contains(QStringLiteral("对不起，卡积分不够兑换此商品！")), qPrintable(water.err));
    // Only the successful exchange is logged; the wrong-password run and the refusal added no row.
    QCOMPARE(changeLogRows(QStringLiteral("兑换积分")), 1);
}

void TestRechargeCommands::storeAndRelease()
{
    // The box names are UTF-8 byte literals, so they are converted with fromUtf8 before being
    // passed as arguments.
    for (const char *box : {"1号柜", "2号柜"}) {
        const Run stored = runAdmin(with({QStringLiteral("store"), QStringLiteral("--card"), QStringLiteral("80000001"),
                                          QStringLiteral("--goods"), QStringLiteral("球杆"), QStringLiteral("--box"),
                                          QString::fromUtf8(box)}));
        QVERIFY2(stored.exitCode == 0, qPrintable(stored.err));
    }
    const QStringList release{QStringLiteral("release"), QStringLiteral("--card"), QStringLiteral("80000001"),
                              QStringLiteral("--goods"), QStringLiteral("球杆"), QStringLiteral("--card-password")};
    // Password 0000 is wrong for the card, so nothing is released.
    QCOMPARE(runAdmin(with(release + QStringList{QStringLiteral("0000")})).exitCode, 1);
    const Run released = runAdmin(with(release + QStringList{QStringLiteral("2468")}));
    QVERIFY2(released.exitCode == 0, qPrintable(released.err));
    // One release with the right password takes out every 球杆 the card stored, here 2 rows from two
    // different boxes.
    QCOMPARE(released.json.value(QStringLiteral("rows")).toInt(), 2);
    // The loop checks each released row. The rows count above ensures it does not pass on an empty
    // array.
    for (const QJsonValue &row : released.json.value(QStringLiteral("stored")).toArray())
        QCOMPARE(row.toObject().value(QStringLiteral("state")).toString(), QStringLiteral("已取出"));

    // The guest storage is keyed by the guest's name instead of a card, so no card password is
    // involved.
    const QStringList guest{QStringLiteral("--guest"), QStringLiteral("王先生"), QStringLiteral("--goods"),
                            QStringLiteral("球服")};
    // The memo is stored with the guest's item, and it is the check that releasing needs to
    // confirm.
    QVERIFY(runAdmin(with(QStringList{QStringLiteral("store"), QStringLiteral("--box"), QStringLiteral("3号柜"),
                                      QStringLiteral("--memo"), QStringLiteral("车牌尾号？8848")} +
                          guest))
                .exitCode == 0);
    // Without --confirm-memo the guest's release is refused with status 1.
    QCOMPARE(runAdmin(with(QStringList{QStringLiteral("release")} + guest)).exitCode, 1);
    const Run out = runAdmin(with(QStringList{QStringLiteral("release"), QStringLiteral("--confirm-memo")} + guest));
    QVERIFY2(out.exitCode == 0, qPrintable(out.err));
    // The reply names the guest whose items were released, and the row count shows the one stored
    // item.
    QCOMPARE(out.json.value(QStringLiteral("guest")).toString(), QStringLiteral("王先生"));
    QCOMPARE(out.json.value(QStringLiteral("rows")).toInt(), 1);
}

// Each row is a command line expected to end with status 2 and a message on standard error. Note
// that an unknown card ("99") and an amount in exponent form ("1e3") count as bad usage here, not
// as refusals with status 1.
void TestRechargeCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("recharge without amount") << QStringList{QStringLiteral("recharge"), QStringLiteral("--card"),
                                                            QStringLiteral("80000001")};
    QTest::newRow("recharge of no card") << QStringList{QStringLiteral("recharge"), QStringLiteral("--card"),
                                                        QStringLiteral("99"), QStringLiteral("--amount"),
                                                        QStringLiteral("1")};
    QTest::newRow("amount not a number") << QStringList{QStringLiteral("recharge"), QStringLiteral("--card"),
                                                        QStringLiteral("80000001"), QStringLiteral("--amount"),
                                                        QStringLiteral("1e3")};
    // A count of 0 is rejected as usage even with the right password.
    QTest::newRow("count of 0") << QStringList{QStringLiteral("points"),  QStringLiteral("--card"),
                                               QStringLiteral("80000002"), QStringLiteral("--goods"),
                                               QStringLiteral("可乐"),    QStringLiteral("--count"),
                                               QStringLiteral("0"),       QStringLiteral("--card-password"),
                                               QStringLiteral("2468")};
    // A storage is for either a card or a guest, so giving both is bad usage.
    QTest::newRow("store for card and guest")
        << QStringList{QStringLiteral("store"),  QStringLiteral("--card"),  QStringLiteral("80000001"),
                       QStringLiteral("--guest"), QStringLiteral("x"),      QStringLiteral("--goods"),
                       QStringLiteral("球杆"),    QStringLiteral("--box"),  QStringLiteral("1号柜")};
    QTest::newRow("release without goods") << QStringList{QStringLiteral("release"), QStringLiteral("--guest"),
                                                          QStringLiteral("x")};
}

void TestRechargeCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run r = runAdmin(with(arguments));
    QCOMPARE(r.exitCode, 2);
    // A non-empty standard error shows the program explained the rejection, not just exited.
    QVERIFY(!r.err.isEmpty());
}

// No GUI is needed, because the slots only start processes and read the database.
QTEST_GUILESS_MAIN(TestRechargeCommands)
#include "test_rechargecommands.moc"
