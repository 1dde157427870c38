// The clock guard: jumps found against the monotonic clock, one instance at a time, a
// reported change written to the system log, and date and time windows closed by title.
#include "jumpdetector.h"
#include "windowcloser.h"

#include "common/childprocesses.h"
#include "common/clock.h"
#include "maintenance/clockguard.h"
#include "testdb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef CLOCKGUARD_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace lanvira;
using clockguard::ClockReading;
using clockguard::JumpDetector;

// Exercises the clock guard from its pure parts up to the running executable. JumpDetector gets
// pairs of wall and monotonic readings in milliseconds, and it must report only when the wall
// clock moved further than the monotonic clock by more than its tolerance. parseClockGuardLine
// turns one output line of the guard into before and after times. The executable named by
// CLOCKGUARD is started as a child process to test its lock file and to check that its reports
// reach SysLog through recordClockJump. WindowCloser is tested against real X11 windows. The
// metatype declaration lets a list of readings travel in a test data column.
Q_DECLARE_METATYPE(QList<ClockReading>)

class TestClockGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detector_data();
    void detector();
    void slewingNeverAddsUp();
    void reportLine_data();
    void reportLine();
    void singleInstance();
    void jumpReachesSysLog_data();
    void jumpReachesSysLog();
    void closesWindowsByTitle();
};

void TestClockGuard::detector_data()
{
    QTest::addColumn<QList<ClockReading>>("readings");
    QTest::addColumn<int>("jumpAt");       // index of the reading that reports, -1 none
    // Wall step minus monotonic step at the reporting reading; ignored when jumpAt is -1.
    QTest::addColumn<qint64>("offsetMs");
    const qint64 t0 = 1'800'000'000'000; // a wall time in ms
    QTest::newRow("steady") << QList<ClockReading>{{t0, 0}, {t0 + 1000, 1000}, {t0 + 2000, 2000}} << -1 << qint64(0);
    // A wall step of 1000 - 3,600,000 against a monotonic step of 1000 gives an offset of
    // -3,600,000 at the third reading.
    QTest::newRow("set back an hour")
        << QList<ClockReading>{{t0, 0}, {t0 + 1000, 1000}, {t0 + 2000 - 3'600'000, 2000}} << 2 << qint64(-3'600'000);
    // A wall step of 86,400,500 against a monotonic step of 500 leaves an offset of exactly one
    // day.
    QTest::newRow("set forward a day")
        << QList<ClockReading>{{t0, 5000}, {t0 + 86'400'000 + 500, 5500}} << 1 << qint64(86'400'000);
    // A wall step of 2500 against 1000 is an offset of 1500, inside the 2000 ms tolerance.
    QTest::newRow("small correction under tolerance")
        << QList<ClockReading>{{t0, 0}, {t0 + 2500, 1000}} << -1 << qint64(0);
    // A wall step of -1001 against 1000 is an offset of -2001, one millisecond beyond the
    // tolerance, so it reports.
    QTest::newRow("just over tolerance backwards") << QList<ClockReading>{{t0, 0}, {t0 - 1001, 1000}} << 1 << qint64(-2001);
    // A long gap between readings is harmless because both clocks moved 600,000 ms and the offset
    // is 0.
    QTest::newRow("late tick is no jump (both clocks advanced)")
        << QList<ClockReading>{{t0, 0}, {t0 + 600'000, 600'000}} << -1 << qint64(0);
    // A single reading has nothing to compare with, so even a wall time far in the past reports
    // nothing.
    QTest::newRow("first reading only sets the base") << QList<ClockReading>{{t0 - 9'000'000, 0}} << -1 << qint64(0);
}

void TestClockGuard::detector()
{
    QFETCH(QList<ClockReading>, readings);
    QFETCH(int, jumpAt);
    QFETCH(qint64, offsetMs);
    // 2000 is the tolerance in milliseconds that the rows above are built around.
    JumpDetector d(2000);
    for (int i = 0; i < readings.size(); ++i) {
        const auto jump = d.check(readings[i]);
        // Every reading is checked, so a row fails when the jump comes at the wrong index and also
        // when a later reading reports a second time.
        QCOMPARE(jump.has_value(), i == jumpAt);
        if (jump) {
            QCOMPARE(jump->offsetMs(), offsetMs);
            QCOMPARE(jump->actualWallMs, readings[i].wallMs);
            // The expected wall time is the one the monotonic step alone predicts: the actual time
            // minus the offset.
            QCOMPARE(jump->expectedWallMs, readings[i].wallMs - offsetMs);
        }
    }
}

