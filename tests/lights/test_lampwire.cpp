// Lamp wire formats without a database: controller commands, the acknowledgement rule, the
// 412-byte light record, serial port names and the terminal-device guard.
#include "common/gbk.h"
#include "lights/lampprotocol.h"
#include "lights/lamptransport.h"
#include "lights/serialports.h"
#include "ptycontroller.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>

using namespace lanvira;
using namespace lanvira::test;

// Each `_data` slot fills named columns and rows, and the slot of the same name without the suffix
// runs once per row, reading those columns back by name with QFETCH, so column names and types
// must match exactly.
class TestLampWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandBytes_data();
    void commandBytes();
    void acknowledgement_data();
    void acknowledgement();
    void lightRecordLayout();
    void lightRecordTruncatesOnCharacterBoundary();
    void portNameMapping_data();
    void portNameMapping();
    void portGuardRefusesFilesAndFifos();
    void portGuardAcceptsTerminals();
};

void TestLampWire::commandBytes_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("bytes");
    // The channel is always written as two digits, so channel 5 becomes "05" and every command
    // stays 9 bytes long.
    QTest::newRow("channel 7 on") << 7 << true << QByteArray("##XOL07$$");
    QTest::newRow("channel 7 off") << 7 << false << QByteArray("##XCL07$$");
    QTest::newRow("channel 12 on") << 12 << true << QByteArray("##XOL12$$");
    QTest::newRow("channel 12 off") << 12 << false << QByteArray("##XCL12$$");
    QTest::newRow("channel 5 on") << 5 << true << QByteArray("##XOL05$$");
}

void TestLampWire::commandBytes()
{
    QFETCH(int, channel);
    QFETCH(bool, on);
    QFETCH(QByteArray, bytes);
    QCOMPARE(lampCommand(channel, on), bytes);
    QCOMPARE(lampCommand(channel, on).size(), 9);
    // This check does not depend on the row; it shows that lightCommandText wraps its two parts
    // the same way lampCommand does.
    QCOMPARE(lightCommandText(QStringLiteral("OL"), QStringLiteral("07")), QStringLiteral("##XOL07$$"));
}

void TestLampWire::acknowledgement_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acknowledged");
    // The text column is the decimal value of each received byte, written as unsigned and joined
    // together. The rows show acknowledgement whenever that text has two or more digits: one byte
    // of 10 or 255 counts, and a single 0 or 5 does not.
    QTest::newRow("nothing") << QByteArray() << QString() << false;
    QTest::newRow("byte 5") << QByteArray("\x05", 1) << QStringLiteral("5") << false;
    QTest::newRow("byte 0") << QByteArray("\x00", 1) << QStringLiteral("0") << false;
    QTest::newRow("bytes 1, 2") << QByteArray("\x01\x02", 2) << QStringLiteral("12") << true;
    QTest::newRow("bytes 79, 75") << QByteArray("OK") << QStringLiteral("7975") << true;
    QTest::newRow("one byte of two digits") << QByteArray("\x0a", 1) << QStringLiteral("10") << true;
    QTest::newRow("byte 255 unsigned") << QByteArray("\xff", 1) << QStringLiteral("255") << true;
}

void TestLampWire::acknowledgement()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, text);
    QFETCH(bool, acknowledged);
    QCOMPARE(acknowledgementText(received), text);
    QCOMPARE(isAcknowledged(received), acknowledged);
}

