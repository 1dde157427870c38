// A front desk on the demo hall for checkout tests: a lamp switch on a scripted line, the
// open and checkout services, and helpers that open tables, order goods and merge tables
// the way the table operations record them.
#pragma once

#include "billing/tariffloader.h"
#include "checkout/bill.h"
#include "checkout/checkout.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "lights/fakelamptransport.h"
#include "lights/lampswitch.h"
#include "tables/opentable.h"
#include "tables/tablenotifier.h"

#include <QSqlRecord>
#include <QTest>

namespace lanvira::test {

// 2026-12-16 is a Wednesday: the demo's evening price applies from 18:00.
inline QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second));
}

struct Desk {
    Desk(Db &db, FixedClock &clock)
        : db(db), clock(clock), line(new FakeLampLine),
          lamps(db, clock, std::unique_ptr<LampLine>(line), std::make_unique<FakeLightServerLink>(),
                LampOptions::withoutWaits()),
          opener(db, clock, &lamps, &notifier), service(db, clock, &lamps, &notifier)
    {
    }

    Db &db;
    FixedClock &clock;
    FakeLampLine *line;
    LampSwitch lamps;
    TableNotifier notifier;
    OpenTableService opener;
    CheckoutService service;

    // Opens a table at `when` (as operator Admin, id 001); returns the play id.
    QString open(const QString &table, const QDateTime &when, const QString &card = QString(),
                 const QString &deposit = QString())
    {
        clock.set(when);
        OpenTableRequest r;
        r.table = table;
        r.tableClass = db.scalar(QStringLiteral("SELECT TC_Name FROM TableInf WHERE T_Name = :v1"), {table}).toString();
        r.waiter = QStringLiteral("小王");
        r.feeMode = QStringLiteral("计时收费");
        r.memberCard = card;
        r.deposit = deposit;
        r.depositAction = deposit.isEmpty() ? QString() : QStringLiteral("提醒客人");
        r.operatorName = QStringLiteral("Admin");
        r.operatorId = QStringLiteral("001");
        const OpenTableOutcome out = opener.openAndWait(r);
        if (!out.ok)
            qFatal("open failed: %s", qPrintable(out.message));
        return out.playId;
    }

    // A goods line ordered and issued at the table.
    void order(const QString &playId, const QString &goods, double count, const QDateTime &when)
    {
        Query q = db.exec(QStringLiteral("SELECT CM_Fee FROM Consumer WHERE CM_Name = :v1"), {goods});
        q.next();
        db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, "
                                  "P_ConsumerTime, P_Fee, P_ISBaseFee, p_state, P_Tcr, P_BarCounter) "
                                  "SELECT P_ID, T_Name, :v1, :v2, 1, :v3, :v4, 0, 1, '无', '吧台' FROM PlayRecord "
                                  "WHERE P_ID = :v5"),
                   {goods, count, dateTimeText(when), q.number(0), playId});
    }

    // Merges the play record `from` into `into` as the merge of tables records it.
    void merge(const QString &from, const QString &into, const QDateTime &when, int playedMinutes)
    {
        const QString now = dateTimeText(when);
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE TableConsumerDetail SET p_parentid = :v1, p_EndTime = :v2, p_state = 2 "
                                  "WHERE P_ID = :v3 AND p_state <> -1"),
                   {into, now, from});
        db.execute(QStringLiteral("UPDATE PlayRecord SET p_parentid = :v1, P_EndTime = :v2, P_State = 1, "
                                  "P_TotalPlayTime = :v3 WHERE P_ID = :v4"),
                   {into, now, playedMinutes, from});
        db.execute(QStringLiteral("UPDATE TimeRecord SET P_EndTime = :v1, P_Memo = '并单' WHERE P_ID = :v2 AND "
                                  "P_EndTime = '0'"),
                   {now, from});
        db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0, T_LightState = 0 WHERE T_Name = "
                                  "(SELECT T_Name FROM PlayRecord WHERE P_ID = :v1)"),
                   {from});
        tx.commit();
    }

    CheckoutBill bill(const QString &playId, const QDateTime &when, const QString &plan = QString())
    {
        clock.set(when);
        const auto tariff = loadTariff(db);
        QString p = plan;
        if (p.isEmpty())
            p = db.scalar(QStringLiteral("SELECT P_DisCountType FROM PlayRecord WHERE P_ID = :v1"), {playId}).toString();
        CheckoutBill b = prepareBill(db, *tariff, playId, p, when, QStringLiteral("Admin"));
        if (!b.ok)
            qFatal("bill not priced: %s", qPrintable(b.error));
        return b;
    }

    static CheckoutRequest request(const CheckoutBill &bill, std::optional<double> cash = std::nullopt)
    {
        CheckoutRequest r;
        r.bill = &bill;
        r.planText = bill.pricingPlan;
        r.cashReceived = cash;
        r.operatorName = QStringLiteral("Admin");
        r.operatorRole = QStringLiteral("系统管理员");
        r.operatorBar = QStringLiteral("吧台");
        r.venue.name = QStringLiteral("星光台球");
        r.venue.telephone = QStringLiteral("0571-88886666");
        return r;
    }
};

// Answers yes to everything; records what was asked.
struct Answers {
    QList<AuthKind> authorised;
    QStringList questions;
    bool authorise = true;
    bool confirm = true;
    std::function<void()> whileAsking; // runs at the final question (another desk acts meanwhile)
    CheckoutQuestions questionsFor()
    {
        CheckoutQuestions q;
        q.authorise = [this](AuthKind kind) {
            authorised << kind;
            return authorise;
        };
        q.confirm = [this](const QString &text) {
            questions << text;
            if (whileAsking)
                whileAsking();
            return confirm;
        };
        return q;
    }
};

inline int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Every row of a query as "a|b|c" texts, to compare a table before and after.
inline QStringList rowTexts(Db &db, const QString &sql, const QVariantList &params = {})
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

} // namespace lanvira::test
