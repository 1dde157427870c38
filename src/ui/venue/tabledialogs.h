// The table-class and table windows: the class list (TTableClassInfF) and editor
// (TTableClassSetF), the table list (TTableInfF) and editor (TTableSetF).
#pragma once

#include "venue/venueui.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lanvira::ui {

inline const QString kTableClassModule = QStringLiteral("桌台类别设置");
inline const QString kTableModule = QStringLiteral("桌台设置");

class TTableClassSetF : public QDialog {
    Q_OBJECT
public:
    // An empty `className` opens in add mode.
    TTableClassSetF(VenueContext context, const QString &className, QWidget *parent = nullptr);
    void save();

private:
    VenueContext ctx_;
    QString loadedName_;
    QLineEdit *name_;
    QComboBox *icon_;
    QListWidget *classes_;
    QLineEdit *memo_;
};

class TTableClassInfF : public QDialog {
    Q_OBJECT
public:
    explicit TTableClassInfF(VenueContext context, QWidget *parent = nullptr);
    void refresh();
    void addClass();
    void modifyClass();
    void deleteClass();
    SortableGrid *grid() const { return grid_; }

private:
    void showConsumptionClasses();

    VenueContext ctx_;
    SortableGrid *grid_;
    QListWidget *consumptionClasses_;
};

class TTableSetF : public QDialog {
    Q_OBJECT
public:
    // An empty `tableName` opens in add mode; otherwise the number is read-only.
    TTableSetF(VenueContext context, const QString &tableName, QWidget *parent = nullptr);
    void save();

private:
    void classChosen();
    void focusField(const QString &field);

    VenueContext ctx_;
    QString loadedName_;
    QLineEdit *number_;
    QLineEdit *name_;
    QComboBox *tableClass_;
    QComboBox *icon_;
    QComboBox *channel_;
    QComboBox *waiter_;
    QLineEdit *memo_;
};

class TTableInfF : public QDialog {
    Q_OBJECT
public:
    explicit TTableInfF(VenueContext context, QWidget *parent = nullptr);
    void refresh();
    void addTable();
    void modifyTable();
    void deleteTable();
    SortableGrid *grid() const { return grid_; }

private:
    VenueContext ctx_;
    QComboBox *classFilter_;
    SortableGrid *grid_;
};

} // namespace lanvira::ui
