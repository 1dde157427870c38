// The list windows' grid.
#include "common/sortablegrid.h"

#include "common/excelexport.h"
#include "common/timetext.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

namespace lanvira::ui {
namespace {

QList<Column> textColumns(const QStringList &captions)
{
    QList<Column> out;
    // Every caption-only column is of the Text kind.
    for (const QString &c : captions)
        out << Column{c, Column::Text};
    return out;
}

bool isEmptyValue(const QVariant &v)
{
    // Invalid values, null values and empty strings count as empty; "0" or 0 does not.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The text a date or date-time sorts by: its yyyy-MM-dd HH:mm:ss form orders as time does.
QString dateSortText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return dateText(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeText(v.toDateTime());
    // Any other type sorts by its own string, so a date held as text sorts by that text.
    return v.toString();
}

// Empty cells first; numbers by value, before anything that is not a number; dates by time;
// text case-insensitively.
bool valueLess(Column::Kind kind, const QVariant &a, const QVariant &b)
{
    const bool emptyA = isEmptyValue(a);
    const bool emptyB = isEmptyValue(b);
    // Two empty cells are equal (neither is less), and an empty cell sorts before any non-empty
    // one.
    if (emptyA || emptyB)
        return emptyA && !emptyB;
    switch (kind) {
    case Column::Number:
    case Column::Money: {
        bool okA = false;
        bool okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        // For example, 9 sorts before 10 here, although as text "10" would come first.
        if (okA && okB)
            return x < y;
        // When only one value parses as a number, it goes first. When neither parses, the
        // comparison falls through to case-insensitive text.
        if (okA != okB)
            return okA;
        break;
    }
    case Column::Date:
    case Column::DateTime:
        return dateSortText(a) < dateSortText(b);
    case Column::Text:
        break;
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
}

class GridCell : public QStandardItem {
public:
    GridCell(Column::Kind kind, const QVariant &value) : QStandardItem(cellText(kind, value)), kind_(kind)
    {
        // The cell shows the formatted text but keeps the raw value under kCellValueRole. Sorting
        // reads that raw value, not the displayed text.
        setData(value, kCellValueRole);
        setEditable(false);
        if (kind == Column::Number || kind == Column::Money)
            setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QStandardItem &other) const override
    {
        // QStandardItemModel::sort calls this operator. Both items come from the sorted column, so
        // this cell's kind_ applies to both.
        return valueLess(kind_, data(kCellValueRole), other.data(kCellValueRole));
    }

private:
    Column::Kind kind_;
};

} // namespace

QString cellText(Column::Kind kind, const QVariant &value)
{
    if (isEmptyValue(value))
        return {};
    switch (kind) {
    case Column::Number:
    case Column::Money:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    case Column::Date:
        // A date-time in a Date column shows only its date.
        return value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime ? dateText(value.toDate())
                                                                                            : value.toString();
    case Column::DateTime:
        return value.typeId() == QMetaType::QDateTime ? dateTimeText(value.toDateTime()) : value.toString();
    case Column::Text:
        break;
    }
    return value.toString();
}

void SortableGrid::setColumns(const QList<Column> &columns)
{
    // clear() also drops the header captions, so they are set again below. The sort column is
    // reset because an old index has no meaning for new columns.
    model_->clear();
    model_->setColumnCount(int(columns.size()));
    columns_ = columns;
    sortColumn_ = -1;
    showCaptions(false);
}

SortableGrid::SortableGrid(const QList<Column> &columns, QWidget *parent)
    : QTableView(parent), model_(new QStandardItemModel(0, int(columns.size()), this)), columns_(columns)
{
    setModel(model_);
    showCaptions(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selection is by whole rows, one at a time; currentKey reads the key stored on column 0 of
    // the current row.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    // Clicking a caption sorts by that column; sortBy toggles the order on repeated clicks.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SortableGrid::sortBy);
}

SortableGrid::SortableGrid(const QStringList &captions, QWidget *parent) : SortableGrid(textColumns(captions), parent)
{
}

void SortableGrid::clearRows()
{
    model_->removeRows(0, model_->rowCount());
}

void SortableGrid::appendCells(const QVariant &key, const QVariantList &values)
{
    QList<QStandardItem *> items;
    for (qsizetype c = 0; c < columns_.size(); ++c)
        items << new GridCell(columns_.at(c).kind, values.value(c));
    if (!items.isEmpty())
        items.first()->setData(key, kRowKeyRole);
    model_->appendRow(items);
}

void SortableGrid::addRow(const QStringList &texts)
{
    QVariantList values;
    for (const QString &t : texts)
        values << t;
    // Rows added from plain text have no key, so currentKey is invalid on them and selectKey
    // cannot find them.
    appendCells(QVariant(), values);
    // Re-sorts after each added row so an active sort stays in effect.
    if (sortColumn_ >= 0)
        model_->sort(sortColumn_, order_);
}

void SortableGrid::addRecord(const ListRow &row)
{
    appendCells(row.key, row.values);
    if (sortColumn_ >= 0)
        model_->sort(sortColumn_, order_);
}

void SortableGrid::setRecords(const QList<ListRow> &rows)
{
    // The current key is taken before the rows are cleared. After the reload and a single re-sort,
    // the row with that key is selected again, wherever the sort placed it.
    const QVariant kept = currentKey();
    clearRows();
    for (const ListRow &r : rows)
        appendCells(r.key, r.values);
    if (sortColumn_ >= 0)
        model_->sort(sortColumn_, order_);
    if (kept.isValid())
        selectKey(kept);
}

int SortableGrid::rowCount() const
{
    return model_->rowCount();
}

QVariant SortableGrid::keyOfRow(int row) const
{
    // A row out of range gives an invalid index, whose data is an invalid QVariant.
    return model_->index(row, 0).data(kRowKeyRole);
}

QVariant SortableGrid::currentKey() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    return keyOfRow(current.row());
}

bool SortableGrid::selectKey(const QVariant &key)
{
    for (int r = 0; r < model_->rowCount(); ++r) {
        // The first match wins, so with duplicate keys the first row in the current order is
        // selected.
        if (keyOfRow(r) == key) {
            selectRow(r);
            setCurrentIndex(model_->index(r, 0));
            return true;
        }
    }
    return false;
}

QString SortableGrid::currentText(int column) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Returns the displayed text, not the raw value.
    return model_->index(current.row(), column).data().toString();
}

void SortableGrid::selectRowWithText(int column, const QString &text)
{
    for (int r = 0; r < model_->rowCount(); ++r) {
        // Matches the displayed text produced by cellText; the first matching row is selected, and
        // nothing changes when none matches.
        if (model_->index(r, column).data().toString() == text) {
            selectRow(r);
            setCurrentIndex(model_->index(r, 0));
            return;
        }
    }
}

QString SortableGrid::caption(int column) const
{
    return model_->headerData(column, Qt::Horizontal).toString();
}

int SortableGrid::widthForAllColumns() const
{
    // The frame, a vertical scroll bar should the rows outgrow the window, and the grid lines.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + (showGrid() ? 2 : 0);
    for (int c = 0; c < model_->columnCount(); ++c)
        width += qMax(horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c));
    return width;
}

void SortableGrid::sortBy(int column)
{
    // A newly clicked column starts ascending. Clicking the same column again flips ascending to
    // descending and descending back to ascending.
    order_ = (column == sortColumn_ && order_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    model_->sort(column, order_);
    // The sorted column's caption gets an ↑ or ↓ mark.
    showCaptions(true);
}

void SortableGrid::showCaptions(bool withMark)
{
    for (int c = 0; c < columns_.size(); ++c) {
        QString text = columns_[c].caption;
        if (withMark && c == sortColumn_)
            text += order_ == Qt::AscendingOrder ? QStringLiteral("↑") : QStringLiteral("↓");
        model_->setHeaderData(c, Qt::Horizontal, text);
    }
}

void SortableGrid::exportToExcel(QWidget *parent, const QString &title, const QString &outputDir, const QDate &today)
{
    // The captions are written without sort marks while exporting, so the exported headings carry
    // no arrows. The mark is restored afterwards only if a sort is active.
    showCaptions(false);
    exportGridToExcel(parent, *model_, title, outputDir, today);
    showCaptions(sortColumn_ >= 0);
}

} // namespace lanvira::ui
