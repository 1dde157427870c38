// Shift handover and the close of the business day on both engines: the figures of a seeded
// period (what counts, what does not, the edges of the period), the report text, the checks
// in their order with nothing written on a refusal, the rows a handover and a close write,
// a sale made while the dialog is open, and the shift list's view and delete.
#include "common/clock.h"
#include "common/password.h"
#include "common/timetext.h"
#include "shift/handover.h"
#include "shift/shiftreport.h"
#include "testdb.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Names shared by the helpers and the expected rows: the station every shift opens at by default,
// the bar counter lines and take-away rows are booked to, and the three operators that Hall's
// constructor adds.
const QString kStation = QStringLiteral("收银台");
const QString kBar = QStringLiteral("吧台");
const QString kLi = QStringLiteral("小李");
const QString kZhou = QStringLiteral("小周");
const QString kChen = QStringLiteral("小陈");

// Every fixture timestamp falls in the same month; the day defaults to the 16th, so at(22, 0) is
// 22:00:00 on the 16th and passing day 15 puts a row on the previous day.
QDateTime at(int hour, int minute, int second = 0, int day = 16)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

// Reads the query's single value as an int, so it serves both for COUNT(*) and, in closeOfDay, for
// reading one cr_state value.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// The demo hall with two cashiers (小李, 小周) and a storekeeper (小陈), and helpers that
// write the rows the figures read, as the selling parts write them.
struct Hall {
    TestDb t{currentDialect(), Content::DemoHall};
    // The clock starts at 22:00 on the 16th; tests move it with set() before a handover so the end
    // and start instants written to the rows are known in advance.
    FixedClock clock{at(22, 0)};
    // The service under test writes through the same database and reads the same fixed clock, so
    // every row a test inserts is visible to it and every instant it writes is the one the test
    // set.
    ShiftService service{*t, clock};
    // One counter serves both play record ids and member ids, so ids stay distinct across the two
    // kinds of row within one Hall.
    int serial = 0;

