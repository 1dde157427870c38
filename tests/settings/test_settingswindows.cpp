// The settings windows offscreen on the demo hall, on both engines: a parameter saved for
// one ticked operator (and the saving operator's session following his own change), the log
// window's filters, the set-up guide opening by itself for a new hall and refusing a step
// while an earlier one is pending, the data initialisation window, the copy made when the
// main window closes, and a backup made and a restore chosen in the parameter window.
#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/databaseini.h"
#include "data/inifile.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "lights/lampsettings.h"
#include "settings/datainitwindow.h"
#include "settings/parameterwindow.h"
#include "settings/setupguidewindow.h"
#include "settings/syslogwindow.h"
#include "setup/installer.h"
#include "tables/mainform.h"
#include "tables/rowactions.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Fixed time for every Desk clock. The backup file names compared below are derived from it.
const QDateTime kNow(QDate(2026, 12, 16), QTime(11, 30));

// While it lives, it records the text of each message shown and answers with the next queued
// answer, or 0 once the queue is empty. Tests create it just before an action, so texts holds only
// that action's messages.
class Boxes {
public:
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;

private:
    QList<int> answers_;
    // interceptor_ is declared after answers_, so it is built after the answer queue it reads and
    // destroyed before it.
    MessageInterceptor interceptor_;
};

// Answers the clear-password prompt with `typed` while it lives.
class TypedPassword {
public:
    // Keeps the current prompt and installs one that always returns typed. The destructor puts the
    // kept prompt back, so nested instances unwind in reverse order.
    explicit TypedPassword(QString typed) : saved_(clearPasswordPrompt())
    {
        clearPasswordPrompt() = [typed](QWidget *, const QString &, const QString &) { return std::optional(typed); };
    }
    ~TypedPassword() { clearPasswordPrompt() = saved_; }

private:
    PasswordPrompt saved_;
};

// Row actions that do nothing and return false, so the main form can be built without opening or
// checking out tables.
class NoActions final : public RowActions {
public:
    bool openTable(QWidget *, const BoardRow &) override { return false; }
    bool checkout(QWidget *, const BoardRow &, bool) override { return false; }
};

// Builds a database with the given content and adds 小王 with his parameter rows. It also sets up an
// Admin session loaded with Admin's stored parameters, fake lamp links with no waits, and a
// DeskContext referring to all of them. ctx is declared last, so it is destroyed before the
// members it refers to.
struct Desk {
    explicit Desk(Dialect dialect, Content content = Content::DemoHall) : t(dialect, content), clock(kNow)
    {
        t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME) VALUES ('002', '小王', '', "
                                  "'收银员')"));
        ensureOperatorParameters(*t, QStringLiteral("小王"));
        session.operatorName = QStringLiteral("Admin");
        session.role = QStringLiteral("系统管理员");
        session.station = QStringLiteral("收银台");
        session.loginTime = kNow;
        // The session starts from Admin's stored values, so a test can see whether a save changes
        // them.
        applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
    }
    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
};

// Returns the index of the tab whose caption matches exactly, or -1 when none does.
int tabOf(QTabBar *tabs, const QString &caption)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            return i;
    return -1;
}

// Checks every item whose text matches and leaves all other items untouched.
void tick(QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            list->item(i)->setCheckState(Qt::Checked);
}

QString shownValue(QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == name)
            return grid->item(r, 1)->text();
    return QStringLiteral("<none>");
}

} // namespace

class TestSettingsWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void parameterSavedForTheTickedOperator();
    void ownChangeFollowsTheSession();
    void parameterRefusalSelectsTheRow();
    void logWindowFilters();
    void guideRefusesAStepWhileAnEarlierIsPending();
    void newHallOpensTheGuideByItself();
    void dataInitialisationWindow();
    void closingCopiesTheDatabase();
    void restoreChosenInTheWindow();
    void printersAndLampOptions();
    void emergencyStatementOnlyWhenSwitchedOn();
};

