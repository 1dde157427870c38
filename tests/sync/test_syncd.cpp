// lanvira-syncd as the program it is, on both store engines: branches registered with
// add-branch, the service on loopback, and calls made by a standard SOAP client (Python's
// zeep) from the service description.
#include "sync/cardrecord.h"
#include "testdb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

const QString kA = QStringLiteral("分店A");
const QString kB = QStringLiteral("分店B");

// Builds the command-line options that point lanvira-syncd at the store this test created: a
// single --sqlite path for SQLite, otherwise database, host, port, user and schema for Postgres.
// The password is not among them; storeEnvironment passes it instead.
QStringList storeArguments(const DbConfig &c)
{
    if (c.dialect == Dialect::Sqlite)
        return {QStringLiteral("--sqlite"), c.sqlitePath};
    return {QStringLiteral("--pg-database"), c.database, QStringLiteral("--pg-host"), c.host, QStringLiteral("--pg-port"),
            QString::number(c.port), QStringLiteral("--pg-user"), c.user, QStringLiteral("--pg-schema"), c.schema};
}

// Starts from the test's own environment so each child process finds what the test process finds.
// PGPASSWORD is added only when the config carries a password, so an SQLite run inherits the
// environment unchanged.
QProcessEnvironment storeEnvironment(const DbConfig &c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!c.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), c.password);
    return env;
}

// Runs a program to completion and returns its standard output parsed as one JSON object. Output
// that is not a JSON object yields an empty object, so callers see missing keys rather than a
// crash. The exit code goes out through exitCode, and a child still running after 60 seconds
// aborts the whole test run through qFatal.
QJsonObject runJson(const QString &program, const QStringList &args, const QProcessEnvironment &env, int *exitCode)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    *exitCode = p.exitCode();
    // Standard error is echoed to the test log for diagnosis only; it never changes the returned
    // object.
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qInfo("%s", err.constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Builds the wire text of one outgoing card record through sync::sentRecordText. Every field is
// fixed except card number and balance, which the receiving side checks after parsing.
QString sentRecord(const QString &card, double balance)
{
    sync::CardRecord c;
    c.card = card;
    c.balance = balance;
    c.goodsFee = 12;
    c.memberClass = QStringLiteral("金卡会员");
    c.name = QStringLiteral("张三");
    c.password = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    c.validTo = QStringLiteral("2030-01-01");
    c.registered = QStringLiteral("2026-12-01 10:00:00");
    return sync::sentRecordText(c);
}

} // namespace

class TestSyncd : public QObject {
    Q_OBJECT

    QString wsdl_;
    // Set at the start of zeepClientCallsTheService and reused by every zeep call, so on Postgres
    // the Python client also runs with PGPASSWORD set.
    QProcessEnvironment env_;

    // Runs the ZEEP_CALL script under python3 with the description address, branch, secret,
    // operation name and then the operation's own arguments, and returns the script's JSON. A
    // non-zero exit only warns, so the refusal checks can still read status and error. wsdl_ and
    // env_ must be set first.
    QJsonObject zeep(const QString &branch, const QString &secret, const QString &operation, const QStringList &args)
    {
        int code = 0;
        const QJsonObject out = runJson(QStringLiteral("/usr/bin/python3"),
                                        QStringList{QStringLiteral(ZEEP_CALL), wsdl_, branch, secret, operation} + args,
                                        env_, &code);
        if (code != 0)
            qWarning("zeep call exited with %d", code);
        return out;
    }

private Q_SLOTS:
    // Gives every test one row per store engine; currentDialect reads the row being run.
    void initTestCase_data() { addDialectRows(); }

