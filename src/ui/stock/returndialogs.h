// Putting returned goods back into the bar's stock: the return history "退货入库管理"
// (TBackInputInfF) and the stock-return dialog "退货入库商品信息" (TBackInputF) with its table
// and take-away tabs. The ticked records are known by their ids, kept in the list items.
#pragma once

#include "common/recordlist.h"
#include "stock/issue.h"
#include "stock/stockwidgets.h"

class QComboBox;
class QListWidget;
class QTabWidget;

namespace lanvira::ui {

inline const QString kReturnModule = QStringLiteral("退货入库");
inline constexpr int kReturnIdRole = Qt::UserRole + 10;

class TBackInputF : public QDialog {
    Q_OBJECT
public:
    explicit TBackInputF(ListContext context, QWidget *parent = nullptr);
    // "退货" of the current tab.
    void putBack();
    void reload();
    QTabWidget *tabs() const { return tabs_; }
    QComboBox *stationBox() const { return station_; }
    QComboBox *tableBox() const { return table_; }
    QComboBox *receiptBox() const { return receipt_; }
    QListWidget *tableReturns() const { return tableReturns_; }
    QListWidget *takeAwayReturns() const { return takeAwayReturns_; }

private:
    void fillTables();
    void fillTableReturns();
    void fillTakeAwayReturns();

    ListContext ctx_;
    QTabWidget *tabs_;
    QComboBox *station_;
    QComboBox *table_;
    QComboBox *receipt_;
    QListWidget *tableReturns_;
    QListWidget *takeAwayReturns_;
};

class TBackInputInfF : public RecordList {
    Q_OBJECT
public:
    explicit TBackInputInfF(ListContext context, QWidget *parent = nullptr);
    DateTimeRange range() const { return range_; }
    QComboBox *kindBox() const { return kind_; }

private:
    void kindChanged();

    DateTimeRange range_;
    QComboBox *kind_ = nullptr;
};

} // namespace lanvira::ui
