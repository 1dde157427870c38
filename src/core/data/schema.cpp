// Table and index definitions of the business database, and their DDL for both engines.
//
// Each table is one line: "Name: Column Type[=default], ...". Types: T text, N number,
// I integer, B yes/no, D date-time text, H time-of-day text, M memo, L long binary,
// A autonumber. Columns appear in their declared (positional) order.
#include "data/schema.h"

#include <QHash>

namespace lanvira {
namespace {

// Holds the whole schema as compact text lines in kTables and kIndexes, parses them once on first
// use into TableDef and IndexDef lists, and renders those lists as CREATE TABLE and CREATE INDEX
// text for SQLite or PostgreSQL. schemaTables and schemaIndexes keep the parsed lists in
// function-local statics, so the references they return, and the pointers handed out by findTable
// and TableDef::column, stay valid for the rest of the program. parseTables turns each type letter
// into a ColumnType through typeFromCode. columnSql then maps each ColumnType to the engine's
// column type and default clause. schemaStatements emits every table before any index, each group
// in array order, because an index needs its table to exist already.
const char *const kTables[] = {
    // Venue
    "TableClass: TC_Name T, TC_ImageName T, TC_Memo T, TC_ChangeMinutes I, TC_MinMinutes I, TC_MaxMinutes I",
    "TableClassConsumerInf: TC_Name T, CM_Name T, CM_ClassName T, TC_IsBaseFee I, TC_IsUsed I=1",
    "TableInf: T_No T, T_Name T, TC_Name T, T_ControlIndex I, T_Waiter T, T_CurrentState I=0, T_LightState I=0, "
    "T_LastOP T='0', T_Memo T",
    "BarCounter: bc_name T",
    "CashBar: cb_name T, bc_name T, BC_HaveStocks B=0, BC_Memo T",
    "Employee: Ep_name T, ep_role T",
    "VenueInf: VI_Name T, VI_Address T, VI_Tel T",

    // Items and tariffs
    "ConsumerClass: cm_ClassName T, CM_FatherClass T, cm_isbasefee B=0, CM_Level I, CM_Memo T, CM_showindex I",
    "Consumer: CM_ClassName T, CM_Name T, CM_Unit T, CM_CountUnit N, CM_Fee N, CM_OutSalePrice N, CM_MinStart I, "
    "CM_FeeType I, CM_TC_Point N, CM_TC_Employee T, CM_TC_Role T, CM_Isdiscount B=0, CM_IsMinusStore B=0, "
    "CM_ISShare B=0, CM_ISBaseFee B=0, CM_ShortName T, Fee_unit I",
    "BindSaleInf: cm_name T, Bind_cm_name T, Bind_count N, memo T",
    "ConsumerStyle: CS_Name T, TC_Name T, CM_Name T",
    "DisCountStyle: DS_Name T, TC_Name T, CM_Name T, MC_MemberClass T, DS_ISClass B=0, DS_IsDisCount B=0, "
    "DS_StartTime H, DS_EndTime H, DS_W1_DisCountValue N, DS_W2_DisCountValue N, DS_W3_DisCountValue N, "
    "DS_W4_DisCountValue N, DS_W5_DisCountValue N, DS_W6_DisCountValue N, DS_W7_DisCountValue N, "
    "DS_W8_DisCountValue N, DS_MinMinutes N, DS_MinPay N, DS_IsDefault I=0",
    "ConsumerFeeModeSet: CM_ClassName T, CM_Name T, MC_Name T, MinPay N, AutoChangeMinutes I, BCFee I, "
    "MaxMinutes I, CFM_Type I=0, Fee_unit I",
    "ConsumerDiscount: Mc_Name T, ConsumerClass T, Card_ZeroDiscount N, Card_Discount N",
    "Holiday: Holiday_date T, Discription T, VMemo T",

    // Play at tables
    "PlayRecord: P_ID T, T_Name T, P_StartTime D, P_EndTime D, M_ID T, M_Class T, P_FeeType T, P_Oprationer T, "
    "P_TCName T, P_DisCountType T, P_State I=0, P_TotalPlayTime I, P_BaseFee N, P_GoodsFee N, P_ServicesFee N, "
    "P_RentFee N, P_otherFee N, P_TotalFee N, P_YS N, P_KNKC N, P_XJZF N, p_zl N, P_BindFee N, "
    "P_Bindtablescount I, p_parentid T, P_PayType T, p_cashtype T, P_CashOp T, P_CashTime D, P_Undefined M, "
    "P_Memo T, P_RunPlan T",
    "TableConsumerDetail: TCD_ID A, P_ID T, T_Name T, CM_Name T, P_Count N, P_FeeType I, P_ConsumerTime D, "
    "p_EndTime D, P_Fee N, P_ssFee N, P_ISBaseFee B=0, p_state I, P_Tcr T, p_tce N, p_tc I=0, P_BarCounter T, "
    "p_parentid T",
    "TimeRecord: P_ID T, P_StartTime D, P_EndTime D='0', P_Memo T='0'",
    "ChangeTableRecord: P_oldid T, P_NewId T, OldTable T, NewTable T, ChangeTime D, ChangeType T, OP T, P_path T, "
    "P_oldStartTime T, P_OldMoney T",
    "WarningRecord: ID A, p_id T, T_Name T, WR_dis T, WR_SetTime D, WR_Time D, WR_state I=0",
    "LightOPTempRecord: T_Name T, OP_Action I, OP_Name T, OP_Time D, op_type I, op_do I=0",
    "BackGoodsRecord: BGR_ID A, P_Id T, CM_Name T, BGR_Count N, BGR_Time D, BGR_OP T, BGR_Type I, BGR_Bar T, "
    "BGR_Table T, TCR T, bi_time D",

    // Members
    "MemberClass: MC_MemberClass T, MC_CardConsumer T, MC_BasePoint N, MC_ChangeUnit N, MC_ChangePoint N, "
    "mc_consumers T, MC_InputUnit N, MC_InpuntSendPoint N, MC_Memo T, MC_Swip T, MC_AutoChange N",
    "Member: M_id T, M_Name T, MC_MemberClass T, M_Borndate D, M_tel T, M_IDCode T, M_Password T, M_YE N=0, "
    "M_XFZE N=0, M_JF N=0, M_PHoto L, M_TJR T, M_Mindate D, M_MaxDate D, M_State T, M_RecordDate D, "
    "M_Recorder T, M_TotalBasefee N=0, M_TotalGoodsfee N=0, M_totalServicesfee N=0, M_TotalRentfee N=0, "
    "M_totalotherfee N=0, M_TotalTimes I=0, M_IsICCard B=0, M_Memo T, M_Swip T",
    "ModifyBefore: M_id T, M_Name T, MC_MemberClass T, M_Borndate D, M_tel T, M_IDCode T, M_Password T, M_YE N, "
    "M_XFZE N, M_JF N, M_PHoto L, M_TJR T, M_Mindate D, M_MaxDate D, M_State T, M_RecordDate D, M_Recorder T, "
    "M_TotalBasefee N, M_TotalGoodsfee N, M_totalServicesfee N, M_TotalRentfee N, M_totalotherfee N, "
    "M_TotalTimes I, M_IsICCard B=0, M_Memo T, M_Swip T",
    "ModifyAfter: M_id T, M_Name T, MC_MemberClass T, M_Borndate D, M_tel T, M_IDCode T, M_Password T, M_YE N, "
    "M_XFZE N, M_JF N, M_PHoto L, M_TJR T, M_Mindate D, M_MaxDate D, M_State T, M_RecordDate D, M_Recorder T, "
    "M_TotalBasefee N, M_TotalGoodsfee N, M_totalServicesfee N, M_TotalRentfee N, M_totalotherfee N, "
    "M_TotalTimes I, M_IsICCard B=0, M_Memo T, M_Swip T",
    "ResultRecord: R_ID A, Card_id T, R_BeforeMoney N, R_InputMoney N, R_afterMoney N, R_OP T, R_date D, "
    "R_time T, R_Memo T, R_GiveCent N, R_SendMoney N",
    "CentExchangeRecord: Card_id T, Ex_Changecent N, Ex_ChangeGoods T, Ex_date D, Ex_Time T, Ex_op T, Cent_Ye N, "
    "Vmemo T",
    "GuestStoreRecord: M_id T, GS_StoreGoods T, GS_BoxId T, GS_StoreTime D, GS_LastOp T, GS_State T, GS_Memo T, "
    "GS_OutTime D",
    "StoreBox: sb_name T",
    "Memberchange_Log: ML_ID A, ML_Type T, ML_BeforeYe N, ML_BeforeJf N, ML_ChangeJE N, ML_ChangeJF N, ML_DoID T, "
    "M_Memo T, CardId T='0', op_name T, ML_Date D, vdo I=0",
    "SynMemberRecord: M_id T, SynReason T, SynTime D, SynType T, OP_Name T, Bh_WS T",
    "MemberSynRecord: M_id T, M_SynTime D",
    "Syn_log: SL_ID A, SL_Time D, SL_Memo M",
    // Wrong card passwords in a row, per card (Member keeps its column order for positional inserts)
    "MemberCardLock: M_id T, CL_Fails I=0, CL_LastFail D",

    // Goods and stock
    "Goods: G_Name T, G_ShortName T, GC_Name T, G_Unit T, G_Made T, G_Suppliers T, G_Price N, G_Sale_Price N, "
    "G_OutSale_price N, StoreLimit1 N, StoreLimit2 N, G_Cent N, G_Memo T",
    "GoodsClass: gc_name T",
    "Customer: C_Name T, C_Type T, C_Contact T, C_Address T, C_Phone T, C_BanKId T, C_RegNumber T, C_Memo T, "
    "c_regdate D",
    "Stocks: s_gn T, s_GC N",
    "Bar_Stocks: s_gn T, s_gc N, bar_name T",
    "InHistory: sl_id A, IH_Gn T, IH_Count N, IH_Price N, IH_Date D",
    "OutHistory: P_Id T, CM_Name T, CM_OutCount N, CM_GetOp T, CM_OutTime D, Cm_OutType I=0, CM_OutOp T, "
    "CM_OutUndefined M, OH_ID A",
    "OutSaleRecord: OSR_ID A, OS_ID T, CM_Name T, OS_SaleCount N, OS_SalePrice N, OS_Fee N, OS_Time D, OS_OP T, "
    "OS_TCR T, OS_TCE N, OS_TC I=0, OS_State I, OS_Barcounter T, OS_MID T, OS_FeeTIme D, os_sfr T",
    "OutSaleBackRecord: OSBR_ID A, osb_id T, cm_name T, os_backCount N, os_BackJE N, OS_Reseaon T, OS_Op T, "
    "OS_Time D, OSB_Yjkc T, TCR T, BI_Time D",

    // Kept only so the data clean-up finds them
    "GoodsStorageHis: GSH_ID A, G_Name T, GSH_Count N, G_StorageDate D, GSH_Memo T",
    "ShoppingList: SL_ID A, SL_Name T, SL_State D, SL_Memo T",
    "ShoppingListDetails: SLD_ID A, SL_ID I, G_Name T, SLD_Count N, SLD_Memo T",
    "TransFerRecord: TS_ID A, G_Name T, TS_Count N, TS_From T, TS_To T, TS_Time D, TS_Memo T",
    "PriceDetail: PD_ID A, CM_Name T, PD_Price N, PD_Memo T",
    "RentGoods: RG_ID A, RG_Name T, RG_Memo T",
    "ServicesGoods: SG_ID A, SG_Name T, SG_Memo T",
    "storehouse: SH_ID A, SH_Name T, SH_Memo T",
    "Assets: AS_ID A, AS_Name T, AS_Memo T",
    "AccreditRecord: AR_ID A, AR_OP T, AR_Time D, AR_Memo T",
    "Login_Log: LL_ID A, Login_OP T, Login_Time D, Login_Memo T",

    // Staff, settings and logs
    "SysUser: SU_ID T, SU_Name T, SU_PASS T, SR_NAME T, su_pms T, su_pmspass T, su_shortMenu T, su_ty I=0",
    "SysRole: SR_Name T, SR_PMS0 T, SR_PMS1 T, SR_Memo T",
    "RoePMSItem: sr_Name T, SR_Pms T, SR_PMSItem T",
    "SysMenu: sm_id I, SM_Name T, SM_FatherID I, SM_Order I, SM_ImageIndex I, SM_IsShortcuts B=0, SM_Type I=0, "
    "SM_Link T, sm_memo T",
    "SysMenuClass: SMC_ID I, SMC_Name T, smc_order I",
    "SysSet: ss_op T, ss_in T, ss_iv T, ss_It I=0, SS_Ip I, ss_index I",
    "SysSetItems: ss_In T, ss_defult T, ss_DS T, SS_ValueType I=0, ss_index I, ss_CIndex I",
    "SyssetClass: ss_index I, SS_CN T",
    "SysSetStemp: stemp I, stips M, vmoudle T, isover I=0",
    "SysLog: log_id A, log_op T, log_type T, log_time D",
    "ChangeUserRecord: cr_Id A, Cr_Jbr T, CR_kssj D, cr_bar T, CR_Jsr T, CR_Jbsj D, CR_Jbzk M, cr_state I=0",
    "TcRecord: tc_id A, tcr T, tcje N, tcrq D, tcjsr T, tcjl M",
    "Total_Result: Total_FN T, Total_IN T, Total_Value N, Total_BeginTime D, Total_EndTime D, total_op T",
    "SchemaInfo: SI_Key T, SI_Value T",
};

// name: table(columns)[ where condition]; "unique" marks unique indexes.
const char *const kIndexes[] = {
    "unique ux_playrecord_pid: PlayRecord(P_ID)",
    "unique ux_playrecord_open_table: PlayRecord(T_Name) where P_State = 0",
    "ix_playrecord_start: PlayRecord(P_StartTime)",
    "ix_playrecord_parent: PlayRecord(p_parentid)",
    "unique ux_tableinf_no: TableInf(T_No)",
    "unique ux_tableinf_name: TableInf(T_Name)",
    "unique ux_tableinf_channel: TableInf(T_ControlIndex) where T_ControlIndex > 0",
    "unique ux_tableclass_name: TableClass(TC_Name)",
    "unique ux_consumer_name: Consumer(CM_Name)",
    "unique ux_goods_name: Goods(G_Name)",
    "unique ux_stocks_goods: Stocks(s_gn)",
    "unique ux_barstocks_goods: Bar_Stocks(s_gn, bar_name)",
    "unique ux_customer_name: Customer(C_Name)",
    "unique ux_member_id: Member(M_id)",
    "unique ux_membercardlock_id: MemberCardLock(M_id)",
    "unique ux_memberclass_name: MemberClass(MC_MemberClass)",
    "unique ux_sysuser_name: SysUser(SU_Name)",
    "unique ux_sysuser_id: SysUser(SU_ID)",
    "unique ux_feemodeset_key: ConsumerFeeModeSet(CM_ClassName, CM_Name, MC_Name)",
    "unique ux_schemainfo_key: SchemaInfo(SI_Key)",
    "ix_detail_pid: TableConsumerDetail(P_ID)",
    "ix_detail_parent: TableConsumerDetail(p_parentid)",
    "ix_detail_time: TableConsumerDetail(P_ConsumerTime)",
    "ix_timerecord_pid: TimeRecord(P_ID)",
    "ix_discountstyle_key: DisCountStyle(DS_Name, TC_Name, CM_Name, MC_MemberClass)",
    "ix_sysset_op: SysSet(ss_op, ss_in)",
    "ix_syslog_time: SysLog(log_time)",
    "ix_memberchange_date: Memberchange_Log(ML_Date)",
    "ix_outsale_time: OutSaleRecord(OS_Time)",
    "ix_lighttemp_table: LightOPTempRecord(T_Name, op_do)",
};

// Only a bare letter arrives here, because parseTables has already cut any "=default" off the type
// token. For example, "B=0" reaches this function as "B" and yields YesNo.
ColumnType typeFromCode(const QString &code)
{
    // Built once on the first call; C++ initializes a function-local static exactly once, even
    // when several threads make that first call at the same time.
    static const QHash<QString, ColumnType> map = {
        {QStringLiteral("T"), ColumnType::Text},     {QStringLiteral("N"), ColumnType::Number},
        {QStringLiteral("I"), ColumnType::Integer},  {QStringLiteral("B"), ColumnType::YesNo},
        {QStringLiteral("D"), ColumnType::DateTime}, {QStringLiteral("H"), ColumnType::Time},
        {QStringLiteral("M"), ColumnType::Memo},     {QStringLiteral("L"), ColumnType::Blob},
        {QStringLiteral("A"), ColumnType::Identity},
    };
    const auto it = map.find(code);
    // The assert fires only in debug builds. In a release build an unknown letter falls through to
    // Text, so a mistyped code still produces a working text column.
    Q_ASSERT_X(it != map.end(), "schema", "unknown column type code");
    return it == map.end() ? ColumnType::Text : *it;
}

// Each line is cut at its first colon into the table name and the column list; the list is split
// on commas, and each entry is split on spaces. "StoreBox: sb_name T" gives table StoreBox with
// one Text column sb_name and no default. Columns keep the order they are written in, which is the
// order CREATE TABLE will use. A default may therefore contain neither a comma nor a space.
QList<TableDef> parseTables()
{
    QList<TableDef> tables;
    for (const char *line : kTables) {
        const QString text = QString::fromUtf8(line);
        // The first colon ends the table name, so every line must contain one.
        const int colon = text.indexOf(QLatin1Char(':'));
        TableDef t;
        t.name = text.left(colon).trimmed();
        const QStringList cols = text.mid(colon + 1).split(QLatin1Char(','));
        for (const QString &c : cols) {
            // SkipEmptyParts tolerates extra spaces. Each entry must still yield exactly a column
            // name and a type token.
            const QStringList parts = c.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            Q_ASSERT(parts.size() == 2);
            ColumnDef col;
            col.name = parts.at(0);
            QString type = parts.at(1);
            const int eq = type.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                col.defaultValue = type.mid(eq + 1);
                type = type.left(eq);
            }
            col.type = typeFromCode(type);
            t.columns << col;
        }
        tables << t;
    }
    return tables;
}

// Worked through one line: "unique ux_tableinf_channel: TableInf(T_ControlIndex) where
// T_ControlIndex > 0" gives unique = true, name ux_tableinf_channel, table TableInf, columns
// [T_ControlIndex] and where "T_ControlIndex > 0".
QList<IndexDef> parseIndexes()
{
    QList<IndexDef> out;
    for (const char *line : kIndexes) {
        QString text = QString::fromUtf8(line);
        IndexDef ix;
        if (text.startsWith(QLatin1String("unique "))) {
            ix.unique = true;
            // 7 is the length of "unique ", trailing space included.
            text = text.mid(7);
        }
        const int colon = text.indexOf(QLatin1Char(':'));
        ix.name = text.left(colon).trimmed();
        QString rest = text.mid(colon + 1).trimmed();
        // The spaces around "where" are part of the search text, and 7 is its length. The
        // condition is copied verbatim into both dialects, so it must be valid SQL for each of
        // them.
        const int where = rest.indexOf(QLatin1String(" where "));
        if (where >= 0) {
            ix.where = rest.mid(where + 7).trimmed();
            rest = rest.left(where);
        }
        const int open = rest.indexOf(QLatin1Char('('));
        ix.table = rest.left(open).trimmed();
        // Columns are taken from between the first '(' and the last ')'. For example,
        // "Bar_Stocks(s_gn, bar_name)" gives "s_gn, bar_name", which splits into two trimmed
        // names.
        const QString cols = rest.mid(open + 1, rest.lastIndexOf(QLatin1Char(')')) - open - 1);
        for (const QString &c : cols.split(QLatin1Char(',')))
            ix.columns << c.trimmed();
        out << ix;
    }
    return out;
}

// DateTime, Time and Memo are stored as text, YesNo as an integer, and Number as a floating type.
// For example, "M_YE N=0" renders as "M_YE double precision DEFAULT 0" for PostgreSQL and "M_YE
// REAL DEFAULT 0" for SQLite.
QString columnSql(const ColumnDef &c, Dialect d)
{
    // Any dialect other than Postgres gets the SQLite spellings.
    const bool pg = d == Dialect::Postgres;
    // Text in PostgreSQL uses the C collation so that ORDER BY gives the same (byte)
    // order as SQLite's default.
    const QString text = pg ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT");
    QString type;
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::DateTime:
    case ColumnType::Time:
    case ColumnType::Memo:
        type = text;
        break;
    case ColumnType::Number:
        type = pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
        break;
    case ColumnType::Integer:
    case ColumnType::YesNo:
        type = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
        break;
    case ColumnType::Blob:
        type = pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
        break;
    case ColumnType::Identity:
        // Identity returns before the default is added, so a default written on an A column is
        // dropped. Each A column becomes the primary key, so a table can hold at most one.
        return c.name + (pg ? QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                            : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    }
    QString out = c.name + QLatin1Char(' ') + type;
    if (!c.defaultValue.isEmpty())
        out += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return out;
}

} // namespace

