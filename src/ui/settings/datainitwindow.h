// The data initialisation window TIniSysDataF: the groups of base data to empty and the
// business data to clear (all, or dated before a day), after the clear password.
#pragma once

#include <QDialog>

class QDateEdit;
class QGroupBox;
class QListWidget;
class QProgressBar;
class QRadioButton;

namespace lanvira::ui {

struct DeskContext;

class TIniSysDataF : public QDialog {
    Q_OBJECT
public:
    TIniSysDataF(DeskContext &context, QWidget *parent = nullptr);

    QListWidget *groups() const { return groups_; }
    QGroupBox *businessBox() const { return business_; }
    QRadioButton *allBusiness() const { return all_; }
    QRadioButton *partBusiness() const { return part_; }
    QDateEdit *beforeDay() const { return before_; }
    void clear();

private:
    DeskContext &ctx_;
    QListWidget *groups_;
    QGroupBox *business_;
    QRadioButton *all_;
    QRadioButton *part_;
    QDateEdit *before_;
    QProgressBar *progress_;
};

} // namespace lanvira::ui
