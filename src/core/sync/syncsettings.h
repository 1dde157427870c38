// What the synchronisation worker of a hall needs: the operator's parameters (switch, service
// address, minutes between cycles) and, from Sync.ini in the data folder (readable by its
// owner only), the branch's secret, the certificates it trusts and the time-out of a call.
#pragma once

#include "sync/syncservice.h"

#include <QHash>
#include <QString>

namespace lanvira {
class DataFolder;
}

namespace lanvira::sync {

inline const QString kSyncIni = QStringLiteral("Sync.ini");

struct SyncSettings {
    bool enabled = false;             // 各分店同步会员卡信息 is 是
    QString address;                  // 会员卡信息同步服务器地址
    qint64 importMinutes = 9000000;   // 会员卡信息同步导入频率(分): minutes between cycles
    QString certificateError;         // the trusted-certificates file cannot be read
    SyncCredentials credentials;
};

// `parameters`: the operator's parameters as read at login; `branch`: the hall's name.
SyncSettings readSyncSettings(const QHash<QString, QString> &parameters, const DataFolder &folder,
                              const QString &branch);

// Writes the branch's secret (and optionally a certificate file to trust) into Sync.ini,
// restricted to its owner. False when the file cannot be written.
bool writeSyncSecret(const DataFolder &folder, const QString &secret, const QString &trustedCertificates = QString());

} // namespace lanvira::sync
