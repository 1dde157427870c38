// The payment split as a case table, and the small rules around it: card-payable amount,
// points, grid rounding, the deposit read from its reminder, receipt padding, announcements.
#include "checkout/announcer.h"
#include "checkout/bill.h"
#include "checkout/paymentsplit.h"
#include "checkout/receipt.h"

#include <QTest>

using namespace lanvira;

// Tests the pure checkout helpers with no database or child process. A table of cases feeds
// splitPayment and checks how the amount due is divided between voucher, deposit, card and cash,
// and what change follows. Smaller tests cover the card-payable amount per fee class, points for a
// card deduction, rounding of the fee grid, reading the deposit from its reminder text, receipt
// padding and text, and the announcement strings. The two metatype declarations let CheckoutMode
// and optional amounts be used as columns of the case table.
Q_DECLARE_METATYPE(lanvira::CheckoutMode)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Stands for an amount that was not typed, as opposed to an explicit 0.
const std::optional<double> none;
}

class TestPaymentSplit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void cardPayableClasses();
    void points_data();
    void points();
    void gridRounding();
    void depositFromReminder_data();
    void depositFromReminder();
    void receiptPadding();
    void announcements();
};

void TestPaymentSplit::split_data()
{
    QTest::addColumn<CheckoutMode>("mode");
    QTest::addColumn<double>("due");
    QTest::addColumn<bool>("card");
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("payable");
    QTest::addColumn<double>("voucher");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<std::optional<double>>("cashTyped");
    QTest::addColumn<std::optional<double>>("cardTyped");
    // mustType true means cash has to be typed, so no cash received is filled in for the guest.
    QTest::addColumn<bool>("mustType");
    // expected
    QTest::addColumn<double>("knkc");
    QTest::addColumn<double>("cashPart");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("voucherAboveDue");
    QTest::addColumn<bool>("cardAboveBalance");

    const auto O = CheckoutMode::Ordinary;
    const auto F = CheckoutMode::FreeOrder;
    const auto S = CheckoutMode::Special;
    // mode due card balance payable voucher deposit cashTyped cardTyped mustType | knkc cashPart recv change vAbove cAbove
    QTest::newRow("cash guest: cash suggested, no change")
        << O << 115.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << none << none << false << 0.0 << 115.0 << 115.0 << 0.0
        << false << false;
    // 200 typed against 115 due gives 200 - 115 = 85 change.
    QTest::newRow("cash guest types more: change")
        << O << 115.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << std::optional<double>(200) << none << false << 0.0
        << 115.0 << 200.0 << 85.0 << false << false;
    QTest::newRow("must type cash: nothing suggested")
        << O << 115.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << none << none << true << 0.0 << 115.0 << 0.0 << 0.0
        << false << false;
    QTest::newRow("card covers the bill")
        << O << 50.0 << true << 500.0 << 50.0 << 0.0 << 0.0 << none << none << false << 50.0 << 0.0 << 0.0 << 0.0
        << false << false;
    // Balance 30 against 50 due: the card gives its 30 and cash covers 50 - 30 = 20. With a card,
    // received stays 0 unless cash is typed.
    QTest::newRow("balance below the bill: card then cash")
        << O << 50.0 << true << 30.0 << 50.0 << 0.0 << 0.0 << none << none << false << 30.0 << 20.0 << 0.0 << 0.0
        << false << false;
    // Only 12 of the 50 belongs to classes the card may pay, so the card takes 12 and cash 38
    // although the balance would cover all of it.
    QTest::newRow("card pays only its classes")
        << O << 50.0 << true << 500.0 << 12.0 << 0.0 << 0.0 << none << none << false << 12.0 << 38.0 << 0.0 << 0.0
        << false << false;
    QTest::newRow("negative balance pays nothing")
        << O << 50.0 << true << -5.0 << 50.0 << 0.0 << 0.0 << none << none << false << 0.0 << 50.0 << 0.0 << 0.0
        << false << false;
    QTest::newRow("voucher with a card that covers the rest")
        << O << 50.0 << true << 500.0 << 50.0 << 10.0 << 0.0 << none << none << false << 40.0 << 0.0 << 0.0 << 0.0
        << false << false;
    // The voucher leaves 50 - 10 = 40; a balance of 45 covers that, so the card takes 40 and the
    // cash part is 0 rather than 45 - 40 taken off it.
    QTest::newRow("voucher with a short card: cash part never negative")
        << O << 50.0 << true << 45.0 << 50.0 << 10.0 << 0.0 << none << none << false << 40.0 << 0.0 << 0.0 << 0.0
        << false << false;
    QTest::newRow("voucher, short card, cash for the rest")
        << O << 50.0 << true << 30.0 << 50.0 << 10.0 << 0.0 << none << none << false << 30.0 << 10.0 << 0.0 << 0.0
        << false << false;
    // 60 is more than 50 due, so the flag is set and the voucher is not taken off: cash covers the
    // whole 50.
    QTest::newRow("voucher above the amount due is flagged and not counted")
        << O << 50.0 << false << 0.0 << 0.0 << 60.0 << 0.0 << none << none << false << 0.0 << 50.0 << 50.0 << 0.0
        << true << false;
    // 100 deposit on 115 due leaves 15 to receive in cash.
    QTest::newRow("deposit part of the bill: cash for the rest")
        << O << 115.0 << false << 0.0 << 0.0 << 0.0 << 100.0 << none << none << false << 0.0 << 115.0 << 15.0 << 0.0
        << false << false;
    // 100 deposit on 60 due receives nothing and gives 100 - 60 = 40 back as change.
    QTest::newRow("deposit above the bill comes back as change")
        << O << 60.0 << false << 0.0 << 0.0 << 0.0 << 100.0 << none << none << false << 0.0 << 60.0 << 0.0 << 40.0
        << false << false;
    QTest::newRow("nothing received yet: change not negative")
        << O << 60.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << std::optional<double>(0) << none << false << 0.0 << 60.0
        << 0.0 << 0.0 << false << false;
    // 50 received on 60 due gives change 50 - 60 = -10, which the split reports rather than hides.
    QTest::newRow("too little received: negative change")
        << O << 60.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << std::optional<double>(50) << none << false << 0.0
        << 60.0 << 50.0 << -10.0 << false << false;
    // A free checkout takes nothing from card or cash, whatever amounts were typed.
    QTest::newRow("free checkout takes nothing")
        << F << 60.0 << true << 500.0 << 60.0 << 0.0 << 0.0 << std::optional<double>(20) << std::optional<double>(20)
        << false << 0.0 << 0.0 << 0.0 << 0.0 << false << false;
    QTest::newRow("free checkout with a deposit: no change")
        << F << 60.0 << false << 0.0 << 0.0 << 0.0 << 30.0 << none << none << false << 0.0 << 0.0 << 0.0 << 0.0
        << false << false;
    // In Special mode the typed 40 is taken from the card, leaving a cash part of 60 - 40 = 20; 10
    // typed gives change 10 - 20 = -10.
    QTest::newRow("special: typed card deduction")
        << S << 60.0 << true << 500.0 << 60.0 << 0.0 << 0.0 << std::optional<double>(10) << std::optional<double>(40)
        << false << 40.0 << 20.0 << 10.0 << -10.0 << false << false;
    QTest::newRow("special: a negative deduction never credits the card")
        << S << 60.0 << true << 500.0 << 60.0 << 0.0 << 0.0 << std::optional<double>(60) << std::optional<double>(-20)
        << false << 0.0 << 60.0 << 60.0 << 0.0 << false << false;
    // 90 typed on 60 due takes only 60 from the card.
    QTest::newRow("special: deduction above the bill held at the bill")
        << S << 60.0 << true << 500.0 << 60.0 << 0.0 << 0.0 << none << std::optional<double>(90) << false << 60.0
        << 0.0 << 0.0 << 0.0 << false << false;
    // 50 typed against a balance of 30 takes 30, sets the balance flag and leaves 60 - 30 = 30 in
    // cash.
    QTest::newRow("special: deduction above the balance flagged")
        << S << 60.0 << true << 30.0 << 60.0 << 0.0 << 0.0 << none << std::optional<double>(50) << false << 30.0
        << 30.0 << 0.0 << 0.0 << false << true;
    // Balance 10.004 gives a card part of 10.0, and 33.333 - 10 leaves 23.33 in cash.
    QTest::newRow("cents rounded to the decimals")
        << O << 33.333 << true << 10.004 << 50.0 << 0.0 << 0.0 << none << none << false << 10.0 << 23.33 << 0.0
        << 0.0 << false << false;
}

