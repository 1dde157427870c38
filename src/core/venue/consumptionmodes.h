// Consumption modes: for every table class, the base-fee items a table opened under the
// mode is charged.
#pragma once

#include "venue/venueoutcome.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

struct ConsumptionModeRow {
    QString mode;       // CS_Name
    QString tableClass; // TC_Name
    QString item;       // CM_Name
};

// Every mode row, ordered by mode, class and item.
std::vector<ConsumptionModeRow> consumptionModeRows(Db &db);
QStringList consumptionModeNames(Db &db);

// A class node of the mode editor's tree with its item nodes.
struct ModeClassItems {
    QString tableClass;
    QStringList items;
};
std::vector<ModeClassItems> loadConsumptionMode(Db &db, const QString &mode);

// The item list of the mode editor: every Consumer row with its price text.
struct ModeItemChoice {
    QString item;
    QString priceText; // CM_Fee + "元/" + CM_CountUnit + " 个单位"
    QString feeType;   // "计量收费" or "计时收费"
};
std::vector<ModeItemChoice> consumptionModeItemChoices(Db &db);

struct ConsumptionModeRequest {
    QString name;
    std::vector<ModeClassItems> classes; // the editor's tree
    bool confirmed = false;              // "此消费方案已经存在，您是否要覆盖？" answered yes
    QString operatorName;
};

// Saves a mode, replacing the rows of a mode of the same name. Everything is checked before
// the old rows go, so a refused save leaves the old mode as it was.
VenueOutcome saveConsumptionMode(Db &db, const Clock &clock, const ConsumptionModeRequest &request);

VenueOutcome deleteConsumptionMode(Db &db, const Clock &clock, const QString &mode, const QString &operatorName,
                                   bool confirmed);

} // namespace lanvira
