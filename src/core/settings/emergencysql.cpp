// Running the emergency statement.
#include "settings/emergencysql.h"

#include "access/roles.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "data/datafolder.h"
#include "data/db.h"
#include "data/inifile.h"
#include "settings/tablerepair.h"

namespace lanvira {

// The switch counts as on only when the trimmed EmergencySql value is exactly "1"; any other text,
// or an absent key, leaves every statement refused.
bool emergencySqlEnabled(const DataFolder &folder)
{
    return readIniString(folder.sysSetIni(), QStringLiteral("Sysset"), QStringLiteral("EmergencySql")).trimmed() ==
           QLatin1String("1");
}

EmergencySqlOutcome runEmergencySql(Db &db, const Clock &clock, const DataFolder &folder,
                                    const EmergencySqlRequest &request)
{
    EmergencySqlOutcome out;
    // The checks run in a fixed order: the installation switch, an empty statement, the operator's
    // role, then the authoriser's password. The first that fails is the one reported, and only the
    // statement and password refusals name a field.
    if (!emergencySqlEnabled(folder)) {
        out.outcome = maintenance::refused(QStringLiteral("处理数据库语句的功能未在本安装中启用。"));
        return out;
    }
    const QString statement = request.statement.trimmed();
    if (statement.isEmpty()) {
        out.outcome = maintenance::refused(QStringLiteral("请输入处理语句！"), QStringLiteral("statement"));
        return out;
    }
    if (request.role != role::Administrator) {
        out.outcome = maintenance::refused(QStringLiteral("对不起，只有系统管理员才能处理数据库！"));
        return out;
    }
    // The authoriser is an operator of the administrator role; his authorisation password.
    Query who = db.exec(QStringLiteral("SELECT su_pmspass, SR_NAME FROM SysUser WHERE SU_Name = :v1"),
                        {request.authoriser});
    // All three must hold: the authoriser account exists, its SR_NAME is the administrator role,
    // and the typed password matches its stored su_pmspass.
    if (!who.next() || who.text(1) != role::Administrator || !passwordMatches(who.text(0), request.authoriserPassword)) {
        out.outcome = maintenance::refused(kAdminPasswordWrong, QStringLiteral("password"));
        return out;
    }
    // The statement runs and its log row is written in one transaction, and both are committed
    // together.
    try {
        Transaction tx(db);
        // The count returned by execute is both reported to the caller and written into the log
        // text.
        out.affectedRows = db.execute(statement);
        writeSysLog(db, clock, request.operatorName,
                    QStringLiteral("处理数据库(授权:%1,影响%2行):%3")
                        .arg(request.authoriser)
                        .arg(out.affectedRows)
                        .arg(statement));
        tx.commit();
    } catch (const DbError &e) {
        // A failed statement reports zero rows and passes the database's own message on to the
        // user.
        out.affectedRows = 0;
        out.outcome = maintenance::refused(QStringLiteral("数据库处理失败：%1").arg(e.message()));
        return out;
    }
    out.outcome = maintenance::done(QStringLiteral("数据库处理成功！影响%1行。").arg(out.affectedRows));
    return out;
}

} // namespace lanvira
