// The issue of goods sold at a station without stock of its own: the issue of one entry of
// the pending-issue list "销售出库" (TSaleOutMainF), the issue history "历史销售出库列表"
// (TSaleOutInF) with its stored slips (TOutSalePrintF), and the manual issue "销售出库"
// (TSaleOutF).
#pragma once

#include "common/recordlist.h"
#include "stock/issue.h"
#include "stock/stockwidgets.h"

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace lanvira::ui {

inline const QString kIssueModule = QStringLiteral("销售出库");

// Prints a slip titled so; false with the error when it could not.
using SlipPrinter = std::function<bool(const QString &text, const QString &title, QString *error)>;
SlipPrinter receiptPrinterFor(Db &db);

// A read-only box showing a slip in the receipt font.
QPlainTextEdit *makeSlipBox(QWidget *parent, const QString &objectName);

class TSaleOutMainF : public QDialog {
    Q_OBJECT
public:
    TSaleOutMainF(ListContext context, const PendingIssue &entry, QWidget *parent = nullptr);
    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }
    // "出库". Automatic: no question, the slip is printed without asking. True when issued
    // (the dialog is then closed).
    bool issue(bool automatic = false);
    const IssueSlip &slip() const { return slip_; }
    QComboBox *receiverBox() const { return receiver_; }
    QPushButton *issueButton() const { return issue_; }

Q_SIGNALS:
    void issued();

private:
    void buildSlip();

    ListContext ctx_;
    PendingIssue entry_;
    IssueSlip slip_;
    SlipPrinter printer_;
    QComboBox *receiver_;
    QPlainTextEdit *slipBox_;
    QPushButton *issue_;
};

// A stored slip with its "打印" button.
class TOutSalePrintF : public QDialog {
    Q_OBJECT
public:
    TOutSalePrintF(const QString &text, SlipPrinter printer, QWidget *parent = nullptr);
    void print();

private:
    QString text_;
    SlipPrinter printer_;
};

class TSaleOutF : public QDialog {
    Q_OBJECT
public:
    explicit TSaleOutF(ListContext context, QWidget *parent = nullptr);
    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }
    // "确定".
    void issue();
    QComboBox *tableBox() const { return tables_; }
    QComboBox *receiptBox() const { return receipts_; }
    QComboBox *receiverBox() const { return receiver_; }
    const IssueSlip &slip() const { return slip_; }

Q_SIGNALS:
    void issued();

private:
    void reload();
    void buildSlip();

    ListContext ctx_;
    IssueSlip slip_;
    SlipPrinter printer_;
    QComboBox *tables_;
    QComboBox *receipts_;
    QComboBox *receiver_;
    QPlainTextEdit *slipBox_;
};

class TSaleOutInF : public RecordList {
    Q_OBJECT
public:
    explicit TSaleOutInF(ListContext context, QWidget *parent = nullptr);
    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }
    DateTimeRange range() const { return range_; }
    QComboBox *kindBox() const { return kind_; }
    // The stored slip of the current row (double-click).
    void showSlip();
    QString slipOf(const QVariant &key) const;

private:
    DateTimeRange range_;
    QComboBox *kind_ = nullptr;
    SlipPrinter printer_;
    QHash<qint64, QString> slips_;
};

} // namespace lanvira::ui