void TestSettingsWindows::parameterSavedForTheTickedOperator()
{
    Desk desk(currentDialect());
    TSyssetf window(*desk.ctx, {});
    // The common page ticks every operator and locks the box.
    QCOMPARE(window.parameterPages()->tabText(window.parameterPages()->currentIndex()), kCommonParametersPage);
    // On the common page the operator list is disabled. On 结账设置 it is enabled and only 小王 gets
    // ticked.
    QVERIFY(!window.operators()->isEnabled());
    window.parameterPages()->setCurrentIndex(tabOf(window.parameterPages(), QStringLiteral("结账设置")));
    QVERIFY(window.operators()->isEnabled());
    tick(window.operators(), QStringLiteral("小王"));
    QCOMPARE(shownValue(window.grid(), param::SpeakAmount), QStringLiteral("是"));
    window.markAndType(param::SpeakAmount, QStringLiteral("否"));
    // The default answer 0 accepts the confirmation question, and the save then goes through.
    Boxes boxes;
    window.save();
    QCOMPARE(boxes.texts, (QStringList{"您是否要修改系统参数设置？", "系统信息设置成功,有些设置需重新启动软件！"}));
    QCOMPARE(readParameter(*desk.t, QStringLiteral("小王"), param::SpeakAmount).value_or(QString()), QStringLiteral("否"));
    QCOMPARE(readParameter(*desk.t, QStringLiteral("Admin"), param::SpeakAmount).value_or(QString()), QStringLiteral("是"));
    // Only 小王 was ticked, so Admin's stored value and the Admin session both stay 是.
    QCOMPARE(desk.session.parameters.value(param::SpeakAmount), QStringLiteral("是"));
    // Read back for him alone, the grid shows his value.
    QCOMPARE(shownValue(window.grid(), param::SpeakAmount), QStringLiteral("否"));
    // The backup page is a single station's only.
    QVERIFY(window.pages()->isTabVisible(TSyssetf::BackupPage));
    // This changes the shared session, and a window built afterwards hides the backup page.
    desk.session.singleStation = false;
    TSyssetf networked(*desk.ctx, {});
    QVERIFY(!networked.pages()->isTabVisible(TSyssetf::BackupPage));
}

// On the common page every operator is targeted, so both Admin and 小王 get the new values. Admin is
// the saving operator, so desk.session.moneyDecimals becomes 1 at once.
void TestSettingsWindows::ownChangeFollowsTheSession()
{
    Desk desk(currentDialect());
    TSyssetf window(*desk.ctx, {});
    window.markAndType(param::MoneyDecimals, QStringLiteral("1"));
    window.markAndType(param::BusinessDayStart, QStringLiteral("06:30:00"));
    Boxes boxes;
    window.save();
    // The two messages are the confirmation question and the success notice.
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(desk.session.moneyDecimals, 1);
    for (const QString &op : {QStringLiteral("Admin"), QStringLiteral("小王")}) {
        QCOMPARE(readParameter(*desk.t, op, param::MoneyDecimals).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(readParameter(*desk.t, op, param::BusinessDayStart).value_or(QString()), QStringLiteral("06:30:00"));
    }
}

// An empty password is refused with a single message and no confirmation question. The grid's
// current row moves to that parameter, and the stored password stays non-empty.
void TestSettingsWindows::parameterRefusalSelectsTheRow()
{
    Desk desk(currentDialect());
    TSyssetf window(*desk.ctx, {});
    window.markAndType(param::ClearDataPassword, QString());
    Boxes boxes;
    window.save();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("清空营业数据密码不能为空！")});
    QCOMPARE(window.grid()->item(window.grid()->currentRow(), 0)->text(), param::ClearDataPassword);
    QVERIFY(readParameter(*desk.t, QStringLiteral("Admin"), param::ClearDataPassword).value_or(QString()) != QString());
}

