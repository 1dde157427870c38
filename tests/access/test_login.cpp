// Login outcomes, station choice, shift check, light-server notice and the rows written.
#include "access/login.h"
#include "common/clock.h"
#include "common/password.h"
#include "data/parameters.h"
#include "setup/installer.h"
#include "testdb.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

// Each test builds a fresh Hall and drives LoginService or the free login helpers. It then checks
// both the outcome and the rows left in SysLog and ChangeUserRecord, so a refusal that still wrote
// a row would fail.
class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void refusals_data();
    void refusals();
    void userListAndHint();
    void noBuiltInPassword();
    void sessionParametersFallBackToTheCatalogue();
    void stationChoice();
    void shiftStartAskedThenWritten();
    void otherOperatorOnDutyRefuses();
    void ownShiftElsewhereAllowsLogin();
    void rolesWithoutTableCommandsSkipShift();
    void lightServerNotice_data();
    void lightServerNotice();
    void logoutRow();

private:
    // The fixture every login test starts from: five roles, seven operators, two bar counters and
    // two cash stations. Each operator's password is a fixed prefix followed by the account name.
    struct Hall {
        explicit Hall(Dialect d);
        TestDb t;
        // Login time and shift start time come from this fixed clock; shiftStartAskedThenWritten
        // expects its time in the record it opens.
        FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(18, 0))};
        // The table name is appended to the SQL text, so only the fixed table names used in these
        // tests belong here.
        int rows(const QString &table) { return t->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    };
};

TestLogin::Hall::Hall(Dialect d) : t(d, Content::Schema)
{
    Db &db = *t;
    // SR_PMS0 is left empty. SR_PMS1 is the comma list of commands that decides, in the tests
    // below, whether a login goes through the shift check.
    auto role = [&](const QString &name, const QString &commands) {
        db.execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1) VALUES (:v1, '', :v2)"),
                   {name, commands});
    };
    // The administrator and the cashier roles hold "开台" and "结账"; the storekeeper and the waiter
    // hold neither. The cleaner's "开台设置" contains "开台" as text but is a different item.
    role(QStringLiteral("系统管理员"), QStringLiteral("开台,结账,桌台设置,"));
    role(QStringLiteral("收银员"), QStringLiteral("开台,结账,"));
    role(QStringLiteral("库管"), QStringLiteral("商品入库,"));
    role(QStringLiteral("服务员"), QStringLiteral("点单,"));
    role(QStringLiteral("保洁"), QStringLiteral("开台设置,"));
    // su_ty carries the disabled flag. A value of 1 hides the operator from loginUserNames and
    // makes login answer as if the account did not exist.
    auto user = [&](const QString &id, const QString &name, const QString &r, int disabled = 0) {
        db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES "
                                  "(:v1, :v2, :v3, :v4, :v5)"),
                   {id, name, passwordDigest(QStringLiteral("pw-") + name), r, disabled});
    };
    user(QStringLiteral("001"), QStringLiteral("Admin"), QStringLiteral("系统管理员"));
    user(QStringLiteral("003"), QStringLiteral("小王"), QStringLiteral("收银员"));
    user(QStringLiteral("002"), QStringLiteral("小李"), QStringLiteral("收银员"));
    user(QStringLiteral("004"), QStringLiteral("老张"), QStringLiteral("库管"));
    user(QStringLiteral("005"), QStringLiteral("阿强"), QStringLiteral("服务员"));
    user(QStringLiteral("006"), QStringLiteral("停用"), QStringLiteral("收银员"), 1);
    user(QStringLiteral("007"), QStringLiteral("阿姨"), QStringLiteral("保洁"));
    db.execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES ('吧台'), ('二楼吧台')"));
    // Each cash station belongs to a bar counter, which becomes the session's stockBarCounter:
    // "收银台" gives "吧台" and "二楼收银" gives "二楼吧台". The second station's BC_Memo is the machine key
    // that stationChoiceFor matches to bind a PC to it; the first station has none.
    db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) VALUES "
                              "('收银台', '吧台', -1, ''), ('二楼收银', '二楼吧台', -1, '00-11-22-33-44-55')"));
}