void TestLampWire::lightRecordLayout()
{
    const QByteArray record =
        buildLightRecord({QStringLiteral("张三"), lampActionText(QStringLiteral("A1"), true), 7,
                          LightRecordType::LampCommand});
    // Every byte the record does not set must stay zero, so the expected record starts as 412
    // zeros.
    QByteArray expected(412, '\0');
    const QByteArray name("\xd5\xc5\xc8\xfd", 4); // 张三 in GBK
    // Byte 0 holds the GBK length of the name, and the name bytes start at offset 1.
    expected[0] = 4;
    expected.replace(1, 4, name);
    const QByteArray text =
        QByteArray("\xb4\xf2\xbf\xaa", 4) + "A1 " + QByteArray("\xb5\xc4\xb5\xc6\xb9\xe2", 6) + "!";
    // The text field starts at 201: a length byte (4 + 3 + 6 + 1 = 14 here), then the GBK text
    // from 202.
    expected[201] = static_cast<char>(text.size());
    expected.replace(202, text.size(), text);
    // The channel sits at 404 and the record type at 408. A lamp command is written as 2 there.
    expected[404] = 7;
    expected[408] = 2;
    QCOMPARE(record.size(), 412);
    QCOMPARE(record.toHex(' '), expected.toHex(' '));

    const QByteArray signOut =
        buildLightRecord({QStringLiteral("Admin"), QString(), 0, LightRecordType::SignedOut});
    // The one-byte length 5 is split from the ASCII literal so it does not run into the letters
    // that follow.
    QCOMPARE(signOut.mid(0, 6), QByteArray("\x05"
                                           "Admin"));
    // Offset 402 in this 406-byte slice is absolute byte 408, the type field, which is 1 for a
    // sign-out. The empty text and channel 0 leave everything else zero.
    QCOMPARE(signOut.mid(6, 406), QByteArray(406, '\0').replace(402, 1, "\x01").left(406));

    // Channels beyond one byte are little-endian.
    const QByteArray wide =
        buildLightRecord({QString(), QString(), 0x01020304, LightRecordType::LampCommand});
    // 0x01020304 is stored low byte first, as 04 03 02 01 at bytes 404 to 407.
    QCOMPARE(wide.mid(404, 4), QByteArray("\x04\x03\x02\x01", 4));
}

void TestLampWire::lightRecordTruncatesOnCharacterBoundary()
{
    // "a" + 120 two-byte characters = 241 bytes: 99 characters fit after the "a" (199 bytes);
    // the 100th would need byte 201, so it is left out and byte 200 stays zero.
    const QString longName = QStringLiteral("a") + QString(120, QChar(0x53F0)); // 台
    const QByteArray record = buildLightRecord({longName, longName, 1, LightRecordType::LampCommand});
    for (int field : {0, 201}) {
        // The length byte is read as unsigned so it can be compared with 199 without sign trouble.
        // The same checks run for the name field at 0 and the text field at 201.
        QCOMPARE(static_cast<unsigned char>(record.at(field)), 199u);
        QCOMPARE(record.mid(field + 1, 199), toGbk(QStringLiteral("a") + QString(99, QChar(0x53F0))));
        QCOMPARE(record.at(field + 200), '\0');
    }
    // Bytes 402 and 403 lie between the text field and the channel, and they stay zero.
    QCOMPARE(record.mid(402, 2), QByteArray(2, '\0'));
}

void TestLampWire::portNameMapping_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("detected");
    QTest::addColumn<QString>("path");
    // With no ports detected, COMn maps to /dev/ttyS with the number n−1. When ports are detected,
    // the rows show this order: the ttyS port with that number if present, then ttyUSB, then
    // ttyACM.
    QTest::newRow("COM2 without detected ports") << "COM2" << QStringList() << "/dev/ttyS1";
    QTest::newRow("COM1 prefers the built-in port")
        << "COM1" << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"} << "/dev/ttyS0";
    QTest::newRow("com2 finds the USB adapter numbered 1")
        << "com2" << QStringList{"/dev/ttyS0", "/dev/ttyUSB1"} << "/dev/ttyUSB1";
    QTest::newRow("USB before ACM") << "COM2" << QStringList{"/dev/ttyACM1", "/dev/ttyUSB1"}
                                    << "/dev/ttyUSB1";
    QTest::newRow("ACM when alone") << "COM3" << QStringList{"/dev/ttyACM2"} << "/dev/ttyACM2";
    QTest::newRow("bare device name") << "ttyUSB0" << QStringList() << "/dev/ttyUSB0";
    QTest::newRow("full path unchanged") << "/dev/pts/3" << QStringList() << "/dev/pts/3";
    QTest::newRow("blanks trimmed") << " COM2 " << QStringList() << "/dev/ttyS1";
}

