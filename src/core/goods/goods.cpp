// Goods, bundles and partners.
#include "goods/goods.h"

#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/gbk.h"
#include "common/logs.h"
#include "common/timetext.h"
#include "data/catalogue.h"
#include "data/db.h"

#include <cmath>

namespace lanvira {
namespace goods {

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

} // namespace goods

namespace {

using namespace goods;

// kGoodsExists and kBundleExists are returned both by saveGoods' duplicate check and by its
// unique-violation catch, so a plain duplicate and a simultaneous insert report the same message.
const QString kGoodsExists = QStringLiteral("此商品已经存在，请重新输入！");
const QString kBundleExists = QStringLiteral("此套餐已经存在，请重新输入！");
const QString kNoCategory = QStringLiteral("请输入所属类别！");
const QString kNoMembers = QStringLiteral("请套餐中包含的商品！");
const QString kPartnerExists = QStringLiteral("此往来客户信息已经存在，请重新输入！");

// Looks only at the Goods table and compares names exactly. Consumer rows are checked separately
// where they matter.
bool goodsExists(Db &db, const QString &name)
{
    return exists(db, QStringLiteral("SELECT 1 FROM Goods WHERE G_Name = :v1"), {name});
}

// hint is the label put into the error text; focus is the key of the input the caller should
// highlight.
struct NumberField {
    double value;
    const char *hint;
    const char *focus;
    bool mayBeNegative;
};

// The number boxes: prices and limits take "-", the percentage and the points do not.
std::optional<GoodsOutcome> checkNumbers(const GoodsRecord &r)
{
    // Array order decides which error is reported when several values are bad. Prices and stock
    // limits may be negative; only the commission percentage and the points must be zero or more.
    const NumberField fields[] = {
        {r.salePrice, "销售价格", "salePrice", true},
        {r.takeAwayPrice, "外卖价格", "takeAwayPrice", true},
        {r.upperLimit, "库存上限", "upperLimit", true},
        {r.lowerLimit, "库存下限", "lowerLimit", true},
        {r.purchasePrice, "进货价格", "purchasePrice", true},
        {r.commissionPercent, "提成比例", "commissionPercent", false},
        {r.exchangePoints, "兑换所需积分", "exchangePoints", false},
    };
    for (const NumberField &f : fields) {
        // NaN or infinity is refused in every field. For example, commissionPercent -5 is refused
        // with its hint and focus "commissionPercent", while salePrice -5 passes.
        if (!std::isfinite(f.value) || (!f.mayBeNegative && f.value < 0))
            return refused(QString::fromUtf8(f.hint) + QStringLiteral("不是有效的数字！"),
                           QString::fromUtf8(f.focus));
    }
    return std::nullopt;
}

// The bundle's members as they will be stored: each good once, in the order given.
std::optional<GoodsOutcome> checkMembers(Db &db, const GoodsRecord &r, std::vector<BundleMember> *members)
{
    // Cleared first so that a caller's leftover entries never mix into the result.
    members->clear();
    for (const BundleMember &m : r.members) {
        const QString name = m.name.trimmed();
        bool seen = false;
        // Duplicates are matched on the trimmed name and the first entry wins; later counts are
        // dropped, not added. For example, [A×2, " A"×5, B×1] is stored as [A×2, B×1].
        for (const BundleMember &k : *members)
            seen = seen || k.name == name;
        if (seen)
            continue;
        // Refuses the bundle itself as a member, and refuses any name that lacks a Goods row with
        // a Consumer row whose CM_ISShare is 0, the value recordFrom reads as "not a bundle".
        // Bundles therefore cannot nest.
        if (name == r.name ||
            !exists(db,
                    QStringLiteral("SELECT 1 FROM Goods g JOIN Consumer c ON c.CM_Name = g.G_Name "
                                   "WHERE g.G_Name = :v1 AND c.CM_ISShare = 0"),
                    {name}))
            return refused(QStringLiteral("商品 ") + name + QStringLiteral(" 不存在或本身是套餐，不能加入套餐！"),
                           QStringLiteral("members"));
        // Counts are Number values, so 0.5 is accepted, while 0, negatives and non-finite values
        // are refused.
        if (!std::isfinite(m.count) || m.count <= 0)
            return refused(QStringLiteral("商品 ") + name + QStringLiteral(" 的数量必须大于0！"),
                           QStringLiteral("members"));
        members->push_back({name, m.count});
    }
    if (members->empty())
        return refused(kNoMembers, QStringLiteral("members"));
    return std::nullopt;
}

// The order must match the Goods INSERT list in saveGoods, from G_Name to G_Memo. The update path
// drops the first value and appends the name for its WHERE, so reordering breaks both statements.
QVariantList goodsColumns(const GoodsRecord &r)
{
    return {r.name,          stored(r.shortName), r.category,     stored(r.unit),     stored(r.origin),
            stored(r.supplier), r.purchasePrice,  r.salePrice,    r.takeAwayPrice,    r.upperLimit,
            r.lowerLimit,    r.exchangePoints,    stored(r.memo)};
}

// Writes one row per member with a fixed memo text. It is called inside the caller's transaction,
// after any old rows for the bundle have been deleted.
void insertMembers(Db &db, const QString &bundle, const std::vector<BundleMember> &members)
{
    for (const BundleMember &m : members)
        db.execute(QStringLiteral("INSERT INTO BindSaleInf (cm_name, Bind_cm_name, Bind_count, memo) "
                                  "VALUES (:v1, :v2, :v3, :v4)"),
                   {bundle, m.name, m.count, QStringLiteral("无")});
}

// CM_CountUnit, CM_MinStart and CM_FeeType are fixed at 1, and the class is kGoodsFeeClass.
// Columns not listed take their schema defaults, so CM_Isdiscount, CM_IsMinusStore and
// CM_ISBaseFee start at 0.
void insertConsumer(Db &db, const GoodsRecord &r)
{
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare) "
                              "VALUES (:v1, :v2, :v3, 1, :v4, :v5, 1, 1, :v6, :v7, :v8, :v9, :v10)"),
               {kGoodsFeeClass, r.name, stored(r.unit), r.salePrice, r.takeAwayPrice, r.commissionPercent,
                stored(r.commissionPerson), stored(r.commissionRole), stored(r.shortName), yesNo(r.bundle)});
}

