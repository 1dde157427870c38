// Clearing business and base data.
#include "settings/dataclearing.h"

#include "access/roles.h"
#include "backup/backup.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/password.h"
#include "common/timetext.h"
#include "data/db.h"
#include "data/parameters.h"

namespace lanvira {
namespace {

// Tables emptied whole by clearBusinessData; table states are not deleted but reset by
// setTablesIdle in the same transaction.
const char *const kBusinessTables[] = {
    "PlayRecord", "TableConsumerDetail", "TimeRecord", "WarningRecord", "ChangeTableRecord", "BackGoodsRecord",
    "ResultRecord", "ChangeUserRecord", "OutSaleRecord", "OutSaleBackRecord", "LightOPTempRecord", "ModifyBefore",
    "ModifyAfter", "Memberchange_Log", "SysLog", "Syn_log", "SynMemberRecord"};

// SysLog is emptied here too, yet clearBaseData writes its log entry after the deletes, so that
// one entry remains.
const char *const kBaseTables[] = {
    "tableinf", "tableclass", "Member", "MemberClass", "BarCounter", "Bar_Stocks", "Stocks", "BackGoodsRecord",
    "CentExchangeRecord", "Consumer", "ConsumerClass", "ConsumerDiscount", "ConsumerFeeModeSet", "ConsumerStyle",
    "DisCountStyle", "Employee", "Goods", "GoodsClass", "GoodsStorageHis", "GuestStoreRecord", "Holiday", "InHistory",
    "Login_Log", "OutHistory", "OutSaleBackRecord", "PriceDetail", "RentGoods", "ServicesGoods",
    "ShoppingListDetails", "TableConsumerDetail", "TableClassConsumerInf", "SysLog", "storehouse", "StoreBox"};

// Every business row of the initialisation's "所有".
const char *const kAllBusinessTables[] = {
    "PlayRecord", "TableConsumerDetail", "TimeRecord", "OutSaleRecord", "OutSaleBackRecord", "LightOPTempRecord",
    "ChangeTableRecord", "CentExchangeRecord", "ChangeUserRecord", "GuestStoreRecord", "Login_Log",
    "Memberchange_Log", "MemberSynRecord", "ResultRecord", "TransFerRecord", "OutHistory", "InHistory",
    "ShoppingList", "ShoppingListDetails", "Tcrecord", "SynMemberRecord", "BackGoodsRecord", "WarningRecord",
    "AccreditRecord", "SysLog", "GoodsStorageHis", "ModifyBefore", "ModifyAfter"};

// The rows of "部分" that stand on their own, by their date column.
const std::pair<const char *, const char *> kDatedTables[] = {
    {"OutSaleBackRecord", "OS_Time"},   {"LightOPTempRecord", "OP_Time"}, {"ChangeTableRecord", "ChangeTime"},
    {"CentExchangeRecord", "Ex_Date"},  {"ChangeUserRecord", "CR_Jbsj"},  {"GuestStoreRecord", "GS_StoreTime"},
    {"Login_Log", "Login_Time"},        {"Memberchange_Log", "ML_Date"},  {"MemberSynRecord", "M_SynTime"},
    {"ResultRecord", "R_Date"},         {"TransFerRecord", "TS_Time"},    {"OutHistory", "cm_outTime"},
    {"InHistory", "IH_Date"},           {"BackGoodsRecord", "BGR_Time"},  {"SysLog", "log_time"},
    {"GoodsStorageHis", "G_StorageDate"}};

// The class that splits consumers between the 商品类 and 非商品类 groups; a consumer with a NULL class
// counts as non-goods.
const QString kGoodsClass = QStringLiteral("消费类商品");

struct Group {
    const char *name;
    QStringList statements;
};

// Each group's name is both the text shown for selection and the key an InitialisationRequest
// picks it by; its statements run in the listed order.
QList<Group> groups()
{
    // Builds an unconditional DELETE for each named table.
    const auto all = [](std::initializer_list<const char *> tables) {
        QStringList out;
        for (const char *t : tables)
            out << QStringLiteral("DELETE FROM ") + QString::fromLatin1(t);
        return out;
    };
    // Several groups share tables such as ConsumerStyle or DisCountStyle, so choosing two of them
    // just empties those tables twice.
    return {
        {"系统操作员信息",
         {QStringLiteral("DELETE FROM SysUser WHERE SU_Name <> 'Admin'"),
          QStringLiteral("DELETE FROM SysSet WHERE ss_op <> 'Admin'")}},
        {"吧台信息", all({"BarCounter"})},
        {"物品管理信息", all({"Assets"})},
        {"消费品相关信息（包含商品类及其他类别所有消费品及收费方案）",
         all({"Consumer", "Goods", "GoodsClass", "ConsumerFeeModeSet", "DisCountStyle", "ConsumerStyle"})},
        {"商品类消费品",
         {QStringLiteral("DELETE FROM Goods"),
          QStringLiteral("DELETE FROM Consumer WHERE CM_ClassName = '") + kGoodsClass + QLatin1Char('\'')}},
        {"非商品类消费品",
         all({"ConsumerFeeModeSet", "DisCountStyle", "ConsumerStyle"})
             << QStringLiteral("DELETE FROM Consumer WHERE CM_ClassName IS NULL OR CM_ClassName <> '") + kGoodsClass +
                    QLatin1Char('\'')},
        {"桌台信息（此信息包含消费模式及收费方案信息）",
         all({"tableinf", "tableclass", "ConsumerStyle", "DisCountStyle", "ConsumerFeeModeSet",
              "TableClassConsumerInf"})},
        {"会员信息（此信息包含消费模式及收费方案信息）",
         all({"MemberClass", "Member", "ModifyAfter", "ModifyBefore", "DisCountStyle", "ConsumerFeeModeSet",
              "ConsumerDiscount", "ConsumerStyle"})},
        {"消费方案信息", all({"ConsumerStyle"})},
        {"仓库信息", all({"storehouse", "Bar_Stocks", "Stocks"})},
        {"人事信息", all({"Employee"})},
        {"节假日设置信息", all({"Holiday"})},
    };
}

// Takes any range of table names, so each fixed table list above can be passed as is.
void deleteAll(Db &db, const auto &tables)
{
    for (const char *t : tables)
        db.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
}

void setTablesIdle(Db &db)
{
    // Every table row is reset, with no WHERE clause, so no table stays shown as busy or lit once
    // its bills are gone.
    db.execute(QStringLiteral("UPDATE TableInf SET T_CurrentState = 0, T_LightState = 0"));
}

// Business rows up to `cutoff`; open bills, pending take-away slips and what hangs on them stay.
void deleteBusinessBefore(Db &db, const QString &cutoff)
{
    // A bill goes when it started by then and is no longer open, nor part of an open bill.
    const QString oldBills =
        QStringLiteral("SELECT p.P_ID FROM PlayRecord p WHERE p.P_StartTime <= :v1 AND p.P_State <> 0 AND NOT EXISTS "
                       "(SELECT 1 FROM PlayRecord o WHERE o.P_State = 0 AND o.P_ID = p.p_parentid)");
    // Child rows go first: their subquery reads PlayRecord, so deleting the bills first would
    // leave every child row behind.
    for (const char *child : {"TableConsumerDetail", "TimeRecord", "WarningRecord"})
        db.execute(QStringLiteral("DELETE FROM %1 WHERE P_ID IN (%2)").arg(QString::fromLatin1(child), oldBills),
                   {cutoff});
    db.execute(QStringLiteral("DELETE FROM PlayRecord WHERE P_ID IN (%1)").arg(oldBills), {cutoff});
    // Only slips with OS_State 1 or more go; pending slips with state 0 stay whatever their time.
    db.execute(QStringLiteral("DELETE FROM OutSaleRecord WHERE OS_Time <= :v1 AND OS_State >= 1"), {cutoff});
    // Details are deleted before their lists for the same reason: the subquery needs the
    // ShoppingList rows still present.
    db.execute(QStringLiteral("DELETE FROM ShoppingListDetails WHERE SL_ID IN "
                              "(SELECT SL_ID FROM ShoppingList WHERE SL_State <= :v1)"),
               {cutoff});
    db.execute(QStringLiteral("DELETE FROM ShoppingList WHERE SL_State <= :v1"), {cutoff});
    // A row whose date equals the cutoff exactly is deleted as well, since each comparison is <=.
    for (const auto &[table, column] : kDatedTables)
        db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 <= :v1")
                       .arg(QString::fromLatin1(table), QString::fromLatin1(column)),
                   {cutoff});
}

std::optional<AdminOutcome> refusal(Db &db, const ClearRequest &r)
{
    // The role is checked before the password, so a non-administrator is refused without any
    // password check.
    if (r.role != role::Administrator)
        return maintenance::refused(QStringLiteral("只有系统管理员才能清空数据！"));
    if (!clearPasswordMatches(db, r.password))
        return maintenance::refused(kClearPasswordWrong, QStringLiteral("password"));
    return std::nullopt;
}

std::optional<AdminOutcome> backupFirst(Db &db, const Clock &clock, const ClearRequest &r)
{
    // The backup runs before the transaction opens; a failed copy returns here so no table has
    // been touched.
    const BackupOutcome copy = backupDatabase(db, r.backupFolder, clock.now());
    if (!copy.ok)
        return maintenance::refused(QStringLiteral("清空前备份数据库失败，数据未清空：") + copy.message);
    return std::nullopt;
}

} // namespace

