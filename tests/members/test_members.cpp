// Member classes, member cards, the shared card checks, the card password lock and card
// payment, on both engines and on the demo hall (class 金卡会员, cards 80000001 with 500 yuan
// and 80000002 with 200 yuan and 120 points, password 2468).
#include "checkout/cardswipe.h"
#include "common/clock.h"
#include "members/cardcheck.h"
#include "members/cardpayment.h"
#include "members/memberclasses.h"
#include "members/membercards.h"
#include "members/memberqueries.h"
#include "testdb.h"

#include <QSqlRecord>
#include <QTest>
#include <atomic>
#include <thread>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Operator, demo class, the demo card holding 500 and its password, shared by the helpers below.
const QString kOp = QStringLiteral("Admin");
const QString kGold = QStringLiteral("金卡会员");
const QString kCard = QStringLiteral("80000001");
const QString kPassword = QStringLiteral("2468");

// Fixed moment every FixedClock starts from; card end dates in the checks are compared against it.
QDateTime evening()
{
    return QDateTime(QDate(2026, 12, 16), QTime(20, 0));
}

// First column of the first row as an int; used for counts and for single values such as isover.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Each row's columns as text joined by '|', with bound parameters; e.g. a balance of 469.5 and
// spending of 30.5 give "469.5|30.5".
QStringList rows(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Everything a member save or delete may touch.
QStringList memberSnapshot(Db &db)
{
    // Results of all the queries below in one list, so comparing two snapshots shows that a
    // refused save or delete changed none of these tables.
    QStringList out;
    // Plan and fee-mode tables are reduced to row counts per class, and the before/after, change
    // and system logs to total counts, so any added or removed row changes the snapshot.
    for (const char *sql :
         {"SELECT * FROM MemberClass ORDER BY MC_MemberClass", "SELECT * FROM ConsumerDiscount ORDER BY Mc_Name, ConsumerClass",
          "SELECT count(*), MC_MemberClass FROM DisCountStyle GROUP BY MC_MemberClass ORDER BY MC_MemberClass",
          "SELECT count(*), MC_Name FROM ConsumerFeeModeSet GROUP BY MC_Name ORDER BY MC_Name",
          "SELECT M_id, M_Name, MC_MemberClass, M_YE, M_JF, M_State, M_Password FROM Member ORDER BY M_id",
          "SELECT count(*) FROM ModifyBefore", "SELECT count(*) FROM ModifyAfter",
          "SELECT count(*) FROM Memberchange_Log", "SELECT count(*) FROM SysLog"})
        out << rows(db, QString::fromUtf8(sql));
    return out;
}

// A class that card payment covers for two consumer classes, with change unit 10, 1 point, swipe
// required and one discount row; the name can be replaced for the refusal rows.
MemberClassRecord silverClass(const QString &name = QStringLiteral("银卡会员"))
{
    MemberClassRecord r;
    r.name = name;
    r.cardPayable = {QStringLiteral("基础消费类"), QStringLiteral("消费类商品")};
    r.changeUnit = 10;
    r.changePoints = 1;
    r.mustSwipe = true;
    r.discounts = {{QStringLiteral("基础消费类"), 1, 0.9}};
    return r;
}

// confirmed is set, so the save does not stop at the question. An empty loaded name adds a class;
// a given one edits or renames that class.
AdminOutcome saveClass(Db &db, const Clock &clock, const MemberClassRecord &r, const QString &loaded = QString())
{
    MemberClassSaveRequest request;
    request.loadedName = loaded;
    request.record = r;
    request.confirmed = true;
    request.operatorName = kOp;
    return saveMemberClass(db, clock, request);
}

// A card not in the demo data, of the demo class, valid over a fixed range; balance and points
// keep their defaults.
MemberRecord newCard(const QString &card = QStringLiteral("90000001"))
{
    MemberRecord r;
    r.card = card;
    r.name = QStringLiteral("王五");
    r.memberClass = kGold;
    r.telephone = QStringLiteral("13900000000");
    r.validFrom = QDate(2026, 1, 1);
    r.validTo = QDate(2027, 12, 31);
    return r;
}

// The confirmation equals the password, so the password checks pass.
AdminOutcome issue(Db &db, const Clock &clock, const MemberRecord &r, const QString &password = QStringLiteral("1234"))
{
    MemberSaveRequest request;
    request.record = r;
    request.password = password;
    request.confirmation = password;
    request.operatorName = kOp;
    return saveMember(db, clock, request);
}

// An empty password keeps the stored one, as editKeepsMoneyAndLeavesAPair checks.
AdminOutcome edit(Db &db, const Clock &clock, const MemberRecord &r, const QString &password = QString())
{
    MemberSaveRequest request;
    request.modify = true;
    request.record = r;
    request.password = password;
    request.confirmation = password;
    request.confirmed = true;
    request.operatorName = kOp;
    return saveMember(db, clock, request);
}

// A take-away payment from the demo card with reference WM0001; writeSale is left unset.
CardPaymentRequest payment(double total, const QString &password = kPassword)
{
    CardPaymentRequest r;
    r.card = kCard;
    r.password = password;
    r.total = total;
    r.reference = QStringLiteral("WM0001");
    r.operatorName = kOp;
    return r;
}

// Stored balance of a card, 500 for the demo card before any payment.
double balance(Db &db, const QString &card = kCard)
{
    return db.scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {card}).toDouble();
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function runs once for every row addDialectRows adds, and currentDialect returns
    // that row's engine.
    void initTestCase_data() { addDialectRows(); }

    void addClassCopiesPlansAndFeeModes();
    void renameCarriesEverything();
    void classRefusalsWriteNothing_data();
    void classRefusalsWriteNothing();
    void deleteClass();

    void cardChecksInOrder_data();
    void cardChecksInOrder();
    void swipeOrTyping_data();
    void swipeOrTyping();

    void issueStartsEmpty();
    void editKeepsMoneyAndLeavesAPair();
    void editNeedsItsAuthorisations();
    void cardRefusalsWriteNothing_data();
    void cardRefusalsWriteNothing();
    void deleteRefusedWithMoney_data();
    void deleteRefusedWithMoney();
    void changeLogFilter_data();
    void changeLogFilter();

    void passwordLock();
    void cardPayment();
    void cardPaymentRace();
};

