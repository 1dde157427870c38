// The amount announcer: Chinese numerals from the decimal text, the command line, the clip
// list, the joined audio, and the newest announcement silencing the running one.
#include "announcement.h"
#include "wav.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace sayfee;

namespace {

QString spoken(const QStringList &clips)
{
    QString text;
    for (const QString &c : clips)
        text += clipText(c);
    return text;
}

QString soxi(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("soxi"), {QStringLiteral("-s"), file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QProcess *startSayfee(const QStringList &args, QObject *parent)
{
    auto *p = new QProcess(parent);
    p->start(QStringLiteral(SAYFEE), args);
    return p;
}

} // namespace

class TestSayfee : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numerals_data();
    void numerals();
    void commandLine_data();
    void commandLine();
    void clips_data();
    void clips();
    void dryRunListsTheClips();
    void outIsTheClipsJoined();
    void newestAnnouncementWins();
};

void TestSayfee::numerals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected"); // what is said after the lead-in; empty: nothing
    // A zero tens digit is spoken as a single 零 between 佰 and 伍.
    QTest::newRow("105.5") << "105.5" << "壹佰零伍元伍角";
    // A leading one in the tens place is dropped: 10 is 拾元, not 壹拾元, and the 110 and 10010.1 rows
    // show the same inside larger numbers.
    QTest::newRow("10") << "10" << "拾元";
    QTest::newRow("110") << "110" << "壹佰拾元";
    QTest::newRow("0") << "0" << "零元";
    QTest::newRow("-3") << "-3" << "负叁元";
    QTest::newRow("100000") << "100000" << "拾万元";
    // When the jiao digit is zero but the fen digit is not, 零 comes before the fen: 1000000.05
    // gives 壹佰万元零伍分.
    QTest::newRow("1000000.05") << "1000000.05" << "壹佰万元零伍分";
    QTest::newRow("20000") << "20000" << "贰万元";
    // 1.005 becomes 1.01 because rounding works on the decimal text; as a binary double, 1.005
    // lies just below the half and would round down.
    QTest::newRow("exact decimal: 1.005 is 1.01") << "1.005" << "壹元零壹分";
    QTest::newRow("1.004") << "1.004" << "壹元";
    QTest::newRow("half a fen rounds away from zero") << "-0.125" << "负壹角叁分";
    // -0.004 rounds to zero fen, and a result of zero is said without 负.
    QTest::newRow("below half a fen is nothing negative") << "-0.004" << "零元";
    // 9.995 rounds to 10.00, and the carry runs through both nines into the tens place.
    QTest::newRow("carry through nines") << "9.995" << "拾元";
    QTest::newRow("0.5") << "0.5" << "伍角";
    QTest::newRow("0.05") << "0.05" << "伍分";
    QTest::newRow("1001") << "1001" << "壹仟零壹元";
    QTest::newRow("10010.1") << "10010.1" << "壹万零拾元壹角";
    QTest::newRow("12345678.9") << "12345678.9" << "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角";
    QTest::newRow("100000000") << "100000000" << "壹亿元";
    QTest::newRow("100010000") << "100010000" << "壹亿零壹万元";
    QTest::newRow("leading zeros and plus") << "+000012.30" << "拾贰元叁角";
    QTest::newRow("exponent") << "1.5e3" << "壹仟伍佰元";
    // Thirteen integer digits is the limit: the rows below that reach 10^13, whether directly, by
    // rounding or by exponent, must give an empty clip list.
    QTest::newRow("largest sayable") << "9999999999999.99" << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("10^13 says nothing") << "10000000000000" << "";
    QTest::newRow("rounding up to 10^13 says nothing") << "9999999999999.995" << "";
    QTest::newRow("huge exponent says nothing") << "1e400" << "";
    QTest::newRow("tiny exponent is zero") << "5e-400" << "零元";
}

void TestSayfee::numerals()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    const QStringList clips = amountClips(ShouldPay, amount);
    // An empty expectation means no clips at all, not even the lead-in; the clips that did come
    // are printed on failure.
    if (expected.isEmpty()) {
        QVERIFY2(clips.isEmpty(), qPrintable(clips.join(u' ')));
        return;
    }
    QVERIFY(!clips.isEmpty());
    // The first clip is the lead-in for the type passed in, ShouldPay here; only the clips after
    // it spell the amount.
    QCOMPARE(clips.first(), QStringLiteral("ShouldPay"));
    QCOMPARE(spoken(clips.mid(1)), expected);
}

