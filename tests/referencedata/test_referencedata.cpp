// What a new installation starts with (parameters, menus, roles, Admin, set-up steps) and
// the demo hall's tables and tariff, on both engines.
#include "access/authorise.h"
#include "access/rolerights.h"
#include "access/roles.h"
#include "billing/feeengine.h"
#include "billing/tariffloader.h"
#include "common/clock.h"
#include "common/password.h"
#include "common/timetext.h"
#include "common/permissions.h"
#include "setup/installer.h"
#include "data/parameters.h"
#include "setup/referencedata.h"
#include "tables/opentable.h"
#include "testdb.h"

#include <QSet>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

enum class Kind { YesNo, Number, Text };

// Kind says how a parameter's catalogue default must parse. YesNo must be one of the two yes/no
// words, Number must parse as a 64-bit integer, and Text is checked only against an expected
// value. Only Number maps to SS_ValueType 1; YesNo and Text both map to 0.
QStringList column(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// Reads the single value of a scalar query as an int. The tests use it for COUNT(*) queries, where
// exactly 0 or 1 is often the required answer.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

} // namespace

// QTest::addColumn<Kind> and QFETCH(Kind, …) can only carry the enum in data rows once it is
// registered as a metatype.
Q_DECLARE_METATYPE(Kind)

class TestReferenceData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data rows added here make QtTest run every test function once per dialect row.
    // currentDialect() in each test then picks that row's engine.
    void initTestCase_data() { addDialectRows(); }
    void parameterCatalogue_data();
    void parameterCatalogue();
    void clearDataPasswordIsTheAdminDigest();
    void adminLogsInAndAuthorisesEverything();
    void builtInRolesHoldExistingCommands();
    void menusAreComplete();
    void setupSteps();
    void demoTables();
    void demoTariffCoversEveryBaseItem();
    void demoTariffPrices_data();
    void demoTariffPrices();
    void demoGoodsAndCards();
    void initialisingTwiceIsRefused();
};

// Every parameter the program reads, with the defaults that are fixed for a new hall.
void TestReferenceData::parameterCatalogue_data()
{
    // Each catalogue row names one parameter, the kind its default must have, and the exact
    // default, if that default is fixed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("expected"); // null: any value of the kind

    // A default-constructed QString is null, which marks "any value of the kind".
    // QStringLiteral("") is not null, so the LampPort row still demands an empty default.
    const QString any;
    // The parameter name doubles as the data tag, so a failing row is reported by the name of the
    // parameter it concerns.
    auto row = [](const QString &name, Kind kind, const QString &expected) {
        QTest::newRow(qPrintable(name)) << name << kind << expected;
    };
    row(param::MoneyDecimals, Kind::Number, QStringLiteral("2"));
    row(param::ZeroStockSale, Kind::YesNo, any);
    row(param::PrintReceipt, Kind::YesNo, any);
    row(param::ReceiptGoodsLines, Kind::YesNo, any);
    row(param::ReceiptTableChangeLines, Kind::YesNo, any);
    row(param::BranchSync, Kind::YesNo, QStringLiteral("否"));
    row(param::SyncImportMinutes, Kind::Number, QStringLiteral("9000000"));
    row(param::SyncExportMinutes, Kind::Number, QStringLiteral("9000000"));
    row(param::SyncServer, Kind::Text, QStringLiteral("127.0.0.1"));
    row(param::LampOffOnPause, Kind::YesNo, any);
    row(param::CashierSellsGoods, Kind::YesNo, any);
    row(param::OperateOthersTables, Kind::YesNo, any);
    row(param::TakeAwayAndIssueReminders, Kind::YesNo, any);
    row(param::LampLocation, Kind::Number, QStringLiteral("0"));
    row(param::LampServerIp, Kind::Text, QStringLiteral("127.0.0.1"));
    row(param::LampServerPort, Kind::Number, QStringLiteral("9999"));
    row(param::LampType, Kind::Number, QStringLiteral("1"));
    row(param::LampPort, Kind::Text, QStringLiteral(""));
    row(param::LampBaudRate, Kind::Number, QStringLiteral("0"));
    row(param::LampMake, Kind::Number, QStringLiteral("1"));
    // Read as "1" = on by opening, checkout, merge and change of table.
    row(param::LampOnOpenOffCheckout, Kind::Number, any);
    row(param::DepositTablesMayOrder, Kind::YesNo, any);
    // Read as "1" = the cashier must type the cash received.
    row(param::MustTypeCashReceived, Kind::Number, any);
    row(param::VouchersAllowed, Kind::YesNo, QStringLiteral("否"));
    row(param::VoucherNotAboveBaseFee, Kind::YesNo, QStringLiteral("是"));
    row(param::SpeakAmount, Kind::YesNo, any);
    row(param::ForbidClockChange, Kind::YesNo, any);
    // The comparison in parameterCatalogue is exact text equality. This row passes only if
    // passwordDigest gives the same text for the same password each time, and if the catalogue
    // stores that digest rather than the password itself.
    row(param::ClearDataPassword, Kind::Text, passwordDigest(TestDb::kAdminPassword));
    row(param::BusinessDayStart, Kind::Text, QStringLiteral("00:00:00"));
    row(param::ShowMainMenu, Kind::YesNo, any);
    row(param::ShowLeftMenu, Kind::YesNo, any);
    row(param::ShowToolbar, Kind::YesNo, any);
}

