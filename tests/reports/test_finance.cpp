// The finance summary on both engines over a seeded hall: every figure with and without a
// cashier filter and for an empty period, the tree (waiters unfiltered, the second root over
// all play records, take-away-only goods), the snapshot keyed by full path and replaced whole,
// the analysis threshold and path formats, and the workbook read back with numeric cells.
#include "common/timetext.h"
#include "reports/finance.h"
#include "testdb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

namespace {

// Two cashiers and a waiter. Cashier filters and the waiter commission are keyed by these names.
const QString kLi = QStringLiteral("小李");
const QString kZhou = QStringLiteral("小周");
const QString kWaiter = QStringLiteral("阿强");

// Every row of the hall is dated in the same month; only the day and time vary.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Reference rows plus the small hall below. db is a reference into t, so t must be declared first.
struct Hall {
    TestDb t{currentDialect(), Content::ReferenceRows};
    Db &db = *t;

    Hall()
    {
        user(QStringLiteral("201"), kLi, QStringLiteral("收银员"));
        user(QStringLiteral("202"), kZhou, QStringLiteral("收银员"));
        user(QStringLiteral("203"), kWaiter, QStringLiteral("服务员"));
        for (const QString &c : {QStringLiteral("中式"), QStringLiteral("美式")})
            db.execute(QStringLiteral("INSERT INTO TableClass (TC_Name) VALUES (:v1)"), {c});
        for (const QString &c : {QStringLiteral("金卡"), QStringLiteral("银卡")})
            db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES (:v1)"), {c});
        // M001 is recorded on the 16th by 小李 and counts as a new card. M002 is recorded on the
        // 15th, outside the period.
        member(QStringLiteral("M001"), QStringLiteral("金卡"), at(16, 9), kLi);
        member(QStringLiteral("M002"), QStringLiteral("银卡"), at(15, 9), kZhou);

        //   id    class   state cashOp cashTime    base goods serv rent  ys  card cash  member  parent  discount
        play("P1", "中式", 1, kLi, at(16, 10), 30, 20, 0, 5, 55, 0, 55, "", "", "");
        // P3 is a child of P2. P4's parent "0" still counts as parentless, and it is the free
        // checkout. P5 was settled on the 15th, outside dayOf16. P6 is still open, with state 0
        // and no cash time.
        play("P2", "美式", 1, kZhou, at(16, 11), 40, 10, 15, 0, 65, 65, 0, "金卡", "", "");
        play("P3", "中式", 1, kZhou, at(16, 11), 12, 0, 0, 0, 0, 0, 0, "", "P2", "");
        play("P4", "中式", 1, kLi, at(16, 12), 50, 0, 0, 0, 50, 0, 0, "", "0", "免单结账");
        play("P5", "中式", 1, kLi, at(15, 12), 100, 0, 0, 0, 100, 0, 100, "", "", "");
        play("P6", "美式", 0, QString(), QDateTime(), 7, 0, 0, 0, 0, 0, 0, "", "", "");

        // Line commissions (tce) for 阿强: 2.5 on the 16th and 9 on the 15th, which is outside the
        // period.
        line("P1", QStringLiteral("可乐"), 1, 20, 2, at(16, 9, 30), kWaiter, 2.5);
        line("P2", QStringLiteral("可乐"), 1, 10, 2, at(16, 10, 30), QString(), 0);
        line("P2", QStringLiteral("代金券50"), 1, 0, 2, at(16, 10, 40), QString(), 0);
        line("P5", QStringLiteral("花生"), 1, 5, 2, at(15, 10), kWaiter, 9);

        // Take-away rows store OS_OP as seller and os_sfr as charger, which differ on the first
        // two rows. The row with state -1 is expected to count nowhere.
        takeAway(QStringLiteral("可乐"), 6, 1, at(16, 13), kZhou, kLi, QString(), QString(), 0);
        takeAway(QStringLiteral("薯片"), 8, 1, at(16, 13, 30), kLi, kZhou, QStringLiteral("M001"), kWaiter, 1);
        takeAway(QStringLiteral("薯片"), 100, -1, at(16, 14), kLi, kLi, QString(), QString(), 0);
        // Charged, waiting for the bar to issue it: paid, so it counts.
        takeAway(QStringLiteral("可乐"), 4, 0, at(16, 13, 10), kLi, kLi, QString(), QString(), 0);

        // The recharge rows differ in whether R_date carries the time. The 1000 at 07:00 falls
        // before dayOf16 starts at 08:00.
        recharge(QStringLiteral("M001"), 100, 20, 50, kLi, QStringLiteral("2026-12-16"), QStringLiteral("14:00:00"));
        recharge(QStringLiteral("M001"), -30, 0, 0, kZhou, QStringLiteral("2026-12-16 15:00:00"), QString());
        recharge(QStringLiteral("M001"), 1000, 0, 0, kLi, QStringLiteral("2026-12-16"), QStringLiteral("07:00:00"));

        // One table change by 小李, counted in tableChanges.
        db.execute(QStringLiteral("INSERT INTO ChangeTableRecord (P_oldid, P_NewId, OldTable, NewTable, ChangeTime, OP) "
                                  "VALUES ('P0', 'P1', 'A1', 'A2', :v1, :v2)"),
                   {dateTimeText(at(16, 9)), kLi});
    }
    void user(const QString &id, const QString &name, const QString &role)
    {
        db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SR_NAME, su_ty) VALUES (:v1, :v2, :v3, 0)"),
                   {id, name, role});
    }
    void member(const QString &id, const QString &cls, const QDateTime &recorded, const QString &recorder)
    {
        db.execute(QStringLiteral("INSERT INTO Member (M_id, MC_MemberClass, M_RecordDate, M_Recorder) VALUES (:v1, "
                                  ":v2, :v3, :v4)"),
                   {id, cls, dateTimeText(recorded), recorder});
    }
    // Every record starts at 08:00 on the 16th, and its table name is "T-" plus the id. An invalid
    // cash time is stored as NULL.
    void play(const char *id, const char *cls, int state, const QString &cashOp, const QDateTime &cashTime, double base,
              double goods, double services, double rent, double ys, double card, double cash, const char *memberClass,
              const char *parent, const char *discount)
    {
        db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_TCName, P_State, P_CashOp, P_CashTime, "
                                  "P_BaseFee, P_GoodsFee, P_ServicesFee, P_RentFee, P_YS, P_KNKC, P_XJZF, M_Class, "
                                  "p_parentid, P_DisCountType, P_StartTime) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, "
                                  ":v8, :v9, :v10, :v11, :v12, :v13, :v14, :v15, :v16, :v17)"),
                   {QString::fromUtf8(id), QStringLiteral("T-") + QString::fromUtf8(id), QString::fromUtf8(cls), state,
                    cashOp, cashTime.isValid() ? dateTimeText(cashTime) : QVariant(), base, goods, services, rent, ys,
                    card, cash, QString::fromUtf8(memberClass), QString::fromUtf8(parent), QString::fromUtf8(discount),
                    dateTimeText(at(16, 8))});
    }
    void line(const char *playId, const QString &item, double count, double fee, int state, const QDateTime &time,
              const QString &tcr, double tce)
    {
        db.execute(QStringLiteral("INSERT INTO TableConsumerDetail (P_ID, CM_Name, P_Count, P_ssFee, p_state, "
                                  "P_ConsumerTime, P_Tcr, p_tce, P_ISBaseFee) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, "
                                  ":v8, 0)"),
                   {QString::fromUtf8(playId), item, count, fee, state, dateTimeText(time), tcr, tce});
    }
    // OS_ID is always 'W1' with a count of 1, and the fee is used both as the price and as the
    // total.
    void takeAway(const QString &item, double fee, int state, const QDateTime &time, const QString &seller,
                  const QString &charger, const QString &card, const QString &tcr, double tce)
    {
        db.execute(QStringLiteral("INSERT INTO OutSaleRecord (OS_ID, CM_Name, OS_SaleCount, OS_SalePrice, OS_Fee, "
                                  "OS_Time, OS_OP, OS_TCR, OS_TCE, OS_State, OS_MID, os_sfr) VALUES ('W1', :v1, 1, :v2, "
                                  ":v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10)"),
                   {item, fee, fee, dateTimeText(time), seller, tcr, tce, state, card, charger});
    }
    void recharge(const QString &card, double input, double send, double cent, const QString &op, const QString &date,
                  const QString &time)
    {
        db.execute(QStringLiteral("INSERT INTO ResultRecord (Card_id, R_InputMoney, R_SendMoney, R_GiveCent, R_OP, "
                                  "R_date, R_time) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7)"),
                   {card, input, send, cent, op, date, time});
    }
};

