// The table board widget and its model.
#include "tables/tableboard.h"

#include "tables/tablepictures.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

namespace lanvira::ui {
namespace {

// Model column 0 is the table name, and model column c shows the row's board text at c-1. The
// state, lamp and amount columns below are numbered in model columns.
constexpr int kNameColumn = 0;
// Model columns (the board column + 1).
constexpr int kStateColumn = 4;
constexpr int kLampColumn = 17;

bool isAmountColumn(int column)
{
    // Amount columns are right-aligned in data().
    return (column >= 7 && column <= 11) || column == 16 || column == 18;
}

// Case-insensitive order in which runs of digits compare as numbers, and two texts that
// are both numbers compare by value.
int naturalCompare(const QString &a, const QString &b)
{
    // When both whole texts parse as numbers they compare by value, so "9" sorts before "10" and
    // "2.5" before "10".
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return x < y ? -1 : (x > y ? 1 : 0);
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        // A run of digits in each text compares as a number: "A9" against "A10" compares 9 with 10
        // and gives -1. Runs of equal value such as "07" and "7" count as equal, and the walk goes
        // on after them.
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int ie = i;
            int je = j;
            while (ie < a.size() && a.at(ie).isDigit())
                ++ie;
            while (je < b.size() && b.at(je).isDigit())
                ++je;
            const QString da = a.mid(i, ie - i);
            const QString db = b.mid(j, je - j);
            const qulonglong na = da.toULongLong();
            const qulonglong nb = db.toULongLong();
            if (na != nb)
                return na < nb ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        // Other characters compare one at a time, ignoring case.
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // When one text is used up, the shorter remainder sorts first: "A1" before "A1b".
    return int(a.size() - i) - int(b.size() - j);
}

QIcon blankIcon()
{
    // Built once on the first call and shared. It holds a transparent pixmap at each size the
    // views use, so rows without a picture still reserve the picture's room.
    static const QIcon blank = [] {
        QIcon icon;
        for (int size : {kLargePictureSize, kSmallPictureSize, 24, 16}) {
            QPixmap pix(size, size);
            pix.fill(Qt::transparent);
            icon.addPixmap(pix);
        }
        return icon;
    }();
    return blank;
}

// The icon view shows the name with a second line of state (or time and total), centred in
// cells of one size.
class IconTextDelegate : public QStyledItemDelegate {
public:
    explicit IconTextDelegate(QListView *view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Each item is 4 px smaller than its grid cell in each direction, so it fits inside the
        // cell. Without a grid size, the style's own size is used.
        const QSize grid = view_->gridSize();
        if (grid.isValid())
            return grid - QSize(4, 4);
        return QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The icon view shows the two-line IconTextRole text instead of the display text, centred
        // under the picture.
        option->text = index.data(BoardModel::IconTextRole).toString();
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationSize = view_->iconSize();
    }

private:
    QListView *view_;
};

} // namespace

int BoardModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int BoardModel::columnCount(const QModelIndex &parent) const
{
    // The model has kBoardColumns board columns plus the name column.
    return parent.isValid() ? 0 : kBoardColumns + 1;
}

QVariant BoardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const BoardRow &r = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The texts are cached per row in setRows. value() gives an empty string for a column a
        // row's list lacks.
        return column == kNameColumn ? r.tableName : texts_.at(index.row()).value(column - 1);
    case Qt::DecorationRole:
        if (column != kNameColumn)
            return {};
        // A table under maintenance has no picture; an empty one keeps the names in line.
        return r.imageIndex() < 0 ? blankIcon() : tableIcon(r.imageIndex());
    case Qt::TextAlignmentRole:
        if (isAmountColumn(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == kStateColumn || column == kLampColumn)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The state column's text colour follows the row's state; other columns keep the view's
        // colour.
        if (column == kStateColumn) {
            switch (r.state) {
            case TableState::InUse: return QColor(0xc6, 0x28, 0x28);
            case TableState::Paused: return QColor(0xb3, 0x6b, 0x00);
            case TableState::Maintenance: return QColor(0x80, 0x80, 0x80);
            case TableState::Idle: return QColor(0x2e, 0x7d, 0x32);
            }
        }
        return {};
    case Qt::ToolTipRole:
        if (!r.priceError.isEmpty())
            return r.priceError;
        return {};
    case IconTextRole:
        // A line separator, not "\n": item views draw a newline as nothing.
        if (r.hasPlay)
            return r.tableName + QChar(QChar::LineSeparator) + r.playedTimeText() + QStringLiteral("  ¥") +
                   texts_.at(index.row()).value(10);
        return r.tableName + QChar(QChar::LineSeparator) + r.stateText();
    case TableNameRole:
        return r.tableName;
    default:
        return {};
    }
}

