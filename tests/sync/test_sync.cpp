// Synchronisation cycles of two halls against the central service on loopback, on both
// engines (the halls and the service's store on the same engine), and the worker thread.
// The demo hall has the cards 80000001 (500 yuan) and 80000002 (200 yuan) of class 金卡会员.
#include "common/clock.h"
#include "common/logs.h"
#include "members/membercards.h"
#include "sync/cardrecord.h"
#include "sync/synccycle.h"
#include "sync/syncservice.h"
#include "sync/syncworker.h"
#include "syncserver.h"
#include "syncstore.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::sync;
using namespace lanvira::test;

namespace {

const QString kOp = QStringLiteral("Admin");
const QString kA = QStringLiteral("分店A");
const QString kB = QStringLiteral("分店B");
const QString kCard1 = QStringLiteral("80000001");
const QString kCard2 = QStringLiteral("80000002");

// Reads the first value of the query's first row as an integer, as the count(*) queries below
// need.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Collects column 0 of every row as text, in the query's order; no rows give an empty list.
QStringList column(Db &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    Query q = db.exec(sql, params);
    while (q.next())
        out << q.text(0);
    return out;
}

// A money movement as the recharge and checkout write it: the new balance and a change-log row.
void changeBalance(Db &db, const Clock &clock, const QString &card, double balance, const QString &type = QStringLiteral("储值"))
{
    // The balance update alone adds no change-log row; the row written next is what unsent()
    // counts and what a cycle sends.
    db.execute(QStringLiteral("UPDATE Member SET M_YE = :v1 WHERE M_id = :v2"), {balance, card});
    MemberChange change;
    change.type = type;
    change.card = card;
    change.operatorName = kOp;
    writeMemberChangeLog(db, clock, change);
}

int unsent(Db &db)
{
    // Rows with vdo = 0 are the ones a cycle has not yet marked; rows whose CardId is '0' are left
    // out of the count.
    return count(db, QStringLiteral("SELECT count(*) FROM Memberchange_Log WHERE vdo = 0 AND CardId <> '0'"));
}

QStringList journalRows(Db &db, const QString &type)
{
    // Each journal row becomes card/reason/branch, sorted by card and reason so comparisons do not
    // depend on write order.
    return column(db, QStringLiteral("SELECT M_id || '/' || SynReason || '/' || Bh_WS FROM SynMemberRecord "
                                     "WHERE SynType = :v1 ORDER BY M_id, SynReason"),
                  {type});
}

// A service that answers from a script.
class ScriptedService final : public SyncService {
public:
    // Defaults to kNoChange, so a cycle against this service receives no records unless a test
    // sets a reply.
    QString reply = kNoChange;
    std::function<void()> duringSend;
    bool failSend = false;
    // The default -1 never matches, so no call fails.
    int failChangeStateAt = -1; // the call that fails (0 = the first)
    QStringList sent;
    int changeStates = 0;

    // failSend throws before the record is kept, so sent stays empty; duringSend runs after the
    // record is kept and before the reply returns, which lets a test write while the cycle waits
    // on the send.
    QString sendChangedCard(const QString &changedCard, const QString &) override
    {
        if (failSend)
            throw SyncFailure(QStringLiteral("down"));
        sent << changedCard;
        if (duringSend)
            duringSend();
        return reply;
    }
    QString changeState(const QString &) override
    {
        // The counter is compared before it is raised, so it also counts the failing call.
        if (changeStates++ == failChangeStateAt)
            throw SyncFailure(QStringLiteral("state failed"));
        return QStringLiteral("OK");
    }
};

// A received record of card `card` from 分店B, with fields changed by position.
QString receivedPiece(const QString &card, const QHash<int, QString> &changes = {})
{
    // The fixed values contain no commas, so splitting the rendered text on commas yields the
    // fields as receivedRecordText places them; tests then overwrite fields by index, such as 1
    // for the balance.
    CardRecord c;
    c.card = card;
    c.balance = 321;
    c.baseFee = 1;
    c.goodsFee = 2;
    c.rentFee = 3;
    c.servicesFee = 4;
    c.visits = 5;
    c.memberClass = QStringLiteral("金卡会员");
    c.name = QStringLiteral("远方");
    c.password = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    c.validTo = QStringLiteral("2099-12-31");
    c.registered = QStringLiteral("2026-12-01 10:00:00");
    QStringList f = receivedRecordText({c, kB}).split(QLatin1Char(','));
    for (auto it = changes.begin(); it != changes.end(); ++it)
        f[it.key()] = it.value();
    return f.join(QLatin1Char(','));
}

// A demo hall whose own cards have been sent before: only what a test changes is unsent.
class HallDb : public TestDb {
public:
    explicit HallDb(Dialect d) : TestDb(d, Content::DemoHall)
    {
        // unsent() therefore starts at 0 for every HallDb.
        db().execute(QStringLiteral("UPDATE Memberchange_Log SET vdo = 1"));
    }
};

} // namespace

