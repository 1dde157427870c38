// Card recharge, points exchange and guest storage on both engines, on the demo hall (class
// 金卡会员, cards 80000001 with 500 yuan and 80000002 with 200 yuan and 120 points, password
// 2468): the figures, the authorisations, the card checks at confirm, what a refusal leaves
// alone, the receipt, and a recharge and a checkout of one card from two connections.
#include "checkoutfixture.h"
#include "checkout/receipt.h"
#include "common/money.h"
#include "common/clock.h"
#include "members/cardcheck.h"
#include "members/memberqueries.h"
#include "members/pointsexchange.h"
#include "members/recharge.h"
#include "members/storage.h"
#include "testdb.h"

#include <QTest>
#include <chrono>
#include <semaphore>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Exercises card recharge, points exchange and guest storage for each dialect through their
// request structs and outcomes. The helpers read balances, points and bar stock, and written
// snapshots every table these operations touch, so a refusal is checked by comparing snapshots
// taken before and after. rechargeOf and exchangeOf build valid requests for the two demo cards,
// which tests then change one field at a time under a FixedClock. Two cases run a recharge and a
// checkout of one card from separate connections: one while the checkout asks its final question,
// one while the recharge's transaction is still open.
const QString kOp = QStringLiteral("Admin");
const QString kCard = QStringLiteral("80000001");
const QString kPointsCard = QStringLiteral("80000002");
const QString kPassword = QStringLiteral("2468");
const QString kBar = QStringLiteral("吧台");

// Reads the stored balance M_YE, by default of the first demo card.
double balance(Db &db, const QString &card = kCard)
{
    return db.scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {card}).toDouble();
}

// Reads the stored points M_JF, by default of the first demo card.
double points(Db &db, const QString &card = kCard)
{
    return db.scalar(QStringLiteral("SELECT M_JF FROM Member WHERE M_id = :v1"), {card}).toDouble();
}

// Only the stock held at the bar named by kBar is read.
double barStock(Db &db, const QString &goods)
{
    return db.scalar(QStringLiteral("SELECT s_gc FROM Bar_Stocks WHERE s_gn = :v1 AND bar_name = :v2"), {goods, kBar})
        .toDouble();
}

// Every row a recharge, an exchange or a storage may write.
QStringList written(Db &db)
{
    QStringList out;
    // Concatenates, in a fixed order, each member's balance and points, the row counts of the
    // record and log tables, the bar stocks and the storage rows, so a write by a refused
    // operation changes the list.
    for (const char *sql : {"SELECT M_id, M_YE, M_JF FROM Member ORDER BY M_id", "SELECT count(*) FROM ResultRecord",
                            "SELECT count(*) FROM Memberchange_Log", "SELECT count(*) FROM CentExchangeRecord",
                            "SELECT s_gn, s_gc FROM Bar_Stocks ORDER BY s_gn", "SELECT count(*) FROM SysLog",
                            "SELECT M_id, GS_StoreGoods, GS_State FROM GuestStoreRecord ORDER BY M_id, GS_StoreGoods"})
        out += rowTexts(db, QString::fromLatin1(sql));
    return out;
}

// Builds a recharge of the first card by the administrator, with the venue name and telephone
// printed in the receipt footer. The authorisation flags keep the struct's defaults, so the gift
// and correction cases set them explicitly.
RechargeRequest rechargeOf(double amount, double gift = 0, double extra = 0)
{
    RechargeRequest r;
    r.card = kCard;
    r.amount = amount;
    r.gift = gift;
    r.extraPoints = extra;
    r.operatorName = kOp;
    r.venue.name = QStringLiteral("星光台球");
    r.venue.telephone = QStringLiteral("0571-88886666");
    return r;
}

// Builds an exchange on the points card at the bar, by default with the right card password.
ExchangeRequest exchangeOf(const QString &goods, const QString &password = kPassword)
{
    ExchangeRequest r;
    r.card = kPointsCard;
    r.goods = goods;
    r.password = password;
    r.operatorName = kOp;
    r.bar = kBar;
    return r;
}

} // namespace

class TestRecharge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void pointsOfAClass_data();
    void pointsOfAClass();
    void recharge_data();
    void recharge();
    void rechargeRecords();
    void cardChecksAtConfirm_data();
    void cardChecksAtConfirm();
    void rechargeWhileCheckoutReads();
    void checkoutWhileRechargeWrites();
    void rechargeList();
    void exchange_data();
    void exchange();
    void exchangeWrongPassword();
    void storeAndRelease();
    void walkInGuest();
    void deleteOneRecord();
    void modifyStoredRow();
};

