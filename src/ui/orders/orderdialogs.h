// The dialogs of the consumption panel: the batch order "批量消费" (TPLCusmerF, created once and
// shown without blocking the main window) and the commission persons "设置提成人" (TTcSetF).
#pragma once

#include "orders/consumption.h"
#include "orders/orders.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

namespace lanvira::ui {

struct DeskContext;

inline const QString kBatchNamePrompt = QStringLiteral("请输入商品缩写后回车");

class TPLCusmerF : public QDialog {
    Q_OBJECT
public:
    // `request` gives the order as the main window's selected table stands when "消费" is
    // pressed (the dialog does not block the window); `ordered` runs after a line was put on.
    TPLCusmerF(DeskContext &context, std::function<std::optional<OrderRequest>()> request,
               std::function<void()> ordered, QWidget *parent = nullptr);

    // Puts a good's name into the name box (the goods list's selected row).
    void setGoods(const QString &name);
    // Shows the dialog for a new use: quantity 1, the picking list for the name box's text,
    // the focus in the quantity box.
    void start();
    void consume();

    QLineEdit *nameBox() const { return name_; }
    QSpinBox *quantityBox() const { return quantity_; }
    QTreeWidget *grid() const { return grid_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid();
    void takeGridRow();

    DeskContext &ctx_;
    std::function<std::optional<OrderRequest>()> request_;
    std::function<void()> ordered_;
    QLineEdit *name_ = nullptr;
    QSpinBox *quantity_ = nullptr;
    QTreeWidget *grid_ = nullptr;
    QPushButton *consume_ = nullptr;
    bool stationKeeps_ = false;
};

class TTcSetF : public QDialog {
    Q_OBJECT
public:
    // The lines chosen in the detail list come as the first rows.
    TTcSetF(DeskContext &context, const QString &table, const QString &playId, const std::vector<DetailLine> &lines,
            QWidget *parent = nullptr);

    QComboBox *goodsBox() const { return goods_; }
    QComboBox *personBox() const { return person_; }
    QCheckBox *allRoles() const { return allRoles_; }
    QTableWidget *grid() const { return grid_; }
    void confirm();
    // The rows as they stand (without the empty last row).
    std::vector<CommissionRow> rows() const;

private:
    void addRow(const CommissionRow &row);
    void fillPersons();
    void goodsChosen(const QString &goods);
    void personChosen(const QString &person);

    DeskContext &ctx_;
    QString playId_;
    QLineEdit *table_ = nullptr;
    QComboBox *goods_ = nullptr;
    QComboBox *person_ = nullptr;
    QCheckBox *allRoles_ = nullptr;
    QTableWidget *grid_ = nullptr;
};

} // namespace lanvira::ui