void TestSettingsWindows::logWindowFilters()
{
    Desk desk(currentDialect());
    // Three entries fall on 2026-12-16, the day of kNow, and one on the day before. Two of the
    // three are Admin's.
    for (const auto &[time, who, type] :
         {std::tuple{"2026-12-16 09:00:00", "Admin", "开台 1号台"}, std::tuple{"2026-12-16 09:10:00", "小王", "开台 2号台"},
          std::tuple{"2026-12-16 09:20:00", "Admin", "授权:小王修改密码"}, std::tuple{"2026-12-15 09:00:00", "Admin", "开台 3号台"}})
        desk.t->execute(QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES (:v1, :v2, :v3)"),
                        {QString::fromUtf8(who), QString::fromUtf8(type), QString::fromLatin1(time)});
    TSysLogF window(listContext(*desk.ctx));
    // Today, the logged-in operator, every kind.
    QCOMPARE(window.operatorBox()->currentText(), QStringLiteral("Admin"));
    // The default filters show Admin's two entries of 2026-12-16: 开台 1号台 and the 授权 entry.
    QCOMPARE(window.grid()->rowCount(), 2);
    // Changing a box refreshes the grid with no explicit query call.
    window.kindBox()->setCurrentText(QStringLiteral("授权"));
    QCOMPARE(window.grid()->rowCount(), 1);
    QCOMPARE(window.grid()->currentText(1), QString()); // nothing selected yet
    // All operators with kind 开台 gives today's 1号台 and 2号台. Moving the start back a day adds 3号台.
    window.operatorBox()->setCurrentText(kAllOperators);
    window.kindBox()->setCurrentText(QStringLiteral("开台"));
    QCOMPARE(window.grid()->rowCount(), 2);
    window.fromDay()->setDate(QDate(2026, 12, 15));
    QCOMPARE(window.grid()->rowCount(), 3);
}

// The guide opens at step 7. carryOut refuses it while an earlier step is not done and does not
// call the callback. After the earlier steps are marked done, step 7 passes 桌台设置 to the callback.
void TestSettingsWindows::guideRefusesAStepWhileAnEarlierIsPending()
{
    Desk desk(currentDialect(), Content::ReferenceRows);
    QStringList opened;
    THowToStartF guide(*desk.t, desk.ctx->folder.sysSetIni(), 7, [&opened](const QString &m) { opened << m; });
    QVERIFY(guide.shownTip().startsWith(QStringLiteral("第七步")));
    Boxes boxes;
    guide.carryOut();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("前面有些设置没有做，不能进行此步操作！")});
    QVERIFY(opened.isEmpty());
    guide.previous();
    guide.previous();
    QCOMPARE(guide.step(), 5);
    // Marks every step before 7 as done in SysSetStemp, so step 7's check passes.
    desk.t->execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp < 7"));
    guide.next();
    guide.next();
    guide.carryOut();
    QCOMPARE(opened, QStringList{QStringLiteral("桌台设置")});
    // Twenty next calls go past the last step, and the step stays at setupstep::Last rather than
    // wrapping.
    for (int i = 0; i < 20; ++i)
        guide.next();
    QCOMPARE(guide.step(), setupstep::Last);
}

// On a hall with only reference rows, the main form opens THowToStartF by itself after a delay.
// Nothing modal appears in the first 3 seconds, the guide appears within the next 5, and nothing
// more appears in the 4.5 seconds after.
void TestSettingsWindows::newHallOpensTheGuideByItself()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("the timer is the same on both engines");
    Desk desk(currentDialect(), Content::ReferenceRows);
    QStringList shown;
    TMainForm window(*desk.ctx, std::make_unique<NoActions>());
    // Whatever modal window opens is noted and closed.
    QTimer watch;
    // Polls every 100 ms and records the window's objectName. Closing the window lets qWait go on
    // instead of blocking in a modal loop.
    connect(&watch, &QTimer::timeout, &window, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown << modal->objectName();
            modal->close();
        }
    });
    watch.start(100);
    QTest::qWait(3000);
    QVERIFY(shown.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(shown, QStringList{QStringLiteral("THowToStartF")}, 5000);
    // Once only.
    QTest::qWait(4500);
    QCOMPARE(shown.size(), 1);
}

