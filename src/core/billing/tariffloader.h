// Reading the tariff tables into a Tariff: four statements, whatever the size of the hall.
#pragma once

#include "billing/tariff.h"
#include "data/db.h"

#include <QElapsedTimer>
#include <memory>
#include <optional>

namespace lanvira {

// Reads Consumer, ConsumerFeeModeSet, DisCountStyle and Holiday (one statement each, in a
// fixed order) and returns the finished tariff. Rows that cannot be priced are kept and
// reported when a line uses them. `statements`, when given, grows by the statements issued.
std::shared_ptr<const Tariff> loadTariff(Db &db, int *statements = nullptr);

// The tariff a long-running caller (the board) keeps between refreshes. It is read again
// after reload()/invalidate() — the tariff editors call invalidate() after saving — and,
// because another workstation may have changed the tariff, once it is older than maxAge.
class TariffCache {
public:
    explicit TariffCache(qint64 maxAgeMs = 60000) : maxAgeMs_(maxAgeMs) {}
    std::shared_ptr<const Tariff> get(Db &db, int *statements = nullptr);
    std::shared_ptr<const Tariff> reload(Db &db, int *statements = nullptr);
    // The tariff as saved now: the tariff revision is read (one statement) and the tariff
    // read again when it moved since this cache last looked. For pricing that charges money.
    std::shared_ptr<const Tariff> current(Db &db);
    void invalidate() { tariff_.reset(); }

private:
    qint64 maxAgeMs_;
    std::shared_ptr<const Tariff> tariff_;
    QElapsedTimer age_;
    std::optional<qint64> revision_; // the revision current() last loaded at
};

} // namespace lanvira
