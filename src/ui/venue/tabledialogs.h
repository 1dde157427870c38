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

// The class list, with the consumption classes of the chosen class beside it.
class TTableClassInfF : public RecordList {
    Q_OBJECT
public:
    explicit TTableClassInfF(VenueContext context, QWidget *parent = nullptr);

private:
    void showConsumptionClasses(const QVariant &className);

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

// The table list, filtered by table class.
class TTableInfF : public RecordList {
    Q_OBJECT
public:
    explicit TTableInfF(VenueContext context, QWidget *parent = nullptr);

private:
    static Definition listDefinition(const VenueContext &ctx, TTableInfF *self);
    QList<ListRow> tableRows();

    QComboBox *classFilter_ = nullptr;
};

} // namespace lanvira::ui
