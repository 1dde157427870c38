// The member class windows: the list "会员类别管理" (TMemberClassInfF) and its editor
// (TMemberClassF).
#pragma once

#include "common/recordlist.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace lanvira::ui {

class TMemberClassF : public QDialog {
    Q_OBJECT
public:
    // An empty `className` adds a class.
    TMemberClassF(ListContext context, const QString &className, QWidget *parent = nullptr);

    void save();

private:
    ListContext ctx_;
    QString loadedName_;
    QComboBox *name_ = nullptr;
    QListWidget *payable_ = nullptr;
    QLineEdit *basePoint_ = nullptr;
    QLineEdit *changeUnit_ = nullptr;
    QLineEdit *changePoint_ = nullptr;
    QLineEdit *inputUnit_ = nullptr;
    QLineEdit *inputSend_ = nullptr;
    QLineEdit *autoChange_ = nullptr;
    QCheckBox *zero_ = nullptr;
    QCheckBox *swipe_ = nullptr;
    QTableWidget *discounts_ = nullptr;
};

class TMemberClassInfF : public RecordList {
    Q_OBJECT
public:
    TMemberClassInfF(ListContext context, QWidget *parent = nullptr);
};

} // namespace lanvira::ui
