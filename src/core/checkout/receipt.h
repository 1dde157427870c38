// Receipt texts of a checkout: the bill of the table checked out and the short bill stored
// with every other play record settled on it. Plain text, labels padded to GBK display
// widths (a Chinese character takes two columns), as receipt printers lay it out.
#pragma once

#include "checkout/bill.h"
#include "checkout/paymentsplit.h"
#include "common/session.h"

#include <QString>
#include <QStringList>

namespace lanvira {

class Db;

// A label padded with blanks to `width` GBK columns (never cut).
QString padLabel(const QString &label, int width = 20);
// Money as the receipt writes it: the shortest decimal text, no fixed decimals ("50", "12.5").
QString moneyText(double amount);

// The values of the bill text besides what the bill itself holds.
struct BillTextInput {
    const CheckoutBill *bill = nullptr;
    PaymentSplit split;
    QString planText; // plan or override, as chosen
    QString payStyle; // 常规结账 / 并单结账 / 特殊结账
    QString operatorName;
    Venue venue;
    double balanceBefore = 0; // with a card
    double pointsBefore = 0;
};

// The bill text, line by line (without the change and memo lines of the commit). Reads the
// play stretches, item lines and change records of the bill.
QStringList billTextLines(Db &db, const BillTextInput &input);

// What the commit adds: "找零：" five lines before the end when there is change, then the memo.
QStringList finishBillText(QStringList lines, double change, const QString &memo);

// The text stored with another record of the bill (a merged table, a table left by a change),
// read from its PlayRecord row as the commit left it.
QStringList mergedBillTextLines(Db &db, const QString &playId, const QString &checkoutPlayId,
                                const QString &checkoutTable);

// Lines joined for storage in P_Undefined and for printing.
QString receiptText(const QStringList &lines);

// The printer chosen for receipts: sm_memo of the 结账 menu row (a printer index, or a name).
QString receiptPrinterSetting(Db &db);

} // namespace lanvira
