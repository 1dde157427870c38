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

// "领取人：" of the issue dialog: an empty entry, "无", every operator, every employee.
QStringList issueReceivers(Db &db);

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
    bool manual = false; // built by the manual issue (a table's lines of every play record)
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

// The manual issue: tables with waiting lines at the bar, receipts with waiting lines and
// an amount, and the slip of one of them for a receiver (a table's slip holds its waiting
// lines of every play record and shows the play id of the first).
QStringList manualIssueTables(Db &db, const QString &bar);
QStringList manualIssueReceipts(Db &db, const QString &bar);
IssueSlip buildManualIssueSlip(Db &db, IssueKind kind, const QString &tableOrReceipt, const QString &bar,
                               const QString &receiver);
QString manualTakeAwaySlipText(const QString &receipt, const QString &commissionPerson,
                               const std::vector<IssueSlipLine> &lines, const QString &receiver);

// The issue history (issues only; transfers are listed by transferHistory).
enum class IssueFilter { All, Table, TakeAway };
struct OutHistoryRow {
    qint64 id = 0; // OH_ID
    QString number;
    QString kind;  // 台内消费 / 外卖消费, or the goods of a transfer
    double count = 0;
    QString receiver; // a transfer: the bar
    QString time;
    QString operatorName;
    QString slip;
};
std::vector<OutHistoryRow> issueHistory(Db &db, const QString &from, const QString &to, IssueFilter filter);
std::vector<OutHistoryRow> transferHistory(Db &db, const QString &from, const QString &to);
// Deletes one history row (no state or stock changes).
GoodsOutcome deleteIssueHistory(Db &db, const Clock &clock, qint64 id, const QString &operatorName, bool confirmed);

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

// The return history.
enum class ReturnFilter {
    Waiting,        // 未入库退货: table and take-away returns still waiting
    PutBack,        // 已入库退货: both kinds, back in stock
    TablePutBack,   // 台内已入库退货
    TakeAwayPutBack // 外卖已入库退货
};
struct ReturnHistoryRow {
    IssueKind kind = IssueKind::Table;
    qint64 id = 0;
    QString number;
    QString commissionPerson;
    QString goods;
    double count = 0;
    QString time;
    QString backTime;
    QString operatorName;
    QString table;  // table returns
    QString reason; // take-away returns
};
std::vector<ReturnHistoryRow> returnHistory(Db &db, const QString &from, const QString &to, ReturnFilter filter);
// Deletes the one return record; nothing else changes.
GoodsOutcome deleteReturnRecord(Db &db, const Clock &clock, IssueKind kind, qint64 id, const QString &operatorName,
                                bool confirmed);

} // namespace lanvira
