// The receipt dialog "打印结账单" (TPayPrintF) and receipt printing: the stored bill text in a
// monospace CJK font, printed on the printer chosen for 结账 (the system default printer is
// never changed) or written to a PDF file.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QPlainTextEdit;

namespace lanvira {
class Db;
}

namespace lanvira::ui {

// The font receipts are shown and printed in: monospace, with Chinese glyphs, 9 points.
QFont receiptFont();

// "结账单_" + the first line of the text.
QString receiptJobTitle(const QString &text);

// The printer a stored choice names: a printer index among the installed printers or a
// printer name; the default printer when it names none.
QString printerNamed(const QString &setting);

// The printer for receipts: sm_memo of the 结账 menu row, read as a printer index among the
// installed printers or as a printer name; the default printer when it names none.
QString receiptPrinterName(Db &db);

// Prints the text on the named printer (the default printer when empty). False with `error`
// when there is no such printer or the job could not be printed.
bool printReceipt(const QString &text, const QString &printerName, QString *error = nullptr);

// Any plain text (receipts, slips, reports) laid out as a receipt, under the job title given.
bool printPlainText(const QString &text, const QString &printerName, const QString &jobTitle,
                    QString *error = nullptr);
bool printPlainTextToPdf(const QString &text, const QString &path, const QString &jobTitle,
                         QString *error = nullptr);

// Writes the text as a PDF file, laid out as it is printed.
bool printReceiptToPdf(const QString &text, const QString &path, QString *error = nullptr);

class TPayPrintF : public QDialog {
    Q_OBJECT
public:
    // The PDF file dialog starts in `outputDir` (the data folder's OutPut) when it is given.
    TPayPrintF(Db &db, const QString &text, QWidget *parent = nullptr, const QString &outputDir = QString());
    QString text() const;
    // Where "PDF" proposes to write the receipt.
    QString suggestedPdfPath() const;

private:
    void print();
    void saveAsPdf();

    Db &db_;
    QString outputDir_;
    QPlainTextEdit *box_ = nullptr;
};

} // namespace lanvira::ui
