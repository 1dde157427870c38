// Reading the synchronisation settings.
#include "sync/syncsettings.h"

#include "data/datafolder.h"
#include "data/inifile.h"
#include "data/parameters.h"

#include <QFile>

namespace lanvira::sync {

// A missing server address falls back to the loopback address, and an unparsable minute count
// keeps the default of 9000000.
SyncSettings readSyncSettings(const QHash<QString, QString> &parameters, const DataFolder &folder,
                              const QString &branch)
{
    SyncSettings s;
    s.enabled = isYes(parameters.value(param::BranchSync));
    s.address = parameters.value(param::SyncServer, QStringLiteral("127.0.0.1")).trimmed();
    bool ok = false;
    // Zero or negative counts are kept here; syncPause later raises them to one minute.
    const qint64 minutes = parameters.value(param::SyncImportMinutes).trimmed().toLongLong(&ok);
    if (ok)
        s.importMinutes = minutes;
    const QString ini = folder.path(kSyncIni);
    s.credentials.branch = branch;
    s.credentials.secret = readIniString(ini, QStringLiteral("Sync"), QStringLiteral("Secret")).trimmed();
    // A missing, unparsable or non-positive TimeoutSeconds keeps the 30-second default.
    const int timeout = readIniString(ini, QStringLiteral("Sync"), QStringLiteral("TimeoutSeconds")).toInt(&ok);
    if (ok && timeout > 0)
        s.credentials.timeoutMs = timeout * 1000;
    const QString trusted = readIniString(ini, QStringLiteral("Sync"), QStringLiteral("TrustedCertificates")).trimmed();
    if (!trusted.isEmpty()) {
        // A file that yields no certificate sets certificateError, which makes makeSyncService
        // refuse every call instead of falling back to the system authorities alone.
        s.credentials.trusted = QSslCertificate::fromPath(trusted, QSsl::Pem);
        if (s.credentials.trusted.isEmpty())
            s.certificateError = QStringLiteral("无法读取同步服务器证书文件%1").arg(trusted);
    }
    return s;
}

bool writeSyncSecret(const DataFolder &folder, const QString &secret, const QString &trustedCertificates)
{
    QList<IniValue> values{{QStringLiteral("Sync"), QStringLiteral("Secret"), secret}};
    // The certificate path is written only when one is given.
    if (!trustedCertificates.isEmpty())
        values << IniValue{QStringLiteral("Sync"), QStringLiteral("TrustedCertificates"), trustedCertificates};
    return writeIniStrings(folder.path(kSyncIni), values, true);
}

} // namespace lanvira::sync
