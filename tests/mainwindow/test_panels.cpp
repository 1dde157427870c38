// The main window's panels on their own, without the frame around them. The board panel
// fills and refreshes its rows, tells the frame when rows or selection change, fills the
// current object, leads an idle table to the open dialog, hands the frame's menu entries back
// to the frame and keeps its view options. The left panel runs the commands of its category
// buttons and says when the operator wants to leave.
#include "access/rolerights.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/permissions.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "shell/leftpanel.h"
#include "shell/viewoptions.h"
#include "tables/boardpanel.h"
#include "tables/tableboard.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QToolBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

class RecordedActions final : public RowActions {
public:
    QStringList calls;
    bool openTable(QWidget *, const BoardRow &row) override
    {
        calls << QStringLiteral("open ") + row.tableName;
        return false;
    }
    bool checkout(QWidget *, const BoardRow &row, bool) override
    {
        calls << QStringLiteral("checkout ") + row.tableName;
        return false;
    }
};

} // namespace

class TestPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void boardPanel();
    void leftPanel();
};

void TestPanels::boardPanel()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(11, 30)));
    OperatorSession session;
    session.operatorName = QStringLiteral("Admin");
    session.role = t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = 'Admin'")).toString();
    session.station = QStringLiteral("收银台");
    ensureOperatorParameters(*t, session.operatorName);
    applyOperatorParameters(session, readOperatorParameters(*t, session.operatorName));
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    LampSwitch lamps(*t, clock, std::make_unique<FakeLampLine>(), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    DeskContext ctx{*t, clock, session, DataFolder(dir.path()), lamps, notifier, tariff, readVenue(*t)};
    RecordedActions actions;
    const QString permitted = joinPermissionItems(roleMenuRights(*t, session.role).commands);

    BoardPanel panel(ctx, actions, permitted, ViewOptions{});
    QSignalSpy changed(&panel, &BoardPanel::changed);
    QSignalSpy toggled(&panel, &BoardPanel::areaToggled);
    QCOMPARE(panel.board()->rows().size(), 0); // the frame decides when it first fills
    panel.refresh();
    QCOMPARE(panel.board()->rows().size(), 8);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(panel.tablesInUse(), 0);

    // Without a selection the table entries are off; selecting fills the current object.
    panel.updateMenu();
    QVERIFY(!panel.action(boardmenu::OpenOrCheckout)->isEnabled());
    panel.board()->selectTable(QStringLiteral("3号台"));
    QVERIFY(changed.count() >= 2);
    QCOMPARE(panel.currentObject().tableName, QStringLiteral("3号台"));
    panel.updateMenu();
    QVERIFY(panel.action(boardmenu::OpenOrCheckout)->isEnabled());

    // Entering an idle table leads to the open dialog, and the rows are read again after it.
    const int before = changed.count();
    QStringList shown;
    MessageInterceptor boxes([&shown](MessageKind, const QString &text, const QStringList &) {
        shown << text;
        return 0;
    });
    panel.enterTable(QStringLiteral("3号台"));
    QCOMPARE(shown, QStringList());
    QCOMPARE(actions.calls, QStringList{QStringLiteral("open 3号台")});
    QVERIFY(changed.count() > before);

    // The entries that show or hide parts of the window are the frame's to act on.
    panel.action(boardmenu::ShowToolbar)->trigger();
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.first().at(0).toString(), boardmenu::ShowToolbar);
    QCOMPARE(toggled.first().at(1).toBool(), true);

    // The layout chosen in the menu is kept in SysSet.ini.
    panel.action(boardmenu::IconsFromLeft)->trigger();
    QCOMPARE(panel.board()->layoutMode(), BoardLayout::IconsFromLeft);
    QCOMPARE(readViewOptions(ctx.folder.sysSetIni()).layout, BoardLayout::IconsFromLeft);
}

void TestPanels::leftPanel()
{
    LeftPanel panel;
    QStringList ran;
    const QList<ShellCategory> categories{
        {QStringLiteral("前台营业"), 0, {{QStringLiteral("开台"), 1, 0, {}}, {QStringLiteral("结账"), 2, 0, {}}}},
        {QStringLiteral("会员管理"), 1, {{QStringLiteral("发卡"), 3, 0, {}}}},
    };
    const auto buttons =
        panel.setCategories(categories, [&ran](const ShellCommand &command) { ran << command.name; });
    QCOMPARE(panel.categories()->count(), 2);
    QCOMPARE(panel.categories()->itemText(1), QStringLiteral("会员管理"));
    QCOMPARE(buttons.size(), 3);
    buttons.at(1).second->click();
    QCOMPARE(ran, QStringList{QStringLiteral("结账")});
    // Built again for another role: the old categories go.
    panel.setCategories(categories.mid(1), [](const ShellCommand &) {});
    QCOMPARE(panel.categories()->count(), 1);

    QSignalSpy exit(&panel, &LeftPanel::exitWanted);
    panel.findChild<QAbstractButton *>(QStringLiteral("Btn_Exit"))->click();
    QCOMPARE(exit.count(), 1);
    QVERIFY(panel.reminderGroup()->isHidden());
}

QTEST_MAIN(TestPanels)
#include "test_panels.moc"