// Looks up one catalogue entry by name and requires exactly one. It then checks the default
// against the expected value and the kind, checks that the entry's page exists once, and checks
// that Admin's SysSet row mirrors the catalogue's default, page and row.
void TestReferenceData::parameterCatalogue()
{
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    QFETCH(QString, expected);
    // Each data row builds its own database holding only reference rows, so no row can see another
    // row's state.
    TestDb t(currentDialect(), Content::ReferenceRows);

    Query item = t->exec(QStringLiteral("SELECT ss_defult, SS_ValueType, ss_index, ss_CIndex FROM SysSetItems "
                                        "WHERE ss_In = :v1"),
                         {name});
    // Calling next() twice detects both cases: the first call fails when the parameter is absent,
    // and the second succeeds when it is listed twice.
    QVERIFY2(item.next(), "missing from the catalogue");
    const QString defaultValue = item.text(0);
    const int valueType = item.integer(1);
    const int rowOnPage = item.integer(2);
    const int page = item.integer(3);
    QVERIFY2(!item.next(), "listed twice");

    if (!expected.isNull())
        QCOMPARE(defaultValue, expected);
    // A Number parameter must be flagged 1 and every other kind 0, so a yes/no or text parameter
    // wrongly flagged as numeric fails here.
    QCOMPARE(valueType, kind == Kind::Number ? 1 : 0);
    if (kind == Kind::YesNo)
        QVERIFY2(defaultValue == QStringLiteral("是") || defaultValue == QStringLiteral("否"), qPrintable(defaultValue));
    // toLongLong accepts a value such as "9000000" and rejects a yes/no word or an empty string. A
    // Number default that reads as text fails with the bad value in the message.
    if (kind == Kind::Number) {
        bool ok = false;
        defaultValue.toLongLong(&ok);
        QVERIFY2(ok, qPrintable(defaultValue));
    }
    // The page number read from the item must name exactly one SyssetClass row, so an item filed
    // under a missing or doubled page fails.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SyssetClass WHERE ss_index = :v1"), {page}), 1);

    // Admin holds the catalogue default, filed under the catalogue's page and row.
    Query set = t->exec(QStringLiteral("SELECT ss_iv, ss_It, SS_Ip, ss_index FROM SysSet WHERE ss_op = :v1 AND "
                                       "ss_in = :v2"),
                        {role::AdminAccount, name});
    // Admin's value must equal the catalogue default just read, not merely the expected value.
    // This also covers rows whose expected value is null.
    QVERIFY2(set.next(), "Admin has no row");
    QCOMPARE(set.text(0), defaultValue);
    QCOMPARE(set.integer(1), 0);
    QCOMPARE(set.integer(2), page);
    QCOMPARE(set.integer(3), rowOnPage);
    // Admin may hold only one row per parameter.
    QVERIFY(!set.next());
}

// The stored value is checked through passwordMatches, which must accept the admin password and
// reject another word. The digest therefore has to be a real check, not a constant that accepts
// anything.
void TestReferenceData::clearDataPasswordIsTheAdminDigest()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    // parameterOrDefault reads Admin's value. Because the catalogue test shows that Admin has a
    // row, this is the stored value, not a fallback.
    const QString stored = parameterOrDefault(*t, role::AdminAccount, param::ClearDataPassword);
    QVERIFY(passwordMatches(stored, TestDb::kAdminPassword));
    QVERIFY(!passwordMatches(stored, QStringLiteral("other")));
    // No password of any kind is stored in clear.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysSet WHERE ss_iv = :v1"), {TestDb::kAdminPassword}), 0);
    // Together with the previous check, this covers both places a default can live: Admin's SysSet
    // row and the SysSetItems catalogue.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysSetItems WHERE ss_defult = :v1"),
                   {TestDb::kAdminPassword}),
             0);
    // The settings window keeps the page/row numbering unique.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM (SELECT ss_CIndex, ss_index FROM SysSetItems "
                                      "GROUP BY ss_CIndex, ss_index HAVING COUNT(*) > 1) d")),
             0);
}