// Points are amount / unit × send, rounded half to even: 100 gives 10. 25 gives 2.5, rounded to 2;
// 35 gives 3.5, rounded to 4; -25 gives -2.5, rounded to -2. A unit of 0 gives 0.
void TestRecharge::pointsOfAClass_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("send");
    QTest::addColumn<double>("expected");
    QTest::newRow("100 at 50/5") << 100.0 << 50.0 << 5.0 << 10.0;
    QTest::newRow("25: 2.5 to even") << 25.0 << 50.0 << 5.0 << 2.0;
    QTest::newRow("35: 3.5 to even") << 35.0 << 50.0 << 5.0 << 4.0;
    QTest::newRow("correction -25") << -25.0 << 50.0 << 5.0 << -2.0;
    QTest::newRow("no unit") << 100.0 << 0.0 << 5.0 << 0.0;
}

void TestRecharge::pointsOfAClass()
{
    QFETCH(double, amount);
    QFETCH(double, unit);
    QFETCH(double, send);
    QFETCH(double, expected);
    QCOMPARE(rechargePoints(amount, unit, send), expected);
}

// With 5 points per 50 and a card at 100 points, points after are 100 plus amount / 50 × 5
// (rounded half to even) plus the extra points. For example, 100 with a gift of 20 gives a balance
// of 500 + 100 + 20 = 620 and points of 100 + 10 = 110. Every refusal keeps 500 and 100.
void TestRecharge::recharge_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("gift");
    QTest::addColumn<double>("extra");
    QTest::addColumn<bool>("giftAuthorised");
    QTest::addColumn<bool>("correctionAuthorised");
    QTest::addColumn<QString>("refusal"); // empty: done
    QTest::addColumn<double>("balanceAfter");
    QTest::addColumn<double>("pointsAfter"); // the card starts with 100 points
    const QString none;
    QTest::newRow("amount and gift") << 100.0 << 20.0 << 0.0 << true << false << none << 620.0 << 110.0;
    QTest::newRow("half to even") << 25.0 << 0.0 << 0.0 << false << false << none << 525.0 << 102.0;
    QTest::newRow("extra points only") << 0.0 << 0.0 << 7.0 << true << false << none << 500.0 << 107.0;
    QTest::newRow("gift unauthorised") << 100.0 << 20.0 << 0.0 << false << false << rechargemsg::GiftNotAuthorised
                                       << 500.0 << 100.0;
    // Extra points need the gift authorisation as well and are refused with the same message as a
    // gift.
    QTest::newRow("extra unauthorised") << 100.0 << 0.0 << 3.0 << false << false << rechargemsg::GiftNotAuthorised
                                        << 500.0 << 100.0;
    // The gift authorisation does not cover a negative amount or negative extra points; those need
    // the correction authorisation.
    QTest::newRow("negative amount with gift authorised")
        << -50.0 << 20.0 << 0.0 << true << false << rechargemsg::CorrectionNotAuthorised << 500.0 << 100.0;
    QTest::newRow("negative extra points with gift authorised")
        << 0.0 << 0.0 << -5.0 << true << false << rechargemsg::CorrectionNotAuthorised << 500.0 << 100.0;
    QTest::newRow("correction authorised") << -100.0 << 0.0 << 0.0 << false << true << none << 400.0 << 90.0;
    // The amount -500 removes 50 class points and the extra -50 the rest, so balance and points
    // both reach exactly 0, which is allowed.
    QTest::newRow("correction to exactly 0") << -500.0 << 0.0 << -50.0 << true << true << none << 0.0 << 0.0;
    // One cent below a zero balance is refused; the next row does the same for one point below
    // zero.
    QTest::newRow("correction below 0 balance") << -500.01 << 0.0 << 0.0 << false << true << rechargemsg::BelowZero
                                                << 500.0 << 100.0;
    QTest::newRow("correction below 0 points") << 0.0 << 0.0 << -101.0 << true << true << rechargemsg::BelowZero
                                               << 500.0 << 100.0;
    QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << true << true << rechargemsg::NoAmount << 500.0 << 100.0;
    // Extra points must be whole numbers.
    QTest::newRow("fractional extra points") << 10.0 << 0.0 << 2.5 << true << false << rechargemsg::WholePoints
                                             << 500.0 << 100.0;
    // An amount with more than two decimals is refused with this message.
    QTest::newRow("three decimals") << 10.005 << 0.0 << 0.0 << false << false
                                    << QStringLiteral("金额最多保留2位小数，请重新输入！") << 500.0 << 100.0;
}

