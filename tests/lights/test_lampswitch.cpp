// The lamp switch and the board's lamp commands on both engines: the decision table with
// scripted transports, a controller on a pseudo-terminal, a light server on loopback UDP,
// pacing without blocking, the operator notice and the three-minute temporary lamp.
#include "common/clock.h"
#include "common/gbk.h"
#include "data/parameters.h"
#include "lights/boardlamps.h"
#include "lights/fakelamptransport.h"
#include "lights/lampmessages.h"
#include "lights/lampprotocol.h"
#include "lights/lampswitch.h"
#include "lights/operatornotice.h"
#include "ptycontroller.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Lamp settings rows are stored per operator; tests write and read them under this name unless
// they pick another on purpose.
const QString kOperator = QStringLiteral("Op1");

// Inserts a table whose number and name are both the given name, with a fixed class name and
// T_LastOP "0". state goes to T_CurrentState, where 0 is idle and 1, 2 and 3 are used below for in
// use, paused and under maintenance; light goes to T_LightState, 1 meaning lit.
void addTable(Db &db, const QString &name, int channel, int state = 0, int light = 0)
{
    db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_Waiter, "
                              "T_CurrentState, T_LightState, T_LastOP, T_Memo) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9)"),
               {name, name, QStringLiteral("台球"), channel, QString(), state, light, QStringLiteral("0"),
                QString()});
}

// Reads one table's stored lamp state, which the switch changes only on success.
int lightState(Db &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = :v1"), {table}).toInt();
}

int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// One string per lamp parameter; a null string ({} in the braces) leaves that parameter unwritten,
// while "" writes an empty value.
struct LampSettingRows {
    QString make, location, mode, port, baud, address, serverPort;
};

// Writes each non-null field to its parameter for the given operator, in the order the tests'
// braces use: make, location, mode (stored as LampType), port, baud rate, server address, server
// port.
void writeLampSettings(Db &db, const QString &op, const LampSettingRows &s)
{
    auto put = [&](const QString &name, const QString &value) {
        if (!value.isNull())
            writeParameter(db, op, name, value);
    };
    put(param::LampMake, s.make);
    put(param::LampLocation, s.location);
    put(param::LampType, s.mode);
    put(param::LampPort, s.port);
    put(param::LampBaudRate, s.baud);
    put(param::LampServerIp, s.address);
    put(param::LampServerPort, s.serverPort);
}

// A lamp switch on scripted transports, with raw pointers kept for the checks.
struct FakeLamps {
    // Raw pointers to the transports, taken before ownership moves into the switch; they stay
    // valid only while lamps lives.
    FakeLampLine *line;
    FakeLightServerLink *server;
    std::unique_ptr<LampSwitch> lamps;

    // By default all pacing waits are off so the tests run fast; switchesQueueAndDoNotBlock passes
    // paced options.
    FakeLamps(Db &db, const Clock &clock, LampOptions options = LampOptions::withoutWaits())
    {
        auto l = std::make_unique<FakeLampLine>();
        auto s = std::make_unique<FakeLightServerLink>();
        line = l.get();
        server = s.get();
        lamps = std::make_unique<LampSwitch>(db, clock, std::move(l), std::move(s), options);
    }
    // Lets tests pass *f where a LampSwitch& is expected.
    LampSwitch &operator*() { return *lamps; }
};

// Binds an OS-chosen loopback port and returns its number; the socket closes on return, so the
// switch can bind that port itself.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

class TestLampSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once per database dialect row.
    void initTestCase_data() { addDialectRows(); }
    void settingsDefaultsAndOddValues();
    void decisionTable_data();
    void decisionTable();
    void settingsAreReadOnEveryCall();
    void databaseErrorEndsTheSwitch();
    void switchesQueueAndDoNotBlock();
    void serialRoundTripOnPty_data();
    void serialRoundTripOnPty();
    void staleReplyOnPtyDoesNotAcknowledge();
    void udpRoundTripEveryByte();
    void udpFallsBackWhenLocalPortTaken();
    void operatorNotice();
    void boardCommands_data();
    void boardCommands();
    void temporaryLampOnlyOnIdleTables_data();
    void temporaryLampOnlyOnIdleTables();
    void temporaryLampGoesOffAfterThreeMinutes();
    void failedAutomaticLampOffIsRetried();
    void markTemporaryLampsDoneTouchesOneTable();
};