// The period runs from 08:00 to 23:59:59 on the 16th; an empty cashier means no filter.
FinancePeriod dayOf16(const QString &cashier = QString())
{
    return FinancePeriod{at(16, 8), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)), cashier};
}

// Walks the path one level at a time. If several children share a label, the last one wins.
// Returns null when any label is missing or when the path is empty.
const CategoryNode *find(const QList<CategoryNode> &nodes, const QStringList &path)
{
    const QList<CategoryNode> *level = &nodes;
    const CategoryNode *found = nullptr;
    for (const QString &label : path) {
        found = nullptr;
        for (const CategoryNode &n : *level)
            if (n.label == label)
                found = &n;
        if (!found)
            return nullptr;
        level = &found->children;
    }
    return found;
}

// A missing node or a node without a value gives NaN, which fails a comparison with any expected
// number. The warning names the path.
double valueAt(const QList<CategoryNode> &tree, const QStringList &path)
{
    const CategoryNode *n = find(tree, path);
    if (!n)
        qWarning() << "no node" << path;
    return n && n->value ? *n->value : qQNaN();
}

} // namespace

class FinanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }

    void figures_data();
    void figures();
    void emptyPeriodIsZeroEverywhere();
    void treeSumsAndUnfilteredParts();
    void snapshotKeyedByPathAndReplaced();
    void analysisThreshold_data();
    void analysisThreshold();
    void analysisPaths_data();
    void analysisPaths();
    void workbookHoldsNumbers();
};