// The label column is what the caller shows beside the station box. A missing station is refused
// with "请选择！" followed by the label without its colon, so "所在收银台:" becomes "请选择！所在收银台". focus
// names the field to return to, and clearPassword is expected only when focus is "password".
void TestLogin::refusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("cashier without station") << QStringLiteral("小王") << QStringLiteral("pw-小王") << QString()
                                             << QStringLiteral("所在收银台:") << QStringLiteral("请选择！所在收银台")
                                             << QStringLiteral("station");
    QTest::newRow("storekeeper without bar") << QStringLiteral("老张") << QStringLiteral("pw-老张") << QString()
                                             << QStringLiteral("所在收吧台:") << QStringLiteral("请选择！所在收吧台")
                                             << QStringLiteral("station");
    QTest::newRow("empty user") << QString() << QString() << QString() << QString()
                                << QStringLiteral("请输入登录帐号！") << QStringLiteral("user");
    QTest::newRow("unknown user") << QStringLiteral("谁") << QStringLiteral("x") << QString() << QString()
                                  << QStringLiteral("对不起，此操作员不存在！") << QStringLiteral("user");
    // This row supplies the right password and a station and still gets the not-exist message, so
    // a disabled account is refused before its password is checked.
    QTest::newRow("disabled user") << QStringLiteral("停用") << QStringLiteral("pw-停用") << QStringLiteral("收银台")
                                   << QString() << QStringLiteral("对不起，此操作员不存在！") << QStringLiteral("user");
    QTest::newRow("wrong password") << QStringLiteral("小王") << QStringLiteral("nope") << QStringLiteral("收银台")
                                    << QString() << QStringLiteral("对不起，登录密码不正确！")
                                    << QStringLiteral("password");
    // An empty password gets the same answer as a wrong one.
    QTest::newRow("empty password") << QStringLiteral("小王") << QString() << QStringLiteral("收银台") << QString()
                                    << QStringLiteral("对不起，登录密码不正确！") << QStringLiteral("password");
}

void TestLogin::refusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, station);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Hall h(currentDialect());
    LoginService service(*h.t, h.clock);
    const LoginOutcome out = service.login({user, password, station, label});
    QCOMPARE(out.step, LoginStep::Refused);
    QCOMPARE(out.message, message);
    QCOMPARE(out.focusField, focus);
    QCOMPARE(out.clearPassword, focus == QLatin1String("password"));
    QCOMPARE(h.rows(QStringLiteral("SysLog")), 0);
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 0);
}

void TestLogin::userListAndHint()
{
    Hall h(currentDialect());
    // The disabled operator and the waiter "阿强" are both missing from the list; the remaining
    // names follow SU_ID order.
    QCOMPARE(loginUserNames(*h.t), (QStringList{QStringLiteral("Admin"), QStringLiteral("小李"), QStringLiteral("小王"),
                                               QStringLiteral("老张"), QStringLiteral("阿姨")}));
    // isNewInstallation is true on a database that has operators and stations but no PlayRecord
    // row. A single PlayRecord row makes it false.
    QVERIFY(isNewInstallation(*h.t));
    h.t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES ('P1', 'A', 1)"));
    QVERIFY(!isNewInstallation(*h.t));
}

void TestLogin::noBuiltInPassword()
{
    // A new database lets in exactly the password given when it was made: no account of it
    // opens with a password written into the program.
    for (const QString &given : {TestDb::kAdminPassword, QStringLiteral("另一个密码")}) {
        // Starting from Content::Empty means initialiseDatabase creates every account itself,
        // using only the password in InitOptions.
        TestDb t(currentDialect(), Content::Empty);
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(18, 0)));
        initialiseDatabase(*t, InitOptions{given, false}, clock);
        QVERIFY(isNewInstallation(*t));
        // Every created account must store the digest of the given password as its login password.
        // Its authorisation password is either empty or that same digest.
        Query q = t->exec(QStringLiteral("SELECT SU_Name, SU_PASS, su_pmspass FROM SysUser"));
        int accounts = 0;
        while (q.next()) {
            ++accounts;
            QCOMPARE(q.text(1), passwordDigest(given));
            QVERIFY(q.text(2).isEmpty() || q.text(2) == passwordDigest(given));
        }
        QVERIFY(accounts > 0);
        LoginService service(*t, clock);
        // value(0) yields an empty string when Admin is offered no station, so the loop still
        // runs.
        const QString station = stationChoiceFor(*t, QStringLiteral("Admin"), QString()).stations.value(0);
        const QString other = given == TestDb::kAdminPassword ? QStringLiteral("另一个密码") : TestDb::kAdminPassword;
        for (const QString &user : loginUserNames(*t)) {
            QCOMPARE(service.login({user, other, station, QString(), true}).message,
                     QStringLiteral("对不起，登录密码不正确！"));
            QCOMPARE(service.login({user, QString(), station, QString(), true}).message,
                     QStringLiteral("对不起，登录密码不正确！"));
        }
        // The fifth request field is confirmShiftStart. Setting it to true keeps Admin, whose role
        // holds the table commands, from stopping at ConfirmShiftStart.
        QCOMPARE(service.login({QStringLiteral("Admin"), given, station, QString(), true}).step, LoginStep::LoggedIn);
        // The hint shown for a new installation must not contain the password, whichever of the
        // two was used.
        QVERIFY(!kInitialPasswordHint.contains(given));
    }
}

