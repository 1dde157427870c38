// What the order commands share (order, batch-order, end-service, return): the operator's
// bar and station, the moment of --at, and the bill's lines printed as JSON.
#pragma once

#include "cli.h"
#include "tableoperator.h"

#include "data/parameters.h"
#include "orders/orders.h"

#include "common/timetext.h"
#include "data/db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace lanvira::cli::orderopt {

// The operator's stock bar (--bar, default the first bar counter) and station (--station,
// default the bar).
inline void addBarOptions(QCommandLineParser &parser)
{
    // Neither option has a parser default. Both defaults are resolved in placeFrom.
    parser.addOption({QStringLiteral("bar"), QStringLiteral("Bar whose stock the operator sells from (default: the first)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("station"), QStringLiteral("The operator's station (default: the bar)."),
                      QStringLiteral("NAME")});
}

// The bar whose stock is sold from, and the station the operator works at.
struct Place {
    QString bar;
    QString station;
};

// When --bar is absent, the default is the alphabetically first bc_name. Given or default, the bar
// must exist in BarCounter, so an empty BarCounter table fails here. The station is never checked
// against any table.
inline std::optional<Place> placeFrom(Db &db, const QCommandLineParser &parser)
{
    Place p;
    p.bar = parser.isSet(QStringLiteral("bar"))
                ? parser.value(QStringLiteral("bar"))
                : db.scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
    if (db.scalar(QStringLiteral("SELECT count(*) FROM BarCounter WHERE bc_name = :v1"), {p.bar}).toInt() == 0) {
        printError(QStringLiteral("no bar counter named %1").arg(p.bar));
        return std::nullopt;
    }
    // When the station defaults to the bar, orderRequestFor treats the sale as made at the bar, so
    // cashierMaySell is true without reading the parameter.
    p.station = parser.isSet(QStringLiteral("station")) ? parser.value(QStringLiteral("station")) : p.bar;
    return p;
}

inline bool parseMoment(const QCommandLineParser &parser, QDateTime *at)
{
    if (!momentOption(parser, at))
        return false;
    // With no --at the moment is invalid, passes through unchecked and means "now" to the caller.
    if (at->isValid() && !isSaneMoment(*at)) {
        printError(insaneMomentMessage(*at));
        return false;
    }
    return true;
}

// Prints every line of the play record in ascending TCD_ID, together with the play, the table and
// the line the command acted on, as one compact JSON object.
inline void printBill(Db &db, const QString &playId, const QString &table, qint64 lineId)
{
    QJsonArray lines;
    Query q = db.exec(QStringLiteral("SELECT TCD_ID, CM_Name, P_Count, P_FeeType, P_Fee, p_state, P_Tcr, "
                                     "P_ConsumerTime, p_EndTime, P_BarCounter FROM TableConsumerDetail "
                                     "WHERE P_ID = :v1 ORDER BY TCD_ID"),
                      {playId});
    while (q.next()) {
        // Ids are written as 64-bit numbers, counts and fees through number(), and the order and
        // end times as the stored text.
        lines.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                 {QStringLiteral("goods"), q.text(1)},
                                 {QStringLiteral("count"), q.number(2)},
                                 {QStringLiteral("feeType"), q.value(3).toInt()},
                                 {QStringLiteral("fee"), q.number(4)},
                                 {QStringLiteral("state"), q.value(5).toInt()},
                                 {QStringLiteral("commissionPerson"), q.text(6)},
                                 {QStringLiteral("orderedAt"), q.text(7)},
                                 {QStringLiteral("endedAt"), q.text(8)},
                                 {QStringLiteral("bar"), q.text(9)}});
    }
    const QJsonObject out{{QStringLiteral("play"), playId},
                          {QStringLiteral("table"), table},
                          {QStringLiteral("line"), lineId},
                          {QStringLiteral("lines"), lines}};
    printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
}

// The open play record of a table; prints why not and returns nothing when it has none.
inline std::optional<QString> openPlayOf(Db &db, const QString &table)
{
    // An empty id is treated as "no open play" for the table.
    const QString playId =
        db.scalar(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"), {table}).toString();
    if (playId.isEmpty()) {
        printError(QStringLiteral("table %1 is not open").arg(table));
        return std::nullopt;
    }
    return playId;
}

// An order at the table by the operator, with his settings as the desk reads them.
inline OrderRequest orderRequestFor(Db &db, const TableOperator &who, const Place &place, const QString &playId,
                                    const QString &goods)
{
    const QString &op = who.operatorName;
    OrderRequest r;
    r.playId = playId;
    r.table = who.table;
    r.goods = goods;
    r.operatorName = op;
    r.permittedItems = who.permittedItems;
    // Unlike the yes/no settings below, this value is passed on as raw text and is not turned into
    // a bool.
    r.operateOthersTables = parameterOrDefault(db, op, param::OperateOthersTables, QStringLiteral("是"));
    r.bar = place.bar;
    r.station = place.station;
    r.zeroStockAllowed = isYes(parameterOrDefault(db, op, param::ZeroStockSale, QStringLiteral("否")));
    // Selling at a cashier's station (not the bar itself) needs 收银可销售商品.
    r.cashierMaySell =
        place.station == place.bar || isYes(parameterOrDefault(db, op, param::CashierSellsGoods, QStringLiteral("是")));
    // Each setting is read for the acting operator and falls back to the default shown when the
    // operator has none stored.
    r.depositTablesMayOrder = isYes(parameterOrDefault(db, op, param::DepositTablesMayOrder, QStringLiteral("否")));
    return r;
}

} // namespace lanvira::cli::orderopt
