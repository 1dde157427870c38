// The report grid: a fixed layout of captions (with spans) and value cells addressed by the
// report's own (column, row) numbers, printed through a print preview, saved as a picture and
// exported as a workbook whose figures stay numbers.
#pragma once

#include "reports/finance.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTableWidget>

namespace lanvira::ui {

class ReportGrid : public QTableWidget {
    Q_OBJECT
public:
    // One line of the layout: a caption spanning the line, or caption/value pairs.
    struct Pair {
        QString caption;
        QPoint cell; // the report's (column, row) of the value; (0,0): none
    };
    struct Line {
        QString heading; // a line of its own when not empty
        QList<Pair> pairs;
    };

    explicit ReportGrid(const QList<Line> &layout, QWidget *parent = nullptr);

    // Writes the values into their cells: amounts as shortest decimal text, counts as integers.
    void setCells(const QList<ReportCell> &cells);
    // The value written into a report cell (invalid when there is none).
    QVariant cellValue(int column, int row) const;
    QString cellText(int column, int row) const;

    // The print preview of the grid under `title`, on the printer named (default when empty).
    void printPreview(const QString &title, const QString &printerName);
    // The grid as it shows on screen, saved as an image file (PNG by the name's suffix).
    bool saveImage(const QString &path);
    // Captions and values in their places; values as numeric cells.
    bool exportXlsx(const QString &path, QString *error = nullptr) const;

private:
    QHash<QPoint, QPoint> place_; // report cell -> (grid row, grid column)
    QHash<QPoint, QVariant> values_;
};

// The layouts of the two reports.
QList<ReportGrid::Line> financeReportLayout();
QList<ReportGrid::Line> checkoutSummaryLayout();

} // namespace lanvira::ui
