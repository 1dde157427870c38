// Table classes and the skeleton tariff of a new class.
#include "venue/tableclasses.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "data/catalogue.h"
#include "venue/tariffrevision.h"
#include "venue/venuecommon.h"

#include <QSet>

namespace lanvira {
namespace {

using namespace venue;

// This label is passed to missing() when the trimmed class name is empty.
const QString kClassHint = QStringLiteral("桌台类别");
const QString kClassExists = QStringLiteral("此桌台类别已经存在,请重新输入！");
// TableClassConsumerInf.CM_Name: the class rows name no item.
const QString kNoItem = QStringLiteral("无");

// The skeleton items: one price of 60, for one time or for 60 minutes.
constexpr double kSkeletonPrice = 60;
// The timed skeleton item uses this value as both its CM_CountUnit and its Fee_unit.
constexpr int kSkeletonTimedUnit = 60;

// Matches TC_Name exactly. Callers pass names they have already trimmed.
bool classExists(Db &db, const QString &name)
{
    return exists(db, QStringLiteral("SELECT 1 FROM TableClass WHERE TC_Name = :v1"), {name});
}

// Writes one TableClassConsumerInf row per distinct, non-empty class name, each with CM_Name "无",
// TC_IsBaseFee 0 and TC_IsUsed 1. The set drops repeats, so {"A", "", "A", "B"} inserts only A and
// B.
void insertConsumptionClasses(Db &db, const QString &tableClass, const QStringList &classes)
{
    QSet<QString> seen;
    for (const QString &c : classes) {
        if (c.isEmpty() || seen.contains(c))
            continue;
        seen.insert(c);
        db.execute(QStringLiteral("INSERT INTO TableClassConsumerInf (TC_Name, CM_Name, CM_ClassName, TC_IsBaseFee, "
                                  "TC_IsUsed) VALUES (:v1, :v2, :v3, 0, 1)"),
                   {tableClass, kNoItem, c});
    }
}

struct SkeletonItem {
    QString name;
    int feeType;     // 1 counted, 2 timed
    double countUnit;
    int feeUnit;
};

// If a Consumer row of this name exists in any class, it returns false and writes nothing.
// Otherwise it inserts the item into the base-fee class at kSkeletonPrice, with unit "次", short
// name "TF", the discount flag on and the base-fee flag on, and returns true.
bool insertItemIfAbsent(Db &db, const SkeletonItem &item)
{
    if (exists(db, QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1"), {item.name}))
        return false;
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_Isdiscount, CM_IsMinusStore, CM_ISShare, CM_ISBaseFee, CM_ShortName, Fee_unit) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
                              ":v15, :v16, :v17)"),
               {kBaseFeeClass, item.name, QStringLiteral("次"), item.countUnit, kSkeletonPrice, 1, 0, item.feeType, 0,
                QStringLiteral("无"), QStringLiteral("无"), true, false, false, true, QStringLiteral("TF"),
                item.feeUnit});
    return true;
}

// Checks the whole (mode, class, item) triple first, so calling it again for the same triple adds
// no duplicate ConsumerStyle row.
void insertModeRowIfAbsent(Db &db, const QString &mode, const QString &tableClass, const QString &item)
{
    if (exists(db,
               QStringLiteral("SELECT 1 FROM ConsumerStyle WHERE CS_Name = :v1 AND TC_Name = :v2 AND CM_Name = :v3"),
               {mode, tableClass, item}))
        return;
    db.execute(QStringLiteral("INSERT INTO ConsumerStyle (CS_Name, TC_Name, CM_Name) VALUES (:v1, :v2, :v3)"),
               {mode, tableClass, item});
}

} // namespace

QStringList tableClassIconNames()
{
    return {QStringLiteral("茶室"),   QStringLiteral("台球"),   QStringLiteral("保龄球"),
            QStringLiteral("麻将"),   QStringLiteral("乒乓球"), QStringLiteral("网球")};
}

// ensureTableClass uses these derived names to find a class's skeleton items. A class "台球" gets
// "台球包场费" and "台球台费".
QString packageFeeItemName(const QString &tableClass)
{
    return tableClass + QStringLiteral("包场费");
}

QString tableFeeItemName(const QString &tableClass)
{
    return tableClass + QStringLiteral("台费");
}

