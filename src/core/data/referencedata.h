// The catalogue a new installation ships with and the code reads: menu classes and
// commands, set-up guide steps, and the authorisation modules of the supervisor check.
#pragma once

#include "data/db.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

// Command names that carry behaviour of their own beyond opening their window.
namespace command {
inline const QString OpenTable = QStringLiteral("开台");
inline const QString Checkout = QStringLiteral("结账");       // also the receipt printer's module
inline const QString ChangeTable = QStringLiteral("换台");
inline const QString BusinessReport = QStringLiteral("营业报表"); // also the report printer's module
inline const QString NextLook = QStringLiteral("更换皮肤");
inline const QString Help = QStringLiteral("帮助");
inline const QString About = QStringLiteral("关于");
inline const QString SetupGuide = QStringLiteral("如何开始");
inline const QString SyncLog = QStringLiteral("会员信息同步日志");
} // namespace command

// SM_Type: what a command does when it is chosen (also the toolbar button's tag).
enum class MenuCommandType {
    Window = 0,      // opens its window
    TableAction = 1, // acts on the table selected on the board
    Link = 2,        // runs its SM_Link, the name of a built-in command of the main window
    Shell = 3,       // look, help and about of the main window itself
};

struct MenuClassDef {
    int id = 0;    // SMC_ID
    QString name;  // SMC_Name
    int order = 0; // smc_order
};

struct MenuCommandDef {
    int id = 0;          // sm_id
    QString name;        // SM_Name
    int classId = 0;     // SM_FatherID
    int order = 0;       // SM_Order within its class
    int imageIndex = 0;  // SM_ImageIndex
    bool shortcut = false; // SM_IsShortcuts: offered on the toolbar by default
    MenuCommandType type = MenuCommandType::Window;
    QString link;        // SM_Link: empty, or a built-in command name (never a file)
};

// SysMenuClass and SysMenu rows, in menu order.
const QList<MenuClassDef> &menuClasses();
const QList<MenuCommandDef> &menuCommands();
QStringList menuCommandNames();

// Steps of the set-up guide (SysSetStemp.stemp) that the editing windows mark done.
namespace setupstep {
inline constexpr int Operators = 1;
inline constexpr int Holidays = 2;
inline constexpr int Parameters = 3;
inline constexpr int Goods = 4;
inline constexpr int StockIn = 5;
inline constexpr int TableClasses = 6;
inline constexpr int Tables = 7;
inline constexpr int MemberClasses = 8;
inline constexpr int ConsumptionModes = 9;
inline constexpr int ChargePlans = 10;
inline constexpr int MemberCards = 11;
inline constexpr int Last = MemberCards;
} // namespace setupstep

// Module names the add/modify/delete authorisation is asked for.
QStringList authorisationModules();

// Every item an authoriser can hold: module + 添加/修改/删除 for every module, then the
// action words of the special kinds. The administrator's initial scope.
QStringList fullAuthorisationScope();

// A sellable good as the goods editor stores it: its Goods row and its Consumer row of
// class 消费类商品 (counted per piece). The reference rows add the voucher with it, the
// demo hall its drinks and snacks.
struct CatalogueGoods {
    const char *name;
    const char *shortName;
    const char *category; // a GoodsClass row
    const char *unit;
    double purchasePrice;
    double salePrice;
    double takeAwayPrice;
    double upperStockLimit;
    double lowerStockLimit;
    double exchangePoints; // G_Cent, 0 = not exchangeable for points
    const char *memo;
};
void insertCatalogueGoods(Db &db, const CatalogueGoods &goods);

} // namespace lanvira