// The schema alone has no parameter rows, so these are the defaults: bookkeeping make, serial
// line, acknowledged mode, no port, baud 0, loopback server on 9999, no operator notice.
void TestLampSwitch::settingsDefaultsAndOddValues()
{
    TestDb t(currentDialect(), Content::Schema);
    LampSettings s = readLampSettings(*t, kOperator);
    QCOMPARE(s.make, LampMake::Bookkeeping);
    QVERIFY(!s.networked());
    QVERIFY(s.acknowledged);
    QCOMPARE(s.portName, QString());
    QCOMPARE(s.baudRate, 0);
    QCOMPARE(s.serverAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.serverPort, 9999);
    QVERIFY(!operatorNoticeEnabled(s));

    // make "2" reads as the controller, location "1" as the light server and mode "0" as
    // fire-and-forget; port, baud and server come through as written. In every case here the
    // notice is on exactly when the settings are networked.
    writeLampSettings(*t, kOperator, {"2", "1", "0", "COM2", "9600", "192.168.1.20", "8888"});
    s = readLampSettings(*t, kOperator);
    QCOMPARE(s.make, LampMake::Controller);
    QVERIFY(s.networked());
    QVERIFY(!s.acknowledged);
    QCOMPARE(s.portName, QStringLiteral("COM2"));
    QCOMPARE(s.baudRate, 9600);
    QCOMPARE(s.serverAddress, QStringLiteral("192.168.1.20"));
    QCOMPARE(s.serverPort, 8888);
    QVERIFY(operatorNoticeEnabled(s));

    // Another operator's rows do not leak.
    QCOMPARE(readLampSettings(*t, QStringLiteral("Other")).make, LampMake::Bookkeeping);

    // Odd values: a non-numeric make is unsupported, location "2" still counts as networked, a
    // non-numeric mode counts as acknowledged, and port 70000 lies beyond the 16-bit range (at
    // most 65535), which like address "0" leaves the server unset.
    writeLampSettings(*t, kOperator, {"x", "2", "y", "", "", "0", "70000"});
    s = readLampSettings(*t, kOperator);
    QCOMPARE(s.make, LampMake::Unsupported); // not a number: the switch must fail, not pretend
    QVERIFY(s.networked());                  // every location other than "0" is the light server
    QVERIFY(s.acknowledged);
    QVERIFY(!s.serverConfigured()); // address "0", port out of range
    QVERIFY(operatorNoticeEnabled(s));

    // make "3" is unsupported too, the location " 0 " is read trimmed and so means serial, and
    // server port 0 leaves the server unset.
    writeLampSettings(*t, kOperator, {"3", " 0 ", "1", "", "", "127.0.0.1", "0"});
    s = readLampSettings(*t, kOperator);
    QCOMPARE(s.make, LampMake::Unsupported);
    QVERIFY(!s.networked());
    QVERIFY(!s.serverConfigured());
}

// Each row is one switch of table A1 under given settings and transport behaviour, with the
// expected success, message, serial bytes and number of datagrams to the light server; port and
// baud are fixed at COM2 and 9600 by the test.
void TestLampSwitch::decisionTable_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serverPort");
    QTest::addColumn<QString>(
        "script"); // answer12 answer5 answer79 silent openFails writeRefused writeStuck stale12 udpError
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("command"); // sent on the serial line, empty when none
    QTest::addColumn<int>("datagrams");

    const QString a = QStringLiteral("127.0.0.1");
    const QString p = QStringLiteral("9999");
    const QByteArray none;
    // The on command for channel 7; the off command differs in its letters, and both carry the
    // channel as two digits.
    const QByteArray on7("##XOL07$$");
    // Bookkeeping variant
    QTest::newRow("bookkeeping, no channel, fire-and-forget")
        << "1"
        << "0"
        << "0" << 0 << a << p << "silent" << true << true << "" << none << 0;
    // Acknowledged bookkeeping needs a channel: channel 0 fails with NoChannel, while with a
    // channel it succeeds without addressing any device.
    QTest::newRow("bookkeeping, no channel, acknowledged")
        << "1"
        << "0"
        << "1" << 0 << a << p << "silent" << true << false << lampmsg::NoChannel << none << 0;
    QTest::newRow("bookkeeping, channel, acknowledged, nothing addressed")
        << "1"
        << "0"
        << "1" << 7 << a << p << "silent" << true << true << "" << none << 0;
    // Bookkeeping sends nothing, networked or not; it only stores the lamp state.
    QTest::newRow("bookkeeping, networked, nothing sent")
        << "1"
        << "1"
        << "0" << 7 << a << p << "silent" << false << true << "" << none << 0;
    // Unsupported makes
    QTest::newRow("make 0") << "0"
                            << "0"
                            << "0" << 7 << a << p << "answer12" << true << false << "" << none << 0;
    // Unsupported makes, 0 above and 3 here, fail with an empty message and send nothing, whatever
    // the location or script.
    QTest::newRow("make 3") << "3"
                            << "1"
                            << "0" << 7 << a << p << "answer12" << true << false << "" << none << 0;
    // Controller: channel 0 never goes out
    QTest::newRow("controller, serial, no channel, fire-and-forget")
        << "2"
        << "0"
        << "0" << 0 << a << p << "answer12" << true << false << lampmsg::NoChannel << none << 0;
    // The controller refuses channel 0 with NoChannel in every mode and location, before any byte
    // or datagram goes out.
    QTest::newRow("controller, serial, no channel, acknowledged")
        << "2"
        << "0"
        << "1" << 0 << a << p << "answer12" << true << false << lampmsg::NoChannel << none << 0;
    // Even behind the light server, channel 0 sends no datagram.
    QTest::newRow("controller, network, no channel, fire-and-forget")
        << "2"
        << "1"
        << "0" << 0 << a << p << "silent" << true << false << lampmsg::NoChannel << none << 0;
    // Controller on the serial line
    QTest::newRow("serial, acknowledged, answer 1 2")
        << "2"
        << "0"
        << "1" << 7 << a << p << "answer12" << true << true << "" << on7 << 0;
    // Acknowledged serial: bytes 1 and 2 count as an answer, as does the single 'O' below; byte 5
    // or silence fails with an empty message and leaves the lamp state unchanged.
    QTest::newRow("serial, acknowledged, answer 5")
        << "2"
        << "0"
        << "1" << 7 << a << p << "answer5" << true << false << "" << on7 << 0;
    QTest::newRow("serial, acknowledged, one byte 79")
        << "2"
        << "0"
        << "1" << 7 << a << p << "answer79" << true << true << "" << on7 << 0;
    QTest::newRow("serial, acknowledged, no answer")
        << "2"
        << "0"
        << "1" << 7 << a << p << "silent" << true << false << "" << on7 << 0;
    // Fire-and-forget succeeds once the command is written, with no answer read.
    QTest::newRow("serial, fire-and-forget, no answer")
        << "2"
        << "0"
        << "0" << 7 << a << p << "silent" << true << true << "" << on7 << 0;
    QTest::newRow("serial, fire-and-forget, off")
        << "2"
        << "0"
        << "0" << 7 << a << p << "silent" << false << true << "" << QByteArray("##XCL07$$") << 0;
    // A port that does not open fails with PortOpenFailed before anything is written.
    QTest::newRow("serial, port does not open")
        << "2"
        << "0"
        << "0" << 7 << a << p << "openFails" << true << false << lampmsg::PortOpenFailed << none << 0;
    // A refused write leaves nothing recorded as written; a write that never leaves the port is
    // recorded but still fails.
    QTest::newRow("serial, write refused")
        << "2"
        << "0"
        << "0" << 7 << a << p << "writeRefused" << true << false << "" << none << 0;
    QTest::newRow("serial, write never leaves the port")
        << "2"
        << "0"
        << "0" << 7 << a << p << "writeStuck" << true << false << "" << on7 << 0;
    // The only acknowledgement bytes were waiting before the command went out, so they are not
    // taken as its answer.
    QTest::newRow("serial, acknowledged, only a stale reply in the line")
        << "2"
        << "0"
        << "1" << 7 << a << p << "stale12" << true << false << "" << on7 << 0;
    // Controller behind the light server
    QTest::newRow("network, fire-and-forget")
        << "2"
        << "1"
        << "0" << 7 << a << p << "silent" << true << true << "" << none << 1;
    // Any location other than "0" goes to the light server: one datagram per switch, off as well
    // as on.
    QTest::newRow("network, location 2 is the server too")
        << "2"
        << "2"
        << "0" << 7 << a << p << "silent" << false << true << "" << none << 1;
    // Acknowledged mode with the light server fails and sends nothing.
    QTest::newRow("network, acknowledged cannot succeed")
        << "2"
        << "1"
        << "1" << 7 << a << p << "silent" << true << false << "" << none << 0;
    // Address "0" or port 0 fails with ServerNotSet before any send.
    QTest::newRow("network, address 0")
        << "2"
        << "1"
        << "0" << 7 << "0" << p << "silent" << true << false << lampmsg::ServerNotSet << none << 0;
    QTest::newRow("network, port 0") << "2"
                                     << "1"
                                     << "0" << 7 << a << "0"
                                     << "silent" << true << false << lampmsg::ServerNotSet << none << 0;
    // A failed send gives ServerSendFailed and one SysLog row whose type is the exception prefix
    // plus the error text, counted at the end of decisionTable.
    QTest::newRow("network, send error")
        << "2"
        << "1"
        << "0" << 7 << a << p << "udpError" << true << false << lampmsg::ServerSendFailed << none << 0;
}

