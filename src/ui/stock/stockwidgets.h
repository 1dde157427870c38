// Pieces the stock windows share: the date-time range of the history filters, the stock
// level colours of a grid, the slip printing and the operator's bar.
#pragma once

#include "common/recordlist.h"
#include "stock/stock.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class QDateTimeEdit;
class QHBoxLayout;

namespace lanvira::ui {

// A from/to pair of date-time boxes; the texts are what the history queries take.
struct DateTimeRange {
    QDateTimeEdit *from = nullptr;
    QDateTimeEdit *to = nullptr;
    QString fromText() const;
    QString toText() const;
};

// Adds "<fromCaption>" from "<toCaption>" to to `row`, preset to `daysBack` days before
// today at `fromTime` and today at 23:59:59.
DateTimeRange addDateTimeRange(QWidget *parent, QHBoxLayout *row, const QDateTime &now, int daysBack,
                               const QTime &fromTime, const QString &fromCaption, const QString &toCaption);

// Paints the rows of a grid by stock level (keys are goods names): red above the upper
// limit, green below the lower one.
inline const QColor kAboveUpperColour(255, 120, 120);
inline const QColor kBelowLowerColour(130, 220, 130);
void paintStockLevels(SortableGrid *grid, const QHash<QString, StockLevel> &levels);

// The legend under a stock list.
inline const QString kStockLegend =
    QStringLiteral("* 红色表示目前库存超出上限商品，绿色表示目前库存低于下限商品！");

// Prints a slip on the receipt printer as a document titled `title`; false with `error`
// when there is no printer or the job failed.
bool printSlip(Db &db, const QString &text, const QString &title, QString *error = nullptr);

// Where this operator's goods are taken from and put back to: the session's stock bar
// counter, else the station (a bar chosen at login is its own stock bar).
QString operatorBar(const ListContext &context);

} // namespace lanvira::ui