    // The operators' passwords are stored as digests, and the password checks in refusals and the
    // handovers compare the plain text given in a request against them.
    Hall()
    {
        addOperator(QStringLiteral("101"), kLi, QStringLiteral("收银员"), QStringLiteral("li-pass"));
        addOperator(QStringLiteral("102"), kZhou, QStringLiteral("收银员"), QStringLiteral("zhou-pass"));
        addOperator(QStringLiteral("103"), kChen, QStringLiteral("库管"), QStringLiteral("chen-pass"));
    }
    void addOperator(const QString &id, const QString &name, const QString &role, const QString &password)
    {
        t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES (:v1, :v2, "
                                  ":v3, :v4, 0)"),
                   {id, name, passwordDigest(password), role});
    }
    // Returns the new row's cr_Id. Defaults give an open shift (state 0) with no successor and an
    // empty end text; the tests also use state 1 for a handed-over shift and state 2 for a closed
    // day.
    qint64 shift(const QString &op, const QDateTime &start, int state = 0, const QString &successor = QString(),
                 const QDateTime &end = {}, const QString &station = kStation)
    {
        return t->insertReturningId(
            QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, CR_Jbsj, cr_state) VALUES "
                           "(:v1, :v2, :v3, :v4, :v5, :v6)"),
            {op, start, station, successor, end.isValid() ? dateTimeText(end) : QString(), state},
            QStringLiteral("cr_Id"));
    }
    // The id is zero-padded to six digits, so the first call gives T000001 and table name 1号台.
    // Without a cash operator and time this is a table still open (state 0) with an empty cash
    // time.
    QString playRecord(int state, const QString &cashOp = QString(), double cash = 0, const QDateTime &when = {})
    {
        const QString id = QStringLiteral("T%1").arg(++serial, 6, 10, QLatin1Char('0'));
        t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, P_State, P_XJZF, P_CashOp, "
                                  "P_CashTime) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7)"),
                   {id, QStringLiteral("%1号台").arg(serial), at(12, 0), state, cash, cashOp, when.isValid() ? dateTimeText(when) : QString()});
        return id;
    }
    // A finished table (state 1) paid in cash by op at when; the figures count it by cash operator
    // and cash time, not by start time.
    void checkout(const QString &op, double cash, const QDateTime &when) { playRecord(1, op, cash, when); }
    // As the recharge dialog stores it: the day in R_date, the time in R_time.
    void recharge(const QString &op, double amount, const QDateTime &when)
    {
        // Card_id is fixed, and R_BeforeMoney is 0 while R_InputMoney and R_afterMoney both take
        // the amount, so a negative amount makes a correction row like the one at 20:00 in
        // seedDay.
        t->execute(QStringLiteral("INSERT INTO ResultRecord (Card_id, R_BeforeMoney, R_InputMoney, R_afterMoney, R_OP, "
                                  "R_date, R_time) VALUES ('80000001', 0, :v1, :v1, :v2, :v3, :v4)"),
                   {amount, op, when.date(), when.time()});
    }
    // The fee goes into both price and fee, the order time is always 12:00, and the charged time
    // and charger go to OS_FeeTIme and os_sfr. So a row's period is decided by charged, and an
    // invalid charged leaves the charge time empty.
    void takeAway(const QString &charger, double fee, const QDateTime &charged, const QString &card = QString(),
                  int state = 1, double quantity = 1, const QString &bar = kBar)
    {
        t->execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                  "OS_Time, OS_OP, OS_State, OS_Barcounter, OS_MID, OS_FeeTIme, os_sfr) VALUES "
                                  "('WM1', '可乐', :v1, :v2, :v2, :v3, '服务员甲', :v4, :v5, :v6, :v7, :v8)"),
                   {quantity, fee, at(12, 0), state, bar, card, charged.isValid() ? dateTimeText(charged) : QString(),
                    charger});
    }
    // A deposit note on a table; the amount is carried only inside the text, which is why seedDay
    // includes one text the figures cannot read.
    void deposit(const QString &playId, const QString &text)
    {
        t->execute(QStringLiteral("INSERT INTO WarningRecord (p_id, T_Name, WR_dis, WR_SetTime, WR_state) VALUES (:v1, "
                                  "'1号台', :v2, :v3, 0)"),
                   {playId, text, at(12, 0)});
    }
    // A consumption line booked on a table. In the vouchers used here, fee 1 times quantity 20 is
    // the 20 that turns up as the -20 voucher figure, and state -1 marks a returned line.
    void line(const QString &playId, const QString &item, double fee, double quantity, int state,
              const QString &bar = kBar)
    {
        t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_ConsumerTime, "
                                  "P_Fee, p_state, P_BarCounter) VALUES (:v1, '1号台', :v2, :v3, :v4, :v5, :v6, :v7)"),
                   {playId, item, quantity, at(12, 0), fee, state, bar});
    }
    void member(const QString &op, const QDateTime &when)
    {
        // Serial is incremented here too, so member ids follow on from the play record ids (for
        // example 915 after 14 play records).
        t->execute(QStringLiteral("INSERT INTO Member (M_id, M_Name, M_RecordDate, M_Recorder) VALUES (:v1, 'x', :v2, "
                                  ":v3)"),
                   {QStringLiteral("9%1").arg(++serial), when, op});
    }
    // Both the logged-in operator and the outgoing operator are set to the outgoing cashier; the
    // administrator test overrides the logged-in pair afterwards to hand over someone else's
    // shift.
    HandOverRequest request(const QString &outgoing, const QString &incoming, bool closeDay = false)
    {
        HandOverRequest r;
        r.station = kStation;
        r.stockBarCounter = kBar;
        r.loggedInOperator = outgoing;
        r.loggedInRole = QStringLiteral("收银员");
        r.outgoing = outgoing;
        r.incoming = incoming;
        r.closeDay = closeDay;
        r.venueName = QStringLiteral("星光台球");
        return r;
    }
    // Everything a refused handover must leave as it was.
    QStringList snapshot()
    {
        QStringList rows;
        // All eight shift columns, including the stored report text CR_Jbzk and the state, in id
        // order, so any update or insert on the shift table changes the list.
        Query q = t->exec(QStringLiteral("SELECT cr_Id, Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, CR_Jbsj, CR_Jbzk, cr_state FROM "
                                         "ChangeUserRecord ORDER BY cr_Id"));
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < 8; ++i)
                cols << q.text(i);
            rows << cols.join(QLatin1Char('|'));
        }
        // The log row count goes last; a refusal that wrote a log line would change it even with
        // the shift rows untouched.
        rows << QString::number(count(*t, QStringLiteral("SELECT COUNT(*) FROM SysLog")));
        return rows;
    }

    // A day at the station: 小周 closed the previous day (state 2), worked 14:00-18:00 and
    // handed over to 小李 (state 1), whose shift is open since 18:00. Rows of every source in
    // and around the periods.
    void seedDay()
    {
        // The previous day's shift, closed with the day-close successor marker, sets where the
        // close-of-day period begins: the figures test expects 14:00 on the 16th, not 10:00 on the
        // 15th.
        shift(kZhou, at(10, 0, 0, 15), 2, kDayCloseSuccessor, at(22, 0, 0, 15));
        // Handed over at 18:00, so for the handover period 18:00 is 小李's start, and for the close
        // this shift's rows count as well.
        shift(kZhou, at(14, 0), 1, kLi, at(18, 0));
        // The only open shift at the station, which openShiftAt is expected to return in figures
        // and handOverEndsAndStartsAtOneInstant.
        shift(kLi, at(18, 0));
        // cash checkouts
        checkout(kLi, 100.5, at(19, 0));      // counts
        checkout(kZhou, 30, at(18, 30));      // the predecessor after the handover: counts
        checkout(kZhou, 70, at(15, 0));       // 小周's own shift: the close only
        checkout(kLi, 20, at(17, 59, 59));    // before 小李's shift: the close only
        checkout(kLi, 40, at(22, 0));         // at the end of the period: the next report's
        checkout(QStringLiteral("Admin"), 55, at(19, 0)); // another operator: never
        checkout(kLi, 66, at(12, 0, 0, 15));  // the previous day: never
        // Cash 0 on a finished table stands for a card payment; it adds nothing to either cash
        // figure.
        playRecord(1, kLi, 0, at(19, 30));    // card checkout, no cash
        // recharges and corrections
        recharge(kLi, 200, at(19, 0));        // counts
        recharge(kLi, 100, at(17, 0));        // same day, before the shift: the close only
        recharge(kZhou, 300, at(16, 0));      // the close only
        // A negative recharge goes to corrections, not to recharges: the recharge figure stays 200
        // while corrections is -15.25.
        recharge(kLi, -15.25, at(20, 0));     // a correction
        // take-away: the time it was charged, cash only, by whoever charged it
        takeAway(kLi, 12, at(19, 30));                                 // counts
        takeAway(kLi, 9, at(18, 30));                                  // ordered earlier, charged in the shift
        takeAway(kLi, 25, at(19, 40), QStringLiteral("80000001"));     // card: never cash
        takeAway(kZhou, 8, at(15, 45));                                // the close only
        // State -1 with no charge time; the close refuses on such a row unless its quantity is
        // zeroed, as closeOfDay does before closing.
        takeAway(kLi, 0, QDateTime(), QString(), -1);                  // not charged
        // deposits and vouchers on tables still open; a closed table's are gone
        const QString open1 = playRecord(0);
        const QString open2 = playRecord(0);
        const QString closed = playRecord(1, kLi, 0, at(13, 0, 0, 15));
        deposit(open1, QStringLiteral("押金100元，处理方式为：提醒客人_100"));
        deposit(open2, QStringLiteral("押金元，处理方式为：提醒客人_abc"));
        deposit(closed, QStringLiteral("押金50元，处理方式为：提醒客人_50"));
        // Counted as the voucher figure: 20 × 1 gives -20. The returned line on open2 and the line
        // on the closed table add nothing, and the cola line is not a voucher.
        line(open1, QStringLiteral("1元代金券"), 1, 20, 1);
        line(open2, QStringLiteral("1元代金券"), 1, 5, -1); // returned
        line(closed, QStringLiteral("1元代金券"), 1, 30, 2);
        line(open1, QStringLiteral("可乐"), 5, 2, 1);
        // cards registered
        member(kLi, at(19, 0));
        member(kZhou, at(15, 0));
    }
};

} // namespace