QVariant BoardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kNameColumn)
        return QStringLiteral("桌台名称");
    return boardColumnHeaders().value(section - 1);
}

void BoardModel::sort(int column, Qt::SortOrder order)
{
    // The column and order are stored before the range check, so setRows reapplies the chosen sort
    // to every new set of rows.
    sortColumn_ = column;
    sortOrder_ = order;
    if (column < 0 || column > kBoardColumns)
        return;
    // The whole reorder happens inside one model reset, which drops the views' selection. This is
    // why TableBoard saves the selection by name and restores it.
    beginResetModel();
    // Positions are sorted, not rows, so rows_ and texts_ stay paired. The stable sort keeps rows
    // with equal texts in their previous order in either direction.
    QList<int> positions(rows_.size());
    for (int i = 0; i < positions.size(); ++i)
        positions[i] = i;
    auto textOf = [this, column](int row) {
        return column == kNameColumn ? rows_.at(row).tableName : texts_.at(row).value(column - 1);
    };
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = naturalCompare(textOf(a), textOf(b));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<BoardRow> rows;
    QList<QStringList> texts;
    for (int i : positions) {
        rows << rows_.at(i);
        texts << texts_.at(i);
    }
    rows_ = std::move(rows);
    texts_ = std::move(texts);
    endResetModel();
}

void BoardModel::setRows(QList<BoardRow> rows)
{
    // The column texts are computed once per row here. data() and sort read this cache.
    beginResetModel();
    rows_ = std::move(rows);
    texts_.clear();
    for (const BoardRow &r : rows_)
        texts_ << r.columns();
    endResetModel();
    if (sortColumn_ >= 0)
        sort(sortColumn_, sortOrder_);
}

const BoardRow *BoardModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? &rows_.at(row) : nullptr;
}

int BoardModel::rowOfTable(const QString &table) const
{
    // A linear search that returns the first row with that name.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).tableName == table)
            return i;
    return -1;
}

TableBoard::TableBoard(QWidget *parent) : QWidget(parent), model_(new BoardModel(this))
{
    setObjectName(QStringLiteral("BSLV"));
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("BSLV_List"));
    icons_ = new QListView(this);
    icons_->setObjectName(QStringLiteral("BSLV_Icons"));
    list_->setModel(model_);
    icons_->setModel(model_);
    // Both views share one selection model, so a row selected in either view is selected in both.
    // selectedRow reads it through the list.
    icons_->setSelectionModel(list_->selectionModel());
    setUpList();
    setUpIcons();

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(list_);
    stack_->addWidget(icons_);

    connect(list_, &QAbstractItemView::doubleClicked, this, &TableBoard::activate);
    connect(icons_, &QAbstractItemView::doubleClicked, this, &TableBoard::activate);
    // restoring_ holds back the signal while a sort or setRows reselects the row, so one change
    // does not emit several signals.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!restoring_)
            Q_EMIT selectionChanged(selectedTable());
    });
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(list_), static_cast<QAbstractItemView *>(icons_)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { Q_EMIT contextMenuWanted(view->viewport()->mapToGlobal(pos)); });
    }
}