void FinanceTest::figures_data()
{
    QTest::addColumn<QString>("cashier");
    // B, Gt, S, R, Ct, Kt, W, Kw, Cw, T+, Gm, Gp, T-, Dfree, Nchk, Ncard, Nchg, Nv, Vv
    QTest::addColumn<QList<double>>("expected");
    // Traced for everybody: base 120 = P1 30 + P2 40 + P4 50, with child P3, P5 from the 15th and
    // open P6 left out. Take-away 18 = 6 + 8 + 4. There are 4 checkouts, P1 to P4. Top-ups are
    // 100, because the 1000 lies before 08:00.
    QTest::newRow("everybody") << QString()
                               << QList<double>{120, 30, 15, 5, 55, 65, 18, 8, 10, 100, 20, 50, -30, 50, 4, 1, 1, 1, 1};
    QTest::newRow("所有收银员") << kFinanceAllCashiers
                               << QList<double>{120, 30, 15, 5, 55, 65, 18, 8, 10, 100, 20, 50, -30, 50, 4, 1, 1, 1, 1};
    // For 小李, take-away 10 = 6 + 4 are the rows whose charger is 小李. Card take-away 8 is the row
    // he sold, even though 小周 charged it.
    QTest::newRow("小李") << kLi << QList<double>{80, 20, 0, 5, 55, 0, 10, 8, 10, 100, 20, 50, 0, 50, 2, 1, 1, 0, 0};
    QTest::newRow("小周") << kZhou << QList<double>{40, 10, 15, 0, 0, 65, 8, 0, 0, 0, 0, 0, -30, 0, 2, 0, 0, 1, 1};
}

void FinanceTest::figures()
{
    QFETCH(QString, cashier);
    QFETCH(QList<double>, expected);
    Hall h;
    const FinanceFigures f = financeFigures(h.db, dayOf16(cashier));
    const QList<double> got{f.base,        f.goods,        f.services,       f.rent,         f.tableCash,
                            f.tableCard,   f.takeAway,     f.takeAwayCard,   f.takeAwayCash, f.topUps,
                            f.giftMoney,   f.giftPoints,   f.corrections,    f.freeDiscount, double(f.checkouts),
                            double(f.newCards), double(f.tableChanges), double(f.voucherBills), f.vouchersUsed};
    QCOMPARE(got, expected);
}

void FinanceTest::emptyPeriodIsZeroEverywhere()
{
    Hall h;
    const FinancePeriod empty{at(1, 0), at(1, 23), QString()};
    const auto s = computeFinanceSummary(h.db, empty, kLi, at(16, 23));
    QVERIFY(s);
    for (const ReportCell &c : s->cells) {
        // Every cell except the heading row must read 0 for a period with no data.
        if (c.row == 14)
            continue; // the heading: filter, operator, time
        QVERIFY2(c.value.toDouble() == 0, qPrintable(QStringLiteral("(%1,%2)").arg(c.column).arg(c.row)));
    }
    int nodes = 0;
    // Only the first root is walked, and the root itself is skipped because it has no ancestors.
    // The node count guards against an empty tree passing the check trivially.
    for (const PlacedNode &n : treeOrder({s->tree.first()})) {
        if (n.ancestors.isEmpty())
            continue;
        ++nodes;
        QVERIFY2(n.node->value && *n.node->value == 0, qPrintable(n.node->label));
    }
    QVERIFY(nodes > 30);
}

