// Pieces the stock windows share.
#include "stock/stockwidgets.h"

#include "checkout/receiptdialog.h"
#include "common/session.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardItemModel>
#include <QTextDocument>

namespace lanvira::ui {

namespace {
// One format serves both the boxes' display and the texts handed to the history queries, so the
// query text matches what the operator sees.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString DateTimeRange::fromText() const
{
    return from->dateTime().toString(kDateTimeFormat);
}

QString DateTimeRange::toText() const
{
    return to->dateTime().toString(kDateTimeFormat);
}

DateTimeRange addDateTimeRange(QWidget *parent, QHBoxLayout *row, const QDateTime &now, int daysBack,
                               const QTime &fromTime, const QString &fromCaption, const QString &toCaption)
{
    DateTimeRange range;
    // The start is `daysBack` days before the date of `now`, at `fromTime`; daysBack 7 and 08:00
    // on day D gives D−7 at 08:00.
    range.from = new QDateTimeEdit(QDateTime(now.date().addDays(-daysBack), fromTime), parent);
    range.from->setObjectName(QStringLiteral("Dtp_From"));
    // The end is 23:59:59 on the current day, so the whole of today falls in the range.
    range.to = new QDateTimeEdit(QDateTime(now.date(), QTime(23, 59, 59)), parent);
    range.to->setObjectName(QStringLiteral("Dtp_To"));
    for (QDateTimeEdit *e : {range.from, range.to}) {
        e->setDisplayFormat(kDateTimeFormat);
        e->setCalendarPopup(true);
    }
    row->addWidget(new QLabel(fromCaption, parent));
    row->addWidget(range.from);
    row->addWidget(new QLabel(toCaption, parent));
    row->addWidget(range.to);
    return range;
}

// Goods missing from `levels` count as Normal. Normal gives a null brush, which clears any colour
// left from an earlier paint; every cell of the row gets the same brush.
void paintStockLevels(SortableGrid *grid, const QHash<QString, StockLevel> &levels)
{
    QStandardItemModel *model = grid->gridModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const StockLevel level = levels.value(grid->keyOfRow(row).toString(), StockLevel::Normal);
        const QVariant brush = level == StockLevel::AboveUpper   ? QVariant(kAboveUpperColour)
                               : level == StockLevel::BelowLower ? QVariant(kBelowLowerColour)
                                                                 : QVariant();
        for (int column = 0; column < model->columnCount(); ++column) {
            // Cells without an item are skipped.
            if (QStandardItem *item = model->item(row, column))
                item->setData(brush, Qt::BackgroundRole);
        }
    }
}

bool printSlip(Db &db, const QString &text, const QString &title, QString *error)
{
    // An empty receipt printer name falls back to the system default. A name that matches no
    // printer gives a null QPrinterInfo and the error below.
    const QString printerName = receiptPrinterName(db);
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        if (error)
            *error = QStringLiteral("没有可用的打印机！");
        return false;
    }
    QPrinter printer(info);
    printer.setDocName(title);
    QTextDocument doc;
    doc.setDefaultFont(receiptFont());
    doc.setPlainText(text);
    doc.setDocumentMargin(0);
    doc.print(&printer);
    // Only the Error state after printing counts as a failure.
    if (printer.printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("打印失败：") + printer.printerName();
        return false;
    }
    return true;
}

QString operatorBar(const ListContext &context)
{
    // The stock bar counter of the session wins; when it is empty, the station name is used.
    return context.session.stockBarCounter.isEmpty() ? context.session.station : context.session.stockBarCounter;
}

} // namespace lanvira::ui