// Builds A1 with the row's channel, writes the settings, sets up the line and server from the
// script, switches once, then checks outcome, stored state, serial bytes, port handling and
// datagrams.
void TestLampSwitch::decisionTable()
{
    QFETCH(QString, make);
    QFETCH(QString, location);
    QFETCH(QString, mode);
    QFETCH(int, channel);
    QFETCH(QString, address);
    QFETCH(QString, serverPort);
    QFETCH(QString, script);
    QFETCH(bool, on);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QByteArray, command);
    QFETCH(int, datagrams);

    TestDb t(currentDialect(), Content::Schema);
    // The lamp starts in the opposite state, so success flips it and failure keeps it: switching
    // on from 0 ends at 1 on success and stays 0 on failure.
    const int before = on ? 0 : 1;
    addTable(*t, QStringLiteral("A1"), channel, 0, before);
    writeLampSettings(*t, kOperator, {make, location, mode, "COM2", "9600", address, serverPort});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    FakeLamps f(*t, clock);
    f.line->openSucceeds = script != QLatin1String("openFails");
    f.line->writeSucceeds = script != QLatin1String("writeRefused");
    f.line->writeCompletes = script != QLatin1String("writeStuck");
    // answer79 is the letter O, whose byte value is 79.
    f.line->reply = script == QLatin1String("answer12")   ? QByteArray("\x01\x02", 2)
                    : script == QLatin1String("answer5")  ? QByteArray("\x05", 1)
                    : script == QLatin1String("answer79") ? QByteArray("O")
                                                          : QByteArray();
    if (script == QLatin1String("stale12"))
        f.line->staleInput = QByteArray("\x01\x02", 2);
    if (script == QLatin1String("udpError"))
        f.server->failWith = QStringLiteral("Network unreachable");

    // One request of table, on or off, and operator; the helper returns its outcome once the
    // switch reports it.
    const LampOutcome out = switchLampAndWait(*f, {QStringLiteral("A1"), on, kOperator});
    QCOMPARE(out.ok, ok);
    QCOMPARE(out.message, message);
    QCOMPARE(lightState(*t, QStringLiteral("A1")), ok ? (on ? 1 : 0) : before);
    // All writes joined, so the row's command is compared with the whole byte stream sent.
    QCOMPARE(f.line->written.isEmpty() ? QByteArray() : f.line->written.join(), command);
    // In every row the port ends closed and each open is matched by a close, failures included.
    QVERIFY(!f.line->isOpen());
    QCOMPARE(f.line->closes, f.line->opens);
    // Port name and baud are checked only where a command went out.
    if (!command.isEmpty()) {
        QCOMPARE(f.line->lastPortSetting, QStringLiteral("COM2"));
        QCOMPARE(f.line->lastBaudRate, 9600);
    }
    QCOMPARE(f.server->sent.size(), datagrams);
    if (datagrams == 1) {
        const auto &sent = f.server->sent.first();
        QCOMPARE(sent.address, address);
        QCOMPARE(sent.port, quint16(serverPort.toUInt()));
        QCOMPARE(sent.localPort, kDefaultLocalUdpPort);
        // The datagram must equal the record built from the operator, the action text for A1, the
        // channel and the lamp-command type, sent from the default local port.
        QCOMPARE(sent.datagram, buildLightRecord({kOperator, lampActionText(QStringLiteral("A1"), on),
                                                  channel, LightRecordType::LampCommand}));
    }
    // Only the udpError row expects a logged exception, with the prefix and the error text as its
    // type.
    const int exceptionRows = count(*t,
                                    QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_op = :v1 AND "
                                                   "log_type = :v2"),
                                    {kOperator, QStringLiteral("异常_Network unreachable")});
    QCOMPARE(exceptionRows, script == QLatin1String("udpError") ? 1 : 0);
}

