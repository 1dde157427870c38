/*
 * Wraps one QChartView whose single QChart is reused for every drawing. show first clears the
 * series and axes, then builds a pie, line or bar series from the labelled points and fits the
 * value axis to them. The title set by show stays after clear. The counting helpers look only at
 * the first series, so callers can check what was drawn last.
 */
#include "reports/chartadapter.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace lanvira::ui {

ChartAdapter::ChartAdapter(QWidget *parent) : QWidget(parent), view_(new QChartView(this))
{
    // The chart is created once here and owned by the view; later calls only replace its series
    // and axes, so this bold blue title style is kept for every chart.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("统计图"));
    QFont f = chart->titleFont();
    f.setBold(true);
    chart->setTitleFont(f);
    chart->setTitleBrush(QBrush(Qt::blue));
    view_->setChart(chart);
    view_->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void ChartAdapter::clear()
{
    QChart *chart = view_->chart();
    chart->removeAllSeries();
    // Axes are removed separately because removeAllSeries leaves the axes that show added on the
    // chart; without this loop each show would stack another pair of axes.
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
}

QString ChartAdapter::title() const
{
    return view_->chart()->title();
}

int ChartAdapter::seriesCount() const
{
    return int(view_->chart()->series().size());
}

int ChartAdapter::pointCount() const
{
    const auto series = view_->chart()->series();
    if (series.isEmpty())
        return 0;
    // A bar chart counts the values of its first set, the current bars, and not the comparison
    // set; a bar series without any set gives 0.
    if (auto *bars = qobject_cast<QBarSeries *>(series.first()))
        return bars->barSets().isEmpty() ? 0 : int(bars->barSets().first()->count());
    if (auto *pie = qobject_cast<QPieSeries *>(series.first()))
        return int(pie->count());
    if (auto *line = qobject_cast<QLineSeries *>(series.first()))
        return int(line->count());
    return 0;
}

void ChartAdapter::show(const QString &title, const ChartPoints &points, ChartKind kind, const ChartPoints &comparison)
{
    clear();
    QChart *chart = view_->chart();
    chart->setTitle(title);
    QStringList labels;
    for (const auto &p : points)
        labels << p.first;
    if (kind == ChartKind::Pie) {
        auto *pie = new QPieSeries;
        for (const auto &p : points)
            pie->append(p.first + QStringLiteral(" ") + QString::number(p.second, 'g', 10), qAbs(p.second))
                ->setLabelVisible(true);
        chart->addSeries(pie);
        return;
    }
    auto *axisX = new QBarCategoryAxis;
    axisX->append(labels);
    auto *axisY = new QValueAxis;
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // The value range always includes zero: low and high start at 0 and only widen outward, so
    // all-positive values keep a baseline at 0.
    double low = 0;
    double high = 0;
    const auto widen = [&](double v) {
        low = qMin(low, v);
        high = qMax(high, v);
    };
    if (kind == ChartKind::Line) {
        auto *line = new QLineSeries;
        line->setColor(Qt::darkGreen);
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        for (int i = 0; i < points.size(); ++i) {
            line->append(i, points.at(i).second);
            widen(points.at(i).second);
        }
        chart->addSeries(line);
        line->attachAxis(axisY);
        // The category axis of a line chart counts from -0.5 per category.
        auto *axisIndex = new QValueAxis;
        // Putting point i at x = i inside -0.5..n-0.5 centres it over the i-th category; 3 points
        // give -0.5..2.5, and an empty list still gets -0.5..0.5.
        axisIndex->setRange(-0.5, qMax<qsizetype>(1, points.size()) - 0.5);
        axisIndex->setVisible(false);
        chart->addAxis(axisIndex, Qt::AlignTop);
        line->attachAxis(axisIndex);
    } else {
        auto *bars = new QBarSeries;
        auto *current = new QBarSet(QStringLiteral("本次"));
        for (const auto &p : points) {
            *current << p.second;
            widen(p.second);
        }
        bars->append(current);
        if (!comparison.isEmpty()) {
            // The comparison set is appended after the current one, so it draws as the second bar
            // of each category; its values are matched to categories by position only.
            auto *stored = new QBarSet(QStringLiteral("待比较"));
            stored->setColor(QColor(129, 199, 233));
            for (const auto &p : comparison) {
                *stored << p.second;
                widen(p.second);
            }
            bars->append(stored);
        }
        bars->setLabelsVisible(true);
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    }
    // With values 0, 20 and 50 the axis runs 0..55. When every value is 0, or there are none, high
    // equals low and the axis becomes 0..1 so it is not empty. When all values are negative, high
    // stays 0 and 0 * 1.1 keeps the top at 0.
    axisY->setRange(low, high == low ? low + 1 : high * 1.1);
}

} // namespace lanvira::ui