class TestShift : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test function runs once per database dialect row, so each seeded figure and written
    // row is checked on both engines.
    void initTestCase_data() { addDialectRows(); }
    void figures_data();
    void figures();
    void reportTextGolden();
    void refusals_data();
    void refusals();
    void handOverEndsAndStartsAtOneInstant();
    void saleWhileTheDialogIsOpenLandsInOneReport();
    void administratorHandOverOpensNoShift();
    void closeOfDay();
    void shiftEndedElsewhereIsRefused();
    void listViewAndDelete();
};

// Rows share one seeded day and differ in period and rounding. Handover: cash 100.5 + 30 = 130.5,
// take-away 12 + 9 = 21, due 130.5 + 200 + 21 - 15.25 + 100 = 436.25; with zero decimals 131 + 200
// + 21 - 15 + 100 = 437.
void TestShift::figures_data()
{
    QTest::addColumn<bool>("closeDay");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("recharges");
    QTest::addColumn<double>("takeAway");
    QTest::addColumn<double>("corrections");
    QTest::addColumn<double>("due");
    QTest::addColumn<int>("cards");
    // Deposits 100 (one text unreadable), vouchers -20 (not in the due) in every row.
    QTest::newRow("handover") << false << 2 << 130.5 << 200.0 << 21.0 << -15.25 << 436.25 << 1;
    // Every figure rounded to the operator's decimals, the due from the rounded figures.
    QTest::newRow("handover, whole yuan") << false << 0 << 131.0 << 200.0 << 21.0 << -15.0 << 437.0 << 1;
    // The close adds 小周's shift: cash 100.5 + 30 + 70 + 20 = 220.5, recharges 200 + 100 + 300 =
    // 600, take-away 21 + 8 = 29, due 220.5 + 600 + 29 - 15.25 + 100 = 934.25, and both registered
    // cards.
    QTest::newRow("close of day") << true << 2 << 220.5 << 600.0 << 29.0 << -15.25 << 934.25 << 2;
}