// The switch is built before any settings rows exist: the first call uses the defaults
// (bookkeeping, nothing written), the second picks up the new make, port and baud without a new
// switch.
void TestLampSwitch::settingsAreReadOnEveryCall()
{
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 7);
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    FakeLamps f(*t, clock);
    QVERIFY(switchLampAndWait(*f, {QStringLiteral("A1"), true, kOperator}).ok);
    QVERIFY(f.line->written.isEmpty());

    // Server address and port stay unwritten ({}), since the serial line is used.
    writeLampSettings(*t, kOperator, {"2", "0", "0", "COM3", "4800", {}, {}});
    QVERIFY(switchLampAndWait(*f, {QStringLiteral("A1"), false, kOperator}).ok);
    QCOMPARE(f.line->written, QList<QByteArray>{"##XCL07$$"});
    QCOMPARE(f.line->lastPortSetting, QStringLiteral("COM3"));
    QCOMPARE(f.line->lastBaudRate, 4800);
}

// With TableInf gone the switch's database access fails: the outcome is a failure with a message,
// one exception row is logged, and the switch is not left busy.
void TestLampSwitch::databaseErrorEndsTheSwitch()
{
    TestDb t(currentDialect(), Content::Schema);
    t->execute(QStringLiteral("DROP TABLE TableInf"));
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    FakeLamps f(*t, clock);
    const LampOutcome out = switchLampAndWait(*f, {QStringLiteral("A1"), true, kOperator});
    QVERIFY(!out.ok);
    QVERIFY(!out.message.isEmpty());
    // SysLog still exists, so the failure can be logged there.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_type LIKE :v1"),
                   {QStringLiteral("异常_%")}),
             1);
    // The switch is free for the next request.
    QVERIFY(!(*f).busy());
}