// SysSetItems rows form the parameter catalogue; ss_defult is the value used when an operator has
// no row of his own.
void TestLogin::sessionParametersFallBackToTheCatalogue()
{
    Hall h(currentDialect());
    auto item = [&](const QString &name, const QString &value) {
        h.t->execute(QStringLiteral("INSERT INTO SysSetItems (ss_In, ss_defult, ss_DS, SS_ValueType, ss_index, "
                                    "ss_CIndex) VALUES (:v1, :v2, '', 0, 1, 1)"),
                     {name, value});
    };
    item(param::MoneyDecimals, QStringLiteral("1"));
    item(param::OperateOthersTables, QStringLiteral("是"));
    item(param::BranchSync, QStringLiteral("是"));
    // 小王 has a row of his own for one of them; 老张 has none.
    writeParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals, QStringLiteral("0"));
    LoginService service(*h.t, h.clock);
    LoginOutcome out = service.login({QStringLiteral("老张"), QStringLiteral("pw-老张"), QStringLiteral("吧台"), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.moneyDecimals, 1);
    QCOMPARE(out.session.operateOthersTables, QStringLiteral("是"));
    QCOMPARE(out.session.branchSync, QStringLiteral("是"));
    QCOMPARE(out.session.parameters.value(param::OperateOthersTables), QStringLiteral("是"));
    // Parameters the catalogue does not know keep the login's fallbacks.
    QCOMPARE(out.session.syncServer, QStringLiteral("127.0.0.1"));
    out = service.login({QStringLiteral("小王"), QStringLiteral("pw-小王"), QStringLiteral("收银台"), QString(), true});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    // 小王's own row (0) wins over the catalogue default (1), while a parameter he has no row for
    // still comes from the catalogue.
    QCOMPARE(out.session.moneyDecimals, 0);
    QCOMPARE(out.session.operateOthersTables, QStringLiteral("是"));
}

