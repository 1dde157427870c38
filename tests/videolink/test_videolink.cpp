// The video shortcut: the Exec line of a desktop entry read back as a launcher reads it gives
// the folder unchanged; the program leaves one executable entry on the user's desktop.
#include "desktopentry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace videolink;

namespace {

// A launcher's reading of a string value: \s \n \t \r \\ become their characters.
QString unescapeString(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is copied as it stands, so
        // "a\" stays "a\".
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Advancing i here consumes the escaped character, so the loop's own increment moves past
        // the pair.
        const QChar c = value[++i];
        if (c == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + c;
    }
    return out;
}

// Splits an Exec command line into arguments by the quoting rules; %% becomes %.
// Returns nothing for a line a launcher would refuse (unbalanced quotes, bad escape, a
// reserved character outside quotes).
std::optional<QStringList> splitExec(const QString &exec)
{
    // Outside double quotes any of these characters makes the line unusable, even a tab or newline
    // that unescapeString produced from \t or \n.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    QString cur;
    bool inArg = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\')) {
                if (i + 1 == exec.size())
                    return std::nullopt;
                const QChar n = exec[++i];
                // Inside quotes only these four characters may follow a backslash; "\a" inside
                // quotes is refused rather than kept.
                if (n != QLatin1Char('"') && n != QLatin1Char('`') && n != QLatin1Char('$') && n != QLatin1Char('\\'))
                    return std::nullopt;
                cur += n;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char(' ')) {
            // Testing inArg keeps a run of spaces from producing empty arguments, so "a  b" gives
            // two arguments.
            if (inArg)
                args << cur;
            cur.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            // Setting inArg with quoted makes "" an empty argument instead of nothing.
            quoted = inArg = true;
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args << cur;
    // Percent signs are checked after splitting, so the rule holds inside and outside quotes
    // alike.
    for (QString &a : args) {
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] == QLatin1Char('%')) {
                if (i + 1 == a.size() || a[i + 1] != QLatin1Char('%'))
                    return std::nullopt; // a field code where none was meant
                // Only the second % is removed and i then steps past the kept one, so "100%%f"
                // becomes "100%f", while a lone "%f" is refused.
                a.remove(i + 1, 1);
            }
        }
    }
    return args;
}

// Returns the text after the first line that starts with "key=", or an empty string when no line
// does; appending '=' keeps "Name" from matching a line such as "NameX=".
QString keyOf(const QString &entry, const QString &key)
{
    const QStringList lines = entry.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

class TestVideoLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execReadsBackAsTheFolder_data();
    void execReadsBackAsTheFolder();
    void programWritesOneShortcut();
    void unwritableDesktopIsReported();
};

void TestVideoLink::execReadsBackAsTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("exec"); // the Exec value as written, empty: not checked
    QTest::newRow("plain") << "/opt/lanvira/bin" << "xdg-open /opt/lanvira/bin";
    QTest::newRow("space") << "/home/hall/操作 视频" << "xdg-open \"/home/hall/操作 视频\"";
    // In the entry the quote is written as \\" ; unescapeString turns that into \" and splitExec
    // then into ", giving back /v/say "hi".
    QTest::newRow("double quote") << "/v/say \"hi\"" << "xdg-open \"/v/say \\\\\"hi\\\\\"\"";
    QTest::newRow("dollar and backtick") << "/v/$HOME`id`" << "xdg-open \"/v/\\\\$HOME\\\\`id\\\\`\"";
    QTest::newRow("backslash") << "/v/a\\b" << "xdg-open \"/v/a\\\\\\\\b\"";
    QTest::newRow("percent") << "/v/100%f" << "xdg-open /v/100%%f";
    QTest::newRow("chinese") << "/srv/台球厅/操作视频" << "xdg-open /srv/台球厅/操作视频";
    // These rows leave the written form open and only require that it reads back as the folder.
    QTest::newRow("single quote, semicolon, ampersand") << "/v/it's;a&b" << "";
    QTest::newRow("newline and tab") << "/v/a\nb\tc" << "";
    QTest::newRow("leading tilde, hash, parens") << "~/#x (1)" << "";
}

void TestVideoLink::execReadsBackAsTheFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, exec);
    const QString entry = desktopEntryText(folder);
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QCOMPARE(keyOf(entry, QStringLiteral("Name")), QStringLiteral("操作视频"));
    QCOMPARE(keyOf(entry, QStringLiteral("Comment")), QStringLiteral("我的程序的描述"));
    QCOMPARE(keyOf(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    // Every value stays on its own line, whatever the folder holds.
    QCOMPARE(entry.count(QLatin1Char('\n')), 9);
    const QString written = keyOf(entry, QStringLiteral("Exec"));
    if (!exec.isEmpty())
        QCOMPARE(written, exec);
    // The two layers are undone in the order a launcher uses: string escapes first, then the Exec
    // quoting.
    const auto args = splitExec(unescapeString(written));
    QVERIFY2(args, qPrintable(written));
    QCOMPARE(*args, (QStringList{QStringLiteral("xdg-open"), folder}));
    QCOMPARE(unescapeString(keyOf(entry, QStringLiteral("Path"))), folder);
}

void TestVideoLink::programWritesOneShortcut()
{
    // A user whose desktop folder is renamed by user-dirs.dirs.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The desktop is redirected to 桌面, so the shortcut turns up there only if the program follows
    // XDG_DESKTOP_DIR under XDG_CONFIG_HOME.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    dirs.close();
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("桌面")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    const QString desktop = home.filePath(QStringLiteral("桌面"));
    // A second run must replace the shortcut, not add another file beside it.
    for (int run = 0; run < 2; ++run) {
        QProcess p;
        p.setProcessEnvironment(env);
        // VIDEOLINK is a string macro naming the program under test; it is started with no
        // arguments.
        p.start(QStringLiteral(VIDEOLINK), {});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        // Hidden files are listed too, so a leftover temporary file next to the shortcut would
        // fail the comparison.
        QCOMPARE(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList{kShortcutFileName});
    }
    const QFileInfo shortcut(QDir(desktop).filePath(kShortcutFileName));
    QVERIFY(shortcut.isExecutable());
    QFile f(shortcut.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(f.readAll());
    // The shortcut is expected to point at the folder holding the program itself.
    const QString programFolder = QFileInfo(QStringLiteral(VIDEOLINK)).absolutePath();
    QCOMPARE(entry, desktopEntryText(programFolder));
    QVERIFY(QDir(home.path()).entryList(QDir::Files).isEmpty()); // nothing beside the desktop
}

void TestVideoLink::unwritableDesktopIsReported()
{
    QTemporaryDir dir;
    // A plain file named "file" stands where a directory would be needed, so nothing can be
    // created at file/desk.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // Failure is signalled by an empty returned path together with a non-empty error text.
    QVERIFY(writeShortcut(dir.filePath(QStringLiteral("file/desk")), QStringLiteral("/v"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestVideoLink)
#include "test_videolink.moc"
