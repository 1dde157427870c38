// Per-operator business parameters (SysSet rows) and the catalogue defaults (SysSetItems).
#pragma once

#include "data/db.h"

#include "common/maintenance.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

// Names of parameters read in more than one place.
namespace param {
inline const QString MoneyDecimals = QStringLiteral("计算金额保留小数位");
inline const QString ZeroStockSale = QStringLiteral("是否允许零库存销售");
inline const QString PrintReceipt = QStringLiteral("结账打印小票");
inline const QString ReceiptGoodsLines = QStringLiteral("消费小票中显示消费品明细");
inline const QString ReceiptTableChangeLines = QStringLiteral("消费小票中显示换台及并单明细");
inline const QString BranchSync = QStringLiteral("各分店同步会员卡信息");
inline const QString SyncImportMinutes = QStringLiteral("会员卡信息同步导入频率(分)");
inline const QString SyncExportMinutes = QStringLiteral("会员卡信息同步输出频率(分)");
inline const QString SyncServer = QStringLiteral("会员卡信息同步服务器地址");
inline const QString LampOffOnPause = QStringLiteral("暂停时关灯");
inline const QString CashierSellsGoods = QStringLiteral("收银可销售商品");
inline const QString OperateOthersTables = QStringLiteral("允许操作他人开台桌台");
inline const QString TakeAwayAndIssueReminders = QStringLiteral("收银台自动提醒外卖收费,吧台自动提醒应出库商品");
inline const QString LampLocation = QStringLiteral("灯控位置");
inline const QString LampServerIp = QStringLiteral("灯控服务器IP");
inline const QString LampServerPort = QStringLiteral("灯控服务器信息端口");
inline const QString LampType = QStringLiteral("灯控类型");
inline const QString LampPort = QStringLiteral("灯控连接端口");
inline const QString LampBaudRate = QStringLiteral("灯控通讯波特率");
inline const QString LampMake = QStringLiteral("灯控品牌");
inline const QString LampOnOpenOffCheckout = QStringLiteral("开台自动开灯、结账自动关灯");
inline const QString DepositTablesMayOrder = QStringLiteral("开台交押金且自动结账桌台可点商品");
inline const QString MustTypeCashReceived = QStringLiteral("需输入实收金额");
inline const QString VouchersAllowed = QStringLiteral("允许使用代金券");
inline const QString VoucherNotAboveBaseFee = QStringLiteral("代金券额度不能超过基础消费额");
inline const QString SpeakAmount = QStringLiteral("结账语音提示");
inline const QString ForbidClockChange = QStringLiteral("禁止修改系统时间");
inline const QString ClearDataPassword = QStringLiteral("清空营业数据密码");
inline const QString BusinessDayStart = QStringLiteral("营业开始时间");
inline const QString ShowMainMenu = QStringLiteral("显示主菜单栏");
inline const QString ShowLeftMenu = QStringLiteral("显示左侧菜单栏");
inline const QString ShowToolbar = QStringLiteral("显示快捷工具栏");
} // namespace param

// The yes/no rule: yes only when the trimmed value is exactly "是".
bool isYes(const QString &value);

// Every parameter of one operator (name -> value): his stored rows, and for every catalogue
// parameter he has no row for, the catalogue default (a parameter added to the catalogue
// later keeps its default for operators created before).
QHash<QString, QString> readOperatorParameters(Db &db, const QString &operatorName);

// One stored value of the operator, or nothing when the operator has no row for it.
std::optional<QString> readParameter(Db &db, const QString &operatorName, const QString &name);

// The operator's value, else the catalogue default (SysSetItems.ss_defult), else `fallback`.
QString parameterOrDefault(Db &db, const QString &operatorName, const QString &name,
                           const QString &fallback = QString());

// 营业开始时间 of the operator, "00:00:00" when none.
QString businessDayStart(Db &db, const QString &operatorName);

// Stores one value for the operator (update or insert in the catalogue's page/row).
void writeParameter(Db &db, const QString &operatorName, const QString &name, const QString &value);

// Gives an operator a row for every catalogue parameter he lacks, with the default value.
void ensureOperatorParameters(Db &db, const QString &operatorName);

// ---- The parameter window and `lanvira-admin param`

class Clock;

// A page of the catalogue (SyssetClass).
struct ParameterPage {
    int index = 0;   // ss_index
    QString caption; // SS_CN
};
// The first entry of the operator boxes: every operator, itself no operator.
inline const QString kAllOperators = QStringLiteral("所有操作员");
// The page whose values are saved for every operator at once.
inline const QString kCommonParametersPage = QStringLiteral("公用参数");
// What a password parameter shows instead of its digest.
inline const QString kMaskedValue = QStringLiteral("******");

QList<ParameterPage> parameterPages(Db &db);

// One row of a page as the window shows it.
struct ParameterRow {
    QString name;        // ss_In
    QString value;       // the shown value ("******" for a password)
    QString description; // ss_DS
    int valueType = 0;   // 0 text, 1 number
    int index = 0;       // ss_index: the row number on its page
    int page = 0;        // ss_CIndex
};

// A password parameter: its name holds "密码" and its catalogue default is not 是 or 否.
bool isPasswordParameter(const QString &name, const QString &defaultValue);

// The rows of `page` (0: every page) for `operators`: for exactly one operator his values
// (his stored row, else the catalogue default); otherwise the first stored value of any
// operator, else the default. In page and row order.
QList<ParameterRow> parameterRows(Db &db, int page, const QStringList &operators);

struct ParameterChange {
    QString name;
    QString value;
};

// Saves the values for every operator given (所有操作员 itself is no operator) in one
// transaction: each operator's row of the parameter is replaced. A password value other
// than 是/否 is stored as its digest. Refused, with nothing written: an unknown operator or
// parameter, a 营业开始时间 that is no HH:MM:SS time, a number parameter that is not digits.
// Writes one SysLog row for `actingOperator`.
// The refusal saveParameters would give for these values (before anything is asked), or none.
std::optional<AdminOutcome> parameterChangesRefusal(Db &db, const QList<ParameterChange> &changes);
AdminOutcome saveParameters(Db &db, const Clock &clock, const QString &actingOperator, const QStringList &operators,
                            const QList<ParameterChange> &changes);

inline const QString kParametersSavedMessage = QStringLiteral("系统信息设置成功,有些设置需重新启动软件！");
inline const QString kBusinessDayStartFormatMessage =
    QStringLiteral("营业开始时间格式错误，合法格式为\"HH:MM:SS\"！");

} // namespace lanvira
