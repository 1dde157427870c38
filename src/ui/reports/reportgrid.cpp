/*
 * Builds a read-only table of caption/value pairs from a list of lines. A heading line spans the
 * whole width; any other line alternates caption and value cells. A pair may carry a cell key
 * (column, row), which maps to the table position of its value. setCells stores values by that key
 * and shows the ones that have a place, and cellValue and cellText read them back. The grid prints
 * as a screenshot scaled under a title, saves as an image, or exports to xlsx with stored values
 * in place of text. The two layout functions give the fixed reports and the keys their cells are
 * filled by.
 */
#include "reports/reportgrid.h"

#include "reports/xlsxexport.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace lanvira::ui {
namespace {

// Doubles are formatted by shortestNumberText, and every other type uses QVariant's string
// conversion.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return shortestNumberText(v.toDouble());
    return v.toString();
}

} // namespace

ReportGrid::ReportGrid(const QList<Line> &layout, QWidget *parent) : QTableWidget(parent)
{
    // The width is twice the largest pair count, and at least 2; the finance layout's five-pair
    // lines give 10 columns.
    int columns = 2;
    for (const Line &l : layout)
        columns = qMax(columns, int(l.pairs.size()) * 2);
    setColumnCount(columns);
    setRowCount(int(layout.size()));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(false);
    for (int r = 0; r < layout.size(); ++r) {
        const Line &line = layout.at(r);
        // A heading line puts bold centred text in column 0 and spans all columns; any pairs it
        // has are ignored.
        if (!line.heading.isEmpty()) {
            auto *item = new QTableWidgetItem(line.heading);
            item->setTextAlignment(Qt::AlignCenter);
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            setItem(r, 0, item);
            setSpan(r, 0, 1, columns);
            continue;
        }
        // With 10 columns, a four-pair line puts its last value at column 7, and the span
        // stretches it over columns 7 to 9.
        for (int i = 0; i < line.pairs.size(); ++i) {
            const Pair &p = line.pairs.at(i);
            auto *caption = new QTableWidgetItem(p.caption);
            caption->setBackground(QColor(236, 241, 248));
            setItem(r, 2 * i, caption);
            auto *value = new QTableWidgetItem;
            value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r, 2 * i + 1, value);
            // A pair with a null key gets no place, so setCells can never fill its value cell.
            if (!p.cell.isNull())
                place_.insert(p.cell, QPoint(r, 2 * i + 1));
            // The last pair of a short line takes the rest of it.
            if (i == line.pairs.size() - 1 && 2 * i + 2 < columns)
                setSpan(r, 2 * i + 1, 1, columns - 2 * i - 1);
        }
    }
    // Columns are first fitted to their content, then widened to at least 110 pixels.
    resizeColumnsToContents();
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, qMax(columnWidth(c), 110));
}

void ReportGrid::setCells(const QList<ReportCell> &cells)
{
    // Each value is stored even when no pair places it, so cellValue still returns it although
    // nothing shows it.
    for (const ReportCell &c : cells) {
        const QPoint key(c.column, c.row);
        values_.insert(key, c.value);
        const auto at = place_.constFind(key);
        if (at != place_.cend())
            item(at->x(), at->y())->setText(valueText(c.value));
    }
}

// A key that was never set gives an invalid QVariant.
QVariant ReportGrid::cellValue(int column, int row) const
{
    return values_.value(QPoint(column, row));
}

// This is the shown text, which is empty for an unplaced key and for a placed one not yet set.
QString ReportGrid::cellText(int column, int row) const
{
    const auto at = place_.constFind(QPoint(column, row));
    return at == place_.cend() ? QString() : item(at->x(), at->y())->text();
}

// The lambda captures title by reference; this holds because preview.exec blocks until the dialog
// closes, while title is still alive.
void ReportGrid::printPreview(const QString &title, const QString &printerName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(title);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &title](QPrinter *p) {
        QPainter painter(p);
        const QPixmap shot = grab();
        // This is the printable area in device pixels; the screenshot is scaled into it below the
        // title band, keeping its aspect ratio.
        const QRect page = p->pageLayout().paintRectPixels(p->resolution());
        QFont f = painter.font();
        f.setPointSize(14);
        f.setBold(true);
        painter.setFont(f);
        const int titleHeight = painter.fontMetrics().height() * 2;
        painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignCenter, title);
        const QSize fitted = shot.size().scaled(page.width(), page.height() - titleHeight, Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(QPoint(0, titleHeight), fitted), shot);
    });
    preview.exec();
}

bool ReportGrid::saveImage(const QString &path)
{
    // The image shows the widget as currently rendered, and the result of the save is returned as
    // is.
    return grab().save(path);
}