// Indexes 0–16 follow kRecordColumns one for one, so the two must change together. Bundle members
// are not read here.
GoodsRecord recordFrom(Query &q)
{
    GoodsRecord r;
    r.name = q.text(0);
    r.shortName = q.text(1);
    r.category = q.text(2);
    r.unit = q.text(3);
    r.origin = q.text(4);
    r.supplier = q.text(5);
    r.purchasePrice = q.number(6);
    r.salePrice = q.number(7);
    r.takeAwayPrice = q.number(8);
    r.upperLimit = q.number(9);
    r.lowerLimit = q.number(10);
    r.exchangePoints = q.number(11);
    r.memo = q.text(12);
    r.commissionPercent = q.number(13);
    r.commissionRole = q.text(14);
    r.commissionPerson = q.text(15);
    r.bundle = q.integer(16) != 0;
    return r;
}

// 13 Goods columns followed by 4 Consumer columns. Every query using this text must alias the
// tables as g and c.
const QString kRecordColumns = QStringLiteral(
    "g.G_Name, g.G_ShortName, g.GC_Name, g.G_Unit, g.G_Made, g.G_Suppliers, g.G_Price, g.G_Sale_Price, "
    "g.G_OutSale_price, g.StoreLimit1, g.StoreLimit2, g.G_Cent, g.G_Memo, c.CM_TC_Point, c.CM_TC_Role, "
    "c.CM_TC_Employee, c.CM_ISShare");

} // namespace

QStringList goodsUnits()
{
    return {QStringLiteral("盒"), QStringLiteral("瓶"), QStringLiteral("支"), QStringLiteral("盘"),
            QStringLiteral("杯"), QStringLiteral("次"), QStringLiteral("箱"), QString()};
}

// The inner JOIN leaves out a good that has no Consumer row, although goodsRecord's LEFT JOIN
// still finds it. Members stay empty in this list.
std::vector<GoodsRecord> goodsList(Db &db)
{
    std::vector<GoodsRecord> out;
    Query q = db.exec(QStringLiteral("SELECT ") + kRecordColumns +
                      QStringLiteral(" FROM Goods g JOIN Consumer c ON c.CM_Name = g.G_Name ORDER BY g.G_Name"));
    while (q.next())
        out.push_back(recordFrom(q));
    return out;
}