// Paced waits of 100 + 100 + 100 + 150 ms make each switch take at least 450 ms, so two queued
// switches take at least 900 ms; a 10 ms timer must tick at least 30 times meanwhile, which it
// could not if the waits blocked the event loop.
void TestLampSwitch::switchesQueueAndDoNotBlock()
{
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 7);
    // Channel 8 with its lamp lit; this one is switched off second.
    addTable(*t, QStringLiteral("A2"), 8, 0, 1);
    writeLampSettings(*t, kOperator, {"2", "0", "1", "COM2", "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    LampOptions paced;
    paced.waitBeforeOpenMs = 100;
    paced.waitBeforeWriteMs = 100;
    paced.waitForReplyMs = 100;
    paced.waitAfterAcknowledgeMs = 150;
    FakeLamps f(*t, clock, paced);
    // Both switches are acknowledged with bytes 1 and 2.
    f.line->reply = QByteArray("\x01\x02", 2);

    // A timer of the event loop keeps firing while the switches wait for the controller.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);

    QStringList finished;
    bool firstDoneBeforeSecondOpened = false;
    (*f).switchLamp({QStringLiteral("A1"), true, kOperator}, [&](const LampOutcome &o) {
        finished << QStringLiteral("A1:%1").arg(o.ok);
        // Checked inside A1's callback: only one open has happened, so A2's port opens only after
        // A1's switch has finished.
        firstDoneBeforeSecondOpened = f.line->opens == 1;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const LampOutcome second = switchLampAndWait(*f, {QStringLiteral("A2"), false, kOperator});
    finished << QStringLiteral("A2:%1").arg(second.ok);

    QCOMPARE(finished, (QStringList{"A1:1", "A2:1"}));
    QVERIFY(firstDoneBeforeSecondOpened);
    // Writes come in request order, each with its own channel.
    QCOMPARE(f.line->written, (QList<QByteArray>{"##XOL07$$", "##XCL08$$"}));
    QVERIFY2(elapsed.elapsed() >= 2 * 450, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 1);
    QCOMPARE(lightState(*t, QStringLiteral("A2")), 0);
}

// Real serial transport against a pseudo-terminal in acknowledged mode, with three kinds of
// answer.
void TestLampSwitch::serialRoundTripOnPty_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("no answer") << QByteArray() << false;
    QTest::newRow("one byte 5") << QByteArray("\x05", 1) << false;
    QTest::newRow("bytes 1 2") << QByteArray("\x01\x02", 2) << true;
}

void TestLampSwitch::serialRoundTripOnPty()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    PtyController controller;
    // Fails if no pseudo-terminal could be opened.
    QVERIFY(controller.ok());
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A7"), 7);
    addTable(*t, QStringLiteral("B12"), 12, 0, 1);
    // The port name is the pseudo-terminal's path.
    writeLampSettings(*t, kOperator, {"2", "0", "1", controller.path(), "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    LampOptions options = LampOptions::withoutWaits();
    // The reply wait is the only pacing kept, giving the controller thread time to answer.
    options.waitForReplyMs = 300;
    // withDevices builds the switch on real serial and UDP transports.
    auto lamps = LampSwitch::withDevices(*t, clock, options);

    // The controller thread reads the nine-byte on command for channel 7, then writes the row's
    // reply, nothing for the silent row.
    controller.answer(9, reply);
    const LampOutcome out = switchLampAndWait(*lamps, {QStringLiteral("A7"), true, kOperator});
    QCOMPARE(controller.join(), QByteArray("##XOL07$$"));
    // The message stays empty in all three rows; a failure's reason is only in detail.
    QVERIFY2(out.ok == ok, qPrintable(out.detail));
    QCOMPARE(out.message, QString());
    QCOMPARE(lightState(*t, QStringLiteral("A7")), ok ? 1 : 0);

    // Fire-and-forget needs no answer; the port was closed and opens again.
    writeParameter(*t, kOperator, param::LampType, QStringLiteral("0"));
    controller.answer(9, reply);
    // B12 starts lit; its two-digit channel appears unchanged in the command.
    const LampOutcome off = switchLampAndWait(*lamps, {QStringLiteral("B12"), false, kOperator});
    QCOMPARE(controller.join(), QByteArray("##XCL12$$"));
    // Succeeds even for the silent controller, because no answer is awaited.
    QVERIFY2(off.ok, qPrintable(off.detail));
    QCOMPARE(lightState(*t, QStringLiteral("B12")), 0);
}

// Acknowledgement bytes are put into the line before the program opens it and the controller then
// stays silent, so the switch must not take the waiting bytes as its answer.
void TestLampSwitch::staleReplyOnPtyDoesNotAcknowledge()
{
    PtyController controller;
    QVERIFY(controller.ok());
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A7"), 7);
    writeLampSettings(*t, kOperator, {"2", "0", "1", controller.path(), "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    LampOptions options = LampOptions::withoutWaits();
    options.waitForReplyMs = 300;
    auto lamps = LampSwitch::withDevices(*t, clock, options);

    controller.leaveStaleInput(QByteArray("\x01\x02", 2));
    controller.answer(9, QByteArray());
    const LampOutcome out = switchLampAndWait(*lamps, {QStringLiteral("A7"), true, kOperator});
    QCOMPARE(controller.join(), QByteArray("##XOL07$$"));
    QVERIFY(!out.ok);
    QCOMPARE(lightState(*t, QStringLiteral("A7")), 0);
}

// Real UDP to a loopback socket, checking every byte of the 412-byte record and that it comes from
// the configured local port.
void TestLampSwitch::udpRoundTripEveryByte()
{
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 7);
    // 1 + 120 two-byte characters: cut to "a" + 99 characters (199 bytes), never half a character.
    const QString longOperator = QStringLiteral("a") + QString(120, QChar(0x53F0));
    // The settings go under the long name because they are looked up by the operator making the
    // request.
    writeLampSettings(
        *t, longOperator,
        {"2", "1", "0", {}, {}, QStringLiteral("127.0.0.1"), QString::number(server.localPort())});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    LampOptions options = LampOptions::withoutWaits();
    // A known free local port, so the sender port can be checked.
    options.localUdpPort = freeUdpPort();
    auto lamps = LampSwitch::withDevices(*t, clock, options);

    const LampOutcome out = switchLampAndWait(*lamps, {QStringLiteral("A1"), true, longOperator});
    QVERIFY2(out.ok, qPrintable(out.detail));
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 1);
    QVERIFY(server.hasPendingDatagrams() || server.waitForReadyRead(2000));
    const QNetworkDatagram d = server.receiveDatagram();
    QCOMPARE(d.senderPort(), int(options.localUdpPort));

    // Layout traced here: byte 0 the name's length with the name from byte 1; byte 201 the text's
    // length with the text from 202; byte 404 the channel; byte 408 the record type, 2 for a lamp
    // command; all else zero. The name must end before 201, so 1 + 99 × 2 = 199 bytes fit and a
    // 100th two-byte character (201 bytes) does not.
    QByteArray expected(412, '\0');
    const QByteArray name = QByteArray("a") + QByteArray("\xcc\xa8").repeated(99); // 台 = CC A8
    expected[0] = char(199);
    expected.replace(1, name.size(), name);
    const QByteArray text = QByteArray("\xb4\xf2\xbf\xaa"
                                       "A1 \xb5\xc4\xb5\xc6\xb9\xe2!"); // 打开A1 的灯光!
    expected[201] = char(text.size());
    expected.replace(202, text.size(), text);
    expected[404] = 7;
    expected[408] = 2;
    QCOMPARE(d.data().size(), 412);
    // Compared byte by byte, so a failure names the first differing offset.
    for (int i = 0; i < 412; ++i)
        QVERIFY2(d.data().at(i) == expected.at(i), qPrintable(QStringLiteral("byte %1").arg(i)));
}

// Another socket holds the configured local port exclusively; the switch still sends, from a
// different port, and succeeds.
void TestLampSwitch::udpFallsBackWhenLocalPortTaken()
{
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 7, 0, 1);
    writeLampSettings(
        *t, kOperator,
        {"2", "1", "0", {}, {}, QStringLiteral("127.0.0.1"), QString::number(server.localPort())});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    LampOptions options = LampOptions::withoutWaits();
    options.localUdpPort = squatter.localPort();
    auto lamps = LampSwitch::withDevices(*t, clock, options);
    const LampOutcome out = switchLampAndWait(*lamps, {QStringLiteral("A1"), false, kOperator});
    QVERIFY2(out.ok, qPrintable(out.detail));
    QVERIFY(server.hasPendingDatagrams() || server.waitForReadyRead(2000));
    const QNetworkDatagram d = server.receiveDatagram();
    QVERIFY(d.senderPort() != int(squatter.localPort()));
    // Byte 201 holds the length 14 (0x0e), followed by the 14 text bytes: 15 bytes in all.
    QCOMPARE(d.data().mid(201, 1 + 4 + 3 + 6 + 1),
             QByteArray("\x0e\xb9\xd8\xb1\xd5"
                        "A1 \xb5\xc4\xb5\xc6\xb9\xe2!")); // 关闭A1 的灯光!
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 0);
}

void TestLampSwitch::operatorNotice()
{
    TestDb t(currentDialect(), Content::Schema);
    // Not networked: nothing is sent and the login goes on.
    FakeLightServerLink fake;
    // Default settings are serial, so nothing is sent and the login may go on.
    NoticeOutcome out = sendOperatorNotice(readLampSettings(*t, kOperator), kOperator, false, fake);
    QVERIFY(out.ok);
    QVERIFY(!out.sent);
    QVERIFY(fake.sent.isEmpty());

    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    // Only location, address and port are written; the make stays at its default, and the
    // networked location alone enables the notice.
    writeLampSettings(*t, kOperator, {{}, "1", {}, {}, {}, "127.0.0.1", QString::number(server.localPort())});
    const LampSettings settings = readLampSettings(*t, kOperator);
    // Login and exit notices each send a 412-byte record: byte 0 the name's length 4, then its
    // four bytes, byte 408 1 on exit and 0 on login, every other byte zero and no channel. This
    // overload sends through a real socket from the given local port.
    for (bool exiting : {false, true}) {
        out = sendOperatorNotice(settings, QStringLiteral("张三"), exiting, freeUdpPort());
        QVERIFY2(out.ok && out.sent, qPrintable(out.detail));
        QVERIFY(server.hasPendingDatagrams() || server.waitForReadyRead(2000));
        const QByteArray d = server.receiveDatagram().data();
        QByteArray expected(412, '\0');
        expected.replace(0, 5, QByteArray("\x04\xd5\xc5\xc8\xfd", 5));
        expected[408] = exiting ? 1 : 0;
        QCOMPARE(d.toHex(), expected.toHex());
    }

    fake.failWith = QStringLiteral("Host unreachable");
    // A failed send gives ServerSendFailed.
    out = sendOperatorNotice(settings, kOperator, false, fake);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, lampmsg::ServerSendFailed);

    // An unset address also yields ServerSendFailed, and nothing is sent.
    writeParameter(*t, kOperator, param::LampServerIp, QStringLiteral("0"));
    fake.failWith.clear();
    out = sendOperatorNotice(readLampSettings(*t, kOperator), kOperator, false, fake);
    QVERIFY(!out.ok);
    QCOMPARE(out.message, lampmsg::ServerSendFailed);
    QVERIFY(fake.sent.isEmpty());
}