// Each cell exports its item text, or its stored value if the cell is the place of a set key.
// Cells covered by a span have no item and export an invalid QVariant. The header texts are all
// empty, and the error is written only on failure and only when a pointer is given.
bool ReportGrid::exportXlsx(const QString &path, QString *error) const
{
    QList<QVariantList> rows;
    for (int r = 0; r < rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem *it = item(r, c);
            QVariant v = it ? QVariant(it->text()) : QVariant();
            // Every cell scans all placements, so the cost grows as rows times columns times
            // placed pairs.
            for (auto p = place_.cbegin(); p != place_.cend(); ++p)
                if (p.value() == QPoint(r, c) && values_.contains(p.key()))
                    v = values_.value(p.key());
            row << v;
        }
        rows << row;
    }
    QStringList headers;
    for (int c = 0; c < columnCount(); ++c)
        headers << QString();
    const XlsxOutcome out = writeXlsx(path, headers, rows, QStringLiteral("营业报表"));
    if (!out.ok && error)
        *error = out.error;
    return out.ok;
}

// The keys are (column, row) pairs. The first line is the heading, and the five-pair lines set the
// width at 10 columns.
QList<ReportGrid::Line> financeReportLayout()
{
    using P = ReportGrid::Pair;
    return {
        {QStringLiteral("营业报表"), {}},
        {{}, {P{QStringLiteral("统计条件"), {5, 14}}, P{QStringLiteral("统计人"), {12, 14}}, P{QStringLiteral("统计时间"), {14, 14}}}},
        {{}, {P{QStringLiteral("总消费金额"), {2, 5}}, P{QStringLiteral("基础消费"), {4, 5}}, P{QStringLiteral("商品消费(含外卖)"), {4, 7}},
              P{QStringLiteral("服务消费"), {4, 9}}, P{QStringLiteral("租赁消费"), {4, 11}}}},
        {{}, {P{QStringLiteral("总优惠金额"), {6, 5}}, P{QStringLiteral("免单优惠"), {8, 5}}, P{QStringLiteral("特殊优惠"), {8, 9}},
              P{QStringLiteral("优惠后金额"), {11, 5}}}},
        {{}, {P{QStringLiteral("卡结金额"), {13, 5}}, P{QStringLiteral("现金结金额"), {13, 9}}, P{QStringLiteral("台内结账"), {15, 5}},
              P{QStringLiteral("外卖结账"), {15, 9}}}},
        {{}, {P{QStringLiteral("台内现金"), {17, 5}}, P{QStringLiteral("台内卡结"), {17, 7}}, P{QStringLiteral("外卖卡结"), {17, 9}},
              P{QStringLiteral("外卖现金"), {17, 11}}}},
        {{}, {P{QStringLiteral("实收现金"), {2, 13}}, P{QStringLiteral("现金结账"), {4, 13}}, P{QStringLiteral("正常充值"), {4, 14}},
              P{QStringLiteral("平帐充值"), {4, 15}}}},
        {{}, {P{QStringLiteral("赠送金额次数"), {3, 16}}, P{QStringLiteral("赠送金额"), {5, 16}}, P{QStringLiteral("赠送积分次数"), {8, 16}},
              P{QStringLiteral("赠送积分"), {12, 16}}}},
        {{}, {P{QStringLiteral("代金券单数"), {14, 16}}, P{QStringLiteral("代金券张数"), {16, 16}}}},
        {{}, {P{QStringLiteral("结账单数"), {19, 5}}, P{QStringLiteral("新发卡数"), {19, 7}}, P{QStringLiteral("换台数"), {19, 9}},
              P{QStringLiteral("特殊结账数"), {19, 11}}, P{QStringLiteral("免单结账数"), {19, 13}}}},
    };
}

// At most three pairs per line give 6 columns; in a two-pair line the second value sits at column
// 3 and spans to column 5.
QList<ReportGrid::Line> checkoutSummaryLayout()
{
    using P = ReportGrid::Pair;
    return {
        {QStringLiteral("营业概况"), {}},
        {{}, {P{QStringLiteral("从"), {3, 3}}, P{QStringLiteral("至"), {6, 3}}}},
        {{}, {P{QStringLiteral("新发卡数"), {5, 5}}, P{QStringLiteral("卡内收入"), {5, 11}}, P{QStringLiteral("现金结账"), {5, 13}}}},
        {{}, {P{QStringLiteral("外卖现金"), {5, 15}}, P{QStringLiteral("充值金额"), {5, 17}}, P{QStringLiteral("现金合计"), {8, 13}}}},
        {{}, {P{QStringLiteral("结账单数"), {4, 21}}, P{QStringLiteral("并单数"), {7, 21}}, P{QStringLiteral("换台数"), {4, 22}}}},
        {{}, {P{QStringLiteral("免单金额"), {8, 7}}, P{QStringLiteral("特殊结账金额"), {8, 11}}}},
        {{}, {P{QStringLiteral("操作员"), {4, 24}}, P{QStringLiteral("打印时间"), {8, 24}}}},
    };
}

} // namespace lanvira::ui
