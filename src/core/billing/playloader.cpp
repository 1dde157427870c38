// Reading play records for pricing.
#include "billing/playloader.h"

#include "common/timetext.h"

namespace lanvira {
namespace {

// Few enough parameters for either engine; a board never needs a second chunk.
constexpr int kChunk = 400;

// Builds one named placeholder per id, numbered from 1 in the order the ids go into the parameter
// list; for example, a count of 3 gives ":v1,:v2,:v3". Callers only pass chunks cut from a
// non-empty range, so the list is never empty.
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

// Stored date-times are "yyyy-MM-dd HH:mm:ss"; reading them digit by digit is about a hundred
// times faster than the general parser (which goes through the local time zone), and the
// board reads hundreds each minute. Anything else goes to the general parser.
std::optional<qint64> storedSeconds(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() == 19 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') && t[10] == QLatin1Char(' ') &&
        t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':')) {
        // Reads a fixed run of digits. A non-digit clears ok but the loop still runs to the end,
        // which is harmless because the result is then thrown away.
        auto number = [&t](int from, int digits, bool &ok) {
            int v = 0;
            for (int i = from; i < from + digits; ++i) {
                const char16_t c = t[i].unicode();
                if (c < u'0' || c > u'9')
                    ok = false;
                v = v * 10 + int(c - u'0');
            }
            return v;
        };
        bool ok = true;
        const int year = number(0, 4, ok), month = number(5, 2, ok), day = number(8, 2, ok);
        const int hour = number(11, 2, ok), minute = number(14, 2, ok), second = number(17, 2, ok);
        // QDate::isValid rejects impossible days such as the 30th of February. The digits cannot
        // be negative, so only the upper bounds need checking.
        if (ok && QDate::isValid(year, month, day) && hour < 24 && minute < 60 && second < 60) {
            static const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
            // Counts whole days since 1970-01-01 at 86400 seconds each, with no time zone. For
            // example, "1970-01-02 01:00:00" gives 1 × 86400 + 3600 = 90000.
            return (QDate(year, month, day).toJulianDay() - epoch) * 86400 + hour * 3600 + minute * 60 +
                   second;
        }
    }
    // Text that is not exactly this shape, or that fails the checks above, is decided by
    // civilSeconds instead.
    return civilSeconds(text);
}