void TestPaymentSplit::split()
{
    QFETCH(CheckoutMode, mode);
    QFETCH(double, due);
    QFETCH(bool, card);
    QFETCH(double, balance);
    QFETCH(double, payable);
    QFETCH(double, voucher);
    QFETCH(double, deposit);
    QFETCH(std::optional<double>, cashTyped);
    QFETCH(std::optional<double>, cardTyped);
    QFETCH(bool, mustType);
    PaymentInputs in;
    in.mode = mode;
    in.amountDue = due;
    in.hasCard = card;
    in.balance = balance;
    in.cardPayable = payable;
    in.voucher = voucher;
    in.deposit = deposit;
    in.cashTyped = cashTyped;
    in.cardTyped = cardTyped;
    in.mustTypeCash = mustType;
    const PaymentSplit s = splitPayment(in);
    QTEST(s.cardDeduction, "knkc");
    QTEST(s.cashPart, "cashPart");
    QTEST(s.cashReceived, "received");
    QTEST(s.change, "change");
    QTEST(s.voucherAboveDue, "voucherAboveDue");
    QTEST(s.cardAboveBalance, "cardAboveBalance");
    // The bounds hold whatever was typed.
    QVERIFY(s.cardDeduction >= 0);
    QVERIFY(s.cashPart >= 0);
    // The card part never exceeds the smallest of balance, amount due and card-payable amount,
    // floored at 0; 1e-9 allows for floating-point error.
    if (card)
        QVERIFY(s.cardDeduction <= std::max(0.0, std::min({balance, due, payable})) + 1e-9);
    // A second call with the same inputs must give the same change, since splitPayment keeps no
    // state between calls.
    QCOMPARE(splitPayment(in).change, s.change); // pure
}

