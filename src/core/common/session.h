// The operator session, the venue and the current-object record: plain values that the
// program fills and passes to services (the core keeps no global copy of them).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace lanvira {

class Db;

struct OperatorSession {
    QString operatorId;   // SU_ID
    QString operatorName; // SU_Name; the operator of every log row
    QString role;         // SR_NAME
    QDateTime loginTime;
    int dialogSkin = 0;
    QString station;         // cashier station or bar counter chosen at login
    QString stockBarCounter; // bar whose stock this operator sells from
    QString currentPlace;    // module or form last entered
    QString lastException;
    bool singleStation = true;

    // Cached parameters (read once at login).
    QString zeroStockSale;
    int moneyDecimals = 2;
    QString printReceipt;
    QString receiptGoodsLines;
    QString receiptTableChangeLines;
    QString branchSync = QStringLiteral("否");
    int syncImportMinutes = 9000000;
    int syncExportMinutes = 9000000;
    QString syncServer = QStringLiteral("127.0.0.1");
    QString lampOffOnPause;
    QString cashierSellsGoods;
    QString operateOthersTables;
    QString depositTablesMayOrder;
    QHash<QString, QString> parameters; // every SysSet row of the operator
};

// Fills the cached fields from the operator's SysSet rows; the sync fallbacks hold when a
// row is missing, and a missing or non-numeric decimals value keeps 2.
void applyOperatorParameters(OperatorSession &session, const QHash<QString, QString> &parameters);

struct Venue {
    QString name;
    QString address;
    QString telephone;
};

Venue readVenue(Db &db);
void writeVenue(Db &db, const Venue &venue);

// The values to change; the others stay as stored. Values are stored trimmed.
struct VenueChange {
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<QString> telephone;
    bool isEmpty() const { return !name && !address && !telephone; }
};
// Applies the change in one transaction and returns the venue as now stored.
Venue changeVenue(Db &db, const VenueChange &change);

// The table being worked on, as the board's selection fills it.
struct CurrentObject {
    QString tableName;
    QString tableClass;
    QString playId;
    QString openedBy;
    QString startTime;
    QString chargePlan;
    QString memberCard;
    QString memberClass;
    QString memberName;
    QString memberBirthDate;
    QString memberTelephone;
    QString memberIdCode;
    double memberBalance = 0;
    double memberPoints = 0;
    QString stateText;
    double baseFee = 0;
    double goodsFee = 0;
    double servicesFee = 0;
    double rentFee = 0;
    double totalFee = 0;
    int playedMinutes = 0;
};

} // namespace lanvira
