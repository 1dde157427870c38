// The schema on both engines: same tables and columns, defaults, identities, unique
// indexes, text date-times, transactions and error texts.
#include "setup/installer.h"
#include "data/schema.h"
#include "testdb.h"

#include <QSqlRecord>
#include <QTest>

using namespace lanvira;
using namespace lanvira::test;

// Checks the database schema once for each dialect row that addDialectRows supplies. Each test
// function builds its own TestDb for currentDialect(), runs statements through it and compares the
// results. Column layout is checked twice: once against schemaTables() and once against the
// hand-written expectedTables() list, so a schema edit that drifts from either one fails. The
// other tests insert rows to exercise defaults, identity numbering, plain and conditional unique
// indexes, text date-times, byte-wise ordering, nested transactions with afterCommit callbacks,
// error texts, the stored version and the upgrade from version 1.
class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data rows make QTest run every test function below once for each row added here, so
    // each check runs on each dialect row.
    void initTestCase_data() { addDialectRows(); }
    void everyTableAndColumnExists();
    void columnsAsTheHallNamesThem_data();
    void columnsAsTheHallNamesThem();
    void columnDefaults();
    void identityColumns();
    void uniqueIndexesRefuseDuplicates_data();
    void uniqueIndexesRefuseDuplicates();
    void openPlayRecordPerTable();
    void dateTimeTextRoundTrip();
    void orderingIsBytewise();
    void transactionRollsBackAndSavepoints();
    void errorsDoNotCarryBoundValues();
    void schemaVersionStored();
    void olderDatabaseUpgraded();
};

// Checks the live column list of each table against schemaTables() by count and then by position.
// Both names are lowercased, so differences in how an engine reports letter case do not count.
void TestSchema::everyTableAndColumnExists()
{
    TestDb t(currentDialect(), Content::Schema);
    for (const TableDef &table : schemaTables()) {
        // WHERE 1 = 0 returns no rows but still yields the full column record, so this works on
        // tables that are still empty.
        Query q = t->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name));
        const QSqlRecord rec = q.raw().record();
        // Comparing the count first catches extra or missing columns before the loop below
        // compares by position.
        QCOMPARE(rec.count(), table.columns.size());
        for (int i = 0; i < table.columns.size(); ++i)
            QCOMPARE(rec.fieldName(i).toLower(), table.columns.at(i).name.toLower());
    }
}

