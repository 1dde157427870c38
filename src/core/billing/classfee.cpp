// Pricing stored play records and storing the line fees.
#include "billing/classfee.h"

#include "common/money.h"
#include "common/timetext.h"

#include <QSet>

namespace lanvira {
namespace {

// Lines per UPDATE: five parameters each, under either engine's limit (999 on older SQLite).
constexpr size_t kFeesPerStatement = 150;

// Builds named placeholders from ":v<first>" to ":v<first+count-1>", joined by commas. For
// example, first 3 and count 2 give ":v3,:v4". The numbers must match the order in which values
// are appended to the parameter list.
QString placeholderList(int first, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QStringLiteral(":v%1").arg(first + i);
    }
    return out;
}

// Each class gets the same error and takes its name from feeClasses(), so byClass still finds
// every class by name on a failed record.
PlayRecordFees failedRecord(const PlayRecordHeader &header, const QString &error)
{
    PlayRecordFees out;
    out.header = header;
    out.ok = false;
    out.error = error;
    for (size_t i = 0; i < out.classes.size(); ++i) {
        out.classes[i].className = feeClasses()[i];
        out.classes[i].ok = false;
        out.classes[i].error = error;
    }
    return out;
}

} // namespace

// Searches the four classes in order. A name that matches none returns the first entry, the base
// class, instead of failing.
const ClassFee &PlayRecordFees::byClass(const QString &className) const
{
    for (const ClassFee &c : classes)
        if (c.className == className)
            return c;
    return classes[0];
}

// Fees are written in chunks of kFeesPerStatement lines, with two statements per chunk: the lock
// and the update. For example, 151 fees make two chunks and return 4. An empty list issues nothing
// and opens no transaction.
int setLineFees(Db &db, const std::vector<std::pair<qint64, double>> &fees)
{
    if (fees.empty())
        return 0;
    int issued = 0;
    Transaction tx(db);
    for (size_t at = 0; at < fees.size(); at += kFeesPerStatement) {
        const size_t n = std::min(kFeesPerStatement, fees.size() - at);
        QVariantList ids;
        ids.reserve(qsizetype(n));
        for (size_t i = 0; i < n; ++i)
            ids << fees[at + i].first;

        // Lock the open records these lines are charged to: a checkout of one of them that
        // commits meanwhile is waited for, and the guard below then sees it settled.
        const QString lineIds = placeholderList(1, int(n));
        // The same ids are bound twice: :v1..:vn for the line match and :v(n+1)..:v(2n) for the
        // parent match, which is why the parameters are ids + ids.
        const QString parentIds = placeholderList(int(n) + 1, int(n));
        db.execute(QStringLiteral("UPDATE PlayRecord SET P_State = P_State WHERE P_State = 0 AND (P_ID IN "
                                  "(SELECT P_ID FROM TableConsumerDetail WHERE TCD_ID IN (%1)) OR P_ID IN "
                                  "(SELECT p_parentid FROM TableConsumerDetail WHERE TCD_ID IN (%2)))")
                       .arg(lineIds, parentIds),
                   ids + ids);
        ++issued;

        // The fee and, from it, the commission amount the line earns (CM_TC_Point percent,
        // to the cent): both follow the pricing, never whoever looked at the bill last.
        QString cases;
        QString commissionCases;
        QVariantList params;
        QVariantList commissionParams;
        params.reserve(qsizetype(n * 3));
        commissionParams.reserve(qsizetype(n * 2));
        // Placeholder layout for n lines: the fee CASE pairs use :v1..:v2n, the id list
        // :v(2n+1)..:v3n, and the commission CASE pairs :v(3n+1)..:v5n. With n = 2 that gives
        // :v1-:v4, :v5-:v6 and :v7-:v10. The appends to params below keep exactly this order.
        const int commissionFirst = int(3 * n + 1);
        for (size_t i = 0; i < n; ++i) {
            // The fee is rounded to cents before it is bound, so P_ssFee and the base of p_tce are
            // the same number.
            const double fee = roundMoney(fees[at + i].second, kLineFeeDecimals);
            cases += QStringLiteral(" WHEN :v%1 THEN CAST(:v%2 AS double precision)")
                         .arg(2 * i + 1)
                         .arg(2 * i + 2);
            params << fees[at + i].first << fee;
            commissionCases += QStringLiteral(" WHEN :v%1 THEN CAST(:v%2 AS double precision)")
                                   .arg(commissionFirst + int(2 * i))
                                   .arg(commissionFirst + int(2 * i) + 1);
            commissionParams << fees[at + i].first << fee;
        }
        params += ids;
        params += commissionParams;
        const QString sql =
            QStringLiteral("UPDATE TableConsumerDetail SET P_ssFee = CASE TCD_ID%1 END, p_tce = ROUND(CAST(CASE "
                           "TCD_ID%3 END * COALESCE((SELECT c.CM_TC_Point FROM Consumer c WHERE c.CM_Name = "
                           "TableConsumerDetail.CM_Name), 0) / 100 AS numeric), 2) WHERE TCD_ID IN (%2) AND "
                           "(P_ID IN (SELECT P_ID FROM PlayRecord WHERE P_State = 0) OR "
                           "p_parentid IN (SELECT P_ID FROM PlayRecord WHERE P_State = 0))")
                .arg(cases, placeholderList(int(2 * n + 1), int(n)), commissionCases);
        // The WHERE repeats the open-record test, so lines whose bill was settled before the lock
        // keep their stored values.
        db.execute(sql, params);
        ++issued;
    }
    tx.commit();
    return issued;
}

