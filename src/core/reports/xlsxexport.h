// Lists exported to Excel: the shaping rules of the export (columns, the 性别 column, the
// file name) and the writer of a real .xlsx workbook.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

// The consumption journal carries two trailing helper columns that are not exported.
inline const QString kConsumptionJournalTitle = QStringLiteral("消费流水");

// How many of a list's `columns` are exported under `title`.
int exportedColumnCount(const QString &title, int columns);

// The text written for one cell: a 性别 column holds 0 for men, anything else for women.
QString exportCellText(const QString &header, const QString &value);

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

} // namespace lanvira