void TestMembers::addClassCopiesPlansAndFeeModes()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    const AdminOutcome out = saveClass(*t, clock, silverClass());
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, memberclassmsg::Saved);
    const QString silver = QStringLiteral("银卡会员");
    // Both consumer lists are stored with a trailing comma, and MC_Memo starts as 否;
    // cardChecksInOrder shows that True there lets a swipe through at zero balance.
    QCOMPARE(rows(*t, QStringLiteral("SELECT MC_CardConsumer, mc_consumers, MC_ChangeUnit, MC_Memo, MC_Swip FROM "
                                     "MemberClass WHERE MC_MemberClass = :v1"),
                  {silver}),
             QStringList{QStringLiteral("基础消费类,消费类商品,|基础消费类,消费类商品,|10|否|是")});
    // The plan rows of the only other class, and the guests' fee-mode rows, now also for the new one.
    const int plans = count(*t, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE MC_MemberClass = :v1"), {kGold});
    // Only counts are compared, so the copies are known to match in number, not field by field.
    QVERIFY(plans > 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM DisCountStyle WHERE MC_MemberClass = :v1"), {silver}), plans);
    const int modes =
        count(*t, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE MC_Name = '非会员'"));
    QVERIFY(modes > 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ConsumerFeeModeSet WHERE MC_Name = :v1"), {silver}), modes);
    // Only the discount rows on the record are stored: one, with zero-discount 1 and discount 0.9.
    QCOMPARE(rows(*t, QStringLiteral("SELECT ConsumerClass, Card_ZeroDiscount, Card_Discount FROM ConsumerDiscount "
                                     "WHERE Mc_Name = :v1"),
                  {silver}),
             QStringList{QStringLiteral("基础消费类|1|0.9")});
    // The save also marks the row with stemp 8 as done.
    QCOMPARE(count(*t, QStringLiteral("SELECT isover FROM SysSetStemp WHERE stemp = 8")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '添加会员类别 银卡会员'")), 1);
    // The payable classes read back item by item.
    QCOMPARE(memberClass(*t, silver)->cardPayable, silverClass().cardPayable);
}

void TestMembers::renameCarriesEverything()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    const QString diamond = QStringLiteral("钻石会员");
    // An open play record of the demo card under 金卡会员, so the rename also has to reach play
    // records.
    t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_ID, M_Class, P_State) "
                              "VALUES ('P1', '1号台', '2026-12-16 19:00:00', :v1, :v2, 0)"),
               {kCard, kGold});
    // Counts the rows naming a class in the member, plan, fee-mode, discount and play record
    // tables.
    const auto countsOf = [&](const QString &name) {
        QList<int> c;
        for (const char *sql : {"SELECT count(*) FROM Member WHERE MC_MemberClass = :v1",
                                "SELECT count(*) FROM DisCountStyle WHERE MC_MemberClass = :v1",
                                "SELECT count(*) FROM ConsumerFeeModeSet WHERE MC_Name = :v1",
                                "SELECT count(*) FROM ConsumerDiscount WHERE Mc_Name = :v1",
                                "SELECT count(*) FROM PlayRecord WHERE M_Class = :v1"})
            c << count(*t, QString::fromUtf8(sql), {name});
        return c;
    };
    const QList<int> before = countsOf(kGold);
    // Each table holds at least one row of the demo class, so an update that was missed shows as a
    // count left behind.
    QVERIFY(!before.contains(0));

    MemberClassRecord r = *memberClass(*t, kGold);
    r.name = diamond;
    r.mustSwipe = true;
    // Without confirmed, the save stops at the Confirm step with the question; the same record,
    // confirmed, then renames.
    const AdminOutcome asked = [&] {
        MemberClassSaveRequest q;
        q.loadedName = kGold;
        q.record = r;
        q.operatorName = kOp;
        return saveMemberClass(*t, clock, q);
    }();
    QCOMPARE(asked.step, AdminStep::Confirm);
    QCOMPARE(asked.message, QStringLiteral("是否真的要修改金卡会员的信息？"));
    const AdminOutcome out = saveClass(*t, clock, r, kGold);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, memberclassmsg::Modified);
    // Every row moved to the new name, and none kept the old one.
    QCOMPARE(countsOf(diamond), before);
    QCOMPARE(countsOf(kGold), QList<int>({0, 0, 0, 0, 0}));
    // The cards follow the class's swipe rule.
    QCOMPARE(rows(*t, QStringLiteral("SELECT DISTINCT M_Swip FROM Member")), QStringList{QStringLiteral("是")});
    // The log entry names the class as it was loaded, before the rename.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '修改会员类别 金卡会员'")), 1);
}

