// The checks every road into checkout makes (the double-click, the named 结账 command, the
// checkout service itself and lanvira-admin checkout), so that all of them refuse alike.
#pragma once

#include <QString>

namespace lanvira {

class Db;
struct BoardOperator;

inline const QString kUnissuedGoodsMessage =
    QStringLiteral("对不起，此桌台目前仍存在未出库的消费品，不能结账，要结账，先到吧台领取已点单商品！");
// The fee mode charged by rounds: its rounds dialog comes before checkout.
inline const QString kPerRoundFeeMode = QStringLiteral("计局");

struct CheckoutAdmission {
    bool ok = false;
    bool roundsFirst = false; // per-round mode: the rounds dialog decides whether checkout follows
    QString message;          // when refused
    QString playId;           // the open play record, read together with the table's state
};

// The table still in use or paused with its open play record (one read), the ownership guard
// (bar form), no goods ordered and not yet issued (p_state 0), then the per-round rule.
CheckoutAdmission admitCheckout(Db &db, const QString &table, const BoardOperator &op);

// The same for a bill already on the screen: refused as well when the table's open play
// record is no longer `playId`.
CheckoutAdmission admitCheckoutOf(Db &db, const QString &table, const QString &playId, const BoardOperator &op);

// Goods lines of a play record still waiting to be issued.
bool hasUnissuedGoods(Db &db, const QString &playId);

} // namespace lanvira
