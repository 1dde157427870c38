// Checking tables out on both engines: the rows a checkout commits, card payment with its
// member change log and points, the refusals in order, the overrides, merged bills, two desks
// settling one bill (or one card) at once, the lamp first, a database error after the lamp,
// vouchers, the announcer and the stored receipt text.
#include "checkoutfixture.h"
#include "checkout/announcer.h"
#include "billing/classfee.h"
#include "checkout/admission.h"
#include "common/money.h"
#include "tables/boardentry.h"
#include "checkout/receipt.h"
#include "data/parameters.h"
#include "testdb.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lanvira;
using namespace lanvira::test;

// Qt Test class whose private slots are the test functions. A slot ending in _data fills the rows
// that its partner function reads with QFETCH. Every test builds its own TestDb from the DemoHall
// content and its own FixedClock and Desk, so no database state carries from one test into the
// next.
class TestCheckout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // initTestCase_data adds global data rows, so Qt runs every test function once per dialect
    // row. currentDialect() inside each test then picks the engine that belongs to the current
    // row.
    void initTestCase_data() { addDialectRows(); }
    void cashCheckoutRows();
    void cardCheckoutAndMemberLog();
    void pointsHalfToEven_data();
    void pointsHalfToEven();
    void refusals_data();
    void refusals();
    void freeCheckout();
    void specialCheckout();
    void mergedBill();
    void twoDesksCannotSettleOneBill();
    void oneCardCannotPayTwiceItsBalance();
    void lampFailureWritesNothing();
    void databaseErrorRollsBackAndRelights();
    void voucher();
    void announcerStartedAfterSuccess();
    void receiptGoldenText();
    void settledLinesKeepWhatWasCharged();
    void checkoutTimesThatMakeNoSense_data();
    void checkoutTimesThatMakeNoSense();
};

// A cash guest with no card. The table is priced at 105 and two colas at 10, so 115 is due, and
// 200 in cash leaves 85 change. The test then checks every column the commit writes to PlayRecord,
// plus the table row, the detail lines, TimeRecord, SysLog, the member change log and the
// notifier.
void TestCheckout::cashCheckoutRows()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    desk.order(playId, QStringLiteral("可乐"), 2, at(20, 30));
    // The spy is created just before the bill and the checkout. It therefore counts only what the
    // checkout emits: exactly one notice, whose first argument is "结账".
    QSignalSpy notices(&desk.notifier, &TableNotifier::changed);

    // The bill is priced at 21:30, ninety minutes after the 20:00 opening. That gives the 90 in
    // playedMinutes and the 21:30 written to the time columns below.
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    QCOMPARE(bill.pricingPlan, QStringLiteral("标准收费"));
    QCOMPARE(bill.checkoutEntry().fees[0], 105.0); // 90 minutes at 70 an hour
    QCOMPARE(bill.checkoutEntry().fees[1], 10.0);
    QCOMPARE(bill.amountDue, 115.0);
    QCOMPARE(bill.playedMinutes, 90);
    // Desk::request builds the request from the priced bill, with 200 as the cash received.
    CheckoutRequest r = Desk::request(bill, 200.0);
    Answers answers;
    // Answers records the confirmation questions it is asked and the authorisations it grants. A
    // plain cash checkout asks a single question, naming the table and the receipt number, and
    // needs no authorisation, so authorised stays empty.
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(answers.questions, QStringList{QStringLiteral("您是否真的要结 1号台 的单(小票号：") + playId + QStringLiteral(")？")});
    QVERIFY(answers.authorised.isEmpty());

    // The column order in this SELECT fixes the indexes compared below. For example, index 11 is
    // P_XJZF and index 20 is P_Undefined, the stored receipt.
    Query p = t->exec(QStringLiteral("SELECT P_State, P_EndTime, P_CashTime, P_BaseFee, P_GoodsFee, P_ServicesFee, "
                                     "P_RentFee, P_otherFee, P_TotalFee, P_YS, P_KNKC, P_XJZF, p_zl, P_PayType, "
                                     "P_DisCountType, p_cashtype, P_CashOp, P_TotalPlayTime, P_BindFee, "
                                     "P_Bindtablescount, P_Undefined FROM PlayRecord WHERE P_ID = :v1"),
                      {playId});
    QVERIFY(p.next());
    // P_State 1 marks the record settled. The refusal tests expect 0 for a record that is still
    // open.
    QCOMPARE(p.integer(0), 1);
    QCOMPARE(p.text(1), QStringLiteral("2026-12-16 21:30:00"));
    QCOMPARE(p.text(2), QStringLiteral("2026-12-16 21:30:00"));
    QCOMPARE(p.number(3), 105.0);
    QCOMPARE(p.number(4), 10.0);
    QCOMPARE(p.number(5), 0.0);
    QCOMPARE(p.number(6), 0.0);
    QCOMPARE(p.number(7), 0.0);
    // P_TotalFee, P_YS and P_XJZF all hold 115, and P_KNKC holds 0 because no card paid. p_zl
    // holds 85, which is 200 received minus 115.
    QCOMPARE(p.number(8), 115.0);
    QCOMPARE(p.number(9), 115.0);
    QCOMPARE(p.number(10), 0.0);
    QCOMPARE(p.number(11), 115.0);
    QCOMPARE(p.number(12), 85.0);
    QCOMPARE(p.text(13), QStringLiteral("常规结账"));
    QCOMPARE(p.text(14), QStringLiteral("标准收费"));
    QCOMPARE(p.text(15), QStringLiteral("手动结账"));
    QCOMPARE(p.text(16), QStringLiteral("Admin"));
    QCOMPARE(p.integer(17), 90);
    QCOMPARE(p.number(18), 0.0);
    QCOMPARE(p.integer(19), 0);
    // The stored receipt equals the text the outcome returned, so what is shown and what is kept
    // are the same string.
    QCOMPARE(p.text(20), out.result.receipt);
    QVERIFY(out.result.receipt.contains(QStringLiteral("找零：85 元")));

    // Both the in-use state and the lamp state go back to 0 once the table is settled.
    Query tbl = t->exec(QStringLiteral("SELECT T_CurrentState, T_LightState FROM TableInf WHERE T_Name = '1号台'"));
    QVERIFY(tbl.next());
    QCOMPARE(tbl.integer(0), 0);
    QCOMPARE(tbl.integer(1), 0);
    // The count covers lines in any state other than 2. Zero means every line of this record was
    // moved to state 2 by the commit.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state <> 2"),
                   {playId}),
             0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_EndTime FROM TimeRecord WHERE P_ID = :v1"), {playId}).toString(),
             QStringLiteral("2026-12-16 21:30:00"));
    // The whole SysLog text is compared, including the empty card field after "会员卡:" and balances
    // of 0 before and after for a guest without a card.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '结账%'")).toString(),
             QStringLiteral("结账 1号台,对应小票号：") + playId +
                 QStringLiteral(" 优惠方案 标准收费 会员卡: 应收:115 卡内扣除:0 现金支付:115 实收现金：200"
                                "结账前卡余额：0元,结账后余额：0"));
    // A guest without a card still leaves a member change row, under card "0".
    Query ml = t->exec(QStringLiteral("SELECT CardId, ML_ChangeJE, ML_ChangeJF, ML_DoID, M_Memo FROM Memberchange_Log "
                                      "WHERE ML_Type = '结账'"));
    QVERIFY(ml.next());
    QCOMPARE(ml.text(0), QStringLiteral("0"));
    QCOMPARE(ml.number(1), 0.0);
    QCOMPARE(ml.text(3), playId);
    QCOMPARE(ml.text(4), QStringLiteral("无"));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("结账"));
}