// Balance and points are read back before the outcome is checked, so refusals are tested on the
// stored values too. A refusal must also leave every snapshot table unchanged.
void TestRecharge::recharge()
{
    QFETCH(double, amount);
    QFETCH(double, gift);
    QFETCH(double, extra);
    QFETCH(bool, giftAuthorised);
    QFETCH(bool, correctionAuthorised);
    QFETCH(QString, refusal);
    QFETCH(double, balanceAfter);
    QFETCH(double, pointsAfter);
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE MemberClass SET MC_InputUnit = 50, MC_InpuntSendPoint = 5"));
    t->execute(QStringLiteral("UPDATE Member SET M_JF = 100 WHERE M_id = :v1"), {kCard});
    FixedClock clock(at(20, 0));
    RechargeRequest r = rechargeOf(amount, gift, extra);
    r.giftAuthorised = giftAuthorised;
    r.correctionAuthorised = correctionAuthorised;
    const QStringList before = written(*t);
    const RechargeOutcome out = lanvira::recharge(*t, clock, r);
    QCOMPARE(balance(*t), balanceAfter);
    QCOMPARE(points(*t), pointsAfter);
    if (!refusal.isEmpty()) {
        QVERIFY(!out.ok);
        QCOMPARE(out.message, refusal);
        QCOMPARE(written(*t), before);
        return;
    }
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.figures.balanceBefore, 500.0);
    QCOMPARE(out.figures.balanceAfter, balanceAfter);
    QCOMPARE(out.figures.pointsAfter, pointsAfter);
    // The change log holds the whole change; its memo the split.
    Query log = t->exec(QStringLiteral("SELECT ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, ML_ChangeJF, M_Memo, CardId "
                                       "FROM Memberchange_Log WHERE ML_Type = '储值'"));
    // Exactly one deposit log row: the before figures are 500 and 100, and the changes equal the
    // after figures minus those. Its memo starts with the amount and gift formatted by moneyText.
    QVERIFY(log.next());
    QCOMPARE(log.number(0), 500.0);
    QCOMPARE(log.number(1), 100.0);
    QCOMPARE(log.number(2), balanceAfter - 500.0);
    QCOMPARE(log.number(3), pointsAfter - 100.0);
    QVERIFY2(log.text(4).startsWith(QStringLiteral("充值金额：") + moneyText(amount) + QStringLiteral("，赠送金额：") +
                                    moneyText(gift)),
             qPrintable(log.text(4)));
    QCOMPARE(log.text(5), kCard);
    QVERIFY(!log.next());
    // One ResultRecord row for the card, whose given points equal the points gained, for example
    // 10 in the first row.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ResultRecord WHERE Card_id = :v1 AND R_GiveCent = :v2"),
                   {kCard, pointsAfter - 100.0}),
             1);
}

// The card starts at 0 points: 100 / 50 × 5 = 10 class points plus 3 extra gives 13, and the
// balance becomes 500 + 100 + 20 = 620. The clock at 20:05:09 sets the record's date and time.
void TestRecharge::rechargeRecords()
{
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE MemberClass SET MC_InputUnit = 50, MC_InpuntSendPoint = 5"));
    FixedClock clock(at(20, 5, 9));
    RechargeRequest r = rechargeOf(100, 20, 3);
    r.giftAuthorised = true;
    r.memo = QStringLiteral("春节活动");
    const RechargeOutcome out = lanvira::recharge(*t, clock, r);
    QVERIFY2(out.ok, qPrintable(out.message));
    // Compared line by line: the title, a 43-character rule, then card, class and holder. Next
    // come the balance before, the amount, the gift and the balance after, then the points before,
    // from the class, extra and after. The memo, the rule again, the date with the operator and
    // the venue footer follow.
    const QStringList receipt{QStringLiteral("-----------------充值小票-----------------"),
                              QString(43, QLatin1Char('=')),
                              QStringLiteral("充值卡号：80000001"),
                              QStringLiteral("会员类型：金卡会员"),
                              QStringLiteral("会员姓名：张明"),
                              QStringLiteral("充值前金额：500"),
                              QStringLiteral("充值金额：100"),
                              QStringLiteral("赠送金额：20"),
                              QStringLiteral("充值后金额：620"),
                              QStringLiteral("充值前积分：0"),
                              QStringLiteral("充值赠送积分：10"),
                              QStringLiteral("额外赠送积分：3"),
                              QStringLiteral("充值后积分：13"),
                              QStringLiteral("备注：春节活动"),
                              QString(43, QLatin1Char('=')),
                              QStringLiteral("充值日期：2026-12-16         收款人：Admin"),
                              QStringLiteral("星光台球欢迎您！"),
                              QStringLiteral("联系电话：0571-88886666")};
    QCOMPARE(out.receipt.split(QLatin1Char('\n')), receipt);
    // The print job title is a fixed prefix joined by an underscore to the receipt's first line.
    QCOMPARE(rechargeReceiptJobTitle(out.receipt), QStringLiteral("充值小票_-----------------充值小票-----------------"));
    // R_GiveCent holds all 13 points given and R_SendMoney the gift of 20; R_ID is the id the
    // outcome returns.
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT R_ID, Card_id, R_BeforeMoney, R_InputMoney, R_afterMoney, R_OP, R_date, "
                                         "R_time, R_GiveCent, R_SendMoney FROM ResultRecord")),
             QStringList{QString::number(out.recordId) +
                         QStringLiteral("|80000001|500|100|620|Admin|2026-12-16|20:05:09|13|20")});
    // R_Memo stores the complete receipt text.
    QCOMPARE(t->scalar(QStringLiteral("SELECT R_Memo FROM ResultRecord")).toString(), out.receipt);
    // The member's history shows it with its amounts and moment.
    const MemberHistory history = memberHistory(*t, kCard, at(0, 0).date(), at(0, 0).date(), kAllOperators);
    QCOMPARE(history.recharges.size(), 1);
    // The first six values are the balance before, the amount, the balance after, the points
    // after, the gift and the moment.
    QCOMPARE(history.recharges.first().values.mid(0, 6),
             (QVariantList{500.0, 100.0, 620.0, 13.0, 20.0, QVariant(at(20, 5, 9))}));
    // The log line repeats the figures, with a colon before the extra and after points where the
    // earlier parts use the full-width one.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '会员%'")).toString(),
             QStringLiteral("会员80000001充值 100，充值前金额：500，充值后金额：620，充值前积分：0，充值赠送积分：10，"
                            "额外赠送积分:3，充值后积分:13"));
}