    void zeepClientCallsTheService()
    {
        // An empty store, so the only branches are the two added below.
        TestDb storeDb(currentDialect(), Content::Empty);
        const QStringList store = storeArguments(storeDb.config());
        env_ = storeEnvironment(storeDb.config());
        int code = 0;
        // add-branch prints a JSON object whose secret is the branch's credential. An empty
        // secret, from a failed run or unparsable output, is caught by the check that both secrets
        // are non-empty.
        const QString secretA = runJson(QStringLiteral(LANVIRA_SYNCD), QStringList{"add-branch", kA} + store, env_, &code)
                                    .value(QStringLiteral("secret")).toString();
        QCOMPARE(code, 0);
        const QString secretB = runJson(QStringLiteral(LANVIRA_SYNCD), QStringList{"add-branch", kB} + store, env_, &code)
                                    .value(QStringLiteral("secret")).toString();
        QVERIFY(!secretA.isEmpty() && !secretB.isEmpty());
        // Registering kB a second time must exit with 1 rather than hand out a second secret.
        runJson(QStringLiteral(LANVIRA_SYNCD), QStringList{"add-branch", kB} + store, env_, &code);
        QCOMPARE(code, 1); // registered already

        QProcess server;
        server.setProcessEnvironment(env_);
        // Port 0 lets the system pick a free port. The server reports the address it bound as its
        // first output line, a JSON object with a listening key, so the test waits for output
        // before reading exactly one line.
        server.start(QStringLiteral(LANVIRA_SYNCD), QStringList{"serve", "--listen", "127.0.0.1:0"} + store);
        QVERIFY(server.waitForReadyRead(30000));
        const QJsonObject started = QJsonDocument::fromJson(server.readLine()).object();
        const QString base = started.value(QStringLiteral("listening")).toString();
        QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
        // The description at the address the halls use (either spelling of its last part).
        wsdl_ = base + QStringLiteral("/test/cgi-bin/MyFileUDP_New17.dll/wsdl/IIMyFirstWs");

        // A's send returns kNoChange, since nothing is waiting for A; the record stays queued for
        // the other branch.
        QCOMPARE(zeep(kA, secretA, "SendChangedCard", {sentRecord("8001", 55.5), "", "", kA}).value("result").toString(),
                 sync::kNoChange);
        // B asking with empty arguments receives A's record. The reply splits into two pieces; the
        // first is the record text, which parseReceivedRecord turns either into a card with its
        // origin branch or into a refusal message.
        const QString reply = zeep(kB, secretB, "SendChangedCard", {"", "", "", kB}).value("result").toString();
        const QStringList pieces = sync::replyPieces(reply);
        QCOMPARE(pieces.size(), 2);
        const sync::ParsedRecord record = sync::parseReceivedRecord(sync::recordFields(pieces.first()));
        QVERIFY2(record.record.has_value(), qPrintable(record.refusal));
        QCOMPARE(record.record->card.card, QStringLiteral("8001"));
        QCOMPARE(record.record->card.balance, 55.5);
        QCOMPARE(record.record->origin, kA);
        // ChangeState acknowledges the delivery; after it the same query returns kNoChange, so B
        // gets the record once.
        QCOMPARE(zeep(kB, secretB, "ChangeState", {kB}).value("result").toString(), QStringLiteral("OK"));
        QCOMPARE(zeep(kB, secretB, "SendChangedCard", {"", "", "", kB}).value("result").toString(), sync::kNoChange);

        // Refusals: a wrong secret, a call for another branch, a malformed record.
        QCOMPARE(zeep(kA, secretB, "ChangeState", {kA}).value("status").toInt(), 401);
        // A's credentials used in B's name are refused, with an error that names VPart_id.
        QVERIFY(zeep(kA, secretA, "ChangeState", {kB}).value("error").toString().contains(QLatin1String("VPart_id")));
        // The record text is malformed, so the service answers 500 with a non-empty error.
        const QJsonObject bad = zeep(kA, secretA, "SendChangedCard", {"8001,1,|", "", "", kA});
        QCOMPARE(bad.value("status").toInt(), 500);
        QVERIFY(!bad.value("error").toString().isEmpty());
        // An operation present in the description but not served is refused as not offered.
        QVERIFY(zeep(kA, secretA, "MyFileExists", {"x"}).value("error").toString().contains(QLatin1String("not offered")));

        // The server runs until stopped; a stop that takes longer than 10 seconds fails the test.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    // serve with no store options exits with 2; a listen address off loopback exits with 1 even
    // though a valid SQLite path is given.
    void badUsage()
    {
        int code = 0;
        runJson(QStringLiteral(LANVIRA_SYNCD), {"serve"}, QProcessEnvironment::systemEnvironment(), &code);
        QCOMPARE(code, 2);
        QTemporaryDir dir;
        runJson(QStringLiteral(LANVIRA_SYNCD),
                {"serve", "--listen", "0.0.0.0:0", "--sqlite", dir.filePath(QStringLiteral("s.db"))},
                QProcessEnvironment::systemEnvironment(), &code);
        QCOMPARE(code, 1); // plain HTTP off loopback
    }
};

// The test needs no widgets, so it runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestSyncd)
#include "test_syncd.moc"
