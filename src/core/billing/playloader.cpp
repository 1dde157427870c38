// Reading play records for pricing.
#include "billing/playloader.h"

#include "common/timetext.h"

namespace lanvira {
namespace {

// Few enough parameters for either engine; a board never needs a second chunk.
constexpr int kChunk = 400;

QString placeholders(int count)
{
    QString out;
    out.reserve(count * 5);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            out += QLatin1Char(',');
        out += QStringLiteral(":v%1").arg(i);
    }
    return out;
}

bool isOpenEnd(const QVariant &v)
{
    if (v.isNull())
        return true;
    const QString t = v.toString().trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

void setError(LoadedPlayRecord &r, const QString &message)
{
    if (r.error.isEmpty())
        r.error = message;
}

PlayRecordHeader headerFrom(Query &q)
{
    PlayRecordHeader h;
    h.playId = q.text(0);
    h.table = q.text(1);
    h.tableClass = q.text(2);
    h.plan = q.text(3);
    h.memberClass = q.text(4).trimmed().isEmpty() ? QStringLiteral("无") : q.text(4);
    h.memberCard = q.text(5);
    h.openedBy = q.text(6);
    h.startTime = q.text(7);
    h.state = q.integer(8);
    return h;
}

const QString kHeaderColumns = QStringLiteral(
    "P_ID, T_Name, P_TCName, P_DisCountType, M_Class, M_ID, P_Oprationer, P_StartTime, P_State");

void loadChunk(Db &db, const QStringList &ids, QHash<QString, LoadedPlayRecord> &out, int &issued)
{
    QVariantList params;
    params.reserve(ids.size());
    for (const QString &id : ids)
        params << id;
    const QString in = placeholders(int(ids.size()));

    Query stretches = db.exec(
        QStringLiteral("SELECT P_ID, P_StartTime, P_EndTime FROM TimeRecord WHERE P_ID IN (%1)").arg(in),
        params);
    ++issued;
    while (stretches.next()) {
        LoadedPlayRecord &r = out[stretches.text(0)];
        const auto start = civilSeconds(stretches.text(1));
        if (!start) {
            setError(r, QStringLiteral("play record %1: stretch start \"%2\" is not a date-time")
                            .arg(stretches.text(0), stretches.text(1)));
            continue;
        }
        PlayStretch s;
        s.start = *start;
        const QVariant end = stretches.value(2);
        if (isOpenEnd(end)) {
            s.running = true;
        } else if (const auto e = civilSeconds(end.toString())) {
            s.end = *e;
        } else {
            setError(r, QStringLiteral("play record %1: stretch end \"%2\" is not a date-time")
                            .arg(stretches.text(0), end.toString()));
            continue;
        }
        r.input.stretches.push_back(s);
    }

    Query lines =
        db.exec(QStringLiteral("SELECT TCD_ID, P_ID, CM_Name, P_FeeType, P_Count, P_ConsumerTime, "
                               "p_state, p_EndTime, P_ssFee FROM TableConsumerDetail WHERE P_ID IN (%1)")
                    .arg(in),
                params);
    ++issued;
    while (lines.next()) {
        LoadedPlayRecord &r = out[lines.text(1)];
        PlayLine l;
        l.id = lines.value(0).toLongLong();
        l.item = lines.text(2);
        l.feeType = lines.integer(3);
        l.count = lines.number(4);
        l.state = lines.integer(6);
        if (!lines.isNull(8))
            l.storedFee = lines.number(8);
        if (l.state == -1 || l.state == 0) {
            // Not priced; kept so callers see every line.
            r.input.lines.push_back(std::move(l));
            continue;
        }
        const auto booked = civilSeconds(lines.text(5));
        if (!booked) {
            setError(r, QStringLiteral("play record %1: line %2 booking time \"%3\" is not a date-time")
                            .arg(lines.text(1))
                            .arg(l.id)
                            .arg(lines.text(5)));
            continue;
        }
        l.bookedAt = *booked;
        if (l.state == 3 && !isOpenEnd(lines.value(7))) {
            const auto ended = civilSeconds(lines.text(7));
            if (!ended) {
                setError(r, QStringLiteral("play record %1: line %2 end time \"%3\" is not a date-time")
                                .arg(lines.text(1))
                                .arg(l.id)
                                .arg(lines.text(7)));
                continue;
            }
            l.endedAt = *ended;
        }
        r.input.lines.push_back(std::move(l));
    }

    // A record's own lines are priced as its own, never also as linked.
    Query linked = db.exec(QStringLiteral("SELECT p_parentid, CM_Name, P_ssFee FROM TableConsumerDetail "
                                          "WHERE p_parentid IN (%1) AND p_state <> -1 AND P_ID <> p_parentid")
                               .arg(in),
                           params);
    ++issued;
    while (linked.next())
        out[linked.text(0)].input.linked.push_back({linked.text(1), linked.number(2)});
}

} // namespace

QHash<QString, LoadedPlayRecord> loadPlayInputs(Db &db, const QStringList &playIds, int *statements)
{
    QHash<QString, LoadedPlayRecord> out;
    out.reserve(playIds.size());
    for (const QString &id : playIds)
        out[id].header.playId = id;
    int issued = 0;
    for (qsizetype i = 0; i < playIds.size(); i += kChunk)
        loadChunk(db, playIds.mid(i, kChunk), out, issued);
    if (statements)
        *statements += issued;
    return out;
}

namespace {

std::vector<LoadedPlayRecord> withInputs(Db &db, std::vector<PlayRecordHeader> headers, int *statements)
{
    QStringList ids;
    ids.reserve(qsizetype(headers.size()));
    for (const PlayRecordHeader &h : headers)
        ids << h.playId;
    QHash<QString, LoadedPlayRecord> inputs = loadPlayInputs(db, ids, statements);
    std::vector<LoadedPlayRecord> out;
    out.reserve(headers.size());
    for (PlayRecordHeader &h : headers) {
        LoadedPlayRecord r = std::move(inputs[h.playId]);
        r.header = std::move(h);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<LoadedPlayRecord> loadPlayRecords(Db &db, const QStringList &playIds, int *statements)
{
    QHash<QString, PlayRecordHeader> found;
    int issued = 0;
    for (qsizetype i = 0; i < playIds.size(); i += kChunk) {
        const QStringList chunk = playIds.mid(i, kChunk);
        QVariantList params;
        for (const QString &id : chunk)
            params << id;
        Query q = db.exec(QStringLiteral("SELECT %1 FROM PlayRecord WHERE P_ID IN (%2)")
                              .arg(kHeaderColumns, placeholders(int(chunk.size()))),
                          params);
        ++issued;
        while (q.next()) {
            PlayRecordHeader h = headerFrom(q);
            found.insert(h.playId, std::move(h));
        }
    }
    if (statements)
        *statements += issued;
    std::vector<PlayRecordHeader> headers;
    for (const QString &id : playIds) {
        auto it = found.find(id);
        if (it != found.end()) {
            headers.push_back(std::move(*it));
            found.erase(it);
        }
    }
    return withInputs(db, std::move(headers), statements);
}

std::vector<LoadedPlayRecord> loadOpenPlayRecords(Db &db, int *statements)
{
    Query q = db.exec(QStringLiteral("SELECT %1 FROM PlayRecord p WHERE P_State = 0 "
                                     "ORDER BY (SELECT T_No FROM TableInf t WHERE t.T_Name = p.T_Name), P_ID")
                          .arg(kHeaderColumns));
    std::vector<PlayRecordHeader> headers;
    while (q.next())
        headers.push_back(headerFrom(q));
    if (statements)
        *statements += 1;
    return withInputs(db, std::move(headers), statements);
}

} // namespace lanvira
