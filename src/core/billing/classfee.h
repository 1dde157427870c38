// Pricing stored play records: load, price with the fee engine, store each line's fee.
// calcClassFee is the operation the rest of the system calls "CalcClassFee".
#pragma once

#include "billing/feeengine.h"
#include "billing/playloader.h"
#include "data/db.h"

#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace lanvira {

// Stored line fees (P_ssFee) are cent amounts, whatever the operator's 计算金额保留小数位:
// that setting rounds only the totals shown and charged.
inline constexpr int kLineFeeDecimals = 2;

struct ClassFeeRequest {
    QString className = kBaseFeeClass;
    QString plan = kNoPlan;
    QString tableClass;
    QString playId;
    QString memberClass = kNoMemberClass;
    bool changedTable = false; // pricing the play record a change of table left behind
    qint64 now = 0;            // civil seconds, from the caller's Clock
};

// Prices one class of one play record and stores P_ssFee of every line of the class (0 for a
// line not charged yet) through setLineFees. When the result is not ok (a broken tariff row)
// nothing is stored. Throws DbError.
ClassFee calcClassFee(Db &db, const Tariff &tariff, const ClassFeeRequest &request);

// The one way line fees are written. Sets P_ssFee of many lines, and p_tce (the commission
// amount: the fee times the item's CM_TC_Point percent, to the cent), with a few statements, inside
// the caller's transaction when there is one, else in its own, and only while the bill the
// line is charged to is still open: its own play record is open, or the line was carried
// (merge, change of table) to a play record that is open. A line of a settled bill keeps
// its fee whoever priced it. The open play records concerned are locked first (a no-change
// update), so a checkout committing meanwhile is waited for and then seen. Returns the number
// of statements issued.
int setLineFees(Db &db, const std::vector<std::pair<qint64, double>> &fees);

// Why a record cannot be priced (or checked out) at `now`: a moment outside the sane years,
// or one before the record's start (the end before the start gives a free bill). Empty when
// it can.
QString pricingMomentProblem(const PlayRecordHeader &header, const QDateTime &now);

// One play record priced in all four classes.
struct PlayRecordFees {
    PlayRecordHeader header;
    std::array<ClassFee, 4> classes; // in the order of feeClasses()
    double total = 0;                // sum of the class totals, rounded to `decimals`
    bool ok = true;
    QString error; // the first class error, or a stored time that cannot be read
    int minutesToNextUnit() const { return classes[0].minutesToNextUnit; }
    const ClassFee &byClass(const QString &className) const;
};

// Prices a loaded record (plan, table class and member class from its header unless the
// request overrides the plan) without touching the database. Line fees are cent amounts;
// `totalDecimals` (the operator's 计算金额保留小数位) rounds only `total`.
PlayRecordFees pricePlayRecordFees(const Tariff &tariff, const LoadedPlayRecord &record, const QString &plan,
                                   bool changedTable, int totalDecimals, qint64 now);

// The line fees of a priced record that differ from what is stored.
std::vector<std::pair<qint64, double>> changedLineFees(const LoadedPlayRecord &record,
                                                       const PlayRecordFees &fees);

// The board refresh: every open play record priced with its own plan, table class and
// member class, and the line fees that changed stored in one transaction (when `store`) for
// the records still open when it is written.
// A record whose tariff or times are broken is reported in its entry and stores nothing.
struct BoardPricing {
    std::vector<PlayRecordFees> records;
    int statements = 0;  // statements issued, reads and writes
    int linesStored = 0; // line fees that changed and were written
};
BoardPricing priceOpenPlayRecords(Db &db, const Tariff &tariff, int totalDecimals, qint64 now, bool store);

// A bill at checkout or change of table: the play records whose lines were carried to
// `playId` (merged tables, tables left by a change; those of them that were left by a change
// with the changed-table rule) are priced first, farthest first, then `playId` itself, which
// adds up the carried lines at the fees just worked out. All with the bill's plan; each record
// with its own table class and member class. Reads only: the operation that settles the bill
// stores `lineFees` in its own transaction (setLineFees). The receiving record comes last in
// `records`; `ok` is false when any record failed (the failed one is the last).
struct BillRequest {
    QString playId;
    QString plan = kNoPlan;
    int totalDecimals = 2;
    qint64 now = 0;
};
struct BillPricing {
    bool ok = false;
    std::vector<PlayRecordFees> records;
    std::vector<std::pair<qint64, double>> lineFees; // every priced line of every record
};
BillPricing calcBillFees(Db &db, const Tariff &tariff, const BillRequest &request);

} // namespace lanvira