// The tables and columns as the hall's programs name them, written out here independently of
// the schema code. Tables filled by inserts without a column list ("positional") must have
// their columns in exactly this order and number; "" stands for a column the programs fill
// by position without naming it. For the other tables every named column must exist.
namespace {

// One expected table as the programs use it; a table may appear in more than one entry, and each
// entry is checked on its own.
struct ExpectedTable {
    const char *name;
    // 0 means no order is fixed and only presence is checked; a positive n fixes the first n
    // columns and allows further columns after them.
    int positional; // leading columns whose order is fixed; -1: every column, in this order
    // An empty string takes a position and counts toward the exact total when positional is -1,
    // but it is never checked by name or for presence.
    QStringList columns;
};

// Builds the list by hand, separately from schemaTables(), so both sides must agree for the tests
// to pass.
QList<ExpectedTable> expectedTables()
{
    // Turns ASCII column names into a QStringList; the names are read as Latin-1, so they must
    // stay plain ASCII.
    auto l = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QString::fromLatin1(n);
        return out;
    };
    // Shared by three entries: Member fixes this exact order and count, while ModifyBefore and
    // ModifyAfter only require each name to exist and may hold more columns.
    const QStringList member =
        l({"M_id",           "M_Name",         "MC_MemberClass",     "M_Borndate",     "M_tel",
           "M_IDCode",       "M_Password",     "M_YE",               "M_XFZE",         "M_JF",
           "M_PHoto",        "M_TJR",          "M_Mindate",          "M_MaxDate",      "M_State",
           "M_RecordDate",   "M_Recorder",     "M_TotalBasefee",     "M_TotalGoodsfee", "M_totalServicesfee",
           "M_TotalRentfee", "M_totalotherfee", "M_TotalTimes",      "M_IsICCard",     "M_Memo",
           "M_Swip"});
    // Entries combine as shown by ConsumerDiscount: the -1 entry demands exactly four columns with
    // Mc_Name and ConsumerClass first, and the second entry demands Card_Discount, so
    // Card_Discount must sit in the third or fourth position. An entry with no columns, such as
    // Syn_log, only requires the table to exist. OutHistory fixes all eight of its listed columns
    // but still allows columns after them.
    return {
        // Venue
        {"TableClass", -1, l({"TC_Name", "TC_ImageName", "TC_Memo", "TC_ChangeMinutes", "TC_MinMinutes",
                              "TC_MaxMinutes"})},
        {"TableClassConsumerInf", -1, l({"TC_Name", "CM_Name", "CM_ClassName", "TC_IsBaseFee", ""})},
        {"TableInf", -1, l({"T_No", "T_Name", "TC_Name", "T_ControlIndex", "T_Waiter", "T_CurrentState",
                            "T_LightState", "T_LastOP", "T_Memo"})},
        {"BarCounter", 0, l({"bc_name"})},
        {"CashBar", 0, l({"cb_name", "bc_name", "BC_HaveStocks", "BC_Memo"})},
        {"Employee", 0, l({"Ep_name", "ep_role"})},
        // Items and tariffs
        {"ConsumerClass", 0, l({"cm_ClassName", "CM_FatherClass", "cm_isbasefee", "CM_Level", "CM_Memo",
                                "CM_showindex"})},
        {"Consumer", 0, l({"CM_ClassName", "CM_Name", "CM_Unit", "CM_CountUnit", "CM_Fee", "CM_OutSalePrice",
                           "CM_MinStart", "CM_FeeType", "CM_TC_Point", "CM_TC_Employee", "CM_TC_Role",
                           "CM_Isdiscount", "CM_IsMinusStore", "CM_ISShare", "CM_ISBaseFee", "CM_ShortName",
                           "Fee_unit"})},
        {"BindSaleInf", 0, l({"cm_name", "Bind_cm_name", "Bind_count", "memo"})},
        {"ConsumerStyle", -1, l({"CS_Name", "TC_Name", "CM_Name"})},
        {"DisCountStyle", -1, l({"DS_Name", "TC_Name", "CM_Name", "MC_MemberClass", "DS_ISClass", "DS_IsDisCount",
                                 "DS_StartTime", "DS_EndTime", "DS_W1_DisCountValue", "DS_W2_DisCountValue",
                                 "DS_W3_DisCountValue", "DS_W4_DisCountValue", "DS_W5_DisCountValue",
                                 "DS_W6_DisCountValue", "DS_W7_DisCountValue", "DS_W8_DisCountValue",
                                 "DS_MinMinutes", "DS_MinPay", "DS_IsDefault"})},
        {"ConsumerFeeModeSet", 3, l({"CM_ClassName", "CM_Name", "MC_Name", "MinPay", "AutoChangeMinutes", "BCFee",
                                     "MaxMinutes", "CFM_Type", "Fee_unit"})},
        {"ConsumerDiscount", -1, l({"Mc_Name", "ConsumerClass", "", ""})},
        {"ConsumerDiscount", 0, l({"Card_Discount"})},
        {"Holiday", -1, l({"Holiday_date", "Discription", "VMemo"})},
        // Play at tables
        {"PlayRecord", 0, l({"P_ID", "T_Name", "P_StartTime", "P_EndTime", "M_ID", "M_Class", "P_FeeType",
                             "P_Oprationer", "P_TCName", "P_DisCountType", "P_State", "P_TotalPlayTime", "P_BaseFee",
                             "P_GoodsFee", "P_ServicesFee", "P_RentFee", "P_otherFee", "P_TotalFee", "P_YS",
                             "P_KNKC", "P_XJZF", "p_zl", "P_BindFee", "P_Bindtablescount", "p_parentid",
                             "P_PayType", "p_cashtype", "P_CashOp", "P_CashTime", "P_Undefined", "P_Memo"})},
        {"TableConsumerDetail", 0, l({"P_ID", "T_Name", "CM_Name", "P_Count", "P_FeeType", "P_ConsumerTime",
                                      "p_EndTime", "P_Fee", "P_ssFee", "P_ISBaseFee", "p_state", "P_Tcr", "p_tce",
                                      "p_tc", "P_BarCounter", "p_parentid"})},
        {"TimeRecord", 0, l({"P_ID", "P_StartTime", "P_EndTime", "P_Memo"})},
        {"ChangeTableRecord", 0, l({"P_oldid", "P_NewId", "OldTable", "NewTable", "ChangeTime", "ChangeType", "OP",
                                    "P_path", "P_oldStartTime", "P_OldMoney"})},
        {"WarningRecord", 0, l({"ID", "p_id", "T_Name", "WR_dis", "WR_SetTime", "WR_Time", "WR_state"})},
        {"LightOPTempRecord", -1, l({"", "", "", "OP_Time", "op_type", "op_do"})},
        {"BackGoodsRecord", 0, l({"P_Id", "CM_Name", "BGR_Count", "BGR_Time", "BGR_OP", "BGR_Type", "BGR_Bar",
                                  "BGR_Table", "TCR", "bi_time"})},
        // Members
        {"MemberClass", -1, l({"MC_MemberClass", "MC_CardConsumer", "MC_BasePoint", "MC_ChangeUnit",
                               "MC_ChangePoint", "mc_consumers", "MC_InputUnit", "MC_InpuntSendPoint", "MC_Memo",
                               "MC_Swip", "MC_AutoChange"})},
        {"Member", -1, member},
        {"ModifyBefore", 0, member},
        {"ModifyAfter", 0, member},
        {"ResultRecord", 0, l({"R_ID", "Card_id", "R_BeforeMoney", "R_InputMoney", "R_afterMoney", "R_OP", "R_date",
                               "R_time", "R_Memo", "R_GiveCent", "R_SendMoney"})},
        {"CentExchangeRecord", 0, l({"Card_id", "Ex_Changecent", "Ex_ChangeGoods", "Ex_date", "Ex_Time", "Ex_op",
                                     "Cent_Ye", "Vmemo"})},
        {"GuestStoreRecord", 0, l({"M_id", "GS_StoreGoods", "GS_BoxId", "GS_StoreTime", "GS_LastOp", "GS_State",
                                   "GS_Memo", "GS_OutTime"})},
        {"StoreBox", 0, l({"sb_name"})},
        {"Memberchange_Log", 0, l({"ML_Type", "ML_BeforeYe", "ML_BeforeJf", "ML_ChangeJE", "ML_ChangeJF", "ML_DoID",
                                   "M_Memo", "CardId", "op_name", "ML_Date"})},
        {"SynMemberRecord", 0, l({"M_id", "SynReason", "SynTime", "SynType", "OP_Name", "Bh_WS"})},
        {"MemberSynRecord", 0, l({"M_SynTime"})},
        {"Syn_log", 0, {}},
        // Goods and stock
        {"Goods", -1, l({"G_Name", "G_ShortName", "GC_Name", "G_Unit", "G_Made", "G_Suppliers", "G_Price",
                         "G_Sale_Price", "G_OutSale_price", "StoreLimit1", "StoreLimit2", "G_Cent", "G_Memo"})},
        {"GoodsClass", 0, l({"gc_name"})},
        {"Customer", -1, l({"C_Name", "C_Type", "C_Contact", "C_Address", "C_Phone", "C_BanKId", "C_RegNumber",
                            "C_Memo", "c_regdate"})},
        {"Stocks", -1, l({"s_gn", "s_GC"})},
        {"Bar_Stocks", 0, l({"s_gn", "s_gc", "bar_name"})},
        {"InHistory", 0, l({"sl_id", "IH_Gn", "IH_Count", "IH_Price", "IH_Date"})},
        // The eight columns filled by position come first; the row key the issue history deletes by follows them.
        {"OutHistory", 8, l({"P_Id", "CM_Name", "CM_OutCount", "CM_GetOp", "CM_OutTime", "Cm_OutType", "CM_OutOp",
                              "CM_OutUndefined"})},
        {"OutSaleRecord", 0, l({"OS_ID", "CM_Name", "OS_SaleCount", "OS_SalePrice", "OS_Fee", "OS_Time", "OS_OP",
                                "OS_TCR", "OS_TCE", "OS_TC", "OS_State", "OS_Barcounter", "OS_MID", "OS_FeeTIme",
                                "os_sfr"})},
        {"OutSaleBackRecord", 0, l({"osb_id", "cm_name", "os_backCount", "os_BackJE", "OS_Reseaon", "OS_Op",
                                    "OS_Time", "OSB_Yjkc", "TCR", "BI_Time"})},
        // Only cleared by the data clean-up
        {"GoodsStorageHis", 0, l({"G_StorageDate"})},
        {"ShoppingList", 0, l({"SL_State"})},
        {"ShoppingListDetails", 0, {}},
        {"TransFerRecord", 0, l({"TS_Time"})},
        {"PriceDetail", 0, {}},
        {"RentGoods", 0, {}},
        {"ServicesGoods", 0, {}},
        {"storehouse", 0, {}},
        {"Assets", 0, {}},
        {"AccreditRecord", 0, {}},
        {"Login_Log", 0, l({"Login_Time"})},
        // Staff, settings and logs
        {"SysUser", 0, l({"SU_ID", "SU_Name", "SU_PASS", "SR_NAME", "su_pms", "su_pmspass", "su_shortMenu",
                          "su_ty"})},
        {"SysRole", -1, l({"SR_Name", "SR_PMS0", "SR_PMS1", "SR_Memo"})},
        {"RoePMSItem", 0, l({"sr_Name", "SR_Pms", "SR_PMSItem"})},
        {"SysMenu", 0, l({"sm_id", "SM_Name", "SM_FatherID", "SM_Order", "SM_ImageIndex", "SM_IsShortcuts",
                          "SM_Type", "SM_Link", "sm_memo"})},
        {"SysMenuClass", 0, l({"SMC_ID", "SMC_Name", "smc_order"})},
        {"SysSet", -1, l({"ss_op", "ss_in", "ss_iv", "ss_It", "SS_Ip", "ss_index"})},
        {"SysSetItems", 0, l({"ss_In", "ss_defult", "ss_DS", "SS_ValueType", "ss_index", "ss_CIndex"})},
        {"SyssetClass", 0, l({"ss_index"})},
        {"SysSetStemp", 0, l({"stemp", "stips", "vmoudle", "isover"})},
        {"SysLog", 0, l({"log_id", "log_op", "log_type", "log_time"})},
        {"ChangeUserRecord", 0, l({"cr_Id", "Cr_Jbr", "CR_kssj", "cr_bar", "CR_Jsr", "CR_Jbsj", "CR_Jbzk",
                                   "cr_state"})},
        {"TcRecord", 0, l({"tc_id", "tcr", "tcje", "tcrq", "tcjsr", "tcjl"})},
        {"Total_Result", 0, l({"Total_FN", "Total_IN", "Total_Value", "Total_BeginTime", "Total_EndTime",
                               "total_op"})},
    };
}

} // namespace