void FinanceTest::treeSumsAndUnfilteredParts()
{
    Hall h;
    const auto s = computeFinanceSummary(h.db, dayOf16(kZhou), kLi, at(16, 23));
    QVERIFY(s);
    const QList<CategoryNode> &tree = s->tree;
    QVERIFY(!tree.first().value);
    // The tree is filtered to 小周, so base fee for 美式 is only P2's 40.
    QCOMPARE(valueAt(tree, {"总体情况", "总消费金额", "基础消费", "美式"}), 40.0);
    QCOMPARE(valueAt(tree, {"总体情况", "总结账金额", "卡结金额", "台内卡结金额", "金卡"}), 65.0);
    // Waiters are never filtered by the cashier; their commission shows negated.
    QCOMPARE(valueAt(tree, {"总体情况", "服务员提成情况", kWaiter}), -3.5);
    // The commission is 2.5 from P1's line plus 1 from the take-away, shown as -3.5. P1 is 小李's
    // bill, so the waiter part is not filtered by cashier.
    QCOMPARE(nodeText(*find(tree, {"总体情况", "服务员提成情况", kWaiter})), QStringLiteral("阿强_-3.5"));

    // Unfiltered: the goods list holds a name sold only as take-away, with its take-away sum.
    const auto all = computeFinanceSummary(h.db, dayOf16(), kLi, at(16, 23));
    QCOMPARE(valueAt(all->tree, {"总体情况", "商品销售情况", "薯片"}), 8.0);
    QCOMPARE(valueAt(all->tree, {"总体情况", "商品销售情况", "可乐"}), 40.0);
    QCOMPARE(valueAt(all->tree, {"总体情况", "实收现金额", "正常充值", "金卡"}), 100.0);
    QCOMPARE(valueAt(all->tree, {"总体情况", "实收现金额", "平帐充值", "金卡"}), -30.0);
    // 188 is the figures 120 + 30 + 15 + 5 plus take-away 18.
    QCOMPARE(valueAt(all->tree, {"总体情况", "总消费金额"}), 188.0);

    // The second root covers every parentless play record, whatever the period and filter.
    const QString second = QStringLiteral("各类会员台内消费金额分布");
    // 中式 table fee 180 = P1 30 + P4 50 + P5 100. P3 has a parent and is left out, and P5 is
    // outside the period but still counts here. 美式 7 is open P6.
    QCOMPARE(valueAt(tree, {second, "非会员", "中式", "台费"}), 180.0);
    QCOMPARE(valueAt(tree, {second, "非会员", "美式", "台费"}), 7.0);
    QCOMPARE(valueAt(tree, {second, "金卡", "美式", "陪练费"}), 15.0);
    QCOMPARE(valueAt(tree, {second, "非会员"}), 180.0 + 20 + 5 + 7);
}

void FinanceTest::snapshotKeyedByPathAndReplaced()
{
    Hall h;
    auto first = computeFinanceSummary(h.db, dayOf16(), kLi, at(16, 23));
    storeSnapshot(h.db, snapshotRows(first->tree, first->period));
    const FinancePeriod later{at(16, 8), at(16, 12), kLi};
    auto second = computeFinanceSummary(h.db, later, kLi, at(16, 23));
    const QList<SnapshotRow> rows = snapshotRows(second->tree, second->period);
    storeSnapshot(h.db, rows);
    const QList<SnapshotRow> stored = loadSnapshot(h.db);
    // The second store replaced the first: the stored row count equals only the second run's rows.
    QCOMPARE(stored.size(), rows.size());
    QCOMPARE(h.db.scalar(QStringLiteral("SELECT COUNT(*) FROM Total_Result")).toInt(), int(rows.size()));
    // The period and filter stored are the ones of the run that computed the tree.
    QCOMPARE(stored.first().begin, later.start);
    QCOMPARE(stored.first().end, later.end);
    QCOMPARE(stored.first().cashier, kLi);

    // 中式 appears under four fee groups: each keeps its own stored value.
    QList<CategoryNode> changed = second->tree;
    // In the second run 中式 has 0 services. Setting it to 1000 makes it the only leaf listed at
    // threshold 1, so the other 中式 leaves are matched by their full paths.
    CategoryNode *services = const_cast<CategoryNode *>(find(changed, {"总体情况", "总消费金额", "服务消费", "中式"}));
    QVERIFY(services);
    services->value = 1000;
    rollUp(changed);
    QCOMPARE(analyseAgainstSnapshot(changed, stored, 1),
             QStringList{QStringLiteral("服务消费---中式 异常变动：两次相差：1000")});
}

