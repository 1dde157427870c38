// Adapter address text.
#include "common/adapteraddress.h"

#include <QNetworkInterface>

namespace lanvira {

QString adapterAddressText()
{
    QStringList adapters;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString hw = i.hardwareAddress();
        // Only addresses written with exactly five colons are kept. An all-zero address is skipped
        // like an empty one.
        if (hw.isEmpty() || hw == QLatin1String("00:00:00:00:00:00") || hw.count(QLatin1Char(':')) != 5)
            continue;
        // AA:BB:CC:00:11:22 becomes aa-bb-cc-00-11-22.
        adapters << hw.toLower().replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return adapters.join(QLatin1Char(';'));
}

} // namespace lanvira
