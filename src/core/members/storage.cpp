// Guest storage.
#include "members/storage.h"

#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "members/cardcheck.h"
#include "members/onerow.h"

namespace lanvira {

namespace {

// Storage refusals carry only a message and a focus field, with ok left false.
StorageOutcome refuse(const QString &message, const QString &focus)
{
    StorageOutcome out;
    out.message = message;
    out.focusField = focus;
    return out;
}

} // namespace

// The question shown before a walk-in guest's take-out; it quotes the memo written at storage
// time.
QString storagemsg::memoQuestion(const QString &memo)
{
    return QStringLiteral("此客户的备注信息是：") + memo +
           QStringLiteral(" ，请询问客户进行核对，如果核对正确即可取出寄存物品，核对是否正确？");
}

QStringList storageItemChoices()
{
    // A fixed list for the item choice; storeGoods accepts any non-empty item, not only these.
    return {QStringLiteral("球杆"), QStringLiteral("护腕"), QStringLiteral("瞄准器"), QStringLiteral("球服"),
            QStringLiteral("其他")};
}

QStringList storageBoxes(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT sb_name FROM StoreBox ORDER BY sb_name"));
    while (q.next())
        out << q.text(0);
    return out;
}

// A holder counts as a member card only when a Member row has that exact trimmed id; anything else
// is treated as a walk-in guest.
bool holderIsCard(Db &db, const QString &holder)
{
    return db.scalar(QStringLiteral("SELECT M_id FROM Member WHERE M_id = :v1"), {holder.trimmed()}).isValid();
}

StorageOutcome storeGoods(Db &db, const Clock &clock, const StoreRequest &request)
{
    const QString holder = request.holder.trimmed();
    const QString item = request.item.trimmed();
    const QString box = request.box.trimmed();
    if (holder.isEmpty())
        return refuse(storagemsg::HolderRequired, storagefield::Holder);
    if (item.isEmpty())
        return refuse(storagemsg::ItemRequired, storagefield::Item);
    if (box.isEmpty())
        return refuse(storagemsg::BoxRequired, storagefield::Box);
    // The box must name an existing StoreBox row.
    if (!db.scalar(QStringLiteral("SELECT sb_name FROM StoreBox WHERE sb_name = :v1"), {box}).isValid())
        return refuse(storagemsg::UnknownBox, storagefield::Box);
    const bool card = holderIsCard(db, holder);
    QString memo = request.memo.trimmed();
    // A walk-in guest is recognised at the take-out only by the question in the memo.
    if (!card && (memo.isEmpty() || memo == QStringLiteral("无")))
        return refuse(storagemsg::WalkInQuestion, storagefield::Memo);
    // For a card holder an empty memo is stored as "无"; a walk-in guest never reaches this with an
    // empty memo.
    if (memo.isEmpty())
        memo = QStringLiteral("无");

    Transaction tx(db);
    // The new row starts in the stored state and records the operator as its last operator.
    db.execute(QStringLiteral("INSERT INTO GuestStoreRecord (M_id, GS_StoreGoods, GS_BoxId, GS_StoreTime, GS_LastOp, "
                              "GS_State, GS_Memo) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7)"),
               {holder, item, box, clock.now(), request.operatorName, kStored, memo});
    writeSysLog(db, clock, request.operatorName,
                QStringLiteral("添加物品寄存信息 ") + (card ? QStringLiteral("会员卡:") : QStringLiteral("非会员:")) +
                    holder + QStringLiteral(" 寄存商品:") + item + QStringLiteral(" 储物柜:") + box);
    tx.commit();
    StorageOutcome out;
    out.ok = true;
    out.rows = 1;
    out.message = storagemsg::Stored;
    return out;
}

StorageOutcome releaseGoods(Db &db, const Clock &clock, const ReleaseRequest &request)
{
    const QString holder = request.holder.trimmed();
    if (holder.isEmpty())
        return refuse(storagemsg::HolderRequired, storagefield::Holder);
    const bool card = holderIsCard(db, holder);
    if (card) {
        // A card holder proves the take-out with the card password; a failure returns before any
        // write.
        const CardPasswordCheck password = checkCardPassword(db, clock, holder, request.password);
        if (!password.ok) {
            StorageOutcome out = refuse(password.message, storagefield::Password);
            out.passwordRefused = true;
            return out;
        }
    } else if (!request.memoConfirmed) {
        return refuse(storagemsg::NotConfirmed, storagefield::Memo);
    }

    Transaction tx(db);
    // Releases every stored row of this holder and item at once. Two stored rows give released =
    // 2, and the log and out.rows report 2.
    const int released = db.execute(QStringLiteral("UPDATE GuestStoreRecord SET GS_OutTime = :v1, GS_State = :v2, "
                                                   "GS_LastOp = :v3 WHERE M_id = :v4 AND GS_StoreGoods = :v5 AND "
                                                   "GS_State = :v6"),
                                    {clock.now(), kTakenOut, request.operatorName, holder, request.item, kStored});
    // Nothing stored matched; this returns without committing.
    if (released == 0)
        return refuse(storagemsg::NothingStored, storagefield::Item);
    writeSysLog(db, clock, request.operatorName,
                QStringLiteral("取出寄存物品 ") + (card ? QStringLiteral("会员卡:") : QStringLiteral("非会员:")) + holder +
                    QStringLiteral(" 寄存商品:") + request.item + QStringLiteral(" 件数:") + QString::number(released));
    tx.commit();
    StorageOutcome out;
    out.ok = true;
    out.rows = released;
    out.message = storagemsg::Released;
    return out;
}

std::vector<StorageRow> storageRows(Db &db, const QString &holder, bool storedOnly)
{
    // The constant condition lets each optional filter be appended with AND.
    QString sql = QStringLiteral("SELECT M_id, GS_StoreGoods, GS_BoxId, GS_StoreTime, GS_OutTime, GS_LastOp, GS_State, "
                                 "GS_Memo FROM GuestStoreRecord WHERE 1 = 1");
    QVariantList params;
    if (!holder.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND M_id = :v1");
        params << holder.trimmed();
    }
    if (storedOnly) {
        // Numbered after the holder filter when present: :v2 with a holder, :v1 without.
        sql += QStringLiteral(" AND GS_State = :v%1").arg(params.size() + 1);
        params << kStored;
    }
    sql += QStringLiteral(" ORDER BY GS_StoreTime DESC, M_id, GS_StoreGoods");
    std::vector<StorageRow> rows;
    Query q = db.exec(sql, params);
    while (q.next())
        rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7)});
    return rows;
}

