// The goods catalogue: every sellable good is a Goods row (master data) and a Consumer row
// of class 消费类商品 (what tables, take-away and checkout sell), sharing the name. Bundles
// (套餐) are goods whose Consumer row is shared and whose members are listed in BindSaleInf.
#pragma once

#include "goods/goodsoutcome.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// The one-yuan voucher: a system good that is never deleted nor sold over the counter.
inline const QString kVoucherGoodsName = QStringLiteral("1元代金券");

// Units the goods editor offers (any text may be typed).
QStringList goodsUnits();

struct BundleMember {
    QString name;     // Bind_cm_name
    double count = 1; // Bind_count per bundle
    bool operator==(const BundleMember &o) const = default;
};

struct GoodsRecord {
    QString name;         // G_Name = CM_Name
    QString shortName;    // G_ShortName = CM_ShortName
    QString category;     // GC_Name
    QString unit;         // G_Unit = CM_Unit
    QString origin;       // G_Made
    QString supplier;     // G_Suppliers
    double purchasePrice = 0;  // G_Price
    double salePrice = 0;      // G_Sale_Price = CM_Fee
    double takeAwayPrice = 0;  // G_OutSale_price = CM_OutSalePrice
    double upperLimit = 0;     // StoreLimit1
    double lowerLimit = 0;     // StoreLimit2
    double exchangePoints = 0; // G_Cent: points for one piece, 0 = not exchangeable
    QString memo;              // G_Memo
    double commissionPercent = 0; // CM_TC_Point
    QString commissionRole;       // CM_TC_Role
    QString commissionPerson;     // CM_TC_Employee
    bool bundle = false;          // CM_ISShare
    std::vector<BundleMember> members; // BindSaleInf rows of a bundle
};

// Every good and bundle that has both rows, ordered by name (members not filled).
std::vector<GoodsRecord> goodsList(Db &db);
// One good with its commission columns and, for a bundle, its members.
std::optional<GoodsRecord> goodsRecord(Db &db, const QString &name);
// Goods categories (GoodsClass), in table order.
QStringList goodsCategories(Db &db);
// Goods that may be bundle members: goods rows whose Consumer row is not a bundle, by name.
QStringList bundleMemberChoices(Db &db, const QString &shortNamePrefix = QString());
// The picker of the stock-in: name, last purchase price and unit of every good that is not
// a bundle, filtered by abbreviation (contains).
struct GoodsPick {
    QString name;
    double purchasePrice = 0;
    QString unit;
};
std::vector<GoodsPick> goodsPicks(Db &db, const QString &shortNameContains = QString());

// "具体提成人：": operators not disabled, then the employees.
QStringList commissionPeople(Db &db);

struct GoodsSaveRequest {
    bool modify = false; // false: add; true: modify the good named record.name
    GoodsRecord record;  // members only when record.bundle
    bool confirmed = false; // the modify question was answered yes
    QString operatorName;
};

// Adds a good or bundle, or modifies one in place (owned columns of both rows; a bundle's
// members are replaced). One transaction.
GoodsOutcome saveGoods(Db &db, const Clock &clock, const GoodsSaveRequest &request);

// Deletes a good or bundle (both rows and a bundle's members). The voucher is refused.
GoodsOutcome deleteGoods(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                         bool confirmed);

// Business partners (Customer).
inline const QStringList &partnerTypes()
{
    static const QStringList types{QStringLiteral("供应商"), QStringLiteral("代理商"), QStringLiteral("其他")};
    return types;
}

struct PartnerRecord {
    QString name;         // C_Name
    QString type;         // C_Type
    QString contact;      // C_Contact
    QString address;      // C_Address
    QString phone;        // C_Phone
    QString bankAccount;  // C_BanKId
    QString registration; // C_RegNumber
    QString memo;         // C_Memo
    QString registered;   // c_regdate
};

std::vector<PartnerRecord> partners(Db &db);
GoodsOutcome addPartner(Db &db, const Clock &clock, const PartnerRecord &partner, const QString &operatorName);
GoodsOutcome deletePartner(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                           bool confirmed);

} // namespace lanvira
