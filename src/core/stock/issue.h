// The bar's side of goods sold at a station without stock of its own: the pending-issue
// list, the issue slip and the issue (销售出库), and putting returned goods back into stock
// (退货入库).
#pragma once

#include "goods/goodsoutcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

enum class IssueKind { Table, TakeAway };

inline const QString kTableIssueKind = QStringLiteral("台内消费");
inline const QString kTakeAwayIssueKind = QStringLiteral("外卖消费");
QString issueKindText(IssueKind kind);

// One entry of the pending-issue list: a play record, table and commission person, or a
// take-away receipt and commission person, with goods still waiting at the bar.
struct PendingIssue {
    IssueKind kind = IssueKind::Table;
    QString number;   // play id or receipt
    QString table;    // empty for take-away
    QString receiver; // the commission person of the lines
    double count = 0;
    QString goodsText; // "name_count," per good, run together
};

std::vector<PendingIssue> pendingIssues(Db &db, const QString &bar);

struct IssueSlipLine {
    QString goods;
    double count = 0;
    double commission = 0;
    QString commissionPerson;
};

// The slip of one entry for one receiver: exactly the lines it shows (their keys) and
// its printed text.
struct IssueSlip {
    IssueKind kind = IssueKind::Table;
    QString number;
    QString table;
    QString bar;
    QString receiver;
    QList<qint64> lineIds; // TableConsumerDetail.TCD_ID or OutSaleRecord.OSR_ID
    std::vector<IssueSlipLine> lines;
    double total = 0;
    double commission = 0;
    QString text;
    bool empty() const { return lineIds.isEmpty(); }
};

// The lines of the entry's play record (table) or receipt still waiting at `bar` whose
// commission person is `receiver`.
IssueSlip buildIssueSlip(Db &db, IssueKind kind, const QString &number, const QString &table, const QString &bar,
                         const QString &receiver);

// The slip texts (also used for reprinting): fields padded to GBK display widths.
QString tableIssueSlipText(const QString &playId, const QString &table, const std::vector<IssueSlipLine> &lines,
                           const QString &receiver);
QString takeAwayIssueSlipText(const QString &receipt, const QString &commissionPerson,
                              const std::vector<IssueSlipLine> &lines, const QString &receiver);

struct IssueOutcome : GoodsOutcome {
    IssueSlip slip; // as issued
};

// Issues the lines of the slip that are still waiting: all of them or nothing (a line
// another bar issued in the meantime refuses the issue). Writes the OutHistory row and the
// log row. Done's message is the print question.
IssueOutcome issueGoods(Db &db, const Clock &clock, const IssueSlip &slip, const QString &operatorName,
                        bool confirmed);

// ---------------------------------------------------------------------------------------
// Returns waiting to go back into bar stock.

struct WaitingReturn {
    qint64 id = 0;      // BGR_ID or OSBR_ID
    QString number;     // play id or receipt
    QString goods;
    double count = 0;
    QString time;
    QString station;    // table returns: BGR_Bar
    QString table;      // table returns: BGR_Table
};

QStringList returnStations(Db &db);                        // stations with waiting table returns
QStringList returnTables(Db &db, const QString &station);  // their tables
QStringList returnReceipts(Db &db);                        // receipts with waiting take-away returns
std::vector<WaitingReturn> waitingTableReturns(Db &db, const QString &station = QString(),
                                               const QString &table = QString());
std::vector<WaitingReturn> waitingTakeAwayReturns(Db &db, const QString &receipt = QString());

struct PutBackRequest {
    IssueKind kind = IssueKind::Table;
    QString station;      // table returns
    QString table;        // table returns
    QString receipt;      // take-away returns
    QList<qint64> ids;    // the ticked records
    QString bar;          // the operator's bar, which takes the goods
    QString operatorName;
    bool confirmed = false;
};

// Puts exactly the ticked records back into the bar's stock (creating its row when
// missing); a record already put back refuses the whole operation.
GoodsOutcome putBackReturns(Db &db, const Clock &clock, const PutBackRequest &request);

} // namespace lanvira
