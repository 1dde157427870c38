// The takings report of a shift: the period it covers (a handover or the close of the
// business day), its figures (one function per source), the station's bar stock and the
// report text stored with the shift and printed as "交班报表".
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira {

class Db;

// cr_state of ChangeUserRecord.
namespace shiftstate {
inline constexpr int OnDuty = 0;
inline constexpr int HandedOver = 1;
inline constexpr int DayClosed = 2;
} // namespace shiftstate

// CR_Jsr of a shift that ended the business day.
inline const QString kDayCloseSuccessor = QStringLiteral("打烊结算");
// The operator filter that restricts nothing.
inline const QString kAllCashiers = QStringLiteral("所有收银员");

// An open shift (cr_state 0).
struct OpenShift {
    qint64 id = 0;
    QString operatorName; // Cr_Jbr
    QString station;      // cr_bar
    QDateTime start;      // CR_kssj
};

// The open shift of a station; the newest when (against the rule) there are several.
std::optional<OpenShift> openShiftAt(Db &db, const QString &station);
// The open shift of an operator, at `station` when one is given, else the newest anywhere.
std::optional<OpenShift> openShiftOf(Db &db, const QString &operatorName, const QString &station = QString());

// What a report counts: records whose time t lies in [start, end). The end of one shift is
// the start of the next, so a sale belongs to exactly one report.
struct ShiftPeriod {
    bool closeOfDay = false;
    OpenShift shift;          // the shift that ends
    QDateTime start;
    QDateTime end;
    QStringList operators;         // whose sales count; empty: everybody
    QStringList checkoutOperators; // the cash checkouts: in a handover also the predecessor's
};

// A handover: from the start of the outgoing operator's open shift, sums of that operator
// (of everybody when the name is empty or 所有收银员); the cash checkouts also of the operator
// who handed the shift over to them.
ShiftPeriod handOverPeriod(Db &db, const OpenShift &shift, const QDateTime &end);
// The close of the business day: from the earliest shift of the station since the previous
// close (state 0 or 1), sums of the operators of all those shifts.
ShiftPeriod dayClosePeriod(Db &db, const OpenShift &shift, const QDateTime &end);

// ---- the figures, one function per source (unrounded sums)

// P_XJZF of the play records checked out (P_State 1) in the period, by P_CashTime and P_CashOp.
double cashCheckoutTotal(Db &db, const ShiftPeriod &period);
// R_InputMoney > 0 of ResultRecord (card top-ups) in the period, by R_OP.
double cardRechargeTotal(Db &db, const ShiftPeriod &period);
// R_InputMoney < 0 of ResultRecord (balance corrections) in the period, by R_OP.
double balanceCorrectionTotal(Db &db, const ShiftPeriod &period);
// OS_Fee of the take-away lines paid in cash (no card) charged in the period, by the time
// they were charged (OS_FeeTIme) and the operator who charged them (os_sfr).
double cashTakeAwayTotal(Db &db, const ShiftPeriod &period);
// Members registered in the period (M_RecordDate, M_Recorder).
int newCardCount(Db &db, const ShiftPeriod &period);

// Deposits held for tables not yet checked out: the amounts of the 押金 reminders of the
// open play records. A text whose amount cannot be read counts 0 and is listed.
struct HeldDeposits {
    double total = 0;
    QStringList unreadable; // "p_id: WR_dis"
};
HeldDeposits heldDeposits(Db &db);
// Vouchers on tables not yet checked out: minus P_Fee x P_Count of their 代金券 lines.
double openTableVouchers(Db &db);

struct ShiftFigures {
    double cashCheckouts = 0;
    double cardRecharges = 0;
    double takeAway = 0;
    double corrections = 0;
    double deposits = 0;
    double vouchers = 0; // shown, not part of the cash due
    double cashDue = 0;  // cash checkouts + top-ups + take-away + corrections + deposits
    int newCards = 0;
    QStringList unreadableDeposits;
};

// Every figure of the period, each rounded to `decimals` (the operator's 计算金额保留小数位).
ShiftFigures shiftFigures(Db &db, const ShiftPeriod &period, int decimals);

struct BarStockLine {
    QString goods;
    double quantity = 0;
};
// The stock of a bar counter, by goods name.
QList<BarStockLine> barStockLines(Db &db, const QString &barCounter);

// ---- the text

struct ShiftReportInput {
    QString outgoing;         // the operator the report is for
    ShiftFigures figures;
    QList<BarStockLine> stock;
    QString venueName;
    QString loggedInOperator; // who printed it
    QDateTime end;
};

// One line per figure as the handover dialog shows and stores it.
QString shiftReportText(const ShiftReportInput &input);

// Who reads the report and where.
struct ShiftReportContext {
    QString barCounter;       // whose stock is listed (the session's stock bar counter)
    QString venueName;
    QString loggedInOperator;
    int decimals = 2;
};

struct ShiftReport {
    ShiftPeriod period;
    ShiftFigures figures;
    QList<BarStockLine> stock;
    QString text;
};

ShiftReport computeShiftReport(Db &db, const ShiftPeriod &period, const ShiftReportContext &context);

} // namespace lanvira