// Each setup updates every member row. A recharge and an exchange on the points card are then
// refused with the listed messages, or both succeed when the card must be swiped and was swiped;
// typed marks the number as entered by hand.
void TestRecharge::cardChecksAtConfirm_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("rechargeRefusal");
    QTest::addColumn<QString>("exchangeRefusal");
    QTest::newRow("lost") << QStringLiteral("UPDATE Member SET M_State = '挂失'") << false << cardmsg::LostRecharge
                          << cardmsg::NotUsableExchange;
    QTest::newRow("frozen") << QStringLiteral("UPDATE Member SET M_State = '冻结'") << false
                            << cardmsg::FrozenRecharge << cardmsg::NotUsableExchange;
    QTest::newRow("IC card") << QStringLiteral("UPDATE Member SET M_IsICCard = -1") << false
                             << cardmsg::IcCardRecharge << cardmsg::IcCardExchange;
    // The expiry is set one day before the clock's day.
    QTest::newRow("expired") << QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-15'") << false
                             << cardmsg::Expired << cardmsg::Expired;
    // A class name with no MemberClass row gives the recharge message for both operations.
    QTest::newRow("class gone") << QStringLiteral("UPDATE Member SET MC_MemberClass = '银卡'") << false
                                << cardmsg::UnknownClassRecharge << cardmsg::UnknownClassRecharge;
    QTest::newRow("must swipe, typed") << QStringLiteral("UPDATE Member SET M_Swip = '是'") << true
                                       << cardmsg::MustSwipe << cardmsg::MustSwipe;
    QTest::newRow("must swipe, swiped") << QStringLiteral("UPDATE Member SET M_Swip = '是'") << false << QString()
                                        << QString();
    // Appending a digit to every card id leaves the requested number without a row.
    QTest::newRow("unknown card") << QStringLiteral("UPDATE Member SET M_id = M_id || '9'") << false
                                  << cardmsg::Unknown << cardmsg::Unknown;
}

// The snapshot is taken after the setup, so on refusal it checks that neither operation wrote
// anything.
void TestRecharge::cardChecksAtConfirm()
{
    QFETCH(QString, setup);
    QFETCH(bool, typed);
    QFETCH(QString, rechargeRefusal);
    QFETCH(QString, exchangeRefusal);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    t->execute(setup);
    const QStringList before = written(*t);

    RechargeRequest r = rechargeOf(100);
    r.card = kPointsCard;
    r.typedByHand = typed;
    const RechargeOutcome recharged = lanvira::recharge(*t, clock, r);
    ExchangeRequest e = exchangeOf(QStringLiteral("矿泉水"));
    e.typedByHand = typed;
    const ExchangeOutcome exchanged = exchangePoints(*t, clock, e);
    if (rechargeRefusal.isEmpty()) {
        QVERIFY2(recharged.ok, qPrintable(recharged.message));
        QVERIFY2(exchanged.ok, qPrintable(exchanged.message));
        return;
    }
    QCOMPARE(recharged.message, rechargeRefusal);
    QCOMPARE(exchanged.message, exchangeRefusal);
    QVERIFY(!recharged.ok && !exchanged.ok);
    QCOMPARE(written(*t), before);
}