// Card 80000002 pays everything. The table's 105 at 80 % gives 84 and the colas' 10 at 90 % gives
// 9, so 93 is due. The balance drops from 200 to 107, and the points go from 120 to 213, the 93
// points added matching the 93 paid.
void TestCheckout::cardCheckoutAndMemberLog()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000002"));
    desk.order(playId, QStringLiteral("可乐"), 2, at(20, 30));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    // Members: table time at 80 %, goods at 90 %.
    QCOMPARE(bill.amountDue, 93.0);
    QVERIFY(bill.hasCard());
    QCOMPARE(bill.card.balance, 200.0);
    // No cash is passed, so the whole 93 must come from the card, which leaves cashPart at 0.
    CheckoutRequest r = Desk::request(bill);
    r.cardPassword = QStringLiteral("2468");
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.result.split.cardDeduction, 93.0);
    QCOMPARE(out.result.split.cashPart, 0.0);
    QCOMPARE(out.result.balanceBefore, 200.0);
    QCOMPARE(out.result.balanceAfter, 107.0);
    QCOMPARE(out.result.pointsBefore, 120.0);
    QCOMPARE(out.result.pointsAdded, 93.0);

    // Besides balance and points, the member totals grow by the discounted amounts: M_XFZE by 93,
    // M_TotalBasefee by 84 and M_TotalGoodsfee by 9.
    Query m = t->exec(QStringLiteral("SELECT M_YE, M_JF, M_XFZE, M_TotalBasefee, M_TotalGoodsfee FROM Member WHERE "
                                     "M_id = '80000002'"));
    QVERIFY(m.next());
    QCOMPARE(m.number(0), 107.0);
    QCOMPARE(m.number(1), 213.0);
    QCOMPARE(m.number(2), 93.0);
    QCOMPARE(m.number(3), 84.0);
    QCOMPARE(m.number(4), 9.0);
    // The change log records the debit as -93 in ML_ChangeJE and the gain as +93 in ML_ChangeJF,
    // next to the balance and points before the checkout. The !ml.next() check below proves that
    // exactly one checkout row exists.
    Query ml = t->exec(QStringLiteral("SELECT ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, ML_ChangeJF, ML_DoID, CardId, "
                                      "op_name FROM Memberchange_Log WHERE ML_Type = '结账'"));
    QVERIFY(ml.next());
    QCOMPARE(ml.number(0), 200.0);
    QCOMPARE(ml.number(1), 120.0);
    QCOMPARE(ml.number(2), -93.0);
    QCOMPARE(ml.number(3), 93.0);
    QCOMPARE(ml.text(4), playId);
    QCOMPARE(ml.text(5), QStringLiteral("80000002"));
    QCOMPARE(ml.text(6), QStringLiteral("Admin"));
    QVERIFY(!ml.next());
    Query p = t->exec(QStringLiteral("SELECT P_KNKC, P_XJZF, P_Undefined FROM PlayRecord WHERE P_ID = :v1"), {playId});
    QVERIFY(p.next());
    QCOMPARE(p.number(0), 93.0);
    QCOMPARE(p.number(1), 0.0);
    const QString receipt = p.text(2);
    // Receipt lines are matched through padLabel, the same fixed-width label prefix the receipt
    // uses. The balance and points lines show the values before and after, 200 to 107 and 213
    // points.
    QVERIFY(receipt.contains(padLabel(QStringLiteral("消费前卡内余额：")) + QStringLiteral("￥200 元")));
    QVERIFY(receipt.contains(padLabel(QStringLiteral("消费后卡内余额：")) + QStringLiteral("￥107 元")));
    QVERIFY(receipt.contains(padLabel(QStringLiteral("剩余积分：")) + QStringLiteral("213 分")));
}

// Two rows pin down how points are rounded, with one point per 10 of money. A card deduction of 25
// earns 2.5 points, stored as 2, and 35 earns 3.5, stored as 4, so a half goes to the even
// neighbour.
void TestCheckout::pointsHalfToEven_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("points");
    QTest::newRow("25 at one point per 10: 2.5 -> 2") << 25.0 << 2.0;
    QTest::newRow("35 at one point per 10: 3.5 -> 4") << 35.0 << 4.0;
}

// The card holds less than the 84 this bill costs, so it is emptied. The deduction equals the
// balance, M_YE ends at 0, and the 100 in cash covers the rest. Points follow the card deduction:
// 25 earns 2 points, not points on 84.
void TestCheckout::pointsHalfToEven()
{
    QFETCH(double, balance);
    QFETCH(double, points);
    TestDb t(currentDialect(), Content::DemoHall);
    // No WHERE clause, so the rate applies to every member class, whichever class card 80000001
    // belongs to.
    t->execute(QStringLiteral("UPDATE MemberClass SET MC_ChangeUnit = 10, MC_ChangePoint = 1"));
    // Points start at 0, so M_JF afterwards equals exactly the points this checkout earned.
    t->execute(QStringLiteral("UPDATE Member SET M_YE = :v1, M_JF = 0 WHERE M_id = '80000001'"), {balance});
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000001"));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    CheckoutRequest r = Desk::request(bill, 100.0);
    r.cardPassword = QStringLiteral("2468");
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.result.split.cardDeduction, balance);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_JF FROM Member WHERE M_id = '80000001'")).toDouble(), points);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 0.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT ML_ChangeJF FROM Memberchange_Log WHERE ML_Type = '结账'")).toDouble(),
             points);
}

