// The member card windows: the register "会员管理" (TMembserSetF) with the issue/edit dialog
// "发放会员卡" (TMemberInfF), the member query "会员信息查询" (TQueryMemberF) with each card's
// history, the change log "会员卡信息变动日志" (TQueryChangelogF) and the card detail
// "会员卡信息" (TMemberinfDetailF).
#pragma once

#include "common/recordlist.h"

#include <QByteArray>
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace lanvira::ui {

class TMemberInfF : public QDialog {
    Q_OBJECT
public:
    // An empty `card` issues new cards (the dialog stays open for the next one).
    TMemberInfF(ListContext context, const QString &card, QWidget *parent = nullptr);

    void save();
    void loadPhoto(const QString &file);

private:
    void classChosen();
    void clearForNext();
    QString state() const;

    ListContext ctx_;
    QString loadedCard_;
    QLineEdit *card_ = nullptr;
    QLineEdit *name_ = nullptr;
    QComboBox *class_ = nullptr;
    QDateEdit *born_ = nullptr;
    QLineEdit *tel_ = nullptr;
    QLineEdit *idCode_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLineEdit *password2_ = nullptr;
    QLineEdit *balance_ = nullptr;
    QLineEdit *recommender_ = nullptr;
    QDateEdit *from_ = nullptr;
    QDateEdit *to_ = nullptr;
    QRadioButton *states_[3] = {};
    QCheckBox *swipe_ = nullptr;
    QLineEdit *memo_ = nullptr;
    QLabel *totals_ = nullptr;
    QLabel *photo_ = nullptr;
    QByteArray photoBytes_;
};

class TMembserSetF : public RecordList {
    Q_OBJECT
public:
    TMembserSetF(ListContext context, QWidget *parent = nullptr);
    void unlockPassword();
    void showDetail();

    struct Filters; // the class and card-number filters above the grid

private:
    TMembserSetF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent);
    std::shared_ptr<Filters> filters_;
};

class TQueryChangelogF : public RecordList {
    Q_OBJECT
public:
    TQueryChangelogF(ListContext context, QWidget *parent = nullptr);

private:
    struct Filters;
    TQueryChangelogF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent);
    std::shared_ptr<Filters> filters_;
};

class SortableGrid;

class TQueryMemberF : public QDialog {
    Q_OBJECT
public:
    TQueryMemberF(ListContext context, QWidget *parent = nullptr);
    void search();
    void showHistory();
    void reprint();

    SortableGrid *members() const { return members_; }
    SortableGrid *checkouts() const { return history_[0]; }

private:
    ListContext ctx_;
    QComboBox *class_ = nullptr;
    QLineEdit *text_ = nullptr;
    SortableGrid *members_ = nullptr;
    QDateEdit *from_ = nullptr;
    QDateEdit *to_ = nullptr;
    QComboBox *operator_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    SortableGrid *history_[4] = {};
};

class TMemberinfDetailF : public QDialog {
    Q_OBJECT
public:
    TMemberinfDetailF(ListContext context, const QString &card, QWidget *parent = nullptr);
    QString text() const;

private:
    void print();
    QPlainTextEdit *box_ = nullptr;
};

} // namespace lanvira::ui
