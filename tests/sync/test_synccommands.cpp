// Two halls and one lanvira-syncd on loopback, all as the programs they are: a card
// recharged in hall A shows its new balance in hall B after one cycle; a card lost in B stays
// lost after A's next send; with the service stopped a cycle fails, nothing is marked sent, and
// everything arrives once it is back. Then the journal and bad usage.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the real admin and sync-daemon executables (LANVIRA_ADMIN, LANVIRA_SYNCD) as child
// processes over loopback. All state lives in one temporary directory: a home per hall and one
// SQLite store for the service. run() starts a program, feeds optional stdin, waits, and returns
// its exit code, stdout parsed as a JSON object, and stderr. The slots depend on running in
// declaration order: initTestCase prepares the service and both halls, each test builds on the
// balances and states left by the one before, and cleanupTestCase stops the service.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// stdin is closed even when no input is given, so a program that reads it sees end of file instead
// of waiting. A program still running after 60 s aborts the whole run through qFatal.
Run run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, arguments);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    // Output that is not a JSON object becomes an empty QJsonObject, so later lookups fail a
    // comparison instead of crashing.
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Both cards come from the demo data in each hall. The tests expect kCard1 at 600 and then 610
// after recharges of 100 and 10, and kCard2 at 250 after a recharge of 50.
const QString kCard1 = QStringLiteral("80000001");
const QString kCard2 = QStringLiteral("80000002");

} // namespace

