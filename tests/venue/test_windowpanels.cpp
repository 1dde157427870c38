// The rule editor's window panels: slider positions and texts, pushing and pulling
// neighbours, showing and hiding panels, the thirtieth panel, day-value boxes.
#include "venue/windowpanels.h"

#include <QTest>

using namespace lanvira;

// Qt Test data cases for the window-panel model and its free helpers, with no widgets. A slider
// position counts half-hour steps from 0 (00:00:00) to 48 (the end of the day).
class TestWindowPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionTexts_data();
    void positionTexts();
    void storedTimesToPositions_data();
    void storedTimesToPositions();
    void sliders_data();
    void sliders();
    void thirtiethPanelCoversTheRestOfTheDay();
    void newPanelsTakeModeAndStartingValue();
    void dayValueBoxes_data();
    void dayValueBoxes();
    void editingADayCopiesToTheRight();
    void loadKeepsStoredWindows();
};

void TestWindowPanels::positionTexts_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("asEnd");
    QTest::addColumn<QString>("text");
    QTest::newRow("start of day") << 0 << false << QStringLiteral("00:00:00");
    // Position p is p half-hour steps: 13 steps is 390 minutes, which is 06:30:00.
    QTest::newRow("13 steps") << 13 << false << QStringLiteral("06:30:00");
    QTest::newRow("last half hour") << 47 << true << QStringLiteral("23:30:00");
    // Step 48 prints as 23:59:59 only as an end. As a start it wraps to 00:00:00.
    QTest::newRow("end at 48") << 48 << true << QStringLiteral("23:59:59");
    QTest::newRow("start at 48") << 48 << false << QStringLiteral("00:00:00");
}

void TestWindowPanels::positionTexts()
{
    QFETCH(int, position);
    QFETCH(bool, asEnd);
    QFETCH(QString, text);
    QCOMPARE(windowPositionText(position, asEnd), text);
}

void TestWindowPanels::storedTimesToPositions_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("asEnd");
    QTest::addColumn<int>("position");
    // Read back as an end, both 23:59:59 and 00:00:00 mean step 48. As a start, 00:00:00 is step
    // 0.
    QTest::newRow("end 23:59:59") << QStringLiteral("23:59:59") << true << 48;
    QTest::newRow("end 00:00:00") << QStringLiteral("00:00:00") << true << 48;
    QTest::newRow("start 00:00:00") << QStringLiteral("00:00:00") << false << 0;
    QTest::newRow("06:30") << QStringLiteral("06:30:00") << false << 13;
    // 10:20:00 is 620 minutes, or 20.67 steps, which the row expects to become 21.
    QTest::newRow("nearest half hour") << QStringLiteral("10:20:00") << true << 21;
    // A time without seconds is not accepted and gives -1.
    QTest::newRow("not a time") << QStringLiteral("10:00") << true << -1;
}

void TestWindowPanels::storedTimesToPositions()
{
    QFETCH(QString, time);
    QFETCH(bool, asEnd);
    QFETCH(int, position);
    QCOMPARE(windowPositionOf(time, asEnd), position);
}