void TestShift::figures()
{
    QFETCH(bool, closeDay);
    QFETCH(int, decimals);
    Hall h;
    h.seedDay();
    const OpenShift shift = *openShiftAt(*h.t, kStation);
    QCOMPARE(shift.operatorName, kLi);
    // Both periods end at 22:00 and leave out the checkout stamped at exactly 22:00; only the
    // start differs, 18:00 for the handover and 14:00 for the close.
    const ShiftPeriod period = closeDay ? dayClosePeriod(*h.t, shift, at(22, 0)) : handOverPeriod(*h.t, shift, at(22, 0));
    QCOMPARE(period.start, closeDay ? at(14, 0) : at(18, 0));
    const ShiftFigures f = shiftFigures(*h.t, period, decimals);
    QTEST(f.cashCheckouts, "cash");
    QTEST(f.cardRecharges, "recharges");
    QTEST(f.takeAway, "takeAway");
    QTEST(f.corrections, "corrections");
    // Deposits and vouchers do not depend on the period or on decimals, so they are checked
    // directly rather than taken from the data row.
    QCOMPARE(f.deposits, 100.0);
    QCOMPARE(f.vouchers, -20.0);
    QTEST(f.cashDue, "due");
    QTEST(f.newCards, "cards");
    QCOMPARE(f.unreadableDeposits.size(), 1);
    // The unreadable entry ends with the deposit text itself, so the log line written at handover
    // can show which note could not be read.
    QVERIFY(f.unreadableDeposits.first().endsWith(QStringLiteral("押金元，处理方式为：提醒客人_abc")));
}

// The report is built from given figures with no database, checking the exact layout: lines joined
// by newlines, a 64-dash rule between sections, amounts without trailing zeros, and empty frozen
// and lost card counts.
void TestShift::reportTextGolden()
{
    ShiftReportInput in;
    in.outgoing = kLi;
    in.figures.cashCheckouts = 130.5;
    in.figures.cardRecharges = 200;
    in.figures.takeAway = 21;
    in.figures.corrections = -15.25;
    in.figures.deposits = 100;
    in.figures.vouchers = -20;
    in.figures.cashDue = 436.25;
    in.figures.newCards = 1;
    // Stock lines come out in the given order, and a negative quantity prints as it stands (-1.5).
    in.stock = {{QStringLiteral("可乐"), 48}, {QStringLiteral("花生"), -1.5}};
    in.venueName = QStringLiteral("星光台球");
    in.loggedInOperator = QStringLiteral("Admin");
    // The footer shows venue and logged-in operator, then this end time in date-time text with
    // seconds.
    in.end = at(22, 0, 5);
    const QString rule(64, QLatin1Char('-'));
    const QString expected = QStringList{QStringLiteral("营业员 小李 交班状态报表 "),
                                         rule,
                                         QStringLiteral("现金结账额: 130.5 元"),
                                         QStringLiteral("卡充值金额: 200 元"),
                                         QStringLiteral("商品外卖额: 21 元"),
                                         QStringLiteral("平账充值额: -15.25 元"),
                                         QStringLiteral("当前未结账桌台押金: 100 元"),
                                         QStringLiteral("当前未结账桌台代金券额: -20 元"),
                                         rule,
                                         QStringLiteral("应收现金合计（现金结账+卡充值+外卖+平帐充值额+押金）: 436.25 元"),
                                         rule,
                                         QStringLiteral("新发卡数: 1"),
                                         QStringLiteral("冻结卡数: "),
                                         QStringLiteral("挂失卡数: "),
                                         rule,
                                         QStringLiteral("各种商品库存清单: "),
                                         rule,
                                         QStringLiteral("可乐: 48"),
                                         QStringLiteral("花生: -1.5"),
                                         rule,
                                         QStringLiteral("星光台球   Admin"),
                                         QStringLiteral("2026-12-16 22:00:05")}
                                 .join(QLatin1Char('\n'));
    QCOMPARE(shiftReportText(in), expected);
}

