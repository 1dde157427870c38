// Reading the system log.
#include "settings/syslogquery.h"

#include "common/logs.h"
#include "common/timetext.h"
#include "data/db.h"

namespace lanvira {
namespace {

// A LIKE pattern that finds `text` anywhere, its own % and _ taken literally.
QString containing(QString text)
{
    // The backslash is doubled first so that the escapes added for % and _ are not doubled again.
    // For example, a_b% becomes %a\_b\%%.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

QStringList sysLogKinds()
{
    return {logtype::Login,           logtype::Exit,           logtype::Exception,       QStringLiteral("开台"),
            QStringLiteral("结账"),   logtype::Authorise,      QStringLiteral("退货"),   QStringLiteral("换台"),
            QStringLiteral("暂停"),   QStringLiteral("恢复"),  QStringLiteral("修改密码"), QStringLiteral("临时开灯"),
            QStringLiteral("重发开灯命令"), QStringLiteral("重发关灯命令"), kEveryLogKind};
}

QList<SysLogRow> querySysLog(Db &db, const SysLogFilter &f)
{
    QString sql = QStringLiteral("SELECT log_id, log_op, log_type, log_time FROM SysLog WHERE 1 = 1");
    QVariantList params;
    // Each call appends its value and returns the matching numbered placeholder: ":v1" for the
    // first bound value, ":v2" for the second. The names therefore follow the order in which
    // conditions are added.
    const auto bind = [&params](const QVariant &v) {
        params << v;
        return QStringLiteral(":v%1").arg(params.size());
    };
    // A bound is added only for a valid date. from becomes the start text of its day and to the
    // end text of its day, both compared with log_time.
    if (f.from.isValid())
        sql += QStringLiteral(" AND log_time >= ") + bind(dayStartText(f.from));
    if (f.to.isValid())
        sql += QStringLiteral(" AND log_time <= ") + bind(dayEndText(f.to));
    const QString op = f.operatorName.trimmed();
    // The operator and the kind match as substrings, with an ESCAPE clause that pairs with
    // containing. The all-operators and every-kind entries add no condition.
    if (!op.isEmpty() && op != kAllOperators)
        sql += QStringLiteral(" AND log_op LIKE ") + bind(containing(op)) + QStringLiteral(" ESCAPE '\\'");
    const QString kind = f.kind.trimmed();
    if (!kind.isEmpty() && kind != kEveryLogKind) {
        const QString searched = kind == logtype::Authorise ? QStringLiteral("密码") : kind;
        sql += QStringLiteral(" AND log_type LIKE ") + bind(containing(searched)) + QStringLiteral(" ESCAPE '\\'");
    }
    // log_id order is the order in which the rows were written.
    sql += QStringLiteral(" ORDER BY log_id");
    QList<SysLogRow> out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << SysLogRow{q.value(0).toLongLong(), q.text(1), q.text(2), q.text(3)};
    return out;
}

} // namespace lanvira
