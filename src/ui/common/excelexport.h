// Exporting a list window's grid to an Excel workbook in the data folder's OutPut folder.
#pragma once

#include <QDate>
#include <QString>

class QWidget;
class QAbstractItemModel;

namespace lanvira::ui {

enum class ExportResult { Cancelled, Written, Failed };

// Asks "是否真的要导出列表到Excel？", writes the model's header captions and rows (numbers
// as numeric cells, everything else as the text shown) to outputDir/title_yyyy-MM-dd.xlsx (asking before it replaces an existing file),
// then offers to open it with the desktop's program for .xlsx files. A failed write is
// reported as such and leaves an existing file untouched.
ExportResult exportGridToExcel(QWidget *parent, QAbstractItemModel &model, const QString &title,
                               const QString &outputDir, const QDate &today = QDate::currentDate());

} // namespace lanvira::ui