// A null value, a blank one or the text "0" all mean the stretch or line has not ended yet.
bool isOpenEnd(const QVariant &v)
{
    if (v.isNull())
        return true;
    const QString t = v.toString().trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

// Keeps only the first message, so the error names the first unreadable time that was met.
void setError(LoadedPlayRecord &r, const QString &message)
{
    if (r.error.isEmpty())
        r.error = message;
}

// The column indexes follow the order of kHeaderColumns. A blank M_Class becomes "无", while any
// other class keeps its untrimmed text.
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

// Changing this column list requires headerFrom's indexes to change with it.
const QString kHeaderColumns = QStringLiteral(
    "P_ID, T_Name, P_TCName, P_DisCountType, M_Class, M_ID, P_Oprationer, P_StartTime, P_State");

// Rows of one play record usually follow one another: the record found for the last row is
// kept while the play id stays the same. Rows of ids not asked for are skipped.
class RecordFinder {
public:
    // The cached pointer points into the hash, so the hash must not gain or lose entries while a
    // finder is in use.
    explicit RecordFinder(QHash<QString, LoadedPlayRecord> &records) : records_(records) {}
    LoadedPlayRecord *find(const QString &playId)
    {
        // An id that is not asked for caches nullptr, and !current_ then forces a new lookup on
        // each of its rows.
        if (!current_ || playId != currentId_) {
            const auto it = records_.find(playId);
            current_ = it == records_.end() ? nullptr : &*it;
            currentId_ = playId;
        }
        return current_;
    }

private:
    QHash<QString, LoadedPlayRecord> &records_;
    LoadedPlayRecord *current_ = nullptr;
    QString currentId_;
};

// Runs three statements over the same parameter list: stretches, own lines and linked lines. Each
// statement adds one to issued.
void loadChunk(Db &db, const QStringList &ids, QHash<QString, LoadedPlayRecord> &out, int &issued)
{
    QVariantList params;
    params.reserve(ids.size());
    for (const QString &id : ids)
        params << id;
    const QString in = placeholders(int(ids.size()));
    RecordFinder records(out);

    // There is no ORDER BY, so stretches are appended in whatever order the database returns them.
    Query stretches = db.exec(
        QStringLiteral("SELECT P_ID, P_StartTime, P_EndTime FROM TimeRecord WHERE P_ID IN (%1)").arg(in),
        params);
    ++issued;
    while (stretches.next()) {
        const QString playId = stretches.text(0);
        LoadedPlayRecord *r = records.find(playId);
        if (!r)
            continue;
        const QString startText = stretches.text(1);
        const auto start = storedSeconds(startText);
        // A stretch with an unreadable start is dropped and marks the record, but later rows are
        // still read.
        if (!start) {
            setError(*r, QStringLiteral("play record %1: stretch start \"%2\" is not a date-time")
                             .arg(playId, startText));
            continue;
        }
        PlayStretch s;
        s.start = *start;
        const QVariant end = stretches.value(2);
        // A running stretch keeps end at 0.
        if (isOpenEnd(end)) {
            s.running = true;
        } else if (const auto e = storedSeconds(end.toString())) {
            s.end = *e;
        } else {
            setError(*r, QStringLiteral("play record %1: stretch end \"%2\" is not a date-time")
                             .arg(playId, end.toString()));
            continue;
        }
        r->input.stretches.push_back(s);
    }

    Query lines =
        db.exec(QStringLiteral("SELECT TCD_ID, P_ID, CM_Name, P_FeeType, P_Count, P_ConsumerTime, "
                               "p_state, p_EndTime, P_ssFee FROM TableConsumerDetail WHERE P_ID IN (%1)")
                    .arg(in),
                params);
    ++issued;
    // The selected columns are TCD_ID 0, P_ID 1, CM_Name 2, P_FeeType 3, P_Count 4, P_ConsumerTime
    // 5, p_state 6, p_EndTime 7 and P_ssFee 8.
    while (lines.next()) {
        const QString playId = lines.text(1);
        LoadedPlayRecord *r = records.find(playId);
        if (!r)
            continue;
        PlayLine l;
        l.id = lines.value(0).toLongLong();
        l.item = lines.text(2);
        l.feeType = lines.integer(3);
        l.count = lines.number(4);
        l.state = lines.integer(6);
        const QVariant fee = lines.value(8);
        if (!fee.isNull())
            l.storedFee = fee.toDouble();
        // These lines skip the time checks, so their bookedAt stays 0 and their endedAt stays
        // empty.
        if (l.state == -1 || l.state == 0) {
            // Not priced; kept so callers see every line.
            r->input.lines.push_back(std::move(l));
            continue;
        }
        const QString bookedText = lines.text(5);
        const auto booked = storedSeconds(bookedText);
        // A line with an unreadable booking time is left out of the record entirely, not kept with
        // a zero time.
        if (!booked) {
            setError(*r, QStringLiteral("play record %1: line %2 booking time \"%3\" is not a date-time")
                             .arg(playId)
                             .arg(l.id)
                             .arg(bookedText));
            continue;
        }
        l.bookedAt = *booked;
        // Only state 3 reads an end time. An open end there leaves endedAt empty.
        if (l.state == 3) {
            const QVariant end = lines.value(7);
            if (!isOpenEnd(end)) {
                const auto ended = storedSeconds(end.toString());
                if (!ended) {
                    setError(*r, QStringLiteral("play record %1: line %2 end time \"%3\" is not a date-time")
                                     .arg(playId)
                                     .arg(l.id)
                                     .arg(end.toString()));
                    continue;
                }
                l.endedAt = *ended;
            }
        }
        r->input.lines.push_back(std::move(l));
    }

    // A record's own lines are priced as its own, never also as linked.
    Query linked = db.exec(QStringLiteral("SELECT p_parentid, CM_Name, P_ssFee, TCD_ID FROM TableConsumerDetail "
                                          "WHERE p_parentid IN (%1) AND p_state <> -1 AND P_ID <> p_parentid")
                               .arg(in),
                           params);
    ++issued;
    // Rows are grouped by p_parentid, the record they were carried to, and not by their own P_ID.
    while (linked.next()) {
        if (LoadedPlayRecord *r = records.find(linked.text(0)))
            r->input.linked.push_back({linked.text(1), linked.number(2), linked.value(3).toLongLong()});
    }
}

} // namespace

// Creates an entry for every id before any query runs, so ids without rows still come back with
// their header.playId set. A repeated id shares one entry.
QHash<QString, LoadedPlayRecord> loadPlayInputs(Db &db, const QStringList &playIds, int *statements)
{
    QHash<QString, LoadedPlayRecord> out;
    out.reserve(playIds.size());
    for (const QString &id : playIds)
        out[id].header.playId = id;
    int issued = 0;
    // For example, 950 ids run as chunks of 400, 400 and 150, which is nine statements.
    for (qsizetype i = 0; i < playIds.size(); i += kChunk)
        loadChunk(db, playIds.mid(i, kChunk), out, issued);
    // Adds to the caller's count instead of overwriting it, so counts from several loads can be
    // summed.
    if (statements)
        *statements += issued;
    return out;
}

namespace {

// Joins each header to its loaded input, keeping the order of the headers.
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
        // Every header id got an entry in loadPlayInputs, so this lookup finds an existing record.
        LoadedPlayRecord r = std::move(inputs[h.playId]);
        r.header = std::move(h);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

// Needs one header statement per chunk of 400 ids, plus the input statements of loadPlayInputs.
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
    // Puts the headers back into the order of playIds. Each header is erased once used, so an id
    // given twice appears only at its first position.
    for (const QString &id : playIds) {
        auto it = found.find(id);
        if (it != found.end()) {
            headers.push_back(std::move(*it));
            found.erase(it);
        }
    }
    return withInputs(db, std::move(headers), statements);
}

// Sorts by the table's T_No and then P_ID. The headers come from a single statement whatever their
// number.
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