// One data row per entry. Any nonzero positional, including -1, adds " (positional)" to the row
// name, so the two ConsumerDiscount entries get distinct row names.
void TestSchema::columnsAsTheHallNamesThem_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("positional");
    QTest::addColumn<QStringList>("columns");
    for (const ExpectedTable &t : expectedTables())
        QTest::addRow("%s%s", t.name, t.positional == 0 ? "" : " (positional)")
            << QString::fromLatin1(t.name) << t.positional << t.columns;
}

// Applies one ExpectedTable entry: exact count for -1, fixed positions for the first "fixed"
// columns, and presence for every named column.
void TestSchema::columnsAsTheHallNamesThem()
{
    QFETCH(QString, table);
    QFETCH(int, positional);
    QFETCH(QStringList, columns);
    TestDb t(currentDialect(), Content::Schema);
    // Checking existence first reports a missing table by its name instead of failing inside the
    // SELECT below.
    QVERIFY2(t->tableExists(table), qPrintable(table));
    // The same zero-row query as in everyTableAndColumnExists, used only to read the column names.
    const QSqlRecord rec = t->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).raw().record();
    QStringList actual;
    // Lowercased here and on the expected side, so "bc_name" matches however the engine spells its
    // case.
    for (int i = 0; i < rec.count(); ++i)
        actual << rec.fieldName(i).toLower();
    // Number of leading positions compared: -1 compares all listed columns, OutHistory's 8
    // compares eight, and 0 compares none.
    const int fixed = positional < 0 ? int(columns.size()) : positional;
    // Only -1 pins the total count; positive and zero entries allow extra columns.
    if (positional < 0)
        QCOMPARE(actual.size(), columns.size());
    // actual.value(i) returns an empty string past the end, so a table with too few columns fails
    // the compare instead of indexing out of range.
    for (int i = 0; i < fixed; ++i)
        if (!columns.at(i).isEmpty())
            QCOMPARE(actual.value(i), columns.at(i).toLower());
    // The presence pass also covers named columns beyond the fixed prefix, and all of them when
    // positional is 0.
    for (const QString &c : columns)
        if (!c.isEmpty())
            QVERIFY2(actual.contains(c.toLower()), qPrintable(table + QLatin1Char('.') + c));
}