void TestSayfee::commandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type1");
    QTest::addColumn<QString>("money1");
    QTest::addColumn<int>("type2");
    QTest::addColumn<QString>("money2");
    QTest::newRow("checkout") << "Type1=1,Money1=105.5,Type2=3,Money2=20" << 1 << "105.5" << 3 << "20";
    QTest::newRow("received") << "Type1=2,Money1=50" << 2 << "50" << 0 << "0";
    QTest::newRow("names without case") << "tYPE1=4,MONEY1=7" << 4 << "7" << 0 << "0";
    QTest::newRow("quotes removed") << "\"Type1=1,Money1=\"8.5\"\"" << 1 << "8.5" << 0 << "0";
    QTest::newRow("blanks and empty items") << "  Type1 = 1 , ,Money1 = 3 ,," << 1 << "3" << 0 << "0";
    // An amount with trailing junk is not read as its numeric prefix: the whole value becomes "0".
    QTest::newRow("bad amount is 0") << "Type1=1,Money1=12abc" << 1 << "0" << 0 << "0";
    QTest::newRow("bad type is 0") << "Type1=one,Money1=5" << 0 << "5" << 0 << "0";
    QTest::newRow("fractional type is 0") << "Type1=1.5,Money1=5" << 0 << "5" << 0 << "0";
    // Type3 and Money3 are dropped without error; Money1 is absent, so it stays "0".
    QTest::newRow("unknown names ignored") << "Type3=1,Money3=9,Type1=2" << 2 << "0" << 0 << "0";
    // An item with no = is skipped, so Type1 keeps its default 0, while the Money1 after it is
    // still read.
    QTest::newRow("item without =") << "Type1,Money1=4" << 0 << "4" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "0" << 0 << "0";
}

void TestSayfee::commandLine()
{
    QFETCH(QString, text);
    const Announcement a = parseAnnouncement(text);
    QTEST(a.type1, "type1");
    QTEST(a.money1, "money1");
    QTEST(a.type2, "type2");
    QTEST(a.money2, "money2");
}

void TestSayfee::clips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // lead-ins by name, then the characters
    QTest::newRow("due and card") << "Type1=1,Money1=105.5,Type2=3,Money2=20" << "ShouldPay壹佰零伍元伍角DecFromCard贰拾元";
    QTest::newRow("received") << "Type1=2,Money1=10" << "FactPay拾元";
    QTest::newRow("balance") << "Type1=4,Money1=-3" << "YuE负叁元";
    // A Type1 of 0 silences the whole announcement, whatever Type2 holds.
    QTest::newRow("Type1 0 says nothing, even with Type2") << "Type1=0,Money1=5,Type2=1,Money2=5" << "";
    // An out-of-range Type1 drops only its own part; the Type2 part is still said.
    QTest::newRow("Type1 5 is ignored, Type2 still said") << "Type1=5,Money1=5,Type2=2,Money2=1" << "FactPay壹元";
    QTest::newRow("Type2 5 is ignored") << "Type1=1,Money1=1,Type2=5,Money2=1" << "ShouldPay壹元";
    QTest::newRow("negative type is ignored") << "Type1=-1,Money1=1" << "";
    // An unsayable Money1 drops its part, lead-in included, while the Type2 part is still said.
    QTest::newRow("too large an amount alone is silent") << "Type1=1,Money1=1e13,Type2=4,Money2=2" << "YuE贰元";
}

void TestSayfee::clips()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(spoken(announcementClips(parseAnnouncement(text))), expected);
}