// Each row runs one board command on A1: permitted is the operator's list of granted items; action
// and kind are the expected OP_Action and op_type of the temporary record (−1 when none), logType
// the SysLog type and notice the refresh notice.
void TestLampSwitch::boardCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("permitted");
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("logType");
    QTest::addColumn<QString>("notice");

    const int temp = int(BoardLampCommand::TemporaryOn);
    const int resendOn = int(BoardLampCommand::ResendOn);
    const int resendOff = int(BoardLampCommand::ResendOff);
    // Grants all three commands.
    const QString granted = QStringLiteral("结账,开台,");
    QTest::newRow("temporary lamp") << temp << granted << true << true << QStringList() << 1 << 2
                                    << "临时开灯：A1"
                                    << "";
    QTest::newRow("resend on") << resendOn << granted << true << true << QStringList() << 1 << 1
                               << "对 A1 重发开灯命令"
                               << "开台";
    QTest::newRow("resend off") << resendOff << granted << true << true << QStringList() << 0 << 0
                                << "对 A1 重发关灯命令"
                                << "结账";
    // Grants none of the three commands, although its items have similar names.
    const QString similar = QStringLiteral("开台明细,结账");
    QTest::newRow("temporary lamp, not permitted")
        << temp << similar << true << false << QStringList{lampmsg::TemporaryLampNotPermitted} << -1 << -1
        << ""
        << "";
    QTest::newRow("resend on, not permitted") << resendOn << QString() << true << false
                                              << QStringList{lampmsg::ResendOnNotPermitted} << -1 << -1 << ""
                                              << "";
    QTest::newRow("resend off, not permitted")
        << resendOff << similar << true << false << QStringList{lampmsg::ResendOffNotPermitted} << -1 << -1
        << ""
        << "";
    // A port that fails adds the command's own failure message after PortOpenFailed.
    QTest::newRow("temporary lamp, port fails")
        << temp << granted << false << false
        << QStringList{lampmsg::PortOpenFailed, lampmsg::TemporaryLampFailed} << -1 << -1 << ""
        << "";
    QTest::newRow("resend on, port fails")
        << resendOn << granted << false << false
        << QStringList{lampmsg::PortOpenFailed, lampmsg::ResendOnFailed} << -1 << -1 << ""
        << "";
    QTest::newRow("resend off, port fails")
        << resendOff << granted << false << false
        << QStringList{lampmsg::PortOpenFailed, lampmsg::ResendOffFailed} << -1 << -1 << ""
        << "";
}