// Inserts rows that name only some columns and reads back the others to see the defaults the
// schema fills in.
void TestSchema::columnDefaults()
{
    TestDb t(currentDialect(), Content::Schema);
    // A new timing segment: only P_ID and P_StartTime are given.
    t->execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime) VALUES (:v1, :v2)"),
               {QStringLiteral("00120261201100000"), QStringLiteral("2026-12-01 10:00:00")});
    Query q = t->exec(QStringLiteral("SELECT P_EndTime, P_Memo FROM TimeRecord"));
    QVERIFY(q.next());
    // An end time that was never given reads back as the text "0", not as NULL.
    QCOMPARE(q.text(0), QStringLiteral("0"));
    QCOMPARE(q.text(1), QStringLiteral("0"));

    // Only ML_Type and ML_ChangeJE are given; CardId and vdo must come from their defaults.
    t->execute(QStringLiteral("INSERT INTO Memberchange_Log (ML_Type, ML_ChangeJE) VALUES (:v1, :v2)"),
               {QStringLiteral("充值"), 10.5});
    Query m = t->exec(QStringLiteral("SELECT CardId, vdo, ML_ChangeJE FROM Memberchange_Log"));
    QVERIFY(m.next());
    QCOMPARE(m.text(0), QStringLiteral("0"));
    QCOMPARE(m.integer(1), 0);
    // 10.5 must come back unchanged, so the amount column keeps its fractional part on each
    // engine.
    QCOMPARE(m.number(2), 10.5);
}

