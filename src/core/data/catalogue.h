// Names and numbers the reference rows and the code that reads them share: the commands
// with behaviour of their own, what a menu command does, the steps of the set-up guide.
// The rows themselves are written by setup/referencedata.cpp.
#pragma once

#include <QString>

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

} // namespace lanvira