class TestSync : public QObject {
    Q_OBJECT

    // The chain: the service's store and server, two halls with their secrets.
    struct Chain {
        // Members are built in declaration order, not list order: storeDb precedes store, whose
        // config it supplies, and store precedes server. Port 0 lets the system pick a free port,
        // which address() reads back.
        explicit Chain(Dialect d)
            : storeDb(d, Content::Empty), hallA(d), hallB(d),
              store(storeDb.config()), server(store, syncd::ServerTls())
        {
            // Each branch gets its own secret, which its hall's service later presents.
            secretA = store.addBranch(kA);
            secretB = store.addBranch(kB);
            QString error;
            // A server that cannot start ends the whole run instead of failing one test.
            if (!server.start(QHostAddress::LocalHost, 0, &error))
                qFatal("%s", qPrintable(error));
        }
        QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
        std::unique_ptr<SoapSyncService> service(const QString &branch, const QString &secret, int timeoutMs = 10000) const
        {
            // A new service per call, with a 10-second default timeout and no certificate given.
            return std::make_unique<SoapSyncService>(syncEndpoint(address()), SyncCredentials{branch, secret, {}, timeoutMs});
        }
        CycleOutcome cycle(Db &hall, const QString &branch, const QString &secret)
        {
            return runSyncCycle(hall, clock, *service(branch, secret), {branch, kOp});
        }
        CycleOutcome cycleA() { return cycle(*hallA, kA, secretA); }
        CycleOutcome cycleB() { return cycle(*hallB, kB, secretB); }

        TestDb storeDb;
        HallDb hallA;
        HallDb hallB;
        syncd::SyncStore store;
        syncd::SyncServer server;
        QString secretA;
        QString secretB;
        // One fixed clock for every cycle and change made through the chain.
        FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(20, 0))};
    };