// log_id is assigned by the engine; insertReturningId is told which column to report.
void TestSchema::identityColumns()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString sql = QStringLiteral("INSERT INTO SysLog (log_op, log_type, log_time) VALUES (:v1, :v2, :v3)");
    const qint64 a = t->insertReturningId(sql, {QStringLiteral("Admin"), QStringLiteral("登录"),
                                                QStringLiteral("2026-12-01 10:00:00")},
                                          QStringLiteral("log_id"));
    const qint64 b = t->insertReturningId(sql, {QStringLiteral("Admin"), QStringLiteral("退出"),
                                                QStringLiteral("2026-12-01 11:00:00")},
                                          QStringLiteral("log_id"));
    // The first id must be positive, and two inserts in a row must get consecutive numbers on each
    // engine.
    QVERIFY(a > 0);
    QCOMPARE(b, a + 1);
    // Reading back by b confirms that the returned id names the row that was really stored.
    QCOMPARE(t->scalar(QStringLiteral("SELECT log_type FROM SysLog WHERE log_id = :v1"), {b}).toString(),
             QStringLiteral("退出"));
}

// Each row has one INSERT and two parameter lists that share only the values under test. For
// example, "table name" keeps T_Name "A" but changes T_No and the channel, so only a unique index
// on T_Name can refuse it. "fee mode key" repeats all three values.
void TestSchema::uniqueIndexesRefuseDuplicates_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("duplicate");
    QTest::newRow("play id") << QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES (:v1, :v2, :v3)")
                             << QVariantList{QStringLiteral("P1"), QStringLiteral("1号台"), 1}
                             << QVariantList{QStringLiteral("P1"), QStringLiteral("2号台"), 1};
    QTest::newRow("table number") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                    "(:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 1}
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("B"), 2};
    QTest::newRow("table name") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                  "(:v1, :v2, :v3)")
                                << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 1}
                                << QVariantList{QStringLiteral("02"), QStringLiteral("A"), 2};
    QTest::newRow("lamp channel") << QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES "
                                                    "(:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("01"), QStringLiteral("A"), 5}
                                  << QVariantList{QStringLiteral("02"), QStringLiteral("B"), 5};
    QTest::newRow("operator account") << QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name) VALUES (:v1, :v2)")
                                      << QVariantList{QStringLiteral("001"), QStringLiteral("Admin")}
                                      << QVariantList{QStringLiteral("002"), QStringLiteral("Admin")};
    QTest::newRow("operator number") << QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name) VALUES (:v1, :v2)")
                                     << QVariantList{QStringLiteral("001"), QStringLiteral("Admin")}
                                     << QVariantList{QStringLiteral("001"), QStringLiteral("Other")};
    QTest::newRow("member card") << QStringLiteral("INSERT INTO Member (M_id, M_Name) VALUES (:v1, :v2)")
                                 << QVariantList{QStringLiteral("8001"), QStringLiteral("张三")}
                                 << QVariantList{QStringLiteral("8001"), QStringLiteral("李四")};
    QTest::newRow("fee mode key") << QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name) "
                                                    "VALUES (:v1, :v2, :v3)")
                                  << QVariantList{QStringLiteral("方案"), QStringLiteral("台费"),
                                                  QStringLiteral("非会员")}
                                  << QVariantList{QStringLiteral("方案"), QStringLiteral("台费"),
                                                  QStringLiteral("非会员")};
    QTest::newRow("item name") << QStringLiteral("INSERT INTO Consumer (CM_Name) VALUES (:v1)")
                               << QVariantList{QStringLiteral("可乐")} << QVariantList{QStringLiteral("可乐")};
    QTest::newRow("goods name") << QStringLiteral("INSERT INTO Goods (G_Name) VALUES (:v1)")
                                << QVariantList{QStringLiteral("可乐")} << QVariantList{QStringLiteral("可乐")};
    QTest::newRow("table class") << QStringLiteral("INSERT INTO TableClass (TC_Name) VALUES (:v1)")
                                 << QVariantList{QStringLiteral("斯诺克")} << QVariantList{QStringLiteral("斯诺克")};
}