// A start time that cannot be read skips the comparison instead of refusing. A moment equal to the
// start passes.
QString pricingMomentProblem(const PlayRecordHeader &header, const QDateTime &now)
{
    if (!isSaneMoment(now))
        return insaneMomentMessage(now);
    const std::optional<qint64> start = civilSeconds(header.startTime);
    if (start && civilSeconds(now) < *start)
        return QStringLiteral("时间 %1 早于开台时间 %2，不能计费！").arg(dateTimeText(now), header.startTime.trimmed());
    return {};
}

// Loads only this one record. A load error returns a failed fee for the requested class and writes
// nothing. The statement count from setLineFees is dropped.
ClassFee calcClassFee(Db &db, const Tariff &tariff, const ClassFeeRequest &request)
{
    QHash<QString, LoadedPlayRecord> loaded = loadPlayInputs(db, {request.playId});
    const LoadedPlayRecord &record = loaded[request.playId];
    if (!record.error.isEmpty()) {
        ClassFee failed;
        failed.className = request.className;
        failed.ok = false;
        failed.error = record.error;
        return failed;
    }
    PriceRequest price;
    price.className = request.className;
    price.plan = request.plan;
    price.tableClass = request.tableClass;
    price.memberClass = request.memberClass;
    price.changedTable = request.changedTable;
    price.decimals = kLineFeeDecimals;
    price.now = request.now;
    ClassFee fee = priceClass(tariff, record.input, price);
    if (!fee.ok)
        return fee;
    std::vector<std::pair<qint64, double>> fees;
    fees.reserve(fee.lines.size());
    for (const LineFee &l : fee.lines)
        fees.emplace_back(l.id, l.fee);
    setLineFees(db, fees);
    return fee;
}

// The header supplies the table class and member class, while plan and changedTable come from the
// caller.
PlayRecordFees pricePlayRecordFees(const Tariff &tariff, const LoadedPlayRecord &record, const QString &plan,
                                   bool changedTable, int totalDecimals, qint64 now)
{
    if (!record.error.isEmpty())
        return failedRecord(record.header, record.error);
    PlayRecordFees out;
    out.header = record.header;
    PriceRequest price;
    price.plan = plan;
    price.tableClass = record.header.tableClass;
    price.memberClass = record.header.memberClass;
    price.changedTable = changedTable;
    price.decimals = kLineFeeDecimals;
    price.now = now;
    out.classes = pricePlayRecord(tariff, record.input, price);
    double total = 0;
    // Only the first failing class's error is kept, because later ones find out.ok already false.
    // A failed record reports 0 as its total, not a partial sum.
    for (const ClassFee &c : out.classes) {
        if (!c.ok && out.ok) {
            out.ok = false;
            out.error = c.error;
        }
        total += c.total;
    }
    out.total = out.ok ? roundMoney(total, totalDecimals) : 0.0;
    return out;
}

std::vector<std::pair<qint64, double>> changedLineFees(const LoadedPlayRecord &record,
                                                       const PlayRecordFees &fees)
{
    // QHash::value returns an empty optional for a missing id. A line that was never stored, or
    // has no stored fee, therefore counts as changed.
    QHash<qint64, std::optional<double>> stored;
    stored.reserve(qsizetype(record.input.lines.size()));
    for (const PlayLine &l : record.input.lines)
        stored.insert(l.id, l.storedFee);
    std::vector<std::pair<qint64, double>> out;
    // A failed pricing yields no changes, so a broken record writes nothing.
    if (!fees.ok)
        return out;
    for (const ClassFee &c : fees.classes) {
        for (const LineFee &l : c.lines) {
            const std::optional<double> before = stored.value(l.id);
            // This is an exact double comparison against the cent-rounded fee just worked out.
            if (!before || *before != l.fee)
                out.emplace_back(l.id, l.fee);
        }
    }
    return out;
}

