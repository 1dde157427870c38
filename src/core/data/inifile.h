// INI files as the hall's tools write them: section and key names are case-insensitive,
// every read opens the file anew, every write updates one value and keeps the rest.
#pragma once

#include <QString>

namespace lanvira {

// Value of [section] key, or `fallback` when the file, section or key is missing.
QString readIniString(const QString &file, const QString &section, const QString &key,
                      const QString &fallback = QString());

// Writes one value (creating file and section when needed). Returns false when the file
// cannot be written. `privateFile` restricts the file to its owner (0600).
bool writeIniString(const QString &file, const QString &section, const QString &key, const QString &value,
                    bool privateFile = false);

} // namespace lanvira