void TestPaymentSplit::cardPayableClasses()
{
    // The four fees follow the order of the four class names in the first call, so that call sums
    // 100 + 20 + 3 + 5 = 128, and the second class alone gives 20.
    const std::array<double, 4> fees{100, 20, 3, 5};
    // Class names are a comma-separated list ending in a comma.
    QCOMPARE(cardPayableAmount(fees, QStringLiteral("基础消费类,消费类商品,服务类商品,租赁类商品,"), 2), 128.0);
    QCOMPARE(cardPayableAmount(fees, QStringLiteral("消费类商品,"), 2), 20.0);
    QCOMPARE(cardPayableAmount(fees, QString(), 2), 0.0);
    // Whole items only: a class name inside another word does not count.
    QCOMPARE(cardPayableAmount(fees, QStringLiteral("非基础消费类,"), 2), 0.0);
}

void TestPaymentSplit::points_data()
{
    QTest::addColumn<double>("deduction");
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<double>("points");
    // 25 / 10 * 1 = 2.5 rounds to 2, and 3.5 in the next row to 4: halves go to the even
    // neighbour.
    QTest::newRow("2.5 rounds to even") << 25.0 << 10.0 << 1.0 << 2.0;
    QTest::newRow("3.5 rounds to even") << 35.0 << 10.0 << 1.0 << 4.0;
    QTest::newRow("one point a yuan") << 93.0 << 1.0 << 1.0 << 93.0;
    // A unit of 0 yields no points instead of a division by zero.
    QTest::newRow("no unit: no points") << 93.0 << 0.0 << 1.0 << 0.0;
}

void TestPaymentSplit::points()
{
    QFETCH(double, deduction);
    QFETCH(double, unit);
    QFETCH(double, perUnit);
    QTEST(pointsForDeduction(deduction, unit, perUnit), "points");
}

