// Per-operator business parameters.
#include "data/parameters.h"

#include "common/logs.h"
#include "common/password.h"

#include <QRegularExpression>
#include <QTime>

namespace lanvira {

bool isYes(const QString &value)
{
    // Only the exact text "是" after trimming is yes; empty, "否" and anything else are no.
    return value.trimmed() == QStringLiteral("是");
}

QHash<QString, QString> readOperatorParameters(Db &db, const QString &operatorName)
{
    QHash<QString, QString> out;
    {
        // Catalogue defaults go in first and the operator's own rows are inserted over them.
        // QHash::insert replaces an existing entry, so a stored value always beats its default.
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
    // No row gives nullopt; a row with an empty value gives an empty string, not nullopt.
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

QString parameterOrDefault(Db &db, const QString &operatorName, const QString &name, const QString &fallback)
{
    // An operator row counts even when its value is empty, so the catalogue default is only read
    // when no row exists.
    if (auto v = readParameter(db, operatorName, name))
        return *v;
    Query q = db.exec(QStringLiteral("SELECT ss_defult FROM SysSetItems WHERE ss_In = :v1"), {name});
    if (q.next())
        return q.text(0);
    return fallback;
}

QString businessDayStart(Db &db, const QString &operatorName)
{
    // The catalogue default is not consulted here. No row, or an empty or blank value, gives
    // midnight.
    const QString v = readParameter(db, operatorName, param::BusinessDayStart).value_or(QString()).trimmed();
    return v.isEmpty() ? QStringLiteral("00:00:00") : v;
}

void writeParameter(Db &db, const QString &operatorName, const QString &name, const QString &value)
{
    Transaction tx(db);
    const int changed = db.execute(QStringLiteral("UPDATE SysSet SET ss_iv = :v1 WHERE ss_op = :v2 AND ss_in = :v3"),
                                   {value, operatorName, name});
    // A count of zero means no row matched this operator and name, so one is inserted. The
    // transaction keeps the update and the insert one unit.
    if (changed == 0) {
        int page = 0;
        int index = 0;
        Query q = db.exec(QStringLiteral("SELECT ss_CIndex, ss_index FROM SysSetItems WHERE ss_In = :v1"), {name});
        // A name missing from the catalogue is still inserted, with page and row 0.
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
    // The single :v1 value serves both the selected operator column and the NOT EXISTS check. The
    // statement adds only the missing catalogue items and leaves existing rows untouched, so
    // running it again adds nothing.
    db.execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv, ss_It, SS_Ip, ss_index) "
                              "SELECT :v1, i.ss_In, i.ss_defult, 0, i.ss_CIndex, i.ss_index FROM SysSetItems i "
                              "WHERE NOT EXISTS (SELECT 1 FROM SysSet s WHERE s.ss_op = :v1 AND s.ss_in = i.ss_In)"),
               {operatorName});
    tx.commit();
}

QList<ParameterPage> parameterPages(Db &db)
{
    QList<ParameterPage> out;
    // Pages come back in ss_index order.
    Query q = db.exec(QStringLiteral("SELECT ss_index, SS_CN FROM SyssetClass ORDER BY ss_index"));
    while (q.next())
        out << ParameterPage{q.integer(0), q.text(1)};
    return out;
}

bool isPasswordParameter(const QString &name, const QString &defaultValue)
{
    const QString d = defaultValue.trimmed();
    // A yes/no switch whose name holds 密码 is not treated as a password; the test reads the
    // catalogue default, not the stored value.
    return name.contains(QStringLiteral("密码")) && d != QStringLiteral("是") && d != QStringLiteral("否");
}

QList<ParameterRow> parameterRows(Db &db, int page, const QStringList &operators)
{
    QStringList named;
    for (const QString &op : operators)
        if (op != kAllOperators && !named.contains(op))
            named << op;
    // For example, {"所有操作员", "A"} gives named [A] but one is false, so the values shown are not
    // filtered to A.
    const bool one = named.size() == 1 && !operators.contains(kAllOperators);
    // The first arg fills %1 with the operator filter and leaves %2, the lowest remaining marker,
    // for the page filter. Without one operator, the subquery takes the value of the operator
    // whose name sorts first.
    QString sql = QStringLiteral("SELECT i.ss_In, i.ss_defult, i.ss_DS, i.SS_ValueType, i.ss_index, i.ss_CIndex, "
                                 "(SELECT s.ss_iv FROM SysSet s WHERE s.ss_in = i.ss_In %1 "
                                 "ORDER BY s.ss_op LIMIT 1) FROM SysSetItems i %2 ORDER BY i.ss_CIndex, i.ss_index");
    QVariantList params;
    QString where;
    if (one) {
        params << named.constFirst();
        sql = sql.arg(QStringLiteral("AND s.ss_op = :v1"));
    } else {
        sql = sql.arg(QString());
    }
    if (page > 0) {
        params << page;
        where = QStringLiteral("WHERE i.ss_CIndex = :v%1").arg(params.size());
    }
    QList<ParameterRow> out;
    Query q = db.exec(sql.arg(where), params);
    while (q.next()) {
        ParameterRow r;
        r.name = q.text(0);
        const QString fallback = q.text(1);
        r.description = q.text(2);
        r.valueType = q.integer(3);
        r.index = q.integer(4);
        r.page = q.integer(5);
        // A NULL from the subquery means no stored row, so the catalogue default is shown.
        r.value = q.isNull(6) ? fallback : q.text(6);
        if (isPasswordParameter(r.name, fallback))
            r.value = kMaskedValue;
        out << r;
    }
    return out;
}

std::optional<AdminOutcome> parameterChangesRefusal(Db &db, const QList<ParameterChange> &changes)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Checks run in order for each change and stop at the first refusal. Values are trimmed first,
    // so "08:00" is refused for lacking seconds, and a number value of "", "-1" or "1.5" fails the
    // digits pattern.
    for (const ParameterChange &c : changes) {
        Query item = db.exec(QStringLiteral("SELECT ss_defult, SS_ValueType FROM SysSetItems WHERE ss_In = :v1"),
                             {c.name});
        if (!item.next())
            return maintenance::refused(QStringLiteral("没有此系统参数：") + c.name, QStringLiteral("name"));
        const QString value = c.value.trimmed();
        if (c.name == param::BusinessDayStart && !QTime::fromString(value, QStringLiteral("HH:mm:ss")).isValid())
            return maintenance::refused(kBusinessDayStartFormatMessage, c.name);
        if (item.integer(1) == 1 && !digits.match(value).hasMatch())
            return maintenance::refused(c.name + QStringLiteral("只能输入数字！"), c.name);
        // A digest of nothing would match no password: the clearing would be locked for good.
        if (isPasswordParameter(c.name, item.text(0)) && value.isEmpty())
            return maintenance::refused(c.name + QStringLiteral("不能为空！"), c.name);
    }
    return std::nullopt;
}

