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

struct ClassFeeRequest {
    QString className = kBaseFeeClass;
    QString plan = kNoPlan;
    QString tableClass;
    QString playId;
    QString memberClass = kNoMemberClass;
    int decimals = 2;          // of the stored line fees: the operator's 计算金额保留小数位
    bool changedTable = false; // pricing the play record a change of table left behind
    qint64 now = 0;            // civil seconds, from the caller's Clock
};

// Prices one class of one play record and stores P_ssFee of every line of the class (0 for a
// line not charged yet) in one transaction. When the result is not ok (a broken tariff row)
// nothing is stored. Throws DbError.
ClassFee calcClassFee(Db &db, const Tariff &tariff, const ClassFeeRequest &request);

// Sets P_ssFee of one bill line.
void setLineFee(Db &db, qint64 lineId, double fee);

// Sets P_ssFee of many lines with a few statements; runs inside the caller's transaction
// when there is one, else in its own. With `onlyOpenRecords` a line whose play record is no
// longer open (checked out or moved meanwhile, its fees fixed by that operation) is left as
// it is. Returns the number of statements issued.
int setLineFees(Db &db, const std::vector<std::pair<qint64, double>> &fees, bool onlyOpenRecords = false);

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
// request overrides the plan) without touching the database.
PlayRecordFees pricePlayRecordFees(const Tariff &tariff, const LoadedPlayRecord &record, const QString &plan,
                                   bool changedTable, int decimals, qint64 now);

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
BoardPricing priceOpenPlayRecords(Db &db, const Tariff &tariff, int decimals, qint64 now, bool store);

// A bill at checkout or change of table: the play records whose lines were carried to
// `playId` (merged tables, tables left by a change; those of them that were left by a change
// with the changed-table rule) are priced and stored first, farthest first, then `playId`
// itself, so the fees it adds up from them are fresh. All with the bill's plan; each record
// with its own table class and member class. One transaction; nothing is stored when any
// record fails. The receiving record comes last in the result.
struct BillRequest {
    QString playId;
    QString plan = kNoPlan;
    int decimals = 2;
    qint64 now = 0;
};
std::vector<PlayRecordFees> calcBillFees(Db &db, const Tariff &tariff, const BillRequest &request);

} // namespace lanvira