void TableBoard::setUpList()
{
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(24, 24));
    list_->setAllColumnsShowFocus(true);
    QHeaderView *header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Widths that fit the texts the columns hold (a play id is 17 digits, a time 19 characters).
    const int widths[kBoardColumns + 1] = {96, 84, 150, 68, 64, 84, 150, 72, 72, 72, 72, 76,
                                           72, 100, 72, 96, 72, 64, 128};
    // The widths array has one entry per model column and must grow with kBoardColumns.
    for (int c = 0; c <= kBoardColumns; ++c)
        list_->setColumnWidth(c, widths[c]);
    // A click on a title sorts by it; clicking the same title again turns the order round.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
        // The first click on a title sorts ascending, and a second click on the same title flips
        // the order. A click on another title starts again at ascending.
        const bool same = header->isSortIndicatorShown() && header->sortIndicatorSection() == section;
        const Qt::SortOrder order = same && header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(section, order);
        // The selected table is remembered by name, because the model reset inside sort clears the
        // selection.
        const QString selected = selectedTable();
        restoring_ = true;
        model_->sort(section, order);
        if (!selected.isEmpty())
            selectTable(selected);
        restoring_ = false;
    });
}

void TableBoard::setUpIcons()
{
    icons_->setViewMode(QListView::IconMode);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    icons_->setSelectionMode(QAbstractItemView::SingleSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setWordWrap(true);
    icons_->setSpacing(6);
    icons_->setItemDelegate(new IconTextDelegate(icons_));
    setLargeIcons(false);
}

void TableBoard::setLargeIcons(bool large)
{
    large_ = large;
    const int size = large ? kLargePictureSize : kSmallPictureSize;
    icons_->setIconSize(QSize(size, size));
    const QFontMetrics fm(icons_->font());
    // Room for the picture and two lines of text ("12号台", "01:30  ¥125.5").
    const int width = qMax(size + 24, fm.horizontalAdvance(QStringLiteral("00:00  ¥0000.00")) + 12);
    icons_->setGridSize(QSize(width, size + 2 * fm.height() + 14));
}

void TableBoard::setLayoutMode(BoardLayout layout)
{
    layout_ = layout;
    if (layout == BoardLayout::List) {
        stack_->setCurrentWidget(list_);
        return;
    }
    // IconsFromTop lays the icons out in rows from left to right. Any other icon layout fills
    // columns from top to bottom.
    icons_->setFlow(layout == BoardLayout::IconsFromTop ? QListView::LeftToRight : QListView::TopToBottom);
    icons_->setWrapping(true);
    stack_->setCurrentWidget(icons_);
}

void TableBoard::setRows(QList<BoardRow> rows)
{
    const QString selected = selectedTable();
    restoring_ = true;
    model_->setRows(std::move(rows));
    if (!selected.isEmpty())
        selectTable(selected);
    restoring_ = false;
    // A signal is emitted once, after restoring, and only when the selection changed, for example
    // when the selected table vanished from the new rows.
    if (selectedTable() != selected)
        Q_EMIT selectionChanged(selectedTable());
}

const BoardRow *TableBoard::selectedRow() const
{
    // With whole rows selected, there is one index per column. All of them share a row, so the
    // first one is enough.
    const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return nullptr;
    return model_->rowAt(rows.first().row());
}

QString TableBoard::selectedTable() const
{
    const BoardRow *row = selectedRow();
    return row ? row->tableName : QString();
}

void TableBoard::selectTable(const QString &table)
{
    const int row = model_->rowOfTable(table);
    // An unknown name clears the selection instead of leaving the old row selected.
    if (row < 0) {
        list_->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    // The selected row is scrolled into view in whichever view is shown.
    if (stack_->currentWidget() == list_)
        list_->scrollTo(index);
    else
        icons_->scrollTo(index);
}

void TableBoard::clearSelection()
{
    list_->selectionModel()->clearSelection();
}

void TableBoard::activate(const QModelIndex &index)
{
    // A double-click on any column of a row reports that row's table.
    if (const BoardRow *row = model_->rowAt(index.row()))
        Q_EMIT rowActivated(row->tableName);
}

bool TableBoard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == list_ || watched == icons_)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on the board is a double-click on the selected row.
            if (const BoardRow *row = selectedRow())
                Q_EMIT rowActivated(row->tableName);
            // Return and Enter are consumed even with nothing selected, so the views never handle
            // them themselves.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lanvira::ui