// The duplicate must fail as a unique violation specifically; any other DbError, or no error at
// all, fails the row with its message.
void TestSchema::uniqueIndexesRefuseDuplicates()
{
    QFETCH(QString, insert);
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, duplicate);
    TestDb t(currentDialect(), Content::Schema);
    t->execute(insert, first);
    try {
        t->execute(insert, duplicate);
        QFAIL("duplicate accepted");
    } catch (const DbError &e) {
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
    }
}

// A second row with P_State 0 for the same T_Name is refused, while P_State 1 rows repeat freely
// and another table may hold its own P_State 0 row.
void TestSchema::openPlayRecordPerTable()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString sql = QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES (:v1, :v2, :v3)");
    t->execute(sql, {QStringLiteral("P1"), QStringLiteral("1号台"), 1});
    t->execute(sql, {QStringLiteral("P2"), QStringLiteral("1号台"), 1});
    t->execute(sql, {QStringLiteral("P3"), QStringLiteral("1号台"), 0});
    t->execute(sql, {QStringLiteral("P4"), QStringLiteral("2号台"), 0});
    // P3 already holds P_State 0 for this table, so P5 is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, t->execute(sql, {QStringLiteral("P5"), QStringLiteral("1号台"), 0}));
    // Tables without a lamp channel (0) may share it.
    const QString table = QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES (:v1, :v2, 0)");
    t->execute(table, {QStringLiteral("01"), QStringLiteral("A")});
    t->execute(table, {QStringLiteral("02"), QStringLiteral("B")});
}

