// Holidays.
#include "venue/holidays.h"

#include "common/clock.h"
#include "common/logs.h"
#include "data/db.h"
#include "data/catalogue.h"
#include "venue/tariffrevision.h"
#include "venue/venuecommon.h"

#include <QDate>

namespace lanvira {

using namespace venue;

// Returns every Holiday row sorted by its "MM-dd" key and then by name. Because holidayKey pads
// both parts to two digits, this text order is also calendar order: "02-14" sorts before "10-01".
std::vector<HolidayRow> holidays(Db &db)
{
    std::vector<HolidayRow> out;
    Query q = db.exec(QStringLiteral("SELECT Discription, Holiday_date, VMemo FROM Holiday ORDER BY Holiday_date, "
                                     "Discription"));
    while (q.next())
        out.push_back({q.text(0), q.text(1), q.text(2)});
    return out;
}

// Each part has a fixed width of two digits, so keys compare correctly as text. Unpadded, "10-1"
// would sort before "5-1".
QString holidayKey(int month, int day)
{
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

VenueOutcome addHoliday(Db &db, const Clock &clock, const HolidayRequest &r)
{
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return missing(QStringLiteral("节假日名称"), QStringLiteral("name"));
    // This rough range check runs first, so the QDate check below only has to catch days the month
    // lacks, such as 31 April.
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31)
        return refused(QStringLiteral("请选择节假日的月份和日期！"), QStringLiteral("month"));
    // A holiday recurs every year: 29 February counts (it falls in leap years), 31 April never.
    if (!QDate::isValid(2000, r.month, r.day))
        return refused(QStringLiteral("%1月没有%2日，请重新选择日期！").arg(r.month).arg(r.day),
                       QStringLiteral("day"));
    // Duplicates are detected by name only. Two holidays with different names on the same
    // month-day are both accepted.
    if (exists(db, QStringLiteral("SELECT 1 FROM Holiday WHERE Discription = :v1"), {name}))
        return refused(QStringLiteral("对不起，此节假日已经存在！"), QStringLiteral("name"));
    // The insert, both setup-step marks, the log entry and the revision raise are written in one
    // transaction and commit together at tx.commit().
    Transaction tx(db);
    db.execute(QStringLiteral("INSERT INTO Holiday (Holiday_date, Discription, VMemo) VALUES (:v1, :v2, :v3)"),
               {holidayKey(r.month, r.day), name, stored(r.memo)});
    markSetupStepDone(db, setupstep::Holidays);
    markSetupStepDone(db, setupstep::ChargePlans);
    writeSysLog(db, clock, r.operatorName, QStringLiteral("添加节假日 ") + name);
    // Raising the revision makes TariffWatch::changed return true on its next call, so tariff
    // readers notice the new holiday.
    raiseTariffRevision(db);
    tx.commit();
    return done(QStringLiteral("节假日添加成功！"));
}

VenueOutcome deleteHoliday(Db &db, const Clock &clock, const QString &name, const QString &operatorName,
                           bool confirmed)
{
    // Without confirmation nothing is written and a question comes back. A name with no row
    // deletes nothing, yet the log entry and revision raise still happen.
    if (!confirmed)
        return question(QStringLiteral("您是否要删除") + name + QStringLiteral("的基本信息？"));
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM Holiday WHERE Discription = :v1"), {name});
    writeSysLog(db, clock, operatorName, QStringLiteral("删除节假日 ") + name);
    raiseTariffRevision(db);
    tx.commit();
    return done(QString());
}

} // namespace lanvira