// Each row gives a setup key read by refusals, who takes over, whether the day is closed, the
// passwords, and the step and message expected back; the order of rows follows the order of the
// checks.
void TestShift::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<bool>("closeDay");
    QTest::addColumn<QString>("incomingPassword"); // "-": not given
    QTest::addColumn<QString>("closingPassword");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("message");

    // Most rows expect a refusal; the two rows that expect a password prompt show that the rows
    // before the password step did not block.
    const int refused = int(HandOverStep::Refused);
    const QString ok = QStringLiteral("zhou-pass");
    QTest::newRow("take-away return of the outgoing") << "outsaleback:小李" << kZhou << false << ok << "-" << refused
                                                      << shiftmsg::ReturnsPending;
    // Checked before the password: the incoming operator's own pending return blocks.
    QTest::newRow("table return of the incoming") << "backgoods:小周" << kZhou << false << "-" << "-" << refused
                                                  << shiftmsg::ReturnsPending;
    // With no password given, getting as far as asking for it proves the third operator's pending
    // return passed the returns check.
    QTest::newRow("a third operator's return does not block") << "outsaleback:小陈" << kZhou << false << "-" << "-"
                                                               << int(HandOverStep::AskIncomingPassword)
                                                               << shiftmsg::IncomingPasswordLabel;
    QTest::newRow("wrong incoming password") << "" << kZhou << false << "bad" << "-" << refused
                                             << shiftmsg::IncomingPasswordWrong;
    QTest::newRow("nobody to take over") << "" << "" << false << "-" << "-" << refused << shiftmsg::ChooseIncoming;
    // In a close with the right closing password, an unissued table line at the station's bar
    // still refuses the close, so the issue check comes before the password.
    QTest::newRow("close: table line not issued") << "line:0" << "" << true << "-" << "li-pass" << refused
                                                  << shiftmsg::IssuePending;
    QTest::newRow("close: take-away not issued") << "takeaway:0" << "" << true << "-" << "li-pass" << refused
                                                 << shiftmsg::IssuePending;
    QTest::newRow("close: take-away not charged") << "takeaway:-1" << "" << true << "-" << "li-pass" << refused
                                                  << shiftmsg::TakeAwayUncharged;
    // Lines and uncharged take-away at another bar, a return already back in stock and a
    // zero-quantity take-away line all pass, and the flow reaches the closing password prompt.
    QTest::newRow("close: another bar's lines do not block")
        << "otherbar" << "" << true << "-" << "-" << int(HandOverStep::AskClosingPassword)
        << shiftmsg::ClosingPasswordLabel;
    QTest::newRow("close: wrong closing password") << "" << "" << true << "-" << "zhou-pass" << refused
                                                   << shiftmsg::ClosingPasswordWrong;
}