void TestMembers::classRefusalsWriteNothing_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noPayable");
    QTest::addColumn<QString>("message");
    // A name made only of a space counts as empty.
    QTest::newRow("empty name") << QString() << QStringLiteral(" ") << false << QStringLiteral("会员类别不能为空！");
    QTest::newRow("no payable class") << QString() << QStringLiteral("银卡会员") << true << memberclassmsg::NoPayable;
    QTest::newRow("add an existing class") << QString() << kGold << false << memberclassmsg::Exists;
    // The body adds 银卡会员 first, so this row renames it onto the demo class.
    QTest::newRow("rename onto an existing class") << QStringLiteral("银卡会员") << kGold << false
                                                  << memberclassmsg::Exists;
    // The refusal message names the three characters a name may not hold.
    QTest::newRow("name that would forge a sync record")
        << QString() << QStringLiteral("银卡|会员") << false << QStringLiteral("会员信息中不能含有“,”、“|”或“》”！");
    // The guests' class name counts as taken.
    QTest::newRow("the guests' class name") << QString() << QStringLiteral("非会员") << false << memberclassmsg::Exists;
}

void TestMembers::classRefusalsWriteNothing()
{
    QFETCH(QString, loaded);
    QFETCH(QString, name);
    QFETCH(bool, noPayable);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    // 银卡会员 is saved before the snapshot, so the rename row has a class to load.
    QVERIFY(saveClass(*t, clock, silverClass()).ok());
    const QStringList before = memberSnapshot(*t);
    MemberClassRecord r = silverClass(name);
    if (noPayable)
        r.cardPayable.clear();
    const AdminOutcome out = saveClass(*t, clock, r, loaded);
    QCOMPARE(out.step, AdminStep::Refused);
    QCOMPARE(out.message, message);
    // A refused save leaves every snapshot table as it was.
    QCOMPARE(memberSnapshot(*t), before);
}

void TestMembers::deleteClass()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    // Without confirmation the delete only returns the question.
    QCOMPARE(deleteMemberClass(*t, clock, kGold, kOp, false).message, QStringLiteral("您是否要删除金卡会员的基本信息？"));
    const QStringList before = memberSnapshot(*t);
    // The demo cards use the class, so even the confirmed delete is refused and nothing changes.
    QCOMPARE(deleteMemberClass(*t, clock, kGold, kOp, true).message, memberclassmsg::InUse);
    QCOMPARE(memberSnapshot(*t), before);

    const QString silver = QStringLiteral("银卡会员");
    QVERIFY(saveClass(*t, clock, silverClass()).ok());
    // An unused class is deleted together with its plan, fee-mode and discount rows.
    QVERIFY(deleteMemberClass(*t, clock, silver, kOp, true).ok());
    for (const char *sql : {"SELECT count(*) FROM MemberClass WHERE MC_MemberClass = :v1",
                            "SELECT count(*) FROM DisCountStyle WHERE MC_MemberClass = :v1",
                            "SELECT count(*) FROM ConsumerFeeModeSet WHERE MC_Name = :v1",
                            "SELECT count(*) FROM ConsumerDiscount WHERE Mc_Name = :v1"})
        QCOMPARE(count(*t, QString::fromUtf8(sql), {silver}), 0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '删除会员类别 银卡会员'")), 1);
}

