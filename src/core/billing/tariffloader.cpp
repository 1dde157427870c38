// Reading the tariff tables.
#include "billing/tariffloader.h"

#include "venue/tariffrevision.h"

namespace lanvira {

// Builds a new tariff from four statements in a fixed order (items, fee modes, windows, holidays)
// and only then calls finish(), because finish() orders the windows and cuts the days and must
// follow the last add. The count is kept in a local and added to `statements` once at the end, so
// a caller passing a running total sees exactly four more after a normal return.
std::shared_ptr<const Tariff> loadTariff(Db &db, int *statements)
{
    auto tariff = std::make_shared<Tariff>();
    int issued = 0;

    Query items =
        db.exec(QStringLiteral("SELECT CM_Name, CM_ClassName, CM_Fee, CM_CountUnit, CM_MinStart, Fee_unit "
                               "FROM Consumer ORDER BY CM_Name"));
    ++issued;
    while (items.next()) {
        TariffItem item;
        item.name = items.text(0);
        item.className = items.text(1);
        item.fee = items.number(2);
        item.countUnit = items.number(3);
        item.freeMinutes = items.integer(4);
        item.feeUnit = items.integer(5);
        tariff->addItem(std::move(item));
    }

    Query modes =
        db.exec(QStringLiteral("SELECT CM_ClassName, CM_Name, MC_Name, MinPay, AutoChangeMinutes, BCFee, "
                               "MaxMinutes, Fee_unit FROM ConsumerFeeModeSet "
                               "ORDER BY CM_ClassName, CM_Name, MC_Name"));
    ++issued;
    while (modes.next()) {
        FeeMode mode;
        mode.minPay = modes.number(3);
        mode.autoChangeMinutes = modes.integer(4);
        mode.graceMinutes = modes.integer(5);
        mode.freeMinutes = modes.integer(6);
        mode.feeUnit = modes.integer(7);
        tariff->addFeeMode(modes.text(0), modes.text(1), modes.text(2), std::move(mode));
    }

    Query windows = db.exec(QStringLiteral(
        "SELECT DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_IsDisCount, DS_StartTime, DS_EndTime, "
        "DS_W1_DisCountValue, DS_W2_DisCountValue, DS_W3_DisCountValue, DS_W4_DisCountValue, "
        "DS_W5_DisCountValue, "
        "DS_W6_DisCountValue, DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay "
        "FROM DisCountStyle ORDER BY DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_StartTime"));
    ++issued;
    while (windows.next()) {
        PlanWindowRow row;
        row.plan = windows.text(0);
        row.tableClass = windows.text(1);
        row.item = windows.text(2);
        row.memberClass = windows.text(3);
        // Any nonzero DS_IsDisCount makes the rates factors on the price; only 0 makes them
        // prices.
        row.isDiscount = windows.integer(4) != 0;
        row.startTime = windows.text(5);
        row.endTime = windows.text(6);
        // Columns 7..14 are the eight day rates, landing in rates[0..7] (Monday .. Sunday, then
        // holiday), the order PlanWindow::rate(dayCode) reads with dayCode - 1; package minutes
        // and price follow at 15 and 16.
        for (int i = 0; i < 8; ++i)
            row.rates[size_t(i)] = windows.number(7 + i);
        row.packageMinutes = windows.number(15);
        row.packagePrice = windows.number(16);
        tariff->addWindow(row);
    }

    Query holidays = db.exec(QStringLiteral("SELECT Holiday_date FROM Holiday"));
    ++issued;
    while (holidays.next())
        tariff->addHoliday(holidays.text(0));

    tariff->finish();
    if (statements)
        *statements += issued;
    return tariff;
}

// Reloads when nothing is cached (also after invalidate()), when the timer was never started, or
// when the tariff is older than maxAgeMs_: with the default 60000, one loaded 61 s ago is read
// again. Otherwise no statement is issued and `statements` is left unchanged.
std::shared_ptr<const Tariff> TariffCache::get(Db &db, int *statements)
{
    if (!tariff_ || !age_.isValid() || age_.elapsed() > maxAgeMs_)
        return reload(db, statements);
    return tariff_;
}

// The revision is read on every call, while the tables are read only when nothing is cached, when
// no revision has been recorded yet, or when it differs. get() and reload() never set revision_,
// so the first current() always reloads even after get() has loaded.
std::shared_ptr<const Tariff> TariffCache::current(Db &db)
{
    const qint64 revision = tariffRevision(db);
    if (!tariff_ || !revision_ || *revision_ != revision) {
        reload(db);
        revision_ = revision;
    }
    return tariff_;
}

// Replaces the cached pointer; callers still holding the older shared_ptr keep a valid tariff.
// Restarting age_ also restarts get()'s maximum-age clock.
std::shared_ptr<const Tariff> TariffCache::reload(Db &db, int *statements)
{
    tariff_ = loadTariff(db, statements);
    age_.start();
    return tariff_;
}

} // namespace lanvira
