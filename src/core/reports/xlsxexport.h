// Lists exported to Excel: the shaping rules of the export (columns, the 性别 column, the
// file name) and the writer of a real .xlsx workbook.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lanvira {

// The consumption journal carries two trailing helper columns that are not exported.
inline const QString kConsumptionJournalTitle = QStringLiteral("消费流水");

// How many of a list's `columns` are exported under `title`.
int exportedColumnCount(const QString &title, int columns);

// The text written for one cell: a 性别 column holds 0 for men, anything else for women.
QString exportCellText(const QString &header, const QString &value);

// The cell written for a typed value: a number stays a number, except in a 性别 column,
// which exportCellText turns into text like any other value.
QVariant exportCellValue(const QString &header, const QVariant &value);

// outputDir + "/" + title + "_" + yyyy-MM-dd + ".xlsx". Characters a file name cannot hold
// (path separators above all) are replaced by "_" so that data never chooses the folder.
QString exportFilePath(const QString &outputDir, const QString &title, const QDate &day);

struct XlsxOutcome {
    bool ok = false;
    QString error; // why nothing was written
};

// Writes `headers` into row 1 and `rows` below them, every cell as text, into a temporary
// file beside `path` that replaces `path` only once it is complete. On failure `path` is
// left as it was.
XlsxOutcome writeXlsx(const QString &path, const QStringList &headers, const QList<QStringList> &rows,
                      const QString &sheetName = QStringLiteral("Sheet1"));

// The same with typed cells: a number (int, qint64, double) becomes a numeric cell that a
// spreadsheet can sum, anything else its text; a null value leaves the cell empty.
XlsxOutcome writeXlsx(const QString &path, const QStringList &headers, const QList<QVariantList> &rows,
                      const QString &sheetName = QStringLiteral("Sheet1"));

// True for the values writeXlsx stores as numbers.
bool isNumericCell(const QVariant &value);

} // namespace lanvira