void TestMembers::cardChecksInOrder_data()
{
    QTest::addColumn<QString>("setup"); // statements separated by ";"
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("use");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    // CardUse values as ints, since the data column is int.
    const int open = int(CardUse::OpenTable), swipe = int(CardUse::Swipe), pay = int(CardUse::Payment),
              takeAway = int(CardUse::TakeAway);
    // Each setup is an UPDATE with no WHERE; the test body appends one that matches every row.
    const QString lost = QStringLiteral("UPDATE Member SET M_State = '挂失'");
    const QString frozen = QStringLiteral("UPDATE Member SET M_State = '冻结'");
    const QString expired = QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-15'");
    const QString ic = QStringLiteral("UPDATE Member SET M_IsICCard = -1");
    const QString classGone = QStringLiteral("UPDATE Member SET MC_MemberClass = '旧卡'");
    const QString swipeOnly = QStringLiteral("UPDATE Member SET M_Swip = '是'");
    const QString empty = QStringLiteral("UPDATE Member SET M_YE = 0");
    const QString card = kCard;
    // An unknown card gets a different message when opening a table, paying and taking away.
    QTest::newRow("unknown at the open dialog") << QString() << "999" << open << false << cardmsg::UnknownAtOpen;
    QTest::newRow("unknown at a payment") << QString() << "999" << pay << false << cardmsg::Unknown;
    QTest::newRow("unknown at take-away") << QString() << "999" << takeAway << false << cardmsg::UnknownTakeAway;
    // Rows with two faults at once show which check comes first for each use: for a payment the
    // order is IC card, unknown class, expired, lost; for opening a table, lost comes before
    // expired and expired before unknown class.
    QTest::newRow("payment: IC before unknown class") << ic + ";" + classGone << card << pay << false << cardmsg::IcCard;
    QTest::newRow("payment: unknown class before expired")
        << classGone + ";" + expired << card << pay << false << cardmsg::UnknownClass;
    QTest::newRow("payment: expired before lost") << expired + ";" + lost << card << pay << false << cardmsg::Expired;
    QTest::newRow("open: lost before expired") << expired + ";" + lost << card << open << false << cardmsg::Lost;
    // The frozen state is checked before whether the number was typed by hand.
    QTest::newRow("payment: frozen before typed") << frozen + ";" + swipeOnly << card << pay << true << cardmsg::Frozen;
    QTest::newRow("payment: typed by hand") << swipeOnly << card << pay << true << cardmsg::MustSwipe;
    QTest::newRow("open: expired before unknown class")
        << classGone + ";" + expired << card << open << false << cardmsg::Expired;
    // For a swipe, no balance comes before IC, and unknown class before expired.
    QTest::newRow("swipe: no balance before IC") << empty + ";" + ic << card << swipe << false << cardmsg::NoBalance;
    QTest::newRow("swipe: unknown class before expired")
        << classGone + ";" + expired << card << swipe << false << cardmsg::UnknownClass;
    // MC_Memo 'True' on the class lets a zero balance through.
    QTest::newRow("swipe: zero balance where the class allows it")
        << empty + ";UPDATE MemberClass SET MC_Memo = 'True'" << card << swipe << false << QString();
    // An end date without a time is valid through that whole day: the clock's own day at 20:00
    // passes.
    QTest::newRow("valid through its last day") << QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-16'") << card
                                                << pay << false << QString();
    // An end time of 19:00 on the clock's day has passed by 20:00.
    QTest::newRow("ended an hour ago") << QStringLiteral("UPDATE Member SET M_MaxDate = '2026-12-16 19:00:00'") << card
                                       << pay << false << cardmsg::Expired;
    // A state other than 正常, such as 停用, gets the frozen message at payment.
    QTest::newRow("state other than 正常 takes no payment") << QStringLiteral("UPDATE Member SET M_State = '停用'")
                                                           << card << pay << false << cardmsg::Frozen;
}

void TestMembers::cardChecksInOrder()
{
    QFETCH(QString, setup);
    QFETCH(QString, card);
    QFETCH(int, use);
    QFETCH(bool, typed);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    // Splits on ';' and drops empty parts, so a null setup runs nothing, then adds " WHERE 1 = 1"
    // to each statement; e.g. the zero-balance row runs two UPDATEs, one on Member and one on
    // MemberClass.
    for (const QString &sql : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        t->execute(sql + QStringLiteral(" WHERE 1 = 1"));
    FixedClock clock(evening());
    const CardCheck check = checkCard(*t, clock, card, typed, CardUse(use));
    QCOMPARE(check.message, message);
    // An empty expected message means the card is accepted.
    QCOMPARE(check.ok, message.isEmpty());
}

void TestMembers::swipeOrTyping_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("keyGapMs");
    QTest::addColumn<QString>("message");
    // 30 ms between keys stands for a card reader, 200 ms for a person.
    const int reader = 30, person = 200;
    // 是, True, 1 and -1 make a card swipe-only, so typing is refused; 否 and False allow typing;
    // reader speed passes even on a swipe-only card.
    QTest::newRow("reader, swipe-only card") << QStringLiteral("是") << reader << QString();
    QTest::newRow("typed, 是") << QStringLiteral("是") << person << cardmsg::MustSwipe;
    QTest::newRow("typed, True") << QStringLiteral("True") << person << cardmsg::MustSwipe;
    QTest::newRow("typed, 1") << QStringLiteral("1") << person << cardmsg::MustSwipe;
    QTest::newRow("typed, -1") << QStringLiteral("-1") << person << cardmsg::MustSwipe;
    QTest::newRow("typed, 否") << QStringLiteral("否") << person << QString();
    QTest::newRow("typed, False") << QStringLiteral("False") << person << QString();
}