AdminOutcome saveParameters(Db &db, const Clock &clock, const QString &actingOperator, const QStringList &operators,
                            const QList<ParameterChange> &changes)
{
    QStringList named;
    for (const QString &op : operators)
        if (op != kAllOperators && !op.trimmed().isEmpty() && !named.contains(op))
            named << op;
    // Operators and changes are all checked before the transaction opens, so any refusal leaves
    // the database unchanged.
    if (named.isEmpty())
        return maintenance::refused(QStringLiteral("请选择操作员！"), QStringLiteral("operator"));
    for (const QString &op : named)
        if (!maintenance::exists(db, QStringLiteral("SELECT 1 FROM SysUser WHERE SU_Name = :v1"), {op}))
            return maintenance::refused(QStringLiteral("没有此操作员：") + op, QStringLiteral("operator"));
    if (changes.isEmpty())
        return maintenance::refused(QStringLiteral("没有要修改的参数！"));

    if (auto refusal = parameterChangesRefusal(db, changes))
        return *refusal;
    struct Stored {
        QString name;
        QString value;
        int page = 0;
        int index = 0;
    };
    QList<Stored> rows;
    for (const ParameterChange &c : changes) {
        Query item = db.exec(QStringLiteral("SELECT ss_CIndex, ss_index FROM SysSetItems WHERE ss_In = :v1"), {c.name});
        // The result of next() is not checked here: parameterChangesRefusal has already refused
        // any name missing from the catalogue.
        item.next();
        QString value = c.value.trimmed();
        // This test looks at the new value, not the catalogue default: a 密码 parameter set to 是 or
        // 否 is stored as typed. Any other value is digested from c.value as given, before
        // trimming.
        if (c.name.contains(QStringLiteral("密码")) && value != QStringLiteral("是") && value != QStringLiteral("否"))
            value = passwordDigest(c.value);
        rows << Stored{c.name, value, item.integer(0), item.integer(1)};
    }

    Transaction tx(db);
    QStringList names;
    for (const Stored &r : rows) {
        names << r.name;
        for (const QString &op : named) {
            // Delete then insert leaves exactly one row per operator and parameter, even where
            // duplicates existed. The inserted row takes the catalogue's page and row.
            db.execute(QStringLiteral("DELETE FROM SysSet WHERE ss_op = :v1 AND ss_in = :v2"), {op, r.name});
            db.execute(QStringLiteral("INSERT INTO SysSet (ss_op, ss_in, ss_iv, ss_It, SS_Ip, ss_index) "
                                      "VALUES (:v1, :v2, :v3, 0, :v4, :v5)"),
                       {op, r.name, r.value, r.page, r.index});
        }
    }
    // The log entry is written inside the same transaction, so it exists only when the save
    // commits. It names the parameters and operators but not the values.
    writeSysLog(db, clock, actingOperator,
                QStringLiteral("修改系统参数:") + names.join(QLatin1Char(',')) + QStringLiteral(" 针对:") +
                    named.join(QLatin1Char(',')));
    tx.commit();
    return maintenance::done(kParametersSavedMessage);
}

} // namespace lanvira
