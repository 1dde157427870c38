// lanvira-admin param and log as a user runs them: a parameter set for one operator only,
// a password read back masked, the log of the change found by its kind, and bad usage.
#include "common/password.h"
#include "data/databaseini.h"
#include "data/parameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

namespace {

// Result of one run of the admin program: its exit code, its standard output parsed as a JSON
// object, and its standard error as text.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Starts the executable at the LANVIRA_ADMIN path and writes input to its standard input. It then
// closes that channel so a command reading stdin sees the end.
Run runAdmin(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(LANVIRA_ADMIN), arguments);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 60 seconds. Output that does not parse as a JSON object gives an empty object.
    p.waitForFinished(60000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the value of the first entry in the "parameters" array, or an empty string when the
// array or entry is absent.
QString firstValue(const Run &r)
{
    return r.json.value(QStringLiteral("parameters")).toArray().at(0).toObject().value(QStringLiteral("value")).toString();
}

} // namespace

class TestSettingsCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void paramPerOperator();
    void logOfTheChange();
    void badUsage_data();
    void badUsage();

private:
    // Every test in the class shares this data folder. logOfTheChange therefore relies on the
    // password change made earlier in paramPerOperator.
    QTemporaryDir home_;
    // Appends --home and the temporary folder to each command line.
    QStringList with(QStringList args) const { return args << QStringLiteral("--home") << home_.path(); }
};

void TestSettingsCommands::initTestCase()
{
    // With "-" as the value of --admin-password, the password is read from standard input, here
    // "pw".
    const Run r = runAdmin(with({QStringLiteral("init"), QStringLiteral("--admin-password"), QStringLiteral("-")}),
                           "pw\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    // 小王 is inserted straight into the database, so commands have a second operator beside Admin.
    db->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME) VALUES ('002', '小王', '', '收银员')"));
}

void TestSettingsCommands::paramPerOperator()
{
    Run r = runAdmin(with({QStringLiteral("param"), QStringLiteral("--operator"), QStringLiteral("小王"),
                           QStringLiteral("set"), param::MoneyDecimals, QStringLiteral("0")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(firstValue(r), QStringLiteral("0"));
    // Setting a value with --operator 小王 leaves Admin at his reference value 2.
    r = runAdmin(with({QStringLiteral("param"), QStringLiteral("--operator"), QStringLiteral("Admin"),
                       QStringLiteral("get"), param::MoneyDecimals}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(firstValue(r), QStringLiteral("2"));

    // Without --operator: every operator; a password is stored as its digest and read masked.
    r = runAdmin(with({QStringLiteral("param"), QStringLiteral("set"), param::ClearDataPassword, QStringLiteral("清空")}));
    // With no --operator the value is set for every operator, as the loop below checks for both
    // Admin and 小王.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(firstValue(r), QStringLiteral("******"));
    auto db = openConfiguredDatabase(DataFolder(home_.path()));
    for (const QString &op : {QStringLiteral("Admin"), QStringLiteral("小王")})
        QCOMPARE(readParameter(*db, op, param::ClearDataPassword).value_or(QString()),
                 passwordDigest(QStringLiteral("清空")));

    // An ill-formed time exits with code 1 and the validation message on standard error. Malformed
    // command lines exit with 2 instead, as badUsage shows.
    r = runAdmin(with({QStringLiteral("param"), QStringLiteral("set"), param::BusinessDayStart, QStringLiteral("8点")}));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("营业开始时间格式错误")), qPrintable(r.err));
}

void TestSettingsCommands::logOfTheChange()
{
    const Run r = runAdmin(with({QStringLiteral("log"), QStringLiteral("--kind"), QStringLiteral("授权")}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonArray rows = r.json.value(QStringLiteral("log")).toArray();
    // The single 授权 entry is the log of the password change, and its type contains the parameter's
    // name.
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.at(0).toObject().value(QStringLiteral("type")).toString().contains(param::ClearDataPassword));
    // A --to date before every entry gives exit code 0 and an empty "log" array, not an error.
    const Run none = runAdmin(with({QStringLiteral("log"), QStringLiteral("--to"), QStringLiteral("2000-01-01")}));
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.json.value(QStringLiteral("log")).toArray().size(), 0);
}

// Each row is a malformed command line: a missing action or value, an unknown action, an unknown
// parameter, or a date with month 13.
void TestSettingsCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("param without action") << QStringList{QStringLiteral("param")};
    QTest::newRow("param set without value") << QStringList{QStringLiteral("param"), QStringLiteral("set"), param::MoneyDecimals};
    QTest::newRow("param unknown action") << QStringList{QStringLiteral("param"), QStringLiteral("put"), param::MoneyDecimals};
    QTest::newRow("param unknown name") << QStringList{QStringLiteral("param"), QStringLiteral("get"), QStringLiteral("无此参数")};
    QTest::newRow("log bad day") << QStringList{QStringLiteral("log"), QStringLiteral("--from"), QStringLiteral("2026-13-01")};
}

// Every malformed command line must exit with code 2.
void TestSettingsCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(runAdmin(with(arguments)).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestSettingsCommands)
#include "test_settingscommands.moc"
