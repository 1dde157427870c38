// Consumption modes.
#include "venue/consumptionmodes.h"

#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "data/catalogue.h"
#include "venue/venuecommon.h"

#include <QSet>

namespace lanvira {
namespace {

using namespace venue;

QString numberText(double value)
{
    // The 'g' format with 12 significant digits drops trailing zeros. For example, 3 prints as "3"
    // and 12.5 prints as "12.5".
    return QString::number(value, 'g', 12);
}

} // namespace

std::vector<ConsumptionModeRow> consumptionModeRows(Db &db)
{
    std::vector<ConsumptionModeRow> out;
    Query q = db.exec(QStringLiteral("SELECT CS_Name, TC_Name, CM_Name FROM ConsumerStyle "
                                     "ORDER BY CS_Name, TC_Name, CM_Name"));
    while (q.next())
        out.push_back({q.text(0), q.text(1), q.text(2)});
    return out;
}

QStringList consumptionModeNames(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT DISTINCT CS_Name FROM ConsumerStyle ORDER BY CS_Name"));
    while (q.next())
        out << q.text(0);
    return out;
}

std::vector<ModeClassItems> loadConsumptionMode(Db &db, const QString &mode)
{
    std::vector<ModeClassItems> out;
    Query q = db.exec(QStringLiteral("SELECT TC_Name, CM_Name FROM ConsumerStyle WHERE CS_Name = :v1 "
                                     "ORDER BY TC_Name, CM_Name"),
                      {mode});
    while (q.next()) {
        // Rows arrive sorted by TC_Name, so a new group starts only when the class changes, and
        // each class appears once.
        if (out.empty() || out.back().tableClass != q.text(0))
            out.push_back({q.text(0), {}});
        out.back().items << q.text(1);
    }
    return out;
}

std::vector<ModeItemChoice> consumptionModeItemChoices(Db &db)
{
    std::vector<ModeItemChoice> out;
    Query q = db.exec(QStringLiteral("SELECT CM_Name, CM_Fee, CM_CountUnit, CM_FeeType FROM Consumer ORDER BY CM_Name"));
    while (q.next()) {
        out.push_back({q.text(0),
                       numberText(q.number(1)) + QStringLiteral("元/") + numberText(q.number(2)) +
                           QStringLiteral(" 个单位"),
                       q.integer(3) == 1 ? QStringLiteral("计量收费") : QStringLiteral("计时收费")});
    }
    return out;
}

VenueOutcome saveConsumptionMode(Db &db, const Clock &clock, const ConsumptionModeRequest &r)
{
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return missing(QStringLiteral("消费方式"), QStringLiteral("name"));
    if (r.classes.empty())
        return refused(QStringLiteral("请选择该消费方式所对应的桌台类型！"), QStringLiteral("class"));
    // The rows to write, without repeats.
    std::vector<ConsumptionModeRow> rows;
    QSet<QString> seen;
    for (const ModeClassItems &c : r.classes) {
        for (const QString &item : c.items) {
            // The 0x1f separator keeps pairs apart, so class "ab" with item "c" never collides
            // with class "a" with item "bc".
            const QString key = c.tableClass + QChar(0x1f) + item;
            // Blank classes or items and repeated pairs are skipped instead of refused. Only the
            // case where nothing remains is refused.
            if (c.tableClass.isEmpty() || item.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            rows.push_back({name, c.tableClass, item});
        }
    }
    if (rows.empty())
        return refused(QStringLiteral("此消费方案下没有设置任何桌台的基础消费，不能保存！"));
    const bool replacing = exists(db, QStringLiteral("SELECT 1 FROM ConsumerStyle WHERE CS_Name = :v1"), {name});
    // An existing mode is overwritten only after confirmation. The check runs before the
    // transaction, so a question writes nothing.
    if (replacing && !r.confirmed)
        return question(QStringLiteral("此消费方案已经存在，您是否要覆盖？"));

    Transaction tx(db);
    if (replacing) {
        // The old rows are all removed before the new set is inserted, so items dropped from the
        // request disappear from the mode.
        db.execute(QStringLiteral("DELETE FROM ConsumerStyle WHERE CS_Name = :v1"), {name});
        writeSysLog(db, clock, r.operatorName, QStringLiteral("删除消费方案 ") + name);
    }
    for (const ConsumptionModeRow &row : rows)
        db.execute(QStringLiteral("INSERT INTO ConsumerStyle (CS_Name, TC_Name, CM_Name) VALUES (:v1, :v2, :v3)"),
                   {row.mode, row.tableClass, row.item});
    markSetupStepDone(db, setupstep::ConsumptionModes);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("添加消费方案 ") + name);
    tx.commit();
    return done(QStringLiteral("消费方案保存成功！"));
}

VenueOutcome deleteConsumptionMode(Db &db, const Clock &clock, const QString &mode, const QString &operatorName,
                                   bool confirmed)
{
    // Deletion happens only once confirmed. A mode name with no rows still deletes nothing, writes
    // a log entry and reports success.
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + mode + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM ConsumerStyle WHERE CS_Name = :v1"), {mode});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除消费方案 ") + mode);
    tx.commit();
    return done(QString());
}

} // namespace lanvira