StorageOutcome modifyStorageRow(Db &db, const Clock &clock, const StorageRow &row, const StoreRequest &change)
{
    const QString item = change.item.trimmed();
    const QString box = change.box.trimmed();
    if (item.isEmpty())
        return refuse(storagemsg::ItemRequired, storagefield::Item);
    if (box.isEmpty())
        return refuse(storagemsg::BoxRequired, storagefield::Box);
    if (!db.scalar(QStringLiteral("SELECT sb_name FROM StoreBox WHERE sb_name = :v1"), {box}).isValid())
        return refuse(storagemsg::UnknownBox, storagefield::Box);
    // The holder cannot be changed here; the walk-in memo rule is checked against the row's
    // existing holder.
    const bool card = holderIsCard(db, row.holder);
    QString memo = change.memo.trimmed();
    if (!card && (memo.isEmpty() || memo == QStringLiteral("无")))
        return refuse(storagemsg::WalkInQuestion, storagefield::Memo);
    if (memo.isEmpty())
        memo = QStringLiteral("无");
    Transaction tx(db);
    // Matches the row as listed and still stored, so a row taken out or already changed meanwhile
    // gives the "nothing stored" refusal instead of an update.
    if (updateOneRow(db, QStringLiteral("GuestStoreRecord"),
                     QStringLiteral("GS_StoreGoods = :v1, GS_BoxId = :v2, GS_Memo = :v3, GS_LastOp = :v4"),
                     QStringLiteral("M_id = :v5 AND GS_StoreGoods = :v6 AND GS_BoxId = :v7 AND GS_StoreTime = :v8 "
                                    "AND GS_State = :v9"),
                     {item, box, memo, change.operatorName, row.holder, row.item, row.box, row.storedAt, kStored}) != 1)
        return refuse(storagemsg::NothingStored, storagefield::Item);
    writeSysLog(db, clock, change.operatorName,
                QStringLiteral("修改物品寄存信息 ") + (card ? QStringLiteral("会员卡:") : QStringLiteral("非会员:")) +
                    row.holder + QStringLiteral(" 寄存商品:") + item + QStringLiteral(" 储物柜:") + box);
    tx.commit();
    StorageOutcome out;
    out.ok = true;
    out.rows = 1;
    out.message = QStringLiteral("物品寄存信息修改成功！");
    return out;
}

AdminOutcome deleteStorageRow(Db &db, const Clock &clock, const StorageRow &row, const QString &operatorName,
                              bool confirmed)
{
    // Without confirmation nothing is touched; only the question naming holder and item is
    // returned.
    if (!confirmed)
        return maintenance::question(QStringLiteral("您是否要删除") + row.holder + QStringLiteral("寄存的") + row.item +
                                     QStringLiteral("的信息？"));
    Transaction tx(db);
    // The state is part of the match: a row taken out meanwhile is not deleted as stored.
    if (deleteOneRow(db, QStringLiteral("GuestStoreRecord"),
                     QStringLiteral("M_id = :v1 AND GS_StoreGoods = :v2 AND GS_BoxId = :v3 AND GS_StoreTime = :v4 "
                                    "AND GS_State = :v5"),
                     {row.holder, row.item, row.box, row.storedAt, row.state}) != 1)
        return maintenance::refused(QStringLiteral("对不起，此记录已经不存在！"));
    // The log records the row as deleted, including the state it had.
    writeSysLog(db, clock, operatorName,
                QStringLiteral("删除删除物品寄存信息 ") + row.holder + QStringLiteral(" 寄存商品:") + row.item +
                    QStringLiteral(" 储物柜:") + row.box + QStringLiteral(" 状态：") + row.state);
    tx.commit();
    return maintenance::done(QString());
}

} // namespace lanvira