// The 吧台信息 group is ticked. A wrong password gives only 清空密码错误！. The right one brings the warning
// question, which answer 0 accepts, then the completion notice and an empty BarCounter.
void TestSettingsWindows::dataInitialisationWindow()
{
    Desk desk(currentDialect());
    QVERIFY(desk.t->scalar(QStringLiteral("SELECT count(*) FROM BarCounter")).toInt() > 0);
    TIniSysDataF window(*desk.ctx);
    tick(window.groups(), QStringLiteral("吧台信息"));
    {
        // This scope restores the prompt and removes the interceptor before the second attempt
        // installs its own.
        TypedPassword typed(QStringLiteral("wrong"));
        Boxes boxes;
        window.clear();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("清空密码错误！")});
    }
    TypedPassword typed(TestDb::kAdminPassword);
    Boxes boxes;
    window.clear();
    QCOMPARE(boxes.texts, (QStringList{"请在此操作前备份您的数据库，以防止数据丢失！是否真的要清空所有营业数据？",
                                       "数据清理完毕！"}));
    QCOMPARE(desk.t->scalar(QStringLiteral("SELECT count(*) FROM BarCounter")).toInt(), 0);
    // The copy made first is in the default backup folder.
    QVERIFY(!QDir(defaultBackupFolder(desk.ctx->folder)).isEmpty());
}

void TestSettingsWindows::closingCopiesTheDatabase()
{
    Desk desk(currentDialect());
    {
        // Destroying the window at the end of this scope finishes the close before the backup
        // folder is listed.
        TMainForm window(*desk.ctx, std::make_unique<NoActions>());
        window.show();
        // Answer 0 accepts the exit question, and close returns true.
        Boxes boxes; // 是 to the exit question
        QVERIFY(window.close());
        QCOMPARE(boxes.texts, QStringList{kExitQuestion});
    }
    const QStringList copies = QDir(defaultBackupFolder(desk.ctx->folder)).entryList(QDir::Files);
    // On SQLite, closing leaves one copy named for kNow. On the other engine it leaves none.
    QCOMPARE(copies, currentDialect() == Dialect::Sqlite
                         ? QStringList{backupFileName(Dialect::Sqlite, kNow)}
                         : QStringList());

    // A backup folder that cannot be made is reported, and the window closes all the same.
    QVERIFY(writeBackupSettings(desk.ctx->folder, {false, 60, desk.dir.filePath(QStringLiteral("DataBase.ini/sub"))}));
    TMainForm window(*desk.ctx, std::make_unique<NoActions>());
    window.show();
    Boxes boxes;
    QVERIFY(window.close());
    // On SQLite there are two messages: the exit question and the report of the failed copy.
    if (currentDialect() == Dialect::Sqlite)
        QCOMPARE(boxes.texts.size(), 2);
}

// The test uses a separate data folder whose embedded database is initialised with the admin
// password pw. The window is given a callback that records a quit.
void TestSettingsWindows::restoreChosenInTheWindow()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("restore puts back the embedded database");
    // A desk on its own data folder, whose database is the embedded one of that folder.
    QTemporaryDir home;
    const DataFolder folder(home.path());
    auto db = openNewDatabase(folder);
    FixedClock clock(kNow);
    initialiseDatabase(*db, InitOptions{QStringLiteral("pw"), true}, clock);
    OperatorSession session;
    session.operatorName = QStringLiteral("Admin");
    session.role = QStringLiteral("系统管理员");
    TableNotifier notifier;
    TariffCache tariff;
    LampSwitch lamps(*db, clock, std::make_unique<FakeLampLine>(), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    DeskContext ctx{*db, clock, session, folder, lamps, notifier, tariff, readVenue(*db)};
    bool quit = false;
    TSyssetf window(ctx, [&quit] { quit = true; });
    QVERIFY(window.pages()->isTabVisible(TSyssetf::BackupPage));
    QCOMPARE(window.backupFiles()->count(), 0);
    {
        Boxes boxes;
        // The backup is listed in the window right away under the name derived from kNow.
        window.backupNow();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("数据库备份成功！")});
    }
    QCOMPARE(window.backupFiles()->count(), 1);
    QCOMPARE(window.backupFiles()->item(0)->text(), backupFileName(Dialect::Sqlite, kNow));
    {
        Boxes boxes;
        // With nothing selected, the restore only asks for a file to be chosen.
        window.restoreChosen();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("请选择要还原的文件！")});
    }
    window.backupFiles()->setCurrentRow(0);
    TypedPassword typed(QStringLiteral("pw"));
    Boxes boxes;
    // With the file selected and pw typed, one message is shown and the quit callback runs.
    // QZ_Mis_Db.restore is left in the folder's database directory.
    window.restoreChosen();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(quit);
    QVERIFY(QFile::exists(folder.path(QStringLiteral("database/QZ_Mis_Db.restore"))));
}

