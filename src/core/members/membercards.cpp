// The card register.
#include "members/membercards.h"

#include "checkout/receipt.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/password.h"
#include "common/timetext.h"
#include "data/db.h"
#include "members/cardcheck.h"
#include "members/membertext.h"

namespace lanvira {

namespace membermsg {
QString deleteQuestion(const QString &card)
{
    // The confirmation question that deleteMember returns when not yet confirmed.
    return QStringLiteral("您是否要删除") + card + QStringLiteral("的基本信息？");
}
} // namespace membermsg

using maintenance::done;
using maintenance::missing;
using maintenance::question;
using maintenance::refused;

namespace {

// The 26 columns of a card, as its before/after copies hold them.
const QString kCardColumns = QStringLiteral(
    "M_id, M_Name, MC_MemberClass, M_Borndate, M_tel, M_IDCode, M_Password, M_YE, M_XFZE, M_JF, M_PHoto, M_TJR, "
    "M_Mindate, M_MaxDate, M_State, M_RecordDate, M_Recorder, M_TotalBasefee, M_TotalGoodsfee, M_totalServicesfee, "
    "M_TotalRentfee, M_totalotherfee, M_TotalTimes, M_IsICCard, M_Memo, M_Swip");

QString yesNoText(bool yes)
{
    // Written to M_Swip in a form that memberFlagYes reads back as yes.
    return yes ? QStringLiteral("是") : QStringLiteral("否");
}

QVariant dateOrNull(const QDate &d)
{
    // An invalid date becomes a typed null, so the column gets NULL instead of empty text.
    return d.isValid() ? QVariant(dateText(d)) : QVariant(QMetaType(QMetaType::QString));
}

// An empty photo is stored as NULL.
QVariant photoValue(const QByteArray &photo)
{
    return photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(photo);
}

// The before copy, then the change, then the after copy. Both copies carry the edit time.
void auditedChange(Db &db, const QString &card, const QString &at, const std::function<void()> &change)
{
    QString selected = kCardColumns;
    // M_RecordDate is the only column replaced, so both copies hold the edit time `at` instead of
    // the stored record date. The copies otherwise differ only by what `change` did.
    selected.replace(QStringLiteral("M_RecordDate"), QStringLiteral(":v2"));
    const QString copy = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM Member WHERE M_id = :v1");
    db.execute(copy.arg(QStringLiteral("ModifyBefore"), kCardColumns, selected), {card, at});
    change();
    db.execute(copy.arg(QStringLiteral("ModifyAfter"), kCardColumns, selected), {card, at});
}

QString cut(const QString &text, int max, const QString &label, QString *refusal)
{
    // Only the first field over its limit is reported, since the message is set only while still
    // empty. For example, a 16-character card and a 25-character name name only the card. The text
    // is returned unchanged.
    if (refusal->isEmpty() && text.size() > max)
        *refusal = label + QStringLiteral("不能超过%1个字符！").arg(max);
    return text;
}

MemberChange changeOf(const QString &type, const QString &card, double balance, double points, const QString &op)
{
    // The card number serves as both the reference and the card. amountChange keeps its default.
    MemberChange c;
    c.type = type;
    c.balanceBefore = balance;
    c.pointsBefore = points;
    c.reference = card;
    c.memo = QStringLiteral("无");
    c.card = card;
    c.operatorName = op;
    return c;
}

} // namespace

// Dates that do not parse become invalid QDate values. passwordFailures comes from the lock table,
// not from Member.
std::optional<MemberRecord> memberRecord(Db &db, const QString &card)
{
    Query q = db.exec(QStringLiteral("SELECT M_id, M_Name, MC_MemberClass, M_Borndate, M_tel, M_IDCode, M_TJR, "
                                     "M_Mindate, M_MaxDate, M_State, M_Memo, M_Swip, M_PHoto, M_YE, M_XFZE, M_JF, "
                                     "M_TotalBasefee, M_TotalGoodsfee, M_totalServicesfee, M_TotalRentfee, "
                                     "M_totalotherfee, M_TotalTimes, M_RecordDate, M_Recorder, M_IsICCard "
                                     "FROM Member WHERE M_id = :v1"),
                      {card});
    if (!q.next())
        return std::nullopt;
    MemberRecord r;
    r.card = q.text(0);
    r.name = q.text(1);
    r.memberClass = q.text(2);
    r.birthDate = parseDateTimeText(q.text(3)).date();
    r.telephone = q.text(4);
    r.idCode = q.text(5);
    r.recommender = q.text(6);
    r.validFrom = parseDateTimeText(q.text(7)).date();
    r.validTo = parseDateTimeText(q.text(8)).date();
    r.state = q.text(9).trimmed();
    r.memo = q.text(10);
    r.mustSwipe = memberFlagYes(q.value(11));
    r.photo = q.value(12).toByteArray();
    r.balance = q.number(13);
    r.totalPaid = q.number(14);
    r.points = q.number(15);
    // Columns 16 to 20 go to totals in query order: base, goods, services, rent, other.
    for (int i = 0; i < 5; ++i)
        r.totals[i] = q.number(16 + i);
    r.visits = q.integer(21);
    r.registered = q.text(22);
    r.recorder = q.text(23);
    r.icCard = memberFlagYes(q.value(24));
    r.passwordFailures = cardPasswordFailures(db, card);
    return r;
}

QList<AuthKind> editAuthorisations(Db &db, const MemberSaveRequest &request)
{
    QList<AuthKind> kinds;
    // A new card, or a modify of a card that is gone, needs no extra authorisation.
    if (!request.modify)
        return kinds;
    const auto stored = memberRecord(db, request.record.card.trimmed());
    if (!stored)
        return kinds;
    const MemberRecord &r = request.record;
    if (!request.password.isEmpty())
        kinds << AuthKind::CardPassword;
    // The class is trimmed before comparing. The state is compared as given against the stored,
    // trimmed state.
    if (r.memberClass.trimmed() != stored->memberClass)
        kinds << AuthKind::CardClass;
    if (r.state != stored->state)
        kinds << AuthKind::CardState;
    if (r.validFrom != stored->validFrom || r.validTo != stored->validTo)
        kinds << AuthKind::CardValidity;
    return kinds;
}

AdminOutcome saveMember(Db &db, const Clock &clock, const MemberSaveRequest &request)
{
    MemberRecord r = request.record;
    r.card = r.card.trimmed();
    r.name = r.name.trimmed();
    r.memberClass = r.memberClass.trimmed();
    r.telephone = r.telephone.trimmed();
    // An empty memo is stored as 无.
    r.memo = r.memo.trimmed().isEmpty() ? QStringLiteral("无") : r.memo.trimmed();
    const struct {
        const QString &value;
        const char *hint;
        const char *focus;
    } required[] = {{r.card, "会员卡号", "card"},
                    {r.name, "会员姓名", "name"},
                    {r.memberClass, "会员类别", "class"},
                    {r.telephone, "电话", "telephone"}};
    // The first empty field is reported, in the order card, name, class, telephone.
    for (const auto &f : required)
        if (f.value.isEmpty())
            return missing(QString::fromUtf8(f.hint), QString::fromUtf8(f.focus));
    // A new card always needs a password. An edit needs one only when the password or the
    // confirmation was typed. For example, an edit with only the confirmation typed gets
    // NoPassword.
    if (!request.modify || !request.password.isEmpty() || !request.confirmation.isEmpty()) {
        if (request.password.isEmpty())
            return refused(membermsg::NoPassword, QStringLiteral("password"));
        if (request.password != request.confirmation)
            return refused(membermsg::PasswordsDiffer, QStringLiteral("confirmation"));
    }
    QString tooLong;
    cut(r.card, 15, QStringLiteral("会员卡号"), &tooLong);
    cut(r.name, 20, QStringLiteral("会员姓名"), &tooLong);
    cut(r.telephone, 30, QStringLiteral("电话"), &tooLong);
    cut(r.idCode, 18, QStringLiteral("身份证号"), &tooLong);
    cut(r.recommender, 10, QStringLiteral("推荐人"), &tooLong);
    cut(r.memo, 50, QStringLiteral("备注"), &tooLong);
    if (!tooLong.isEmpty())
        return refused(tooLong);
    for (const QString *t : {&r.card, &r.name, &r.memberClass, &r.telephone, &r.idCode, &r.recommender, &r.memo})
        if (const QString bad = memberTextRefusal(*t); !bad.isEmpty())
            return refused(bad);
    // The state must be one of cardStates(), both here and in setCardState.
    if (!cardStates().contains(r.state))
        return refused(QStringLiteral("请选择卡状态！"), QStringLiteral("state"));

    Transaction tx(db);
    // The class is checked inside the transaction, just before the row is written.
    if (!maintenance::exists(db, QStringLiteral("SELECT 1 FROM MemberClass WHERE MC_MemberClass = :v1"),
                             {r.memberClass}))
        return refused(cardmsg::UnknownClass, QStringLiteral("class"));
    const auto stored = memberRecord(db, r.card);
    const QString at = dateTimeText(clock.now());

    if (!stored) {
        // A modify whose card has disappeared is refused instead of creating it.
        if (request.modify)
            return refused(membermsg::Gone, QStringLiteral("card"));
        // A new card starts empty: money enters only by recharge.
        db.execute(QStringLiteral("INSERT INTO Member (M_id, M_Name, MC_MemberClass, M_Borndate, M_tel, M_IDCode, "
                                  "M_Password, M_YE, M_XFZE, M_JF, M_PHoto, M_TJR, M_Mindate, M_MaxDate, M_State, "
                                  "M_RecordDate, M_Recorder, M_TotalBasefee, M_TotalGoodsfee, M_totalServicesfee, "
                                  "M_TotalRentfee, M_totalotherfee, M_TotalTimes, M_IsICCard, M_Memo, M_Swip) VALUES "
                                  "(:v1, :v2, :v3, :v4, :v5, :v6, :v7, 0, 0, 0, :v8, :v9, :v10, :v11, :v12, :v13, "
                                  ":v14, 0, 0, 0, 0, 0, 0, 0, :v15, :v16)"),
                   {r.card, r.name, r.memberClass, dateOrNull(r.birthDate), r.telephone, maintenance::stored(r.idCode),
                    passwordDigest(request.password), photoValue(r.photo), maintenance::stored(r.recommender),
                    dateOrNull(r.validFrom), dateOrNull(r.validTo), r.state, at, request.operatorName, r.memo,
                    yesNoText(r.mustSwipe)});
        writeMemberChangeLog(db, clock, changeOf(QStringLiteral("新发卡"), r.card, 0, 0, request.operatorName));
        writeSysLog(db, clock, request.operatorName, QStringLiteral("添加会员 ") + r.card);
        tx.commit();
        return done(membermsg::Saved);
    }
    // IC cards are refused before the "exists" check, so adding a number held by an IC card
    // reports IcCard.
    if (stored->icCard)
        return refused(membermsg::IcCard, QStringLiteral("card"));
    if (!request.modify)
        return refused(membermsg::Exists, QStringLiteral("card"));
    // Returned before any write. The caller repeats the request with confirmed set.
    if (!request.confirmed)
        return question(membermsg::ModifyQuestion);

    auditedChange(db, r.card, at, [&] {
        // Only the editable columns: the balance, points and totals stay what they are now.
        db.execute(QStringLiteral("UPDATE Member SET M_Name = :v1, MC_MemberClass = :v2, M_Borndate = :v3, M_tel = :v4, "
                                  "M_IDCode = :v5, M_PHoto = :v6, M_TJR = :v7, M_Mindate = :v8, M_MaxDate = :v9, "
                                  "M_State = :v10, M_RecordDate = :v11, M_Memo = :v12, M_Swip = :v13 "
                                  "WHERE M_id = :v14"),
                   {r.name, r.memberClass, dateOrNull(r.birthDate), r.telephone, maintenance::stored(r.idCode),
                    photoValue(r.photo), maintenance::stored(r.recommender), dateOrNull(r.validFrom),
                    dateOrNull(r.validTo), r.state, at, r.memo, yesNoText(r.mustSwipe), r.card});
        if (!request.password.isEmpty())
            db.execute(QStringLiteral("UPDATE Member SET M_Password = :v1 WHERE M_id = :v2"),
                       {passwordDigest(request.password), r.card});
    });
    // A state change is logged with the new state in the type.
    const QString type = r.state != stored->state ? QStringLiteral("修改卡状态为_") + r.state : QStringLiteral("修改卡信息");
    writeMemberChangeLog(db, clock, changeOf(type, r.card, stored->balance, stored->points, request.operatorName));
    writeSysLog(db, clock, request.operatorName, QStringLiteral("修改会员信息 ") + r.card);
    tx.commit();
    return done(membermsg::Modified);
}

AdminOutcome setCardState(Db &db, const Clock &clock, const QString &card, const QString &state,
                          const QString &operatorName)
{
    if (!cardStates().contains(state))
        return refused(QStringLiteral("请选择卡状态！"), QStringLiteral("state"));
    Transaction tx(db);
    const auto stored = memberRecord(db, card);
    if (!stored)
        return refused(membermsg::Gone, QStringLiteral("card"));
    if (stored->icCard)
        return refused(membermsg::IcCard, QStringLiteral("card"));
    if (stored->state == state)
        return refused(QStringLiteral("此卡状态已经是") + state + QStringLiteral("！"), QStringLiteral("state"));
    const QString at = dateTimeText(clock.now());
    int changed = 0;
    auditedChange(db, card, at, [&] {
        // Guarded by the state read above. If another desk changed it meanwhile, changed is not 1
        // and the refusal returns before commit.
        changed = db.execute(QStringLiteral("UPDATE Member SET M_State = :v1, M_RecordDate = :v2 WHERE M_id = :v3 "
                                            "AND M_State = :v4"),
                             {state, at, card, stored->state});
    });
    if (changed != 1)
        return refused(membermsg::Gone, QStringLiteral("card"));
    writeMemberChangeLog(db, clock, changeOf(QStringLiteral("修改卡状态为_") + state, card, stored->balance,
                                             stored->points, operatorName));
    writeSysLog(db, clock, operatorName, QStringLiteral("修改会员信息 ") + card);
    tx.commit();
    return done(membermsg::Modified);
}

AdminOutcome deleteMember(Db &db, const Clock &clock, const QString &card, const QString &operatorName, bool confirmed)
{
    // Nothing is read or written until the caller confirms.
    if (!confirmed)
        return question(membermsg::deleteQuestion(card));
    Transaction tx(db);
    const auto stored = memberRecord(db, card);
    if (!stored)
        return refused(membermsg::Gone);
    // Guarded in the statement: a recharge that lands meanwhile keeps the card.
    if (db.execute(QStringLiteral("DELETE FROM Member WHERE M_id = :v1 AND M_YE > -0.005 AND M_YE < 0.005 "
                                  "AND M_JF > -0.5 AND M_JF < 0.5"),
                   {card}) != 1)
        return refused(membermsg::HoldsMoney);
    // The lock row goes too, so a new card with the same number starts with no failures.
    db.execute(QStringLiteral("DELETE FROM MemberCardLock WHERE M_id = :v1"), {card});
    writeSysLog(db, clock, operatorName,
                QStringLiteral("删除会员,卡号:") + card + QStringLiteral(" 姓名：") + stored->name +
                    QStringLiteral(" 类别：") + stored->memberClass + QStringLiteral(" 电话：") + stored->telephone +
                    QStringLiteral(" 余额：") + moneyText(stored->balance) + QStringLiteral(" 消费额：") +
                    moneyText(stored->totalPaid) + QStringLiteral(" 积分：") + moneyText(stored->points));
    tx.commit();
    return done(QStringLiteral("会员信息已删除！"));
}

} // namespace lanvira
