// Reading and saving the printer choices.
#include "settings/printerchoices.h"

#include "data/catalogue.h"
#include "data/db.h"

namespace lanvira {

PrinterChoices readPrinterChoices(Db &db)
{
    // Each choice is the sm_memo of its command's SysMenu row, trimmed: 结账 for receipts, 营业报表 for
    // reports.
    const auto memo = [&db](const QString &command) {
        return db.scalar(QStringLiteral("SELECT sm_memo FROM SysMenu WHERE SM_Name = :v1"), {command}).toString().trimmed();
    };
    return {memo(command::Checkout), memo(command::BusinessReport)};
}

AdminOutcome savePrinterChoices(Db &db, const PrinterChoices &choices)
{
    // Both rows are updated in one transaction and committed together. Each value is trimmed and
    // passed through maintenance::stored before it is written.
    Transaction tx(db);
    db.execute(QStringLiteral("UPDATE SysMenu SET sm_memo = :v1 WHERE SM_Name = :v2"),
               {maintenance::stored(choices.receipts.trimmed()), command::Checkout});
    db.execute(QStringLiteral("UPDATE SysMenu SET sm_memo = :v1 WHERE SM_Name = :v2"),
               {maintenance::stored(choices.reports.trimmed()), command::BusinessReport});
    tx.commit();
    return maintenance::done(QStringLiteral("打印机信息设置成功！"));
}

} // namespace lanvira
