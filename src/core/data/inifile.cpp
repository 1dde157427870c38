// Case-insensitive INI reading and writing.
#include "data/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace lanvira {
namespace {

// Returns no lines when the file cannot be opened, so a missing file reads as empty. Otherwise the
// text is split on LF after CRLF becomes LF, so a file ending in a newline yields a final empty
// string; writeIniStrings drops such trailing blanks.
QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // A leading UTF-8 byte order mark is removed so it does not become part of the first line's
    // text, where it would stop a header from being recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

// A header is any line whose trimmed text starts with '[' and ends with ']'. The name between them
// is trimmed too, so "[ Db ]" gives "Db".
bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

// Blank lines and lines starting with ';' or '#' are never pairs. An eq of 0 or below rejects
// lines with no '=' and lines with an empty key such as "=x". Only the first '=' splits the line,
// so "a=b=c" gives key "a" and value "b=c".
bool keyValue(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString readIniString(const QString &file, const QString &section, const QString &key, const QString &fallback)
{
    QString current;
    bool inSection = false;
    for (const QString &line : readLines(file)) {
        QString name;
        if (isSection(line, &name)) {
            // inSection is recomputed at every header, so a section name that appears again later
            // in the file is searched again. The first matching key wins.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && keyValue(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return fallback;
}

namespace {

// Sets one value in the lines of an INI file (adding the section or the key when missing).
void setValue(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    int sectionStart = -1;
    // sectionEnd stays lines.size() when the wanted section is the last one in the file. Only the
    // first header with the wanted name is used, because the loop stops at the next header after
    // it.
    int sectionEnd = lines.size(); // index after the section's last line
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines.at(i), &name)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
        }
    }
    const QString entry = key + QLatin1Char('=') + value;
    if (sectionStart < 0) {
        // A missing section is appended at the end of the file, with a blank line before it unless
        // the file is empty.
        if (!lines.isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return;
    }
    for (int i = sectionStart + 1; i < sectionEnd; ++i) {
        QString k, v;
        if (keyValue(lines.at(i), &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // The key is replaced in place with the caller's spelling of the key. Comments and
            // other lines are kept.
            lines[i] = entry;
            return;
        }
    }
    int at = sectionEnd;
    // A new key goes after the section's last non-blank line. For example, lines "[a]", "x=1", "",
    // "[b]" give at 2, so y=2 lands before the blank line that separates the sections.
    while (at > sectionStart + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, entry);
}

} // namespace

bool writeIniString(const QString &file, const QString &section, const QString &key, const QString &value,
                    bool privateFile)
{
    return writeIniStrings(file, {{section, key, value}}, privateFile);
}

bool writeIniStrings(const QString &file, const QList<IniValue> &values, bool privateFile)
{
    QStringList lines = QFile::exists(file) ? readLines(file) : QStringList();
    // Trailing blank lines are dropped before editing, so the output ends in exactly one newline.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (const IniValue &v : values)
        setValue(lines, v.section, v.key, v.value);

    // QSaveFile writes a temporary file beside the old one and renames it over the old one
    // on commit; until then the old file stays as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set on the pending file before commit. On failure the pending write is
    // discarded and the old file stays as it was.
    if (privateFile && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return false;
    }
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return out.commit();
}

} // namespace lanvira
