// Direct stock-in: the history "直接入库管理" (TStorageInfF) and the stock-in dialog
// "入库商品信息" (TStorageF) with its stock list and the goods picker.
#pragma once

#include "common/recordlist.h"
#include "stock/stockwidgets.h"

class QComboBox;
class QLineEdit;

namespace lanvira::ui {

inline const QString kStockInModule = QStringLiteral("直接入库");

class TStorageF : public QDialog {
    Q_OBJECT
public:
    explicit TStorageF(ListContext context, QWidget *parent = nullptr);
    void save();
    // The goods picker (Enter in an empty name box, or the button beside it).
    void pickGoods();
    // Fills the name and the last purchase price as the picker does, and moves on.
    void takePick(const QString &name, double price);
    SortableGrid *stockList() const { return stock_; }
    // Replaces the picker (tests): returns the chosen name and price, or false.
    void setPicker(std::function<bool(QWidget *parent, QString *name, double *price)> picker)
    {
        picker_ = std::move(picker);
    }

private:
    void refreshStock();

    ListContext ctx_;
    QLineEdit *name_;
    QLineEdit *count_;
    QLineEdit *price_;
    QComboBox *handler_;
    QComboBox *supplier_;
    QLineEdit *date_;
    SortableGrid *stock_;
    std::function<bool(QWidget *, QString *, double *)> picker_;
};

class TStorageInfF : public RecordList {
    Q_OBJECT
public:
    explicit TStorageInfF(ListContext context, QWidget *parent = nullptr);
    DateTimeRange range() const { return range_; }
    QComboBox *goodsFilter() const { return goods_; }

private:
    DateTimeRange range_;
    QComboBox *goods_ = nullptr;
};

} // namespace lanvira::ui