std::optional<GoodsRecord> goodsRecord(Db &db, const QString &name)
{
    std::optional<GoodsRecord> out;
    {
        // This Query lives in its own block, so it is gone before the member query opens and only
        // one Query is open at a time.
        Query q = db.exec(QStringLiteral("SELECT ") + kRecordColumns +
                              QStringLiteral(" FROM Goods g LEFT JOIN Consumer c ON c.CM_Name = g.G_Name "
                                             "WHERE g.G_Name = :v1"),
                          {name});
        // With no Goods row the result is an empty optional.
        if (!q.next())
            return out;
        out = recordFrom(q);
    }
    // Members come back sorted by name, which can differ from the order they were saved in.
    Query m = db.exec(QStringLiteral("SELECT Bind_cm_name, Bind_count FROM BindSaleInf WHERE cm_name = :v1 "
                                     "ORDER BY Bind_cm_name"),
                      {name});
    while (m.next())
        out->members.push_back({m.text(0), m.number(1)});
    return out;
}

QStringList goodsCategories(Db &db)
{
    QStringList out;
    // No ORDER BY, so the order is whatever the engine returns. saveGoods checks a category
    // against this list by exact match.
    Query q = db.exec(QStringLiteral("SELECT gc_name FROM GoodsClass"));
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList bundleMemberChoices(Db &db, const QString &shortNamePrefix)
{
    QStringList out;
    // Only non-bundles are offered, the same rule checkMembers enforces. The prefix filter runs in
    // C++ without case, and an empty prefix keeps every row.
    Query q = db.exec(QStringLiteral("SELECT g.G_Name, c.CM_ShortName FROM Goods g JOIN Consumer c "
                                     "ON c.CM_Name = g.G_Name WHERE c.CM_ISShare = 0 ORDER BY g.G_Name"));
    while (q.next()) {
        if (q.text(1).startsWith(shortNamePrefix, Qt::CaseInsensitive))
            out << q.text(0);
    }
    return out;
}

std::vector<GoodsPick> goodsPicks(Db &db, const QString &shortNameContains)
{
    std::vector<GoodsPick> out;
    // Unlike bundleMemberChoices, this also requires the goods fee class and matches the short
    // name anywhere, not only at its start. The price is G_Price, the purchase price.
    Query q = db.exec(QStringLiteral("SELECT c.CM_Name, g.G_Price, c.CM_Unit, c.CM_ShortName FROM Consumer c "
                                     "JOIN Goods g ON g.G_Name = c.CM_Name WHERE c.CM_ClassName = :v1 "
                                     "AND c.CM_ISShare = 0 ORDER BY c.CM_Name"),
                      {kGoodsFeeClass});
    while (q.next()) {
        if (q.text(3).contains(shortNameContains, Qt::CaseInsensitive))
            out.push_back({q.text(0), q.number(1), q.text(2)});
    }
    return out;
}

QStringList commissionPeople(Db &db)
{
    QStringList out;
    {
        // su_ty IS NULL is tested separately because NULL <> 1 is not true in SQL. Users come
        // first in SU_ID order, then employees, and a name found in both lists appears twice.
        Query q = db.exec(QStringLiteral("SELECT SU_Name FROM SysUser WHERE su_ty IS NULL OR su_ty <> 1 ORDER BY SU_ID"));
        while (q.next())
            out << q.text(0);
    }
    Query q = db.exec(QStringLiteral("SELECT Ep_name FROM Employee ORDER BY Ep_name"));
    while (q.next())
        out << q.text(0);
    return out;
}

GoodsOutcome saveGoods(Db &db, const Clock &clock, const GoodsSaveRequest &request)
{
    GoodsRecord r = request.record;
    // The trimmed name is used for every check and for storage.
    r.name = r.name.trimmed();
    const bool bundle = r.bundle;
    // The category must be an exact, untrimmed match of a GoodsClass name.
    if (r.category.trimmed().isEmpty() || !goodsCategories(db).contains(r.category))
        return refused(kNoCategory, QStringLiteral("category"));
    std::vector<BundleMember> members;
    if (bundle) {
        // A bundle with an empty member list is refused before the name is checked.
        if (r.members.empty())
            return refused(kNoMembers, QStringLiteral("members"));
    }
    if (r.name.isEmpty())
        return missing(bundle ? QStringLiteral("套餐名称") : QStringLiteral("商品名称"), QStringLiteral("name"));
    if (auto bad = checkNumbers(r))
        return *bad;
    if (bundle) {
        if (auto bad = checkMembers(db, r, &members))
            return *bad;
    }
    // An empty short name is derived from the name through shortNameOf.
    if (r.shortName.trimmed().isEmpty())
        r.shortName = shortNameOf(r.name);

    // This local shadows the exists function, which is why the call below is written as
    // goods::exists.
    const QString exists = bundle ? kBundleExists : kGoodsExists;
    try {
        if (!request.modify) {
            // A new name is refused if either table has it, so a leftover Consumer row also blocks
            // the add.
            if (goodsExists(db, r.name) ||
                goods::exists(db, QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1"), {r.name}))
                return refused(exists, QStringLiteral("name"));
            Transaction tx(db);
            db.execute(QStringLiteral("INSERT INTO Goods (G_Name, G_ShortName, GC_Name, G_Unit, G_Made, G_Suppliers, "
                                      "G_Price, G_Sale_Price, G_OutSale_price, StoreLimit1, StoreLimit2, G_Cent, "
                                      "G_Memo) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, "
                                      ":v12, :v13)"),
                       goodsColumns(r));
            insertConsumer(db, r);
            insertMembers(db, r.name, members);
            // Marks the goods setup step as finished on every successful add.
            db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {setupstep::Goods});
            writeSysLog(db, clock, request.operatorName, QStringLiteral("添加商品 ") + r.name);
            tx.commit();
            return done(bundle ? QStringLiteral("套餐信息录入成功！") : QStringLiteral("商品信息录入成功！"));
        }

        // On modify the name is the key and cannot change; it must already have a Goods row.
        if (!goodsExists(db, r.name))
            return refused((bundle ? QStringLiteral("套餐 ") : QStringLiteral("商品 ")) + r.name +
                               QStringLiteral(" 不存在！"),
                           QStringLiteral("name"));
        // The first call, with confirmed false, writes nothing and only asks.
        if (!request.confirmed)
            return question(bundle ? QStringLiteral("此套餐已经存在，是否要修改此套餐信息？")
                                   : QStringLiteral("此商品已经存在，是否要修改此商品信息？"));
        Transaction tx(db);
        // The name is moved from the front to the end so that it binds :v13, the WHERE value.
        QVariantList goodsRow = goodsColumns(r);
        goodsRow.removeFirst();
        goodsRow << r.name;
        const int changed =
            db.execute(QStringLiteral("UPDATE Goods SET G_ShortName = :v1, GC_Name = :v2, G_Unit = :v3, G_Made = :v4, "
                                      "G_Suppliers = :v5, G_Price = :v6, G_Sale_Price = :v7, G_OutSale_price = :v8, "
                                      "StoreLimit1 = :v9, StoreLimit2 = :v10, G_Cent = :v11, G_Memo = :v12 "
                                      "WHERE G_Name = :v13"),
                       goodsRow);
        // Any count other than 1 means the row vanished after the existence check. The function
        // returns before any further write and before commit.
        if (changed != 1)
            return refused(QStringLiteral("商品 ") + r.name + QStringLiteral(" 不存在！"), QStringLiteral("name"));
        // The columns this editor owns; the others (discount, minus-store, ...) keep their values.
        const int consumer = db.execute(
            QStringLiteral("UPDATE Consumer SET CM_ClassName = :v1, CM_Unit = :v2, CM_Fee = :v3, CM_OutSalePrice = :v4, "
                           "CM_MinStart = 1, CM_FeeType = 1, CM_TC_Point = :v5, CM_TC_Employee = :v6, "
                           "CM_TC_Role = :v7, CM_ShortName = :v8, CM_ISShare = :v9, "
                           "CM_CountUnit = CASE WHEN CM_CountUnit >= 1 THEN CM_CountUnit ELSE 1 END "
                           "WHERE CM_Name = :v10"),
            {kGoodsFeeClass, stored(r.unit), r.salePrice, r.takeAwayPrice, r.commissionPercent,
             stored(r.commissionPerson), stored(r.commissionRole), stored(r.shortName), yesNo(bundle), r.name});
        // A good with no Consumer row gets one, so the pair of rows is complete again.
        if (consumer == 0)
            insertConsumer(db, r);
        // Members are replaced wholesale. For a plain good members is empty, so this step only
        // removes old rows.
        db.execute(QStringLiteral("DELETE FROM BindSaleInf WHERE cm_name = :v1"), {r.name});
        insertMembers(db, r.name, members);
        writeSysLog(db, clock, request.operatorName, QStringLiteral("修改商品信息：") + r.name);
        tx.commit();
        return done(QStringLiteral("商品信息修改成功！"));
    } catch (const DbError &e) {
        // Two desks adding the same name at once: the unique index turns the second away.
        if (e.isUniqueViolation())
            return refused(exists, QStringLiteral("name"));
        throw;
    }
}

GoodsOutcome deleteGoods(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                         bool confirmed)
{
    // kVoucherGoodsName can never be deleted.
    if (name == kVoucherGoodsName)
        return refused(QStringLiteral("此商品为系统默认商品，不能删除！"));
    // Passes if either the Goods row or a goods-class Consumer row exists, so an orphaned half can
    // still be removed. Only the Consumer row of the goods class is deleted.
    if (!goodsExists(db, name) && !exists(db, QStringLiteral("SELECT 1 FROM Consumer WHERE CM_Name = :v1 AND "
                                                            "CM_ClassName = :v2"),
                                          {name, kGoodsFeeClass}))
        return refused(QStringLiteral("商品 ") + name + QStringLiteral(" 不存在！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + name + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM Consumer WHERE CM_Name = :v1 AND CM_ClassName = :v2"),
               {name, kGoodsFeeClass});
    db.execute(QStringLiteral("DELETE FROM Goods WHERE G_Name = :v1"), {name});
    // A bundle's members go with it; other bundles that list this good keep their row.
    db.execute(QStringLiteral("DELETE FROM BindSaleInf WHERE cm_name = :v1"), {name});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除商品 ") + name);
    tx.commit();
    // Success carries an empty message.
    return done(QString());
}

std::vector<PartnerRecord> partners(Db &db)
{
    std::vector<PartnerRecord> out;
    Query q = db.exec(QStringLiteral("SELECT C_Name, C_Type, C_Contact, C_Address, C_Phone, C_BanKId, C_RegNumber, "
                                     "C_Memo, c_regdate FROM Customer ORDER BY C_Name"));
    // The aggregate order must match PartnerRecord's fields; c_regdate comes back as its stored
    // text.
    while (q.next())
        out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7),
                       q.text(8)});
    return out;
}

