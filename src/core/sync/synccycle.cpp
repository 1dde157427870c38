// The synchronisation cycle.
#include "sync/synccycle.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "data/db.h"
#include "members/cardcheck.h"
#include "sync/cardrecord.h"
#include "sync/syncservice.h"

#include <QHash>
#include <QSet>

namespace lanvira::sync {
namespace {

// Card numbers and change-log ids are bound in batches of this size, each batch as its own IN
// list. For example, 450 cards give queries of 200, 200 and 50 placeholders.
constexpr int kChunk = 200; // values bound in one IN (...) list

// Member states as stored in M_State. Only the lost state travels in a record; frozen is kept only
// on the local side.
const QString kLost = QStringLiteral("挂失");
const QString kFrozen = QStringLiteral("冻结");
const QString kNormal = QStringLiteral("正常");

// One unsent Memberchange_Log row: its id (used to mark it), the card it names, and its change
// type, which is journalled as the reason of its Sent row.
struct ChangeRow {
    qint64 id = 0;
    QString card;
    QString type;
};

// Named placeholders numbered from `first`. For example, placeholders(1, 3) gives ":v1, :v2, :v3",
// matching the order of the bound values.
QString placeholders(int first, int count)
{
    QStringList p;
    for (int i = 0; i < count; ++i)
        p << QStringLiteral(":v%1").arg(first + i);
    return p.join(QStringLiteral(", "));
}

// Holds one cycle's state: the collected rows, the distinct cards, the cards held back, and the
// outcome that each step adds to. A Cycle runs once.
class Cycle {
public:
    Cycle(Db &db, const Clock &clock, SyncService &service, const SyncIdentity &identity,
          const std::function<void(const QString &)> &onFault)
        : db_(db), clock_(clock), service_(service), id_(identity), onFault_(onFault)
    {
    }

    // collect and build never stop the cycle: their faults are journalled and the send goes on
    // with what they produced. A failed send skips apply, and a failed apply skips the closing
    // journal row, leaving ended false.
    CycleOutcome run()
    {
        collect();
        const QString text = build();
        QString reply;
        if (!send(text, &reply))
            return out_;
        if (!apply(reply))
            return out_;
        try {
            // The closing row with reason "111" marks a completed cycle, and ended is set only
            // once that row is written.
            journalRow(journal::None, QStringLiteral("111"), journal::CycleEnd, journal::None);
            out_.ended = true;
        } catch (const DbError &e) {
            fault(journal::ApplyFailed, e.message());
        }
        return out_;
    }

private:
    // Each journal row is stamped with the clock's current time and the identity's operator name.
    // Rows not tied to a card or branch pass journal::None.
    void journalRow(const QString &card, const QString &reason, const QString &type, const QString &branch)
    {
        db_.execute(QStringLiteral("INSERT INTO SynMemberRecord (M_id, SynReason, SynTime, SynType, OP_Name, Bh_WS) "
                                   "VALUES (:v1, :v2, :v3, :v4, :v5, :v6)"),
                    {card, reason, dateTimeText(clock_.now()), type, id_.operatorName, branch});
    }

    // A fault is recorded in the outcome, as a journal row typed by its marker, and through the
    // callback when one is set. A failed journal write is swallowed, so fault never throws.
    void fault(const QString &marker, const QString &message)
    {
        out_.faults << SyncFault{marker, message};
        try {
            journalRow(journal::None, message, marker, journal::None);
        } catch (const DbError &) {
            // The journal cannot be written either: the fault icon still tells.
        }
        if (onFault_)
            onFault_(message);
    }

    // Step 1: the unsent change-log rows that name a card.
    void collect()
    {
        try {
            // vdo = 0 selects rows not yet sent. Rows naming no card ("0" or empty) are left out,
            // and ML_ID order puts the oldest change first.
            Query q = db_.exec(QStringLiteral("SELECT ML_ID, CardId, ML_Type FROM Memberchange_Log "
                                              "WHERE vdo = 0 AND CardId <> '0' AND CardId <> '' ORDER BY ML_ID"));
            while (q.next())
                rows_.push_back({q.value(0).toLongLong(), q.text(1), q.text(2)});
        } catch (const DbError &e) {
            fault(journal::CollectFailed, e.message());
        }
        // cards_ keeps each card once, in the order of its first change row. A card changed three
        // times is sent once, while rows_ keeps all three rows for journalling and marking.
        QSet<QString> seen;
        for (const ChangeRow &r : rows_)
            if (!seen.contains(r.card)) {
                seen.insert(r.card);
                cards_ << r.card;
            }
    }