// Each row describes one checkout that must be refused with a given message and focus field. The
// columns set the card, password, plan, memo, cash, typed card deduction, voucher, and SQL run
// before or after pricing. String cells stay QString, so an empty cell can mean "not given", as
// the column comments describe.
void TestCheckout::refusals_data()
{
    QTest::addColumn<QString>("setup"); // run before the bill is prepared
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("plan"); // empty: the record's plan
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("cash"); // empty: the box is empty
    QTest::addColumn<QString>("cardTyped");
    QTest::addColumn<double>("voucher");
    QTest::addColumn<QString>("afterBill"); // run after the bill is prepared (another desk acts)
    QTest::addColumn<QString>("message");   // empty: cancelled without a message
    QTest::addColumn<QString>("focus");

    const QString card = QStringLiteral("80000001");
    const QString pw = QStringLiteral("2468");
    // Rows that test voucher amounts allow vouchers first in setup. The refusal then comes from
    // the amount and not from the setting.
    const QString allowVouchers = QStringLiteral("UPDATE SysSet SET ss_iv = '是' WHERE ss_in = '允许使用代金券'");
    QTest::newRow("card without password") << QString() << card << QString() << QString() << QString() << QString()
                                           << QString() << 0.0 << QString() << checkoutmsg::NoPassword
                                           << checkoutfield::Password;
    QTest::newRow("wrong password") << QString() << card << QStringLiteral("1111") << QString() << QString()
                                    << QString() << QString() << 0.0 << QString() << checkoutmsg::WrongPassword
                                    << checkoutfield::Password;
    // These updates run after the bill is priced, so the card was still valid when the bill was
    // made. The refusal shows that the card is read again at checkout.
    QTest::newRow("card reported lost while the table ran")
        << QString() << card << pw << QString() << QString() << QString() << QString() << 0.0
        << QStringLiteral("UPDATE Member SET M_State = '挂失' WHERE M_id = '80000001'")
        << QStringLiteral("对不起，此卡已挂失，不能消费！") << checkoutfield::Password;
    QTest::newRow("card expired while the table ran")
        << QString() << card << pw << QString() << QString() << QString() << QString() << 0.0
        << QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-16 21:00:00' WHERE M_id = '80000001'")
        << QStringLiteral("对不起，此卡已经过了有效期！") << checkoutfield::Password;
    // 100 in cash against 115 due, with no card.
    QTest::newRow("cash short of the bill") << QString() << QString() << QString() << QString() << QString()
                                            << QStringLiteral("100") << QString() << 0.0 << QString()
                                            << checkoutmsg::PaymentShort << checkoutfield::CashReceived;
    QTest::newRow("free checkout without memo") << QString() << QString() << QString() << kFreeCheckoutPlan
                                                << QString() << QString() << QString() << 0.0 << QString()
                                                << checkoutmsg::NoMemo << checkoutfield::Memo;
    // "refuse authorisation" is not SQL. refusals() turns it into answers.authorise = false. The
    // empty message and focus mean the checkout is cancelled without an error.
    QTest::newRow("special checkout not authorised")
        << QString() << QString() << QString() << kSpecialCheckoutPlan << QStringLiteral("老板朋友")
        << QStringLiteral("50") << QString() << 0.0 << QStringLiteral("refuse authorisation") << QString()
        << QString();
    // A special checkout that leaves cash owing while the cash box was left empty (std::nullopt,
    // not 0).
    QTest::newRow("cash owed, box empty") << QString() << QString() << QString() << kSpecialCheckoutPlan
                                          << QStringLiteral("老板朋友") << QString() << QString() << 0.0 << QString()
                                          << checkoutmsg::NoCash << checkoutfield::CashReceived;
    // The balance is set to 50, and a typed card deduction of 80 exceeds it.
    QTest::newRow("card deduction above the balance")
        << QStringLiteral("UPDATE Member SET M_YE = 50 WHERE M_id = '80000001'") << card << pw << kSpecialCheckoutPlan
        << QStringLiteral("挂账") << QStringLiteral("50") << QStringLiteral("80") << 0.0 << QString()
        << checkoutmsg::CardAboveBalance << checkoutfield::CardDeduction;
    // After pricing, the table is marked free as if another desk had settled it, so the state the
    // bill saw no longer holds.
    QTest::newRow("table checked out elsewhere")
        << QString() << QString() << QString() << QString() << QString() << QStringLiteral("200") << QString() << 0.0
        << QStringLiteral("UPDATE TableInf SET T_CurrentState = 0 WHERE T_Name = '1号台'") << checkoutmsg::StateChanged
        << QString();
    // A voucher of 500 against 115 due.
    QTest::newRow("voucher above the amount due")
        << allowVouchers << QString() << QString() << QString() << QString() << QStringLiteral("200") << QString()
        << 500.0 << QString() << checkoutmsg::VoucherAboveDue << checkoutfield::Voucher;
    // Vouchers are not allowed in this row, so any positive voucher is refused at the voucher
    // field.
    QTest::newRow("vouchers not allowed") << QString() << QString() << QString() << QString() << QString()
                                          << QStringLiteral("110") << QString() << 5.0 << QString()
                                          << checkoutmsg::VouchersNotAllowed << checkoutfield::Voucher;
    // The setup holds two statements joined by ';', which refusals() splits and runs one at a
    // time. Vouchers are allowed, but their stock row is gone.
    QTest::newRow("no vouchers in the bar")
        << allowVouchers + QStringLiteral(";DELETE FROM Bar_Stocks WHERE s_gn = '1元代金券'") << QString() << QString()
        << QString() << QString() << QStringLiteral("110") << QString() << 5.0 << QString()
        << checkoutmsg::noVoucherStock() << checkoutfield::Voucher;
    // 106 is one above the 105 base fee but below the 115 due, and 9 in cash makes up the
    // difference to 115. Only the base-fee rule can refuse it.
    QTest::newRow("voucher above the base fee")
        << allowVouchers << QString() << QString() << QString() << QString() << QStringLiteral("9") << QString()
        << 106.0 << QString() << checkoutmsg::VoucherAboveBase << checkoutfield::Voucher;
    // The checks of every road into checkout, made again by the service.
    QTest::newRow("goods ordered, not yet issued")
        << QString() << QString() << QString() << QString() << QString() << QStringLiteral("200") << QString() << 0.0
        << QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                          "P_ConsumerTime, P_Fee, p_state) SELECT P_ID, T_Name, '可乐', 1, 1, '2026-12-16 21:00:00', "
                          "5, 0 FROM PlayRecord WHERE P_State = 0")
        << kUnissuedGoodsMessage << QString();
    // The open record is moved to 小李, operating another person's table is switched off, and Admin
    // gets an open shift (cr_state 0) at a different station.
    QTest::newRow("another's table, my shift at another station")
        << QStringLiteral("UPDATE PlayRecord SET P_Oprationer = '小李' WHERE P_State = 0;"
                          "UPDATE SysSet SET ss_iv = '否' WHERE ss_in = '允许操作他人开台桌台';"
                          "INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, cr_state) VALUES "
                          "('Admin', '2026-12-16 08:00:00', '二楼收银', '', 0)")
        << QString() << QString() << QString() << QString() << QStringLiteral("200") << QString() << 0.0 << QString()
        << kNotYourTableMessage << QString();
    // Amounts through the money rules: finite, within the field, the operator's decimals.
    MoneyRules money;
    QTest::newRow("infinite cash") << QString() << QString() << QString() << QString() << QString()
                                   << QStringLiteral("inf") << QString() << 0.0 << QString()
                                   << moneyErrorMessage(MoneyError::NotANumber, money) << checkoutfield::CashReceived;
    // 1e308 is finite but too large for the field.
    QTest::newRow("cash of 1e308") << QString() << QString() << QString() << QString() << QString()
                                   << QStringLiteral("1e308") << QString() << 0.0 << QString()
                                   << moneyErrorMessage(MoneyError::TooLarge, money) << checkoutfield::CashReceived;
    // 115.001 has more decimals than the money rules allow.
    QTest::newRow("cash in tenths of a cent")
        << QString() << QString() << QString() << QString() << QString() << QStringLiteral("115.001") << QString()
        << 0.0 << QString() << moneyErrorMessage(MoneyError::TooManyDecimals, money) << checkoutfield::CashReceived;
    // A negative voucher fails the money rules even though vouchers are allowed.
    QTest::newRow("negative voucher") << allowVouchers << QString() << QString() << QString() << QString()
                                      << QStringLiteral("200") << QString() << -5.0 << QString()
                                      << moneyErrorMessage(MoneyError::Negative, money) << checkoutfield::Voucher;
    // "say no" sets answers.confirm = false. The operator declines the final question, so the
    // checkout is cancelled with no message and no focus field.
    QTest::newRow("operator says no") << QString() << QString() << QString() << QString() << QString()
                                      << QStringLiteral("200") << QString() << 0.0 << QStringLiteral("say no")
                                      << QString() << QString();
}

