// Stock places and movements: the warehouse (总库, Stocks) and one stock per bar counter
// (Bar_Stocks); the zero-stock rule every sale goes through; stock-in and its delete; the
// warehouse-to-bar transfer; the stock status. Every change of a quantity is a relative
// update whose affected row is checked, inside one transaction per operation.
#pragma once

#include "goods/goodsoutcome.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// The warehouse as the stock status names it.
inline const QString kWarehouse = QStringLiteral("总库");

// OutHistory.Cm_OutType: an issue of sold goods, or a warehouse-to-bar transfer.
inline constexpr int kOutTypeIssue = 0;
inline constexpr int kOutTypeTransfer = 1;

QStringList barCounters(Db &db);

// True when the cashier station hands out goods from its own shelf (CashBar.BC_HaveStocks):
// what it sells is issued at once; otherwise its lines wait for the bar.
bool stationKeepsStock(Db &db, const QString &station);

// ---------------------------------------------------------------------------------------
// Selling.

enum class SaleChannel { Table, TakeAway };

struct StockMove {
    QString goods;
    double before = 0;
    double after = 0;
};

struct SaleStockOutcome {
    bool ok = false;
    QString message; // the refusal
    bool bundle = false;
    std::vector<StockMove> moves; // one per good taken (a bundle: one per member)
};

// The zero-stock rule, to be called by every path that sells from a bar: a good without a
// stock row at the bar is never sold; with zero-stock sales forbidden (`zeroStockAllowed`
// false) a good whose stock is below the quantity is refused. A bundle is sold only when
// every member has a stock row and, with zero-stock sales forbidden, each member's stock
// covers Bind_count x quantity. `take` false only checks; `take` true also takes the stock
// with guarded relative updates, inside the caller's transaction (all or nothing).
SaleStockOutcome saleStock(Db &db, const QString &bar, const QString &goods, double quantity, bool zeroStockAllowed,
                           SaleChannel channel, bool take);

// Puts sold goods back into a bar's stock (a bundle: each member x Bind_count), creating
// the stock row when it is missing. Runs in the caller's transaction.
std::vector<StockMove> giveBackBarStock(Db &db, const QString &bar, const QString &goods, double quantity);

// ---------------------------------------------------------------------------------------
// Stock-in.

struct StockInRequest {
    QString goods;
    double count = 0;
    double price = 0;
    QString supplier; // optional; a partner's name, written into the log row
    QString handler;  // 入库经手人
    bool singleStation = false;
    QString operatorName;
};

struct StockInOutcome : GoodsOutcome {
    qint64 recordId = 0;  // InHistory.sl_id
    QString place;        // 总库 or the bar
    double quantityAfter = 0;
};

StockInOutcome stockIn(Db &db, const Clock &clock, const StockInRequest &request);

// Deletes exactly one stock-in record; refused when the stock it went into is now lower
// than its quantity.
StockInOutcome deleteStockIn(Db &db, const Clock &clock, qint64 recordId, bool singleStation,
                             const QString &operatorName, bool confirmed);

struct StockInRow {
    qint64 id = 0;
    QString goods;
    double count = 0;
    double price = 0;
    QString date;
    double warehouse = 0; // the good's warehouse quantity
};

// Records between two date-times (inclusive), of one good or all (empty), newest first;
// only goods that have a warehouse row.
std::vector<StockInRow> stockInHistory(Db &db, const QString &from, const QString &to,
                                       const QString &goods = QString());
QStringList stockInGoods(Db &db); // every distinct IH_Gn

// ---------------------------------------------------------------------------------------
// Warehouse-to-bar transfer.

struct TransferRequest {
    QString goods;
    double count = 0;
    QString bar;
    QString operatorName;
};

struct TransferOutcome : GoodsOutcome {
    double warehouseAfter = 0;
    double barAfter = 0;
};

TransferOutcome transferToBar(Db &db, const Clock &clock, const TransferRequest &request);

// ---------------------------------------------------------------------------------------
// Stock status.

enum class StockLevel { Normal, AboveUpper, BelowLower };

// Red above the upper limit, green below the lower one (a limit of 0 puts every positive
// quantity above).
StockLevel stockLevel(double quantity, double upper, double lower);

struct StockRow {
    QString goods;
    double quantity = 0;
    double upper = 0;
    double lower = 0;
    StockLevel level = StockLevel::Normal;
};

// The rows of one place (kWarehouse or a bar), filtered by `filter`: the warehouse matches
// abbreviation or name, a bar the abbreviation (both "contains").
std::vector<StockRow> stockStatus(Db &db, const QString &place, const QString &filter = QString());

struct GoodsStock {
    QString goods;
    std::optional<double> warehouse; // no warehouse row: nothing
    QMap<QString, double> bars;      // bars that have a row
    double upper = 0;
    double lower = 0;
};

// Every good (or one) with its warehouse and bar quantities.
std::vector<GoodsStock> stockOverview(Db &db, const QString &goods = QString());

} // namespace lanvira