    // Step 2: the record text of the collected cards that still exist.
    QString build()
    {
        QString text;
        try {
            QHash<QString, CardRecord> found;
            for (qsizetype at = 0; at < cards_.size(); at += kChunk) {
                const QStringList chunk = cards_.mid(at, kChunk);
                QVariantList params;
                for (const QString &c : chunk)
                    params << c;
                Query q = db_.exec(
                    QStringLiteral("SELECT M_id, M_YE, M_TotalBasefee, M_TotalGoodsfee, M_TotalRentfee, "
                                   "M_totalServicesfee, M_TotalTimes, MC_MemberClass, M_Name, M_Password, M_MaxDate, "
                                   "M_RecordDate, M_State, M_JF, M_IDCode, M_tel, M_Memo, M_IsICCard FROM Member "
                                   "WHERE M_id IN (%1)")
                        .arg(placeholders(1, int(chunk.size()))),
                    params);
                while (q.next()) {
                    CardRecord c;
                    c.card = q.text(0);
                    c.balance = q.number(1);
                    c.baseFee = q.number(2);
                    c.goodsFee = q.number(3);
                    c.rentFee = q.number(4);
                    c.servicesFee = q.number(5);
                    c.visits = q.value(6).toLongLong();
                    c.memberClass = q.text(7);
                    c.name = q.text(8);
                    c.password = q.text(9);
                    c.validTo = q.text(10);
                    c.registered = q.text(11);
                    // Only the lost state travels, as a flag; a frozen or normal card reads as not
                    // lost.
                    c.lost = q.text(12) == kLost;
                    c.points = q.number(13);
                    c.idCode = q.text(14);
                    c.telephone = q.text(15);
                    c.memo = q.text(16);
                    c.icCard = memberFlagYes(q.value(17));
                    found.insert(c.card, c);
                }
            }
            // Records are emitted in cards_ order, not query order. A card missing from every
            // batch is one that was deleted after its change row was written.
            for (const QString &card : std::as_const(cards_)) {
                const auto it = found.constFind(card);
                if (it == found.constEnd())
                    continue; // deleted since: nothing to send
                const QString record = sentRecordText(*it);
                // The record must be one the service accepts: a text holding a separator (kept
                // from before such texts were refused) or an unfit field would spoil the whole
                // send, so that card stays here.
                QString why;
                // Two checks run in turn. First the stored texts are tested for ",", "|" or "》".
                // Then the record text goes through parseSentRecords, the same check the service
                // applies.
                if (const QStringList bad = fieldsWithSeparators(*it); !bad.isEmpty())
                    why = QStringLiteral("含有分隔符（%1）").arg(bad.join(QStringLiteral("、")));
                else if (const ParsedSent check = parseSentRecords(record); !check.refusal.isEmpty())
                    why = check.refusal;
                if (!why.isEmpty()) {
                    // Recorded in skipped_ so that send does not journal this card as Sent.
                    skipped_.insert(card);
                    out_.skippedCards << card;
                    fault(journal::BuildFailed, QStringLiteral("会员卡%1未同步：%2").arg(card, why));
                    continue;
                }
                text += record;
                out_.sentCards << card;
            }
        } catch (const DbError &e) {
            fault(journal::BuildFailed, e.message());
        }
        return text;
    }

