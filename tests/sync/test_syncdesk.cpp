// The desk's synchronisation offscreen, on both engines: with the operator's switch on, the
// main window starts the worker, whose cycle reaches the service on loopback; with the
// service gone the fault icon flashes; the log window shows the journal. With the switch
// off no worker runs.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "shell/faulttray.h"
#include "sync/synclogwindow.h"
#include "sync/syncsettings.h"
#include "syncserver.h"
#include "syncstore.h"
#include "tables/mainform.h"
#include "testdb.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

const QString kBranch = QStringLiteral("分店A");

int count(Db &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

// A logged-in desk on a demo hall named 分店A, whose operator has synchronisation switched on
// towards `address`, with the branch's secret in its data folder.
struct Desk {
    Desk(Dialect dialect, const QString &address, const QString &secret, bool on = true)
        : t(dialect, Content::DemoHall)
    {
        t->execute(QStringLiteral("UPDATE VenueInf SET VI_Name = :v1"), {kBranch});
        session.operatorName = QStringLiteral("Admin");
        session.role = t->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = 'Admin'")).toString();
        session.station = QStringLiteral("收银台");
        ensureOperatorParameters(*t, session.operatorName);
        QHash<QString, QString> parameters = readOperatorParameters(*t, session.operatorName);
        parameters.insert(param::BranchSync, on ? QStringLiteral("是") : QStringLiteral("否"));
        parameters.insert(param::SyncServer, address);
        applyOperatorParameters(session, parameters);
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        DataFolder folder(dir.path());
        sync::writeSyncSecret(folder, secret);
        ctx.reset(new DeskContext{*t, clock, session, folder, *lamps, notifier, tariff, readVenue(*t)});
    }

    TestDb t;
    SystemClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
};

} // namespace

class TestSyncDesk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }

    void windowRunsTheWorkerAndShowsFaults()
    {
        TestDb storeDb(currentDialect(), Content::Empty);
        syncd::SyncStore store(storeDb.config());
        const QString secret = store.addBranch(kBranch);
        syncd::SyncServer server(store, syncd::ServerTls());
        QString error;
        QVERIFY2(server.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));

        {
            Desk desk(currentDialect(), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), secret);
            TMainForm window(*desk.ctx);
            window.faultTray()->setWarningSound({});
            // The first cycle runs at once: the demo cards' change-log rows go out.
            QTRY_VERIFY_WITH_TIMEOUT(count(*desk.t, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE "
                                                                   "SynType = '777_2'")) == 1,
                                     20000);
            QCOMPARE(count(*desk.t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE vdo = 0")), 0);
            QVERIFY(!window.faultTray()->flashing());

            // The log window lists the journal of today.
            bool shown = false;
            QTimer::singleShot(0, &window, [&] {
                auto *log = qobject_cast<TSynLogF *>(QApplication::activeModalWidget());
                if (log) {
                    shown = log->grid()->rowCount() == count(*desk.t, QStringLiteral("SELECT count(*) FROM SynMemberRecord"));
                    log->reject();
                }
            });
            QVERIFY(window.runCommand(QStringLiteral("会员信息同步日志")));
            QVERIFY(shown);
        }

        // The service is gone: the first cycle of the next start fails and the icon flashes.
        const quint16 port = server.serverPort();
        server.close();
        Desk desk(currentDialect(), QStringLiteral("127.0.0.1:%1").arg(port), secret);
        TMainForm window(*desk.ctx);
        window.faultTray()->setWarningSound({});
        QTRY_VERIFY_WITH_TIMEOUT(window.faultTray()->flashing(), 20000);
        QCOMPARE(count(*desk.t, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE SynType = '异常1'")), 1);
        QVERIFY(count(*desk.t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE vdo = 0")) > 0);
    }

    void switchedOffNothingRuns()
    {
        Desk desk(currentDialect(), QStringLiteral("127.0.0.1:1"), QStringLiteral("s"), false);
        TMainForm window(*desk.ctx);
        QTest::qWait(300);
        QCOMPARE(count(*desk.t, QStringLiteral("SELECT count(*) FROM SynMemberRecord")), 0);
        QVERIFY(!window.faultTray()->flashing());
    }
};

QTEST_MAIN(TestSyncDesk)
#include "test_syncdesk.moc"
