// The take-away window "商品外卖与外卖退货" (TOutSaleF): a receipt built line by line and
// checked out in cash or from a member card, the record list of the shift with its filters,
// reprint and export, and the tab that charges orders from an ordering station; and the
// return dialog "外卖退货" (TOutSaleBackF).
#pragma once

#include "common/recordlist.h"
#include "stock/issuedialogs.h"
#include "takeaway/takeaway.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace lanvira::ui {

struct DeskContext;

inline const QString kTakeAwayListTitle = QStringLiteral("外卖清单");
inline const QString kTakeAwayReceiptTitle = QStringLiteral("外卖小票单");

class TOutSaleF : public QDialog {
    Q_OBJECT
public:
    // `ordersWaiting`: the main window reads "有待收费外卖单据"; the window opens on the
    // ordering-station tab with the first order chosen.
    TOutSaleF(DeskContext &context, bool ordersWaiting, QWidget *parent = nullptr);

    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }

    // ---- the sale tab
    QString receiptNumber() const;
    const std::vector<TakeAwayLine> &lines() const { return lines_; }
    double runningTotal() const;
    // Types into the name box as the cashier does.
    void typeGoods(const QString &text);
    // Takes a good of the goods list (the zero-stock questions first); false when not taken.
    bool takeGoods(int listRow);
    void addLine();                 // "录单"
    void removeLine(int row);       // "删除此条记录"
    void checkOut();                // "结账"
    void nextReceipt();             // "下一份外卖"
    // ---- the record list
    void reprint();                 // "重打外卖小票"
    void reprintRow();              // "重新打印此小票"
    RecordList *saleList() const { return sales_; }
    RecordList *returnList() const { return returns_; }
    // Double-click on a sale row: the return.
    void openReturn(const QVariant &lineKey);
    // ---- the ordering-station tab
    void chargeCurrentOrder();      // "收费(&F)"
    QTabWidget *tabs() const { return tabs_; }
    QTableWidget *orderGrid() const { return orders_; }
    QTableWidget *orderDetailGrid() const { return orderLines_; }

    // What the status panel shows after the window closes.
    QString statusText() const;

Q_SIGNALS:
    void statusChanged(const QString &text);
    void salesChanged();

protected:
    void done(int result) override;

private:
    QWidget *buildSaleTab();
    QWidget *buildOrderTab();
    void newReceiptNumber();
    void showGoodsList();
    void goodsEnter();
    void recalculate();
    void receivedChanged();
    void showLines();
    void clearFields();
    void afterCheckout(const TakeAwayOutcome &out);
    bool payByCard(TakeAwaySale sale);
    void refreshRecords();
    void reloadWaiters();
    void reloadOrders();
    void showOrderLines();
    int decimals() const;
    bool zeroStockAllowed() const;
    TakeAwaySale saleOf() const;

    DeskContext &ctx_;
    SlipPrinter printer_;
    std::vector<TakeAwayLine> lines_;
    std::vector<TakeAwayGoods> found_;
    double percent_ = 0;
    bool filling_ = false;

    QTabWidget *tabs_ = nullptr;
    QLineEdit *receipt_ = nullptr;
    QLineEdit *goods_ = nullptr;
    QLineEdit *quantity_ = nullptr;
    QLineEdit *price_ = nullptr;
    QLineEdit *receivable_ = nullptr;
    QLineEdit *received_ = nullptr;
    QLineEdit *change_ = nullptr;
    QLineEdit *commission_ = nullptr;
    QComboBox *person_ = nullptr;
    QTableWidget *goodsList_ = nullptr;
    QTableWidget *lineGrid_ = nullptr;
    QLabel *recordCaption_ = nullptr;
    QLineEdit *filterReceipt_ = nullptr;
    QCheckBox *onlyReturns_ = nullptr;
    QCheckBox *cardSales_ = nullptr;
    QStackedWidget *recordPages_ = nullptr;
    RecordList *sales_ = nullptr;
    RecordList *returns_ = nullptr;
    QComboBox *waiter_ = nullptr;
    QTableWidget *orders_ = nullptr;
    QTableWidget *orderLines_ = nullptr;
};

class TOutSaleBackF : public QDialog {
    Q_OBJECT
public:
    // `authorised`: a supervisor confirmed the return where the role needs one.
    TOutSaleBackF(DeskContext &context, const TakeAwaySaleLine &line, bool authorised, QWidget *parent = nullptr);

    QLineEdit *countBox() const { return count_; }
    QLineEdit *refundBox() const { return refund_; }
    QPlainTextEdit *reasonBox() const { return reason_; }
    // "保存"
    void save();
    // A reason of the "..." menu appended as a line.
    void appendReason(const QString &text);

    static QStringList reasons();

private:
    void countChanged();

    DeskContext &ctx_;
    TakeAwaySaleLine line_;
    bool authorised_;
    QLineEdit *count_ = nullptr;
    QLineEdit *refund_ = nullptr;
    QPlainTextEdit *reason_ = nullptr;
};

} // namespace lanvira::ui