    // Steps 3 and 4: the call, then the journal rows and the marks of the rows collected (by
    // their ids: a change written meanwhile stays unsent and travels next time).
    bool send(const QString &text, QString *reply)
    {
        // The service is called before any local write, so a failed call leaves the change rows
        // unmarked and they are collected again next cycle.
        try {
            *reply = service_.sendChangedCard(text, id_.branch);
            // The Sent journal rows and the vdo marks are written in one transaction, committed
            // together at the end. Each change row of a card yields its own Sent row.
            if (!rows_.empty()) {
                Transaction tx(db_);
                QList<qint64> ids;
                for (const ChangeRow &r : rows_) {
                    if (skipped_.contains(r.card))
                        continue;
                    journalRow(r.card, r.type, journal::Sent, id_.branch);
                    ++out_.journalledSent;
                }
                for (const ChangeRow &r : rows_)
                    ids << r.id;
                for (qsizetype at = 0; at < ids.size(); at += kChunk) {
                    const QList<qint64> chunk = ids.mid(at, kChunk);
                    QVariantList params;
                    for (qint64 id : chunk)
                        params << id;
                    // The vdo = 0 guard limits marked to rows this cycle actually switched; the
                    // count of each batch is summed.
                    out_.marked += db_.execute(QStringLiteral("UPDATE Memberchange_Log SET vdo = 1 WHERE vdo = 0 "
                                                              "AND ML_ID IN (%1)")
                                                   .arg(placeholders(1, int(chunk.size()))),
                                               params);
                }
                tx.commit();
            }
            return true;
        } catch (const SyncFailure &e) {
            out_.sendFailed = true;
            fault(journal::SendFailed, e.message());
        } catch (const DbError &e) {
            out_.sendFailed = true;
            fault(journal::SendFailed, e.message());
        }
        // Both counters are zeroed on any failure, so the outcome reports no journal rows or marks
        // from a send that did not complete.
        out_.journalledSent = 0;
        out_.marked = 0;
        return false;
    }

    // Step 5: the cards changed elsewhere. A record refused by the checks is journalled and
    // passed over; any other failure ends the cycle here.
    bool apply(const QString &reply)
    {
        // The exact text "NoChanged" means nothing changed elsewhere, and it is not cut into
        // pieces.
        if (reply == kNoChange) {
            out_.noChange = true;
            return true;
        }
        try {
            // ChangeState is called once after each piece, empty pieces included. A reply "A|B|》"
            // gives pieces "A", "B" and "", so two records are applied and ChangeState is called
            // three times. A refused record does not throw, so its call still happens. A
            // SyncFailure or DbError stops the loop and leaves the remaining pieces untouched.
            for (const QString &piece : replyPieces(reply)) {
                if (!piece.isEmpty())
                    applyRecord(piece);
                service_.changeState(id_.branch);
                ++out_.changeStateCalls;
            }
            return true;
        } catch (const SyncFailure &e) {
            fault(journal::ApplyFailed, e.message());
        } catch (const DbError &e) {
            fault(journal::ApplyFailed, e.message());
        }
        return false;
    }