private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }

    void cardChangedTwiceTravelsOnceAndNewCardArrives()
    {
        Chain chain(currentDialect());
        // Hall A issues card 9001 and then charges it, and changes 80000001 once.
        MemberSaveRequest issue;
        issue.record.card = QStringLiteral("9001");
        issue.record.name = QStringLiteral("新客");
        issue.record.memberClass = QStringLiteral("金卡会员");
        issue.record.telephone = QStringLiteral("138");
        issue.record.validTo = QDate(2030, 1, 1);
        issue.password = issue.confirmation = QStringLiteral("1234");
        issue.operatorName = kOp;
        // Saving the new card writes its own change-log row, reported as 新发卡 in A's sent journal
        // below.
        QVERIFY(saveMember(*chain.hallA, chain.clock, issue).ok());
        // Written by plain SQL with no change-log row; 10 + 20.5 + 3 + 4 = 37.5 is the total B
        // must end up with in M_XFZE.
        chain.hallA->execute(QStringLiteral("UPDATE Member SET M_TotalBasefee = 10, M_TotalGoodsfee = 20.5, "
                                            "M_TotalRentfee = 3, M_totalServicesfee = 4 WHERE M_id = '9001'"));
        changeBalance(*chain.hallA, chain.clock, QStringLiteral("9001"), 88);
        changeBalance(*chain.hallA, chain.clock, kCard1, 650);

        // A has three unsent rows: the issue and the charge of 9001 and the charge of 80000001.
        // 9001 is sent once, yet all three rows are journalled and marked.
        const CycleOutcome a = chain.cycleA();
        QVERIFY(a.faults.isEmpty());
        QCOMPARE(a.sentCards, (QStringList{QStringLiteral("9001"), kCard1}));
        QCOMPARE(a.journalledSent, 3);
        QCOMPARE(a.marked, 3);
        // B has sent nothing yet, so the service has nothing for A.
        QVERIFY(a.noChange);
        QVERIFY(a.ended);
        QCOMPARE(unsent(*chain.hallA), 0);
        QCOMPARE(journalRows(*chain.hallA, journal::Sent),
                 (QStringList{"80000001/储值/分店A", "9001/储值/分店A", "9001/新发卡/分店A"}));
        QCOMPARE(journalRows(*chain.hallA, journal::CycleEnd), QStringList{"无/111/无"});

        const int logRowsB = count(*chain.hallB, QStringLiteral("SELECT count(*) FROM Memberchange_Log"));
        const CycleOutcome b = chain.cycleB();
        QVERIFY(b.faults.isEmpty());
        QVERIFY(b.sentCards.isEmpty());
        // 9001 is new to B and is inserted; 80000001 already exists there and is updated.
        QCOMPARE(b.inserted, 1);
        QCOMPARE(b.updated, 1);
        QCOMPARE(b.changeStateCalls, 3); // two records and the empty piece after the last "|"
        QCOMPARE(journalRows(*chain.hallB, journal::Received),
                 (QStringList{"80000001/同步导入/分店A", "9001/新发会员卡/分店A"}));
        Query q = chain.hallB->exec(QStringLiteral("SELECT M_YE, M_XFZE, M_State, MC_MemberClass, M_Name, M_Password "
                                                   "FROM Member WHERE M_id = '9001'"));
        QVERIFY(q.next());
        QCOMPARE(q.number(0), 88.0);
        QCOMPARE(q.number(1), 37.5); // the four class totals
        QCOMPARE(q.text(2), QStringLiteral("正常"));
        QCOMPARE(q.text(3), QStringLiteral("金卡会员"));
        QCOMPARE(q.text(4), QStringLiteral("新客"));
        // B stores the password exactly as A holds it.
        QCOMPARE(q.text(5), chain.hallA->scalar(QStringLiteral("SELECT M_Password FROM Member WHERE M_id = '9001'")).toString());
        // A's 650 replaces the demo balance of 500.
        QCOMPARE(chain.hallB->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard1}).toDouble(), 650.0);
        // Applying a received card writes no change-log row: it is not sent back.
        QCOMPARE(count(*chain.hallB, QStringLiteral("SELECT count(*) FROM Memberchange_Log")), logRowsB);

        // Taken once: the next cycles of both halls find nothing new.
        QVERIFY(chain.cycleB().noChange);
        QVERIFY(chain.cycleA().noChange);
    }

    void lostAndFrozenCardsStaySo()
    {
        Chain chain(currentDialect());
        // B loses 80000002 and sends it before A's next send.
        QVERIFY(setCardState(*chain.hallB, chain.clock, kCard2, QStringLiteral("挂失"), kOp).ok());
        QCOMPARE(chain.cycleB().sentCards, QStringList{kCard2});
        // B freezes 80000001 (not yet sent); A charges both cards and sends them.
        QVERIFY(setCardState(*chain.hallB, chain.clock, kCard1, QStringLiteral("冻结"), kOp).ok());
        // Marking B's rows as sent keeps the freeze local: the service never hears of it, so only
        // B's own state can keep the card frozen.
        chain.hallB->execute(QStringLiteral("UPDATE Memberchange_Log SET vdo = 1"));
        changeBalance(*chain.hallA, chain.clock, kCard1, 510);
        changeBalance(*chain.hallA, chain.clock, kCard2, 210);
        const CycleOutcome a = chain.cycleA();
        QVERIFY(a.faults.isEmpty());
        // A had not heard of the loss yet: its send does not undo it, and A learns of it.
        const QString stateA2 = chain.hallA->scalar(QStringLiteral("SELECT M_State FROM Member WHERE M_id = :v1"), {kCard2}).toString();
        QCOMPARE(stateA2, QStringLiteral("挂失"));

        const CycleOutcome b = chain.cycleB();
        QVERIFY(b.faults.isEmpty());
        // B takes both of A's charges; each card already existed there.
        QCOMPARE(b.updated, 2);
        Query q = chain.hallB->exec(QStringLiteral("SELECT M_id, M_State, M_YE FROM Member ORDER BY M_id"));
        QVERIFY(q.next());
        // The frozen state survives A's record while A's balance of 510 is applied.
        QCOMPARE(q.text(1), QStringLiteral("冻结"));
        QCOMPARE(q.number(2), 510.0);
        QVERIFY(q.next());
        // The loss also holds at B after A's record for 80000002, with balance 210.
        QCOMPARE(q.text(1), QStringLiteral("挂失"));
        QCOMPARE(q.number(2), 210.0);
    }

    void separatorsKeepACardHere()
    {
        Chain chain(currentDialect());
        // A memo written before such texts were refused at entry.
        chain.hallA->execute(QStringLiteral("UPDATE Member SET M_Memo = 'a,b' WHERE M_id = :v1"), {kCard2});
        // Both cards get an unsent row; the comma in 80000002's memo makes its record skipped.
        changeBalance(*chain.hallA, chain.clock, kCard2, 1);
        changeBalance(*chain.hallA, chain.clock, kCard1, 2);
        bool faulted = false;
        // The callback records that a fault was reported during the cycle.
        const CycleOutcome a = runSyncCycle(*chain.hallA, chain.clock, *chain.service(kA, chain.secretA), {kA, kOp},
                                            [&](const QString &) { faulted = true; });
        QVERIFY(faulted);
        QCOMPARE(a.skippedCards, QStringList{kCard2});
        QCOMPARE(a.sentCards, QStringList{kCard1});
        QCOMPARE(a.journalledSent, 1);
        // The skipped card's row is marked too, so it is not retried on later cycles.
        QCOMPARE(unsent(*chain.hallA), 0);
        QVERIFY(a.ended);
        // The skip leaves one 异常b journal row naming the card.
        const QStringList faults = column(*chain.hallA, QStringLiteral("SELECT SynReason FROM SynMemberRecord WHERE SynType = '异常b'"));
        QCOMPARE(faults.size(), 1);
        QVERIFY(faults.first().contains(kCard2));
        const CycleOutcome b = chain.cycleB();
        QCOMPARE(b.updated, 1);
        // B updates only 80000001; 80000002 keeps its demo balance of 200 instead of A's 1.
        QCOMPARE(chain.hallB->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard2}).toDouble(), 200.0);
    }

    void serviceDownThenBack()
    {
        Chain chain(currentDialect());
        changeBalance(*chain.hallA, chain.clock, kCard1, 700);
        // Port and address are kept so the server can restart where the same service object will
        // look.
        const quint16 port = chain.server.serverPort();
        const QString address = chain.address();
        chain.server.close();
        int faults = 0;
        SoapSyncService service(syncEndpoint(address), {kA, chain.secretA, {}, 5000});
        // With the server closed, the send fails: one fault, nothing marked, no end row, and one
        // 异常1 journal row with 无 for card and branch.
        const CycleOutcome down = runSyncCycle(*chain.hallA, chain.clock, service, {kA, kOp}, [&](const QString &) { ++faults; });
        QVERIFY(down.sendFailed);
        QCOMPARE(faults, 1);
        QCOMPARE(down.marked, 0);
        QVERIFY(!down.ended);
        QCOMPARE(unsent(*chain.hallA), 1);
        QCOMPARE(column(*chain.hallA, QStringLiteral("SELECT M_id || '/' || Bh_WS FROM SynMemberRecord WHERE SynType = '异常1'")),
                 QStringList{"无/无"});
        QCOMPARE(journalRows(*chain.hallA, journal::Sent), QStringList());
        QCOMPARE(journalRows(*chain.hallA, journal::CycleEnd), QStringList());

        QString error;
        QVERIFY(chain.server.start(QHostAddress::LocalHost, port, &error));
        // The same service object works once the server is back, and the kept row goes out.
        const CycleOutcome back = runSyncCycle(*chain.hallA, chain.clock, service, {kA, kOp});
        QVERIFY(!back.sendFailed);
        QCOMPARE(back.sentCards, QStringList{kCard1});
        QCOMPARE(unsent(*chain.hallA), 0);
        chain.cycleB();
        // B receives A's 700 that waited through the outage.
        QCOMPARE(chain.hallB->scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = :v1"), {kCard1}).toDouble(), 700.0);
    }

    void strangersAreRefused()
    {
        Chain chain(currentDialect());
        changeBalance(*chain.hallA, chain.clock, kCard1, 700);
        // A's branch with B's secret: the send is refused with a message containing 拒绝 and A's row
        // stays unsent.
        const CycleOutcome wrong = chain.cycle(*chain.hallA, kA, chain.secretB);
        QVERIFY(wrong.sendFailed);
        QVERIFY2(wrong.faults.first().message.contains(QStringLiteral("拒绝")), qPrintable(wrong.faults.first().message));
        QCOMPARE(unsent(*chain.hallA), 1);
        // A branch may only speak for itself.
        auto asA = chain.service(kA, chain.secretA);
        try {
            // Credentials for A, but the call names B; the refusal mentions VPart_id.
            asA->sendChangedCard(QString(), kB);
            QFAIL("a call for another branch was answered");
        } catch (const SyncFailure &e) {
            QVERIFY2(e.message().contains(QLatin1String("VPart_id")), qPrintable(e.message()));
        }
        // No secret configured: refused before anything goes out.
        QVERIFY(chain.cycle(*chain.hallA, kA, QString()).sendFailed);
        QCOMPARE(unsent(*chain.hallA), 1);
    }

    void aSilentServiceTimesOut()
    {
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        changeBalance(*hall, clock, kCard1, 1);
        QTcpServer silent; // takes the connection and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // A 700 ms timeout against a server that never replies; the 5000 ms bound shows the call
        // gives up instead of waiting.
        SoapSyncService service(syncEndpoint(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())),
                                {kA, QStringLiteral("s"), {}, 700});
        QElapsedTimer timer;
        timer.start();
        const CycleOutcome out = runSyncCycle(*hall, clock, service, {kA, kOp});
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(out.sendFailed);
        // The fault carries the SendFailed marker and a message containing 没有应答.
        QCOMPARE(out.faults.first().marker, journal::SendFailed);
        QVERIFY2(out.faults.first().message.contains(QStringLiteral("没有应答")), qPrintable(out.faults.first().message));
        QCOMPARE(unsent(*hall), 1);
    }

    void changesWrittenDuringTheSendStillTravel()
    {
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        changeBalance(*hall, clock, kCard1, 1);
        ScriptedService service;
        // The second change is written while the send is in flight, after the cycle has read its
        // unsent rows.
        service.duringSend = [&] { changeBalance(*hall, clock, kCard1, 2, QStringLiteral("结账")); };
        const CycleOutcome out = runSyncCycle(*hall, clock, service, {kA, kOp});
        // Only the row read before the send is marked; the 结账 row written during it stays unsent.
        QCOMPARE(out.marked, 1);
        QCOMPARE(column(*hall, QStringLiteral("SELECT ML_Type FROM Memberchange_Log WHERE vdo = 0 AND CardId <> '0'")),
                 QStringList{QStringLiteral("结账")});
        // The sent record starts with card then balance, so ",1," is the balance of the first
        // change.
        QVERIFY(service.sent.first().startsWith(kCard1 + QLatin1String(",1,")));
        runSyncCycle(*hall, clock, service, {kA, kOp});
        // The next cycle sends the balance of 2 from the row left unsent.
        QVERIFY(service.sent.last().startsWith(kCard1 + QLatin1String(",2,")));
    }

    void replyShapes_data()
    {
        // Replies are pieces split on "|" and closed by "》"; each piece, including an empty one
        // after the last bar, gets one changeState call, so "||》" makes three calls and applies
        // nothing. A record without a bar is neither applied nor called back.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("changeStates");
        QTest::newRow("one record, bar, end") << receivedPiece("7001") + "|》" << 1 << 0 << 2;
        QTest::newRow("one record without a bar") << receivedPiece("7001") + "》" << 0 << 0 << 0;
        // Changing field 16 refuses the first record; the cycle goes on to apply 7003.
        QTest::newRow("renumbering refused, the next applied")
            << receivedPiece("7001", {{16, "7002"}}) + "|" + receivedPiece("7003") + "|》" << 1 << 1 << 3;
        // Field 7 holds the member class; 钻石会员 is not a class the demo hall knows.
        QTest::newRow("unknown class refused") << receivedPiece("7001", {{7, "钻石会员"}}) + "|》" << 0 << 1 << 2;
        // Field 1 is the balance; a non-numeric value is refused.
        QTest::newRow("bad balance refused") << receivedPiece("7001", {{1, "abc"}}) + "|》" << 0 << 1 << 2;
        QTest::newRow("empty pieces only call back") << QStringLiteral("||》") << 0 << 0 << 3;
    }
    void replyShapes()
    {
        QFETCH(QString, reply);
        QFETCH(int, applied);
        QFETCH(int, refused);
        QFETCH(int, changeStates);
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        // Counts taken before the cycle; applied records are new cards, so Member grows by exactly
        // applied.
        const int members = count(*hall, QStringLiteral("SELECT count(*) FROM Member"));
        const int changeRows = count(*hall, QStringLiteral("SELECT count(*) FROM Memberchange_Log"));
        ScriptedService service;
        service.reply = reply;
        const CycleOutcome out = runSyncCycle(*hall, clock, service, {kA, kOp});
        QCOMPARE(out.inserted + out.updated, applied);
        QCOMPARE(out.refused, refused);
        QCOMPARE(service.changeStates, changeStates);
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM Member")), members + applied);
        // Each refused record leaves one 异常 journal row.
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE SynType = '异常'")), refused);
        // The change log is unchanged whatever the reply shape.
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM Memberchange_Log")), changeRows);
        // Even the reply without a bar ends the cycle.
        QVERIFY(out.ended);
    }

    void receivedLostFlagAndLocalBlocks_data()
    {
        // Field 13 carries the received lost flag as "True" or "False". A received "True" turns a
        // normal card to 挂失; "False" keeps a local 挂失 or 冻结.
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("after");
        QTest::newRow("normal, received lost") << "正常" << "True" << "挂失";
        QTest::newRow("normal, received normal") << "正常" << "False" << "正常";
        QTest::newRow("lost here, received normal") << "挂失" << "False" << "挂失";
        QTest::newRow("frozen here, received normal") << "冻结" << "False" << "冻结";
    }
    void receivedLostFlagAndLocalBlocks()
    {
        QFETCH(QString, local);
        QFETCH(QString, flag);
        QFETCH(QString, after);
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        // The local state is set directly, with no change-log row.
        hall->execute(QStringLiteral("UPDATE Member SET M_State = :v1 WHERE M_id = :v2"), {local, kCard1});
        ScriptedService service;
        service.reply = receivedPiece(kCard1, {{13, flag}}) + QStringLiteral("|》");
        const CycleOutcome out = runSyncCycle(*hall, clock, service, {kA, kOp});
        QCOMPARE(out.updated, 1);
        Query q = hall->exec(QStringLiteral("SELECT M_State, M_YE FROM Member WHERE M_id = :v1"), {kCard1});
        QVERIFY(q.next());
        QCOMPARE(q.text(0), after);
        // The received balance 321 is applied in every row, whatever happens to the state.
        QCOMPARE(q.number(1), 321.0);
    }

    void aFailedCallBackEndsTheCycle()
    {
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        ScriptedService service;
        service.reply = receivedPiece("7001") + "|" + receivedPiece("7002") + "|》";
        // The first changeState call, made after the first record is applied, throws.
        service.failChangeStateAt = 0;
        const CycleOutcome out = runSyncCycle(*hall, clock, service, {kA, kOp});
        QCOMPARE(out.inserted, 1); // the second record is not applied
        QVERIFY(!out.sendFailed);
        // The failure stops the cycle: it is not ended, one ApplyFailed fault is reported and no
        // 777_2 row is written.
        QVERIFY(!out.ended);
        QCOMPARE(out.faults.size(), 1);
        QCOMPARE(out.faults.first().marker, journal::ApplyFailed);
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE SynType = '777_2'")), 0);
    }

    void workerWaitsInterruptiblyAndEndsAfterASendFailure()
    {
        HallDb hall(currentDialect());
        SystemClock clock;
        SyncSettings settings;
        // A pause this long means the worker, after its first cycle, can only leave it by being
        // stopped.
        settings.importMinutes = 9000000;
        {
            // The block destroys the worker before its journal is counted.
            SyncWorker worker(hall.config(), settings, {kA, kOp}, clock);
            // A ScriptedService with defaults: its sends succeed and reply kNoChange.
            worker.setServiceFactory([] { return std::make_unique<ScriptedService>(); });
            QSignalSpy started(&worker, &SyncWorker::cycleStarted);
            QSignalSpy finished(&worker, &SyncWorker::cycleFinished);
            worker.start();
            QVERIFY(finished.wait(10000));
            QCOMPARE(started.size(), 1);
            QElapsedTimer timer;
            timer.start();
            worker.stop(); // in the middle of a pause of 9000000 minutes
            // Stop returns within 5 seconds, so the pause is interruptible.
            QVERIFY(timer.elapsed() < 5000);
            QVERIFY(!worker.isRunning());
        }
        // The one finished cycle left one 777_2 row.
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE SynType = '777_2'")), 1);

        SyncWorker failing(hall.config(), settings, {kA, kOp}, clock);
        failing.setServiceFactory([] {
            auto s = std::make_unique<ScriptedService>();
            // Every send of this worker throws.
            s->failSend = true;
            return s;
        });
        QSignalSpy fault(&failing, &SyncWorker::faultRaised);
        QSignalSpy ended(&failing, &SyncWorker::stoppedAfterFailure);
        failing.start();
        // After the failed send the worker reports one fault and stops on its own, without stop().
        QVERIFY(ended.wait(10000));
        QCOMPARE(fault.size(), 1);
        // QTRY_VERIFY polls because the thread may still be finishing when the signal arrives.
        QTRY_VERIFY(!failing.isRunning());
        // Only this worker's failed send wrote a 异常1 row; the first worker wrote none.
        QCOMPARE(count(*hall, QStringLiteral("SELECT count(*) FROM SynMemberRecord WHERE SynType = '异常1'")), 1);
    }

    void httpsWithAVerifiedCertificate()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);

        TestDb storeDb(currentDialect(), Content::Empty);
        HallDb hall(currentDialect());
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(20, 0)));
        syncd::SyncStore store(storeDb.config());
        const QString secret = store.addBranch(kA);
        syncd::ServerTls tls;
        // An empty string means the certificate and key loaded.
        QCOMPARE(syncd::loadServerTls(cert, key, &tls), QString());
        syncd::SyncServer server(store, tls);
        QString error;
        QVERIFY2(server.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        const SyncEndpoint endpoint = syncEndpoint(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));

        // Not trusted: the certificate is not accepted and nothing is marked.
        changeBalance(*hall, clock, kCard1, 5);
        // No certificate given, so the self-signed server certificate is not trusted and the send
        // fails.
        SoapSyncService untrusted(endpoint, {kA, secret, {}, 10000});
        const CycleOutcome refused = runSyncCycle(*hall, clock, untrusted, {kA, kOp});
        QVERIFY(refused.sendFailed);
        QCOMPARE(unsent(*hall), 1);

        // Passing the server's own certificate lets the handshake succeed.
        SoapSyncService trusted(endpoint, {kA, secret, QSslCertificate::fromPath(cert), 10000});
        const CycleOutcome ok = runSyncCycle(*hall, clock, trusted, {kA, kOp});
        // The message is shown only when a fault exists.
        QVERIFY2(!ok.sendFailed, ok.faults.isEmpty() ? "" : qPrintable(ok.faults.first().message));
        QCOMPARE(ok.sentCards, QStringList{kCard1});
        QCOMPARE(unsent(*hall), 0);
    }

    void plainHttpOnlyOnLoopback()
    {
        TestDb storeDb(currentDialect(), Content::Empty);
        syncd::SyncStore store(storeDb.config());
        syncd::SyncServer server(store, syncd::ServerTls());
        QString error;
        // Without TLS the server refuses any address but loopback, and says so.
        QVERIFY(!server.start(QHostAddress::Any, 0, &error));
        QVERIFY(error.contains(QLatin1String("loopback")));
    }

    void branchRegistration()
    {
        TestDb storeDb(currentDialect(), Content::Empty);
        syncd::SyncStore store(storeDb.config());
        const QString first = store.addBranch(kA);
        QVERIFY(first.size() >= 40);
        // A secret authenticates only its own branch and only when matched exactly.
        QVERIFY(store.authenticate(kA, first));
        QVERIFY(!store.authenticate(kA, first + QLatin1Char('x')));
        QVERIFY(!store.authenticate(kB, first));
        // Registering a name twice without renewal is refused, as is a name containing "|".
        QVERIFY_THROWS_EXCEPTION(syncd::Refusal, store.addBranch(kA));
        QVERIFY_THROWS_EXCEPTION(syncd::Refusal, store.addBranch(QStringLiteral("a|b")));
        // Renewal with true issues a new secret that replaces the first; the branch is still
        // listed once.
        const QString renewed = store.addBranch(kA, true);
        QVERIFY(!store.authenticate(kA, first));
        QVERIFY(store.authenticate(kA, renewed));
        QCOMPARE(store.branches(), QStringList{kA});
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop the spies and servers use,
// and no GUI.
QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