// Scripts: "m i p" moves panel i's slider to p, "r i" lets it come to rest. The result is
// the windows to save as "start-end" joined by ";", or "bad N" when panel N is refused.
void TestWindowPanels::sliders_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<int>("visible");
    // Shared prefix: panel 0 ends at 20 (10:00:00) and panel 1 at 36 (18:00:00). Each release adds
    // the next panel, which runs to 23:59:59.
    const QString three = QStringLiteral("m 0 20, r 0, m 1 36, r 1");
    QTest::newRow("untouched") << QString() << QStringLiteral("00:00:00-23:59:59") << 1;
    QTest::newRow("rest below 48 creates the next")
        << QStringLiteral("m 0 20, r 0") << QStringLiteral("00:00:00-10:00:00;10:00:00-23:59:59") << 2;
    QTest::newRow("three windows") << three
                                   << QStringLiteral("00:00:00-10:00:00;10:00:00-18:00:00;18:00:00-23:59:59") << 3;
    QTest::newRow("first to 48 leaves one window")
        << three + QStringLiteral(", m 0 48, r 0") << QStringLiteral("00:00:00-23:59:59") << 1;
    // Panel 0 moved to 40 passes panel 1's end at 36, so panel 1 is pushed one step beyond, to 41
    // (20:30:00), and panel 2 starts there.
    QTest::newRow("push the next past this one")
        << three + QStringLiteral(", m 0 40, r 0")
        << QStringLiteral("00:00:00-20:00:00;20:00:00-20:30:00;20:30:00-23:59:59") << 3;
    // Panel 1 moved to 8 (04:00:00) goes below panel 0's end at 20, so panel 0 is pulled one step
    // below, to 7 (03:30:00).
    QTest::newRow("pull the previous below this one")
        << three + QStringLiteral(", m 1 8, r 1")
        << QStringLiteral("00:00:00-03:30:00;03:30:00-04:00:00;04:00:00-23:59:59") << 3;
    // Panel 0 at 47 pushes panel 1 to 48, so panel 2 is hidden and only two windows are saved.
    QTest::newRow("a panel pushed to 48 hides the ones after it")
        << three + QStringLiteral(", m 0 47, r 0")
        << QStringLiteral("00:00:00-23:30:00;23:30:00-23:59:59") << 2;
    // The row expects panel 0 to stay at 20 while panel 1 ends at step 2. Panel 1 would then run
    // from 10:00:00 back to 01:00:00, so saving refuses it.
    QTest::newRow("no pull next to the start leaves a reversed panel")
        << three + QStringLiteral(", m 1 2, r 1") << QStringLiteral("bad 1") << 3;
    // A release at 0 still adds a panel, but panel 0 becomes zero length and saving refuses it.
    QTest::newRow("first panel at 0 is zero length")
        << QStringLiteral("m 0 0, r 0") << QStringLiteral("bad 0") << 2;
    // Moving panel 1 to 48 hides panel 2. Moving it back to 30 (15:00:00) shows panel 2 again from
    // there to the end of the day.
    QTest::newRow("hidden panel shown again")
        << three + QStringLiteral(", m 1 48, r 1, m 1 30, r 1")
        << QStringLiteral("00:00:00-10:00:00;10:00:00-15:00:00;15:00:00-23:59:59") << 3;
    // Panel 2 was at 48. Moving it to 30 pulls panel 1 from 36 to 29 (14:30:00), and the release
    // below 48 adds a fourth panel.
    QTest::newRow("pulling the last slider back adds a panel")
        << three + QStringLiteral(", m 2 30, r 2")
        << QStringLiteral("00:00:00-10:00:00;10:00:00-14:30:00;14:30:00-15:00:00;15:00:00-23:59:59") << 4;
}

void TestWindowPanels::sliders()
{
    QFETCH(QString, script);
    QFETCH(QString, windows);
    QFETCH(int, visible);
    WindowPanelModel m;
    // Every script starts from one whole-day panel in discount mode with starting value 1.
    m.reset(true, 1);
    for (const QString &step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = step.simplified().split(QLatin1Char(' '));
        if (f[0] == QLatin1String("m"))
            m.moveSlider(f[1].toInt(), f[2].toInt());
        else
            m.sliderReleased(f[1].toInt());
    }
    QCOMPARE(m.visibleCount(), visible);
    // -2 means nothing was written. windowsToSave sets an index of 0 or more only when it refuses
    // a panel, and the refusal is then compared instead of the windows.
    int bad = -2;
    QStringList got;
    for (const RuleWindow &w : m.windowsToSave(&bad))
        got << w.start + QLatin1Char('-') + w.end;
    QCOMPARE(bad >= 0 ? QStringLiteral("bad %1").arg(bad) : got.join(QLatin1Char(';')), windows);
}

void TestWindowPanels::thirtiethPanelCoversTheRestOfTheDay()
{
    WindowPanelModel m;
    m.reset(true, 1);
    // Each pass moves the newest panel's slider one step on and expects its release to add panel i
    // + 1. kMaxWindowPanels - 1 releases bring the model to its limit.
    for (int i = 0; i + 1 < kMaxWindowPanels; ++i) {
        m.moveSlider(i, i + 1);
        QCOMPARE(m.sliderReleased(i), i + 1);
    }
    QCOMPARE(m.panelCount(), kMaxWindowPanels);
    // At the limit a release adds nothing and returns -1. The last panel still ends at 23:59:59
    // whatever its slider says. It starts at step kMaxWindowPanels - 1, shown as 14:30:00, which
    // is 29 steps.
    m.moveSlider(kMaxWindowPanels - 1, 40);
    QCOMPARE(m.sliderReleased(kMaxWindowPanels - 1), -1);
    QCOMPARE(m.panelCount(), kMaxWindowPanels);
    QCOMPARE(m.endText(kMaxWindowPanels - 1), QStringLiteral("23:59:59"));
    QCOMPARE(m.barText(kMaxWindowPanels - 1), QStringLiteral("14:30:00至23:59:59"));
    QCOMPARE(int(m.windowsToSave().size()), kMaxWindowPanels);
}

