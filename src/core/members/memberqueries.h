// What the member windows show: the card register list, the member query with each card's
// history, the member change log, the card detail text and a stored bill for reprinting.
#pragma once

#include "common/listrow.h"
#include "data/parameters.h" // kAllOperators
#include "members/membercards.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;

inline const QString kAllMemberClasses = QStringLiteral("所有类别");
inline const QString kAllChangeTypes = QStringLiteral("所有日志");

// The register list: cards of a class (empty or 所有类别: all) whose number contains
// `cardContains`, by card number.
std::vector<MemberRecord> memberList(Db &db, const QString &memberClass, const QString &cardContains);

// The member query: cards of a class whose number, name, telephone, identity number,
// balance or birth date contains `text`, by card number descending.
std::vector<MemberRecord> queryMembers(Db &db, const QString &memberClass, const QString &text);

// The change-log types offered by its window, 所有日志 first.
QStringList memberChangeTypes();

// Memberchange_Log rows from the start of `from` to the end of `to`, of the types containing
// `type` (所有日志 or empty: all). Columns: 操作类型, 会员卡号, 变动前金额, 变动前积分,
// 变动金额, 变动积分, 对应小票号, 变动时间; the key is ML_ID.
QList<ListRow> memberChangeLog(Db &db, const QDate &from, const QDate &to, const QString &type);

// One card's history between two days, for one operator (所有操作员 or empty: all).
struct MemberHistory {
    QList<ListRow> checkouts; // key P_ID: 小票号, 桌台名称, 开台时间, 结账时间, 消费合计, 卡内扣除, 现金支付, 收银员
    QList<ListRow> takeAways; // 外卖单号, 商品名称, 数量, 单价, 金额, 外卖时间, 操作员
    QList<ListRow> recharges; // 充值前余额, 充值金额, 充值后余额, 赠送积分, 赠送金额, 充值日期, 操作员
    QList<ListRow> exchanges; // 变动前积分, 兑换积分, 对应单号, 兑换时间, 操作员
};
MemberHistory memberHistory(Db &db, const QString &card, const QDate &from, const QDate &to,
                            const QString &operatorName);
QStringList historyOperators(Db &db); // 所有操作员 and every account

// The text of the card detail window "会员卡信息"; its first line is the heading.
QString memberDetailText(Db &db, const QString &card);

// The bill text stored with a checked-out play record ("" when there is none).
QString storedBillText(Db &db, const QString &playId);

} // namespace lanvira