void TestSettingsWindows::printersAndLampOptions()
{
    if (currentDialect() != Dialect::Sqlite)
        QSKIP("SysSet.ini is the workstation's own");
    Desk desk(currentDialect());
    // SysSet.ini starts with the default local UDP port.
    QCOMPARE(readLampOptions(desk.ctx->folder.sysSetIni()).localUdpPort, kDefaultLocalUdpPort);
    {
        // The window is destroyed before the ini is read back.
        TSyssetf window(*desk.ctx, {});
        window.pages()->setCurrentIndex(TSyssetf::PrinterPage);
        window.lampPort()->setValue(50123);
        Boxes boxes;
        window.save();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("打印机信息设置成功！")});
    }
    // Only the port changes; waitBeforeOpenMs keeps its default value.
    const LampOptions kept = readLampOptions(desk.ctx->folder.sysSetIni());
    QCOMPARE(kept.localUdpPort, quint16(50123));
    QCOMPARE(kept.waitBeforeOpenMs, LampOptions().waitBeforeOpenMs);
    TSyssetf again(*desk.ctx, {});
    // A new window reads the saved port back from SysSet.ini.
    QCOMPARE(again.lampPort()->value(), 50123);
}

// The statement box is there only when the installation switches it on; it then runs the
// typed statement with the administrator's password and says how many rows it touched.
void TestSettingsWindows::emergencyStatementOnlyWhenSwitchedOn()
{
    Desk desk(currentDialect());
    {
        TSyssetf window(*desk.ctx, {});
        // Without EmergencySql in SysSet.ini, the window has no statement box.
        QVERIFY(!window.statementBox());
    }
    // Sets EmergencySql to 1 under [Sysset]. Only windows built after this show the box.
    QVERIFY(writeIniString(desk.ctx->folder.sysSetIni(), QStringLiteral("Sysset"), QStringLiteral("EmergencySql"),
                           QStringLiteral("1")));
    TSyssetf window(*desk.ctx, {});
    QVERIFY(window.statementBox());
    window.statementBox()->setPlainText(QStringLiteral("UPDATE TableInf SET T_Memo = 'checked'"));
    const int tables = desk.t->scalar(QStringLiteral("SELECT count(*) FROM TableInf")).toInt();
    {
        // A wrong administrator password gives only 权限密码错误！.
        TypedPassword wrong(QStringLiteral("wrong"));
        Boxes boxes;
        window.runStatement();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("权限密码错误！")});
    }
    TypedPassword right(TestDb::kAdminPassword);
    Boxes boxes;
    window.runStatement();
    // The statement has no WHERE clause, so it touches every TableInf row and the message reports
    // their count.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("数据库处理成功！影响%1行。").arg(tables)});
    QCOMPARE(desk.t->scalar(QStringLiteral("SELECT count(*) FROM TableInf WHERE T_Memo = 'checked'")).toInt(), tables);
}

QTEST_MAIN(TestSettingsWindows)
#include "test_settingswindows.moc"
