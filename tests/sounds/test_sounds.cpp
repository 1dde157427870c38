// The desk's sounds: signals built in and replaceable from the program folder, the warning
// sound with each warning icon of the fault tray, and the announcer only when switched on.
#include "checkout/announcer.h"
#include "common/sounds.h"
#include "data/parameters.h"
#include "shell/faulttray.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

// Only announcerFollowsTheStoredSetting uses a database. The other tests work on sound files in
// temporary folders, on the tray's timer and on a parameter map.
class TestSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsAreBuiltIn_data();
    void signalsAreBuiltIn();
    void programFolderSoundWins();
    void trayWarningSounds();
    void announcerFollowsTheSetting_data();
    void announcerFollowsTheSetting();
    void announcerFollowsTheStoredSetting_data();
    void announcerFollowsTheStoredSetting();
};

void TestSounds::signalsAreBuiltIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("warning") << sound::Warning;
    QTest::newRow("alarm") << sound::Alarm;
    QTest::newRow("take-away") << sound::TakeAwayWarning;
}

// An empty folder leaves only the built-in copy to return. The RIFF tag at offset 0, the WAVE tag
// at offset 8 and a minimum size show that real WAV data came back, and an unknown name gives
// empty data.
void TestSounds::signalsAreBuiltIn()
{
    QFETCH(QString, name);
    QTemporaryDir empty;
    const QByteArray wav = soundData(name, empty.path());
    QVERIFY(wav.size() > 1000);
    QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
    QVERIFY(soundData(QStringLiteral("nothing.wav"), empty.path()).isEmpty());
}

// A file of the same name in the given folder replaces the built-in sound byte for byte, even when
// it is not valid audio; other names still fall back to the built-ins.
void TestSounds::programFolderSoundWins()
{
    QTemporaryDir dir;
    QFile own(dir.filePath(sound::Warning));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("RIFF-the-hall's-own");
    own.close();
    QCOMPARE(soundData(sound::Warning, dir.path()), QByteArray("RIFF-the-hall's-own"));
    QVERIFY(soundData(sound::Alarm, dir.path()).size() > 1000);
}

// After raiseFault the tray switches icons on a timer. The warning sound plays only when the
// warning icon appears. After recover, waiting longer than one switch shows that no further sound
// plays.
void TestSounds::trayWarningSounds()
{
    ui::FaultTray tray;
    int sounded = 0;
    tray.setWarningSound([&] { ++sounded; });
    tray.raiseFault();
    // Raising the fault alone plays nothing; the sound waits for the first tick.
    QCOMPARE(sounded, 0);
    // First tick: the warning icon, with its sound; second: the program icon, silent.
    QTRY_VERIFY_WITH_TIMEOUT(tray.showingWarning(), 4000);
    QCOMPARE(sounded, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tray.showingWarning(), 4000);
    QCOMPARE(sounded, 1);
    tray.recover();
    QTest::qWait(3500);
    QCOMPARE(sounded, 1);
}

// The announcer counts as on only for 是, with surrounding blanks ignored. Any other value, or no
// row at all, leaves it off.
void TestSounds::announcerFollowsTheSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("starts");
    QTest::newRow("是") << "是" << true;
    QTest::newRow("是 with blanks") << " 是 " << true;
    QTest::newRow("否") << "否" << false;
    QTest::newRow("anything else") << "yes" << false;
    QTest::newRow("no row") << QString() << false;
}

void TestSounds::announcerFollowsTheSetting()
{
    QFETCH(QString, value);
    QFETCH(bool, starts);
    QHash<QString, QString> parameters;
    // A null value in a data row means the key is left out of the map entirely.
    if (!value.isNull())
        parameters.insert(param::SpeakAmount, value);
    const QString program = announcerProgramFor(parameters);
    QCOMPARE(program.isEmpty(), !starts);
    if (starts)
        QCOMPARE(program, defaultAnnouncerProgram());
    // An empty program starts nothing.
    if (!starts)
        QVERIFY(!announce(program, amountReceivedAnnouncement(5)));
}

// Adds one row per dialect that the test database supports.
void TestSounds::announcerFollowsTheStoredSetting_data()
{
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : test::testDialects())
        QTest::newRow(qPrintable(test::dialectName(d))) << d;
}

// The same rule end to end: the stored parameter for the operator is written as off, then on, and
// read back each time.
void TestSounds::announcerFollowsTheStoredSetting()
{
    QFETCH(Dialect, dialect);
    test::TestDb db(dialect, test::Content::ReferenceRows);
    const QString op = QStringLiteral("Admin");
    writeParameter(*db, op, param::SpeakAmount, QStringLiteral("否"));
    QVERIFY(announcerProgramFor(*db, op).isEmpty());
    writeParameter(*db, op, param::SpeakAmount, QStringLiteral("是"));
    QCOMPARE(announcerProgramFor(*db, op), defaultAnnouncerProgram());
}

QTEST_MAIN(TestSounds)
#include "test_sounds.moc"
