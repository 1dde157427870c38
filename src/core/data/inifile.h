// INI files as the hall's tools write them: section and key names are case-insensitive,
// every read opens the file anew, every write updates one value and keeps the rest.
#pragma once

#include <QList>
#include <QString>

namespace lanvira {

// Value of [section] key, or `fallback` when the file, section or key is missing.
QString readIniString(const QString &file, const QString &section, const QString &key,
                      const QString &fallback = QString());

// Writes one value (creating file and section when needed). Returns false when the file
// cannot be written. `privateFile` restricts the file to its owner (0600).
bool writeIniString(const QString &file, const QString &section, const QString &key, const QString &value,
                    bool privateFile = false);

struct IniValue {
    QString section;
    QString key;
    QString value;
};

// Writes several values in one save: the file is replaced as a whole (a new file renamed
// over the old one), so a reader or a crash sees either every old value or every new one.
bool writeIniStrings(const QString &file, const QList<IniValue> &values, bool privateFile = false);

} // namespace lanvira