    void applyRecord(const QString &piece)
    {
        // Every field is checked before any database access. A refused record is counted and
        // journalled, and the cycle goes on.
        const ParsedRecord parsed = parseReceivedRecord(recordFields(piece));
        if (!parsed.record) {
            refuse(parsed.refusal);
            return;
        }
        const ReceivedRecord &rec = *parsed.record;
        const CardRecord &c = rec.card;
        // The member class must exist here. Its MC_Swip flag becomes the M_Swip value "是" or "否",
        // which is used only when the card is inserted.
        Query cls = db_.exec(QStringLiteral("SELECT MC_Swip FROM MemberClass WHERE MC_MemberClass = :v1"), {c.memberClass});
        if (!cls.next()) {
            refuse(QStringLiteral("会员卡%1的会员类别“%2”在本店不存在").arg(c.card, c.memberClass));
            return;
        }
        const QString swipe = memberFlagYes(cls.value(0)) ? QStringLiteral("是") : QStringLiteral("否");
        // The local state is read inside the transaction that writes the card, so the decision to
        // keep a block and the write see the same row.
        Transaction tx(db_);
        Query local = db_.exec(QStringLiteral("SELECT M_State FROM Member WHERE M_id = :v1"), {c.card});
        const bool exists = local.next();
        // A card lost or frozen here stays so: only this hall lifts its own blocks.
        QString state = kNormal;
        // For example, a card local 冻结 stays 冻结 when the received record is not lost. A received
        // lost record makes it 挂失 whatever the local state, and otherwise the card takes 正常.
        if (c.lost)
            state = kLost;
        else if (exists && (local.text(0) == kLost || local.text(0) == kFrozen))
            state = local.text(0);
        // An empty date text is bound as a null string, so M_MaxDate or M_RecordDate becomes NULL
        // rather than an empty text.
        const QVariant noText{QMetaType(QMetaType::QString)};
        const QVariant validTo = c.validTo.isEmpty() ? noText : QVariant(c.validTo);
        const QVariant registered = c.registered.isEmpty() ? noText : QVariant(c.registered);
        if (exists) {
            // An existing card takes every received field. M_XFZE is recomputed from the four
            // totals, e.g. 10 + 5 + 0 + 2.5 gives 17.5.
            db_.execute(QStringLiteral("UPDATE Member SET M_YE = :v1, M_TotalBasefee = :v2, M_TotalGoodsfee = :v3, "
                                       "M_TotalRentfee = :v4, M_totalServicesfee = :v5, M_TotalTimes = :v6, "
                                       "MC_MemberClass = :v7, M_Name = :v8, M_Password = :v9, M_MaxDate = :v10, "
                                       "M_RecordDate = :v11, M_State = :v12, M_JF = :v13, M_IDCode = :v14, "
                                       "M_tel = :v15, M_Memo = :v16, M_IsICCard = :v17, M_XFZE = :v18 "
                                       "WHERE M_id = :v19"),
                        {c.balance, c.baseFee, c.goodsFee, c.rentFee, c.servicesFee, c.visits, c.memberClass, c.name,
                         c.password, validTo, registered, state, c.points, c.idCode, c.telephone, c.memo,
                         yesNo(c.icCard), c.totalPaid(), c.card});
            journalRow(c.card, journal::Updated, journal::Received, rec.origin);
            ++out_.updated;
        } else {
            // A new card also gets M_totalotherfee 0, this operator as recorder, and the class's
            // swipe flag. The journal reason tells an issue from an update, and the sending branch
            // goes to Bh_WS.
            db_.execute(QStringLiteral("INSERT INTO Member (M_id, M_Name, MC_MemberClass, M_tel, M_IDCode, M_Password, "
                                       "M_YE, M_XFZE, M_JF, M_MaxDate, M_State, M_RecordDate, M_Recorder, "
                                       "M_TotalBasefee, M_TotalGoodsfee, M_totalServicesfee, M_TotalRentfee, "
                                       "M_totalotherfee, M_TotalTimes, M_IsICCard, M_Memo, M_Swip) VALUES (:v1, :v2, "
                                       ":v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, :v15, :v16, "
                                       ":v17, 0, :v18, :v19, :v20, :v21)"),
                        {c.card, c.name, c.memberClass, c.telephone, c.idCode, c.password, c.balance, c.totalPaid(),
                         c.points, validTo, state, registered, id_.operatorName, c.baseFee, c.goodsFee, c.servicesFee,
                         c.rentFee, c.visits, yesNo(c.icCard), c.memo, swipe});
            journalRow(c.card, journal::Issued, journal::Received, rec.origin);
            ++out_.inserted;
        }
        tx.commit();
    }

    // Refusals are counted in refused and pass through fault with the same ApplyFailed marker as
    // hard failures, but they do not end the cycle.
    void refuse(const QString &why)
    {
        ++out_.refused;
        fault(journal::ApplyFailed, QStringLiteral("收到的会员卡记录不予接受：%1").arg(why));
    }

    Db &db_;
    const Clock &clock_;
    SyncService &service_;
    const SyncIdentity &id_;
    // Held by reference, like the members above, so everything passed in must outlive the Cycle.
    // runSyncCycle ensures this by running the Cycle within the call.
    const std::function<void(const QString &)> &onFault_;
    // rows_ holds every collected row, several per card included; cards_ holds the distinct cards;
    // skipped_ holds the cards build withheld.
    std::vector<ChangeRow> rows_;
    QStringList cards_;
    QSet<QString> skipped_;
    CycleOutcome out_;
};

} // namespace

// Builds a one-off Cycle and runs it; the returned outcome is the only state that survives the
// call.
CycleOutcome runSyncCycle(Db &db, const Clock &clock, SyncService &service, const SyncIdentity &identity,
                          const std::function<void(const QString &)> &onFault)
{
    return Cycle(db, clock, service, identity, onFault).run();
}

} // namespace lanvira::sync