// Every row starts from one open shift for 小李 and one open table; setup then adds the single
// blocking or harmless row, and the snapshot taken after the setup must still match once the
// handover is refused.
void TestShift::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, incoming);
    QFETCH(bool, closeDay);
    QFETCH(QString, incomingPassword);
    QFETCH(QString, closingPassword);
    Hall h;
    h.shift(kLi, at(18, 0));
    const QString play = h.playRecord(0);
    // The setup key's part after the colon names the operator on the pending return, read with
    // section().
    if (setup.startsWith(QLatin1String("outsaleback:")))
        h.t->execute(QStringLiteral("INSERT INTO OutSaleBackRecord (osb_id, cm_name, os_backCount, OS_Op, OS_Time, "
                                    "OSB_Yjkc) VALUES ('WM1', '可乐', 1, :v1, :v2, '否')"),
                     {setup.section(QLatin1Char(':'), 1), at(19, 0)});
    if (setup.startsWith(QLatin1String("backgoods:")))
        h.t->execute(QStringLiteral("INSERT INTO BackGoodsRecord (P_Id, CM_Name, BGR_Count, BGR_Time, BGR_OP, BGR_Type) "
                                    "VALUES (:v1, '可乐', 1, :v2, :v3, 0)"),
                     {play, at(19, 0), setup.section(QLatin1Char(':'), 1)});
    if (setup == QLatin1String("line:0"))
        h.line(play, QStringLiteral("可乐"), 5, 1, 0);
    if (setup.startsWith(QLatin1String("takeaway:")))
        h.takeAway(kLi, 5, QDateTime(), QString(), setup.section(QLatin1Char(':'), 1).toInt());
    if (setup == QLatin1String("otherbar")) {
        h.line(play, QStringLiteral("可乐"), 5, 1, 0, QStringLiteral("二楼吧台"));
        h.takeAway(kLi, 5, QDateTime(), QString(), -1, 1, QStringLiteral("二楼吧台"));
        // Returned goods already back in stock, and a cancelled take-away line, block nothing.
        h.t->execute(QStringLiteral("INSERT INTO OutSaleBackRecord (osb_id, cm_name, OS_Op, OSB_Yjkc) VALUES ('WM1', "
                                    "'可乐', :v1, '是')"),
                     {kLi});
        // Quantity 0 on an uncharged line stands for a cancelled order.
        h.takeAway(kLi, 0, QDateTime(), QString(), -1, 0);
    }
    const QStringList before = h.snapshot();

    HandOverRequest r = h.request(kLi, incoming, closeDay);
    // "-" leaves the password unset, so the service has to ask for it rather than reject a wrong
    // one.
    if (incomingPassword != QLatin1String("-"))
        r.incomingPassword = incomingPassword;
    if (closingPassword != QLatin1String("-"))
        r.closingPassword = closingPassword;
    const HandOverOutcome out = h.service.handOver(r);
    QTEST(int(out.step), "step");
    QTEST(out.message, "message");
    // Refusal must write nothing: the shift rows and the log row count are compared with the state
    // before the call.
    QCOMPARE(h.snapshot(), before);
}

// Two calls: the first, without a password, only asks for it; the second completes. The clock is
// moved between them so the end written is 22:00:07 rather than the 22:00 at which the dialog
// opened.
void TestShift::handOverEndsAndStartsAtOneInstant()
{
    Hall h;
    h.seedDay();
    const qint64 old = openShiftAt(*h.t, kStation)->id;
    HandOverRequest r = h.request(kLi, kZhou);
    HandOverOutcome out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::AskIncomingPassword);
    r.incomingPassword = QStringLiteral("zhou-pass");
    h.clock.set(at(22, 0, 7));
    out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::Done);
    QCOMPARE(out.message, shiftmsg::HandOverDone);
    QVERIFY(out.newShiftId > 0);
    // At 22:00:07 the period's end has moved past the 22:00:00 checkout of 40, so the figure is
    // 130.5 + 40 = 170.5.
    QCOMPARE(out.report.figures.cashCheckouts, 170.5); // the checkout at 22:00:00 now falls inside
    QVERIFY(out.report.text.endsWith(QStringLiteral("星光台球   小李\n2026-12-16 22:00:07")));

    // The old row now holds the successor, the end time as text, the report text as it was
    // returned, and state 1.
    Query q = h.t->exec(QStringLiteral("SELECT CR_Jsr, CR_Jbsj, CR_Jbzk, cr_state FROM ChangeUserRecord WHERE cr_Id = :v1"),
                        {old});
    QVERIFY(q.next());
    QCOMPARE(q.text(0), kZhou);
    QCOMPARE(q.text(1), QStringLiteral("2026-12-16 22:00:07"));
    QCOMPARE(q.text(2), out.report.text);
    QCOMPARE(q.integer(3), 1);
    const OpenShift next = *openShiftAt(*h.t, kStation);
    QCOMPARE(next.id, out.newShiftId);
    QCOMPARE(next.operatorName, kZhou);
    // Equal to the old shift's end, so a sale stamped at the handover second belongs to the new
    // shift only and none falls between the two.
    QCOMPARE(next.start, at(22, 0, 7)); // the instant the old one ended
    // After the handover the station still has exactly one open shift, the new one.
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_state = 0")), 1);
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_op = :v1 AND log_type = :v2"),
                   {kLi, QStringLiteral(" 交班  接班人:小周")}),
             1);
    // The deposit text that could not be read is in the log.
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_type LIKE :v1"),
                   {QStringLiteral("交班  押金无法识别%")}),
             1);
}