// Requires exactly one user, Admin, with id 001. Both its login password and its su_pmspass must
// match the admin password, its role must be Administrator and su_ty must be 0. Every shortcut
// parsed from su_shortMenu must name a menu command.
void TestReferenceData::adminLogsInAndAuthorisesEverything()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    Query q = t->exec(QStringLiteral("SELECT SU_ID, SU_PASS, SR_NAME, su_pmspass, su_shortMenu, su_ty FROM SysUser "
                                     "WHERE SU_Name = :v1"),
                      {role::AdminAccount});
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("001"));
    QVERIFY(passwordMatches(q.text(1), TestDb::kAdminPassword));
    // Appending a single space must make the match fail, so a check that trimmed input or compared
    // prefixes would be caught.
    QVERIFY(!passwordMatches(q.text(1), TestDb::kAdminPassword + QLatin1Char(' ')));
    QCOMPARE(q.text(2), role::Administrator);
    QVERIFY(passwordMatches(q.text(3), TestDb::kAdminPassword));
    // permissionItems splits the stored shortcut text into command names, which are then checked
    // against the menu list below.
    const QStringList shortcuts = permissionItems(q.text(4));
    QCOMPARE(q.integer(5), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysUser")), 1);

    QVERIFY(shortcuts.contains(command::OpenTable));
    QVERIFY(shortcuts.contains(command::Checkout));
    for (const QString &s : shortcuts)
        QVERIFY2(menuCommandNames().contains(s), qPrintable(s));

    // Admin can authorise every module action and every special action with his password.
    for (const QString &module : authorisationModules()) {
        // Every module must list Admin as authoriser for all three of Add, Modify and Delete, and
        // must accept Admin's correct password for each.
        for (AuthKind kind : {AuthKind::Add, AuthKind::Modify, AuthKind::Delete}) {
            QVERIFY2(authorisers(*t, module, kind).contains(role::AdminAccount), qPrintable(module));
            QVERIFY(checkAuthoriser(*t, module, kind, role::AdminAccount, TestDb::kAdminPassword).ok);
        }
    }
    // The loop walks the enum by integer value, so it covers exactly the AuthKind members whose
    // values lie from BalanceAdjust to CardValidity. The empty module string is used for these
    // actions.
    for (int k = int(AuthKind::BalanceAdjust); k <= int(AuthKind::CardValidity); ++k) {
        const auto kind = static_cast<AuthKind>(k);
        QVERIFY2(authorisers(*t, QString(), kind).contains(role::AdminAccount), qPrintable(authActionWord(kind)));
        // For these actions the check must fail when the password is wrong, even though Admin is a
        // listed authoriser.
        const AuthCheck wrong = checkAuthoriser(*t, QString(), kind, role::AdminAccount, QStringLiteral("nope"));
        QVERIFY(!wrong.ok);
    }
}

// For each built-in role, its rights must exist, be non-empty and name only SysMenu commands. The
// role's menu classes must equal the set of classes its commands belong to, which is found by
// joining each command's SM_FatherID to SMC_ID.
void TestReferenceData::builtInRolesHoldExistingCommands()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    const QStringList menu = column(*t, QStringLiteral("SELECT SM_Name FROM SysMenu"));
    for (const QString &r : role::builtIn()) {
        const RoleRights rights = roleMenuRights(*t, r);
        QVERIFY2(rights.exists, qPrintable(r));
        QVERIFY2(!rights.commands.isEmpty(), qPrintable(r));
        QSet<QString> classesOfCommands;
        for (const QString &c : rights.commands) {
            QVERIFY2(menu.contains(c), qPrintable(r + QLatin1Char(' ') + c));
            // Each command contributes its class through the join, so two commands in one class
            // add a single entry to the set.
            classesOfCommands << t->scalar(QStringLiteral("SELECT c.SMC_Name FROM SysMenu m JOIN SysMenuClass c "
                                                          "ON c.SMC_ID = m.SM_FatherID WHERE m.SM_Name = :v1"),
                                           {c})
                                     .toString();
        }
        // SR_PMS0 is exactly the classes of the role's commands.
        QCOMPARE(QSet<QString>(rights.menuClasses.begin(), rights.menuClasses.end()), classesOfCommands);
        // A role without RoePMSItem rows is never asked for authorisation.
        QVERIFY(!authorisationRequired(*t, r, QStringLiteral("桌台设置"), AuthKind::Delete));
    }
    // This is a QStringList comparison, so Administrator must hold every command in the same order
    // as menuCommandNames, not merely the same set.
    QCOMPARE(roleMenuRights(*t, role::Administrator).commands, menuCommandNames());
    const RoleRights cashier = roleMenuRights(*t, role::Cashier);
    QVERIFY(cashier.allowsCommand(command::OpenTable));
    QVERIFY(cashier.allowsCommand(command::Checkout));
    QVERIFY(!cashier.allowsCommand(QStringLiteral("系统操作员设置")));
    const RoleRights storekeeper = roleMenuRights(*t, role::Storekeeper);
    QVERIFY(storekeeper.allowsCommand(QStringLiteral("直接入库")));
    QVERIFY(!storekeeper.allowsCommand(command::Checkout));
    // Waiter is required to have OpenTable as well.
    QVERIFY(roleMenuRights(*t, role::Waiter).allowsCommand(command::OpenTable)); // ordering needs it
    // RoePMSItem starts empty. With no rows there, authorisationRequired is false for every role,
    // as the loop above checks.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM RoePMSItem")), 0);
}

