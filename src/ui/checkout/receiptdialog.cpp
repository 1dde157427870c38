// The receipt dialog and receipt printing.
#include "checkout/receiptdialog.h"

#include "checkout/receipt.h"
#include "common/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Lays the text out as the receipt box shows it and prints it page by page.
bool printText(const QString &text, QPrinter &printer, QString *error)
{
    // The document uses the same font as the receipt box and no margin, so the printed lines break
    // where the box shows them.
    QTextDocument doc;
    doc.setDefaultFont(receiptFont());
    doc.setPlainText(text);
    doc.setDocumentMargin(0);
    doc.print(&printer);
    // The state is read only after printing. The message names the output file when one is set, as
    // for PDF, and the printer otherwise.
    if (printer.printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("打印失败：") + (printer.outputFileName().isEmpty() ? printer.printerName()
                                                                                   : printer.outputFileName());
        return false;
    }
    return true;
}

} // namespace

// Families are tried in order, with a typewriter hint for any fallback. The box and every printout
// use this fixed-pitch 9-point font, so columns line up.
QFont receiptFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Sarasa Mono SC"),
                      QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("NSimSun"), QStringLiteral("SimSun"),
                      QStringLiteral("宋体"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    return font;
}

QString receiptJobTitle(const QString &text)
{
    // The title is "结账单_" followed by the first line of the text; a text with no newline is used
    // whole.
    return QStringLiteral("结账单_") + text.section(QLatin1Char('\n'), 0, 0);
}

// The setting is read as an index into the available printers when it parses as a number, and as a
// name otherwise; empty means "0", the first printer. With three printers, "2" gives the third,
// while "5" or an unknown name gives the system default.
QString printerNamed(const QString &setting)
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    bool isIndex = false;
    const int index = (setting.isEmpty() ? QStringLiteral("0") : setting).toInt(&isIndex);
    if (isIndex) {
        if (index >= 0 && index < printers.size())
            return printers.at(index);
        return QPrinterInfo::defaultPrinterName();
    }
    return printers.contains(setting) ? setting : QPrinterInfo::defaultPrinterName();
}

QString receiptPrinterName(Db &db)
{
    return printerNamed(receiptPrinterSetting(db));
}

bool printPlainText(const QString &text, const QString &printerName, const QString &jobTitle, QString *error)
{
    // An empty name means the system default printer. If no printer info is found, the error says
    // which printer was missing.
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        if (error)
            *error = printerName.isEmpty() ? QStringLiteral("没有可用的打印机！")
                                           : QStringLiteral("找不到打印机：") + printerName;
        return false;
    }
    // A printer of its own for this job: the default printer of the system stays as it is.
    QPrinter printer(info);
    printer.setDocName(jobTitle);
    return printText(text, printer, error);
}

bool printPlainTextToPdf(const QString &text, const QString &path, const QString &jobTitle, QString *error)
{
    // A PDF file at the given path gets the same layout through printText as paper does.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(jobTitle);
    printer.setCreator(QStringLiteral("Lanvira"));
    return printText(text, printer, error);
}

bool printReceipt(const QString &text, const QString &printerName, QString *error)
{
    return printPlainText(text, printerName, receiptJobTitle(text), error);
}

bool printReceiptToPdf(const QString &text, const QString &path, QString *error)
{
    return printPlainTextToPdf(text, path, receiptJobTitle(text), error);
}

// Shows the receipt text read-only and unwrapped, with buttons to print it, save it as PDF or
// close.
TPayPrintF::TPayPrintF(Db &db, const QString &text, QWidget *parent, const QString &outputDir)
    : QDialog(parent), db_(db), outputDir_(outputDir)
{
    setObjectName(QStringLiteral("TPayPrintF"));
    setWindowTitle(QStringLiteral("打印结账单"));
    box_ = new QPlainTextEdit(this);
    box_->setObjectName(QStringLiteral("Memo_Print"));
    box_->setFont(receiptFont());
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setReadOnly(true);
    box_->setPlainText(text);
    // Wide enough for the receipt's 36 columns and a margin.
    box_->setMinimumWidth(QFontMetrics(receiptFont()).horizontalAdvance(QString(46, QLatin1Char('M'))));
    box_->setMinimumHeight(480);

    auto *panel = new QGroupBox(QStringLiteral("结账信息："), this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(box_);

    auto *printButton = new QPushButton(QStringLiteral("  打印"), this);
    printButton->setObjectName(QStringLiteral("Btn_Print"));
    auto *pdfButton = new QPushButton(QStringLiteral("  PDF"), this);
    pdfButton->setObjectName(QStringLiteral("Btn_Pdf"));
    auto *closeButton = new QPushButton(QStringLiteral("   关闭"), this);
    closeButton->setObjectName(QStringLiteral("Btn_Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, &TPayPrintF::print);
    connect(pdfButton, &QPushButton::clicked, this, &TPayPrintF::saveAsPdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Print is the default button, so Enter prints.
    printButton->setDefault(true);
}

QString TPayPrintF::text() const
{
    // Print and PDF both take the text from the box, so they output exactly what is shown.
    return box_->toPlainText();
}

void TPayPrintF::print()
{
    QString error;
    if (!printReceipt(text(), receiptPrinterName(db_), &error))
        warn(this, error);
}

QString TPayPrintF::suggestedPdfPath() const
{
    // outputDir_ is used when it is set and mkpath can create it; otherwise the user's Documents
    // folder is used. The file name is the job title with the full-width colon removed, plus
    // ".pdf".
    QString folder = outputDir_;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(receiptJobTitle(text()).remove(QStringLiteral("：")) + QStringLiteral(".pdf"));
}

void TPayPrintF::saveAsPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("输出PDF"), suggestedPdfPath(),
                                                      QStringLiteral("PDF (*.pdf)"));
    // A cancelled file dialog returns an empty path, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!printReceiptToPdf(text(), path, &error))
        warn(this, error);
}

} // namespace lanvira::ui
