// The goods list "商品及套餐管理" (TConsumerGoodsInfF), the partner list "往来客户信息管理"
// (TCustomerInf_PrvF) and the goods picker "商品管理" (TConsumerGoodsInfprvF) of the stock-in.
#pragma once

#include "common/recordlist.h"
#include "goods/goodseditors.h"

class QLineEdit;
class QPushButton;

namespace lanvira::ui {

inline const QString kBundleButton = QStringLiteral("套餐管理");

GoodsContext goodsContext(const ListContext &context);

// Adds a button of a window's own to a list window's button row, before 关闭.
QPushButton *addListButton(RecordList &list, const QString &objectName, const QString &text);

class TConsumerGoodsInfF : public RecordList {
    Q_OBJECT
public:
    explicit TConsumerGoodsInfF(ListContext context, QWidget *parent = nullptr);
    // "套餐管理": the bundle editor in add mode (after the 添加 authorisation).
    void addBundle();
};

class TCustomerInf_PrvF : public RecordList {
    Q_OBJECT
public:
    explicit TCustomerInf_PrvF(ListContext context, QWidget *parent = nullptr);
};

// The picker lists every good that is not a bundle, filtered while the abbreviation is
// typed; a double-click (or Enter) chooses the row and closes the picker.
class TConsumerGoodsInfprvF : public RecordList {
    Q_OBJECT
public:
    explicit TConsumerGoodsInfprvF(ListContext context, QWidget *parent = nullptr);
    QLineEdit *filterBox() const { return filter_; }
    // The chosen good after the picker was accepted.
    const GoodsPick &chosen() const { return chosen_; }
    void choose();

private:
    QLineEdit *filter_ = nullptr;
    GoodsPick chosen_;
};

} // namespace lanvira::ui