// Opens 1号台 with the row's card (empty means a cash guest), orders two colas, runs the setup and
// takes a snapshot of the lines. It then prices the bill, applies afterBill, builds the request
// from the row, and expects a refusal that wrote nothing.
void TestCheckout::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, card);
    QFETCH(QString, password);
    QFETCH(QString, plan);
    QFETCH(QString, memo);
    QFETCH(QString, cash);
    QFETCH(QString, cardTyped);
    QFETCH(double, voucher);
    QFETCH(QString, afterBill);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), card);
    desk.order(playId, QStringLiteral("可乐"), 2, at(20, 30));
    // Qt::SkipEmptyParts drops the empty piece that an empty setup or a trailing ';' would
    // otherwise give, so no empty statement is executed.
    for (const QString &sql : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        t->execute(sql);
    // The lines as they were before the bill was priced (another desk may add one meanwhile).
    const qint64 lastLine = t->scalar(QStringLiteral("SELECT max(TCD_ID) FROM TableConsumerDetail")).toLongLong();
    const QString linesSql = QStringLiteral(
        "SELECT TCD_ID, P_ssFee, p_state FROM TableConsumerDetail WHERE TCD_ID <= :v1 ORDER BY TCD_ID");
    const QStringList linesBefore = rowTexts(*t, linesSql, {lastLine});
    // The bill is priced before afterBill runs, so afterBill acts like another desk changing
    // things while this desk's window is open.
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    Answers answers;
    if (afterBill == QLatin1String("refuse authorisation"))
        answers.authorise = false;
    else if (afterBill == QLatin1String("say no"))
        answers.confirm = false;
    else if (!afterBill.isEmpty())
        t->execute(afterBill);
    // An empty cash cell becomes std::nullopt, meaning nothing was typed, which differs from a
    // typed 0.
    CheckoutRequest r = Desk::request(bill, cash.isEmpty() ? std::nullopt : std::optional<double>(cash.toDouble()));
    // The plan is overridden only when the row names one. Otherwise the request keeps the record's
    // plan taken from the bill.
    if (!plan.isEmpty())
        r.planText = plan;
    r.memo = memo;
    r.cardPassword = password;
    if (!cardTyped.isEmpty())
        r.cardDeduction = cardTyped.toDouble();
    r.voucher = voucher;
    // SysLog is counted just before the checkout, because opening and ordering may already have
    // written rows.
    const int logsBefore = count(*t, QStringLiteral("SELECT count(*) FROM SysLog"));
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY(!out.ok);
    QCOMPARE(out.message, message);
    // cancelled must be true exactly when no message is expected, and false for every refusal that
    // carries a message.
    QCOMPARE(out.cancelled, message.isEmpty());
    QCOMPARE(out.focusField, focus);
    // Nothing written.
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = '结账'")), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog")), logsBefore);
    // The lines up to lastLine must match, fees and states included, so a refused checkout leaves
    // priced fees and line states as they were.
    QCOMPARE(rowTexts(*t, linesSql, {lastLine}), linesBefore);
}

// A free checkout with a 50 deposit. It needs a memo and one FreeCheckout authorisation. P_YS
// still records the full 105 due, P_XJZF records the 50 deposit with 0 cash typed, and the change
// is 0.
void TestCheckout::freeCheckout()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // The fourth argument is the deposit, and the empty third argument means no card.
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), QString(), QStringLiteral("50"));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    QCOMPARE(bill.deposit.amount, 50.0);
    CheckoutRequest r = Desk::request(bill, 0.0);
    r.planText = kFreeCheckoutPlan;
    r.memo = QStringLiteral("店庆免单");
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(answers.authorised, QList<AuthKind>{AuthKind::FreeCheckout});
    Query p = t->exec(QStringLiteral("SELECT P_DisCountType, P_YS, P_KNKC, P_XJZF, P_Memo, P_Undefined, p_zl FROM "
                                     "PlayRecord WHERE P_ID = :v1"),
                      {playId});
    QVERIFY(p.next());
    QCOMPARE(p.text(0), kFreeCheckoutPlan);
    QCOMPARE(p.number(1), 105.0);
    QCOMPARE(p.number(2), 0.0);
    QCOMPARE(p.number(3), 50.0); // cash received + deposit
    QCOMPARE(p.text(4), QStringLiteral("店庆免单"));
    QCOMPARE(p.number(6), 0.0);
    // The receipt ends with a line of 33 dashes followed by the memo line.
    QVERIFY(p.text(5).endsWith(QString(33, QLatin1Char('-')) + QStringLiteral("\n备注：店庆免单")));
    // No open warning record (WR_state 0) is left behind by the free checkout.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM WarningRecord WHERE WR_state = 0")), 0);
}