// Linear case-insensitive scan that returns the first match, or nullptr when no column matches.
// The pointer points into columns, so it lives as long as this TableDef and its list stay
// unchanged.
const ColumnDef *TableDef::column(const QString &wanted) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The names come back in declared order, the same order createTableStatement writes the columns.
QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const ColumnDef &c : columns)
        out << c.name;
    return out;
}

// Parsed on the first call only; every later call returns the same list.
const QList<TableDef> &schemaTables()
{
    static const QList<TableDef> tables = parseTables();
    return tables;
}

const QList<IndexDef> &schemaIndexes()
{
    static const QList<IndexDef> indexes = parseIndexes();
    return indexes;
}

// Linear case-insensitive scan, so findTable("playrecord") returns the PlayRecord entry; an
// unknown name gives nullptr.
const TableDef *findTable(const QString &name)
{
    for (const TableDef &t : schemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// For example, StoreBox becomes "CREATE TABLE StoreBox (sb_name TEXT)" for SQLite and "CREATE
// TABLE StoreBox (sb_name text COLLATE "C")" for PostgreSQL.
QString createTableStatement(const TableDef &table, Dialect dialect)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << columnSql(c, dialect);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
}

// Goes through the same columnSql as createTableStatement, so a column added by ALTER TABLE gets
// the same type and default text as one created with its table.
QString columnDefinition(const ColumnDef &column, Dialect dialect)
{
    return columnSql(column, dialect);
}

// Produces the same text for both engines. For example, ux_playrecord_open_table becomes "CREATE
// UNIQUE INDEX ux_playrecord_open_table ON PlayRecord (T_Name) WHERE P_State = 0". That partial
// unique index allows at most one PlayRecord row with P_State 0 for each table name.
QString createIndexStatement(const IndexDef &ix, bool ifNotExists)
{
    QString sql = QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
                      .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                           ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), ix.name, ix.table,
                           ix.columns.join(QStringLiteral(", ")));
    if (!ix.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + ix.where;
    return sql;
}

// Both CREATE TABLE and CREATE INDEX are written without IF NOT EXISTS, so running this list on a
// database that already has these objects fails at the first statement.
QStringList schemaStatements(Dialect dialect)
{
    QStringList out;
    for (const TableDef &t : schemaTables())
        out << createTableStatement(t, dialect);
    for (const IndexDef &ix : schemaIndexes())
        out << createIndexStatement(ix);
    return out;
}

} // namespace lanvira