// The checkout has read the card (its bill and the final question) when another desk
// recharges it; the checkout's debit must not undo the recharge.
void TestRecharge::rechargeWhileCheckoutReads()
{
    // The recharge of 100 runs inside the checkout's final question. The card must end at 500 +
    // 100 less the checkout's deduction, rounded to cents, with one deposit and one checkout log
    // row.
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), kCard);
    const CheckoutBill bill = desk.bill(playId, at(21, 0));
    CheckoutRequest r = Desk::request(bill, 0.0);
    r.cardPassword = kPassword;
    Answers answers;
    RechargeOutcome recharged;
    // openAnother gives a separate connection, so the recharge does not run on the checkout's
    // connection.
    answers.whileAsking = [&] {
        auto other = t.openAnother();
        FixedClock otherClock(at(21, 0));
        recharged = lanvira::recharge(*other, otherClock, rechargeOf(100));
    };
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    QVERIFY2(out.ok, qPrintable(out.message));
    QVERIFY2(recharged.ok, qPrintable(recharged.message));
    // The deduction must be positive; otherwise the balance would not show whether the recharge
    // survived.
    const double deducted = out.result.split.cardDeduction;
    QVERIFY(deducted > 0);
    QCOMPARE(balance(*t), roundMoney(500 + 100 - deducted, 2));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE CardId = :v1 AND ML_Type IN "
                                      "('储值', '结账')"),
                   {kCard}),
             2);
}

// A recharge holds its transaction open on another connection while a checkout of the same
// card runs: the checkout waits and debits what is there after the recharge.
void TestRecharge::checkoutWhileRechargeWrites()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    Desk desk(*t, clock);
    const QString playId = desk.open(QStringLiteral("1号台"), at(20, 0), kCard);
    const CheckoutBill bill = desk.bill(playId, at(21, 0));
    CheckoutRequest r = Desk::request(bill, 0.0);
    r.cardPassword = kPassword;
    Answers answers;
    // The checkout starts only after the recharge has written inside its open transaction, which
    // the thread then holds for 400 ms before committing.
    std::binary_semaphore written{0};
    RechargeOutcome recharged;
    // The thread captures its own copy of the config and opens a separate connection.
    std::thread other([&, config = t.config()] {
        auto db = Db::open(config);
        FixedClock otherClock(at(21, 0));
        Transaction tx(*db);
        recharged = lanvira::recharge(*db, otherClock, rechargeOf(100));
        written.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
    });
    written.acquire();
    const CheckoutOutcome out = desk.service.checkoutAndWait(r, answers.questionsFor());
    other.join();
    QVERIFY2(recharged.ok, qPrintable(recharged.message));
    QVERIFY2(out.ok, qPrintable(out.message));
    // The expected balance is 600, the recharged figure, less the deduction, not the 500 the card
    // held before the commit.
    QCOMPARE(balance(*t), roundMoney(600 - out.result.split.cardDeduction, 2));
}

// Moves the points card into a new class with no points rule, then records three recharges: one
// four days back, one three days back, and one at 23:59:59 on the test day by another operator.
// Each list ends with a totals row that sums the amount and gift.
void TestRecharge::rechargeList()
{
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass, MC_InputUnit, MC_InpuntSendPoint, MC_Memo) "
                              "VALUES ('银卡会员', 0, 0, '否')"));
    t->execute(QStringLiteral("UPDATE Member SET MC_MemberClass = '银卡会员' WHERE M_id = :v1"), {kPointsCard});
    FixedClock clock(at(20, 0));
    // Each charge sets the shared clock to when, so the record carries that moment, and it grants
    // the gift authorisation.
    auto charge = [&](const QString &card, double amount, double gift, const QString &op, const QDateTime &when) {
        clock.set(when);
        RechargeRequest r = rechargeOf(amount, gift);
        r.card = card;
        r.operatorName = op;
        r.giftAuthorised = true;
        QVERIFY2(lanvira::recharge(*t, clock, r).ok, "recharge");
    };
    charge(kCard, 100, 20, kOp, at(9, 0).addDays(-4)); // before the range
    charge(kCard, 200, 0, kOp, at(9, 0).addDays(-3));
    charge(kPointsCard, 50, 5, QStringLiteral("小张"), at(23, 59, 59));
    const QDate today = at(0, 0).date();
    auto ids = [](const std::vector<RechargeRow> &rows) {
        QStringList out;
        for (const RechargeRow &r : rows)
            out << r.card + QLatin1Char(':') + moneyText(r.amount) + QLatin1Char('/') + moneyText(r.gift);
        return out;
    };
    // From three days back to today: the later two recharges, totalling 250 with a gift of 5.
    QCOMPARE(ids(rechargeRows(*t, today.addDays(-3), today, kAllOperators, kAllCardClasses)),
             (QStringList{QStringLiteral("80000001:200/0"), QStringLiteral("80000002:50/5"),
                          QStringLiteral("合计：:250/5")}));
    // Filtering on the other operator keeps only that operator's recharge.
    QCOMPARE(ids(rechargeRows(*t, today.addDays(-3), today, QStringLiteral("小张"), kAllCardClasses)),
             (QStringList{QStringLiteral("80000002:50/5"), QStringLiteral("合计：:50/5")}));
    // Five days back, filtered on the first card's class: both of its recharges, totalling 300 and
    // 20; the points card is left out by its new class.
    QCOMPARE(ids(rechargeRows(*t, today.addDays(-5), today, kAllOperators, QStringLiteral("金卡会员"))),
             (QStringList{QStringLiteral("80000001:100/20"), QStringLiteral("80000001:200/0"),
                          QStringLiteral("合计：:300/20")}));
    // Today alone holds one recharge plus the totals row, which is marked by kTotalsRowId and
    // totals and repeats that row's after figure.
    const std::vector<RechargeRow> rows = rechargeRows(*t, today, today, kAllOperators, kAllCardClasses);
    QCOMPARE(rows.back().id, kTotalsRowId);
    QVERIFY(rows.back().totals);
    QCOMPARE(rows.back().after, rows.front().after);
}