bool clearPasswordMatches(Db &db, const QString &typed)
{
    // The typed text is compared with the clear-data parameter stored under the administrator
    // account, or its default when none is stored.
    return passwordMatches(parameterOrDefault(db, role::AdminAccount, param::ClearDataPassword), typed);
}

AdminOutcome clearBusinessData(Db &db, const Clock &clock, const ClearRequest &r, bool confirmed)
{
    if (auto refused = refusal(db, r))
        return *refused;
    // An unconfirmed call only returns the question; the caller calls again with confirmed true to
    // act.
    if (!confirmed)
        return maintenance::question(
            QStringLiteral("此功能为测试期间清空营业数据用，是否真的要清空所有营业数据？？"));
    if (auto failed = backupFirst(db, clock, r))
        return *failed;
    // The idle reset, the deletes and the log entry are committed together.
    Transaction tx(db);
    setTablesIdle(db);
    deleteAll(db, kBusinessTables);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("清空:全部营业数据"));
    tx.commit();
    return maintenance::done(QStringLiteral("营业数据已经被清空！"));
}

AdminOutcome clearBaseData(Db &db, const Clock &clock, const ClearRequest &r, bool confirmed)
{
    if (auto refused = refusal(db, r))
        return *refused;
    if (!confirmed)
        return maintenance::question(
            QStringLiteral("此功能为营业初期清空基础数据用，是否真的要清空所有基础数据？？"));
    if (auto failed = backupFirst(db, clock, r))
        return *failed;
    Transaction tx(db);
    // Unlike clearBusinessData, table states are left as they are here.
    deleteAll(db, kBaseTables);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("清空:全部基础数据"));
    tx.commit();
    return maintenance::done(QStringLiteral("基础数据已经被清空！"));
}

