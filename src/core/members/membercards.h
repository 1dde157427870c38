// The card register: issuing, editing, state changes and deletion of member cards, each
// one transaction, with the before/after copies of every edit and the member change log.
// Money and points never move here: a new card starts at 0 and an edit never writes the
// balance, points or totals.
#pragma once

#include "access/authorise.h"
#include "common/maintenance.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <functional>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Authorisation module of issuing, editing and deleting cards.
inline const QString kMemberCardModule = QStringLiteral("发卡");

struct MemberRecord {
    // Editable
    QString card;        // M_id (read-only once issued)
    QString name;        // M_Name
    QString memberClass; // MC_MemberClass
    QDate birthDate = QDate(1975, 1, 1);
    QString telephone;   // M_tel
    QString idCode;      // M_IDCode
    QString recommender; // M_TJR
    QDate validFrom;     // M_Mindate
    QDate validTo;       // M_MaxDate
    QString state = QStringLiteral("正常");
    QString memo = QStringLiteral("无");
    bool mustSwipe = false;
    QByteArray photo;    // M_PHoto, empty = none
    // Kept by the register, shown only
    double balance = 0;  // M_YE
    double totalPaid = 0; // M_XFZE
    double points = 0;   // M_JF
    double totals[5] = {0, 0, 0, 0, 0}; // base, goods, services, rentals, other
    int visits = 0;
    QString registered;  // M_RecordDate
    QString recorder;    // M_Recorder
    bool icCard = false;
    int passwordFailures = 0;
};

std::optional<MemberRecord> memberRecord(Db &db, const QString &card);

namespace membermsg {
inline const QString Saved = QStringLiteral("会员信息设置成功！");
inline const QString Modified = QStringLiteral("会员信息修改成功！");
inline const QString Exists = QStringLiteral("对不起，此会员号已经存在！");
inline const QString IcCard = QStringLiteral("对不起，此卡是IC卡，不能修改其信息！");
inline const QString NoPassword = QStringLiteral("请设置消费密码！");
inline const QString PasswordsDiffer = QStringLiteral("两次输入的密码不正确，请重新输入！");
inline const QString ModifyQuestion = QStringLiteral("您是否要修改此会员的基本信息？");
inline const QString HoldsMoney = QStringLiteral("对不起，此卡内还有余额或积分，不能删除！");
inline const QString Gone = QStringLiteral("对不起，此卡号不存在！");
QString deleteQuestion(const QString &card); // 您是否要删除<card>的基本信息？
} // namespace membermsg

inline QStringList cardStates()
{
    return {QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("冻结")};
}

struct MemberSaveRequest {
    bool modify = false;     // false: issue a new card
    MemberRecord record;     // only the editable fields are read
    QString password;        // on modify: empty keeps the stored password
    QString confirmation;
    bool confirmed = false;  // the modify question was answered yes
    QString operatorName;
};

// The supervisor authorisations an edit needs for what it changes, besides the edit itself:
// 10 password, 11 class, 12 state, 13 validity dates.
QList<AuthKind> editAuthorisations(Db &db, const MemberSaveRequest &request);

// Issues or edits a card. Focus fields: "card", "name", "class", "telephone", "password",
// "confirmation", "memo", "state".
AdminOutcome saveMember(Db &db, const Clock &clock, const MemberSaveRequest &request);

// 挂失, 冻结 or back to 正常: an edit of the state alone (before/after copies, the change log
// "修改卡状态为_" + state). Authorisation kind 12 is the caller's.
AdminOutcome setCardState(Db &db, const Clock &clock, const QString &card, const QString &state,
                          const QString &operatorName);

// Deletes a card that holds neither balance nor points.
AdminOutcome deleteMember(Db &db, const Clock &clock, const QString &card, const QString &operatorName, bool confirmed);

} // namespace lanvira
