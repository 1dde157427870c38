// Member classes.
#include "members/memberclasses.h"

#include "billing/feeclasses.h"
#include "common/logs.h"
#include "common/permissions.h"
#include "data/catalogue.h"
#include "data/db.h"
#include "members/cardcheck.h"
#include "members/membertext.h"

#include <cmath>

namespace lanvira {

namespace memberclassmsg {
// Builds the confirmation text around the name the class was loaded under, so a rename asks about
// the old name rather than the new one.
QString modifyQuestion(const QString &oldName)
{
    return QStringLiteral("是否真的要修改") + oldName + QStringLiteral("的信息？");
}
QString deleteQuestion(const QString &name)
{
    return QStringLiteral("您是否要删除") + name + QStringLiteral("的基本信息？");
}
} // namespace memberclassmsg

using maintenance::done;
using maintenance::missing;
using maintenance::question;
using maintenance::refused;

namespace {

// Shared by memberClasses and memberClass so that fromRow can read every column by position; the
// order here must match the indexes 0 to 9 in fromRow.
const QString kColumns = QStringLiteral("MC_MemberClass, MC_CardConsumer, MC_BasePoint, MC_ChangeUnit, MC_ChangePoint, "
                                        "MC_InputUnit, MC_InpuntSendPoint, MC_Memo, MC_Swip, MC_AutoChange");

// Maps a row by position: MC_Memo carries the zero-balance flag and MC_Swip the swipe flag, both
// read through memberFlagYes, while the discounts stay empty for the caller to fill.
MemberClassRecord fromRow(const Query &q)
{
    MemberClassRecord r;
    r.name = q.text(0);
    r.cardPayable = permissionItems(q.text(1));
    r.upgradePoints = q.number(2);
    r.changeUnit = q.number(3);
    r.changePoints = q.number(4);
    r.rechargeUnit = q.number(5);
    r.rechargePoints = q.number(6);
    r.zeroBalancePays = memberFlagYes(q.value(7));
    r.mustSwipe = memberFlagYes(q.value(8));
    r.autoChangeMinutes = q.number(9);
    return r;
}

// The text form written to MC_Memo, MC_Swip and M_Swip, which fromRow later reads back through
// memberFlagYes.
QString yesNoText(bool yes)
{
    return yes ? QStringLiteral("是") : QStringLiteral("否");
}

bool classExists(Db &db, const QString &name)
{
    return maintenance::exists(db, QStringLiteral("SELECT 1 FROM MemberClass WHERE MC_MemberClass = :v1"), {name});
}

// Inserts one ConsumerDiscount row per entry under the record's current name; on modify the old
// rows are deleted first, so the submitted list replaces the stored one.
void insertDiscounts(Db &db, const MemberClassRecord &r)
{
    for (const CardDiscount &d : r.discounts)
        db.execute(QStringLiteral("INSERT INTO ConsumerDiscount (Mc_Name, ConsumerClass, Card_ZeroDiscount, "
                                  "Card_Discount) VALUES (:v1, :v2, :v3, :v4)"),
                   {r.name, d.consumptionClass, d.zeroBalance, d.withBalance});
}

} // namespace

// Ordered by class name; the discounts are not loaded here, only in memberClass.
std::vector<MemberClassRecord> memberClasses(Db &db)
{
    std::vector<MemberClassRecord> out;
    Query q = db.exec(QStringLiteral("SELECT %1 FROM MemberClass ORDER BY MC_MemberClass").arg(kColumns));
    while (q.next())
        out.push_back(fromRow(q));
    return out;
}

// Loads the full records and keeps only their names, in the same name order.
QStringList memberClassNames(Db &db)
{
    QStringList out;
    for (const MemberClassRecord &r : memberClasses(db))
        out << r.name;
    return out;
}

// Returns nullopt when no class has this exact name; otherwise adds its discount rows ordered by
// consumption class.
std::optional<MemberClassRecord> memberClass(Db &db, const QString &name)
{
    Query q = db.exec(QStringLiteral("SELECT %1 FROM MemberClass WHERE MC_MemberClass = :v1").arg(kColumns), {name});
    if (!q.next())
        return std::nullopt;
    MemberClassRecord r = fromRow(q);
    Query d = db.exec(QStringLiteral("SELECT ConsumerClass, Card_ZeroDiscount, Card_Discount FROM ConsumerDiscount "
                                     "WHERE Mc_Name = :v1 ORDER BY ConsumerClass"),
                      {name});
    while (d.next())
        r.discounts.push_back({d.text(0), d.number(1), d.number(2)});
    return r;
}

// Only level-1 consumption classes, ordered by CM_showindex and then by name, so the discount grid
// rows follow the shown order.
QStringList cardPayableChoices(Db &db)
{
    QStringList out;
    Query q = db.exec(
        QStringLiteral("SELECT cm_ClassName FROM ConsumerClass WHERE CM_Level = 1 ORDER BY CM_showindex, cm_ClassName"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Checks run in a fixed order (name, length, forbidden characters, numbers, discounts, payable
// list), all before the modify question, so the question is only asked about input that would be
// accepted; a non-empty loadedName selects modify.
AdminOutcome saveMemberClass(Db &db, const Clock &clock, const MemberClassSaveRequest &request)
{
    MemberClassRecord r = request.record;
    // The trimmed name is the one checked, compared and written everywhere below.
    r.name = r.name.trimmed();
    const bool modify = !request.loadedName.isEmpty();
    if (r.name.isEmpty())
        return missing(QStringLiteral("会员类别"), QStringLiteral("name"));
    // QString size counts UTF-16 units, so the limit of 50 is in those units.
    if (r.name.size() > 50)
        return refused(QStringLiteral("会员类别不能超过50个字符！"), QStringLiteral("name"));
    if (const QString bad = memberTextRefusal(r.name); !bad.isEmpty())
        return refused(bad, QStringLiteral("name"));
    // Each number must be finite and within 0 to 1e9; NaN fails isfinite, and for example -0.5 or
    // 2e9 is refused.
    for (const double v : {r.upgradePoints, r.changeUnit, r.changePoints, r.rechargeUnit, r.rechargePoints,
                           r.autoChangeMinutes})
        if (!std::isfinite(v) || v < 0 || v > 1e9)
            return refused(QStringLiteral("请输入0或正数！"), QStringLiteral("numbers"));
    // Both rates must lie between 0 and 1 inclusive, where 1 means no discount: 0.85 passes, 1.2
    // or -0.1 is refused.
    for (const CardDiscount &d : r.discounts)
        if (!std::isfinite(d.zeroBalance) || !std::isfinite(d.withBalance) || d.zeroBalance < 0 ||
            d.withBalance < 0 || d.zeroBalance > 1 || d.withBalance > 1)
            return refused(QStringLiteral("折扣必须在0到1之间！"), QStringLiteral("discounts"));
    // The class lists are matched item by item: keep the items, once each, without blanks.
    QStringList payable;
    // Items are trimmed, blanks are dropped and repeats are kept once: {"A ", "A", ""} becomes
    // {"A"}; an empty result is refused below.
    for (const QString &c : r.cardPayable)
        if (!c.trimmed().isEmpty() && !payable.contains(c.trimmed()))
            payable << c.trimmed();
    if (payable.isEmpty())
        return refused(memberclassmsg::NoPayable, QStringLiteral("payable"));
    // The joined text is written both to MC_CardConsumer and to mc_consumers (placeholders :v2 and
    // :v6).
    const QString payableText = joinPermissionItems(payable);
    // "无" and "非会员" stand for guests without a card in the tariff.
    const bool reserved = r.name == kNoMemberClass || r.name == kNonMemberFeeMode;
    // Asking the question returns before the transaction is opened, so nothing is written until
    // the caller resubmits with confirmed set; adding a class needs no confirmation.
    if (modify && !request.confirmed)
        return question(memberclassmsg::modifyQuestion(request.loadedName));

    // The existence check runs inside the transaction, so the check and the writes belong to the
    // same transaction; the returns before commit leave it uncommitted.
    Transaction tx(db);
    // Reserved names are always refused; on modify, keeping the loaded name skips the lookup,
    // while renaming onto another existing class is refused.
    if (reserved || ((!modify || r.name != request.loadedName) && classExists(db, r.name)))
        return refused(memberclassmsg::Exists, QStringLiteral("name"));
    // The order matches :v1 to :v11 of both the INSERT and the UPDATE below; on modify, the old
    // name is appended as :v12.
    const QVariantList values{r.name,
                              payableText,
                              r.upgradePoints,
                              r.changeUnit,
                              r.changePoints,
                              payableText,
                              r.rechargeUnit,
                              r.rechargePoints,
                              yesNoText(r.zeroBalancePays),
                              yesNoText(r.mustSwipe),
                              r.autoChangeMinutes};
    if (!modify) {
        db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass, MC_CardConsumer, MC_BasePoint, "
                                  "MC_ChangeUnit, MC_ChangePoint, mc_consumers, MC_InputUnit, MC_InpuntSendPoint, "
                                  "MC_Memo, MC_Swip, MC_AutoChange) VALUES "
                                  "(:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11)"),
                   values);
        // Gives any card whose class already carries this name the class's swipe flag.
        db.execute(QStringLiteral("UPDATE Member SET M_Swip = :v1 WHERE MC_MemberClass = :v2"),
                   {yesNoText(r.mustSwipe), r.name});
        insertDiscounts(db, r);
        // Marks the member-class setup step as done.
        db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {setupstep::MemberClasses});
        // The plan rows of the first other class, and the guests' fee-mode rows.
        const QVariant model = db.scalar(
            QStringLiteral("SELECT MC_MemberClass FROM MemberClass WHERE MC_MemberClass <> :v1 ORDER BY MC_MemberClass"),
            {r.name});
        // The model is the first other class by name; for classes A and C, adding B copies A's
        // plan rows. When no other class exists, no plan rows are copied.
        if (model.isValid())
            db.execute(QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_ISClass, "
                                      "DS_IsDisCount, DS_StartTime, DS_EndTime, DS_W1_DisCountValue, "
                                      "DS_W2_DisCountValue, DS_W3_DisCountValue, DS_W4_DisCountValue, "
                                      "DS_W5_DisCountValue, DS_W6_DisCountValue, DS_W7_DisCountValue, "
                                      "DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault) "
                                      "SELECT DS_Name, TC_Name, CM_Name, :v1, DS_ISClass, DS_IsDisCount, DS_StartTime, "
                                      "DS_EndTime, DS_W1_DisCountValue, DS_W2_DisCountValue, DS_W3_DisCountValue, "
                                      "DS_W4_DisCountValue, DS_W5_DisCountValue, DS_W6_DisCountValue, "
                                      "DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault "
                                      "FROM DisCountStyle WHERE MC_MemberClass = :v2"),
                       {r.name, model});
        // The new class starts with a copy of the fee-mode rows stored under kNonMemberFeeMode; if
        // there are none, it starts with no fee-mode rows.
        db.execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name, MinPay, "
                                  "AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit) "
                                  "SELECT CM_ClassName, CM_Name, :v1, MinPay, AutoChangeMinutes, BCFee, MaxMinutes, "
                                  "CFM_Type, Fee_unit FROM ConsumerFeeModeSet WHERE MC_Name = :v2"),
                   {r.name, kNonMemberFeeMode});
        writeSysLog(db, clock, request.operatorName, QStringLiteral("添加会员类别 ") + r.name);
        tx.commit();
        return done(memberclassmsg::Saved);
    }

    const QString old = request.loadedName;
    QVariantList update = values;
    update << old;
    // Exactly one row must change; 0 means the class was deleted after it was loaded, and the
    // transaction is left uncommitted.
    if (db.execute(QStringLiteral("UPDATE MemberClass SET MC_MemberClass = :v1, MC_CardConsumer = :v2, "
                                  "MC_BasePoint = :v3, MC_ChangeUnit = :v4, MC_ChangePoint = :v5, mc_consumers = :v6, "
                                  "MC_InputUnit = :v7, MC_InpuntSendPoint = :v8, MC_Memo = :v9, MC_Swip = :v10, "
                                  "MC_AutoChange = :v11 WHERE MC_MemberClass = :v12"),
                   update) != 1)
        return refused(QStringLiteral("对不起，此会员卡类别已被删除！"), QStringLiteral("name"));
    // Cards follow the rename and take the class's current swipe flag in the same statement.
    db.execute(QStringLiteral("UPDATE Member SET MC_MemberClass = :v1, M_Swip = :v2 WHERE MC_MemberClass = :v3"),
               {r.name, yesNoText(r.mustSwipe), old});
    // The old discount rows are removed here and re-inserted under the new name at the
    // insertDiscounts call below.
    db.execute(QStringLiteral("DELETE FROM ConsumerDiscount WHERE Mc_Name = :v1"), {old});
    // Fee modes and plan rows are keyed by the class name, so they are renamed along with it.
    db.execute(QStringLiteral("UPDATE ConsumerFeeModeSet SET MC_Name = :v1 WHERE MC_Name = :v2"), {r.name, old});
    db.execute(QStringLiteral("UPDATE DisCountStyle SET MC_MemberClass = :v1 WHERE MC_MemberClass = :v2"), {r.name, old});
    // Bills still open with a card of the class are priced with its new name.
    db.execute(QStringLiteral("UPDATE PlayRecord SET M_Class = :v1 WHERE M_Class = :v2 AND P_State = 0"), {r.name, old});
    insertDiscounts(db, r);
    // The log names the class as it was loaded, not its new name.
    writeSysLog(db, clock, request.operatorName, QStringLiteral("修改会员类别 ") + old);
    tx.commit();
    return done(memberclassmsg::Modified);
}

