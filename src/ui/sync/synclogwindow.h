// The synchronisation log TSynLogF ("会员信息同步日志"): the journal of the member-card
// synchronisation for a day range, newest first, exported to Excel. The fault icon's
// double-click opens it.
#pragma once

#include "common/recordlist.h"

class QDateEdit;

namespace lanvira::ui {

class TSynLogF : public RecordList {
    Q_OBJECT
public:
    TSynLogF(ListContext context, QWidget *parent = nullptr);

    QDateEdit *fromDay() const { return dt1_; }
    QDateEdit *toDay() const { return dt2_; }

private:
    QList<ListRow> journalRows();

    QDateEdit *dt1_ = nullptr;
    QDateEdit *dt2_ = nullptr;
};

} // namespace lanvira::ui