void TestClockGuard::slewingNeverAddsUp()
{
    // A time service pulling the clock 1.5 s per reading for an hour is no jump, and a real
    // change afterwards still is one of its own size.
    JumpDetector d(2000);
    qint64 wall = 1'800'000'000'000, mono = 0;
    d.check({wall, mono});
    for (int i = 0; i < 3600; ++i) {
        // Each step moves wall time 2500 ms against a monotonic 1000 ms, an offset of 1500 that
        // stays under 2000. Over 3600 steps the wall clock gains 5,400,000 ms in all, so the
        // detector must compare each reading with the one before it rather than with the first.
        wall += 1000 + 1500;
        mono += 1000;
        QVERIFY(!d.check({wall, mono}));
    }
    // One monotonic second while the wall clock moves 1000 - 60,000 ms gives -60,000, with none of
    // the earlier 1500 ms steps folded in.
    const auto jump = d.check({wall + 1000 - 60'000, mono + 1000});
    QVERIFY(jump);
    QCOMPARE(jump->offsetMs(), qint64(-60'000));
}

void TestClockGuard::reportLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    // Three tab-separated fields: the marker word, the time before and the time after. A trailing
    // newline is accepted.
    QTest::newRow("report") << "clock-jump\t2026-12-16 21:00:05\t2026-12-16 20:00:05\n" << true;
    QTest::newRow("other word") << "clock-set\t2026-12-16 21:00:05\t2026-12-16 20:00:05" << false;
    // Month 13 fails date parsing, so the whole line is rejected.
    QTest::newRow("bad time") << "clock-jump\t2026-13-16 21:00:05\t2026-12-16 20:00:05" << false;
    QTest::newRow("missing time") << "clock-jump\t2026-12-16 21:00:05" << false;
    QTest::newRow("empty") << "" << false;
}

void TestClockGuard::reportLine()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    const auto r = parseClockGuardLine(line);
    QCOMPARE(r.has_value(), valid);
    if (valid) {
        // The first time field is the one before the change, and the second is the one after.
        QCOMPARE(r->before, QDateTime(QDate(2026, 12, 16), QTime(21, 0, 5)));
        QCOMPARE(r->after, QDateTime(QDate(2026, 12, 16), QTime(20, 0, 5)));
    }
}

void TestClockGuard::singleInstance()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("guard.lock"));
    const QStringList args{QStringLiteral("--lock"), lock};
    QProcess first;
    // CLOCKGUARD is a compile-time string holding the path of the guard executable. Every instance
    // in this test is given the same lock file.
    first.start(QStringLiteral(CLOCKGUARD), args);
    QVERIFY(first.waitForStarted());
    // Waiting for the lock file makes sure the first guard holds the lock before the second
    // starts, so the two cannot race for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 5000);

    QProcess second;
    second.start(QStringLiteral(CLOCKGUARD), args);
    // The second guard must give up on its own with exit code 1 while the first keeps running.
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(first.state(), QProcess::Running);

    // Stopped the way the main program stops it: the lock goes with it.
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
    // On Unix terminate sends SIGTERM. A normal exit shows the guard handled the signal and
    // removed its lock on the way out.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(lock));

    // Killed outright: the lock stays behind, but the next guard takes it over.
    QProcess third;
    third.start(QStringLiteral(CLOCKGUARD), args);
    QVERIFY(third.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 5000);
    // kill sends SIGKILL, which cannot be caught, so the lock file is left behind.
    third.kill();
    QVERIFY(third.waitForFinished(5000));
    QVERIFY(QFileInfo::exists(lock));
    QProcess fourth;
    fourth.start(QStringLiteral(CLOCKGUARD), args);
    QVERIFY(fourth.waitForStarted());
    // Still running after half a second means this guard took over the stale lock instead of
    // refusing it as the second guard did.
    QTest::qWait(500);
    QCOMPARE(fourth.state(), QProcess::Running);
    fourth.terminate();
    QVERIFY(fourth.waitForFinished(5000));
}

void TestClockGuard::jumpReachesSysLog_data()
{
    // Rows come from the test database dialects, so the SysLog write is checked on each engine.
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : test::testDialects())
        QTest::newRow(qPrintable(test::dialectName(d))) << d;
}