// The label and the list depend on the role. A cashier gets "所在收银台:", the CashBar names, and must
// pick one. The waiter gets "所在前置机:", the BarCounter names, and may leave it empty. The cleaner
// gets no list and kDefaultStationLabel. A key that matches no BC_Memo binds nothing.
void TestLogin::stationChoice()
{
    Hall h(currentDialect());
    StationChoice c = stationChoiceFor(*h.t, QStringLiteral("小王"), QStringLiteral("aa-bb-cc-dd-ee-ff"));
    QCOMPARE(c.label, QStringLiteral("所在收银台:"));
    QCOMPARE(c.stations, (QStringList{QStringLiteral("二楼收银"), QStringLiteral("收银台")}));
    QVERIFY(c.boundStation.isEmpty());
    QVERIFY(c.stationRequired());

    c = stationChoiceFor(*h.t, QStringLiteral("阿强"), QString());
    QCOMPARE(c.label, QStringLiteral("所在前置机:"));
    QCOMPARE(c.stations, (QStringList{QStringLiteral("二楼吧台"), QStringLiteral("吧台")}));
    QVERIFY(!c.stationRequired());

    c = stationChoiceFor(*h.t, QStringLiteral("阿姨"), QString());
    QVERIFY(c.stations.isEmpty());
    QCOMPARE(c.label, kDefaultStationLabel);

    // This PC is bound to a cashier station: only that one is offered, selected.
    c = stationChoiceFor(*h.t, QStringLiteral("小王"), QStringLiteral("00-11-22-33-44-55"));
    QCOMPARE(c.stations, QStringList{QStringLiteral("二楼收银")});
    QCOMPARE(c.boundStation, QStringLiteral("二楼收银"));

    // A custom role logs in without a station.
    LoginService service(*h.t, h.clock);
    const LoginOutcome out = service.login({QStringLiteral("阿姨"), QStringLiteral("pw-阿姨"), QString(), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.station, QString());
}

// The first, unconfirmed login only asks: the message names the operator twice and nothing is
// written. Repeating it with confirmShiftStart opens a ChangeUserRecord row at the clock time with
// cr_state 0. It also writes one SysLog row whose type is "登录", a separator and the station, with
// spacing exactly as stored.
void TestLogin::shiftStartAskedThenWritten()
{
    Hall h(currentDialect());
    // This operator's own MoneyDecimals row is where the session's moneyDecimals of 1 comes from.
    writeParameter(*h.t, QStringLiteral("小王"), param::MoneyDecimals, QStringLiteral("1"));
    LoginService service(*h.t, h.clock);
    LoginRequest r{QStringLiteral("小王"), QStringLiteral("pw-小王"), QStringLiteral("收银台"), QString()};
    LoginOutcome out = service.login(r);
    QCOMPARE(out.step, LoginStep::ConfirmShiftStart);
    QCOMPARE(out.message, QStringLiteral("当班记录表中无小王的最新当班记录，确认小王 要开始当班？"));
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 0);
    QCOMPARE(h.rows(QStringLiteral("SysLog")), 0);

    r.confirmShiftStart = true;
    out = service.login(r);
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.operatorId, QStringLiteral("003"));
    QCOMPARE(out.session.role, QStringLiteral("收银员"));
    // The fixture puts "收银台" under "吧台", hence this stock bar counter.
    QCOMPARE(out.session.stockBarCounter, QStringLiteral("吧台"));
    QCOMPARE(out.session.moneyDecimals, 1);
    QCOMPARE(out.session.loginTime, h.clock.now());
    Query q = h.t->exec(QStringLiteral("SELECT Cr_Jbr, CR_kssj, cr_bar, cr_state FROM ChangeUserRecord"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("小王"));
    QCOMPARE(q.text(1), QStringLiteral("2026-12-16 18:00:00"));
    QCOMPARE(q.text(2), QStringLiteral("收银台"));
    QCOMPARE(q.integer(3), 0);
    QCOMPARE(h.t->scalar(QStringLiteral("SELECT log_type FROM SysLog")).toString(), QStringLiteral("登录  _   收银台"));

    // The next login finds the open shift and asks nothing.
    out = service.login({QStringLiteral("小王"), QStringLiteral("pw-小王"), QStringLiteral("收银台"), QString()});
    // The third login finds the record just opened, so no second one is written.
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 1);
}

// Another operator's open record at the same station refuses the login even with the shift start
// pre-confirmed. Neither a shift record nor a log row is added.
void TestLogin::otherOperatorOnDutyRefuses()
{
    Hall h(currentDialect());
    h.t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES "
                                "('小李', '2026-12-16 08:00:00', '收银台', 0)"));
    LoginService service(*h.t, h.clock);
    const LoginOutcome out =
        service.login({QStringLiteral("小王"), QStringLiteral("pw-小王"), QStringLiteral("收银台"), QString(), true});
    QCOMPARE(out.step, LoginStep::Refused);
    QCOMPARE(out.message, QStringLiteral("本吧台目前有其他操作员当班，且没有交接班，您不能登录！"));
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 1);
    QCOMPARE(h.rows(QStringLiteral("SysLog")), 0);
}

// An open record of the same operator at another station does not block him. The login goes
// through without asking, and no second record appears.
void TestLogin::ownShiftElsewhereAllowsLogin()
{
    Hall h(currentDialect());
    h.t->execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES "
                                "('小王', '2026-12-16 08:00:00', '二楼收银', 0)"));
    LoginService service(*h.t, h.clock);
    const LoginOutcome out =
        service.login({QStringLiteral("小王"), QStringLiteral("pw-小王"), QStringLiteral("收银台"), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 1);
}

