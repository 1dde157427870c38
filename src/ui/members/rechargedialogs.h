// The member services of the front desk: the recharge "会员卡充值" (TResultRecordF) with its
// list "历史充值信息" (TResultRecordInfF) and receipt "打印充值小票" (TInputPrintF), the points
// exchange "积分兑换" (TCentExRecordF, list TCentExRecordInfF), the guest storage "物品寄存"
// (TGuestStoreRecordF, list TGuestStoreRecordInfF) and the card password box
// (TInputMemberPasswordF).
#pragma once

#include "common/recordlist.h"
#include "members/recharge.h"
#include "members/storage.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lanvira::ui {

class CardNumberBox;

// The recharge receipt: the text in the receipt font, printed on request under the job title
// "充值小票_" + its first line.
class TInputPrintF : public QDialog {
    Q_OBJECT
public:
    TInputPrintF(Db &db, const QString &text, QWidget *parent = nullptr);
    QString text() const;
    QString jobTitle() const;

private:
    void print();
    Db &db_;
    QPlainTextEdit *box_ = nullptr;
};

// The card password box: "取物密码" with "请输入会员卡密码：" and "取 物" for a take-out, or the
// exchange's "请输入会员卡密码" with "会员卡密码：".
class TInputMemberPasswordF : public QDialog {
    Q_OBJECT
public:
    TInputMemberPasswordF(const QString &caption, const QString &label, const QString &button,
                          QWidget *parent = nullptr);
    QString password() const;

private:
    QLineEdit *password_ = nullptr;
};

// How a window asks for a card password: the box above by default; tests answer instead.
using PasswordAsker = std::function<std::optional<QString>(QWidget *parent)>;
PasswordAsker takeOutPasswordBox();
PasswordAsker exchangePasswordBox();

class TResultRecordF : public QDialog {
    Q_OBJECT
public:
    // `recharged` runs after every committed recharge (the list refreshes, the board hears "开台").
    TResultRecordF(ListContext context, std::function<void(const RechargeOutcome &)> recharged,
                   QWidget *parent = nullptr);

    void readCard();
    void recompute();
    void confirm();
    // Whether 是 to "是否打印充值小票？" opens the receipt window (tests look at the text instead).
    void setShowReceipt(bool show) { showReceipt_ = show; }
    QString lastReceipt() const { return lastReceipt_; }

private:
    QLineEdit *money(const QString &objectName, const QString &hint, bool whole);
    RechargeRequest request() const;
    void focusField(const QString &field);

    ListContext ctx_;
    std::function<void(const RechargeOutcome &)> recharged_;
    bool showReceipt_ = true;
    QString lastReceipt_;
    QString cardRead_;
    double balanceBefore_ = 0;
    double pointsBefore_ = 0;
    CardNumberBox *card_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *class_ = nullptr;
    QComboBox *cashier_ = nullptr;
    QLineEdit *before_ = nullptr;
    QLineEdit *amount_ = nullptr;
    QLineEdit *gift_ = nullptr;
    QLineEdit *after_ = nullptr;
    QLineEdit *pointsBeforeBox_ = nullptr;
    QLineEdit *pointsGiven_ = nullptr;
    QLineEdit *extra_ = nullptr;
    QLineEdit *pointsAfter_ = nullptr;
    QLineEdit *memo_ = nullptr;
};

class TResultRecordInfF : public RecordList {
    Q_OBJECT
public:
    TResultRecordInfF(ListContext context, std::function<void()> recharged = {}, QWidget *parent = nullptr);
    void reprint(const QVariant &key);

    struct Filters;

private:
    TResultRecordInfF(ListContext context, std::shared_ptr<Filters> filters, std::function<void()> recharged,
                      QWidget *parent);
    void markTotals();
    std::shared_ptr<Filters> filters_;
};

class TCentExRecordF : public QDialog {
    Q_OBJECT
public:
    TCentExRecordF(ListContext context, QWidget *parent = nullptr);
    void readCard();
    void goodsChosen();
    void exchange();
    void setPasswordAsker(PasswordAsker asker) { askPassword_ = std::move(asker); }

Q_SIGNALS:
    void exchanged();

private:
    void clearForNext();
    ListContext ctx_;
    PasswordAsker askPassword_;
    CardNumberBox *card_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *points_ = nullptr;
    QLineEdit *balance_ = nullptr;
    QComboBox *goods_ = nullptr;
    QLineEdit *need_ = nullptr;
    QLineEdit *after_ = nullptr;
    QComboBox *operator_ = nullptr;
    QLineEdit *memo_ = nullptr;
};

class TCentExRecordInfF : public RecordList {
    Q_OBJECT
public:
    TCentExRecordInfF(ListContext context, QWidget *parent = nullptr);
    struct Filters;

private:
    TCentExRecordInfF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent);
    std::shared_ptr<Filters> filters_;
};

class TGuestStoreRecordF : public QDialog {
    Q_OBJECT
public:
    // With `editing`, the row's item, locker and memo are changed (the holder stays).
    TGuestStoreRecordF(ListContext context, QWidget *parent = nullptr, std::optional<StorageRow> editing = {});
    void store();

private:
    ListContext ctx_;
    std::optional<StorageRow> editing_;
    QLineEdit *holder_ = nullptr;
    QComboBox *item_ = nullptr;
    QComboBox *box_ = nullptr;
    QComboBox *operator_ = nullptr;
    QLineEdit *memo_ = nullptr;
};

class TGuestStoreRecordInfF : public RecordList {
    Q_OBJECT
public:
    TGuestStoreRecordInfF(ListContext context, QWidget *parent = nullptr);
    // The take-out of a row (a double-click): the card password or the memo question.
    void takeOut(const QVariant &key);
    void setPasswordAsker(PasswordAsker asker) { askPassword_ = std::move(asker); }
    struct Filters;

private:
    TGuestStoreRecordInfF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent);
    std::shared_ptr<Filters> filters_;
    PasswordAsker askPassword_;
};

} // namespace lanvira::ui
