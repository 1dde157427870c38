// Refresh notices.
#include "tables/tablenotifier.h"

#include "data/db.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>

namespace lanvira {

void TableNotifier::tablesChanged(Db &db, const QString &what)
{
    // The NOTIFY goes out on the caller's connection inside its open transaction, so other
    // workstations see it only once that transaction commits.
    if (db.dialect() == Dialect::Postgres)
        db.exec(QStringLiteral("SELECT pg_notify(:v1, :v2)"), {kTablesChannel, what});
    // The guard lets the post-commit callback skip the signal if the notifier has been destroyed
    // before the commit.
    QPointer<TableNotifier> self(this);
    db.afterCommit([self, what] {
        if (self)
            Q_EMIT self->changed(what);
    });
}

bool TableNotifier::listen(Db &listener)
{
    if (listener.dialect() != Dialect::Postgres)
        return false;
    QSqlDriver *driver = listener.driver();
    if (!driver || !driver->subscribeToNotification(kTablesChannel))
        return false;
    // Notices on other channels are ignored, and the payload becomes the what text of changed.
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &payload) {
                if (name == kTablesChannel)
                    Q_EMIT changed(payload.toString());
            });
    return true;
}

} // namespace lanvira