void TestClockGuard::jumpReachesSysLog()
{
    // The guard runs as the main program runs it; its wall clock is set back an hour.
    QFETCH(Dialect, dialect);
    // The count below expects exactly one SysLog row, so the schema-only database must start with
    // none.
    test::TestDb db(dialect, test::Content::Schema);
    // The fixed clock supplies the log time, which is distinct from the real time the guard
    // measures.
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0, 0)));
    QTemporaryDir dir;
    const QString offset = dir.filePath(QStringLiteral("offset"));

    QStringList warnings;
    {
        ChildProcesses children;
        QString error;
        // --check-ms 50 sets the guard's check interval, and --clock-offset-file names the file
        // the test later writes to shift the guard's wall clock.
        const bool started = children.start(
            QStringLiteral("clockguard"), QStringLiteral(CLOCKGUARD),
            {QStringLiteral("--lock"), dir.filePath(QStringLiteral("lock")), QStringLiteral("--check-ms"),
             QStringLiteral("50"), QStringLiteral("--clock-offset-file"), offset},
            [&](const QString &line) {
                // Each output line that parses as a report becomes one SysLog row and one warning.
                // Other lines are ignored.
                if (const auto jump = parseClockGuardLine(line))
                    warnings << recordClockJump(*db, clock, QStringLiteral("Admin"), *jump);
            },
            &error);
        QVERIFY2(started, qPrintable(error));
        // Several 50 ms checks pass before any offset file exists, and they must produce no
        // report.
        QTest::qWait(300);
        QVERIFY(warnings.isEmpty());
        QFile f(offset);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The value is in seconds, matching the 3600 s difference checked between the two reported
        // times.
        f.write("-3600\n");
        f.close();
        QTRY_COMPARE_WITH_TIMEOUT(warnings.size(), 1, 5000);
        // The extra wait gives a second report time to appear. The offset stays in force, so only
        // the step that introduced it may count.
        QTest::qWait(300);
        QCOMPARE(warnings.size(), 1); // one change, one report
    }

    // This is read after the block, so the ChildProcesses object is gone, along with its callback
    // that captures warnings by reference.
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), 1);
    Query q = db->exec(QStringLiteral("SELECT log_op, log_type, log_time FROM SysLog"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("Admin"));
    // The log time comes from the fixed clock. Only the first 19 characters are compared, the
    // length of the yyyy-MM-dd HH:mm:ss form.
    QCOMPARE(q.text(2).left(19), QStringLiteral("2026-12-16 20:00:00"));
    const QString type = q.text(1);
    QVERIFY2(type.startsWith(kClockChangedLogType + QStringLiteral(" 由 ")), qPrintable(type));
    // Captures the two date-time texts that end the log type, before first and then after.
    const QRegularExpression times(QStringLiteral("由 (\\S+ \\S+) 改为 (\\S+ \\S+)$"));
    const auto m = times.match(type);
    QVERIFY2(m.hasMatch(), qPrintable(type));
    const QDateTime before = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime after = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // After minus before must be -3600 s within one second, allowing for the clock ticking between
    // the guard's readings.
    QVERIFY(qAbs(before.secsTo(after) + 3600) <= 1);
    // The before time comes from the real clock the guard read, not from the fixed clock.
    QVERIFY(qAbs(before.secsTo(QDateTime::currentDateTime())) < 60);
    // The warning returned to the caller names the same two times.
    QVERIFY(warnings[0].contains(m.captured(1)) && warnings[0].contains(m.captured(2)));
}

void TestClockGuard::closesWindowsByTitle()
{
#ifndef CLOCKGUARD_HAVE_X11
    QSKIP("built without X11");
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display (the test runs again under xvfb-run)");
    Display *dpy = XOpenDisplay(nullptr);
    QVERIFY(dpy);
    const Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // Builds a mapped window whose title is set either as UTF-8 _NET_WM_NAME or through
    // XStoreName, which sets the legacy WM_NAME property. Each window lists WM_DELETE_WINDOW among
    // its protocols.
    const auto makeWindow = [&](const QByteArray &title, bool utf8Title) {
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
        if (utf8Title) {
            XChangeProperty(dpy, w, netWmName, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
        } else {
            XStoreName(dpy, w, title.constData());
        }
        Atom protocols[] = {deleteAtom};
        XSetWMProtocols(dpy, w, protocols, 1);
        XMapWindow(dpy, w);
        return w;
    };
    const Window dateTime = makeWindow(QByteArrayLiteral("日期和时间 属性"), true);
    // This title is the leading part of a wanted title, so the window shows that matching is on
    // the whole title, not on a prefix.
    const Window other = makeWindow(QByteArrayLiteral("日期和时间"), true);
    // This title reaches the closer only through WM_NAME.
    const Window latin = makeWindow(QByteArrayLiteral("Date and Time"), false);
    // XSync makes the windows and their properties reach the server before the closer looks for
    // them.
    XSync(dpy, False);

    clockguard::WindowCloser closer({QStringLiteral("日期和时间 属性"), QStringLiteral("Date and Time")});
    QVERIFY(closer.available());
    // Two windows match, one for each title form, and the return value counts them.
    QCOMPARE(closer.closeMatching(), 2);

    QList<Window> asked;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            XSync(dpy, False);
            XEvent ev;
            // The windows belong to this connection, so close requests sent to them arrive in its
            // event queue. Only ClientMessages carrying WM_DELETE_WINDOW are collected here.
            while (XCheckTypedEvent(dpy, ClientMessage, &ev)) {
                if (Atom(ev.xclient.data.l[0]) == deleteAtom)
                    asked << ev.xclient.window;
            }
            return asked.size() >= 2;
        }(),
        5000);
    // After two requests have arrived, further ClientMessages of any kind are drained, so a
    // duplicate request or a third window would show up in the comparison.
    QTest::qWait(200);
    XEvent ev;
    while (XCheckTypedEvent(dpy, ClientMessage, &ev))
        asked << ev.xclient.window;
    std::sort(asked.begin(), asked.end());
    QList<Window> expected{dateTime, latin};
    std::sort(expected.begin(), expected.end());
    // Sorting both lists makes the comparison independent of the order in which the closer walked
    // the windows.
    QCOMPARE(asked, expected);
    QVERIFY(!asked.contains(other));
    XCloseDisplay(dpy);
#endif
}

QTEST_GUILESS_MAIN(TestClockGuard)
#include "test_clockguard.moc"