void TestLampWire::portNameMapping()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, detected);
    QFETCH(QString, path);
    QCOMPARE(mapSerialPortName(setting, detected), path);
}

void TestLampWire::portGuardRefusesFilesAndFifos()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString plain = outside.filePath(QStringLiteral("controller"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString linkToPasswd = outside.filePath(QStringLiteral("passwd-link"));
    // The link points outside /dev, so the guard must judge the target and not the link's own
    // path.
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), linkToPasswd));

    // Every entry must fail all three checks: resolving, the terminal check and a real open, and
    // each must give a non-empty reason.
    QStringList refused{plain,
                        linkToPasswd,
                        QStringLiteral("/dev/../etc/passwd"),
                        QStringLiteral("/dev/no-such-port"),
                        QString(),
                        QStringLiteral("/dev")};
    // Files and FIFOs under /dev itself (its tmpfs) are refused as well, before any open.
    QTemporaryDir inDev(QStringLiteral("/dev/shm/lanvira-lamp-XXXXXX"));
    // These cases are added only where /dev/shm can hold a temporary directory. Elsewhere the test
    // checks just the entries listed above.
    if (inDev.isValid()) {
        const QString devFile = inDev.filePath(QStringLiteral("ttyS9"));
        QFile g(devFile);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        const QString fifo = inDev.filePath(QStringLiteral("ttyS8"));
        // mkfifo returns 0 on success; mode 0600 limits the FIFO to the current user.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        refused << devFile << fifo;
    }
    for (const QString &setting : refused) {
        QString why;
        QVERIFY2(!resolveTerminalDevice(setting, &why), qPrintable(setting));
        QVERIFY2(!why.isEmpty(), qPrintable(setting));
        QVERIFY2(!checkTerminalDevice(setting), qPrintable(setting));
        SerialLampLine line;
        QString error;
        QVERIFY2(!line.open(setting, 9600, &error), qPrintable(setting));
        QVERIFY(!error.isEmpty());
    }

    // A character device that is not a terminal passes the first look but not the open.
    QVERIFY(resolveTerminalDevice(QStringLiteral("/dev/null")));
    QVERIFY(!checkTerminalDevice(QStringLiteral("/dev/null")));
    SerialLampLine line;
    QString error;
    QVERIFY(!line.open(QStringLiteral("/dev/null"), 9600, &error));
}

void TestLampWire::portGuardAcceptsTerminals()
{
    // The pseudo-terminal must be open (ok()) before its /dev/pts path is used by the checks
    // below.
    PtyController pty;
    QVERIFY(pty.ok());
    QVERIFY(pty.path().startsWith(QLatin1String("/dev/pts/")));
    QString why;
    QVERIFY2(checkTerminalDevice(pty.path(), &why), qPrintable(why));

    // A link to the terminal is judged by where it leads.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("controller"));
    QVERIFY(QFile::link(pty.path(), link));
    // The resolved device reports the target's path, not the link's path inside the temporary
    // directory.
    const auto device = resolveTerminalDevice(link);
    QVERIFY(device);
    QCOMPARE(device->path, pty.path());

    // The serial line opens a pseudo-terminal although it refuses the modem lines; baud 0 is refused.
    SerialLampLine line;
    QString error;
    QVERIFY2(line.open(pty.path(), 9600, &error), qPrintable(error));
    // Closing first lets the same line object try another open, so the baud-0 refusal is tested
    // apart from the earlier success.
    line.close();
    QVERIFY(!line.open(pty.path(), 0, &error));
}

// This entry point runs each private slot without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLampWire)
#include "test_lampwire.moc"