void TestLampSwitch::boardCommands()
{
    QFETCH(int, command);
    QFETCH(QString, permitted);
    QFETCH(bool, portOpens);
    QFETCH(bool, ok);
    QFETCH(QStringList, messages);
    QFETCH(int, action);
    QFETCH(int, kind);
    QFETCH(QString, logType);
    QFETCH(QString, notice);

    TestDb t(currentDialect(), Content::Schema);
    // Temporary lamp and resend on switch on; only resend off switches off.
    const bool on = command != int(BoardLampCommand::ResendOff);
    // For resend on A1 is in use, otherwise idle, since the temporary lamp needs an idle table;
    // the lamp starts off for the on commands and lit for resend off.
    addTable(*t, QStringLiteral("A1"), 7, on && command == int(BoardLampCommand::ResendOn) ? 1 : 0,
             on ? 0 : 1);
    writeLampSettings(*t, kOperator, {"2", "0", "0", "COM2", "9600", {}, {}});
    // The clock's time to the second is written to OP_Time and log_time as year-month-day
    // hours:minutes:seconds.
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 15, 30)));
    FakeLamps f(*t, clock);
    f.line->openSucceeds = portOpens;

    const BoardLampOutcome out = runBoardLampCommandAndWait(
        *f, *t, clock, {BoardLampCommand(command), QStringLiteral("A1"), kOperator, permitted});
    QCOMPARE(out.ok, ok);
    QCOMPARE(out.messages, messages);
    QCOMPARE(out.refreshNotice, notice);
    // Success on ends at 1 and success off at 0; a failed on keeps 0 and a failed off keeps 1, so
    // ok == on covers all four.
    QCOMPARE(lightState(*t, QStringLiteral("A1")), ok == on ? 1 : 0);
    // Any failure records nothing and writes nothing to the line.
    if (!ok) {
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord")), 0);
        QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysLog")), 0);
        QVERIFY(f.line->written.isEmpty());
        return;
    }
    QCOMPARE(out.lampOn, on);
    QCOMPARE(f.line->written, QList<QByteArray>{lampCommand(7, on)});
    // A success writes exactly one pending record (op_do 0) and one log row.
    Query r = t->exec(QStringLiteral("SELECT T_Name, OP_Action, OP_Name, OP_Time, op_type, op_do "
                                     "FROM LightOPTempRecord"));
    QVERIFY(r.next());
    QCOMPARE(r.text(0), QStringLiteral("A1"));
    QCOMPARE(r.integer(1), action);
    QCOMPARE(r.text(2), kOperator);
    QCOMPARE(r.text(3), QStringLiteral("2026-12-01 20:15:30"));
    QCOMPARE(r.integer(4), kind);
    QCOMPARE(r.integer(5), 0);
    QVERIFY(!r.next());
    Query log = t->exec(QStringLiteral("SELECT log_op, log_type, log_time FROM SysLog"));
    QVERIFY(log.next());
    QCOMPARE(log.text(0), kOperator);
    QCOMPARE(log.text(1), logType);
    QCOMPARE(log.text(2), QStringLiteral("2026-12-01 20:15:30"));
    QVERIFY(!log.next());
}

// Busy tables are refused with one message; an idle table opened while the request waits its turn
// gets the refusal plus the temporary-lamp failure, so the state is checked again when the switch
// runs.
void TestLampSwitch::temporaryLampOnlyOnIdleTables_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("openedWhileQueued");
    QTest::addColumn<QStringList>("messages");
    const QStringList refused{lampmsg::TemporaryLampNotIdle};
    QTest::newRow("in use") << 1 << false << refused;
    QTest::newRow("paused") << 2 << false << refused;
    QTest::newRow("under maintenance") << 3 << false << refused;
    QTest::newRow("opened while waiting for the switch")
        << 0 << true << QStringList{lampmsg::TemporaryLampNotIdle, lampmsg::TemporaryLampFailed};
}

