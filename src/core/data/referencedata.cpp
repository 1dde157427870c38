// Reference rows of a new installation.
#include "data/installer.h"

namespace lanvira {

void insertReferenceRows(Db &db, const QString &adminPasswordDigest)
{
    // Minimal rows until the full catalogue lands: the administrator role and operator.
    db.execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1, SR_Memo) VALUES (:v1, :v2, :v3, :v4)"),
               {QStringLiteral("系统管理员"), QString(), QString(), QString()});
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, "
                              "su_shortMenu, su_ty) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
               {QStringLiteral("001"), QStringLiteral("Admin"), adminPasswordDigest, QStringLiteral("系统管理员"),
                QString(), QString(), QString(), 0});
}

} // namespace lanvira
