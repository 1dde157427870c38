// What a running table has consumed, as the consumption panel shows it: the goods offered on
// each class tab, the detail list with each line's fee and commission, the merged list and
// the overview; and the commission persons of lines. Showing never writes: line fees and
// commission amounts are stored by the pricing paths (board refresh, checkout).
#pragma once

#include "billing/tariff.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// The consumption classes a table class offers at the table, in their order, without the
// base class (table time is never ordered from the goods list).
QStringList orderTabs(Db &db, const QString &tableClass);

// A row of the goods list.
struct OrderGoods {
    QString name;           // CM_Name
    QString unit;           // CM_UNit
    double countUnit = 1;   // CM_CountUnit
    double price = 0;       // CM_fee
    double takeAwayPrice = 0;
    int feeType = 1;        // 1 counted (计量), else timed (计时)
    QString role;           // CM_TC_Role
    QString person;         // CM_TC_EMployee
    bool bundle = false;    // CM_isshare
    QString shortName;
    QString feeTypeText() const;
    QString bundleText() const { return bundle ? QStringLiteral("True") : QStringLiteral("False"); }
};

// Every item of one consumption class.
std::vector<OrderGoods> orderGoods(Db &db, const QString &className);

// The batch dialog's picking list: goods (not bundles) whose abbreviation or name contains
// `text` and that have a stock row where the operator's station takes them from: the bar's
// stock when the station keeps its own shelf, else the warehouse.
std::vector<OrderGoods> batchGoods(Db &db, const QString &text, const QString &bar, bool stationKeepsStock);

struct DetailLine {
    qint64 id = 0;
    QString goods;
    double count = 0;
    double fee = 0;
    QString orderedAt;
    QString className;
    int state = 0;
    std::optional<double> commission; // none on lines carried from a merged table
    QString person;                   // P_Tcr
    bool carried = false;             // a line of a table merged into this one
    int feeType = 1;                  // the item's: 1 counted, else timed
    bool bundle = false;
};

struct DetailRequest {
    QString playId;
    QString plan;      // the board row's charge plan; empty: the play record's own
    qint64 now = 0;    // civil seconds
};

struct DetailList {
    bool ok = true;
    QString error; // the record could not be priced: its lines are shown at fee 0
    std::vector<DetailLine> lines;
};

// The play record's lines that are neither settled nor returned, in order, with their fee:
// an ordered line not yet issued 0, an ended service its stored fee, any other line the fee
// the engine gives it now under `plan` (a timed line still within its free minutes is left
// out); then the lines carried from merged tables at their stored fee, without commission.
// Reads only.
DetailList detailList(Db &db, const Tariff &tariff, const DetailRequest &request);

struct MergedLine {
    QString className;
    QString goods;
    double count = 0;
};

// The play record's consumed lines (state 1) summed per item.
std::vector<MergedLine> mergedList(Db &db, const QString &playId);

struct OverviewInput {
    QString table;
    QString tableClass;
    QString memberCard;
    QString startTime;
    QString playedTime;
    std::optional<double> baseFee, goodsFee, servicesFee, rentFee, total;
};

// The overview rows (caption, value). The amount is marked " (最低消费) " when the class
// fees do not add up to the total (a minimum charge applied).
std::vector<std::pair<QString, QString>> overviewRows(const OverviewInput &input);

// ---------------------------------------------------------------------------------------
// Commission persons.

namespace commissionpersonmsg {
inline const QString NoGoods = QStringLiteral("请选择提成商品！");
inline const QString Incomplete = QStringLiteral("有些商品信息提成信息设置不全！");
inline const QString Question = QStringLiteral("您是否真要设置这些商品的提成人？");
inline const QString Done = QStringLiteral("提成人设置成功！");
} // namespace commissionpersonmsg

// Items of the play record's open lines that earn a commission and have no person yet
// (P_Tcr "0"), each once.
QStringList commissionGoods(Db &db, const QString &playId);

// An empty entry, then the waiters (role 服务员) or, with `allRoles`, every operator; accounts
// that are switched off (su_ty 1) are left out.
QStringList commissionPersons(Db &db, bool allRoles);

struct CommissionRow {
    qint64 lineId = 0; // the line chosen in the detail list; 0: found by item and order time
    QString goods;
    QString orderedAt; // empty for a row added by item name only
    QString person;
};

struct CommissionOutcome {
    bool ok = false;
    QString message;
    int linesSet = 0;
};

// Why rows cannot be saved: none with an item (NoGoods), or an item row without order time
// (and line) or person (Incomplete). Empty when they can.
QString commissionRowsProblem(const std::vector<CommissionRow> &rows);

// Sets the person on the play record's line with that item and order time that is neither
// returned nor settled, for every row; refuses an empty list and rows without order time
// or person before writing anything. One transaction; the bill must still be open.
CommissionOutcome assignCommission(Db &db, const Clock &clock, const QString &playId,
                                   const std::vector<CommissionRow> &rows, const QString &operatorName);

} // namespace lanvira
