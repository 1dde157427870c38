// The refresh notice: after every committed table operation the boards refresh. Inside
// one program it is a signal; between workstations on PostgreSQL it travels as a
// NOTIFY sent in the committing transaction.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace lanvira {

class Db;

inline const QString kTablesChannel = QStringLiteral("lanvira_tables");

class TableNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Call inside the operation's transaction: on PostgreSQL a NOTIFY joins the
    // transaction (delivered to other workstations only if it commits); the local
    // signal follows the commit.
    void tablesChanged(Db &db, const QString &what);

    // Listens for notices from other workstations on a connection of its own (PostgreSQL
    // only; returns false on SQLite, where the periodic refresh covers other programs).
    bool listen(Db &listenerConnection);

Q_SIGNALS:
    void changed(const QString &what);
};

} // namespace lanvira