// Admin's role holds both table commands, yet Admin logs in without being asked. The cleaner's
// "开台设置" does not count as "开台". Each of the three logins writes one SysLog row, and none opens a
// shift.
void TestLogin::rolesWithoutTableCommandsSkipShift()
{
    Hall h(currentDialect());
    LoginService service(*h.t, h.clock);
    // The storekeeper's role holds neither 开台 nor 结账; the administrator is exempt.
    LoginOutcome out =
        service.login({QStringLiteral("老张"), QStringLiteral("pw-老张"), QStringLiteral("吧台"), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.stockBarCounter, QStringLiteral("吧台"));
    // "二楼收银" belongs to "二楼吧台", hence the different stock bar counter.
    out = service.login({QStringLiteral("Admin"), QStringLiteral("pw-Admin"), QStringLiteral("二楼收银"), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(out.session.stockBarCounter, QStringLiteral("二楼吧台"));
    // 开台设置 merely contains 开台: no shift check for that role either.
    out = service.login({QStringLiteral("阿姨"), QStringLiteral("pw-阿姨"), QString(), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    QCOMPARE(h.rows(QStringLiteral("ChangeUserRecord")), 0);
    QCOMPARE(h.rows(QStringLiteral("SysLog")), 3);
}

// The operator's LampLocation parameter decides the notice. "0" or no parameter sends nothing; any
// other value, such as "1" or "2", sends a sign-in notice. A failed send turns the login into a
// refusal.
void TestLogin::lightServerNotice_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("sendSucceeds");
    QTest::addColumn<bool>("expectSent");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("local controller") << QStringLiteral("0") << false << false << true;
    QTest::newRow("no setting") << QString() << false << false << true;
    QTest::newRow("network, sent") << QStringLiteral("1") << true << true << true;
    QTest::newRow("any other value is network") << QStringLiteral("2") << true << true << true;
    QTest::newRow("network, send fails") << QStringLiteral("1") << false << true << false;
}

void TestLogin::lightServerNotice()
{
    QFETCH(QString, location);
    QFETCH(bool, sendSucceeds);
    QFETCH(bool, expectSent);
    QFETCH(bool, loggedIn);
    Hall h(currentDialect());
    // An empty location means no parameter row is written at all, which is the "no setting" case.
    if (!location.isEmpty())
        writeParameter(*h.t, QStringLiteral("老张"), param::LampLocation, location);
    QStringList sent;
    // The injected sender records each call as the operator name plus in or out, and fills in the
    // error text on failure. Its bool result is what LoginService treats as success.
    LoginService service(*h.t, h.clock, [&](Db &, const QString &op, bool exiting, QString *error) {
        sent << op + (exiting ? QStringLiteral(" out") : QStringLiteral(" in"));
        if (!sendSucceeds)
            *error = QStringLiteral("network unreachable");
        return sendSucceeds;
    });
    const LoginOutcome out =
        service.login({QStringLiteral("老张"), QStringLiteral("pw-老张"), QStringLiteral("吧台"), QString()});
    QCOMPARE(sent, expectSent ? QStringList{QStringLiteral("老张 in")} : QStringList());
    QCOMPARE(out.step == LoginStep::LoggedIn, loggedIn);
    // On a failed notice the login is refused with the server message, and no SysLog row is
    // written.
    if (!loggedIn) {
        QCOMPARE(out.message, QStringLiteral("服务器设置或者网络有问题，往灯控服务器发送信息失败！"));
        QCOMPARE(h.rows(QStringLiteral("SysLog")), 0);
    }
}

// logout sends through the same sender with exiting set to true. It then adds a "退出" row for the
// same station after the "登录" row, and the rows are read back in log_id order.
void TestLogin::logoutRow()
{
    Hall h(currentDialect());
    writeParameter(*h.t, QStringLiteral("老张"), param::LampLocation, QStringLiteral("1"));
    QStringList sent;
    LoginService service(*h.t, h.clock, [&](Db &, const QString &op, bool exiting, QString *) {
        sent << op + (exiting ? QStringLiteral(" out") : QStringLiteral(" in"));
        return !exiting; // a failing sign-out is ignored
    });
    const LoginOutcome out =
        service.login({QStringLiteral("老张"), QStringLiteral("pw-老张"), QStringLiteral("吧台"), QString()});
    QCOMPARE(out.step, LoginStep::LoggedIn);
    service.logout(out.session);
    QCOMPARE(sent, (QStringList{QStringLiteral("老张 in"), QStringLiteral("老张 out")}));
    Query q = h.t->exec(QStringLiteral("SELECT log_type FROM SysLog ORDER BY log_id"));
    QStringList types;
    while (q.next())
        types << q.text(0);
    QCOMPARE(types, (QStringList{QStringLiteral("登录  _   吧台"), QStringLiteral("退出  _   吧台")}));
}

QTEST_GUILESS_MAIN(TestLogin)
#include "test_login.moc"
