// The stock status "库存状态查询" (TStorageStateInfF): the warehouse (总库) or one bar, coloured
// by the stock limits, with the warehouse quantity beside a bar's; and the warehouse-to-bar
// transfer "商品调拨" (TTransferF) opened from it.
#pragma once

#include "common/recordlist.h"
#include "stock/stockwidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace lanvira::ui {

inline const QString kStockStateCommand = QStringLiteral("库存状态查询");
// The transfer moves goods into a bar's stock: it asks what a stock-in asks.
inline const QString kTransferModule = QStringLiteral("直接入库");

class TTransferF : public QDialog {
    Q_OBJECT
public:
    // `goods` and `bar` preselect the good and the receiving bar (may be empty).
    TTransferF(ListContext context, const QString &goods, const QString &bar, QWidget *parent = nullptr);
    void save();

private:
    void showQuantities();

    ListContext ctx_;
    QComboBox *goods_;
    QComboBox *bar_;
    QLineEdit *count_;
    QLabel *quantities_;
};

class TStorageStateInfF : public RecordList {
    Q_OBJECT
public:
    explicit TStorageStateInfF(ListContext context, QWidget *parent = nullptr);
    QComboBox *placeBox() const { return place_; }
    QLineEdit *filterBox() const { return filter_; }
    // "调拨到吧台": the transfer dialog, after the authorisation of a stock-in.
    void transfer();

private:
    void placeChanged();

    QComboBox *place_ = nullptr;
    QLineEdit *filter_ = nullptr;
    QHash<QString, StockLevel> levels_;
};

} // namespace lanvira::ui