void TestReferenceData::menusAreComplete()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    // The names in sm_id order must equal menuCommandNames exactly, so the program's command list
    // also fixes the id order of the menu rows.
    QCOMPARE(column(*t, QStringLiteral("SELECT SM_Name FROM SysMenu ORDER BY sm_id")), menuCommandNames());

    // Every command the main window dispatches by name.
    const QStringList dispatched = {
        "开台", "结账", "换台", "桌台设置", "桌台类别设置", "商品设置", "会员类别设置", "消费方案设置", "收费方案设置",
        "发卡", "充值", "直接入库", "退货入库", "销售出库", "库存状态查询", "积分兑换", "物品寄存", "换台查询",
        "营业交班", "消费项目销售查询统计", "提成查询", "营业数据查询", "会员信息修改查询", "会员信息变动日志",
        "会员查询", "消费查询", "系统日志", "外卖查询", "营业报表", "系统角色管理", "系统操作员设置", "节假日管理",
        "系统营业参数设置", "系统数据初始化", "关于", "更换皮肤", "帮助", "会员信息同步日志"};
    // Counting to exactly 1 catches both a missing command and one inserted twice.
    for (const QString &name : dispatched)
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysMenu WHERE SM_Name = :v1"), {name}), 1);

    // No menu row may point at a SysMenuClass id that does not exist.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysMenu m WHERE NOT EXISTS "
                                      "(SELECT 1 FROM SysMenuClass c WHERE c.SMC_ID = m.SM_FatherID)")),
             0);
    // Distinct ids equal to the row count means sm_id is unique.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(DISTINCT sm_id) FROM SysMenu")),
             count(*t, QStringLiteral("SELECT COUNT(*) FROM SysMenu")));
    // Links name built-in commands only, never a program or library.
    Query links = t->exec(QStringLiteral("SELECT SM_Link FROM SysMenu WHERE SM_Link <> ''"));
    // linkCount must end above zero. Without that check, a menu with no links would pass the loop
    // without testing anything.
    int linkCount = 0;
    while (links.next()) {
        ++linkCount;
        QVERIFY2(menuCommandNames().contains(links.text(0)), qPrintable(links.text(0)));
    }
    QVERIFY(linkCount > 0);
    // The two printer choices.
    for (const QString &module : {command::Checkout, command::BusinessReport})
        QCOMPARE(t->scalar(QStringLiteral("SELECT sm_memo FROM SysMenu WHERE SM_Name = :v1"), {module}).toString(),
                 QStringLiteral("0"));
    // At least one menu row is flagged as a shortcut.
    QVERIFY(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysMenu WHERE SM_IsShortcuts <> 0")) > 0);
}