// Checks run in order: name, contact, type, then duplicate. The name and contact are stored
// trimmed, and the registration date is taken from the clock.
GoodsOutcome addPartner(Db &db, const Clock &clock, const PartnerRecord &p, const QString &operatorName)
{
    const QString name = p.name.trimmed();
    if (name.isEmpty())
        return missing(QStringLiteral("客户名称"), QStringLiteral("name"));
    if (p.contact.trimmed().isEmpty())
        return missing(QStringLiteral("联系人"), QStringLiteral("contact"));
    if (!partnerTypes().contains(p.type))
        return refused(QStringLiteral("请选择客户类型！"), QStringLiteral("type"));
    if (exists(db, QStringLiteral("SELECT 1 FROM Customer WHERE C_Name = :v1"), {name}))
        return refused(kPartnerExists, QStringLiteral("name"));
    try {
        Transaction tx(db);
        db.execute(QStringLiteral("INSERT INTO Customer (C_Name, C_Type, C_Contact, C_Address, C_Phone, C_BanKId, "
                                  "C_RegNumber, C_Memo, c_regdate) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, "
                                  ":v9)"),
                   {name, p.type, p.contact.trimmed(), stored(p.address), stored(p.phone), stored(p.bankAccount),
                    stored(p.registration), stored(p.memo), dateTimeText(clock.now())});
        writeSysLog(db, clock, operatorName, QStringLiteral("添加往来客户 ") + name);
        tx.commit();
    } catch (const DbError &e) {
        // The unique index on C_Name catches a second desk adding the same name after the check
        // above.
        if (e.isUniqueViolation())
            return refused(kPartnerExists, QStringLiteral("name"));
        throw;
    }
    return done(QStringLiteral("往来客户信息录入成功！"));
}

GoodsOutcome deletePartner(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                           bool confirmed)
{
    // The name is matched exactly, untrimmed; the first call with confirmed false only asks.
    if (!exists(db, QStringLiteral("SELECT 1 FROM Customer WHERE C_Name = :v1"), {name}))
        return refused(QStringLiteral("往来客户 ") + name + QStringLiteral(" 不存在！"));
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + name + QStringLiteral("的信息？"));
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM Customer WHERE C_Name = :v1"), {name});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除往来客户 ") + name);
    tx.commit();
    return done(QString());
}

} // namespace lanvira
