// The central store.
#include "syncstore.h"

#include "common/timetext.h"
#include "members/membertext.h"
#include "sync/cardrecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace lanvira::syncd {
namespace {

// SB_Acked is the highest record number a branch has acknowledged and SB_Offered the highest one
// in its last reply; SC_ToOrigin marks a record to be sent back to its own sender; the unique
// index keeps each record number used once.
const char *const kTables[] = {
    "CREATE TABLE IF NOT EXISTS SyncBranch (SB_Name TEXT PRIMARY KEY, SB_Salt TEXT NOT NULL, "
    "SB_Digest TEXT NOT NULL, SB_Acked BIGINT NOT NULL DEFAULT 0, SB_Offered BIGINT NOT NULL DEFAULT 0, "
    "SB_Created TEXT)",
    "CREATE TABLE IF NOT EXISTS SyncCard (SC_Card TEXT PRIMARY KEY, SC_Origin TEXT NOT NULL, "
    "SC_Seq BIGINT NOT NULL, SC_Record TEXT NOT NULL, SC_Lost INTEGER NOT NULL DEFAULT 0, "
    "SC_ToOrigin INTEGER NOT NULL DEFAULT 0, SC_Time TEXT)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_synccard_seq ON SyncCard (SC_Seq)",
};

// SHA-256 of "salt:secret" as 64 hex characters; only this digest and the salt are stored, not the
// secret.
QString digestOf(const QString &salt, const QString &secret)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char(':') + secret).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Random bytes from the system generator as unpadded base64url: 32 bytes give 43 characters and 16
// give 22.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Compares without stopping at the first difference.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Digests made by digestOf are all 64 characters, so for stored digests the comparison always
    // runs over the full length.
    if (x.size() != y.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

QString branchRefusal(const QString &name)
{
    // Refuses an empty or blank name and one with leading or trailing white space, such as "
    // Hall".
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return QStringLiteral("分店名称为空或前后有空格");
    // The limit of 50 counts UTF-16 code units of the QString.
    if (name.size() > 50)
        return QStringLiteral("分店名称过长");
    // A colon is refused because the server splits basic credentials at the first colon, so a
    // branch named with one could never authenticate.
    if (!memberTextRefusal(name).isEmpty() || name.contains(QLatin1Char(':')))
        return QStringLiteral("分店名称不能含有“,”、“|”、“》”或“:”");
    return QString();
}

struct Branch {
    qint64 acked = 0;
    qint64 offered = 0;
};

// The branch's progress, read inside the caller's transaction; an unregistered branch is a
// Refusal, which the server returns as a client fault.
Branch readBranch(Db &db, const QString &name)
{
    Query q = db.exec(QStringLiteral("SELECT SB_Acked, SB_Offered FROM SyncBranch WHERE SB_Name = :v1"), {name});
    if (!q.next())
        throw Refusal(QStringLiteral("分店%1未登记").arg(name));
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

} // namespace

// Every statement is CREATE ... IF NOT EXISTS, so opening an existing store leaves its data as it
// is.
SyncStore::SyncStore(const DbConfig &config) : db_(Db::open(config))
{
    for (const char *sql : kTables)
        db_->execute(QString::fromLatin1(sql));
}

SyncStore::~SyncStore() = default;

QString SyncStore::addBranch(const QString &name, bool renew)
{
    if (const QString bad = branchRefusal(name); !bad.isEmpty())
        throw Refusal(bad);
    // Both are made before the transaction, so it covers only the check and the write, which are
    // committed together.
    const QString secret = randomText(32);
    const QString salt = randomText(16);
    Transaction tx(*db_);
    const bool exists = db_->scalar(QStringLiteral("SELECT count(*) FROM SyncBranch WHERE SB_Name = :v1"), {name}).toInt() > 0;
    if (exists && !renew)
        throw Refusal(QStringLiteral("分店%1已经登记").arg(name));
    // Renewing replaces only the salt and digest, so the branch keeps its progress; a new branch
    // starts at 0 and is offered every record of the others from the first one on.
    if (exists)
        db_->execute(QStringLiteral("UPDATE SyncBranch SET SB_Salt = :v1, SB_Digest = :v2 WHERE SB_Name = :v3"),
                     {salt, digestOf(salt, secret), name});
    else
        db_->execute(QStringLiteral("INSERT INTO SyncBranch (SB_Name, SB_Salt, SB_Digest, SB_Acked, SB_Offered, "
                                    "SB_Created) VALUES (:v1, :v2, :v3, 0, 0, :v4)"),
                     {name, salt, digestOf(salt, secret), dateTimeText(QDateTime::currentDateTime())});
    tx.commit();
    return secret;
}

QStringList SyncStore::branches()
{
    QStringList out;
    Query q = db_->exec(QStringLiteral("SELECT SB_Name FROM SyncBranch ORDER BY SB_Name"));
    while (q.next())
        out << q.text(0);
    return out;
}

bool SyncStore::authenticate(const QString &branch, const QString &secret)
{
    Query q = db_->exec(QStringLiteral("SELECT SB_Salt, SB_Digest FROM SyncBranch WHERE SB_Name = :v1"), {branch});
    if (!q.next()) {
        digestOf(QString(), secret); // the same work as for a known branch
        return false;
    }
    // The stored salt and the given secret are hashed again and the result compared with the
    // stored digest.
    return sameText(digestOf(q.text(0), secret), q.text(1));
}

// Stores each sent card as its newest record, then replies with every record due to this branch,
// each followed by '|' and the whole ended by kReplyEnd, or kNoChange when none is due; the last
// number offered is kept for changeState.
QString SyncStore::sendChangedCard(const QString &branch, const QString &changedCard)
{
    const sync::ParsedSent sent = sync::parseSentRecords(changedCard);
    if (!sent.refusal.isEmpty())
        throw Refusal(sent.refusal);
    Transaction tx(*db_);
    const Branch me = readBranch(*db_, branch);
    const QString now = dateTimeText(QDateTime::currentDateTime());
    // New records continue after the highest number in use: with 7 the highest, three cards get 8,
    // 9 and 10; a card already stored moves to its new number, freeing its old one.
    qint64 seq = db_->scalar(QStringLiteral("SELECT COALESCE(MAX(SC_Seq), 0) FROM SyncCard")).toLongLong();
    for (sync::CardRecord card : sent.cards) {
        ++seq;
        bool toOrigin = false;
        Query old = db_->exec(QStringLiteral("SELECT SC_Origin, SC_Seq, SC_Lost FROM SyncCard WHERE SC_Card = :v1"),
                              {card.card});
        const bool exists = old.next();
        // A loss reported elsewhere that this branch has not received yet is not undone by it.
        if (exists && !card.lost && old.integer(2) != 0 && old.text(0) != branch && old.value(1).toLongLong() > me.acked) {
            card.lost = true;
            toOrigin = true;
        }
        // The record is stored as received from this branch, the merged loss included.
        const QString record = sync::receivedRecordText({card, branch});
        if (exists)
            db_->execute(QStringLiteral("UPDATE SyncCard SET SC_Origin = :v1, SC_Seq = :v2, SC_Record = :v3, "
                                        "SC_Lost = :v4, SC_ToOrigin = :v5, SC_Time = :v6 WHERE SC_Card = :v7"),
                         {branch, seq, record, card.lost ? 1 : 0, toOrigin ? 1 : 0, now, card.card});
        else
            db_->execute(QStringLiteral("INSERT INTO SyncCard (SC_Card, SC_Origin, SC_Seq, SC_Record, SC_Lost, "
                                        "SC_ToOrigin, SC_Time) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7)"),
                         {card.card, branch, seq, record, card.lost ? 1 : 0, toOrigin ? 1 : 0, now});
    }
    // Due are the records after the last acknowledged one that came from other branches, plus this
    // branch's own merged records; cards just written can be among them.
    Query due = db_->exec(QStringLiteral("SELECT SC_Seq, SC_Record FROM SyncCard WHERE SC_Seq > :v1 "
                                         "AND (SC_Origin <> :v2 OR SC_ToOrigin <> 0) ORDER BY SC_Seq"),
                          {me.acked, branch});
    QString reply;
    // With nothing due, offered stays at acked, so changeState has nothing new to acknowledge.
    qint64 offered = me.acked;
    while (due.next()) {
        offered = due.value(0).toLongLong();
        reply += due.text(1) + QLatin1Char('|');
    }
    db_->execute(QStringLiteral("UPDATE SyncBranch SET SB_Offered = :v1 WHERE SB_Name = :v2"), {offered, branch});
    tx.commit();
    return reply.isEmpty() ? sync::kNoChange : reply + sync::kReplyEnd;
}

// Acknowledges one offered record: acked moves to the lowest due number in (acked, offered], or to
// offered when none lies there. With acked 5, offered 9 and due records 7 and 9, three calls give
// 7, then 9, then 9 again.
QString SyncStore::changeState(const QString &branch)
{
    Transaction tx(*db_);
    const Branch me = readBranch(*db_, branch);
    // Records can have moved to higher numbers since the offer, so the range stops at offered and
    // only numbers still due count.
    const QVariant next = db_->scalar(QStringLiteral("SELECT MIN(SC_Seq) FROM SyncCard WHERE SC_Seq > :v1 "
                                                     "AND SC_Seq <= :v2 AND (SC_Origin <> :v3 OR SC_ToOrigin <> 0)"),
                                      {me.acked, me.offered, branch});
    const qint64 acked = next.isNull() ? me.offered : next.toLongLong();
    db_->execute(QStringLiteral("UPDATE SyncBranch SET SB_Acked = :v1 WHERE SB_Name = :v2"), {acked, branch});
    tx.commit();
    return QStringLiteral("OK");
}

} // namespace lanvira::syncd