void TestMembers::swipeOrTyping()
{
    QFETCH(QString, flag);
    QFETCH(int, keyGapMs);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    // The flag is set on every card.
    t->execute(QStringLiteral("UPDATE Member SET M_Swip = :v1"), {flag});
    FixedClock clock(evening());
    // Eight digits and Enter, each key `keyGapMs` after the one before.
    CardEntryTimer timer;
    QDateTime at = evening();
    // Eight presses at 0, one gap, two gaps … seven gaps, then finished one gap later; at 200 ms
    // the presses run to 1400 ms and the end comes at 1600 ms.
    for (int i = 0; i < kCard.size(); ++i, at = at.addMSecs(keyGapMs))
        timer.keyPressed(at);
    timer.finished(at);
    // The swipe check and the general card check must give the same answer for the same timing.
    const SwipeCheck swipe = checkSwipe(*t, clock, QStringLiteral("none"), kCard, timer.typedByHand());
    QCOMPARE(swipe.message, message);
    QCOMPARE(checkCard(*t, clock, kCard, timer.typedByHand(), CardUse::Payment).message, message);
}

void TestMembers::issueStartsEmpty()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    MemberRecord r = newCard();
    // Balance and points on the record are ignored when the card is issued.
    r.balance = 1000; // not the dialog's to give
    r.points = 50;
    const AdminOutcome out = issue(*t, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, membermsg::Saved);
    const auto stored = memberRecord(*t, r.card);
    QVERIFY(stored);
    QCOMPARE(stored->balance, 0.0);
    QCOMPARE(stored->points, 0.0);
    QCOMPARE(stored->state, QStringLiteral("正常"));
    // The recorder is the request's operator, and the memo defaults to 无.
    QCOMPARE(stored->recorder, kOp);
    QCOMPARE(stored->memo, QStringLiteral("无"));
    // One change-log row: type 新发卡, amount 0, with the card number as both ML_DoID and CardId.
    QCOMPARE(rows(*t, QStringLiteral("SELECT ML_Type, ML_ChangeJE, ML_DoID, CardId FROM Memberchange_Log WHERE CardId = "
                                     "'90000001'")),
             QStringList{QStringLiteral("新发卡|0|90000001|90000001")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '添加会员 90000001'")), 1);
    // The password given at issue is stored and accepted.
    QVERIFY(checkCardPassword(*t, clock, r.card, QStringLiteral("1234")).ok);
}

void TestMembers::editKeepsMoneyAndLeavesAPair()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    // Read before the other desk's payment below, which takes 500 down to 420, so r still carries
    // the old money fields.
    MemberRecord r = *memberRecord(*t, kCard);
    // Another desk settles a bill with the card while the editor is open.
    t->execute(QStringLiteral("UPDATE Member SET M_YE = M_YE - 80, M_XFZE = M_XFZE + 80, M_JF = M_JF + 80, "
                              "M_TotalBasefee = 80, M_TotalTimes = 3 WHERE M_id = :v1"),
               {kCard});
    r.name = QStringLiteral("张明明");
    r.telephone = QStringLiteral("13811111111");
    // One minute on, so the edit's stamps read 20:01 and can be told apart from the time of the
    // read.
    clock.set(evening().addSecs(60));
    const AdminOutcome out = edit(*t, clock, r);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(out.message, membermsg::Modified);
    // Name and telephone come from the edit, the money fields from the database (420, not the
    // stale 500), and the record date is the edit's time.
    QCOMPARE(rows(*t, QStringLiteral("SELECT M_Name, M_tel, M_YE, M_XFZE, M_JF, M_TotalBasefee, M_TotalTimes, "
                                     "M_RecordDate FROM Member WHERE M_id = :v1"),
                  {kCard}),
             QStringList{QStringLiteral("张明明|13811111111|420|80|80|80|3|2026-12-16 20:01:00")});
    // The stored password stays when none was typed.
    QVERIFY(checkCardPassword(*t, clock, kCard, kPassword).ok);
    // One before/after pair, both stamped with the edit time.
    QCOMPARE(rows(*t, QStringLiteral("SELECT M_Name, M_YE, M_RecordDate FROM ModifyBefore")),
             QStringList{QStringLiteral("张明|420|2026-12-16 20:01:00")});
    // Before holds the old name and after the new one, both with the current 420.
    QCOMPARE(rows(*t, QStringLiteral("SELECT M_Name, M_YE, M_RecordDate FROM ModifyAfter")),
             QStringList{QStringLiteral("张明明|420|2026-12-16 20:01:00")});
    // The change-log row records 420 as the balance before and 0 as the amount.
    QCOMPARE(rows(*t, QStringLiteral("SELECT ML_Type, ML_BeforeYe, ML_ChangeJE FROM Memberchange_Log WHERE "
                                     "ML_Type LIKE '修改%'")),
             QStringList{QStringLiteral("修改卡信息|420|0")});

    // The state alone: its own log type.
    QVERIFY(setCardState(*t, clock, kCard, QStringLiteral("冻结"), kOp).ok());
    // The state change writes log type 修改卡状态为_冻结 and one after row with the new state.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = '修改卡状态为_冻结'")), 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM ModifyAfter WHERE M_State = '冻结'")), 1);
    // A frozen card is refused both for payment and for opening a table; set back to 正常, it pays
    // again.
    QCOMPARE(checkCard(*t, clock, kCard, false, CardUse::Payment).message, cardmsg::Frozen);
    QCOMPARE(checkCard(*t, clock, kCard, false, CardUse::OpenTable).message, cardmsg::Frozen);
    QVERIFY(setCardState(*t, clock, kCard, QStringLiteral("正常"), kOp).ok());
    QVERIFY(checkCard(*t, clock, kCard, false, CardUse::Payment).ok);
}

