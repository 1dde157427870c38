// Grid export to Excel.
#include "common/excelexport.h"

#include "common/messages.h"
#include "common/sortablegrid.h"
#include "reports/xlsxexport.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lanvira::ui {

ExportResult exportGridToExcel(QWidget *parent, QAbstractItemModel &model, const QString &title,
                               const QString &outputDir, const QDate &today)
{
    // Two questions come before any work. A No to either returns Cancelled with nothing written.
    if (!ask(parent, QStringLiteral("是否真的要导出列表到Excel？")))
        return ExportResult::Cancelled;
    const QString path = exportFilePath(outputDir, title, today);
    if (QFileInfo::exists(path) && !ask(parent, QStringLiteral("此文件已存在,是否覆盖？")))
        return ExportResult::Cancelled;

    // A database-backed model hands out its rows in batches; the export wants all of them.
    while (model.canFetchMore({}))
        model.fetchMore({});
    // Only the first `columns` columns are written, as many as exportedColumnCount allows for this
    // title; columns beyond it are left out.
    const int columns = exportedColumnCount(title, model.columnCount());
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QList<QVariantList> rows;
    rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model.index(r, c);
            // A list window's cell carries its typed value; other models hand out typed
            // display data (a query model) or text.
            QVariant value = model.data(index, kCellValueRole);
            if (!value.isValid())
                value = model.data(index, Qt::DisplayRole);
            if (!isNumericCell(value))
                value = model.data(index, Qt::DisplayRole).toString();
            row << exportCellValue(headers.at(c), value);
        }
        rows << row;
    }

    const XlsxOutcome written = writeXlsx(path, headers, rows);
    const QString shownPath = QDir::toNativeSeparators(path);
    // On failure the warning names the file and adds writeXlsx's error text.
    if (!written.ok) {
        warn(parent, QStringLiteral("数据导出失败！导出文件为：\"") + shownPath + QStringLiteral("\" ，") + written.error);
        return ExportResult::Failed;
    }
    if (ask(parent, QStringLiteral("数据导出成功！导出文件为：\"") + shownPath + QStringLiteral("\" ，是否现在打开？")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return ExportResult::Written;
}

} // namespace lanvira::ui
