// The grid of every list window.
#pragma once

#include "common/listrow.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>

class QStandardItemModel;

namespace lanvira::ui {

// A column of a list: its caption and what its values are. Numbers, money and dates sort as
// values (灯控编号 1, 2, 10) and export as numbers; text sorts case-insensitively.
struct Column {
    enum Kind { Text, Number, Money, Date, DateTime };
    QString caption;
    Kind kind = Text;
};

// The typed value of a cell (its display text is Qt::DisplayRole) and the row's key, kept
// on the first cell of a row.
inline constexpr int kCellValueRole = Qt::UserRole + 1;
inline constexpr int kRowKeyRole = Qt::UserRole + 2;

// How a value of a column is shown: money and numbers in their shortest form, dates as
// yyyy-MM-dd, date-times as yyyy-MM-dd HH:mm:ss, a null value as an empty cell.
QString cellText(Column::Kind kind, const QVariant &value);

// The grid of a list window: read-only rows selected whole; a click on a column title sorts
// by it, toggling ascending and descending, and marks the title with "↑" or "↓".
class SortableGrid : public QTableView {
    Q_OBJECT
public:
    explicit SortableGrid(const QList<Column> &columns, QWidget *parent = nullptr);
    // A grid of text columns.
    explicit SortableGrid(const QStringList &captions, QWidget *parent = nullptr);

    const QList<Column> &columns() const { return columns_; }
    // Replaces the columns (and drops the rows): for a list whose columns follow its filter.
    void setColumns(const QList<Column> &columns);
    void clearRows();
    void addRow(const QStringList &texts);
    void addRecord(const ListRow &row);
    // Replaces the rows, keeping the sort and the selected record (by its key) where it is
    // still there.
    void setRecords(const QList<ListRow> &rows);
    int rowCount() const;

    // The key of the current row; invalid without a selection.
    QVariant currentKey() const;
    QVariant keyOfRow(int row) const;
    bool selectKey(const QVariant &key);
    // Text of a column of the current row; empty without a selection.
    QString currentText(int column) const;
    void selectRowWithText(int column, const QString &text);

    QStandardItemModel *gridModel() const { return model_; }
    // The header caption of a column as shown (with the sort mark).
    QString caption(int column) const;
    // The width the grid needs to show every column whole.
    int widthForAllColumns() const;
    // Exports the rows with the plain captions (numbers and money as numeric cells).
    void exportToExcel(QWidget *parent, const QString &title, const QString &outputDir,
                       const QDate &today = QDate::currentDate());

private:
    void sortBy(int column);
    void showCaptions(bool withMark);
    void appendCells(const QVariant &key, const QVariantList &values);

    QStandardItemModel *model_;
    QList<Column> columns_;
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace lanvira::ui
