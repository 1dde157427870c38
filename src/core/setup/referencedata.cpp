// Reference rows of a new installation: parameter catalogue, menus, set-up steps,
// consumption classes, stations, roles and the Admin operator.
#include "setup/referencedata.h"

#include "access/authorise.h"
#include "access/roles.h"
#include "billing/feeclasses.h"
#include "common/permissions.h"
#include "setup/installer.h"
#include "data/parameters.h"

#include <vector>

namespace lanvira {
namespace {

// ---------------------------------------------------------------------------------------
// Menus. Every built-in role except the administrator gets the commands flagged for it;
// the administrator gets every command.

enum RoleBit : unsigned { ForCashier = 1u, ForStorekeeper = 2u, ForWaiter = 4u, ForEveryone = 7u };

struct MenuClassRow {
    int id;
    const char *name;
};

// The ids here are the classId values used by kCommands and menuCommands.
const MenuClassRow kMenuClasses[] = {
    {1, "前台营业"}, {2, "会员管理"}, {3, "商品库存"}, {4, "查询统计"},
    {5, "基础设置"}, {6, "系统管理"}, {7, "帮助"},
};

// roles is a mask of RoleBit values; 0 leaves the command to the administrator role alone, which
// receives every command.
struct CommandRow {
    const char *name;
    int classId;
    bool shortcut;
    MenuCommandType type;
    unsigned roles;
};

using T = MenuCommandType;

// In menu order; a command's order is its position within its class.
const CommandRow kCommands[] = {
    // 前台营业
    {"开台", 1, true, T::TableAction, ForCashier | ForWaiter},
    {"结账", 1, true, T::TableAction, ForCashier},
    {"换台", 1, true, T::TableAction, ForCashier},
    {"营业交班", 1, false, T::Window, ForCashier},
    // 会员管理
    {"发卡", 2, true, T::Window, ForCashier},
    {"充值", 2, true, T::Window, ForCashier},
    {"积分兑换", 2, false, T::Window, ForCashier},
    {"物品寄存", 2, false, T::Window, ForCashier},
    {"会员查询", 2, false, T::Window, ForCashier | ForWaiter},
    {"会员类别设置", 2, false, T::Window, 0},
    {"会员信息变动日志", 2, false, T::Window, 0},
    {"会员信息修改查询", 2, false, T::Window, 0},
    {"会员信息同步日志", 2, false, T::Link, 0},
    // 商品库存
    {"商品设置", 3, false, T::Window, ForStorekeeper},
    {"直接入库", 3, false, T::Window, ForStorekeeper},
    {"退货入库", 3, false, T::Window, ForStorekeeper},
    {"销售出库", 3, false, T::Window, ForStorekeeper},
    {"库存状态查询", 3, false, T::Window, ForStorekeeper},
    // 查询统计
    {"消费查询", 4, false, T::Window, ForCashier},
    {"外卖查询", 4, false, T::Window, ForCashier},
    {"换台查询", 4, false, T::Window, ForCashier},
    {"消费项目销售查询统计", 4, false, T::Window, ForStorekeeper},
    {"营业数据查询", 4, false, T::Window, 0},
    {"提成查询", 4, false, T::Window, 0},
    {"营业报表", 4, false, T::Window, 0},
    // 基础设置
    {"桌台类别设置", 5, false, T::Window, 0},
    {"桌台设置", 5, false, T::Window, 0},
    {"消费方案设置", 5, false, T::Window, 0},
    {"收费方案设置", 5, false, T::Window, 0},
    {"节假日管理", 5, false, T::Window, 0},
    // 系统管理
    {"系统营业参数设置", 6, false, T::Window, 0},
    {"系统角色管理", 6, false, T::Window, 0},
    {"系统操作员设置", 6, false, T::Window, 0},
    {"系统日志", 6, false, T::Window, 0},
    {"系统数据初始化", 6, false, T::Window, 0},
    {"如何开始", 6, false, T::Link, 0},
    // 帮助
    {"更换皮肤", 7, false, T::Shell, ForEveryone},
    {"帮助", 7, false, T::Shell, ForEveryone},
    {"关于", 7, false, T::Shell, ForEveryone},
};

// The two printer choices live in sm_memo of these rows; "0" is the first printer.
const QString kDefaultPrinterIndex = QStringLiteral("0");

// name refers to a role:: string, so rows are built where those strings outlive them; bit 0
// selects every command.
struct RoleRow {
    const QString &name;
    unsigned bit; // 0: every command
    const char *memo;
};

// ---------------------------------------------------------------------------------------
// Parameter catalogue.

struct PageRow {
    int index;
    const char *caption;
};

// "公用参数" is the page whose values the settings window saves for every operator at once.
const PageRow kParameterPages[] = {
    {1, "公用参数"}, {2, "结账设置"}, {3, "灯控设置"}, {4, "界面设置"},
};

// Stored as its integer value in SysSetItems.SS_ValueType.
enum ValueType { Text = 0, Number = 1 };

struct ParameterRow {
    int page;
    QString name;
    QString defaultValue; // a null value marks the clear-data password (set from the installer)
    const char *description;
    ValueType type;
};

// Returned in page order. insertParameterCatalogue numbers each row by its position within its
// page, so moving a row changes its ss_index.
std::vector<ParameterRow> parameterCatalogue()
{
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    auto text = [](const char *s) { return QString::fromUtf8(s); };
    return {
        // 公用参数
        {1, param::MoneyDecimals, text("2"), "金额计算结果保留的小数位数", Number},
        {1, param::BusinessDayStart, text("00:00:00"), "每个营业日的开始时间(HH:MM:SS)", Text},
        {1, param::ZeroStockSale, no, "吧台库存为0时是否仍可销售商品(是/否)", Text},
        {1, param::CashierSellsGoods, yes, "收银员是否可以销售商品(是/否)", Text},
        {1, param::OperateOthersTables, yes, "是否允许操作其他操作员开台的桌台(是/否)", Text},
        {1, param::DepositTablesMayOrder, no, "交押金且押金用完自动结账的桌台是否可以点商品(是/否)", Text},
        {1, param::VouchersAllowed, no, "结账时是否允许使用代金券(是/否)", Text},
        {1, param::VoucherNotAboveBaseFee, yes, "代金券金额不能超过基础消费额(是/否)", Text},
        {1, param::ForbidClockChange, no, "禁止修改计算机的系统日期和时间(是/否)", Text},
        {1, param::ClearDataPassword, QString(), "清空营业数据及基础数据时需输入的密码", Text},
        {1, param::BranchSync, no, "各分店之间同步会员卡信息(是/否)", Text},
        {1, param::SyncImportMinutes, text("9000000"), "从同步服务器导入会员卡信息的间隔(分钟)", Number},
        {1, param::SyncExportMinutes, text("9000000"), "向同步服务器输出会员卡信息的间隔(分钟)", Number},
        {1, param::SyncServer, text("127.0.0.1"), "会员卡信息同步服务器的地址", Text},
        // 结账设置
        {2, param::PrintReceipt, yes, "结账时打印消费小票(是/否)", Text},
        {2, param::ReceiptGoodsLines, yes, "消费小票中列出消费品明细(是/否)", Text},
        {2, param::ReceiptTableChangeLines, yes, "消费小票中列出换台及并单明细(是/否)", Text},
        {2, param::MustTypeCashReceived, text("0"), "1:结账时必须输入实收金额;0:实收金额自动填写", Number},
        {2, param::SpeakAmount, yes, "结账时语音报出金额(是/否)", Text},
        // 灯控设置
        {3, param::LampMake, text("1"), "1:只记录灯光状态;2:灯控器控制灯光", Number},
        {3, param::LampLocation, text("0"), "0:灯控器接在本机串口;1:通过灯控服务器控制", Number},
        {3, param::LampType, text("1"), "1:灯控器需应答;0:不需应答", Number},
        {3, param::LampPort, text(""), "灯控器所接串口,如COM2", Text},
        {3, param::LampBaudRate, text("0"), "灯控器串口通讯波特率", Number},
        {3, param::LampServerIp, text("127.0.0.1"), "灯控服务器的IP地址", Text},
        {3, param::LampServerPort, text("9999"), "灯控服务器接收信息的端口", Number},
        {3, param::LampOnOpenOffCheckout, text("1"), "1:开台自动开灯、结账自动关灯;0:不自动开关灯", Number},
        {3, param::LampOffOnPause, yes, "暂停计时时关闭桌台灯光(是/否)", Text},
        // 界面设置
        {4, param::ShowMainMenu, yes, "主界面显示主菜单栏(是/否)", Text},
        {4, param::ShowLeftMenu, yes, "主界面显示左侧菜单栏(是/否)", Text},
        {4, param::ShowToolbar, yes, "主界面显示快捷工具栏(是/否)", Text},
        {4, param::TakeAwayAndIssueReminders, no, "收银台自动提醒外卖收费,吧台自动提醒应出库商品(是/否)", Text},
    };
}

// ---------------------------------------------------------------------------------------
// Set-up guide. Steps 3, 5 and 11 have no window that marks them done, so a new hall
// would be held at them for ever ("进行此步操作" refuses while an earlier step is pending);
// they ship done and remain readable in the guide.

struct SetupStepRow {
    int step;
    const char *tip;
    const char *module;
    bool shippedDone;
};

// Listed in step order; rows marked true are stored as already done (isover 1).
const SetupStepRow kSetupSteps[] = {
    {setupstep::Operators,
     "第一步：设置系统操作员。为收银员、库管、服务员等建立操作员帐号，选择其角色并设置登录密码、授权密码和授权范围。",
     "系统操作员设置", false},
    {setupstep::Holidays, "第二步：设置节假日。节假日当天的桌台收费按收费方案中“节假日”一栏的价格或折扣计算。",
     "节假日管理", false},
    {setupstep::Parameters,
     "第三步：检查系统营业参数。包括金额保留小数位、营业开始时间、灯控方式、结账小票等，可针对不同操作员分别设置。",
     "系统营业参数设置", true},
    {setupstep::Goods, "第四步：录入商品及套餐。设置商品的类别、单位、进货价格、销售价格、外卖价格及提成比例。",
     "商品设置", false},
    {setupstep::StockIn, "第五步：商品入库。将商品录入仓库库存，并按吧台录入吧台库存，库存不足时将无法在桌台销售。",
     "直接入库", true},
    {setupstep::TableClasses, "第六步：设置桌台类别。如斯诺克、中式八球等，并选择该类桌台可以消费的项目类别。",
     "桌台类别设置", false},
    {setupstep::Tables, "第七步：设置桌台。录入桌台编号、名称、类别及对应的灯控编号，桌台编号决定桌台的显示顺序。",
     "桌台设置", false},
    {setupstep::MemberClasses, "第八步：设置会员类别。设置每类会员卡可支付的消费类别、积分规则及各类消费的折扣。",
     "会员类别设置", false},
    {setupstep::ConsumptionModes, "第九步：设置消费方案。为每类桌台指定开台时计费的基础消费项目，如台费、包场费。",
     "消费方案设置", false},
    {setupstep::ChargePlans,
     "第十步：设置收费方案。为每类桌台按时段、星期及节假日设置价格或折扣，并将一个方案设置为默认收费方案。",
     "收费方案设置", false},
    {setupstep::MemberCards, "第十一步：发放会员卡。设置完成后即可发卡、充值并开始营业。", "发卡", true},
};

// ---------------------------------------------------------------------------------------
// Consumption classes, goods categories, stations and lockers.

const char *const kGoodsClasses[] = {"酒水", "饮料", "香烟", "零食", "其他"};
// The same bar name is used for the BarCounter row and for the cashier station that draws on it.
const char *const kBarCounter = "吧台";
const char *const kCashierStation = "收银台";
const char *const kLockers[] = {"1号柜", "2号柜", "3号柜", "4号柜", "5号柜", "6号柜"};
const char *const kVenueName = "台球馆";

// Empty texts are stored as '' (never NULL), as the editors store them.
QString u8(const char *s)
{
    // Always returns a non-null empty string for empty input, so the bound value is stored as ''
    // rather than NULL.
    const QString out = QString::fromUtf8(s);
    return out.isEmpty() ? QStringLiteral("") : out;
}

// Menu classes are written first, then commands, both with the ids and orders built by menuClasses
// and menuCommands.
void insertMenus(Db &db)
{
    for (const MenuClassDef &c : menuClasses())
        db.execute(QStringLiteral("INSERT INTO SysMenuClass (SMC_ID, SMC_Name, smc_order) VALUES (:v1, :v2, :v3)"),
                   {c.id, c.name, c.order});
    for (const MenuCommandDef &m : menuCommands()) {
        // Only the checkout and business-report commands carry the default printer index "0" in
        // sm_memo; every other row gets ''.
        const bool printerModule = m.name == command::Checkout || m.name == command::BusinessReport;
        db.execute(QStringLiteral("INSERT INTO SysMenu (sm_id, SM_Name, SM_FatherID, SM_Order, SM_ImageIndex, "
                                  "SM_IsShortcuts, SM_Type, SM_Link, sm_memo) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9)"),
                   {m.id, m.name, m.classId, m.order, m.imageIndex, m.shortcut, static_cast<int>(m.type), m.link,
                    printerModule ? kDefaultPrinterIndex : QStringLiteral("")});
    }
}

void insertParameterCatalogue(Db &db, const QString &clearPasswordDigest)
{
    for (const PageRow &p : kParameterPages)
        db.execute(QStringLiteral("INSERT INTO SyssetClass (ss_index, SS_CN) VALUES (:v1, :v2)"),
                   {p.index, u8(p.caption)});
    // Counts rows per page: the first parameter on page 1 and the first on page 2 both get
    // ss_index 1, while ss_CIndex holds the page.
    QHash<int, int> rowOnPage;
    for (const ParameterRow &p : parameterCatalogue()) {
        // The one row with a null default takes the digest passed in; insertReferenceRows passes
        // the administrator's password digest.
        const QString value = p.defaultValue.isNull() ? clearPasswordDigest : p.defaultValue;
        db.execute(QStringLiteral("INSERT INTO SysSetItems (ss_In, ss_defult, ss_DS, SS_ValueType, ss_index, "
                                  "ss_CIndex) VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                   {p.name, value, u8(p.description), static_cast<int>(p.type), ++rowOnPage[p.page], p.page});
    }
}

void insertSetupSteps(Db &db)
{
    for (const SetupStepRow &s : kSetupSteps)
        db.execute(QStringLiteral("INSERT INTO SysSetStemp (stemp, stips, vmoudle, isover) VALUES (:v1, :v2, :v3, :v4)"),
                   {s.step, u8(s.tip), u8(s.module), s.shippedDone ? 1 : 0});
}

void insertHallBasics(Db &db)
{
    // The four consumption classes, all top-level, in the order bills show them.
    int showIndex = 0;
    // Classes are numbered in feeClasses order from 1, all under "无" at level 1, and only
    // kBaseFeeClass is flagged as a base fee.
    for (const QString &c : feeClasses())
        db.execute(QStringLiteral("INSERT INTO ConsumerClass (cm_ClassName, CM_FatherClass, cm_isbasefee, CM_Level, "
                                  "CM_Memo, CM_showindex) VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                   {c, QStringLiteral("无"), c == kBaseFeeClass, 1, QStringLiteral(""), ++showIndex});
    for (const char *g : kGoodsClasses)
        db.execute(QStringLiteral("INSERT INTO GoodsClass (gc_name) VALUES (:v1)"), {u8(g)});
    db.execute(QStringLiteral("INSERT INTO BarCounter (bc_name) VALUES (:v1)"), {u8(kBarCounter)});
    // The cashier station is tied to the bar counter inserted just above and is flagged as holding
    // stock.
    db.execute(QStringLiteral("INSERT INTO CashBar (cb_name, bc_name, BC_HaveStocks, BC_Memo) "
                              "VALUES (:v1, :v2, :v3, :v4)"),
               {u8(kCashierStation), u8(kBarCounter), true, QStringLiteral("")});
    for (const char *box : kLockers)
        db.execute(QStringLiteral("INSERT INTO StoreBox (sb_name) VALUES (:v1)"), {u8(box)});
    db.execute(QStringLiteral("INSERT INTO VenueInf (VI_Name, VI_Address, VI_Tel) VALUES (:v1, :v2, :v3)"),
               {u8(kVenueName), QStringLiteral(""), QStringLiteral("")});
}

// The one-yuan voucher is a system good: checkout takes it from bar stock when guests pay
// with vouchers, and the goods list refuses to delete it.
const CatalogueGoods kVoucher{"1元代金券", "1YDJQ", "其他", "张", 0, 1, 1, 0, 0, 0, "系统默认商品"};

// A roleBit of 0 returns every command; otherwise it returns the commands whose mask has the bit.
// ForWaiter (4) yields 开台, 会员查询 and the three 帮助 commands, since ForEveryone is 7.
QStringList commandsOf(unsigned roleBit)
{
    QStringList out;
    for (const CommandRow &c : kCommands)
        if (roleBit == 0 || (c.roles & roleBit) != 0)
            out << u8(c.name);
    return out;
}

// The distinct menu classes of the commands, in menu order.
QStringList menuClassesOf(const QStringList &commands)
{
    QStringList out;
    // Classes form the outer loop, so the result follows menu order, and the break lists each
    // class once.
    for (const MenuClassDef &cls : menuClasses()) {
        for (const MenuCommandDef &m : menuCommands()) {
            if (m.classId == cls.id && commands.contains(m.name)) {
                out << cls.name;
                break;
            }
        }
    }
    return out;
}

void insertRoles(Db &db)
{
    // SR_PMS0 holds the menu classes the role reaches and SR_PMS1 its commands: the waiter gets
    // the classes 前台营业, 会员管理 and 帮助.
    const RoleRow roles[] = {
        {role::Administrator, 0, "系统预置角色，拥有全部功能"},
        {role::Cashier, ForCashier, "系统预置角色，前台开台、结账及会员业务"},
        {role::Storekeeper, ForStorekeeper, "系统预置角色，商品及库存管理"},
        {role::Waiter, ForWaiter, "系统预置角色，桌台点单"},
    };
    for (const RoleRow &r : roles) {
        const QStringList commands = commandsOf(r.bit);
        db.execute(QStringLiteral("INSERT INTO SysRole (SR_Name, SR_PMS0, SR_PMS1, SR_Memo) VALUES (:v1, :v2, :v3, :v4)"),
                   {r.name, joinPermissionItems(menuClassesOf(commands)), joinPermissionItems(commands), u8(r.memo)});
    }
}

void insertAdministrator(Db &db, const QString &adminPasswordDigest)
{
    QStringList shortcuts;
    // The administrator's shortcuts are the commands flagged as shortcuts in kCommands: 开台, 结账,
    // 换台, 发卡 and 充值.
    for (const MenuCommandDef &m : menuCommands())
        if (m.shortcut)
            shortcuts << m.name;
    // Until the administrator sets an authorisation password of his own, the initial
    // login password authorises.
    db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, "
                              "su_shortMenu, su_ty) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
               {QStringLiteral("001"), role::AdminAccount, adminPasswordDigest, role::Administrator,
                joinPermissionItems(fullAuthorisationScope()), adminPasswordDigest, joinPermissionItems(shortcuts), 0});
}

} // namespace

const QList<MenuClassDef> &menuClasses()
{
    // Built once on first call; order counts the rows of kMenuClasses from 1.
    static const QList<MenuClassDef> classes = [] {
        QList<MenuClassDef> out;
        int order = 0;
        for (const MenuClassRow &c : kMenuClasses)
            out << MenuClassDef{c.id, u8(c.name), ++order};
        return out;
    }();
    return classes;
}

const QList<MenuCommandDef> &menuCommands()
{
    // Built once on first call. Ids run from 1 in kCommands order, order restarts at 1 in each
    // class, imageIndex is id - 1, and only Link commands get their own name as link. 发卡, for
    // example, becomes id 5, class 2, order 1, image 4.
    static const QList<MenuCommandDef> commands = [] {
        QList<MenuCommandDef> out;
        QHash<int, int> orderInClass;
        int id = 0;
        for (const CommandRow &c : kCommands) {
            MenuCommandDef m;
            m.id = ++id;
            m.name = u8(c.name);
            m.classId = c.classId;
            m.order = ++orderInClass[c.classId];
            m.imageIndex = id - 1;
            m.shortcut = c.shortcut;
            m.type = c.type;
            if (c.type == MenuCommandType::Link)
                m.link = m.name;
            out << m;
        }
        return out;
    }();
    return commands;
}

QStringList menuCommandNames()
{
    QStringList out;
    for (const MenuCommandDef &m : menuCommands())
        out << m.name;
    return out;
}

// These 13 module names receive add, modify and delete authorisation items in
// fullAuthorisationScope.
QStringList authorisationModules()
{
    return {QStringLiteral("桌台设置"),     QStringLiteral("桌台类别设置"), QStringLiteral("商品设置"),
            QStringLiteral("积分兑换"),     QStringLiteral("物品寄存"),     QStringLiteral("营业交班"),
            QStringLiteral("消费方案设置"), QStringLiteral("收费方案设置"), QStringLiteral("系统操作员设置"),
            QStringLiteral("节假日管理"),   QStringLiteral("发卡"),         QStringLiteral("充值"),
            QStringLiteral("会员类别设置")};
}

// 13 modules × 3 kinds give 39 items, plus one item with no module for each AuthKind value from
// BalanceAdjust through CardValidity, counted by integer value.
QStringList fullAuthorisationScope()
{
    QStringList out;
    for (const QString &module : authorisationModules())
        for (AuthKind kind : {AuthKind::Add, AuthKind::Modify, AuthKind::Delete})
            out << authAuthoriserItem(module, kind);
    for (int k = static_cast<int>(AuthKind::BalanceAdjust); k <= static_cast<int>(AuthKind::CardValidity); ++k)
        out << authAuthoriserItem(QString(), static_cast<AuthKind>(k));
    return out;
}

// Each catalogue good is written twice: a Goods row, and a Consumer row of the same name in
// kGoodsFeeClass priced at the sale and take-away prices.
void insertCatalogueGoods(Db &db, const CatalogueGoods &g)
{
    db.execute(QStringLiteral("INSERT INTO Goods (G_Name, G_ShortName, GC_Name, G_Unit, G_Made, G_Suppliers, G_Price, "
                              "G_Sale_Price, G_OutSale_price, StoreLimit1, StoreLimit2, G_Cent, G_Memo) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13)"),
               {u8(g.name), u8(g.shortName), u8(g.category), u8(g.unit), QStringLiteral(""), QStringLiteral(""),
                g.purchasePrice, g.salePrice, g.takeAwayPrice, g.upperStockLimit, g.lowerStockLimit, g.exchangePoints,
                u8(g.memo)});
    // The columns the goods editor writes; the others keep their defaults.
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_ShortName, CM_ISShare) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13)"),
               {kGoodsFeeClass, u8(g.name), u8(g.unit), 1, g.salePrice, g.takeAwayPrice, 1, 1, 0,
                QStringLiteral("无"), QStringLiteral("无"), u8(g.shortName), false});
}

// The parameter catalogue is written first and takes the administrator digest for its one null
// default. ensureOperatorParameters runs last, once the Admin operator row exists, and all of it
// sits in one Transaction.
void insertReferenceRows(Db &db, const QString &adminPasswordDigest)
{
    Transaction tx(db);
    insertParameterCatalogue(db, adminPasswordDigest);
    insertMenus(db);
    insertSetupSteps(db);
    insertHallBasics(db);
    insertCatalogueGoods(db, kVoucher);
    insertRoles(db);
    insertAdministrator(db, adminPasswordDigest);
    ensureOperatorParameters(db, role::AdminAccount);
    tx.commit();
}

} // namespace lanvira