// The drink costs 50 points: 120 leaves 70, 50 leaves exactly 0, and 49 is refused. A goods item
// without a points price and an empty goods name both give GoodsRequired. At zero stock the
// exchange is refused unless zero stock is allowed.
void TestRecharge::exchange_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("cardPoints");
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("zeroStockAllowed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("pointsAfter");
    QTest::newRow("enough") << QStringLiteral("可乐") << 120.0 << 24.0 << false << QString() << 70.0;
    QTest::newRow("exactly enough") << QStringLiteral("可乐") << 50.0 << 24.0 << false << QString() << 0.0;
    QTest::newRow("one point short") << QStringLiteral("可乐") << 49.0 << 24.0 << false << exchangemsg::TooFewPoints
                                     << 49.0;
    QTest::newRow("no points price") << QStringLiteral("啤酒") << 120.0 << 24.0 << false << exchangemsg::GoodsRequired
                                     << 120.0;
    QTest::newRow("no goods") << QString() << 120.0 << 24.0 << false << exchangemsg::GoodsRequired << 120.0;
    QTest::newRow("zero stock forbidden")
        << QStringLiteral("可乐") << 120.0 << 0.0 << false
        << QStringLiteral("此商品的库存量为0，不能继续消费！欲消费请申请商品入库！") << 120.0;
    QTest::newRow("zero stock allowed") << QStringLiteral("可乐") << 120.0 << 0.0 << true << QString() << 70.0;
}

// A success removes one from the bar stock, even from 0, giving -1. It writes one exchange record,
// one change log row with the balance of 200 unchanged and -50 points, one SysLog line and one row
// in the class's exchange list.
void TestRecharge::exchange()
{
    QFETCH(QString, goods);
    QFETCH(double, cardPoints);
    QFETCH(double, stock);
    QFETCH(bool, zeroStockAllowed);
    QFETCH(QString, refusal);
    QFETCH(double, pointsAfter);
    TestDb t(currentDialect(), Content::DemoHall);
    t->execute(QStringLiteral("UPDATE Member SET M_JF = :v1 WHERE M_id = :v2"), {cardPoints, kPointsCard});
    t->execute(QStringLiteral("UPDATE Bar_Stocks SET s_gc = :v1 WHERE s_gn = '可乐'"), {stock});
    FixedClock clock(at(20, 0));
    ExchangeRequest r = exchangeOf(goods);
    r.zeroStockAllowed = zeroStockAllowed;
    const QStringList before = written(*t);
    const ExchangeOutcome out = exchangePoints(*t, clock, r);
    QCOMPARE(points(*t, kPointsCard), pointsAfter);
    if (!refusal.isEmpty()) {
        QVERIFY(!out.ok);
        QCOMPARE(out.message, refusal);
        QCOMPARE(written(*t), before);
        return;
    }
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.pointsAfter, pointsAfter);
    QCOMPARE(barStock(*t, goods), stock - 1);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT Card_id, Ex_Changecent, Ex_ChangeGoods, Ex_date, Ex_Time, Ex_op, "
                                         "Cent_Ye, Vmemo FROM CentExchangeRecord")),
             QStringList{QStringLiteral("80000002|50|可乐|2026-12-16|20:00:00|Admin|") + moneyText(pointsAfter) +
                         QStringLiteral("|无")});
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT ML_BeforeYe, ML_BeforeJf, ML_ChangeJE, ML_ChangeJF, CardId FROM "
                                         "Memberchange_Log WHERE ML_Type = '兑换积分'")),
             QStringList{QStringLiteral("200|") + moneyText(cardPoints) + QStringLiteral("|0|-50|80000002")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '李华 用 50 分兑换 可乐'")), 1);
    QCOMPARE(exchangeRows(*t, at(0, 0).date(), at(0, 0).date(), QStringLiteral("金卡会员")).size(), size_t(1));
}