// A special checkout for card 80000001. 84 is due, and the card's 50 plus 10 in cash make 60, so
// the change is 60 - 84 = -24. The balance falls by 50, to 450.
void TestCheckout::specialCheckout()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000001"));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    QCOMPARE(bill.amountDue, 84.0);
    CheckoutRequest r = Desk::request(bill, 10.0);
    r.planText = kSpecialCheckoutPlan;
    r.memo = QStringLiteral("熟客少收");
    r.cardPassword = QStringLiteral("2468");
    // A typed card deduction of 50 replaces deducting the whole amount due from the card.
    r.cardDeduction = 50;
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(answers.authorised, QList<AuthKind>{AuthKind::SpecialCheckout});
    QCOMPARE(out.result.split.change, -24.0); // accepted in special checkout only
    Query p = t->exec(QStringLiteral("SELECT P_KNKC, P_XJZF, p_zl FROM PlayRecord WHERE P_ID = :v1"), {playId});
    QVERIFY(p.next());
    QCOMPARE(p.number(0), 50.0);
    QCOMPARE(p.number(1), 10.0);
    QCOMPARE(p.number(2), -24.0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 450.0);
}

// 5号台 opens at 20:00:30, orders three beers and is merged into 1号台 at 21:00. The receiving bill
// then carries 105 for its own time plus 65 from 5号台, so 170 is due and is paid exactly in cash.
void TestCheckout::mergedBill()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString receiving = desk.open(QStringLiteral("1号台"), at(20, 0));
    const QString merged = desk.open(QStringLiteral("5号台"), at(20, 0, 30));
    desk.order(merged, QStringLiteral("啤酒"), 3, at(20, 10));
    desk.merge(merged, receiving, at(21, 0), 59);
    const CheckoutBill bill = desk.bill(receiving, at(21, 30));
    QCOMPARE(bill.mergedCount, 1);
    // The receiving table's own entry comes first, and the merged table is at index 1.
    QCOMPARE(bill.entries.size(), size_t(2));
    const BillEntry &other = bill.entries.at(1);
    QCOMPARE(other.role, BillRole::Merged);
    QCOMPARE(other.tableClass, QStringLiteral("中式八球"));
    // listEntry joins table name, class, record id, "无" and "并单桌台" with '/'.
    QCOMPARE(other.listEntry(), QStringLiteral("5号台/中式八球/") + merged + QStringLiteral("/无/并单桌台"));
    // 5号台: 60 minutes of 中式八球 at 35 an hour and three beers at 10.
    QCOMPARE(other.total, 65.0);
    QCOMPARE(bill.mergedFees, 65.0);
    // The receiving bill holds its own time and the merged table's lines.
    QCOMPARE(bill.amountDue, 105.0 + 65.0);

    CheckoutRequest r = Desk::request(bill, 170.0);
    r.payStyle = kPayStyleRegular; // a merged bill is settled as one whatever was chosen
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    Query p = t->exec(QStringLiteral("SELECT P_BindFee, P_Bindtablescount, P_PayType, P_YS FROM PlayRecord WHERE "
                                     "P_ID = :v1"),
                      {receiving});
    QVERIFY(p.next());
    QCOMPARE(p.number(0), 65.0);
    QCOMPARE(p.integer(1), 1);
    // Although regular payment was requested, the receiving record is stored with kPayStyleMerged.
    QCOMPARE(p.text(2), kPayStyleMerged);
    QCOMPARE(p.number(3), 170.0);
    // The merged record is settled too. It keeps its own class and total, and its P_CashTime is
    // the receiving checkout time, 21:30, not the 21:00 merge time.
    Query m = t->exec(QStringLiteral("SELECT P_TCName, P_TotalFee, P_GoodsFee, P_PayType, P_CashTime, P_State, "
                                     "P_Undefined FROM PlayRecord WHERE P_ID = :v1"),
                      {merged});
    QVERIFY(m.next());
    QCOMPARE(m.text(0), QStringLiteral("中式八球")); // its own class, not the receiving table's
    QCOMPARE(m.number(1), 65.0);
    QCOMPARE(m.number(2), 30.0);
    QCOMPARE(m.text(3), kPayStyleMerged);
    QCOMPARE(m.text(4), QStringLiteral("2026-12-16 21:30:00"));
    QCOMPARE(m.integer(5), 1);
    // The merged record gets its own receipt. Its first lines are the merged header, its own
    // record id and the id of the receiving record.
    const QStringList text = m.text(6).split(QLatin1Char('\n'));
    QCOMPARE(text.value(0), QStringLiteral("============并单结账账单============"));
    QCOMPARE(text.value(1), padLabel(QStringLiteral("本桌单号：")) + merged);
    QCOMPARE(text.value(2), padLabel(QStringLiteral("结账单号：")) + receiving);
    QVERIFY(text.contains(padLabel(QStringLiteral("消费合计：")) + QStringLiteral("￥65 元")));
    // Settled, the merged table's lines stay with the bill they were carried to.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE P_ID = :v1 AND p_state = 2"),
                   {merged}),
             2);
}

// Two connections to one database, one per desk, both price the same bill. B's question hook runs
// A's whole checkout, so when B resumes, the record is already settled. B must fail with
// StateChanged, and the card is debited once: 84 from 500.
void TestCheckout::twoDesksCannotSettleOneBill()
{
    TestDb t(currentDialect(), Content::DemoHall);
    auto second = t.openAnother();
    FixedClock clock(at(20, 0));
    Desk a(*t, clock);
    Desk b(*second, clock);
    const QString playId = a.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000001"));
    const CheckoutBill billA = a.bill(playId, at(21, 30));
    const CheckoutBill billB = b.bill(playId, at(21, 30));
    CheckoutRequest ra = Desk::request(billA);
    ra.cardPassword = QStringLiteral("2468");
    CheckoutRequest rb = Desk::request(billB);
    rb.cardPassword = QStringLiteral("2468");
    // B uses a different operator, so P_CashOp shows which desk's checkout was committed.
    rb.operatorName = QStringLiteral("小李");

    // Desk B passed every check and shows its question; desk A settles the bill meanwhile.
    CheckoutOutcome first;
    Answers answersB;
    // whileAsking runs while B's confirmation is showing, after B's checks have passed, so A
    // commits between B's checks and B's commit.
    answersB.whileAsking = [&] {
        Answers answersA;
        first = a.service.checkoutAndWait(ra, answersA.questionsFor());
    };
    const CheckoutOutcome lost = b.service.checkoutAndWait(rb, answersB.questionsFor());
    QVERIFY2(first.ok, qPrintable(first.message));
    QVERIFY(!lost.ok);
    QCOMPARE(lost.message, checkoutmsg::StateChanged);
    // Paid once: one debit, one log row, one settlement by desk A.
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 500.0 - 84.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = '结账'")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '结账%'")), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_CashOp FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString(),
             QStringLiteral("Admin"));
}