// Requires one SysSetStemp row per step up to setupstep::Last, numbered 1, 2, 3… without gaps in
// stemp order. Each row needs a non-empty tip and a module that is a menu command. isover is 0 for
// steps in markedByWindows and 1 for all others.
void TestReferenceData::setupSteps()
{
    // Steps the editing windows mark done must start pending; the others cannot block the guide.
    const QList<int> markedByWindows = {setupstep::Operators, setupstep::Holidays, setupstep::Goods,
                                        setupstep::TableClasses, setupstep::Tables, setupstep::MemberClasses,
                                        setupstep::ConsumptionModes, setupstep::ChargePlans};
    TestDb fresh(currentDialect(), Content::ReferenceRows);
    QCOMPARE(count(*fresh, QStringLiteral("SELECT COUNT(*) FROM SysSetStemp")), setupstep::Last);
    const QStringList menu = menuCommandNames();
    Query q = fresh->exec(QStringLiteral("SELECT stemp, stips, vmoudle, isover FROM SysSetStemp ORDER BY stemp"));
    int expectedStep = 0;
    while (q.next()) {
        // The counter is incremented before the comparison, so the first row must be 1. Rows
        // numbered 1, 2, 4 fail at the third row, with 4 against 3.
        QCOMPARE(q.integer(0), ++expectedStep);
        QVERIFY(!q.text(1).isEmpty());
        QVERIFY2(menu.contains(q.text(2)), qPrintable(q.text(2)));
        QCOMPARE(q.integer(3), markedByWindows.contains(expectedStep) ? 0 : 1);
    }
    // These two lookups pin the module of specific steps, which the loop above checks only for
    // membership in the menu.
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT vmoudle FROM SysSetStemp WHERE stemp = :v1"),
                           {setupstep::MemberClasses}).toString(),
             QStringLiteral("会员类别设置"));
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT vmoudle FROM SysSetStemp WHERE stemp = :v1"), {setupstep::Goods})
                 .toString(),
             QStringLiteral("商品设置"));

    // The demo leaves only the operators step to do.
    TestDb demo(currentDialect(), Content::DemoHall);
    // column returns text, so the remaining pending step is compared as the decimal string of
    // setupstep::Operators.
    QCOMPARE(column(*demo, QStringLiteral("SELECT stemp FROM SysSetStemp WHERE isover = 0")),
             QStringList{QString::number(setupstep::Operators)});
}

// The demo must hold eight tables numbered in order, with names built from the number. Each table
// needs a distinct control index from 1 to 60, zero current and light state and T_LastOP "0". The
// tables are spread over two classes.
void TestReferenceData::demoTables()
{
    TestDb t(currentDialect(), Content::DemoHall);
    Query q = t->exec(QStringLiteral("SELECT T_No, T_Name, TC_Name, T_ControlIndex, T_CurrentState, T_LightState, "
                                     "T_LastOP FROM TableInf ORDER BY T_No"));
    QSet<int> channels;
    QSet<QString> classes;
    int n = 0;
    while (q.next()) {
        ++n;
        // The number is padded to two digits, so table 3 must be "03". The padding also makes the
        // text ORDER BY T_No match numeric order for up to 99 tables.
        QCOMPARE(q.text(0), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        // The name uses the unpadded number, so table 3 is "3号台".
        QCOMPARE(q.text(1), QStringLiteral("%1号台").arg(n));
        classes << q.text(2);
        channels << q.integer(3);
        QVERIFY(q.integer(3) >= 1 && q.integer(3) <= 60);
        QCOMPARE(q.integer(4), 0);
        QCOMPARE(q.integer(5), 0);
        QCOMPARE(q.text(6), QStringLiteral("0"));
    }
    QCOMPARE(n, 8);
    // Eight distinct channels for eight tables means no two tables share a control index.
    QCOMPARE(channels.size(), 8);
    QCOMPARE(classes.size(), 2);
    // Each of the two classes must have TC_ImageName "1" and exactly one TableClassConsumerInf row
    // for the goods class.
    for (const QString &cls : classes) {
        QCOMPARE(t->scalar(QStringLiteral("SELECT TC_ImageName FROM TableClass WHERE TC_Name = :v1"), {cls}).toString(),
                 QStringLiteral("1"));
        // Goods can be ordered at every table: the class lists the goods class.
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM TableClassConsumerInf WHERE TC_Name = :v1 AND "
                                          "CM_ClassName = :v2"),
                       {cls, QStringLiteral("消费类商品")}),
                 1);
    }
}