void TestPaymentSplit::gridRounding()
{
    // Services to whole units, the others to cents; the base fee keeps the difference.
    const GridFees g = gridFees({10.004, 5.00, 2.6, 0}, 2);
    QCOMPARE(g.fees[2], 3.0);
    QCOMPARE(g.total, 18.0);
    QCOMPARE(g.fees[0], 10.0);
    // With 0 decimals, 10.4 + 5.3 = 15.7 rounds to a total of 16, and the base fee takes the rest:
    // 16 - 5.3 = 10.7.
    const GridFees whole = gridFees({10.4, 5.3, 0, 0}, 0);
    QCOMPARE(whole.total, 16.0);
    QCOMPARE(whole.fees[0], 10.7);
}

void TestPaymentSplit::depositFromReminder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::newRow("opening") << QStringLiteral("押金50元，处理方式为：暂停计时_50") << 50.0;
    // All six digits count, so 120000 is read rather than a shortened number.
    QTest::newRow("six digits after a top-up, read whole")
        << QStringLiteral("押金120000元消费完毕后暂停计时_120000") << 120000.0;
    // No digits at all gives 0.
    QTest::newRow("no amount") << QStringLiteral("押金元") << 0.0;
}

void TestPaymentSplit::depositFromReminder()
{
    QFETCH(QString, text);
    QTEST(depositFromReminderText(text), "amount");
}

void TestPaymentSplit::receiptPadding()
{
    // A Chinese character takes two columns.
    QCOMPARE(padLabel(QStringLiteral("小票单号：")), QStringLiteral("小票单号：") + QString(10, QLatin1Char(' ')));
    QCOMPARE(padLabel(QStringLiteral("基础消费： ")), QStringLiteral("基础消费： ") + QString(9, QLatin1Char(' ')));
    QCOMPARE(padLabel(QStringLiteral("消费前卡内余额：")), QStringLiteral("消费前卡内余额：") + QString(4, QLatin1Char(' ')));
    // A width of 19 for a 19-character date leaves it unpadded.
    QCOMPARE(padLabel(QStringLiteral("2026-12-16 20:00:00"), 19), QStringLiteral("2026-12-16 20:00:00"));
    QCOMPARE(padLabel(QStringLiteral("结账桌台消费合计：消费")), QStringLiteral("结账桌台消费合计：消费")); // never cut
    QCOMPARE(moneyText(115), QStringLiteral("115"));
    QCOMPARE(moneyText(12.5), QStringLiteral("12.5"));
    // The sum 0.1 + 0.2 prints as 0.3 without binary noise, and -0 prints as 0 with no sign.
    QCOMPARE(moneyText(0.1 + 0.2), QStringLiteral("0.3"));
    QCOMPARE(moneyText(-0.0), QStringLiteral("0"));

    QStringList lines{QStringLiteral("a"), QStringLiteral("="), QStringLiteral("收银员"), QStringLiteral("1"),
                      QStringLiteral("2"), QStringLiteral("3")};
    // With change 85 and a remark, position 1 holds the change line, the second-to-last line is 33
    // dashes and the last holds the remark.
    const QStringList finished = finishBillText(lines, 85, QStringLiteral("老顾客"));
    QCOMPARE(finished.at(1), QStringLiteral("找零：85 元"));
    QCOMPARE(finished.at(finished.size() - 2), QString(33, QLatin1Char('-')));
    QCOMPARE(finished.last(), QStringLiteral("备注：老顾客"));
    // Zero change and an empty remark leave the lines exactly as given.
    QCOMPARE(finishBillText(lines, 0, QString()), lines);
}

void TestPaymentSplit::announcements()
{
    // The due amount and the 30 go out as two typed pairs in one string; a received amount is a
    // single pair.
    QCOMPARE(amountDueAnnouncement(105.5, 30), QStringLiteral("Type1=1,Money1=105.5,Type2=3,Money2=30"));
    QCOMPARE(amountReceivedAnnouncement(200), QStringLiteral("Type1=2,Money1=200"));
    // A program that does not exist makes announce return false.
    QVERIFY(!announce(QStringLiteral("/nonexistent/sayfee"), amountReceivedAnnouncement(1)));
}

QTEST_GUILESS_MAIN(TestPaymentSplit)
#include "test_paymentsplit.moc"