// The preview when the dialog opens and the final handover compute figures separately; the sales
// added between them show that the handover uses its own instant (20:05), not the one from when
// the dialog opened.
void TestShift::saleWhileTheDialogIsOpenLandsInOneReport()
{
    Hall h;
    h.shift(kLi, at(18, 0));
    h.checkout(kLi, 50, at(19, 0));
    HandOverRequest r = h.request(kLi, kZhou);
    r.incomingPassword = QStringLiteral("zhou-pass");
    h.clock.set(at(20, 0));
    QCOMPARE(h.service.preview(r)->figures.cashCheckouts, 50.0); // the dialog opens

    // While the dialog stands open: a take-away charged, a checkout, and one in the very
    // second of the handover.
    h.takeAway(kLi, 12, at(20, 2));
    h.checkout(kLi, 30, at(20, 4));
    h.checkout(kLi, 7, at(20, 5));
    h.clock.set(at(20, 5));
    const HandOverOutcome out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::Done);
    // 50 + 30; the 7 stamped at 20:05 is at the end instant and so left out here.
    QCOMPARE(out.report.figures.cashCheckouts, 80.0);
    QCOMPARE(out.report.figures.takeAway, 12.0);

    // 小周's report: what 小李 took at the instant of the handover, nothing before.
    h.clock.set(at(23, 0));
    // A preview with no successor for 小周's new shift reads the period from its start at 20:05; the
    // 7 by 小李 counts there, as a predecessor's sale after the handover does in the figures test.
    const std::optional<ShiftReport> next = h.service.preview(h.request(kZhou, QString()));
    QVERIFY(next);
    QCOMPARE(next->period.start, at(20, 5));
    QCOMPARE(next->figures.cashCheckouts, 7.0);
    QCOMPARE(next->figures.takeAway, 0.0);
}

void TestShift::administratorHandOverOpensNoShift()
{
    Hall h;
    h.shift(kLi, at(18, 0));
    // The administrator at the desk hands 小李's shift over.
    const HandOverStart start = handOverStart(*h.t, kStation, QStringLiteral("Admin"), QStringLiteral("系统管理员"));
    QVERIFY(start.ok);
    QCOMPARE(start.shift.operatorName, kLi);
    // A cashier cannot end another's shift, nor one at a station without an open shift.
    QVERIFY(!handOverStart(*h.t, kStation, kZhou, QStringLiteral("收银员")).ok);
    QCOMPARE(handOverStart(*h.t, QStringLiteral("二号收银台"), kLi, QStringLiteral("收银员")).message,
             shiftmsg::NoOpenShift);

    HandOverRequest r = h.request(kLi, kZhou);
    r.loggedInOperator = QStringLiteral("Admin");
    r.loggedInRole = QStringLiteral("系统管理员");
    r.incomingPassword = QStringLiteral("zhou-pass");
    const HandOverOutcome out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::Done);
    // When the administrator hands over, no new shift is opened: the id is 0 and the station has
    // no open shift, while the old row still records 小周 as successor with state 1.
    QCOMPARE(out.newShiftId, qint64(0));
    QVERIFY(!openShiftAt(*h.t, kStation));
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_state = 1 AND CR_Jsr = :v1"),
                   {kZhou}),
             1);
    // The footer names the logged-in administrator, not the outgoing cashier.
    QVERIFY(out.report.text.contains(QStringLiteral("星光台球   Admin")));
}