void TestMembers::editNeedsItsAuthorisations()
{
    TestDb t(currentDialect(), Content::DemoHall);
    MemberSaveRequest request;
    request.modify = true;
    request.record = *memberRecord(*t, kCard);
    request.record.name = QStringLiteral("改名");
    // A name change alone needs no authorisation.
    QCOMPARE(editAuthorisations(*t, request), QList<AuthKind>());
    request.password = QStringLiteral("9999");
    request.record.memberClass = QStringLiteral("银卡会员");
    request.record.state = QStringLiteral("挂失");
    request.record.validTo = request.record.validTo.addDays(1);
    // Password, class, state and end date changed together need one authorisation each, in this
    // order.
    QCOMPARE(editAuthorisations(*t, request), QList<AuthKind>({AuthKind::CardPassword, AuthKind::CardClass,
                                                               AuthKind::CardState, AuthKind::CardValidity}));
}

void TestMembers::cardRefusalsWriteNothing_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("field"); // name=value changed on the record
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // The demo card number is taken; the passwords are "1" and "1", so the password checks would
    // pass.
    QTest::newRow("card number taken") << false << kCard << QString() << "1" << "1" << QString() << membermsg::Exists;
    // For a new card an empty password is refused, and so is a confirmation that differs.
    QTest::newRow("no password") << false << "9001" << QString() << "" << "" << QString() << membermsg::NoPassword;
    QTest::newRow("passwords differ") << false << "9001" << QString() << "1" << "2" << QString()
                                      << membermsg::PasswordsDiffer;
    QTest::newRow("no telephone") << false << "9001" << "telephone=" << "1" << "1" << QString()
                                  << QStringLiteral("电话不能为空！");
    // A ',' in the memo is refused with the same message as the '》' in the name below.
    QTest::newRow("memo forging a sync record") << false << "9001" << "memo=a,b" << "1" << "1" << QString()
                                                << QStringLiteral("会员信息中不能含有“,”、“|”或“》”！");
    QTest::newRow("name with the record end") << true << kCard << "name=张》" << "" << "" << QString()
                                              << QStringLiteral("会员信息中不能含有“,”、“|”或“》”！");
    // A class not in the data gets the card-check message.
    QTest::newRow("unknown class") << false << "9001" << "class=旧卡" << "1" << "1" << QString() << cardmsg::UnknownClass;
    // The setup marks every card as an IC card, and editing one is refused.
    QTest::newRow("IC card") << true << kCard << QString() << "" << "" << "UPDATE Member SET M_IsICCard = -1"
                             << membermsg::IcCard;
    // 16 characters, one over the limit of 15 the message names.
    QTest::newRow("card number too long") << false << "1234567890123456" << QString() << "1" << "1" << QString()
                                          << QStringLiteral("会员卡号不能超过15个字符！");
}

void TestMembers::cardRefusalsWriteNothing()
{
    QFETCH(bool, modify);
    QFETCH(QString, card);
    QFETCH(QString, field);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    TestDb t(currentDialect(), Content::DemoHall);
    if (!setup.isEmpty())
        t->execute(setup);
    FixedClock clock(evening());
    // An edit loads the stored card; a new card starts from newCard with the row's number.
    MemberRecord r = modify ? *memberRecord(*t, card) : newCard(card);
    // Splits at the first '=': "memo=a,b" gives memo and "a,b", "telephone=" gives an empty value,
    // and an empty field changes nothing.
    const QString name = field.section(QLatin1Char('='), 0, 0), value = field.section(QLatin1Char('='), 1);
    if (name == QLatin1String("telephone"))
        r.telephone = value;
    else if (name == QLatin1String("memo"))
        r.memo = value;
    else if (name == QLatin1String("name"))
        r.name = value;
    else if (name == QLatin1String("class"))
        r.memberClass = value;
    // Taken after setup, so the IC update is part of the baseline.
    const QStringList before = memberSnapshot(*t);
    MemberSaveRequest request;
    request.modify = modify;
    request.record = r;
    request.password = password;
    request.confirmation = confirmation;
    request.confirmed = true;
    request.operatorName = kOp;
    const AdminOutcome out = saveMember(*t, clock, request);
    QCOMPARE(out.step, AdminStep::Refused);
    QCOMPARE(out.message, message);
    QCOMPARE(memberSnapshot(*t), before);
}

void TestMembers::deleteRefusedWithMoney_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("deleted");
    // A single cent of balance, or a single point, is enough to refuse the delete.
    QTest::newRow("balance") << 0.01 << 0.0 << false;
    QTest::newRow("points") << 0.0 << 1.0 << false;
    QTest::newRow("empty card") << 0.0 << 0.0 << true;
}

