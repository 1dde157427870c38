// Per-operator business parameters.
#include "data/parameters.h"

namespace lanvira {

bool isYes(const QString &value)
{
    return value.trimmed() == QStringLiteral("是");
}

QHash<QString, QString> readOperatorParameters(Db &db, const QString &operatorName)
{
    QHash<QString, QString> out;
    {
        Query d = db.exec(QStringLiteral("SELECT ss_In, ss_defult FROM SysSetItems"));
        while (d.next())
            out.insert(d.text(0), d.text(1));
    }
    Query q = db.exec(QStringLiteral("SELECT ss_in, ss_iv FROM SysSet WHERE ss_op = :v1"), {operatorName});
    while (q.next())
        out.insert(q.text(0), q.text(1));
    return out;
}

std::optional<QString> readParameter(Db &db, const QString &operatorName, const QString &name)
{
    Query q = db.exec(QStringLiteral("SELECT ss_iv FROM SysSet WHERE ss_op = :v1 AND ss_in = :v2"),
                      {operatorName, name});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

QString parameterOrDefault(Db &db, const QString &operatorName, const QString &name, const QString &fallback)
{
    if (auto v = readParameter(db, operatorName, name))
        return *v;
    Query q = db.exec(QStringLiteral("SELECT ss_defult FROM SysSetItems WHERE ss_In = :v1"), {name});
    if (q.next())
        return q.text(0);
    return fallback;
}

QString businessDayStart(Db &db, const QString &operatorName)
{
    const QString v = readParameter(db, operatorName, param::BusinessDayStart).value_or(QString()).trimmed();
    return v.isEmpty() ? QStringLiteral("00:00:00") : v;
}

void writeParameter(Db &db, const QString &operatorName, const QString &name, const QString &value)
{
    Transaction tx(db);
    const int changed = db.execute(QStringLiteral("UPDATE SysSet SET ss_iv = :v1 WHERE ss_op = :v2 AND ss_in = :v3"),
                                   {value, operatorName, name});
    if (changed == 0) {
        int page = 0;
        int index = 0;
        Query q = db.exec(QStringLiteral("SELECT ss_CIndex, ss_index FROM SysSetItems WHERE ss_In = :v1"), {name});
        if (q.next()) {
            page = q.integer(0);
            index = q.integer(1);
        }
        db.execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv, ss_It, SS_Ip, ss_index) "
                                  "VALUES (:v1, :v2, :v3, 0, :v4, :v5)"),
                   {operatorName, name, value, page, index});
    }
    tx.commit();
}

void ensureOperatorParameters(Db &db, const QString &operatorName)
{
    Transaction tx(db);
    db.execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv, ss_It, SS_Ip, ss_index) "
                              "SELECT :v1, i.ss_In, i.ss_defult, 0, i.ss_CIndex, i.ss_index FROM SysSetItems i "
                              "WHERE NOT EXISTS (SELECT 1 FROM SysSet s WHERE s.ss_op = :v1 AND s.ss_in = i.ss_In)"),
               {operatorName});
    tx.commit();
}

} // namespace lanvira
