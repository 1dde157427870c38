// The business query windows, each on the shared list window: recent checkouts with their
// lines and summary (TQueryyyF), the consumption ledger (TQueryHisConsumerF), item sales
// statistics (TConsumerQueryF), commissions with their slip (TQuerytcF, TTCQDF), take-away
// (TQueryOutSaleF), member changes (TQueryModifyF) and table changes (TQueryChangeF); and the
// two receipt reprint dialogs of the queries (TPayPrintF2, TPayPrintViewF).
#pragma once

#include "checkout/receiptdialog.h"
#include "common/recordlist.h"
#include "queries/businessqueries.h"
#include "queries/commissions.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace lanvira::ui {

class ReportGrid;

// A list window whose rows come from a query statement built from its filters.
class QueryListWindow : public RecordList {
    Q_OBJECT
public:
    struct State;
    QueryListWindow(ListContext context, const QString &name, const QString &title, const QList<QueryColumn> &columns,
                    const QString &exportTitle, QWidget *parent);
    ~QueryListWindow() override;
    // The rows last loaded, as the query returned them.
    const QueryTable &table() const;

private:
    QueryListWindow(ListContext context, const QString &name, const QString &title, const QList<QueryColumn> &columns,
                    const QString &exportTitle, QWidget *parent, std::shared_ptr<State> state);

protected:
    // The statement of the current filters; the window refreshes after setting it.
    void setQuery(std::function<BuiltQuery()> build);
    void setExportTitle(std::function<QString()> title);
    QDateTimeEdit *addPeriod(QLayout *row, const QString &caption, const QDateTime &value);
    QComboBox *addChoice(QLayout *row, const QString &caption, const QStringList &items);
    std::shared_ptr<State> state_;
};

QList<Column> listColumns(const QList<QueryColumn> &columns);

// The reprint dialogs of the history queries: the receipt dialog under their own names.
class TPayPrintF2 : public TPayPrintF {
    Q_OBJECT
public:
    TPayPrintF2(Db &db, const QString &text, QWidget *parent = nullptr, const QString &outputDir = QString());
};
class TPayPrintViewF : public TPayPrintF {
    Q_OBJECT
public:
    TPayPrintViewF(Db &db, const QString &text, QWidget *parent = nullptr, const QString &outputDir = QString());
};

class TQueryyyF : public QueryListWindow {
    Q_OBJECT
public:
    TQueryyyF(ListContext context, QWidget *parent = nullptr);
    ReportGrid *summary() const { return summary_; }
    SortableGrid *lines() const { return lines_; }
    void setPeriod(const QDateTime &start, const QDateTime &end);

private:
    CheckoutFilter filter() const;
    void fillShifts();
    void showLines(const QVariant &key);
    QComboBox *operator_;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QComboBox *shifts_;
    QList<ShiftChoice> shiftList_;
    SortableGrid *lines_;
    ReportGrid *summary_;
};

class TQueryHisConsumerF : public QueryListWindow {
    Q_OBJECT
public:
    TQueryHisConsumerF(ListContext context, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setPeriod(const QDateTime &start, const QDateTime &end);
    // The stored receipt of the play record in TPayPrintF2, or the refusal for an open one.
    void showReceipt(const QString &playId);

private:
    void showLines(const QVariant &key);
    QComboBox *memberClass_;
    QLineEdit *text_;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QComboBox *operator_;
    QComboBox *kind_;
    QTabWidget *tabs_;
    QList<SortableGrid *> views_;
};

class TConsumerQueryF : public QueryListWindow {
    Q_OBJECT
public:
    TConsumerQueryF(ListContext context, QWidget *parent = nullptr);
    QString totalsText() const;

private:
    ItemSalesFilter filter() const;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QComboBox *itemClass_;
    QComboBox *operator_;
    QComboBox *source_;
    QCheckBox *grouped_;
    QLabel *totals_;
};

class TQuerytcF : public QueryListWindow {
    Q_OBJECT
public:
    TQuerytcF(ListContext context, QWidget *parent = nullptr);
    // 领取提成: the slip of the listed lines (nothing after a refusal message).
    void payOut();

private:
    CommissionFilter filter() const;
    void showHistory();
    QComboBox *person_;
    QComboBox *kind_;
    QComboBox *state_;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QLabel *total_;
    QPushButton *pay_;
};

// The settlement slip "提成清单": the slip text, 领取提成 (asks the person's password) and 打印清单.
class TTCQDF : public QDialog {
    Q_OBJECT
public:
    TTCQDF(ListContext context, SettleRequest request, const QString &slip, QWidget *parent = nullptr);
    // Settles with the typed password; the outcome's message is shown unless quiet.
    SettleOutcome settle(const QString &password, bool quiet = false);

private:
    ListContext ctx_;
    SettleRequest request_;
    QPlainTextEdit *box_;
};

class TQueryOutSaleF : public QueryListWindow {
    Q_OBJECT
public:
    TQueryOutSaleF(ListContext context, QWidget *parent = nullptr);

private:
    QComboBox *goodsClass_;
    QComboBox *payKind_;
    QComboBox *seller_;
    QComboBox *charger_;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QLabel *total_;
};

class TQueryModifyF : public QueryListWindow {
    Q_OBJECT
public:
    TQueryModifyF(ListContext context, QWidget *parent = nullptr);

private:
    ModifyRange range() const;
    QList<QRadioButton *> ranges_;
    SortableGrid *after_;
};

class TQueryChangeF : public QueryListWindow {
    Q_OBJECT
public:
    TQueryChangeF(ListContext context, QWidget *parent = nullptr);

private:
    TableChangeFilter filter() const;
    QComboBox *oldTable_;
    QComboBox *newTable_;
    QDateEdit *from_;
    QDateEdit *to_;
};

} // namespace lanvira::ui