// Each open record is priced with its own header plan and never with the changed-table rule. The
// changes of all records are collected and written together by one setLineFees call.
BoardPricing priceOpenPlayRecords(Db &db, const Tariff &tariff, int totalDecimals, qint64 now, bool store)
{
    BoardPricing out;
    const std::vector<LoadedPlayRecord> records = loadOpenPlayRecords(db, &out.statements);
    std::vector<std::pair<qint64, double>> changes;
    out.records.reserve(records.size());
    for (const LoadedPlayRecord &r : records) {
        PlayRecordFees fees = pricePlayRecordFees(tariff, r, r.header.plan, false, totalDecimals, now);
        if (store) {
            const auto changed = changedLineFees(r, fees);
            changes.insert(changes.end(), changed.begin(), changed.end());
        }
        out.records.push_back(std::move(fees));
    }
    if (store && !changes.empty()) {
        Transaction tx(db);
        out.statements += setLineFees(db, changes);
        tx.commit();
        // setLineFees counts only its own statements, so the begin and commit of this outer
        // transaction are added here.
        out.statements += 2; // BEGIN and COMMIT
        out.linesStored = int(changes.size());
    }
    return out;
}

BillPricing calcBillFees(Db &db, const Tariff &tariff, const BillRequest &request)
{
    BillPricing out;

    // The records carried to this bill, level by level (a record may have received others
    // before it was itself carried on).
    std::vector<QStringList> levels;
    // Walks breadth-first down p_parentid from the bill's record. The seen set keeps any record
    // from being queued twice, so a cycle of parent links ends the walk, and a record reachable at
    // several depths belongs only to its first level. Example: A received B, and B earlier
    // received C; the levels are [B], [C].
    QSet<QString> seen{request.playId};
    QStringList frontier{request.playId};
    QStringList allLinked;
    while (!frontier.isEmpty()) {
        QVariantList params;
        for (const QString &id : frontier)
            params << id;
        Query q = db.exec(QStringLiteral("SELECT P_ID FROM PlayRecord WHERE p_parentid IN (%1) ORDER BY P_ID")
                              .arg(placeholderList(1, int(frontier.size()))),
                          params);
        QStringList next;
        while (q.next()) {
            const QString id = q.text(0);
            if (!seen.contains(id)) {
                seen.insert(id);
                next << id;
            }
        }
        if (!next.isEmpty()) {
            levels.push_back(next);
            allLinked << next;
        }
        frontier = next;
    }

    // A record left by a change of table is priced with the changed-table rule.
    QSet<QString> leftByChange;
    if (!allLinked.isEmpty()) {
        QVariantList params;
        for (const QString &id : allLinked)
            params << id;
        // Only records whose change-of-table row gives their own current table as the old table
        // count as left by a change.
        Query q =
            db.exec(QStringLiteral("SELECT c.P_oldid FROM ChangeTableRecord c, PlayRecord p "
                                   "WHERE c.P_oldid = p.P_ID AND c.OldTable = p.T_Name AND c.P_oldid IN (%1)")
                        .arg(placeholderList(1, int(allLinked.size()))),
                    params);
        while (q.next())
            leftByChange.insert(q.text(0));
    }

    // Fees worked out so far: a line carried on to a later record counts at its fresh fee.
    QHash<qint64, double> fresh;
    auto price = [&](const QStringList &ids) {
        // Each record is taken by value, so its linked fees can be replaced with fresh ones before
        // pricing. The first failing record stops the loop and is the last entry in out.records.
        for (LoadedPlayRecord r : loadPlayRecords(db, ids)) {
            for (LinkedLine &l : r.input.linked) {
                const auto it = fresh.constFind(l.id);
                if (it != fresh.constEnd())
                    l.storedFee = *it;
            }
            PlayRecordFees fees = pricePlayRecordFees(tariff, r, request.plan, leftByChange.contains(r.header.playId),
                                                      request.totalDecimals, request.now);
            const bool ok = fees.ok;
            if (ok) {
                for (const ClassFee &c : fees.classes) {
                    for (const LineFee &l : c.lines) {
                        fresh.insert(l.id, l.fee);
                        out.lineFees.emplace_back(l.id, l.fee);
                    }
                }
            }
            out.records.push_back(std::move(fees));
            if (!ok)
                return false;
        }
        return true;
    };
    // Reversed levels price the farthest record first. In the example the order is C, then B using
    // C's new fees, then A.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (!price(*level))
            return out;
    }
    const size_t before = out.records.size();
    if (!price({request.playId}))
        return out;
    // If no record was loaded for playId, a failed entry with that id is appended and ok stays
    // false.
    if (out.records.size() == before) {
        PlayRecordHeader missing;
        missing.playId = request.playId;
        out.records.push_back(
            failedRecord(missing, QStringLiteral("play record %1 does not exist").arg(request.playId)));
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace lanvira