void FinanceTest::analysisThreshold_data()
{
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("0 lists every leaf") << 0.0
                                        << QStringList{"A---a1 异常变动：两次相差：0", "A---a2 异常变动：两次相差：4.5",
                                                       "---L 异常变动：两次相差：7", "---new 异常变动：两次相差：5000"};
    QTest::newRow("at the threshold") << 4.5
                                      << QStringList{"A---a2 异常变动：两次相差：4.5", "---L 异常变动：两次相差：7",
                                                     "---new 异常变动：两次相差：5000"};
    QTest::newRow("5000 default") << 5000.0 << QStringList{"---new 异常变动：两次相差：5000"};
    QTest::newRow("nothing moved that far") << 5000.01 << QStringList{kNoDeviation};
}

void FinanceTest::analysisThreshold()
{
    QFETCH(double, threshold);
    QFETCH(QStringList, expected);
    // Before: a1 10, a2 2, L 3; now a1 10, a2 6.5, L -4, and a leaf without a stored row.
    QList<CategoryNode> before{{QStringLiteral("R"),
                                std::nullopt,
                                {{QStringLiteral("A"), std::nullopt, {{QStringLiteral("a1"), 10.0, {}}, {QStringLiteral("a2"), 2.0, {}}}},
                                 {QStringLiteral("L"), 3.0, {}}}}};
    // Differences: a1 0, a2 4.5, L 7 (from 3 to -4), new 5000, which is measured against no stored
    // row. A difference equal to the threshold is listed.
    rollUp(before);
    const QList<SnapshotRow> stored = snapshotRows(before, FinancePeriod{at(1, 0), at(2, 0), QString()});
    QList<CategoryNode> now{{QStringLiteral("R"),
                             std::nullopt,
                             {{QStringLiteral("A"), std::nullopt, {{QStringLiteral("a1"), 10.0, {}}, {QStringLiteral("a2"), 6.5, {}}}},
                              {QStringLiteral("L"), -4.0, {}},
                              {QStringLiteral("new"), 5000.0, {}}}}};
    rollUp(now);
    QCOMPARE(analyseAgainstSnapshot(now, stored, threshold), expected);
}

void FinanceTest::analysisPaths_data()
{
    QTest::addColumn<QStringList>("ancestors");
    QTest::addColumn<QString>("expected");
    // The root label is never shown. From three levels down, the second-level ancestor is dropped
    // as well.
    QTest::newRow("level 1: the root shows no label") << QStringList{"总体情况"} << QStringLiteral("---换台数");
    QTest::newRow("level 2") << QStringList{"总体情况", "总优惠金额"} << QStringLiteral("总优惠金额---换台数");
    QTest::newRow("level 3 from level 2 down") << QStringList{"总体情况", "总消费金额", "基础消费"}
                                               << QStringLiteral("基础消费---换台数");
    QTest::newRow("level 4") << QStringList{"总体情况", "总消费金额", "商品消费", "台内商品消费"}
                             << QStringLiteral("商品消费---台内商品消费---换台数");
}

void FinanceTest::analysisPaths()
{
    QFETCH(QStringList, ancestors);
    QFETCH(QString, expected);
    QCOMPARE(analysisPath(ancestors, QStringLiteral("换台数")), expected);
}

namespace {
// Prints one archive entry through the external unzip program; the output is empty if the entry or
// the program is missing.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished();
    return p.readAllStandardOutput();
}
} // namespace

void FinanceTest::workbookHoldsNumbers()
{
    Hall h;
    const auto s = computeFinanceSummary(h.db, dayOf16(), kLi, at(16, 23));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("营业报表.xlsx"));
    QString error;
    QVERIFY2(writeFinanceXlsx(path, *s, &error), qPrintable(error));
    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QVERIFY(strings.contains(QStringLiteral("总消费金额")));
    // The total consumption (188) and a negative commission are numeric cells, not strings.
    QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"C\\d+\"( s=\"\\d+\")?><v>188</v></c>"))),
             qPrintable(sheet.left(600)));
    // Both numbers must be cells in column C with an optional style and a <v> value, and 188 must
    // not appear among the shared strings.
    QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"C\\d+\"( s=\"\\d+\")?><v>-3.5</v></c>"))));
    QVERIFY(!strings.contains(QStringLiteral(">188<")));
}

QTEST_GUILESS_MAIN(FinanceTest)
#include "test_finance.moc"