void TestMembers::deleteRefusedWithMoney()
{
    QFETCH(double, balance);
    QFETCH(double, points);
    QFETCH(bool, deleted);
    TestDb t(currentDialect(), Content::DemoHall);
    // Sets the card's money to exactly the row's values.
    t->execute(QStringLiteral("UPDATE Member SET M_YE = :v1, M_JF = :v2 WHERE M_id = :v3"), {balance, points, kCard});
    FixedClock clock(evening());
    // An unconfirmed delete only returns the question.
    QCOMPARE(deleteMember(*t, clock, kCard, kOp, false).message, QStringLiteral("您是否要删除80000001的基本信息？"));
    const AdminOutcome out = deleteMember(*t, clock, kCard, kOp, true);
    QCOMPARE(out.ok(), deleted);
    // The card row is gone, and a log entry starting with its number and holder's name exists,
    // only when the delete went through.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Member WHERE M_id = :v1"), {kCard}), deleted ? 0 : 1);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type LIKE '删除会员,卡号:80000001 姓名：张明%'")),
             deleted ? 1 : 0);
    if (!deleted)
        QCOMPARE(out.message, membermsg::HoldsMoney);
}

void TestMembers::changeLogFilter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("types");
    // The demo's two issues plus the edit and the state change the body makes; kAllChangeTypes
    // takes them all.
    QTest::newRow("all") << kAllChangeTypes
                         << QStringList{QStringLiteral("新发卡"), QStringLiteral("新发卡"), QStringLiteral("修改卡信息"),
                                        QStringLiteral("修改卡状态为_挂失")};
    // The type 发卡 returns the two 新发卡 rows.
    QTest::newRow("issue") << QStringLiteral("发卡") << QStringList{QStringLiteral("新发卡"), QStringLiteral("新发卡")};
    QTest::newRow("state matches its prefix") << QStringLiteral("修改卡状态")
                                              << QStringList{QStringLiteral("修改卡状态为_挂失")};
}

void TestMembers::changeLogFilter()
{
    QFETCH(QString, type);
    QFETCH(QStringList, types);
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    MemberRecord r = *memberRecord(*t, kCard);
    r.name = QStringLiteral("张三");
    // The edit adds a 修改卡信息 row, and the state change adds a 修改卡状态为_挂失 row.
    QVERIFY(edit(*t, clock, r).ok());
    QVERIFY(setCardState(*t, clock, kCard, QStringLiteral("挂失"), kOp).ok());
    QStringList got;
    // The first value of each row is its type.
    for (const ListRow &row : memberChangeLog(*t, QDate(2000, 1, 1), evening().date(), type))
        got << row.values.value(0).toString();
    // Both lists are sorted, since row order is not under test.
    got.sort();
    types.sort();
    QCOMPARE(got, types);
    // Tomorrow's window holds none of them.
    QVERIFY(memberChangeLog(*t, evening().date().addDays(1), evening().date().addDays(1), type).isEmpty());
}

void TestMembers::passwordLock()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    const QString wrong = QStringLiteral("0000");
    // A right password clears the wrong ones before it: the lock counts them in a row.
    for (int i = 0; i < kCardPasswordAttempts - 1; ++i)
        QCOMPARE(checkCardPassword(*t, clock, kCard, wrong).message, cardmsg::WrongPassword);
    // A right password after kCardPasswordAttempts − 1 wrong ones succeeds and resets the count to
    // 0.
    QVERIFY(checkCardPassword(*t, clock, kCard, kPassword).ok);
    QCOMPARE(cardPasswordFailures(*t, kCard), 0);
    // Another kCardPasswordAttempts − 1 wrong ones leave the card one short of the lock.
    for (int i = 0; i < kCardPasswordAttempts - 1; ++i)
        QCOMPARE(checkCardPassword(*t, clock, kCard, wrong).message, cardmsg::WrongPassword);
    // Unlocking fails while the card is not yet locked.
    QCOMPARE(unlockCardPassword(*t, clock, kCard, kOp, QStringLiteral("店长")).ok, false); // not locked yet
    // The next wrong password reaches kCardPasswordAttempts and locks the card.
    const CardPasswordCheck fifth = checkCardPassword(*t, clock, kCard, wrong);
    QVERIFY(fifth.locked);
    QCOMPARE(fifth.message, cardmsg::Locked);
    // Locked: even the right password is refused, and so is a payment with it.
    QCOMPARE(checkCardPassword(*t, clock, kCard, kPassword).message, cardmsg::Locked);
    const CardPaymentOutcome paid = payByCard(*t, clock, payment(10));
    QVERIFY(!paid.ok);
    QCOMPARE(paid.message, cardmsg::Locked);
    // The refused payment left the balance at 500.
    QCOMPARE(balance(*t), 500.0);
    // Until a supervisor unlocks it.
    QVERIFY(unlockCardPassword(*t, clock, kCard, kOp, QStringLiteral("店长")).ok);
    // The unlock log entry names the card and the authoriser.
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = '解锁会员卡密码 80000001 授权人：店长'")),
             1);
    QVERIFY(checkCardPassword(*t, clock, kCard, kPassword).ok);
    // Another card's count is its own.
    QCOMPARE(cardPasswordFailures(*t, QStringLiteral("80000002")), 0);
}

