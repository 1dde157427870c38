// The table board widget (BSLV): the board rows as a detail list with the table name and
// the 18 columns, or as pictures arranged from the top or from the left; sorting by a
// clicked column, a selection kept by table name across refreshes, double-click and Enter.
#pragma once

#include "tables/board.h"

#include <QAbstractTableModel>
#include <QWidget>

class QListView;
class QStackedLayout;
class QTreeView;

namespace lanvira::ui {

// The rows of the board for the views: column 0 is the table name with its picture, then
// the 18 board columns.
class BoardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text the icon view shows under a picture: the name, then the state or time and total.
    static constexpr int IconTextRole = Qt::UserRole + 1;
    static constexpr int TableNameRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Case-insensitive, with numbers in number order ("9号台" before "10号台", 75 before 100).
    void sort(int column, Qt::SortOrder order) override;

    void setRows(QList<BoardRow> rows);
    const QList<BoardRow> &rows() const { return rows_; }
    const BoardRow *rowAt(int row) const;
    int rowOfTable(const QString &table) const;

private:
    QList<BoardRow> rows_;
    QList<QStringList> texts_; // the 18 column texts of every row
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

enum class BoardLayout { List, IconsFromTop, IconsFromLeft };

class TableBoard : public QWidget {
    Q_OBJECT
public:
    explicit TableBoard(QWidget *parent = nullptr);

    // Replaces the rows; the selected table stays selected while it is on the board.
    void setRows(QList<BoardRow> rows);
    const QList<BoardRow> &rows() const { return model_->rows(); }
    BoardModel *model() const { return model_; }

    // The selected row, or null.
    const BoardRow *selectedRow() const;
    QString selectedTable() const;
    void selectTable(const QString &table);
    void clearSelection();

    void setLayoutMode(BoardLayout layout);
    BoardLayout layoutMode() const { return layout_; }
    void setLargeIcons(bool large);
    bool largeIcons() const { return large_; }

    QTreeView *listView() const { return list_; }
    QListView *iconView() const { return icons_; }

Q_SIGNALS:
    // Double-click or Enter on a row.
    void rowActivated(const QString &table);
    void selectionChanged(const QString &table);
    void contextMenuWanted(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate(const QModelIndex &index);
    void setUpList();
    void setUpIcons();

    BoardModel *model_;
    QTreeView *list_;
    QListView *icons_;
    QStackedLayout *stack_;
    BoardLayout layout_ = BoardLayout::List;
    bool large_ = false;
    bool restoring_ = false;
};

} // namespace lanvira::ui
