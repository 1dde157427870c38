// The central store of lanvira-syncd: the branches of the chain (each with the digest of its
// secret and how far it has taken the cards sent to it) and the newest record of every card.
//
// A card sent by a branch becomes the card's newest record, numbered after every record
// before it; each branch gets, in number order, the newest records of the others that it has
// not acknowledged yet. SendChangedCard offers them; each ChangeState acknowledges the next
// one offered. A card lost elsewhere stays lost when a branch that has not yet received
// that loss sends the card again, and that merged record goes back to the sender too.
#pragma once

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace lanvira::syncd {

// The caller sent something the service does not accept (a SOAP client fault).
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

class SyncStore {
public:
    // Opens the store and creates its tables when missing. Throws DbError.
    explicit SyncStore(const DbConfig &config);
    ~SyncStore();

    // A new branch with a new random secret, returned once (only its digest is kept); with
    // `renew` an existing branch gets a new secret. Throws Refusal.
    QString addBranch(const QString &name, bool renew = false);
    QStringList branches();
    // Whether `secret` is the branch's secret (an unknown branch is not).
    bool authenticate(const QString &branch, const QString &secret);

    // Both throw Refusal (bad records, unknown branch) and DbError.
    QString sendChangedCard(const QString &branch, const QString &changedCard);
    QString changeState(const QString &branch);

    Db &db() { return *db_; }

private:
    std::unique_ptr<Db> db_;
};

} // namespace lanvira::syncd