// Besides the message, the refusal sets passwordRefused. The snapshot still matches, so the
// failure count checked below is stored outside the columns written reads.
void TestRecharge::exchangeWrongPassword()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    const QStringList before = written(*t);
    const ExchangeOutcome out = exchangePoints(*t, clock, exchangeOf(QStringLiteral("可乐"), QStringLiteral("1111")));
    QVERIFY(!out.ok);
    QVERIFY(out.passwordRefused);
    QCOMPARE(out.message, exchangemsg::WrongPassword);
    QCOMPARE(written(*t), before);
    // The wrong password counts towards the card's lock.
    QCOMPARE(cardPasswordFailures(*t, kPointsCard), 1);
}

// Stores the same item twice, half an hour apart, and a second item, all in the first box; a store
// into an unknown box is refused. Three stored rows and three log lines result.
void TestRecharge::storeAndRelease()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    const QString box = storageBoxes(*t).value(0);
    QVERIFY(!box.isEmpty());
    auto store = [&](const QString &item, const QString &locker) {
        StoreRequest r;
        r.holder = kCard;
        r.item = item;
        r.box = locker;
        r.operatorName = kOp;
        return storeGoods(*t, clock, r);
    };
    QVERIFY(store(QStringLiteral("球杆"), box).ok);
    clock.set(at(20, 30));
    QVERIFY(store(QStringLiteral("球杆"), box).ok);
    QVERIFY(store(QStringLiteral("护腕"), box).ok);
    const StorageOutcome noBox = store(QStringLiteral("球杆"), QStringLiteral("不存在的柜"));
    QCOMPARE(noBox.message, storagemsg::UnknownBox);
    QCOMPARE(storageRows(*t, kCard, true).size(), size_t(3));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '添加物品寄存信息 会员卡:80000001%'")),
             3);

    // Releases by item at 22:00 by another operator. A wrong password changes nothing; the right
    // one takes out both rows of that item at once, stamping the out time and last operator, and
    // leaves the other item stored.
    clock.set(at(22, 0));
    ReleaseRequest release;
    release.holder = kCard;
    release.item = QStringLiteral("球杆");
    release.password = QStringLiteral("1111");
    release.operatorName = QStringLiteral("小张");
    const QStringList before = written(*t);
    const StorageOutcome wrong = releaseGoods(*t, clock, release);
    QVERIFY(!wrong.ok && wrong.passwordRefused);
    QCOMPARE(wrong.message, cardmsg::WrongPassword);
    QCOMPARE(written(*t), before);

    release.password = kPassword;
    const StorageOutcome out = releaseGoods(*t, clock, release);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.rows, 2);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT GS_StoreGoods, GS_State, GS_OutTime, GS_LastOp FROM GuestStoreRecord "
                                         "ORDER BY GS_StoreGoods, GS_StoreTime")),
             (QStringList{QStringLiteral("护腕|在存||Admin"), QStringLiteral("球杆|已取出|2026-12-16 22:00:00|小张"),
                          QStringLiteral("球杆|已取出|2026-12-16 22:00:00|小张")}));
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '取出寄存物品 会员卡:80000001 "
                                      "寄存商品:球杆 件数:2'")),
             1);
    // A second release of the same item finds nothing stored.
    const StorageOutcome again = releaseGoods(*t, clock, release);
    QCOMPARE(again.message, storagemsg::NothingStored);
}

// A holder that is not a card number is a walk-in: storing without a memo returns the walk-in
// question instead of storing, and with a memo the store succeeds.
void TestRecharge::walkInGuest()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    StoreRequest r;
    r.holder = QStringLiteral("王先生");
    r.item = QStringLiteral("球服");
    r.box = storageBoxes(*t).value(0);
    r.operatorName = kOp;
    QCOMPARE(storeGoods(*t, clock, r).message, storagemsg::WalkInQuestion);
    r.memo = QStringLiteral("车牌尾号？8848");
    QVERIFY(storeGoods(*t, clock, r).ok);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '添加物品寄存信息 非会员:王先生%'")),
             1);

    // Without memoConfirmed the release is refused with NotConfirmed and the row stays stored.
    ReleaseRequest release;
    release.holder = r.holder;
    release.item = r.item;
    release.operatorName = kOp;
    QCOMPARE(releaseGoods(*t, clock, release).message, storagemsg::NotConfirmed);
    QCOMPARE(storageRows(*t, r.holder, true).size(), size_t(1));
    release.memoConfirmed = true; // no password asked of a walk-in guest
    const StorageOutcome out = releaseGoods(*t, clock, release);
    QVERIFY2(out.ok, qPrintable(out.message));
    // With true the listing drops the taken-out row; with false it still lists it, marked
    // kTakenOut.
    QCOMPARE(storageRows(*t, r.holder, true).size(), size_t(0));
    QCOMPARE(storageRows(*t, r.holder, false).front().state, kTakenOut);
}