// One card with a balance of 100 is on two tables, and each bill is 84. A commits first, leaving
// 16. B, whose checks passed before A paid, must test the balance again at commit and refuse with
// CardAboveBalance, so the card never goes below 16.
void TestCheckout::oneCardCannotPayTwiceItsBalance()
{
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE Member SET M_YE = 100 WHERE M_id = '80000001'"));
    auto second = t.openAnother();
    FixedClock clock(at(20, 0));
    Desk a(*t, clock);
    Desk b(*second, clock);
    const QString one = a.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000001"));
    // 2号台 opens one second later, at 20:00:01; its bill at 21:30 is still 84.
    const QString two = a.open(QStringLiteral("2号台"), at(20, 0, 1), QStringLiteral("80000001"));
    const CheckoutBill billA = a.bill(one, at(21, 30));
    const CheckoutBill billB = b.bill(two, at(21, 30));
    CheckoutRequest ra = Desk::request(billA);
    ra.cardPassword = QStringLiteral("2468");
    CheckoutRequest rb = Desk::request(billB);
    rb.cardPassword = QStringLiteral("2468");
    CheckoutOutcome first;
    Answers answersB;
    answersB.whileAsking = [&] {
        Answers answersA;
        first = a.service.checkoutAndWait(ra, answersA.questionsFor());
    };
    const CheckoutOutcome lost = b.service.checkoutAndWait(rb, answersB.questionsFor());
    QVERIFY2(first.ok, qPrintable(first.message));
    QVERIFY(!lost.ok);
    QCOMPARE(lost.message, checkoutmsg::CardAboveBalance);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 16.0);
    // The refused bill is untouched: still open, its table still in use.
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {two}).toInt(), 0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = '2号台'")).toInt(), 1);
}

namespace {
// Writes the lamp parameters under Admin so that checkouts drive a controller on the serial port
// /dev/ttyS0 at 9600 baud. The tests then watch desk.line, which records what is written and can
// be told to fail when opened.
void useSerialController(Db &db)
{
    writeParameter(db, QStringLiteral("Admin"), param::LampMake, QStringLiteral("2"));
    writeParameter(db, QStringLiteral("Admin"), param::LampLocation, QStringLiteral("0"));
    writeParameter(db, QStringLiteral("Admin"), param::LampType, QStringLiteral("0"));
    writeParameter(db, QStringLiteral("Admin"), param::LampPort, QStringLiteral("/dev/ttyS0"));
    writeParameter(db, QStringLiteral("Admin"), param::LampBaudRate, QStringLiteral("9600"));
}
} // namespace

// The lamp goes first. When the line cannot be opened, the checkout is refused with a message
// ending in LampFailed, and the record, the table and the member log are untouched. The same bill
// then succeeds once the line opens.
void TestCheckout::lampFailureWritesNothing()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    // The controller is set up after the table is opened, so desk.line->written holds only writes
    // made by checkouts.
    useSerialController(*t);
    desk.line->openSucceeds = false;
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(Desk::request(bill, 105.0), answers.questionsFor());
    QVERIFY(!out.ok);
    QVERIFY2(out.message.endsWith(checkoutmsg::LampFailed), qPrintable(out.message));
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = '1号台'")).toInt(), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = '结账'")), 0);

    // With the controller answering, the same checkout goes through and the lamp went off first.
    desk.line->openSucceeds = true;
    // Reusing the same bill works because the failed attempt left the record open and unchanged.
    const CheckoutOutcome again = desk.service.checkoutAndWait(Desk::request(bill, 105.0), answers.questionsFor());
    QVERIFY2(again.ok, qPrintable(again.message));
    // A single write, turning the lamp off, and T_LightState follows it to 0.
    QCOMPARE(desk.line->written.size(), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = '1号台'")).toInt(), 0);
}

// The change log table is dropped while the question is showing. The checks have passed and the
// lamp is turned off, then the commit fails on the log insert. Everything must roll back, the 500
// balance included, and the lamp must be lit again for the guest still playing.
void TestCheckout::databaseErrorRollsBackAndRelights()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), QStringLiteral("80000001"));
    useSerialController(*t);
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    CheckoutRequest r = Desk::request(bill);
    r.cardPassword = QStringLiteral("2468");
    Answers answers;
    // The member change log cannot be written: the commit fails after the lamp went off.
    answers.whileAsking = [&] { t->execute(QStringLiteral("DROP TABLE Memberchange_Log")); };
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY(!out.ok);
    QVERIFY2(out.message.startsWith(QStringLiteral("结账失败：")), qPrintable(out.message));
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 0);
    QCOMPARE(t->scalar(QStringLiteral("SELECT T_CurrentState FROM TableInf WHERE T_Name = '1号台'")).toInt(), 1);
    QCOMPARE(t->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 500.0);
    // No line reached state 2, so the line settlements were rolled back together with the record
    // and the card.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM TableConsumerDetail WHERE p_state = 2")), 0);
    // Off, then back on for the guest who is still playing.
    QTRY_COMPARE(desk.line->written.size(), 2);
    QTRY_COMPARE(t->scalar(QStringLiteral("SELECT T_LightState FROM TableInf WHERE T_Name = '1号台'")).toInt(), 1);
    // In LIKE, '_' matches any single character, so this counts rows whose log_type is "异常"
    // followed by at least one more character.
    QVERIFY(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '异常_%'")) >= 1);
}

