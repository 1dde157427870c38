// Points exchange: a card's points traded for one piece of a good that has a points price,
// taken from the operator's bar stock under the zero-stock rule. One transaction: the points
// fall relatively and only while they cover the price, the stock is taken, the exchange row,
// the member change log "兑换积分" and the system log are written.
#pragma once

#include "common/maintenance.h"

#include <QDate>
#include <QString>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Authorisation module of the exchange list.
inline const QString kExchangeModule = QStringLiteral("积分兑换");

namespace exchangemsg {
inline const QString CardRequired = QStringLiteral("请输入会员卡号！");
inline const QString GoodsRequired = QStringLiteral("请选择商品名称！");
inline const QString TooFewPoints = QStringLiteral("对不起，卡积分不够兑换此商品！");
inline const QString WrongPassword = QStringLiteral("会员卡错误！");
inline const QString Done = QStringLiteral("积分兑换成功！");
inline const QString BadCount = QStringLiteral("兑换数量必须大于0！");
} // namespace exchangemsg

namespace exchangefield {
inline const QString Card = QStringLiteral("card");
inline const QString Goods = QStringLiteral("goods");
inline const QString Password = QStringLiteral("password");
} // namespace exchangefield

struct ExchangeGoods {
    QString name;
    double points = 0; // G_Cent
};
// Goods with a points price, by name.
std::vector<ExchangeGoods> exchangeGoods(Db &db);

struct ExchangeRequest {
    QString card;
    bool typedByHand = false;
    QString goods;
    int count = 1;         // pieces taken (the window takes one)
    QString password;      // the card password as typed
    QString memo;          // empty: 无
    QString operatorName;  // the logged-in operator
    QString bar;           // the operator's stock bar counter
    bool zeroStockAllowed = false; // 是否允许零库存销售
};

struct ExchangeOutcome {
    bool ok = false;
    QString message;
    QString focusField;
    bool clearCard = false;
    bool passwordRefused = false;
    QString name;
    double pointsBefore = 0;
    double pointsSpent = 0;
    double pointsAfter = 0;
    double stockAfter = 0;
};

// The checks without the password and without writing: the card, the good, the points and
// the stock. The window runs them before it asks for the password.
ExchangeOutcome checkExchange(Db &db, const Clock &clock, const ExchangeRequest &request);

// The exchange: the checks, the password (a wrong one counts towards the card's lock and
// writes nothing else), then the transaction.
ExchangeOutcome exchangePoints(Db &db, const Clock &clock, const ExchangeRequest &request);

// ---------------------------------------------------------------------------------------
// The exchange list.

struct ExchangeRow {
    QString card;
    double points = 0;
    QString goods;
    QString date; // as stored (the day)
    QString time;
    double pointsLeft = 0;
    QString operatorName;
    QString memo;
};

// Exchanges of whole days from `from` to `to`, of cards of one member class (empty or
// 所有类别: all), newest first.
std::vector<ExchangeRow> exchangeRows(Db &db, const QDate &from, const QDate &to, const QString &memberClass);

// Deletes one exchange record as the list shows it (the points are not given back): unconfirmed
// the question "您是否要删除<card>的信息？", confirmed the delete and its log row.
AdminOutcome deleteExchange(Db &db, const Clock &clock, const ExchangeRow &row, const QString &operatorName,
                            bool confirmed);

} // namespace lanvira