void TestSayfee::dryRunListsTheClips()
{
    QProcess p;
    // With --dry-run, one line is printed per clip, giving the clip name and its text separated by
    // a tab.
    p.start(QStringLiteral(SAYFEE), {QStringLiteral("--dry-run"), QStringLiteral("Type1=1,Money1=105.5")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(out, QStringLiteral("ShouldPay\tShouldPay\n_22777\t壹\n_20336\t佰\n_38646\t零\n_20237\t伍\n"
                                 "_20803\t元\n_20237\t伍\n_35282\t角\n"));

    QProcess silent;
    // An announcement with nothing to say still exits with 0 and prints no lines.
    silent.start(QStringLiteral(SAYFEE), {QStringLiteral("--dry-run"), QStringLiteral("Type1=0,Money1=5")});
    QVERIFY(silent.waitForFinished(10000));
    QCOMPARE(silent.exitCode(), 0);
    QVERIFY(silent.readAllStandardOutput().isEmpty());
}

void TestSayfee::outIsTheClipsJoined()
{
    // A missing soxi fails the test instead of skipping it, so the join check cannot pass
    // unnoticed.
    if (QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty())
        QFAIL("soxi (package sox) is needed to measure the clips");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("say.wav"));
    const QString text = QStringLiteral("Type1=1,Money1=1000000.05,Type2=3,Money2=-3");
    QProcess p;
    p.start(QStringLiteral(SAYFEE), {QStringLiteral("--out"), out, text});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // Any output on standard error is taken to mean that a clip could not be found.
    QVERIFY2(p.readAllStandardError().isEmpty(), "a clip was missing");

    // The built-in clips are the committed ones: sum their sample counts as sox sees them.
    const QStringList names = announcementClips(parseAnnouncement(text));
    // One lead-in and seven clips for 壹佰万元零伍分, then one lead-in and three clips for 负叁元.
    QCOMPARE(names.size(), 1 + 7 + 1 + 3);
    qint64 expected = 0;
    for (const QString &name : names) {
        const QString file = QDir(QStringLiteral(SAYFEE_CLIPS)).filePath(name + QStringLiteral(".wav"));
        QVERIFY2(QFile::exists(file), qPrintable(file));
        expected += soxi(file).toLongLong();
    }
    QVERIFY(expected > 0);
    // The joined file must hold exactly the sum of the clip sample counts, with no gap added
    // between clips and no samples dropped.
    QCOMPARE(soxi(out).toLongLong(), expected);

    // And the file itself reads back as one clip of the same format.
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto wav = parseWav(f.readAll());
    QVERIFY(wav);
    QCOMPARE(wav->format.sampleRate, 16000u);
    QCOMPARE(wav->format.channels, quint16(1));
}

void TestSayfee::newestAnnouncementWins()
{
    // A player that takes the audio and then plays for a long time, and says when it starts.
    QTemporaryDir dir;
    const QString player = dir.filePath(QStringLiteral("player"));
    {
        QFile f(player);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script saves its standard input as a WAV file named after its own path and process
        // id, appends one line to the log, then sleeps 30 seconds so it is still playing when the
        // next announcement arrives.
        f.write("#!/bin/sh\ncat > \"$0.$$.wav\"\necho started >> \"$0.log\"\nexec sleep 30\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    // Counts player starts as lines in the log; a log not yet written counts as 0.
    const auto started = [&] {
        QFile log(player + QStringLiteral(".log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    };
    // Every instance gets the same socket path, and a new announcement reaches the running one
    // through it.
    const QStringList common{QStringLiteral("--player"), player, QStringLiteral("--socket"),
                             dir.filePath(QStringLiteral("sayfee.sock"))};

    QProcess *first = startSayfee(common + QStringList{QStringLiteral("Type1=1,Money1=105.5")}, this);
    // Waits until the first instance's player has actually started, so the second announcement
    // arrives while the first is speaking.
    QTRY_COMPARE_WITH_TIMEOUT(started(), 1, 10000);
    QCOMPARE(first->state(), QProcess::Running);

    QProcess *second = startSayfee(common + QStringList{QStringLiteral("Type1=2,Money1=3")}, this);
    // The first ends at once, by itself, and only then does the second speak.
    QVERIFY(first->waitForFinished(5000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(started(), 2, 10000);
    QCOMPARE(second->state(), QProcess::Running);

    // The second got its whole announcement.
    const QStringList wavs = QDir(dir.path()).entryList({QStringLiteral("player.*.wav")});
    QCOMPARE(wavs.size(), 2);
    QStringList sizes;
    for (const QString &w : wavs)
        sizes << QString::number(QFileInfo(dir.filePath(w)).size());
    ClipLibrary clips(QStringLiteral(SAYFEE_CLIPS));
    // One saved file must have exactly the byte size of the second announcement's joined clips,
    // which shows its audio reached the player in full.
    QVERIFY(sizes.contains(QString::number(
        clips.joined(announcementClips(parseAnnouncement(QStringLiteral("Type1=2,Money1=3")))).size())));

    // A start with nothing to say still silences the one speaking.
    QProcess *third = startSayfee(common + QStringList{QStringLiteral("Type1=0")}, this);
    QVERIFY(second->waitForFinished(5000));
    QVERIFY(third->waitForFinished(5000));
    QCOMPARE(third->exitCode(), 0);
    // Type1=0 leaves the third instance with nothing to say: the second instance still ends, yet
    // no third player start is logged.
    QCOMPARE(started(), 2);
}

QTEST_GUILESS_MAIN(TestSayfee)
#include "test_sayfee.moc"
