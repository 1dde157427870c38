// The grid of every list window.
#pragma once

#include <QString>
#include <QStringList>
#include <QTableView>

class QStandardItemModel;

namespace lanvira::ui {

// The grid of a list window: read-only rows selected whole; a click on a column title sorts
// by it, toggling ascending and descending, and marks the title with "↑" or "↓".
class SortableGrid : public QTableView {
    Q_OBJECT
public:
    explicit SortableGrid(const QStringList &captions, QWidget *parent = nullptr);
    void clearRows();
    void addRow(const QStringList &texts);
    int rowCount() const;
    // Text of a column of the current row; empty without a selection.
    QString currentText(int column) const;
    void selectRowWithText(int column, const QString &text);
    QStandardItemModel *gridModel() const { return model_; }
    // The header caption of a column as shown (with the sort mark).
    QString caption(int column) const;
    // Exports the rows with the plain captions.
    void exportToExcel(QWidget *parent, const QString &title, const QString &outputDir);

private:
    void sortBy(int column);
    void showCaptions(bool withMark);

    QStandardItemModel *model_;
    QStringList captions_;
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace lanvira::ui