// A 5 voucher against the table-only bill of 105 leaves 100, paid exactly in cash, so the change
// is 0. The voucher becomes a settled bar line (count 5, fee 5, p_state 2, counter "吧台"), its
// stock reads 995, and one SysLog row names the receipt.
void TestCheckout::voucher()
{
    TestDb t(currentDialect(), Content::DemoHall);
    writeParameter(*t, QStringLiteral("Admin"), param::VouchersAllowed, QStringLiteral("是"));
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    CheckoutRequest r = Desk::request(bill, 100.0);
    r.voucher = 5;
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.result.split.cashPart, 100.0);
    QCOMPARE(out.result.split.change, 0.0);
    Query line = t->exec(QStringLiteral("SELECT P_Count, P_Fee, p_state, P_FeeType, P_BarCounter FROM "
                                        "TableConsumerDetail WHERE CM_Name = '1元代金券'"));
    QVERIFY(line.next());
    QCOMPARE(line.number(0), 5.0);
    QCOMPARE(line.number(1), 5.0);
    QCOMPARE(line.integer(2), 2);
    QCOMPARE(line.integer(3), 1);
    QCOMPARE(line.text(4), QStringLiteral("吧台"));
    QCOMPARE(t->scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = '1元代金券'")).toDouble(), 995.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("小票号为 ") + playId + QStringLiteral("的账单 使用5 元代金券结账！")}),
             1);
    QVERIFY(out.result.receipt.contains(padLabel(QStringLiteral("代金券额：")) + QStringLiteral("￥5 元")));
}

void TestCheckout::announcerStartedAfterSuccess()
{
    QTemporaryDir dir;
    const QString heard = dir.filePath(QStringLiteral("heard.txt"));
    const QString program = dir.filePath(QStringLiteral("sayfee"));
    {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes its first argument to a .part file and then renames it. heard.txt
        // therefore appears only when complete, and the poll below cannot read half a line. arg
        // puts the path of heard in both places.
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > %1.part && mv %1.part %1\n").arg(heard).toUtf8());
        f.close();
        // The owner-execute bit is added so the service can start the script as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    const CheckoutBill bill = desk.bill(playId, at(21, 30));
    Answers answers;
    // A missing announcer does not stop the checkout.
    desk.service.setAnnouncerProgram(dir.filePath(QStringLiteral("missing")));
    const QString other = desk.open(QStringLiteral("2号台"), at(20, 0, 1));
    const CheckoutBill otherBill = desk.bill(other, at(21, 30));
    QVERIFY(desk.service.checkoutAndWait(Desk::request(otherBill, 105.0), answers.questionsFor()).ok);

    desk.service.setAnnouncerProgram(program);
    // 120 in cash for a 105 bill. The announcer is expected to receive "Type1=2,Money1=120", where
    // Money1 equals the cash received.
    QVERIFY(desk.service.checkoutAndWait(Desk::request(bill, 120.0), answers.questionsFor()).ok);
    // The program runs as a separate process, so the test polls until its output file exists.
    QTRY_VERIFY(QFile::exists(heard));
    QFile f(heard);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("Type1=2,Money1=120"));
}

// A full receipt compared line by line. 1号台 has a 100 deposit and three colas at 5 (15), and 5号台
// brings 35 of time and 30 of beer (65). The base fee is 105 + 35 = 140, goods 15 + 30 = 45, the
// total 185. The deposit plus 100 cash make 200 received, so the change is 15.
void TestCheckout::receiptGoldenText()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // The venue name and phone number appear in the closing lines between rows of asterisks. The
    // empty field does not appear in the expected text.
    writeVenue(*t, Venue{QStringLiteral("星光台球"), QString(), QStringLiteral("0571-88886666")});
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString receiving = desk.open(QStringLiteral("1号台"), at(20, 0), QString(), QStringLiteral("100"));
    const QString merged = desk.open(QStringLiteral("5号台"), at(20, 0, 30));
    desk.order(receiving, QStringLiteral("可乐"), 2, at(20, 30));
    desk.order(receiving, QStringLiteral("可乐"), 1, at(20, 45));
    desk.order(merged, QStringLiteral("啤酒"), 3, at(20, 10));
    desk.merge(merged, receiving, at(21, 0), 59);
    const CheckoutBill bill = desk.bill(receiving, at(21, 30));
    CheckoutRequest r = Desk::request(bill, 100.0);
    r.memo = QStringLiteral("常客");
    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));

    // The rule lines differ in width: 36 '=' for sections and 34 '-' around the detail lines. The
    // memo line is preceded by 33 '-'.
    const QString eq(36, QLatin1Char('='));
    const QString dash34(34, QLatin1Char('-'));
    auto l = [](const QString &label, const QString &value) { return padLabel(label) + value; };
    const QStringList expected{
        QStringLiteral("消费概况："),
        eq,
        l(QStringLiteral("小票单号："), receiving),
        l(QStringLiteral("桌台名称："), QStringLiteral("1号台")),
        l(QStringLiteral("开台时间："), QStringLiteral("2026-12-16 20:00:00")),
        l(QStringLiteral("结账时间："), QStringLiteral("2026-12-16 21:30:00")),
        l(QStringLiteral("消费时长："), QStringLiteral("90")),
        l(QStringLiteral("结账方式："), QStringLiteral("并单结账")),
        l(QStringLiteral("优惠方案："), QStringLiteral("标准收费")),
        l(QStringLiteral("基础消费： "), QStringLiteral("￥140 元")),
        l(QStringLiteral("商品消费： "), QStringLiteral("￥45 元")),
        l(QStringLiteral("消费合计："), QStringLiteral("￥185 元")),
        l(QStringLiteral("已付押金："), QStringLiteral("￥100 元")),
        padLabel(QStringLiteral("并单数量："), 22) + QStringLiteral("1"),
        l(QStringLiteral("并单结账："), QStringLiteral("￥65 元")),
        l(QStringLiteral("应收合计："), QStringLiteral("￥185")),
        l(QStringLiteral("现金支付："), QStringLiteral("￥185 元")),
        l(QStringLiteral("实收现金："), QStringLiteral("￥200 元")),
        eq,
        QStringLiteral("  "),
        l(QStringLiteral("结账桌台消费合计："), QStringLiteral("￥185 元")),
        eq,
        QString(),
        l(QStringLiteral("基础消费： "), QStringLiteral("￥140 元")),
        dash34,
        l(QStringLiteral("斯诺克台费"), QStringLiteral("1  小时 (60/60)")),
        QStringLiteral("开始时间：2026-12-16 20:00:00"),
        QStringLiteral("结束时间：2026-12-16 21:30:00"),
        dash34,
        QString(),
        l(QStringLiteral("商品消费： "), QStringLiteral("￥45 元")),
        dash34,
        l(QStringLiteral("可乐"), QStringLiteral("3  瓶 (5/1)")),
        dash34,
        QString(),
        eq,
        QStringLiteral(" "),
        QStringLiteral("并单记录："),
        eq,
        l(QStringLiteral("并单桌台："), QStringLiteral("5号台")),
        l(QStringLiteral("开台时间："), QStringLiteral("2026-12-16 20:00:30")),
        l(QStringLiteral("结账时间："), QStringLiteral("2026-12-16 21:00:00")),
        l(QStringLiteral("消费金额："), QStringLiteral("￥65 元")),
        l(QStringLiteral("基础消费： "), QStringLiteral("￥35 元")),
        dash34,
        l(QStringLiteral("中式八球台费"), QStringLiteral("1  小时 (30/60)")),
        QStringLiteral("开始时间：2026-12-16 20:00:30"),
        QStringLiteral("结束时间：2026-12-16 21:00:00"),
        dash34,
        QString(),
        l(QStringLiteral("商品消费： "), QStringLiteral("￥30 元")),
        dash34,
        l(QStringLiteral("啤酒"), QStringLiteral("3  瓶 (10/1)")),
        dash34,
        QString(),
        eq,
        QString(),
        QStringLiteral("找零：15 元"),
        eq,
        l(QStringLiteral("收银员："), QStringLiteral("Admin")),
        QStringLiteral("******星光台球******"),
        QStringLiteral("******欢迎光临******"),
        QStringLiteral("******咨询电话:0571-88886666******"),
        QString(33, QLatin1Char('-')),
        QStringLiteral("备注：常客"),
    };
    const QStringList actual = out.result.receipt.split(QLatin1Char('\n'));
    // Lines are compared one at a time before the sizes, so a mismatch reports the first differing
    // line and not just a different count.
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        QCOMPARE(actual.at(i), expected.at(i));
    QCOMPARE(actual.size(), expected.size());
    // The stored text is the committed one.
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_Undefined FROM PlayRecord WHERE P_ID = :v1"), {receiving}).toString(),
             out.result.receipt);
}

