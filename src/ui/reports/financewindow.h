// The finance summary window "财务统计" (TFrinaceTJF): the report grid, the category tree, the
// charts, the comparison snapshot and its analysis. The summary runs off the window's thread
// on a connection of its own, under a progress dialog that can cancel it.
#pragma once

#include "common/recordlist.h"
#include "reports/finance.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace lanvira::ui {

class ChartAdapter;
class ReportGrid;

namespace financemsg {
inline const QString Done = QStringLiteral("统计完成！");
inline const QString NoValue = QStringLiteral("请先进行统计再双击查看图形报表！");
inline const QString Stored =
    QStringLiteral("当前统计结果已经加入待比较库，您可以重新设定条件进行统计然后与该结果进行对比分析！");
inline const QString RunFirst = QStringLiteral("请先统计，再进行分析！");
inline const QString NothingStored = QStringLiteral("库中没有待比较数据！");
inline const QString Analysed = QStringLiteral("分析完毕！");
} // namespace financemsg

class TFrinaceTJF : public QDialog {
    Q_OBJECT
public:
    TFrinaceTJF(ListContext context, QWidget *parent = nullptr);

    // 统计: the summary of the boxes' period and cashier; false when it was cancelled or failed.
    bool runStatistics(bool quiet = false);
    void storeForComparison(bool quiet = false);
    void analyse(bool quiet = false);
    // The chart of the node at `path` (labels from the root down).
    void chartOf(const QStringList &path, bool quiet = false);

    void setPeriod(const QDateTime &start, const QDateTime &end);
    void setCashier(const QString &cashier);
    void setThreshold(int value);
    void setComparison(bool on);

    ReportGrid *reportGrid() const { return grid_; }
    ChartAdapter *chart() const { return chart_; }
    QTreeWidget *tree() const { return tree_; }
    QString analysisText() const;
    const std::optional<FinanceSummary> &summary() const { return summary_; }

private:
    FinancePeriod periodFromBoxes() const;
    std::optional<FinanceSummary> compute(const FinancePeriod &period);
    void fillTree();
    void onDoubleClick(QTreeWidgetItem *item);
    void printReport();
    void savePicture();
    void exportWorkbook();

    ListContext ctx_;
    QDateTimeEdit *start_;
    QDateTimeEdit *end_;
    QComboBox *cashier_;
    QComboBox *chartKind_;
    QSpinBox *threshold_;
    QCheckBox *comparison_;
    QPushButton *store_;
    QTreeWidget *tree_;
    ReportGrid *grid_;
    ChartAdapter *chart_;
    QPlainTextEdit *result_;
    QWidget *leftPanel_;
    std::optional<FinanceSummary> summary_;
    bool done_ = false;
};

} // namespace lanvira::ui