void TestWindowPanels::newPanelsTakeModeAndStartingValue()
{
    WindowPanelModel m;
    m.reset(true, 0.9);
    // Panel 0 and the current mode are both set to price before the release, so the new panel
    // takes price mode, the starting value from reset on all eight days, and packageMinutes 0.
    m.setMode(0, false);
    m.setCurrentMode(false);
    // Step 16 is 08:00:00, which becomes the new panel's start.
    m.moveSlider(0, 16);
    QCOMPARE(m.sliderReleased(0), 1);
    QCOMPARE(m.panel(1).isDiscount, false);
    QCOMPARE(m.panel(1).values, (DayValues{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9}));
    QCOMPARE(m.panel(1).packageMinutes, 0.0);
    QCOMPARE(m.startText(1), QStringLiteral("08:00:00"));
}

void TestWindowPanels::dayValueBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("discount");
    QTest::addColumn<double>("value"); // -1: refused
    // In discount mode the rows expect one digit as tenths (9 gives 0.9) and two or three digits
    // as hundredths (85 gives 0.85). Values above 1 are refused, a factor is kept, and an empty
    // box counts as 1. In price mode the number is taken as typed.
    QTest::newRow("9 in discount mode") << QStringLiteral("9") << true << 0.9;
    QTest::newRow("9 in price mode") << QStringLiteral("9") << false << 9.0;
    QTest::newRow("85 percent") << QStringLiteral("85") << true << 0.85;
    QTest::newRow("100 percent") << QStringLiteral("100") << true << 1.0;
    QTest::newRow("150 percent refused") << QStringLiteral("150") << true << -1.0;
    QTest::newRow("factor kept") << QStringLiteral("0.75") << true << 0.75;
    QTest::newRow("empty box") << QString() << true << 1.0;
    QTest::newRow("price with decimals") << QStringLiteral("35.5") << false << 35.5;
    QTest::newRow("not a number") << QStringLiteral("1.2.3") << false << -1.0;
}

void TestWindowPanels::dayValueBoxes()
{
    QFETCH(QString, text);
    QFETCH(bool, discount);
    QFETCH(double, value);
    const auto got = dayValueFromBox(text, discount);
    // value_or(-1) makes an unexpected refusal fail the compare instead of reading an empty
    // optional.
    if (value < 0)
        QVERIFY(!got);
    else
        QCOMPARE(got.value_or(-1), value);
}

void TestWindowPanels::editingADayCopiesToTheRight()
{
    WindowPanelModel m;
    m.reset(true, 1);
    // An edit copies to that day and every later day. Index 6 reaches 6 and 7, while index 7
    // changes only itself.
    m.editDayValue(0, 0, 0.8);
    QCOMPARE(m.panel(0).values, (DayValues{0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8}));
    m.editDayValue(0, 6, 0.5); // Sunday: Sunday and the holiday
    QCOMPARE(m.panel(0).values, (DayValues{0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.5, 0.5}));
    m.editDayValue(0, 7, 0.6); // holiday alone
    QCOMPARE(m.panel(0).values, (DayValues{0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.5, 0.6}));
}

void TestWindowPanels::loadKeepsStoredWindows()
{
    // A price window with its own holiday value and a discount window with nonzero trailing
    // fields. load followed by windowsToSave must return both unchanged.
    RuleWindow night{QStringLiteral("00:00:00"), QStringLiteral("10:00:00"), false, {30, 30, 30, 30, 30, 30, 30, 40},
                     0, 0};
    RuleWindow rest{QStringLiteral("10:00:00"), QStringLiteral("23:59:59"), true, {1, 1, 1, 1, 1, 0.9, 0.9, 0.8},
                    180, 50};
    WindowPanelModel m;
    m.load({night, rest}, true, 1);
    QCOMPARE(m.panelCount(), 2);
    QCOMPARE(m.windowsToSave(), (std::vector<RuleWindow>{night, rest}));
    // An empty list falls back to one panel built from the given mode and starting value.
    m.load({}, false, 0.8);
    QCOMPARE(m.panelCount(), 1);
    QCOMPARE(m.panel(0).isDiscount, false);
    QCOMPARE(m.panel(0).values[7], 0.8);
}

// Only the model and free functions run, so no QApplication is created.
QTEST_APPLESS_MAIN(TestWindowPanels)
#include "test_windowpanels.moc"
