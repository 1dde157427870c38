// The consumption panel under the table board ("消费项目一览表"): on the left the class tabs
// (BSTC) and the goods list (BSLV_Consumers) where a double-click or Enter orders, with its
// menu BSPM1 (list or icon view, 批量消费); on the right the pages of what the selected
// running table has consumed (detail, merged, overview) with the detail menu BSPM3 (结束服务,
// 退货, 设置提成人, 刷新). It follows the board's selected row: expanded and filled for a running
// table, collapsed otherwise.
#pragma once

#include "common/session.h"
#include "orders/consumption.h"
#include "orders/orders.h"

#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTreeWidget;

namespace lanvira::ui {

struct DeskContext;
class TMainForm;
class TPLCusmerF;

namespace consumemenu {
inline const QString ListView = QStringLiteral("列表显示");
inline const QString IconView = QStringLiteral("图标显示");
inline const QString Batch = QStringLiteral("批量消费");
inline const QString EndService = QStringLiteral("结束服务");
inline const QString Return = QStringLiteral("退货");
inline const QString Commission = QStringLiteral("设置提成人");
inline const QString Refresh = QStringLiteral("刷新");
} // namespace consumemenu

inline const QString kConsumptionCaption = QStringLiteral("消费项目一览表");

class TConsumptionPanel : public QWidget {
    Q_OBJECT
public:
    TConsumptionPanel(DeskContext &context, TMainForm &window, QWidget *parent = nullptr);
    ~TConsumptionPanel() override;

    // Follows the board's selected row: a running table fills the panel (the tabs and goods
    // when the table changed, the shown page always), any other row collapses it.
    void followBoard();
    bool expanded() const { return expanded_; }

    QTabBar *tabs() const { return tabs_; }
    QTreeWidget *goodsList() const { return goods_; }
    QTabWidget *pages() const { return pages_; }
    QTreeWidget *detailList() const { return detail_; }
    QTreeWidget *mergedList() const { return merged_; }
    QTreeWidget *overviewList() const { return overview_; }
    QMenu *goodsMenu() const { return goodsMenu_; }
    QMenu *detailMenu() const { return detailMenu_; }
    QAction *action(const QString &entry) const;
    TPLCusmerF *batchDialog() const { return batch_; }

    // The commands, as the lists and menus run them.
    void orderCurrentGoods();
    void openBatch();
    void endService();
    void returnGoods();
    void setCommission();
    void fillDetail();
    // Sets which entries are enabled (each time a menu opens).
    void updateGoodsMenu();
    void updateDetailMenu();

    // The table the panel shows (empty when none) and its detail lines as last filled.
    const CurrentObject &current() const { return current_; }
    const std::vector<DetailLine> &detailLines() const { return lines_; }

private:
    void buildGoodsSide(QWidget *side);
    void buildPages(QWidget *side);
    void setExpanded(bool expanded);
    void fillTabs();
    void fillGoods();
    void fillPage(int page);
    void fillMerged();
    void fillOverview();
    void afterChange(const QString &notice);
    std::vector<DetailLine> selectedLines() const;
    OrderRequest orderRequest(const QString &goods) const;
    bool refuseWithoutRunningTable();

    DeskContext &ctx_;
    TMainForm &window_;
    CurrentObject current_;
    QString shownTable_;
    QString shownPlay_;
    QString shownClass_;
    bool expanded_ = false;
    std::vector<DetailLine> lines_;

    QLabel *caption_ = nullptr;
    QWidget *body_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *goodsViews_ = nullptr;
    QTreeWidget *goods_ = nullptr;
    QListWidget *goodsIcons_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QTreeWidget *detail_ = nullptr;
    QTreeWidget *merged_ = nullptr;
    QTreeWidget *overview_ = nullptr;
    QMenu *goodsMenu_ = nullptr;
    QMenu *detailMenu_ = nullptr;
    QList<QAction *> actions_;
    TPLCusmerF *batch_ = nullptr;
};

} // namespace lanvira::ui