// Reads the classes first, then attaches their consumption classes by name. Rows whose
// TC_IsBaseFee is anything other than 1, including NULL, are listed. A row naming a class absent
// from TableClass matches nothing and is dropped.
std::vector<TableClassRow> tableClasses(Db &db)
{
    std::vector<TableClassRow> out;
    Query q = db.exec(QStringLiteral("SELECT TC_Name, TC_ImageName, TC_Memo, TC_ChangeMinutes, TC_MinMinutes, "
                                     "TC_MaxMinutes FROM TableClass ORDER BY TC_Name"));
    while (q.next()) {
        TableClassRow r;
        r.name = q.text(0);
        // TC_ImageName is text. Anything that does not parse as an integer yields icon 0.
        r.icon = q.text(1).toInt();
        r.memo = q.text(2);
        r.changeMinutes = q.integer(3);
        r.minMinutes = q.integer(4);
        r.maxMinutes = q.integer(5);
        out.push_back(r);
    }
    Query c = db.exec(QStringLiteral("SELECT TC_Name, CM_ClassName FROM TableClassConsumerInf "
                                     "WHERE TC_IsBaseFee <> 1 OR TC_IsBaseFee IS NULL ORDER BY TC_Name, CM_ClassName"));
    while (c.next()) {
        for (TableClassRow &r : out) {
            if (r.name == c.text(0))
                r.consumptionClasses << c.text(1);
        }
    }
    return out;
}