// The question comes first; once confirmed, deletion is refused while any card still belongs to
// the class, and the fee-mode, plan and discount rows are removed only after the class row itself
// is gone.
AdminOutcome deleteMemberClass(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                               bool confirmed)
{
    if (!confirmed)
        return question(memberclassmsg::deleteQuestion(name));
    Transaction tx(db);
    if (maintenance::exists(db, QStringLiteral("SELECT 1 FROM Member WHERE MC_MemberClass = :v1"), {name}))
        return refused(memberclassmsg::InUse);
    // A count other than 1 means the class no longer exists, so nothing else is touched.
    if (db.execute(QStringLiteral("DELETE FROM MemberClass WHERE MC_MemberClass = :v1"), {name}) != 1)
        return refused(QStringLiteral("对不起，此会员卡类别已被删除！"));
    db.execute(QStringLiteral("DELETE FROM ConsumerFeeModeSet WHERE MC_Name = :v1"), {name});
    db.execute(QStringLiteral("DELETE FROM DisCountStyle WHERE MC_MemberClass = :v1"), {name});
    db.execute(QStringLiteral("DELETE FROM ConsumerDiscount WHERE Mc_Name = :v1"), {name});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除会员类别 ") + name);
    tx.commit();
    return done(QStringLiteral("会员卡类别已删除！"));
}

} // namespace lanvira