// The demo must have exactly one default plan name and two member classes once the 无 row, which
// the price tests call guest, is counted. Each timed item of each table class is checked against
// its Consumer row, its day of price windows and its fee-mode row.
void TestReferenceData::demoTariffCoversEveryBaseItem()
{
    TestDb t(currentDialect(), Content::DemoHall);
    const QStringList plans = column(*t, QStringLiteral("SELECT DISTINCT DS_Name FROM DisCountStyle WHERE "
                                                        "DS_IsDefault = 1"));
    QCOMPARE(plans.size(), 1);
    const QString plan = plans.first();
    const QStringList memberClasses =
        QStringList{QStringLiteral("无")} + column(*t, QStringLiteral("SELECT MC_MemberClass FROM MemberClass"));
    QCOMPARE(memberClasses.size(), 2);

    for (const QString &cls : column(*t, QStringLiteral("SELECT TC_Name FROM TableClass"))) {
        // The open dialog preselects the last mode whose name contains 计时.
        const QStringList modes = feeModesForClass(*t, cls);
        QVERIFY2(!modes.isEmpty(), qPrintable(cls));
        QVERIFY(modes.last().contains(QStringLiteral("计时")));
        // The timed modes' items (the per-round mode 计局 books a counted round fee).
        const QStringList items = column(*t, QStringLiteral("SELECT CM_Name FROM ConsumerStyle WHERE TC_Name = :v1 "
                                                            "AND CS_Name LIKE :v2"),
                                         {cls, QStringLiteral("%计时%")});
        for (const QString &item : items) {
            Query c = t->exec(QStringLiteral("SELECT CM_ClassName, CM_FeeType, CM_ISBaseFee, CM_CountUnit, CM_Fee, "
                                             "Fee_unit FROM Consumer WHERE CM_Name = :v1"),
                              {item});
            QVERIFY2(c.next(), qPrintable(item));
            QCOMPARE(c.text(0), QStringLiteral("基础消费类"));
            // Timed items have fee type 2, while goods have fee type 1, as demoGoodsAndCards
            // checks. priceClass reads the type from the line built in demoTariffPrices.
            QCOMPARE(c.integer(1), 2);
            QVERIFY(c.integer(2) != 0);
            // The count unit is 60, and it is read as a floating-point value.
            QCOMPARE(c.number(3), 60.0);
            const double basePrice = c.number(4);
            QVERIFY(basePrice > 0);
            QVERIFY(c.integer(5) > 1);

            for (const QString &member : memberClasses) {
                // Price windows cut the whole day without gaps.
                Query w = t->exec(QStringLiteral("SELECT DS_StartTime, DS_EndTime, DS_IsDisCount, DS_W1_DisCountValue, "
                                                 "DS_W8_DisCountValue FROM DisCountStyle WHERE DS_Name = :v1 AND "
                                                 "TC_Name = :v2 AND CM_Name = :v3 AND MC_MemberClass = :v4 AND "
                                                 "DS_ISClass = 0 ORDER BY DS_StartTime"),
                                  {plan, cls, item, member});
                // The first window must start at midnight, and each following one where the
                // previous ended. The fixed-width HH:mm:ss text makes string comparison
                // chronological.
                QString reached = QStringLiteral("00:00:00");
                int windows = 0;
                while (w.next()) {
                    QCOMPARE(w.text(0), reached);
                    QVERIFY(w.text(1) > w.text(0));
                    QCOMPARE(w.integer(2), 0); // prices per count unit, not factors
                    QVERIFY(w.number(3) > 0 && w.number(4) > 0);
                    // The guest row's first window must carry the item's base price as its Monday
                    // value; member rows may differ.
                    if (windows == 0 && member == QStringLiteral("无"))
                        QCOMPARE(w.number(3), basePrice); // the first window's Monday price is the base price
                    reached = w.text(1);
                    ++windows;
                }
                // At least two windows per item and member class, so a single all-day window
                // fails.
                QVERIFY2(windows >= 2, qPrintable(cls + QLatin1Char('/') + member));
                // The last window must end at 23:59:59, which, with the contiguity check, covers
                // the whole day.
                QCOMPARE(reached, QStringLiteral("23:59:59"));

                // DisCountStyle calls the guest row 无, while ConsumerFeeModeSet calls it 非会员.
                // Member classes keep their own names in both tables.
                const QString feeModeClass = member == QStringLiteral("无") ? QStringLiteral("非会员") : member;
                Query f = t->exec(QStringLiteral("SELECT Fee_unit, MaxMinutes, BCFee FROM ConsumerFeeModeSet WHERE "
                                                 "CM_ClassName = :v1 AND CM_Name = :v2 AND MC_Name = :v3"),
                                  {plan, item, feeModeClass});
                QVERIFY2(f.next(), qPrintable(item + QLatin1Char('/') + feeModeClass));
                QVERIFY(f.integer(0) >= 1);
                QVERIFY(f.integer(2) < f.integer(0)); // a grace shorter than the unit
            }
        }
    }
}