// Checks that a bound QDateTime is stored as "yyyy-MM-dd HH:mm:ss" text, and that range and prefix
// filters on that text behave the same on each engine.
void TestSchema::dateTimeTextRoundTrip()
{
    TestDb t(currentDialect(), Content::Schema);
    const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 59));
    t->execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, P_StartTime, P_EndTime) VALUES (:v1, :v2, :v3)"),
               {QStringLiteral("P1"), at, QStringLiteral("2027-01-01 00:30:00")});
    // Inclusive text bounds select the day because the fixed-width format sorts in time order;
    // 23:59:59 sits exactly on the upper bound.
    Query q = t->exec(QStringLiteral("SELECT P_StartTime, P_EndTime FROM PlayRecord WHERE P_StartTime >= :v1 AND "
                                     "P_StartTime <= :v2"),
                      {QStringLiteral("2026-12-31 00:00:00"), QStringLiteral("2026-12-31 23:59:59")});
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("2026-12-31 23:59:59"));
    // The end time was bound as text and crosses into the next year; the prefix count below
    // matches only this row, giving 1.
    QCOMPARE(q.text(1), QStringLiteral("2027-01-01 00:30:00"));
    // Same-day selection by text prefix works identically on both engines.
    QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM PlayRecord WHERE substr(P_EndTime, 1, 10) = :v1"),
                       {QStringLiteral("2027-01-01")})
                 .toInt(),
             1);
}

// ORDER BY T_No must compare byte values, case-sensitively and not numerically: "10" comes before
// "9" because '1' (0x31) is less than '9' (0x39), and "A2" comes before "a1" because 'A' (0x41) is
// less than 'a' (0x61).
void TestSchema::orderingIsBytewise()
{
    TestDb t(currentDialect(), Content::Schema);
    const QStringList numbers{QStringLiteral("b1"), QStringLiteral("A2"), QStringLiteral("10"),
                              QStringLiteral("9"), QStringLiteral("a1")};
    // The channel takes values 1 to 5, one per row, because T_ControlIndex is unique for nonzero
    // values; T_No and T_Name are unique too, which is why each row uses its own n for both.
    int channel = 1;
    for (const QString &n : numbers)
        t->execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, T_ControlIndex) VALUES (:v1, :v2, :v3)"),
                   {n, n, channel++});
    Query q = t->exec(QStringLiteral("SELECT T_No FROM TableInf ORDER BY T_No"));
    QStringList got;
    while (q.next())
        got << q.text(0);
    QCOMPARE(got, (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("A2"),
                               QStringLiteral("a1"), QStringLiteral("b1")}));
}

// Nested Transaction objects: leaving a scope without commit() undoes that scope's work, and
// afterCommit callbacks wait for the outermost commit.
void TestSchema::transactionRollsBackAndSavepoints()
{
    TestDb t(currentDialect(), Content::Schema);
    const QString insert = QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES (:v1)");
    bool notified = false;
    {
        Transaction tx(*t);
        t->execute(insert, {QStringLiteral("lost")});
        t->afterCommit([&] { notified = true; });
    }
    // The rolled-back transaction has not run the callback it was given.
    QVERIFY(!notified);
    {
        Transaction tx(*t);
        t->execute(insert, {QStringLiteral("kept")});
        {
            // An inner transaction left without commit() undoes only "inner lost"; the outer
            // transaction and "kept" carry on.
            Transaction inner(*t);
            t->execute(insert, {QStringLiteral("inner lost")});
        }
        {
            // Committing the inner transaction keeps its row only as part of the outer one, which
            // still has to commit.
            Transaction inner(*t);
            t->execute(insert, {QStringLiteral("inner kept")});
            inner.commit();
        }
        t->afterCommit([&] { notified = true; });
        // Neither registering the callback nor the inner commit runs it while the outer
        // transaction is open.
        QVERIFY(!notified);
        tx.commit();
    }
    // The outer commit is what runs the callback.
    QVERIFY(notified);
    Query q = t->exec(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name"));
    QStringList names;
    while (q.next())
        names << q.text(0);
    // Only the two committed rows are left, ordered byte-wise, so "inner kept" comes before
    // "kept".
    QCOMPARE(names, (QStringList{QStringLiteral("inner kept"), QStringLiteral("kept")}));
    // Every Transaction has left scope, so none may remain open.
    QVERIFY(!t->inTransaction());
}

// Provokes a unique violation on SU_ID and checks that neither message() nor what() repeats the
// bound values.
void TestSchema::errorsDoNotCarryBoundValues()
{
    TestDb t(currentDialect(), Content::Schema);
    // Bound as both SU_ID and SU_PASS, so a leak of either parameter would show up.
    const QString secret = QStringLiteral("C4AC9C87CEC5382F0865DF61AD2EB6C5");
    const QString sql = QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS) VALUES (:v1, :v2, :v3)");
    t->execute(sql, {secret, QStringLiteral("Admin"), secret});
    try {
        // Reusing SU_ID breaks the "operator number" uniqueness, so this insert must throw.
        t->execute(sql, {secret, QStringLiteral("Other"), secret});
        QFAIL("duplicate accepted");
    } catch (const DbError &e) {
        QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
        QVERIFY(!QString::fromUtf8(e.what()).contains(secret));
    }
}

