// The catalogue a new installation ships with and the code reads: menu classes and
// commands and the authorisation modules of the supervisor check (the shared names and
// numbers are in data/catalogue.h).
#pragma once

#include "data/catalogue.h"
#include "data/db.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanvira {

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