// The demo plan priced by the fee engine: half-hour units with 5 grace and 5 free minutes,
// windows night/day/evening, weekend and holiday columns, members at 80 %, goods at 90 %.
void TestReferenceData::demoTariffPrices_data()
{
    // count is the quantity booked on the line, and from and to bound the single played stretch as
    // civil date-time text.
    QTest::addColumn<QString>("feeClass");
    QTest::addColumn<QString>("tableClass");
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("memberClass");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("expected");

    // The fee class chooses what priceClass totals: kBaseFeeClass for table time, kGoodsFeeClass
    // for goods.
    const QString base = kBaseFeeClass;
    const QString snooker = QStringLiteral("斯诺克");
    const QString snookerTime = QStringLiteral("斯诺克台费");
    const QString pool = QStringLiteral("中式八球");
    const QString poolTime = QStringLiteral("中式八球台费");
    const QString guest = QStringLiteral("无");
    const QString member = QStringLiteral("金卡会员");
    // 2026-11-30 is a Monday, 2026-12-05 a Saturday, 2026-05-01 a holiday (a Friday).
    QTest::newRow("guest across day and evening")
        << base << snooker << snookerTime << 1.0 << guest << "2026-11-30 17:00:00" << "2026-11-30 19:00:00" << 120.0;
    // Same stretch as the guest row: 120 at the member rate of 80 % gives 96.
    QTest::newRow("member across day and evening")
        << base << snooker << snookerTime << 1.0 << member << "2026-11-30 17:00:00" << "2026-11-30 19:00:00" << 96.0;
    // 4 played minutes are under the 5 free minutes, so nothing is charged.
    QTest::newRow("within the free minutes")
        << base << pool << poolTime << 1.0 << guest << "2026-11-30 20:00:00" << "2026-11-30 20:04:00" << 0.0;
    // 40 minutes run 10 minutes past the first half-hour unit, more than the 5-minute grace, so a
    // second unit is billed. Two units make one hour, priced at 35.
    QTest::newRow("40 minutes bill as an hour")
        << base << pool << poolTime << 1.0 << guest << "2026-11-30 20:00:00" << "2026-11-30 20:40:00" << 35.0;
    // Two half-hour units cover 60 minutes, and the 4 remaining minutes fall within the 5-minute
    // grace. The bill stays at two units, 35, the same as for 40 minutes.
    QTest::newRow("64 minutes: the remainder is within grace")
        << base << pool << poolTime << 1.0 << guest << "2026-11-30 20:00:00" << "2026-11-30 21:04:00" << 35.0;
    // The same table class as the weekday rows, priced from the weekend column in the daytime
    // window.
    QTest::newRow("saturday daytime")
        << base << pool << poolTime << 1.0 << guest << "2026-12-05 12:00:00" << "2026-12-05 13:00:00" << 30.0;
    QTest::newRow("holiday daytime")
        << base << snooker << snookerTime << 1.0 << guest << "2026-05-01 12:00:00" << "2026-05-01 13:00:00" << 70.0;
    // Two items of the good come to 10 for a guest, that is 5 each.
    QTest::newRow("goods for a guest")
        << kGoodsFeeClass << pool << QStringLiteral("可乐") << 2.0 << guest << "2026-11-30 20:00:00"
        << "2026-11-30 21:00:00" << 10.0;
    // The same two items at the member rate of 90 %: 10 becomes 9.
    QTest::newRow("goods for a member")
        << kGoodsFeeClass << pool << QStringLiteral("可乐") << 2.0 << member << "2026-11-30 20:00:00"
        << "2026-11-30 21:00:00" << 9.0;
}

// Loads the demo tariff and requires it to report no problems. It builds one stretch with one line
// booked at the stretch start, then prices a single fee class as of the stretch end under the
// default plan.
void TestReferenceData::demoTariffPrices()
{
    QFETCH(QString, feeClass);
    QFETCH(QString, tableClass);
    QFETCH(QString, item);
    QFETCH(double, count);
    QFETCH(QString, memberClass);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, expected);
    TestDb t(currentDialect(), Content::DemoHall);
    const auto tariff = loadTariff(*t);
    QVERIFY2(tariff->problems().isEmpty(), qPrintable(tariff->problems().join(QLatin1Char('\n'))));
    const QString plan =
        t->scalar(QStringLiteral("SELECT DS_Name FROM DisCountStyle WHERE DS_IsDefault = 1")).toString();

    PlayRecordInput play;
    PlayStretch stretch;
    // civilSeconds' result is dereferenced without a check, so every from and to in the data rows
    // must be a parseable date-time.
    stretch.start = *civilSeconds(from);
    stretch.end = *civilSeconds(to);
    play.stretches.push_back(stretch);
    PlayLine line;
    line.id = 1;
    line.item = item;
    // The fee type comes from the Consumer row, so the line is treated as the item actually is,
    // timed or goods.
    line.feeType = t->scalar(QStringLiteral("SELECT CM_FeeType FROM Consumer WHERE CM_Name = :v1"), {item}).toInt();
    line.count = count;
    line.bookedAt = stretch.start;
    play.lines.push_back(line);

    PriceRequest request;
    request.className = feeClass;
    request.plan = plan;
    request.tableClass = tableClass;
    request.memberClass = memberClass;
    // now is the end of the stretch, so the priced period is exactly from to to.
    request.now = stretch.end;
    const ClassFee fee = priceClass(*tariff, play, request);
    QVERIFY2(fee.ok, qPrintable(fee.error));
    QCOMPARE(fee.total, expected);
}