class TestSyncCommands : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The service process lives across slots. It is stopped and restarted once, and each start
    // gets a new port.
    QProcess service_;
    int port_ = 0; // of the running service

    // Each hall's home is a subdirectory named A or B. The store is shared by the daemon and by
    // add-branch.
    QString home(const QString &hall) const { return dir_.filePath(hall); }
    QString store() const { return dir_.filePath(QStringLiteral("cards.db")); }

    // args is taken by value, so the appended --home never changes the caller's list.
    Run admin(const QString &hall, QStringList args, const QByteArray &input = QByteArray())
    {
        return run(QStringLiteral(LANVIRA_ADMIN), args << QStringLiteral("--home") << home(hall), input);
    }
    // Runs one sync cycle. The tests expect exit code 0 on success and 1 when the cycle is refused
    // or cannot reach the service.
    Run cycle(const QString &hall) { return admin(hall, {QStringLiteral("sync"), QStringLiteral("--once")}); }
    QJsonObject card(const QString &hall, const QString &id)
    {
        return admin(hall, {QStringLiteral("member"), QStringLiteral("show"), QStringLiteral("--card"), id}).json;
    }

    void startService()
    {
        service_.start(QStringLiteral(LANVIRA_SYNCD),
                       {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--sqlite"), store()});
        QVERIFY(service_.waitForReadyRead(30000));
        const QString url = QJsonDocument::fromJson(service_.readLine()).object().value(QStringLiteral("listening")).toString();
        QVERIFY2(url.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(url));
        port_ = url.section(QLatin1Char(':'), -1).toInt();
    }
    // Points both halls at the service (a new start takes whatever port is free).
    void pointHalls()
    {
        for (const QString &hall : {QStringLiteral("A"), QStringLiteral("B")})
            QCOMPARE(admin(hall, {QStringLiteral("param"), QStringLiteral("set"), QStringLiteral("会员卡信息同步服务器地址"),
                                  QStringLiteral("127.0.0.1:%1").arg(port_)})
                         .exitCode,
                     0);
    }
    void stopService()
    {
        // terminate then wait up to 10 s. cleanupTestCase relies on this to stop the instance
        // restarted in serviceStoppedThenBack.
        service_.terminate();
        QVERIFY(service_.waitForFinished(10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        startService();
        for (const QString &hall : {QStringLiteral("A"), QStringLiteral("B")}) {
            // The venue name must match the branch name registered with add-branch.
            const QString branch = QStringLiteral("分店") + hall;
            Run r = admin(hall, {QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--admin-password"),
                                 QStringLiteral("pw")});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QCOMPARE(admin(hall, {QStringLiteral("venue"), QStringLiteral("--name"), branch}).exitCode, 0);
            const Run added = run(QStringLiteral(LANVIRA_SYNCD),
                                  {QStringLiteral("add-branch"), branch, QStringLiteral("--sqlite"), store()});
            QCOMPARE(added.exitCode, 0);
            // The secret printed by add-branch is passed on stdin with a trailing newline rather
            // than as an argument.
            r = admin(hall, {QStringLiteral("sync"), QStringLiteral("--set-secret")},
                      added.json.value(QStringLiteral("secret")).toString().toUtf8() + '\n');
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // Switched off, a cycle is refused.
            QCOMPARE(cycle(hall).exitCode, 1);
            // The sync switch is turned on only after the refused cycle has proved it is off.
            QCOMPARE(admin(hall, {QStringLiteral("param"), QStringLiteral("set"), QStringLiteral("各分店同步会员卡信息"),
                                  QStringLiteral("是")})
                         .exitCode,
                     0);
        }
        pointHalls();
        // Both demo halls issued the same cards: B's copies are the newest.
        QCOMPARE(cycle(QStringLiteral("A")).exitCode, 0);
        QCOMPARE(cycle(QStringLiteral("B")).exitCode, 0);
        // The third cycle lets A take B's newer copies, so both halls start the tests in
        // agreement.
        QCOMPARE(cycle(QStringLiteral("A")).exitCode, 0);
    }

    void rechargeInAReachesB()
    {
        QCOMPARE(admin(QStringLiteral("A"), {QStringLiteral("recharge"), QStringLiteral("--card"), kCard1,
                                             QStringLiteral("--amount"), QStringLiteral("100")})
                     .exitCode,
                 0);
        const Run a = cycle(QStringLiteral("A"));
        QVERIFY2(a.exitCode == 0, qPrintable(a.err));
        // Only the recharged card is sent, which shows that the setup cycles left nothing else
        // pending.
        QCOMPARE(a.json.value(QStringLiteral("sent")).toArray(), QJsonArray{kCard1});
        const Run b = cycle(QStringLiteral("B"));
        QVERIFY2(b.exitCode == 0, qPrintable(b.err));
        QCOMPARE(b.json.value(QStringLiteral("updated")).toInt(), 1);
        QCOMPARE(card(QStringLiteral("B"), kCard1).value(QStringLiteral("balance")).toDouble(), 600.0);
        QCOMPARE(card(QStringLiteral("B"), kCard1).value(QStringLiteral("points")).toDouble(), 10.0);
    }

    void lostInBStaysLost()
    {
        // B loses the card and sends first, while A still holds it as usable.
        QCOMPARE(admin(QStringLiteral("B"), {QStringLiteral("member"), QStringLiteral("lose"), QStringLiteral("--card"), kCard2})
                     .exitCode,
                 0);
        QCOMPARE(cycle(QStringLiteral("B")).exitCode, 0);
        // A has not heard of it and recharges the card; its send does not make the card usable.
        QCOMPARE(admin(QStringLiteral("A"), {QStringLiteral("recharge"), QStringLiteral("--card"), kCard2,
                                             QStringLiteral("--amount"), QStringLiteral("50")})
                     .exitCode,
                 0);
        QCOMPARE(cycle(QStringLiteral("A")).exitCode, 0);
        QCOMPARE(cycle(QStringLiteral("B")).exitCode, 0);
        // B keeps the loss yet takes A's new balance. A's own cycle also brings the loss back to
        // A.
        QCOMPARE(card(QStringLiteral("B"), kCard2).value(QStringLiteral("state")).toString(), QStringLiteral("挂失"));
        QCOMPARE(card(QStringLiteral("B"), kCard2).value(QStringLiteral("balance")).toDouble(), 250.0);
        QCOMPARE(card(QStringLiteral("A"), kCard2).value(QStringLiteral("state")).toString(), QStringLiteral("挂失"));
    }

    void serviceStoppedThenBack()
    {
        stopService();
        QCOMPARE(admin(QStringLiteral("A"), {QStringLiteral("recharge"), QStringLiteral("--card"), kCard1,
                                             QStringLiteral("--amount"), QStringLiteral("10")})
                     .exitCode,
                 0);
        // Recharging works while the service is down, but the cycle exits 1, reports sendFailed,
        // marks nothing sent and records its first fault at stage 异常1.
        const Run down = cycle(QStringLiteral("A"));
        QCOMPARE(down.exitCode, 1);
        QCOMPARE(down.json.value(QStringLiteral("sendFailed")).toBool(), true);
        QCOMPARE(down.json.value(QStringLiteral("marked")).toInt(), 0);
        QCOMPARE(down.json.value(QStringLiteral("faults")).toArray().first().toObject().value(QStringLiteral("stage")).toString(),
                 QStringLiteral("异常1"));

        startService();
        pointHalls();
        // Because nothing was marked, A resends kCard1 on its first cycle after the restart, and B
        // then shows 600 + 10 = 610.
        const Run back = cycle(QStringLiteral("A"));
        QVERIFY2(back.exitCode == 0, qPrintable(back.err));
        QCOMPARE(back.json.value(QStringLiteral("sent")).toArray(), QJsonArray{kCard1});
        QCOMPARE(cycle(QStringLiteral("B")).exitCode, 0);
        QCOMPARE(card(QStringLiteral("B"), kCard1).value(QStringLiteral("balance")).toDouble(), 610.0);

        const Run journal = admin(QStringLiteral("A"), {QStringLiteral("sync"), QStringLiteral("--journal")});
        QCOMPARE(journal.exitCode, 0);
        QStringList types;
        for (const QJsonValue &row : journal.json.value(QStringLiteral("journal")).toArray())
            types << row.toObject().value(QStringLiteral("type")).toString();
        // The journal must hold the failure stage 异常1 alongside the other entry types listed.
        QVERIFY(types.contains(QStringLiteral("异常1")));
        QVERIFY(types.contains(QStringLiteral("导出")));
        QVERIFY(types.contains(QStringLiteral("导入")));
        QVERIFY(types.contains(QStringLiteral("777_2")));
    }

    // Each row is a usage error, and the admin program must exit with 2: sync without --once or
    // --journal, an impossible date, and an unknown operator.
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("neither --once nor --journal") << QStringList{QStringLiteral("sync")};
        QTest::newRow("bad day") << QStringList{QStringLiteral("sync"), QStringLiteral("--journal"), QStringLiteral("--from"),
                                                QStringLiteral("2026-02-30")};
        QTest::newRow("unknown operator") << QStringList{QStringLiteral("sync"), QStringLiteral("--once"),
                                                         QStringLiteral("--operator"), QStringLiteral("nobody")};
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        QCOMPARE(admin(QStringLiteral("A"), args).exitCode, 2);
    }

    void cleanupTestCase() { stopService(); }
};

QTEST_GUILESS_MAIN(TestSyncCommands)
#include "test_synccommands.moc"