void TestShift::closeOfDay()
{
    Hall h;
    h.seedDay();
    // Another station's handed-over shift stays as it is.
    const qint64 other = h.shift(kChen, at(14, 0), 1, kZhou, at(18, 0), QStringLiteral("二号收银台"));
    // The take-away order nobody paid for was cancelled (quantity 0): it blocks no close.
    h.t->execute(QStringLiteral("UPDATE OutSaleRecord SET OS_SaleCount = 0 WHERE OS_State = -1"));
    HandOverRequest r = h.request(kLi, kZhou, true); // the ticked box clears the successor
    h.clock.set(at(22, 0, 7));
    // The first call stops at the closing password prompt; the second, with 小李's password, closes
    // the day.
    HandOverOutcome out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::AskClosingPassword);
    r.closingPassword = QStringLiteral("li-pass");
    out = h.service.handOver(r);
    QCOMPARE(out.step, HandOverStep::Done);
    QCOMPARE(out.message, shiftmsg::DayClosed);
    QCOMPARE(out.newShiftId, qint64(0));
    QCOMPARE(out.report.period.start, at(14, 0));
    // The clock at 22:00:07 moves the 40 checkout inside the period: 934.25 + 40 = 974.25.
    QCOMPARE(out.report.figures.cashDue, 934.25 + 40); // the checkout at 22:00:00 is before now

    // Every shift at the station, open or handed over, ends in state 2 after the close, while the
    // other station's row keeps state 1.
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_bar = :v1 AND cr_state <> 2"),
                   {kStation}),
             0);
    QCOMPARE(count(*h.t, QStringLiteral("SELECT cr_state FROM ChangeUserRecord WHERE cr_Id = :v1"), {other}), 1);
    // The close writes the day-close successor marker and the close instant on exactly one row.
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE CR_Jsr = :v1 AND CR_Jbsj = :v2"),
                   {kDayCloseSuccessor, QStringLiteral("2026-12-16 22:00:07")}),
             1);
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral(" 交班  接班人: 打烊")}),
             1);
}

// After a completed handover, repeating the same request finds no open shift for 小李 and is refused
// without writing anything.
void TestShift::shiftEndedElsewhereIsRefused()
{
    Hall h;
    h.shift(kLi, at(18, 0));
    HandOverRequest r = h.request(kLi, kZhou);
    r.incomingPassword = QStringLiteral("zhou-pass");
    QCOMPARE(h.service.handOver(r).step, HandOverStep::Done);
    // A second desk still showing 小李's dialog: 小李's shift is no longer open.
    const QStringList before = h.snapshot();
    const HandOverOutcome again = h.service.handOver(r);
    QCOMPARE(again.step, HandOverStep::Refused);
    QCOMPARE(again.message, shiftmsg::NoOpenShift);
    QCOMPARE(h.snapshot(), before);
}

// One finished shift with stored report text and one still open; the list, the stored report view
// and deletion treat them differently.
void TestShift::listViewAndDelete()
{
    Hall h;
    const qint64 done = h.shift(kZhou, at(14, 0), 1, kLi, at(18, 0));
    h.t->execute(QStringLiteral("UPDATE ChangeUserRecord SET CR_Jbzk = 'report' WHERE cr_Id = :v1"), {done});
    const qint64 open = h.shift(kLi, at(18, 0));
    const QList<ListRow> rows = shiftListRows(*h.t);
    QCOMPARE(rows.size(), 2);
    // The finished shift comes first; its values run operator, station, start, successor, end,
    // report text and state.
    QCOMPARE(rows.at(0).values,
             (QVariantList{kZhou, kStation, at(14, 0), kLi, at(18, 0), QStringLiteral("report"), 1}));

    // An open shift has no stored report yet and is answered with a message instead of text.
    QCOMPARE(storedShiftReport(*h.t, open).message, shiftmsg::NotYetClosed);
    QCOMPARE(storedShiftReport(*h.t, done).text, QStringLiteral("report"));

    // Deleting an open shift is refused even when confirmed.
    QCOMPARE(deleteShift(*h.t, h.clock, open, QStringLiteral("Admin"), true).message, shiftmsg::OpenShiftNotDeleted);
    // Without confirmation the call only asks, naming the station in the question; the second call
    // with confirmation deletes the row.
    const AdminOutcome ask = deleteShift(*h.t, h.clock, done, QStringLiteral("Admin"), false);
    QCOMPARE(ask.step, AdminStep::Confirm);
    QCOMPARE(ask.message, QStringLiteral("您是否要删除消费项目：收银台？"));
    QVERIFY(deleteShift(*h.t, h.clock, done, QStringLiteral("Admin"), true).ok());
    QCOMPARE(shiftListRows(*h.t).size(), 1);
    // The log line records the operator, station, successor and end time of the deleted shift.
    QCOMPARE(count(*h.t, QStringLiteral("SELECT COUNT(*) FROM SysLog WHERE log_type = :v1"),
                   {QStringLiteral("删除交班信息 小周 收银台 小李 2026-12-16 18:00:00")}),
             1);
}

QTEST_GUILESS_MAIN(TestShift)
#include "test_shift.moc"
