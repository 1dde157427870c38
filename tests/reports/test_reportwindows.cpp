// The report windows offscreen on both engines: the finance window's statistics fill the
// report grid and the tree from a thread of its own, charts of a group (and the comparison
// with the stored snapshot), the refusals of chart and analysis before statistics; the
// ledger's reprint refusal for an open slip; the operator filter as a right of the role;
// the commission slip's password check and payout.
#include "common/clock.h"
#include "common/messages.h"
#include "common/password.h"
#include "common/session.h"
#include "common/timetext.h"
#include "reports/chartadapter.h"
#include "reports/financewindow.h"
#include "reports/querywindows.h"
#include "reports/reportgrid.h"
#include "testdb.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// A time on the given day of December 2026, with seconds always 0.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Fixture for the report windows: a test database with reference rows on the dialect of the
// current data row. It also holds a clock fixed at 23:00 on the 16th, an Admin session with the
// chosen role, and every message the windows show.
struct Desk {
    TestDb t{currentDialect(), Content::ReferenceRows};
    FixedClock clock{at(16, 23)};
    OperatorSession session;
    QStringList messages;
    // Each message the code shows is caught here instead of opening a dialog: its text is recorded
    // and 0 is given back as the answer.
    MessageInterceptor intercept{[this](MessageKind, const QString &text, const QStringList &) {
        messages << text;
        return 0;
    }};

    // Adds the table classes 中式 and 美式 and a waiter 阿强 whose password is stored as a digest. It
    // then adds three bills: P1 (中式, 30 base + 12 goods, cashed at 10:00), P2 (美式, 40, cashed at
    // 11:00) and P3 (美式, 5, never cashed). Last comes one goods line of P1 served by 阿强, whose
    // p_tce of 1.5 is the commission the slip test expects to pay.
    Desk(const QString &role = QStringLiteral("系统管理员"))
    {
        session.operatorName = QStringLiteral("Admin");
        session.role = role;
        for (const QString &c : {QStringLiteral("中式"), QStringLiteral("美式")})
            t->execute(QStringLiteral("INSERT INTO TableClass (TC_Name) VALUES (:v1)"), {c});
        t->execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SR_NAME, SU_PASS, su_ty) VALUES ('203', '阿强', "
                                  "'服务员', :v1, 0)"),
                   {passwordDigest(QStringLiteral("qiang-pass"))});
        play(QStringLiteral("P1"), QStringLiteral("中式"), 30, 12, dateTimeText(at(16, 10)), QStringLiteral("消费概况："));
        play(QStringLiteral("P2"), QStringLiteral("美式"), 40, 0, dateTimeText(at(16, 11)), QString());
        play(QStringLiteral("P3"), QStringLiteral("美式"), 5, 0, QString(), QString());
        t->execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_ssFee, p_state, "
                                  "P_ConsumerTime, P_Tcr, p_tce, p_tc, P_ISBaseFee) VALUES ('P1', 'A1', '可乐', 2, 12, 2, "
                                  ":v1, '阿强', 1.5, 0, 0)"),
                   {dateTimeText(at(16, 9))});
    }
    // Inserts one bill of table A1 opened 08:00 and ended 12:00. A cash time makes it settled
    // (state 1), and an empty one leaves it open (state 0) with a null cash time. Total and cash
    // payment both receive base + goods, because :v9 is bound to both columns.
    void play(const QString &id, const QString &cls, double base, double goods, const QString &cashTime,
              const QString &receipt)
    {
        t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_TCName, P_State, P_StartTime, P_EndTime, "
                                  "P_CashTime, P_CashOp, P_BaseFee, P_GoodsFee, P_TotalFee, P_XJZF, P_Undefined, "
                                  "p_parentid) VALUES (:v1, 'A1', :v2, :v3, :v4, :v5, :v6, 'Admin', :v7, :v8, :v9, :v9, "
                                  ":v10, '0')"),
                   {id, cls, cashTime.isEmpty() ? 0 : 1, dateTimeText(at(16, 8)), dateTimeText(at(16, 12)),
                    cashTime.isEmpty() ? QVariant() : cashTime, base, goods, base + goods, receipt});
    }
    // The windows under test read the database, the clock and the session through this context.
    ListContext context() { return ListContext{*t, clock, session}; }
};

} // namespace

class ReportWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test function runs once per database dialect row.
    void initTestCase_data() { addDialectRows(); }
    void financeWindowStatisticsChartsAndComparison();
    void refusalsBeforeStatistics();
    void ledgerRefusesOpenSlip();
    void operatorFilterIsARightOfTheRole_data();
    void operatorFilterIsARightOfTheRole();
    void commissionSlipPaysWithPassword();
};