// A temporary lamp lit on a table that is not idle would never be switched off by the
// automatic lamp-off: refused, nothing recorded, the controller not addressed.
void TestLampSwitch::temporaryLampOnlyOnIdleTables()
{
    QFETCH(int, state);
    QFETCH(bool, openedWhileQueued);
    QFETCH(QStringList, messages);
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 7, state);
    addTable(*t, QStringLiteral("A2"), 8);
    writeLampSettings(*t, kOperator, {"2", "0", "0", "COM2", "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));
    FakeLamps f(*t, clock);
    // A2's switch is queued first, and its callback opens A1 before the temporary lamp request
    // reaches the switch.
    if (openedWhileQueued)
        // Another desk's switch goes first; A1 is opened before the temporary lamp's turn.
        f.lamps->switchLamp({QStringLiteral("A2"), true, kOperator}, [&](const LampOutcome &) {
            t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1 WHERE T_Name = 'A1'"));
        });
    const BoardLampOutcome out = runBoardLampCommandAndWait(
        *f, *t, clock, {BoardLampCommand::TemporaryOn, QStringLiteral("A1"), kOperator, QStringLiteral("开台")});
    QVERIFY(!out.ok);
    QCOMPARE(out.messages, messages);
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysLog")), 0);
    // In the queued case only A2's on command reaches the line; A1 is never addressed.
    QCOMPARE(f.line->written, openedWhileQueued ? QList<QByteArray>{lampCommand(8, true)} : QList<QByteArray>{});
}

void TestLampSwitch::temporaryLampGoesOffAfterThreeMinutes()
{
    TestDb t(currentDialect(), Content::Schema);
    // Each channel is the row count before insertion plus one: A1 1, A2 2, A3 3, B1 4, C1 5.
    for (const char *name : {"A1", "A2", "A3", "B1", "C1"})
        addTable(*t, QString::fromLatin1(name),
                 1 + int(t->scalar(QStringLiteral("SELECT COUNT(*) FROM TableInf")).toInt()));
    // Acknowledged serial with a reply of 1 and 2, so every switch succeeds.
    writeLampSettings(*t, kOperator, {"2", "0", "1", "COM2", "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0, 0)));
    FakeLamps f(*t, clock);
    f.line->reply = QByteArray("\x01\x02", 2);
    const QString items = QStringLiteral("开台");
    auto temporary = [&](const char *table) {
        const BoardLampOutcome o = runBoardLampCommandAndWait(
            *f, *t, clock, {BoardLampCommand::TemporaryOn, QString::fromLatin1(table), kOperator, items});
        QVERIFY(o.ok);
    };
    // A3 still holds a forgotten temporary lamp of an hour ago; its new one decides.
    t->execute(
        QStringLiteral("INSERT INTO LightOPTempRecord (T_Name, OP_Action, OP_Name, OP_Time, op_type, op_do) "
                       "VALUES ('A3', 1, 'Op1', '2026-12-01 19:00:00', 2, 0)"));
    // A1, A3, B1 and C1 are lit at 20:00:00, A2 five seconds later.
    temporary("A1");
    temporary("A3");
    temporary("B1");
    temporary("C1");
    clock.set(QDateTime(QDate(2026, 12, 1), QTime(20, 0, 5)));
    temporary("A2");
    // B1 is opened meanwhile (its records are marked done by the open); C1's lamp is switched
    // off by hand with its record still pending.
    t->execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 1 WHERE T_Name = 'B1'"));
    // B1's pending records are marked done, as opening a table does.
    markTemporaryLampsDone(*t, QStringLiteral("B1"));
    // C1's light is cleared directly in the database, leaving its record pending.
    t->execute(QStringLiteral("UPDATE TableInf SET T_LightState = 0 WHERE T_Name = 'C1'"));

    QHash<QString, QString> wentOff;
    // Ticks every 10 s from 20:00:10 to 20:05:00 inclusive; each call returns the tables switched
    // off at that tick, and no table may appear twice.
    for (QDateTime tick(QDate(2026, 12, 1), QTime(20, 0, 10));
         tick <= QDateTime(QDate(2026, 12, 1), QTime(20, 5)); tick = tick.addSecs(10)) {
        clock.set(tick);
        for (const QString &table : autoLampOffAndWait(*f, *t, clock, kOperator)) {
            QVERIFY2(!wentOff.contains(table), qPrintable(table));
            wentOff.insert(table, tick.time().toString(QStringLiteral("HH:mm:ss")));
        }
    }
    // Three minutes after 20:00:00 gives 20:03:00 for A1; A3 goes off then too, not at the first
    // tick, although its old record is an hour old, because its newest record sets the time.
    QCOMPARE(wentOff.value(QStringLiteral("A1")), QStringLiteral("20:03:00"));
    QCOMPARE(wentOff.value(QStringLiteral("A3")), QStringLiteral("20:03:00"));
    // A2, lit at 20:00:05, is due at 20:03:05; the first tick at or after that is 20:03:10.
    QCOMPARE(wentOff.value(QStringLiteral("A2")), QStringLiteral("20:03:10"));
    // B1 (records done) and C1 (lamp already off) are not switched.
    QCOMPARE(wentOff.size(), 3);
    for (const char *name : {"A1", "A2", "A3", "C1"})
        QCOMPARE(lightState(*t, QString::fromLatin1(name)), 0);
    QCOMPARE(lightState(*t, QStringLiteral("B1")), 1);
    // The one pending record left is C1's, so a lamp already off is skipped without closing its
    // record.
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord WHERE op_do = 0")), 1); // C1
    // A1's off command is sent once, not again on later ticks.
    QCOMPARE(f.line->written.count(lampCommand(1, false)), 1);
}

// Channel 3, fire-and-forget.
void TestLampSwitch::failedAutomaticLampOffIsRetried()
{
    TestDb t(currentDialect(), Content::Schema);
    addTable(*t, QStringLiteral("A1"), 3);
    writeLampSettings(*t, kOperator, {"2", "0", "0", "COM2", "9600", {}, {}});
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(20, 0, 0)));
    FakeLamps f(*t, clock);
    QVERIFY(runBoardLampCommandAndWait(
                *f, *t, clock,
                {BoardLampCommand::TemporaryOn, QStringLiteral("A1"), kOperator, QStringLiteral("开台")})
                .ok);
    clock.set(QDateTime(QDate(2026, 12, 1), QTime(20, 3, 0)));
    // At three minutes the port fails: nothing is switched, the lamp stays lit and its record
    // stays pending.
    f.line->openSucceeds = false;
    QCOMPARE(autoLampOffAndWait(*f, *t, clock, kOperator), QStringList());
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord WHERE op_do = 0")), 1);
    // On the next tick, with a working port, the same record is acted on.
    clock.advanceSeconds(10);
    f.line->openSucceeds = true;
    QCOMPARE(autoLampOffAndWait(*f, *t, clock, kOperator), QStringList{QStringLiteral("A1")});
    QCOMPARE(lightState(*t, QStringLiteral("A1")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord WHERE op_do = 0")), 0);
}

// Two records of different types for A1 and one for A2.
void TestLampSwitch::markTemporaryLampsDoneTouchesOneTable()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString insert =
        QStringLiteral("INSERT INTO LightOPTempRecord (T_Name, OP_Action, OP_Name, OP_Time, "
                       "op_type, op_do) VALUES (:v1, 1, 'Op1', '2026-12-01 20:00:00', :v2, 0)");
    t->execute(insert, {QStringLiteral("A1"), 2});
    t->execute(insert, {QStringLiteral("A1"), 1});
    t->execute(insert, {QStringLiteral("A2"), 2});
    // All of A1's pending records are marked done, whatever their type, while A2's stays pending.
    markTemporaryLampsDone(*t, QStringLiteral("A1"));
    QCOMPARE(
        count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord WHERE op_do = 1 AND T_Name = 'A1'")),
        2);
    QCOMPARE(
        count(*t, QStringLiteral("SELECT COUNT(*) FROM LightOPTempRecord WHERE op_do = 0 AND T_Name = 'A2'")),
        1);
}

// No widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLampSwitch)
#include "test_lampswitch.moc"