QStringList tableClassNames(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT TC_Name FROM TableClass ORDER BY TC_Name"));
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList tickableConsumptionClasses(Db &db)
{
    QStringList out;
    // Only rows with cm_isbasefee exactly 0 qualify, so a NULL flag excludes the class.
    Query q = db.exec(QStringLiteral("SELECT cm_ClassName FROM ConsumerClass WHERE cm_isbasefee = 0 "
                                     "ORDER BY CM_showindex, cm_ClassName"));
    while (q.next())
        out << q.text(0);
    return out;
}

VenueOutcome saveTableClass(Db &db, const Clock &clock, const TableClassRequest &r)
{
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return missing(kClassHint, QStringLiteral("name"));
    // Entries are trimmed and blank ones are dropped. Repeated names survive here and are removed
    // later by insertConsumptionClasses.
    QStringList ticked;
    for (const QString &c : r.consumptionClasses) {
        if (!c.trimmed().isEmpty())
            ticked << c.trimmed();
    }
    if (ticked.isEmpty())
        return refused(QStringLiteral("对不起，您未选择此类桌台可消费的项目类别！"), QStringLiteral("classes"));

    // This is a modify only if the loaded class still exists. If another desk deleted it in the
    // meantime, the save proceeds as an add of `name`.
    const bool modifying = !r.loadedName.isEmpty() && classExists(db, r.loadedName);
    const bool renaming = modifying && name != r.loadedName;
    // Taking an existing name is refused when adding, or when renaming onto another class. Saving
    // a class under its own name falls through to the confirmation below.
    if (classExists(db, name) && (!modifying || renaming))
        return refused(kClassExists, QStringLiteral("name"));
    // Only an in-place overwrite asks for confirmation. A rename saves directly once the name
    // check passes.
    if (modifying && !renaming && !r.confirmed)
        return question(QStringLiteral("此桌台类别已经存在,您是否要覆盖？"));

    Transaction tx(db);
    // The icon index is stored as text in TC_ImageName. Empty memo input goes through stored().
    const QVariantList row{name, QString::number(r.icon), stored(r.memo)};
    if (modifying) {
        // Modifying resets TC_ChangeMinutes, TC_MinMinutes and TC_MaxMinutes to 0, as an insert
        // does.
        db.execute(QStringLiteral("UPDATE TableClass SET TC_Name = :v1, TC_ImageName = :v2, TC_Memo = :v3, "
                                  "TC_ChangeMinutes = 0, TC_MinMinutes = 0, TC_MaxMinutes = 0 WHERE TC_Name = :v4"),
                   row + QVariantList{r.loadedName});
        // The old consumption-class rows are deleted here, and the ticked list is reinserted under
        // the new name at the insertConsumptionClasses call below.
        db.execute(QStringLiteral("DELETE FROM TableClassConsumerInf WHERE TC_Name = :v1"), {r.loadedName});
        // Only a rename rewrites the class name in modes, discount rules, tables and open play
        // records, and raises the tariff revision. A change of icon, memo or classes alone leaves
        // the revision as it was.
        if (renaming) {
            const QVariantList rename{name, r.loadedName};
            db.execute(QStringLiteral("UPDATE ConsumerStyle SET TC_Name = :v1 WHERE TC_Name = :v2"), rename);
            db.execute(QStringLiteral("UPDATE DisCountStyle SET TC_Name = :v1 WHERE TC_Name = :v2"), rename);
            db.execute(QStringLiteral("UPDATE TableInf SET TC_Name = :v1 WHERE TC_Name = :v2"), rename);
            // A bill still open under the old name must keep finding its charge rules.
            db.execute(QStringLiteral("UPDATE PlayRecord SET P_TCName = :v1 WHERE P_TCName = :v2 AND P_State = 0"),
                       rename);
            raiseTariffRevision(db);
        }
    } else {
        db.execute(QStringLiteral("INSERT INTO TableClass (TC_Name, TC_ImageName, TC_Memo, TC_ChangeMinutes, "
                                  "TC_MinMinutes, TC_MaxMinutes) VALUES (:v1, :v2, :v3, 0, 0, 0)"),
                   row);
    }
    insertConsumptionClasses(db, name, ticked);
    markSetupStepDone(db, setupstep::TableClasses);
    writeSysLog(db, clock, r.operatorName,
                modifying ? QStringLiteral("修改桌台类别 ") + r.loadedName : QStringLiteral("添加桌台类别 ") + name);
    tx.commit();
    return done(modifying ? QStringLiteral("桌台类别信息修改成功！")
                          : QStringLiteral("桌台类别信息添加成功！"));
}

VenueOutcome deleteTableClass(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                              bool confirmed)
{
    // The table check runs before the confirmation question, so a class still in use is refused
    // without asking.
    if (exists(db, QStringLiteral("SELECT 1 FROM TableInf WHERE TC_Name = :v1"), {name}))
        return refused(QStringLiteral("目前已经设置了 ") + name + QStringLiteral(" 类的桌台，因此不能删除此桌台类别！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除桌台类别：") + name + QStringLiteral("？"));
    Transaction tx(db);
    // Only the TableClass row and its TableClassConsumerInf rows are removed here.
    db.execute(QStringLiteral("DELETE FROM TableClass WHERE TC_Name = :v1"), {name});
    db.execute(QStringLiteral("DELETE FROM TableClassConsumerInf WHERE TC_Name = :v1"), {name});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除桌台类别 ") + name);
    tx.commit();
    return done(QString());
}

// If the class exists, it returns false with no writes. Otherwise it inserts the class with memo
// "无" and zeroed minute columns.
bool ensureTableClass(Db &db, const QString &name, int icon)
{
    if (classExists(db, name))
        return false;
    db.execute(QStringLiteral("INSERT INTO TableClass (TC_Name, TC_ImageName, TC_Memo, TC_ChangeMinutes, "
                              "TC_MinMinutes, TC_MaxMinutes) VALUES (:v1, :v2, :v3, 0, 0, 0)"),
               {name, QString::number(icon), QStringLiteral("无")});
    // The three default consumption classes are the goods, services and rentals fee classes.
    insertConsumptionClasses(db, name, {kGoodsFeeClass, kServicesFeeClass, kRentalsFeeClass});
    const QString tableFee = tableFeeItemName(name);
    // The skeleton depends only on the "台费" item. If that item already exists, neither item and
    // neither mode row is added, and the revision is not raised.
    if (!exists(db, QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1"), {tableFee})) {
        const QString packageFee = packageFeeItemName(name);
        // Counted, with count unit 1 and fee unit 1, this comes to 60 per time. If the "包场费" item
        // already exists, it is kept as it is.
        insertItemIfAbsent(db, {packageFee, 1, 1, 1});
        // Priced per 60 minutes: 60 per 60-minute unit is 60 an hour, not 60 a minute.
        insertItemIfAbsent(db, {tableFee, 2, kSkeletonTimedUnit, kSkeletonTimedUnit});
        // These rows tie the new class to each item, in the package mode and in the timed mode.
        insertModeRowIfAbsent(db, kPackageMode, name, packageFee);
        insertModeRowIfAbsent(db, kTimedMode, name, tableFee);
        raiseTariffRevision(db);
    }
    return true;
}

} // namespace lanvira