// Line fees are cents whatever the operator's decimals, the checkout stores the ones it
// charged inside its commit, and nothing moves them afterwards.
void TestCheckout::settledLinesKeepWhatWasCharged()
{
    // This test follows one detail line from pricing at the window, through a board refresh, to
    // the commit and beyond.
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    // By the minute at 50 an hour, totals without decimals.
    t->execute(QStringLiteral("UPDATE Consumer SET CM_Fee = 50, Fee_unit = 1 WHERE CM_Name = '斯诺克台费'"));
    // With 0 money decimals, totals are whole, while the line fee itself is still kept in cents.
    writeParameter(*t, QStringLiteral("Admin"), param::MoneyDecimals, QStringLiteral("0"));
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    // kNoPlan keeps discounts out, so the charged fee is the plain per-minute fee.
    t->execute(QStringLiteral("UPDATE PlayRecord SET P_DisCountType = :v1 WHERE P_ID = :v2"), {kNoPlan, playId});
    // Opening the table created this record's single detail line, whose stored fee is followed
    // below.
    const qint64 line =
        t->scalar(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail WHERE P_ID = :v1"), {playId}).toLongLong();
    auto stored = [&] {
        return t->scalar(QStringLiteral("SELECT P_ssFee FROM TableConsumerDetail WHERE TCD_ID = :v1"), {line})
            .toDouble();
    };

    // The window opens at 20:47: 47 minutes are 39.17, charged as 39.
    const CheckoutBill bill = desk.bill(playId, at(20, 47), kNoPlan);
    QCOMPARE(bill.amountDue, 39.0);
    // The board keeps refreshing under the window and stores the fee of a later minute.
    const auto tariff = loadTariff(*t);
    // The refresh prices the open record at 20:55: 55 minutes at 50 an hour is 45.833, stored as
    // 45.83 on the line.
    priceOpenPlayRecords(*t, *tariff, 0, civilSeconds(at(20, 55)), true);
    QCOMPARE(stored(), 45.83);

    Answers answers;
    const CheckoutOutcome out = desk.service.checkoutAndWait(Desk::request(bill, 50.0), answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    // The commit writes back the 39.17 it charged at 20:47 (47 × 50 / 60 = 39.167), replacing the
    // 45.83 from the later refresh, while P_TotalFee holds the whole 39.
    QCOMPARE(stored(), 39.17);
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_TotalFee FROM PlayRecord WHERE P_ID = :v1"), {playId}).toDouble(),
             39.0);

    // Settled: neither the board, nor a stale fee worked out before the commit, moves it.
    priceOpenPlayRecords(*t, *tariff, 0, civilSeconds(at(21, 30)), true);
    // setLineFees offers the stale 45.83 for the settled line. Like the refresh before it, it must
    // leave 39.17.
    setLineFees(*t, {{line, 45.83}});
    QCOMPARE(stored(), 39.17);
}

// One second before the 20:00 opening, a year far in the future and a year in the last century.
// Each must fail with an error containing the given text.
void TestCheckout::checkoutTimesThatMakeNoSense_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("message");
    QTest::newRow("a second before the start") << at(19, 59, 59) << QStringLiteral("早于开台时间");
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 16), QTime(21, 30)) << QStringLiteral("超出范围");
    QTest::newRow("last century") << QDateTime(QDate(1999, 12, 16), QTime(21, 30)) << QStringLiteral("超出范围");
}

// A checkout time before the bill's start, or in a year no hall lives in, prices nothing.
void TestCheckout::checkoutTimesThatMakeNoSense()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0));
    const QString linesSql = QStringLiteral("SELECT TCD_ID, P_ssFee, p_state FROM TableConsumerDetail ORDER BY TCD_ID");
    const QStringList before = rowTexts(*t, linesSql);
    const auto tariff = loadTariff(*t);
    // prepareBill is called directly with the 标准收费 plan and operator Admin, so the bad time
    // reaches pricing without going through Desk::bill.
    const CheckoutBill bill = prepareBill(*t, *tariff, playId, QStringLiteral("标准收费"), when, QStringLiteral("Admin"));
    QVERIFY(!bill.ok);
    QVERIFY2(bill.error.contains(message), qPrintable(bill.error));
    Answers answers;
    // A request built from a failed bill is refused with that bill's own error as the message.
    const CheckoutOutcome out = desk.service.checkoutAndWait(Desk::request(bill, 200.0), answers.questionsFor());
    QVERIFY(!out.ok);
    QCOMPARE(out.message, bill.error);
    // The lines are unchanged and the record is still open, so a bad checkout time prices and
    // writes nothing.
    QCOMPARE(rowTexts(*t, linesSql), before);
    QCOMPARE(t->scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 0);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI. The included .moc file
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCheckout)
#include "test_checkout.moc"