// The demo needs a bar and at least five goods, including 1元代金券. Each good has one Goods row, one
// stock row with positive stock at that bar and fee type 1. The demo also has exactly two normal
// cards and two holidays.
void TestReferenceData::demoGoodsAndCards()
{
    TestDb t(currentDialect(), Content::DemoHall);
    const QString bar = t->scalar(QStringLiteral("SELECT bc_name FROM CashBar")).toString();
    QVERIFY(!bar.isEmpty());
    // Every good has both rows and stock at the cashier station's bar.
    const QStringList goods = column(*t, QStringLiteral("SELECT CM_Name FROM Consumer WHERE CM_ClassName = :v1"),
                                     {QStringLiteral("消费类商品")});
    QVERIFY(goods.size() >= 5);
    for (const QString &g : goods) {
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE G_Name = :v1"), {g}), 1);
        // Requiring exactly 1 rules out both missing and duplicate stock rows for the good at that
        // bar.
        QVERIFY2(count(*t, QStringLiteral("SELECT COUNT(*) FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2 AND "
                                          "s_gc > 0"),
                       {g, bar}) == 1,
                 qPrintable(g));
        QCOMPARE(t->scalar(QStringLiteral("SELECT CM_FeeType FROM Consumer WHERE CM_Name = :v1"), {g}).toInt(), 1);
    }
    QVERIFY(goods.contains(QStringLiteral("1元代金券")));

    // Two usable cards whose balances are explained by the change log.
    const QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    // The fields are filled positionally below, and balance is last, so the initializer passes
    // text(6) and text(7) before number(5).
    struct Card {
        QString id, memberClass, state, validUntil, password, validFrom, registered;
        double balance = 0;
    };
    QList<Card> cards;
    Query m = t->exec(QStringLiteral("SELECT M_id, MC_MemberClass, M_State, M_MaxDate, M_Password, M_YE, M_Mindate, "
                                     "M_RecordDate FROM Member ORDER BY M_id"));
    while (m.next())
        cards << Card{m.text(0), m.text(1), m.text(2), m.text(3), m.text(4), m.text(6), m.text(7), m.number(5)};
    for (const Card &c : cards) {
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM MemberClass WHERE MC_MemberClass = :v1"),
                       {c.memberClass}),
                 1);
        QCOMPARE(c.state, QStringLiteral("正常"));
        // Both sides are fixed-width "yyyy-MM-dd HH:mm:ss" text, so string comparison is
        // chronological.
        QVERIFY(c.validUntil > now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QVERIFY(c.validUntil.startsWith(QStringLiteral("2099")));
        QVERIFY(passwordMatches(c.password, QStringLiteral("2468")));
        QVERIFY(c.balance > 0);
        QCOMPARE(c.validFrom, QStringLiteral("2026-12-01"));
        QCOMPARE(c.registered, QStringLiteral("2026-12-01 10:00:00"));
        // The change log must account for the whole balance: the sum of every ML_ChangeJE for the
        // card must equal M_YE.
        QCOMPARE(t->scalar(QStringLiteral("SELECT SUM(ML_ChangeJE) FROM Memberchange_Log WHERE CardId = :v1"), {c.id})
                     .toDouble(),
                 c.balance);
    }
    QCOMPARE(cards.size(), 2);
    // Holidays are month-day text, sorted as text, so the order matches the calendar order within
    // a year.
    QCOMPARE(column(*t, QStringLiteral("SELECT Holiday_date FROM Holiday ORDER BY Holiday_date")),
             (QStringList{QStringLiteral("05-01"), QStringLiteral("10-01")}));
}

// Running initialiseDatabase on a database that already holds the demo must throw DbError.
// Afterwards the user, the tables and the menu must be exactly as before.
void TestReferenceData::initialisingTwiceIsRefused()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // A fixed clock keeps any time the initialiser reads the same on every run.
    FixedClock clock(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    // A different password is passed, so if the second attempt had overwritten Admin, the password
    // check below would fail.
    QVERIFY_THROWS_EXCEPTION(DbError, initialiseDatabase(*t, InitOptions{QStringLiteral("another"), true}, clock));
    // Nothing of the second attempt stayed.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysUser")), 1);
    QVERIFY(passwordMatches(t->scalar(QStringLiteral("SELECT SU_PASS FROM SysUser")).toString(),
                            TestDb::kAdminPassword));
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM TableInf")), 8);
    // The menu count must still equal the size of menuCommands(), so no menu rows were added
    // twice.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysMenu")), menuCommands().size());
}

// Generates main() without a GUI application. Including the .moc file is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReferenceData)
#include "test_referencedata.moc"
