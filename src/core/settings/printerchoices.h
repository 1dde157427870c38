// The two printer choices kept with the menu commands that print: receipts and take-away
// slips with 结账, business reports with 营业报表 (SysMenu.sm_memo). Stored by printer name;
// a number stored by older versions is an index into the printer list.
#pragma once

#include "common/maintenance.h"

#include <QString>

namespace lanvira {

class Db;

struct PrinterChoices {
    QString receipts;
    QString reports;
};

PrinterChoices readPrinterChoices(Db &db);
AdminOutcome savePrinterChoices(Db &db, const PrinterChoices &choices);

} // namespace lanvira
