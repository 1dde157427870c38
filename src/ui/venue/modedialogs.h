// The consumption-mode windows (TConsumerStyleInf, TConsumerStyleF) and the holiday windows
// (THolidayInfF, THolidaySetF).
#pragma once

#include "venue/venueui.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lanvira::ui {

inline const QString kModeModule = QStringLiteral("消费方案设置");
inline const QString kHolidayModule = QStringLiteral("节假日管理");

class TConsumerStyleF : public QDialog {
    Q_OBJECT
public:
    // An empty `mode` starts an empty tree.
    TConsumerStyleF(VenueContext context, const QString &mode, QWidget *parent = nullptr);
    // Adds a class node unless one exists, and selects it.
    void addClassNode(const QString &tableClass);
    // Adds the item under the selected class node unless that class already holds it.
    void addItemToSelectedClass(const QString &item);
    void removeSelected();
    void removeAll();
    void save();

private:
    QTreeWidgetItem *selectedClassNode() const;

    VenueContext ctx_;
    QComboBox *mode_;
    QComboBox *tableClass_;
    QTreeWidget *items_;
    QTreeWidget *tree_;
};

// The list of consumption modes, one row per mode and table class.
class TConsumerStyleInf : public RecordList {
    Q_OBJECT
public:
    explicit TConsumerStyleInf(VenueContext context, QWidget *parent = nullptr);
};

class THolidaySetF : public QDialog {
    Q_OBJECT
public:
    explicit THolidaySetF(VenueContext context, QWidget *parent = nullptr);
    void save();

private:
    VenueContext ctx_;
    QLineEdit *name_;
    QComboBox *month_;
    QComboBox *day_;
    QLineEdit *memo_;
};

// The holiday list: holidays are added and deleted, not modified.
class THolidayInfF : public RecordList {
    Q_OBJECT
public:
    explicit THolidayInfF(VenueContext context, QWidget *parent = nullptr);
};

} // namespace lanvira::ui
