// The charts of the finance summary behind one small adapter: a bar, pie or line chart of
// labelled values, and the stored values as a second bar series beside the current bars.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QChartView;

namespace lanvira::ui {

enum class ChartKind { Bar = 0, Pie = 1, Line = 2 };

using ChartPoints = QList<QPair<QString, double>>;

class ChartAdapter : public QWidget {
    Q_OBJECT
public:
    explicit ChartAdapter(QWidget *parent = nullptr);
    // Draws the points; `comparison` (bar charts only) adds the stored values beside them.
    void show(const QString &title, const ChartPoints &points, ChartKind kind, const ChartPoints &comparison = {});
    // Removes every series and keeps the title.
    void clear();
    QString title() const;
    int seriesCount() const;
    int pointCount() const; // points of the first series

private:
    QChartView *view_;
};

} // namespace lanvira::ui
