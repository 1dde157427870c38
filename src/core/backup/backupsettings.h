// The automatic backup settings of DataBase.ini ([AutoBak]): on or off, the minutes between
// copies and the backup folder (backup/ in the data folder unless another is set).
#pragma once

#include "data/datafolder.h"

#include <QString>

namespace lanvira {

struct BackupSettings {
    bool automatic = true;     // IsAutoBak
    int intervalMinutes = 60;  // Interval, at least 1
    QString folder;            // Path, without a trailing separator
};

// The one default backup folder.
QString defaultBackupFolder(const DataFolder &folder);

// Missing or unreadable values take their defaults; IsAutoBak is off only for "0" or "false".
BackupSettings readBackupSettings(const DataFolder &folder);

// Writes the three values in one save (DataBase.ini stays readable by its owner only).
bool writeBackupSettings(const DataFolder &folder, const BackupSettings &settings);

} // namespace lanvira
