// What the venue and tariff windows share: their context, running a service that may ask a
// question first, and the sortable list grid with its Excel export.
#pragma once

#include "venue/venueoutcome.h"

#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QWidget;

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

struct DeskContext;

// The part of the desk the venue windows use: they need no lamps, notices or tariff cache
// (a saved tariff raises the tariff revision, which the board reads on its refresh).
struct VenueContext {
    Db &db;
    const Clock &clock;
    const OperatorSession &session;
    QString outputDir; // where list exports go (the data folder's OutPut)
};
VenueContext venueContext(const DeskContext &desk);

// Runs `service` unconfirmed; a question is asked (是/否) and, on 是, the service runs again
// confirmed. A refusal is shown as a warning, a success with a message as information.
VenueOutcome runService(QWidget *parent, const std::function<VenueOutcome(bool confirmed)> &service);

// Widgets of the editors, named as the forms name them. A hint is the text a required-field
// refusal starts with; `required` tags the field and gives it the required-field colour later.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text);
QLineEdit *makeEdit(QWidget *parent, const QString &objectName, const QString &hint, int maxLength,
                    bool required = false);
QComboBox *makeCombo(QWidget *parent, const QString &objectName, const QString &hint, bool editable,
                     bool required = false);

// The buttons of a window, right-aligned in one row.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);

// The list windows' warning before modify and delete when no row is selected.
inline const QString kChooseRowFirst = QStringLiteral("请先选择要操作的记录！");

// The grid of a list window: read-only rows selected whole; a click on a column title sorts
// by it, toggling ascending and descending, and marks the title with "↑" or "↓".
class SortableGrid : public QTableView {
    Q_OBJECT
public:
    explicit SortableGrid(const QStringList &captions, QWidget *parent = nullptr);
    void clearRows();
    void addRow(const QStringList &texts);
    int rowCount() const;
    // Text of a column of the current row; empty without a selection.
    QString currentText(int column) const;
    void selectRowWithText(int column, const QString &text);
    QStandardItemModel *gridModel() const { return model_; }
    // The header caption of a column as shown (with the sort mark).
    QString caption(int column) const;
    // Exports the rows with the plain captions.
    void exportToExcel(QWidget *parent, const QString &title, const QString &outputDir);

private:
    void sortBy(int column);
    void showCaptions(bool withMark);

    QStandardItemModel *model_;
    QStringList captions_;
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace lanvira::ui