void TestMembers::cardPayment()
{
    TestDb t(currentDialect(), Content::DemoHall);
    FixedClock clock(evening());
    // The sale is written in the payment's transaction; its refusal takes the debit back.
    CardPaymentRequest refused = payment(30);
    // writeSale runs inside the payment's transaction; returning text refuses the payment and
    // rolls back both the debit and the sale row.
    refused.writeSale = [](Db &db) {
        db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_Fee, OS_MID) VALUES "
                                  "('WM0001', '可乐', 1, 30, '80000001')"));
        return QStringLiteral("吧台库存不足！");
    };
    CardPaymentOutcome out = payByCard(*t, clock, refused);
    QCOMPARE(out.message, QStringLiteral("吧台库存不足！"));
    // The balance is still 500 and no sale row is left.
    QCOMPARE(balance(*t), 500.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord")), 0);

    CardPaymentRequest request = payment(30.5);
    request.writeSale = [](Db &db) {
        db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_Fee, OS_MID) VALUES "
                                  "('WM0001', '可乐', 1, 30.5, '80000001')"));
        // An empty string from writeSale lets the payment commit.
        return QString();
    };
    out = payByCard(*t, clock, request);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.balanceBefore, 500.0);
    // 500 − 30.5 = 469.5, and the spending total grows by 30.5.
    QCOMPARE(out.balanceAfter, 469.5);
    QCOMPARE(rows(*t, QStringLiteral("SELECT M_YE, M_XFZE FROM Member WHERE M_id = :v1"), {kCard}),
             QStringList{QStringLiteral("469.5|30.5")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM OutSaleRecord")), 1);
    // The change log records 500 before, −30.5 as the amount and the reference as ML_DoID.
    QCOMPARE(rows(*t, QStringLiteral("SELECT ML_Type, ML_BeforeYe, ML_ChangeJE, ML_DoID FROM Memberchange_Log WHERE "
                                     "ML_Type = '外卖消费'")),
             QStringList{QStringLiteral("外卖消费|500|-30.5|WM0001")});
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM SysLog WHERE log_type = "
                                      "'会员:80000001外卖消费 30.5 元！消费前余额：500 元，消费后余额：469.5 元'")),
             1);

    // The debit is guarded by the balance as it is when it is written, not as the checks read it.
    CardPaymentRequest overtaken = payment(100);
    // Lowers the balance to 50 inside the transaction, before the debit; 100 is then more than the
    // balance, so the payment is refused, and the rollback also undoes this update, leaving 469.5.
    overtaken.writeSale = [](Db &db) {
        db.execute(QStringLiteral("UPDATE Member SET M_YE = 50 WHERE M_id = '80000001'"));
        return QString();
    };
    QCOMPARE(payByCard(*t, clock, overtaken).message, cardpaymsg::ShortBalance);
    QCOMPARE(balance(*t), 469.5);

    // Refusals before anything is written.
    QCOMPARE(payByCard(*t, clock, payment(469.51)).message, cardpaymsg::ShortBalance);
    // Like 469.51 just before, one cent over the balance of 469.5, a wrong password, an unknown
    // card and a lost card are each refused with their own message, and none of them changes the
    // balance.
    QCOMPARE(payByCard(*t, clock, payment(10, QStringLiteral("1"))).message, cardmsg::WrongPassword);
    CardPaymentRequest unknown = payment(10);
    unknown.card = QStringLiteral("404");
    QCOMPARE(payByCard(*t, clock, unknown).message, cardmsg::UnknownTakeAway);
    QVERIFY(setCardState(*t, clock, kCard, QStringLiteral("挂失"), kOp).ok());
    QCOMPARE(payByCard(*t, clock, payment(10)).message, cardmsg::Lost);
    QCOMPARE(balance(*t), 469.5);
}

void TestMembers::cardPaymentRace()
{
    TestDb t(currentDialect(), Content::DemoHall);
    // 100, so only one of two payments of 80 fits.
    t->execute(QStringLiteral("UPDATE Member SET M_YE = 100 WHERE M_id = :v1"), {kCard});
    FixedClock clock(evening());
    // Two desks pay 80 each from a card of 100 at the same moment: one of them is refused.
    std::atomic<int> ready{0};
    CardPaymentOutcome outcomes[2];
    // Each desk opens its own connection, counts itself ready and spins until both are, so both
    // payments start together.
    auto desk = [&](int i) {
        auto db = t.openAnother();
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        // Each thread writes only its own slot; the results are read after the joins.
        outcomes[i] = payByCard(*db, clock, payment(80));
    };
    std::thread a(desk, 0), b(desk, 1);
    a.join();
    b.join();
    // Exactly one payment succeeds, and the other gets ShortBalance.
    QCOMPARE(int(outcomes[0].ok) + int(outcomes[1].ok), 1);
    const CardPaymentOutcome &lost = outcomes[0].ok ? outcomes[1] : outcomes[0];
    QCOMPARE(lost.message, cardpaymsg::ShortBalance);
    // 100 − 80 = 20 left, with one change-log row.
    QCOMPARE(balance(*t), 20.0);
    QCOMPARE(count(*t, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE ML_Type = '外卖消费'")), 1);
}

QTEST_GUILESS_MAIN(TestMembers)
#include "test_members.moc"
