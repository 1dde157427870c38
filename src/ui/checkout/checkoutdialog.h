// The window "结账" (TToPayF): the bill of a running table with its merged and moved tables,
// the plan or override, the payment split worked out again on every edit, the bill text and
// a 90-second countdown. Thin over CheckoutService. The same window checks a table out by
// itself when its deposit is used up ("自动结账", not modal): a 5-second countdown presses
// 结账, nobody is asked, and the cash box starts at 0 (no money nobody took).
#pragma once

#include "checkout/bill.h"
#include "checkout/checkout.h"
#include "tables/board.h"

#include <QDialog>
#include <QTimer>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lanvira::ui {

struct DeskContext;

inline constexpr int kCheckoutCountdownSeconds = 90;
inline constexpr int kAutoCheckoutCountdownSeconds = 5;

class TToPayF : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Manual, Automatic };
    TToPayF(DeskContext &context, const BoardRow &row, QWidget *parent = nullptr, Mode mode = Mode::Manual);

    bool automatic() const { return mode_ == Mode::Automatic; }
    bool billReady() const { return bill_.ok; }
    QString billError() const { return bill_.error; }
    // After a successful checkout: what was committed.
    const CheckoutResult &committed() const { return result_; }
    int secondsLeft() const { return secondsLeft_; }
    bool countdownRunning() const { return countdown_.isActive(); }

    void reject() override; // not while the checkout is under way

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void price(const QString &plan);
    void fillBill();
    void planChanged();
    void recompute();
    PaymentSplit currentSplit() const;
    CheckoutRequest request() const;
    void rebuildText();
    void voucherLeft();
    void cardDeductionLeft();
    void cashLeft();
    void tick();
    void restartCountdown();
    void showCountdown();
    void editedByCashier();
    bool typedAmountsAccepted();
    void checkout();
    void finished(const CheckoutOutcome &outcome);
    void focusField(const QString &field);
    void say(const QString &text);

    DeskContext &ctx_;
    Mode mode_;
    CheckoutService service_;
    QString playId_;
    QDateTime checkoutTime_;
    CheckoutBill bill_;
    QString initialPlan_;
    bool activated_ = false;
    bool busy_ = false;
    bool filling_ = false;
    int modalDepth_ = 0;
    std::optional<double> cashTyped_;
    std::optional<double> cardTyped_;
    CheckoutResult result_;
    QTimer countdown_;
    int secondsLeft_ = kCheckoutCountdownSeconds;

    QLineEdit *id_ = nullptr;
    QLineEdit *tableName_ = nullptr;
    QComboBox *payStyle_ = nullptr;
    QComboBox *plan_ = nullptr;
    QLineEdit *operator_ = nullptr;
    QLineEdit *payTime_ = nullptr;
    QLineEdit *fee_ = nullptr;
    QLineEdit *amountDue_ = nullptr;
    QLineEdit *cardDeduction_ = nullptr;
    QLineEdit *cashPart_ = nullptr;
    QLineEdit *voucher_ = nullptr;
    QLineEdit *deposit_ = nullptr;
    QLabel *depositLabel_ = nullptr;
    QLineEdit *cashReceived_ = nullptr;
    QLineEdit *change_ = nullptr;
    QLineEdit *card_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLineEdit *totalTime_ = nullptr;
    QLineEdit *memo_ = nullptr;
    QTableWidget *fees_ = nullptr;
    QTableWidget *member_ = nullptr;
    QLabel *tableListLabel_ = nullptr;
    QListWidget *tableList_ = nullptr;
    QPlainTextEdit *billText_ = nullptr;
    QLabel *hint_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *close_ = nullptr;
};

} // namespace lanvira::ui
