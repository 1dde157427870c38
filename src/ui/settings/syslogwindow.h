// The log window TSysLogF ("系统日志"): the system log of a day range, an operator and a
// kind, sortable by its columns and exported to Excel.
#pragma once

#include "common/recordlist.h"

class QComboBox;
class QDateEdit;

namespace lanvira::ui {

class TSysLogF : public RecordList {
    Q_OBJECT
public:
    TSysLogF(ListContext context, QWidget *parent = nullptr);

    QDateEdit *fromDay() const { return dt1_; }
    QDateEdit *toDay() const { return dt2_; }
    QComboBox *operatorBox() const { return operator_; }
    QComboBox *kindBox() const { return kind_; }

private:
    QList<ListRow> logRows();

    QDateEdit *dt1_ = nullptr;
    QDateEdit *dt2_ = nullptr;
    QComboBox *operator_ = nullptr;
    QComboBox *kind_ = nullptr;
};

} // namespace lanvira::ui
