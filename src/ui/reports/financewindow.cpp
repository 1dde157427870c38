/*
 * Builds the finance summary dialog. Its condition boxes feed a FinancePeriod, and compute runs
 * the summary on a worker thread with its own database connection while a progress dialog and a
 * local event loop keep the window responsive. A successful 统计 keeps that summary, fills the grid
 * and the category tree, and enables storing. Double-clicking a tree node, or changing the chart
 * type, charts that node's children, optionally beside the matching rows of the stored comparison
 * snapshot. 加入待比较库 writes the snapshot, and 对比分析 compares the current tree with it.
 */
#include "reports/financewindow.h"

#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/session.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "reports/chartadapter.h"
#include "reports/reportgrid.h"
#include "reports/xlsxexport.h"
#include "shift/shiftreport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>

namespace lanvira::ui {
namespace {

// Item data role that holds the node's full label path; chartOf uses it to find the node again in
// the summary tree.
constexpr int kPathRole = Qt::UserRole + 10;
// Root that may carry no value of its own and can still be charted; chartOf exempts it from the
// no-value check.
const QString kSecondRoot = QStringLiteral("各类会员台内消费金额分布");

// Walks one tree level per label and takes the first child with that label. It returns null when
// any label is not found, and also for an empty path, since found is then never set.
const CategoryNode *findNode(const QList<CategoryNode> &roots, const QStringList &path)
{
    const QList<CategoryNode> *level = &roots;
    const CategoryNode *found = nullptr;
    for (const QString &label : path) {
        found = nullptr;
        for (const CategoryNode &n : *level)
            if (n.label == label) {
                found = &n;
                break;
            }
        if (!found)
            return nullptr;
        level = &found->children;
    }
    return found;
}

void addItems(QTreeWidgetItem *parent, QTreeWidget *tree, const CategoryNode &node, QStringList path)
{
    // path is taken by value, so each sibling extends its own copy of the parent's labels; a node
    // three levels deep stores a list of three labels.
    path << node.label;
    // Top-level nodes have no parent item and go straight into the tree.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, nodeText(node));
    item->setData(0, kPathRole, path);
    for (const CategoryNode &child : node.children)
        addItems(item, tree, child, path);
}

QString boxText(const QDateTimeEdit *box)
{
    return dateTimeText(box->dateTime());
}

} // namespace

TFrinaceTJF::TFrinaceTJF(ListContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TFrinaceTJF"));
    setWindowTitle(QStringLiteral("财务统计"));
    setSizeGripEnabled(true);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    const QDateTime now = ctx_.clock.now();
    // The business day start is read from stored text; when it does not parse, the default period
    // starts at midnight instead.
    const QTime dayStart =
        QTime::fromString(businessDayStart(ctx_.db, ctx_.session.operatorName), QString::fromLatin1(kTimeFormat));
    // Default period: from yesterday at the business day start until now.
    start_ = new QDateTimeEdit(QDateTime(now.date().addDays(-1), dayStart.isValid() ? dayStart : QTime(0, 0)), this);
    end_ = new QDateTimeEdit(now, this);
    for (QDateTimeEdit *box : {start_, end_}) {
        box->setDisplayFormat(QString::fromLatin1(kDateTimeFormat));
        box->setCalendarPopup(true);
    }
    cashier_ = new QComboBox(this);
    cashier_->setObjectName(QStringLiteral("Cmb_Jsr"));
    cashier_->addItems(financeCashiers(ctx_.db));
    chartKind_ = new QComboBox(this);
    chartKind_->addItems({QStringLiteral("柱状图"), QStringLiteral("饼图"), QStringLiteral("线图")});
    threshold_ = new QSpinBox(this);
    // Difference threshold handed to the snapshot analysis; it ranges from 0 to 100000 and
    // defaults to 5000.
    threshold_->setRange(0, 100000);
    threshold_->setValue(5000);
    comparison_ = new QCheckBox(QStringLiteral("显示对比结果"), this);
    auto *run = new QPushButton(QStringLiteral("统计"), this);
    run->setObjectName(QStringLiteral("Btn_TJ"));
    store_ = new QPushButton(QStringLiteral("加入待比较库"), this);
    store_->setObjectName(QStringLiteral("Btn_Store"));
    // Stays disabled until a 统计 run succeeds, so no snapshot can be stored before a summary
    // exists.
    store_->setEnabled(false);
    auto *analyseButton = new QPushButton(QStringLiteral("对比分析"), this);
    auto *print = new QPushButton(QStringLiteral(" 打印报表"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);

    auto *conditions = new QGroupBox(QStringLiteral("统计条件"), this);
    auto *form = new QFormLayout(conditions);
    form->addRow(QStringLiteral("开始时间："), start_);
    form->addRow(QStringLiteral("结束时间："), end_);
    form->addRow(QStringLiteral("经手人："), cashier_);
    form->addRow(QStringLiteral("统计图类型："), chartKind_);
    form->addRow(QStringLiteral("相差提示值："), threshold_);
    form->addRow(comparison_);
    auto *buttons = new QGridLayout;
    buttons->addWidget(run, 0, 0);
    buttons->addWidget(store_, 0, 1);
    buttons->addWidget(analyseButton, 1, 0);
    buttons->addWidget(print, 1, 1);
    buttons->addWidget(close, 2, 1);
    form->addRow(buttons);

    leftPanel_ = new QGroupBox(QStringLiteral("统计内容"), this);
    auto *left = new QVBoxLayout(leftPanel_);
    left->addWidget(tree_, 1);
    left->addWidget(conditions);

    grid_ = new ReportGrid(financeReportLayout(), this);
    grid_->setObjectName(QStringLiteral("EasyGrid1"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    chart_ = new ChartAdapter(this);
    chart_->setMinimumHeight(260);
    result_ = new QPlainTextEdit(this);
    result_->setReadOnly(true);
    result_->setMaximumHeight(120);

    auto *reportPanel = new QGroupBox(QStringLiteral("整体报表"), this);
    (new QVBoxLayout(reportPanel))->addWidget(grid_);
    auto *chartPanel = new QGroupBox(QStringLiteral("统计图形"), this);
    (new QVBoxLayout(chartPanel))->addWidget(chart_);
    auto *resultPanel = new QGroupBox(QStringLiteral("统计结果："), this);
    (new QVBoxLayout(resultPanel))->addWidget(result_);
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(reportPanel);
    right->addWidget(chartPanel);
    right->addWidget(resultPanel);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(leftPanel_, 0);
    layout->addWidget(right, 1);
    installFormBehaviour(this);

    connect(run, &QPushButton::clicked, this, [this] { runStatistics(); });
    connect(store_, &QPushButton::clicked, this, [this] { storeForComparison(); });
    connect(analyseButton, &QPushButton::clicked, this, [this] { analyse(); });
    connect(print, &QPushButton::clicked, this, &TFrinaceTJF::printReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the cashier disables storing again until the next 统计, so a summary computed for
    // another cashier cannot be stored; changing the period does not disable it.
    connect(cashier_, &QComboBox::currentIndexChanged, this, [this] { store_->setEnabled(false); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { onDoubleClick(item); });
    // Changing the chart type redraws the current tree item at once, including the usual warning
    // when that item has no value.
    connect(chartKind_, &QComboBox::currentIndexChanged, this, [this] {
        if (QTreeWidgetItem *item = tree_->currentItem())
            onDoubleClick(item);
    });
    // Comparison charts are always bars: turning comparison on forces index 0 (柱状图) and locks the
    // type box; turning it off unlocks the box and keeps the bar choice.
    connect(comparison_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chartKind_->setCurrentIndex(0);
        chartKind_->setEnabled(!on);
    });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("打印报表"), this, &TFrinaceTJF::printReport);
        menu.addAction(QStringLiteral("输出成图片"), this, &TFrinaceTJF::savePicture);
        menu.addAction(QStringLiteral("导出Excel"), this, &TFrinaceTJF::exportWorkbook);
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });

    // The report of the default period at once; the tree waits for 统计.
    if (auto s = compute(periodFromBoxes()))
        grid_->setCells(s->cells);
    resize(1280, 820);
}

FinancePeriod TFrinaceTJF::periodFromBoxes() const
{
    // Read fresh from the boxes on each call; a summary keeps its own copy of the period it was
    // computed for.
    return FinancePeriod{start_->dateTime(), end_->dateTime(), cashier_->currentText()};
}

void TFrinaceTJF::setPeriod(const QDateTime &start, const QDateTime &end)
{
    start_->setDateTime(start);
    end_->setDateTime(end);
}

void TFrinaceTJF::setCashier(const QString &cashier)
{
    cashier_->setCurrentText(cashier);
}

void TFrinaceTJF::setThreshold(int value)
{
    threshold_->setValue(value);
}

void TFrinaceTJF::setComparison(bool on)
{
    comparison_->setChecked(on);
}

QString TFrinaceTJF::analysisText() const
{
    return result_->toPlainText();
}

std::optional<FinanceSummary> TFrinaceTJF::compute(const FinancePeriod &period)
{
    // The work runs on a connection of its own off this thread; the dialog keeps painting and
    // its cancel button stops the run between two steps.
    QProgressDialog progress(QStringLiteral("正在统计，请稍候……"), QStringLiteral("取消"), 0, 3, this);
    progress.setWindowTitle(QStringLiteral("财务统计"));
    // The range 0..3 covers the steps reported by the callback; the dialog only appears when the
    // run takes longer than 300 ms.
    progress.setMinimumDuration(300);
    progress.setValue(0);
    std::atomic<bool> cancelled{false};
    std::optional<FinanceSummary> result;
    QString failure;
    // The configuration, operator name and time are copied here, so the worker never touches ctx_
    // or the window's own connection.
    const DbConfig config = ctx_.db.config();
    const QString op = ctx_.session.operatorName;
    const QDateTime now = ctx_.clock.now();
    // The lambda captures these locals by reference, which holds only because this function waits
    // for the thread before it returns.
    QThread *worker = QThread::create([&] {
        try {
            // The worker thread uses a separate connection opened from the copied configuration.
            auto db = Db::open(config);
            result = computeFinanceSummary(*db, period, op, now, [&](int done, int) {
                // The progress widget lives on the GUI thread, so the worker sets its value
                // through a queued call instead of directly.
                QMetaObject::invokeMethod(&progress, [&progress, done] { progress.setValue(done); }, Qt::QueuedConnection);
                // Returning false asks the summary to stop. The flag is atomic because the
                // canceled slot sets it on the GUI thread while the worker reads it.
                return !cancelled.load();
            });
        } catch (const DbError &e) {
            // Only DbError is caught here; its message is shown once the thread has finished.
            failure = e.message();
        }
    });
    QEventLoop loop;
    // The local loop keeps events, painting and the cancel button working until the worker's
    // finished signal quits it.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    worker->start();
    loop.exec();
    // wait makes sure the thread has fully returned before its object is deleted and the captured
    // locals go out of scope.
    worker->wait();
    delete worker;
    progress.reset();
    // A failure wins over any partial result. Otherwise the optional from the summary is returned
    // as it is, and it may be empty.
    if (!failure.isEmpty()) {
        showError(this, failure);
        return std::nullopt;
    }
    return result;
}

bool TFrinaceTJF::runStatistics(bool quiet)
{
    auto s = compute(periodFromBoxes());
    // On failure or an empty result, the previous summary, grid and tree stay as they were.
    if (!s)
        return false;
    summary_ = std::move(s);
    grid_->setCells(summary_->cells);
    fillTree();
    // done_ together with summary_ is what analyse checks before it runs.
    done_ = true;
    store_->setEnabled(true);
    if (!quiet)
        inform(this, financemsg::Done);
    return true;
}

void TFrinaceTJF::fillTree()
{
    // The tree is rebuilt from scratch on each run, then expanded to depth 1, so the roots and
    // their children are visible.
    tree_->clear();
    for (const CategoryNode &root : summary_->tree)
        addItems(nullptr, tree_, root, {});
    tree_->expandToDepth(1);
}

void TFrinaceTJF::storeForComparison(bool quiet)
{
    // There is nothing to store before the first successful 统计.
    if (!summary_)
        return;
    // The snapshot carries the period and cashier of the run that computed it.
    storeSnapshot(ctx_.db, snapshotRows(summary_->tree, summary_->period));
    if (!quiet)
        inform(this, financemsg::Stored);
}

void TFrinaceTJF::analyse(bool quiet)
{
    // Without a run the analysis text is cleared as well, so no stale result stays on screen.
    if (!done_ || !summary_) {
        if (!quiet)
            warn(this, financemsg::RunFirst);
        result_->clear();
        return;
    }
    const QList<SnapshotRow> stored = loadSnapshot(ctx_.db);
    // An empty snapshot leaves the previous analysis text in place.
    if (stored.isEmpty()) {
        if (!quiet)
            warn(this, financemsg::NothingStored);
        return;
    }
    // Each line returned by the analysis becomes one line of the result box; the spin box value is
    // the difference limit.
    result_->setPlainText(analyseAgainstSnapshot(summary_->tree, stored, threshold_->value()).join(QLatin1Char('\n')));
    if (!quiet)
        inform(this, financemsg::Analysed);
}

void TFrinaceTJF::onDoubleClick(QTreeWidgetItem *item)
{
    if (item)
        chartOf(item->data(0, kPathRole).toStringList());
}

void TFrinaceTJF::chartOf(const QStringList &path, bool quiet)
{
    const CategoryNode *node = summary_ ? findNode(summary_->tree, path) : nullptr;
    // A missing node, or a node without a value that is not the exempt root, clears the chart and
    // warns. This is also what happens before any 统计, because summary_ is then empty.
    if (!node || (!node->value && node->label != kSecondRoot)) {
        chart_->clear();
        if (!quiet)
            warn(this, financemsg::NoValue);
        return;
    }
    chart_->clear();
    // A leaf has nothing to break down, so the chart stays empty and no warning is shown.
    if (node->children.isEmpty())
        return;
    ChartPoints points;
    for (const CategoryNode &c : node->children)
        points << qMakePair(c.label, c.value.value_or(0));
    const QString current = boxText(start_) + QStringLiteral("--") + boxText(end_);
    QString title = current + QStringLiteral(" 的 ") + node->label + QStringLiteral("统计图");
    ChartPoints stored;
    // The stored list gets one entry for each child, with 0 where no snapshot row matches the path
    // and label, so both bar sets line up by position.
    if (comparison_->isChecked()) {
        const QList<SnapshotRow> snapshot = loadSnapshot(ctx_.db);
        for (const CategoryNode &c : node->children)
            if (const SnapshotRow *row = findSnapshotRow(snapshot, path, c.label)) {
                stored << qMakePair(c.label, row->value);
                // The title is rewritten on every match, so it ends up with the begin and end of
                // the last matching row.
                title = dateTimeText(row->begin) + QStringLiteral("--") + dateTimeText(row->end) + QStringLiteral(" 与 ") +
                        current + QStringLiteral(" 的 ") + node->label + QStringLiteral(" 对比统计图");
            } else {
                stored << qMakePair(c.label, 0.0);
            }
    }
    // The type index maps straight onto ChartKind because the combo lists 柱状图, 饼图 and 线图 in the
    // enum's order 0, 1, 2.
    chart_->show(title, points, comparison_->isChecked() ? ChartKind::Bar : ChartKind(chartKind_->currentIndex()),
                 stored);
}

void TFrinaceTJF::printReport()
{
    grid_->printPreview(QStringLiteral("营业报表"), printerNamed(reportPrinterSetting(ctx_.db)));
}

void TFrinaceTJF::savePicture()
{
    // The left panel is hidden while the file is saved and shown again afterwards, whatever the
    // outcome.
    leftPanel_->hide();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("输出成图片"), ctx_.outputDir + QStringLiteral("/统计报表.png"), QStringLiteral("png (*.png)"));
    // An empty path means the dialog was cancelled. A name that does not end in .png, in any
    // letter case, gets the suffix appended.
    if (!path.isEmpty() && !grid_->saveImage(path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
                                                 ? path
                                                 : path + QStringLiteral(".png")))
        warn(this, QStringLiteral("图片保存失败：") + path);
    leftPanel_->show();
}

void TFrinaceTJF::exportWorkbook()
{
    // The file name is built from the output directory, the report title and today's date from the
    // desk clock.
    const QString path = exportFilePath(ctx_.outputDir, QStringLiteral("营业报表"), ctx_.clock.now().date());
    QString error;
    if (grid_->exportXlsx(path, &error))
        inform(this, QStringLiteral("已导出到：") + path);
    else
        warn(this, QStringLiteral("导出失败：") + error);
}

} // namespace lanvira::ui