QStringList initialisationGroups()
{
    QStringList out;
    for (const Group &g : groups())
        out << QString::fromUtf8(g.name);
    return out;
}

AdminOutcome initialiseData(Db &db, const Clock &clock, const ClearRequest &r, const InitialisationRequest &what,
                            bool confirmed)
{
    // The chosen groups keep the order of groups(), not the order in which the request names them.
    const QList<Group> known = groups();
    QList<Group> chosen;
    for (const Group &g : known)
        if (what.groups.contains(QString::fromUtf8(g.name)))
            chosen << g;
    // An unknown group name refuses the whole request before anything is deleted, even when other
    // names are valid.
    for (const QString &name : what.groups)
        if (!initialisationGroups().contains(name))
            return maintenance::refused(QStringLiteral("没有此数据分组：") + name);
    // A request that names no group and no business rows is refused.
    if (chosen.isEmpty() && what.business == InitialisationRequest::Business::None)
        return maintenance::refused(QStringLiteral("请选择要清空的数据！"));
    // Input checks come before the role and password checks, so a missing date is reported first.
    if (what.business == InitialisationRequest::Business::Before && !what.before.isValid())
        return maintenance::refused(QStringLiteral("请选择日期！"), QStringLiteral("date"));
    if (auto refused = refusal(db, r))
        return *refused;
    if (!confirmed)
        return maintenance::question(
            QStringLiteral("请在此操作前备份您的数据库，以防止数据丢失！是否真的要清空所有营业数据？"));
    // The backup happens only after confirmation, so a declined question creates no copy.
    if (auto failed = backupFirst(db, clock, r))
        return *failed;

    Transaction tx(db);
    QStringList cleared;
    for (const Group &g : chosen) {
        for (const QString &sql : g.statements)
            db.execute(sql);
        cleared << QString::fromUtf8(g.name);
    }
    switch (what.business) {
    case InitialisationRequest::Business::None:
        break;
    case InitialisationRequest::Business::All:
        deleteAll(db, kAllBusinessTables);
        // With All every table is set idle, since no bill is left to keep one busy; Before leaves
        // states untouched because open bills survive.
        setTablesIdle(db);
        cleared << QStringLiteral("全部营业数据");
        break;
    case InitialisationRequest::Business::Before:
        // The cutoff is the text dayStartText gives for the chosen day, and each dated row is
        // compared with it.
        deleteBusinessBefore(db, dayStartText(what.before));
        cleared << dateText(what.before) + QStringLiteral("之前营业数据");
        break;
    }
    // The log lists each cleared part joined by commas, for example "清空:仓库信息,全部营业数据".
    writeSysLog(db, clock, r.operatorName, QStringLiteral("清空:") + cleared.join(QLatin1Char(',')));
    tx.commit();
    return maintenance::done(QStringLiteral("数据清理完毕！"));
}

} // namespace lanvira