// The lists delete one record, even of two identical ones, and give no points back.
void TestRecharge::deleteOneRecord()
{
    // Two identical exchanges take 30 points each, from 120 down to 60, and the figure is still 60
    // after one of them is deleted.
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    for (int i = 0; i < 2; ++i)
        QVERIFY(exchangePoints(*t, clock, exchangeOf(QStringLiteral("矿泉水"))).ok);
    const std::vector<ExchangeRow> rows = exchangeRows(*t, at(0, 0).date(), at(0, 0).date(), QString());
    QCOMPARE(rows.size(), size_t(2));
    // Without confirmation the call returns the question naming the card and deletes nothing; with
    // it, exactly one of the two identical rows goes.
    QCOMPARE(deleteExchange(*t, clock, rows.front(), kOp, false).message, QStringLiteral("您是否要删除80000002的信息？"));
    QVERIFY(deleteExchange(*t, clock, rows.front(), kOp, true).ok());
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM CentExchangeRecord")), 1);
    QCOMPARE(points(*t, kPointsCard), 60.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = "
                                      "'删除积分兑换信息 会员卡:80000002 积分:30 兑换:矿泉水'")),
             1);

    StoreRequest store;
    store.holder = kCard;
    store.item = QStringLiteral("球杆");
    store.box = storageBoxes(*t).value(0);
    store.operatorName = kOp;
    QVERIFY(storeGoods(*t, clock, store).ok);
    const StorageRow stored = storageRows(*t, kCard, true).front();
    ReleaseRequest release;
    release.holder = kCard;
    release.item = store.item;
    release.password = kPassword;
    QVERIFY(releaseGoods(*t, clock, release).ok);
    // Shown as stored, taken out meanwhile: not deleted as if still stored.
    QCOMPARE(deleteStorageRow(*t, clock, stored, kOp, true).message, QStringLiteral("对不起，此记录已经不存在！"));
    // The taken-out row, read afresh, deletes, which leaves the table empty.
    const StorageRow taken = storageRows(*t, kCard, false).front();
    QVERIFY(deleteStorageRow(*t, clock, taken, kOp, true).ok());
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM GuestStoreRecord")), 0);
}

// Two identical walk-in rows are stored a minute apart; back() of the stored list is the earlier
// one, as its storedAt shows.
void TestRecharge::modifyStoredRow()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(at(20, 0));
    const QStringList boxes = storageBoxes(*t);
    StoreRequest store;
    store.holder = QStringLiteral("王先生");
    store.item = QStringLiteral("球服");
    store.box = boxes.value(0);
    store.memo = QStringLiteral("车牌尾号？8848");
    store.operatorName = kOp;
    QVERIFY(storeGoods(*t, clock, store).ok);
    clock.set(at(20, 1)); // an identical twin a minute later stays as it is
    QVERIFY(storeGoods(*t, clock, store).ok);
    const StorageRow first = storageRows(*t, store.holder, true).back();
    QCOMPARE(first.storedAt, QStringLiteral("2026-12-16 20:00:00"));

    // Changes box, memo and operator. An empty memo asks the walk-in question again; with a new
    // memo only the first row changes, and its twin keeps its box, memo and operator.
    StoreRequest change = store;
    change.box = boxes.value(1);
    change.memo = QString();
    change.operatorName = QStringLiteral("小张");
    QCOMPARE(modifyStorageRow(*t, clock, first, change).message, storagemsg::WalkInQuestion);
    change.memo = QStringLiteral("生日？0101");
    QVERIFY(modifyStorageRow(*t, clock, first, change).ok);
    QCOMPARE(rowTexts(*t, QStringLiteral("SELECT GS_StoreTime, GS_BoxId, GS_Memo, GS_LastOp FROM GuestStoreRecord "
                                         "ORDER BY GS_StoreTime")),
             (QStringList{QStringLiteral("2026-12-16 20:00:00|") + boxes.value(1) + QStringLiteral("|生日？0101|小张"),
                          QStringLiteral("2026-12-16 20:01:00|") + boxes.value(0) + QStringLiteral("|车牌尾号？8848|Admin")}));
    // Once taken out a row is no longer changed.
    ReleaseRequest release;
    // The memo-confirmed release takes out both rows of the item, so modifying the first row, even
    // with the box it now holds, finds nothing stored.
    release.holder = store.holder;
    release.item = store.item;
    release.memoConfirmed = true;
    QVERIFY(releaseGoods(*t, clock, release).ok);
    StorageRow moved = first;
    moved.box = boxes.value(1);
    QCOMPARE(modifyStorageRow(*t, clock, moved, change).message, storagemsg::NothingStored);
}

QTEST_GUILESS_MAIN(TestRecharge)
#include "test_recharge.moc"
