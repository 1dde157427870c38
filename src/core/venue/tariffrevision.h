// The tariff revision: a counter in the database that every save of the tariff tables
// raises, so a board on any workstation learns of a new tariff with one cheap read.
#pragma once

#include <QtGlobal>
#include <optional>

namespace lanvira {

class Db;

// The current revision; 0 when the tariff was never saved through the editors.
qint64 tariffRevision(Db &db);

// Raises the revision by one inside the caller's transaction (the raise commits or rolls
// back with the tariff change). The increment is one statement, so saves from two
// workstations never end on the same revision.
void raiseTariffRevision(Db &db);

// What a long-running pricer keeps: the revision its tariff was read at.
class TariffWatch {
public:
    // True on the first call and whenever the revision moved since the previous call.
    bool changed(Db &db);
    // Forget the revision seen, so the next changed() is true.
    void reset() { seen_.reset(); }

private:
    std::optional<qint64> seen_;
};

} // namespace lanvira