// A database without the schema reports version 0; a freshly built schema stores kSchemaVersion.
void TestSchema::schemaVersionStored()
{
    TestDb empty(currentDialect(), Content::Empty);
    QCOMPARE(storedSchemaVersion(*empty), 0);
    TestDb t(currentDialect(), Content::Schema);
    QCOMPARE(storedSchemaVersion(*t), kSchemaVersion);
}

// A database made by the first version: the later table, column and index are missing and
// the version says 1. Opening it adds them and keeps the rows; a second pass changes nothing.
void TestSchema::olderDatabaseUpgraded()
{
    // Starts from the current schema and removes by hand what later versions added.
    TestDb t(currentDialect(), Content::Schema);
    Db &db = *t;
    // The table, index and column dropped here are exactly what upgradeSchema must report or
    // restore below.
    db.exec(QStringLiteral("DROP TABLE MemberCardLock"));
    db.exec(QStringLiteral("DROP INDEX ux_memberclass_name"));
    db.exec(QStringLiteral("ALTER TABLE PlayRecord DROP COLUMN P_RunPlan"));
    // A row written before the upgrade has to survive the column being added back.
    db.execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State) VALUES ('P1', 'T1', 1)"));
    // Setting the stored version to 1 makes upgradeSchema start from the first version.
    db.execute(QStringLiteral("UPDATE SchemaInfo SET SI_Value = '1' WHERE SI_Key = 'schema_version'"));

    // upgradeSchema returns the starting version and the names it added or skipped; tables are
    // named plainly and columns as Table.Column.
    const SchemaUpgrade upgrade = upgradeSchema(db);
    QCOMPARE(upgrade.fromVersion, 1);
    QVERIFY2(upgrade.added.contains(QStringLiteral("MemberCardLock")), qPrintable(upgrade.added.join(',')));
    QVERIFY(upgrade.added.contains(QStringLiteral("PlayRecord.P_RunPlan")));
    // An empty skipped list means nothing was left out during the upgrade.
    QVERIFY2(upgrade.skipped.isEmpty(), qPrintable(upgrade.skipped.join(',')));
    QCOMPARE(storedSchemaVersion(db), kSchemaVersion);
    QCOMPARE(db.scalar(QStringLiteral("SELECT T_Name FROM PlayRecord WHERE P_ID = 'P1'")).toString(),
             QStringLiteral("T1"));
    // The added column and the recreated table must accept writes, not just exist.
    db.execute(QStringLiteral("UPDATE PlayRecord SET P_RunPlan = 'A' WHERE P_ID = 'P1'"));
    db.execute(QStringLiteral("INSERT INTO MemberCardLock (M_id, CL_Fails) VALUES ('C1', 2)"));
    // The recreated unique index holds again.
    db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES ('金卡')"));
    // The same class name inserted twice is refused, which proves the dropped unique index was
    // created again.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass) VALUES ('金卡')")));
    // A second pass on the upgraded database adds nothing.
    QVERIFY(upgradeSchema(db).added.isEmpty());
}

// Generates main() with a QCoreApplication, so no display is needed; the .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
