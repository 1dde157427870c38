// Operator session filling and venue storage.
#include "common/session.h"

#include "data/db.h"
#include "data/parameters.h"

namespace lanvira {

// Keeps the full parameter map and copies selected entries into typed fields. A missing text
// parameter becomes an empty string unless a fallback is given.
void applyOperatorParameters(OperatorSession &s, const QHash<QString, QString> &p)
{
    s.parameters = p;
    auto text = [&](const QString &name, const QString &fallback = QString()) { return p.value(name, fallback); };
    // A number that is missing, blank or not an integer takes the fallback: " 3 " gives 3, and
    // "2.5" gives the fallback.
    auto number = [&](const QString &name, int fallback) {
        bool ok = false;
        const int v = p.value(name).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    s.zeroStockSale = text(param::ZeroStockSale);
    s.moneyDecimals = number(param::MoneyDecimals, 2);
    s.printReceipt = text(param::PrintReceipt);
    s.receiptGoodsLines = text(param::ReceiptGoodsLines);
    s.receiptTableChangeLines = text(param::ReceiptTableChangeLines);
    s.branchSync = text(param::BranchSync, QStringLiteral("否"));
    s.syncImportMinutes = number(param::SyncImportMinutes, 9000000);
    s.syncExportMinutes = number(param::SyncExportMinutes, 9000000);
    s.syncServer = text(param::SyncServer, QStringLiteral("127.0.0.1"));
    s.lampOffOnPause = text(param::LampOffOnPause);
    s.cashierSellsGoods = text(param::CashierSellsGoods);
    s.operateOthersTables = text(param::OperateOthersTables);
    s.depositTablesMayOrder = text(param::DepositTablesMayOrder);
}

Venue readVenue(Db &db)
{
    Venue v;
    // Only the first row is read; with no row the venue stays empty.
    Query q = db.exec(QStringLiteral("SELECT VI_Name, VI_Address, VI_Tel FROM VenueInf"));
    if (q.next()) {
        v.name = q.text(0);
        v.address = q.text(1);
        v.telephone = q.text(2);
    }
    return v;
}

void writeVenue(Db &db, const Venue &v)
{
    // Every row is deleted before the single insert, so VenueInf holds exactly one row after the
    // commit.
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM VenueInf"));
    db.execute(QStringLiteral("INSERT INTO VenueInf (VI_Name, VI_Address, VI_Tel) VALUES (:v1, :v2, :v3)"),
               {v.name, v.address, v.telephone});
    tx.commit();
}

Venue changeVenue(Db &db, const VenueChange &change)
{
    // Reading, merging and writing run inside one transaction, so fields absent from the change
    // keep their stored values.
    Transaction tx(db);
    Venue v = readVenue(db);
    if (change.name)
        v.name = change.name->trimmed();
    if (change.address)
        v.address = change.address->trimmed();
    if (change.telephone)
        v.telephone = change.telephone->trimmed();
    writeVenue(db, v);
    tx.commit();
    return v;
}

} // namespace lanvira
