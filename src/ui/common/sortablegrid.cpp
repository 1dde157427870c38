// The list windows' grid.
#include "common/sortablegrid.h"

#include "common/excelexport.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace lanvira::ui {

SortableGrid::SortableGrid(const QStringList &captions, QWidget *parent)
    : QTableView(parent), model_(new QStandardItemModel(0, int(captions.size()), this)), captions_(captions)
{
    setModel(model_);
    showCaptions(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SortableGrid::sortBy);
}

void SortableGrid::clearRows()
{
    model_->removeRows(0, model_->rowCount());
}

void SortableGrid::addRow(const QStringList &texts)
{
    QList<QStandardItem *> items;
    for (const QString &t : texts)
        items << new QStandardItem(t);
    model_->appendRow(items);
    if (sortColumn_ >= 0)
        model_->sort(sortColumn_, order_);
}

int SortableGrid::rowCount() const
{
    return model_->rowCount();
}

QString SortableGrid::currentText(int column) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    return model_->index(current.row(), column).data().toString();
}

void SortableGrid::selectRowWithText(int column, const QString &text)
{
    for (int r = 0; r < model_->rowCount(); ++r) {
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

void SortableGrid::sortBy(int column)
{
    order_ = (column == sortColumn_ && order_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    model_->sort(column, order_);
    showCaptions(true);
}

void SortableGrid::showCaptions(bool withMark)
{
    for (int c = 0; c < captions_.size(); ++c) {
        QString text = captions_[c];
        if (withMark && c == sortColumn_)
            text += order_ == Qt::AscendingOrder ? QStringLiteral("↑") : QStringLiteral("↓");
        model_->setHeaderData(c, Qt::Horizontal, text);
    }
}

void SortableGrid::exportToExcel(QWidget *parent, const QString &title, const QString &outputDir)
{
    showCaptions(false);
    exportGridToExcel(parent, *model_, title, outputDir);
    showCaptions(sortColumn_ >= 0);
}

} // namespace lanvira::ui
