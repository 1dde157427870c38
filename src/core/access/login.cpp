// Login service.
#include "access/login.h"

#include "access/roles.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/permissions.h"
#include "data/db.h"
#include "data/parameters.h"

namespace lanvira {
namespace {

// Collects the first column of every row as text, in the order the query returns them.
QStringList column(Db &db, const QString &sql)
{
    QStringList out;
    Query q = db.exec(sql);
    while (q.next())
        out << q.text(0);
    return out;
}

// Trims, then drops one trailing full-width or ASCII colon, so 所在收银台: becomes 所在收银台 in the refusal
// message.
QString withoutFinalColon(QString label)
{
    label = label.trimmed();
    if (label.endsWith(QStringLiteral("：")) || label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

// Each prefix is followed by the station name in the rows written at login and at logout.
const QString kLoginLogPrefix = QStringLiteral("登录  _   ");
const QString kExitLogPrefix = QStringLiteral("退出  _   ");

} // namespace

QStringList loginUserNames(Db &db)
{
    QStringList out;
    // Waiters and accounts with su_ty 1 are left out; a NULL role or type counts as neither, so
    // such accounts still appear.
    Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE (SR_NAME IS NULL OR SR_NAME <> :v1) AND "
                                     "(su_ty IS NULL OR su_ty <> 1) ORDER BY SU_ID"),
                      {role::Waiter});
    while (q.next())
        out << q.text(0);
    return out;
}

// A new installation is judged only by PlayRecord having no row at all.
bool isNewInstallation(Db &db)
{
    Query q = db.exec(QStringLiteral("SELECT 1 FROM PlayRecord LIMIT 1"));
    return !q.next();
}

bool StationChoice::stationRequired() const
{
    // Waiters get a station list but need not pick one.
    return role == role::Cashier || role == role::Storekeeper || role == role::Administrator;
}

// Cashiers and administrators choose among cash stations, storekeepers and waiters among bar
// counters; an unknown user or any other role keeps the default label and an empty list.
StationChoice stationChoiceFor(Db &db, const QString &user, const QString &adapterText)
{
    StationChoice c;
    c.label = kDefaultStationLabel;
    Query q = db.exec(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {user});
    if (q.next())
        c.role = q.text(0);
    const QString cashStations = QStringLiteral("SELECT cb_name FROM CashBar ORDER BY cb_name");
    const QString barCounters = QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name");
    if (c.role == role::Cashier || c.role == role::Administrator) {
        c.label = QStringLiteral("所在收银台:");
        c.stations = column(db, cashStations);
    } else if (c.role == role::Storekeeper) {
        c.label = QStringLiteral("所在收吧台:");
        c.stations = column(db, barCounters);
    } else if (c.role == role::Waiter) {
        c.label = QStringLiteral("所在前置机:");
        c.stations = column(db, barCounters);
    }
    // When the adapter text matches a cash station's BC_Memo, that station is bound and becomes
    // the only choice, whatever the role's list was.
    if (!adapterText.isEmpty()) {
        Query b = db.exec(QStringLiteral("SELECT cb_name FROM CashBar WHERE BC_Memo = :v1"), {adapterText});
        if (b.next()) {
            c.boundStation = b.text(0);
            c.stations = QStringList{c.boundStation};
        }
    }
    return c;
}

bool lightServerNoticesOn(const QHash<QString, QString> &p)
{
    // A missing parameter counts as "0"; any other non-blank trimmed value turns the notices on.
    const QString location = p.value(param::LampLocation, QStringLiteral("0")).trimmed();
    return !location.isEmpty() && location != QLatin1String("0");
}

LoginService::LoginService(Db &db, const Clock &clock, OperatorNoticeSender noticeSender)
    : db_(db), clock_(clock), noticeSender_(std::move(noticeSender))
{
}

LoginOutcome LoginService::login(const LoginRequest &r)
{
    LoginOutcome out;
    // Every refusal goes through here and returns a copy of out; clearPassword is set only for a
    // wrong password.
    auto refuse = [&](const QString &message, const QString &focus, bool clearPassword = false) {
        out.step = LoginStep::Refused;
        out.message = message;
        out.focusField = focus;
        out.clearPassword = clearPassword;
        return out;
    };

    // The role is looked up before the name is checked, so a role that needs a station is asked
    // for it first; an unknown user has an empty role and skips this check.
    QString knownRole;
    {
        Query q = db_.exec(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {r.user});
        if (q.next())
            knownRole = q.text(0);
    }
    StationChoice roleOnly;
    roleOnly.role = knownRole;
    if (roleOnly.stationRequired() && r.station.trimmed().isEmpty())
        return refuse(QStringLiteral("请选择！") +
                          withoutFinalColon(r.stationLabel.isEmpty() ? kDefaultStationLabel : r.stationLabel),
                      QStringLiteral("station"));
    if (r.user.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入登录帐号！"), QStringLiteral("user"));

    Query u = db_.exec(QStringLiteral("SELECT SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty FROM SysUser WHERE SU_Name = :v1"),
                       {r.user});
    // A missing account and one with su_ty 1 get the same refusal, matching the login list that
    // hides su_ty 1.
    if (!u.next() || u.integer(4) == 1)
        return refuse(QStringLiteral("对不起，此操作员不存在！"), QStringLiteral("user"));
    const QString operatorId = u.text(0);
    const QString name = u.text(1);
    const QString storedDigest = u.text(2);
    const QString opRole = u.text(3);
    if (!passwordMatches(storedDigest, r.password))
        return refuse(QStringLiteral("对不起，登录密码不正确！"), QStringLiteral("password"), true);
    const QDateTime loginTime = clock_.now();

    // The shift check, for roles that open or check out tables (the administrator excepted).
    const QString permitted =
        db_.scalar(QStringLiteral("SELECT SR_PMS1 FROM SysRole WHERE SR_Name = :v1"), {opRole}).toString();
    const bool shiftRole = opRole != role::Administrator &&
                           (grantsItem(permitted, QStringLiteral("开台")) || grantsItem(permitted, QStringLiteral("结账")));
    bool startShift = false;
    // Another operator is on duty when a record at this station is still open (cr_state 0) under a
    // different name.
    auto otherOnDuty = [&] {
        return db_.scalar(QStringLiteral("SELECT count(*) FROM ChangeUserRecord WHERE cr_state = 0 AND cr_bar = :v1 "
                                         "AND Cr_Jbr <> :v2"),
                          {r.station, name})
                   .toInt() > 0;
    };
    // An open record at any station counts, so the operator's own shift may have started
    // elsewhere.
    auto ownShiftOpen = [&] {
        return db_.scalar(QStringLiteral("SELECT count(*) FROM ChangeUserRecord WHERE cr_state = 0 AND Cr_Jbr = :v1"),
                          {name})
                   .toInt() > 0;
    };
    if (shiftRole) {
        if (otherOnDuty())
            return refuse(QStringLiteral("本吧台目前有其他操作员当班，且没有交接班，您不能登录！"), QStringLiteral("user"));
        if (!ownShiftOpen()) {
            // The first pass writes nothing and returns ConfirmShiftStart; the caller must call
            // login again with confirmShiftStart set to go on.
            if (!r.confirmShiftStart) {
                out.step = LoginStep::ConfirmShiftStart;
                out.message = QStringLiteral("当班记录表中无") + name + QStringLiteral("的最新当班记录，确认") + name +
                              QStringLiteral(" 要开始当班？");
                return out;
            }
            startShift = true;
        }
    }

    OperatorSession s;
    s.operatorId = operatorId;
    s.operatorName = name;
    s.role = opRole;
    s.loginTime = loginTime;
    s.station = r.station;
    applyOperatorParameters(s, readOperatorParameters(db_, name));

    // The light server is told before anything is written, and a failed notice refuses the login,
    // so no log row or shift record exists for it.
    if (lightServerNoticesOn(s.parameters) && noticeSender_) {
        QString error;
        if (!noticeSender_(db_, name, false, &error))
            return refuse(QStringLiteral("服务器设置或者网络有问题，往灯控服务器发送信息失败！"), QStringLiteral("password"));
    }

    {
        Transaction tx(db_);
        if (startShift) {
            // Checked again inside the transaction: another desk may have logged in meanwhile.
            if (otherOnDuty())
                return refuse(QStringLiteral("本吧台目前有其他操作员当班，且没有交接班，您不能登录！"),
                              QStringLiteral("user"));
            // Asked again so that a repeated confirmed login does not add a second open record.
            if (!ownShiftOpen())
                db_.execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES "
                                           "(:v1, :v2, :v3, 0)"),
                            {name, loginTime, r.station});
        }
        // The login row goes into the same transaction as the shift record and is committed with
        // it by the single commit below.
        writeSysLog(db_, clock_, name, kLoginLogPrefix + r.station);
        tx.commit();
    }

    // The bar whose stock this operator sells from.
    if (opRole == role::Cashier || opRole == role::Administrator) {
        // A cash station's stock comes from the bar counter it is linked to; an unmatched station
        // leaves stockBarCounter empty.
        Query b = db_.exec(QStringLiteral("SELECT bc_name FROM CashBar WHERE cb_name = :v1"), {r.station});
        if (b.next())
            s.stockBarCounter = b.text(0);
    } else {
        // For other roles the chosen station is itself the bar counter whose stock is sold.
        s.stockBarCounter = r.station;
    }
    out.step = LoginStep::LoggedIn;
    out.session = s;
    return out;
}

void LoginService::logout(const OperatorSession &session)
{
    writeSysLog(db_, clock_, session.operatorName, kExitLogPrefix + session.station);
    // The result and error of the logout notice are ignored; the log row is already written and
    // logout still goes through.
    if (lightServerNoticesOn(session.parameters) && noticeSender_) {
        QString ignored;
        noticeSender_(db_, session.operatorName, true, &ignored);
    }
}

} // namespace lanvira