// Only P1 and P2 are settled, so the total consumption is 30 + 12 + 40 = 82. The open P3 and its 5
// are left out.
void ReportWindowsTest::financeWindowStatisticsChartsAndComparison()
{
    Desk d;
    TFrinaceTJF w(d.context());
    w.setPeriod(at(16, 0), at(16, 23, 59));
    QVERIFY(w.runStatistics(true));
    QCOMPARE(w.reportGrid()->cellText(2, 5), QStringLiteral("82"));
    QCOMPARE(w.reportGrid()->cellValue(19, 5).toInt(), 2);
    QCOMPARE(w.tree()->topLevelItemCount(), 2);
    QCOMPARE(w.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("总消费金额_82"));

    w.chartOf({QStringLiteral("总体情况"), QStringLiteral("总消费金额")}, true);
    QCOMPARE(w.chart()->pointCount(), 4);
    QCOMPARE(w.chart()->title(),
             QStringLiteral("2026-12-16 00:00:00--2026-12-16 23:59:00 的 总消费金额统计图"));

    // Stored, then a later run compared with it: the stored values stand beside the bars.
    w.storeForComparison(true);
    d.play(QStringLiteral("P4"), QStringLiteral("中式"), 100, 0, dateTimeText(at(16, 13)), QString());
    QVERIFY(w.runStatistics(true));
    w.setComparison(true);
    w.chartOf({QStringLiteral("总体情况"), QStringLiteral("总消费金额"), QStringLiteral("基础消费")}, true);
    QVERIFY(w.chart()->title().endsWith(QStringLiteral("基础消费 对比统计图")));
    QCOMPARE(w.chart()->pointCount(), 2);
    w.setThreshold(50);
    w.analyse(true);
    QVERIFY2(w.analysisText().contains(QStringLiteral("基础消费---中式 异常变动：两次相差：100")), qPrintable(w.analysisText()));
    QVERIFY(!w.analysisText().contains(QStringLiteral("美式")));
    QVERIFY(d.messages.isEmpty());
}

// Before any statistics, analysis asks for a run first and a chart finds no value. After a run,
// analysis still refuses because nothing has been stored for comparison.
void ReportWindowsTest::refusalsBeforeStatistics()
{
    Desk d;
    TFrinaceTJF w(d.context());
    w.analyse();
    w.chartOf({QStringLiteral("总体情况")});
    QCOMPARE(d.messages, (QStringList{financemsg::RunFirst, financemsg::NoValue}));
    QVERIFY(w.runStatistics(true));
    // The first root never has a value of its own.
    w.chartOf({QStringLiteral("总体情况")});
    QCOMPARE(d.messages.last(), financemsg::NoValue);
    // Analysis with nothing stored.
    w.analyse();
    QCOMPARE(d.messages.last(), financemsg::NothingStored);
}

// The ledger lists only the settled slips P1 and P2. Asking to reprint the open P3 is refused with
// a message.
void ReportWindowsTest::ledgerRefusesOpenSlip()
{
    Desk d;
    TQueryHisConsumerF w(d.context());
    w.setPeriod(at(16, 0), at(16, 23));
    QCOMPARE(w.grid()->rowCount(), 2); // the checked-out slips
    w.showReceipt(QStringLiteral("P3"));
    QCOMPARE(d.messages, QStringList{kNotCheckedOut});
}

void ReportWindowsTest::operatorFilterIsARightOfTheRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("choosable");
    QTest::newRow("administrator") << QStringLiteral("系统管理员") << true;
    QTest::newRow("cashier") << QStringLiteral("收银员") << false;
}

// An administrator may choose any cashier and starts on all of them. A cashier's box is disabled
// and fixed to the session's own name. Both bills were cashed by Admin, so each role sees the same
// two rows.
void ReportWindowsTest::operatorFilterIsARightOfTheRole()
{
    QFETCH(QString, role);
    QFETCH(bool, choosable);
    Desk d(role);
    TQueryyyF w(d.context());
    auto *box = w.findChildren<QComboBox *>().first();
    QCOMPARE(box->isEnabled(), choosable);
    QCOMPARE(box->currentText(), choosable ? QStringLiteral("所有收银员") : QStringLiteral("Admin"));
    w.setPeriod(at(16, 0), at(16, 23));
    QCOMPARE(w.grid()->rowCount(), 2);
    QCOMPARE(w.summary()->cellValue(4, 21).toInt(), 2);
}

// Pays 阿强 the commission of the only goods line. A wrong password is refused with its message. The
// right one settles the line, and the total of 1.5 comes from that line's p_tce.
void ReportWindowsTest::commissionSlipPaysWithPassword()
{
    Desk d;
    const qint64 line = d.t->scalar(QStringLiteral("SELECT TCD_ID FROM TableConsumerDetail")).toLongLong();
    SettleRequest r{false, QStringLiteral("阿强"), {line}, QString(), QStringLiteral("Admin"), QStringLiteral("系统管理员")};
    TTCQDF slip(d.context(), r, QStringLiteral("台内消费提成领取清单"));
    QVERIFY(!slip.settle(QStringLiteral("wrong")).ok);
    QCOMPARE(d.messages.last(), commissionmsg::WrongPassword);
    const SettleOutcome out = slip.settle(QStringLiteral("qiang-pass"));
    QVERIFY(out.ok);
    QCOMPARE(out.total, 1.5);
    QCOMPARE(d.messages.last(), commissionmsg::Done);
}

QTEST_MAIN(ReportWindowsTest)
#include "test_reportwindows.moc"
