// lanvira-admin report: the finance summary of a period (figures, report cells and the
// category tree) and the business query lists (checkouts, take-away, commissions, with the
// settlement of commissions), as JSON and optionally as an .xlsx workbook.
#include "cli.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "queries/businessqueries.h"
#include "queries/commissions.h"
#include "reports/finance.h"
#include "reports/xlsxexport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// --NAME as a day (its whole range) or a moment; `end` picks 23:59:59 for a bare day.
bool momentFrom(const QCommandLineParser &parser, const QString &name, bool end, QDateTime *at)
{
    // Both --from and --to are mandatory, and each is read here with the same rules.
    const QString text = parser.value(name).trimmed();
    if (text.isEmpty()) {
        printError(QStringLiteral("--%1 is required").arg(name));
        return false;
    }
    // A bare day in kDateFormat is tried first. It opens at 00:00:00, or closes at 23:59:59 when
    // end is true, so "--from D --to D" covers the whole of day D.
    const QDate day = QDate::fromString(text, QLatin1String(kDateFormat));
    if (day.isValid()) {
        *at = end ? QDateTime(day, QTime(23, 59, 59)) : QDateTime(day, QTime(0, 0));
        return true;
    }
    *at = parseDateTimeText(text);
    // Any other text must parse as a moment and be exactly 19 characters, the length of
    // "yyyy-MM-dd HH:mm:ss"; shorter or longer text that happens to parse is rejected.
    if (at->isValid() && text.size() == 19)
        return true;
    printError(QStringLiteral("--%1 \"%2\" is neither yyyy-MM-dd nor yyyy-MM-dd HH:mm:ss").arg(name, text));
    return false;
}

// True when at least one SysUser row has this exact name.
bool isOperator(Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM SysUser WHERE SU_Name = :v1"), {name}).toInt() > 0;
}

// Maps a query cell to JSON. Null or invalid values become JSON null, dates and date-times become
// text, and cells that isNumericCell accepts become doubles. Every other value becomes its string
// form.
QJsonValue jsonValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeText(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return dateText(v.toDate());
    if (isNumericCell(v))
        return v.toDouble();
    return v.toString();
}

// Recursive: a node gets "value" only when it has one, and "children" only when it has any, so
// leaves carry no children key.
QJsonObject treeJson(const CategoryNode &node)
{
    QJsonObject o{{QStringLiteral("label"), node.label}};
    if (node.value)
        o.insert(QStringLiteral("value"), *node.value);
    if (!node.children.isEmpty()) {
        QJsonArray children;
        for (const CategoryNode &c : node.children)
            children << treeJson(c);
        o.insert(QStringLiteral("children"), children);
    }
    return o;
}

// Captions form the column list, and each row's values are converted by jsonValue in their stored
// order.
QJsonObject tableJson(const QueryTable &t)
{
    QJsonArray columns;
    for (const QueryColumn &c : t.columns)
        columns << c.caption;
    QJsonArray rows;
    for (const ListRow &r : t.rows) {
        QJsonArray row;
        for (const QVariant &v : r.values)
            row << jsonValue(v);
        rows << row;
    }
    return {{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

// Only date-times are turned into text for the workbook; every other cell goes to writeXlsx
// unchanged. A write error is printed here, and the result says whether the file was written.
bool writeTableXlsx(const QString &path, const QueryTable &t)
{
    QStringList headers;
    for (const QueryColumn &c : t.columns)
        headers << c.caption;
    QList<QVariantList> rows;
    for (const ListRow &r : t.rows) {
        QVariantList row;
        for (const QVariant &v : r.values)
            row << (v.typeId() == QMetaType::QDateTime ? QVariant(dateTimeText(v.toDateTime())) : v);
        rows << row;
    }
    const XlsxOutcome out = writeXlsx(path, headers, rows);
    if (!out.ok)
        printError(QStringLiteral("cannot write %1: %2").arg(path, out.error));
    return out.ok;
}

// Validates the kind, the period and the flags, checks every named person against SysUser, and
// then branches. Finance prints figures, cells and the category tree and may write its own
// workbook. The three list kinds run a query, add a total for takeaway and commission, and may
// settle commissions. They then print columns and rows and may write them as a workbook.
int runReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("kind"), QStringLiteral("finance, checkouts, takeaway or commission"));
    parser.addOption({QStringLiteral("from"), QStringLiteral("Start: a day (from 00:00:00) or a moment."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("End: a day (to 23:59:59) or a moment."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("cashier"),
                      QStringLiteral("finance, checkouts: restrict to this cashier (default: 所有收银员)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("seller"), QStringLiteral("takeaway: the seller (OS_OP)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("charger"), QStringLiteral("takeaway: who charged it (os_sfr)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("pay"), QStringLiteral("takeaway: 所有, 现金 or 卡结."), QStringLiteral("KIND")});
    parser.addOption({QStringLiteral("person"), QStringLiteral("commission: the commission person (default: 所有人)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("takeaway"), QStringLiteral("commission: take-away commissions.")});
    parser.addOption({QStringLiteral("settled"), QStringLiteral("commission: the lines already paid out.")});
    parser.addOption({QStringLiteral("settle"),
                      QStringLiteral("commission: pay out the listed unsettled lines of --person.")});
    parser.addOption({QStringLiteral("operator"), QStringLiteral("commission --settle: the operator paying out."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("person-password"),
                      QStringLiteral("commission --settle: the person's password (\"-\" reads it from standard "
                                     "input; asked for when absent)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("xlsx"), QStringLiteral("Also write the result to this .xlsx file."),
                      QStringLiteral("FILE")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Business reports as JSON: finance (figures, report cells, category tree), "
                                         "checkouts, takeaway, commission (and --settle)."),
                          1))
        return kExitUsage;
    // parseCommandLine is given 1 as the positional count, and the kind must be one of the four
    // names exactly.
    const QString kind = parser.positionalArguments().value(0);
    static const QStringList kinds{QStringLiteral("finance"), QStringLiteral("checkouts"), QStringLiteral("takeaway"),
                                   QStringLiteral("commission")};
    if (!kinds.contains(kind)) {
        printError(QStringLiteral("the kind is one of finance, checkouts, takeaway, commission"));
        return kExitUsage;
    }
    QDateTime start;
    QDateTime end;
    if (!momentFrom(parser, QStringLiteral("from"), false, &start) || !momentFrom(parser, QStringLiteral("to"), true, &end))
        return kExitUsage;
    // Equal ends are allowed; only a --to strictly before --from is refused.
    if (end < start) {
        printError(QStringLiteral("--to lies before --from"));
        return kExitUsage;
    }
    const QString xlsx = parser.value(QStringLiteral("xlsx"));
    const bool settle = parser.isSet(QStringLiteral("settle"));
    // --settle is refused for every kind other than commission, before the database is opened.
    if (settle && kind != QLatin1String("commission")) {
        printError(QStringLiteral("--settle belongs to commission"));
        return kExitUsage;
    }

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    SystemClock clock;
    try {
        // An empty value or one that isAnyEntry accepts is left alone. Any other name must be a
        // SysUser entry, whichever report the option belongs to.
        for (const QString &option : {QStringLiteral("cashier"), QStringLiteral("seller"), QStringLiteral("charger"),
                                      QStringLiteral("person"), QStringLiteral("operator")}) {
            const QString name = parser.value(option).trimmed();
            if (!name.isEmpty() && !isAnyEntry(name) && !isOperator(*db, name)) {
                printError(QStringLiteral("--%1: no operator named %2").arg(option, name));
                return kExitUsage;
            }
        }
        QJsonObject json{{QStringLiteral("from"), dateTimeText(start)}, {QStringLiteral("to"), dateTimeText(end)}};
        if (kind == QLatin1String("finance")) {
            // period.filtered() decides whether the cashier is echoed or replaced by
            // kFinanceAllCashiers.
            const FinancePeriod period{start, end, parser.value(QStringLiteral("cashier")).trimmed()};
            // The summary is computed for the period with "lanvira-admin" as the name passed in
            // and the system clock's now.
            const auto summary = computeFinanceSummary(*db, period, QStringLiteral("lanvira-admin"), clock.now());
            const FinanceFigures &f = summary->figures;
            json.insert(QStringLiteral("cashier"), period.filtered() ? period.cashier : kFinanceAllCashiers);
            json.insert(QStringLiteral("figures"),
                        QJsonObject{{QStringLiteral("base"), f.base},
                                    {QStringLiteral("goods"), f.goods},
                                    {QStringLiteral("services"), f.services},
                                    {QStringLiteral("rent"), f.rent},
                                    {QStringLiteral("takeAway"), f.takeAway},
                                    {QStringLiteral("takeAwayCard"), f.takeAwayCard},
                                    {QStringLiteral("takeAwayCash"), f.takeAwayCash},
                                    {QStringLiteral("tableCash"), f.tableCash},
                                    {QStringLiteral("tableCard"), f.tableCard},
                                    {QStringLiteral("topUps"), f.topUps},
                                    {QStringLiteral("corrections"), f.corrections},
                                    {QStringLiteral("giftMoney"), f.giftMoney},
                                    {QStringLiteral("giftPoints"), f.giftPoints},
                                    {QStringLiteral("freeDiscount"), f.freeDiscount},
                                    {QStringLiteral("specialDiscount"), f.specialDiscount},
                                    {QStringLiteral("totalConsumption"), f.totalConsumption()},
                                    {QStringLiteral("cashReceived"), f.cashReceived()},
                                    {QStringLiteral("checkouts"), f.checkouts},
                                    {QStringLiteral("newCards"), f.newCards},
                                    {QStringLiteral("lostCards"), f.lostCards},
                                    {QStringLiteral("tableChanges"), f.tableChanges},
                                    {QStringLiteral("specialCheckouts"), f.specialCheckouts},
                                    {QStringLiteral("freeCheckouts"), f.freeCheckouts},
                                    {QStringLiteral("voucherBills"), f.voucherBills},
                                    {QStringLiteral("vouchersUsed"), f.vouchersUsed}});
            QJsonArray cells;
            for (const ReportCell &c : summary->cells)
                cells << QJsonObject{{QStringLiteral("column"), c.column},
                                     {QStringLiteral("row"), c.row},
                                     {QStringLiteral("value"), jsonValue(c.value)}};
            json.insert(QStringLiteral("cells"), cells);
            QJsonArray tree;
            for (const CategoryNode &root : summary->tree)
                tree << treeJson(root);
            json.insert(QStringLiteral("tree"), tree);
            // A workbook that cannot be written ends with kExitFailed, and the JSON is then not
            // printed.
            if (!xlsx.isEmpty()) {
                QString error;
                if (!writeFinanceXlsx(xlsx, *summary, &error)) {
                    printError(QStringLiteral("cannot write %1: %2").arg(xlsx, error));
                    return kExitFailed;
                }
            }
            printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
            return kExitOk;
        }

        QueryTable table;
        if (kind == QLatin1String("checkouts")) {
            table = runQuery(*db, recentCheckoutsQuery({start, end, parser.value(QStringLiteral("cashier")).trimmed()}));
        } else if (kind == QLatin1String("takeaway")) {
            TakeAwayFilter f;
            f.start = start;
            f.end = end;
            f.payKind = parser.value(QStringLiteral("pay")).trimmed();
            f.seller = parser.value(QStringLiteral("seller")).trimmed();
            f.charger = parser.value(QStringLiteral("charger")).trimmed();
            // An empty --pay is passed through, and any other value must be 所有, 现金 or 卡结.
            if (!f.payKind.isEmpty() && !QStringList{anyentry::AnyPay, QStringLiteral("现金"), QStringLiteral("卡结")}
                                             .contains(f.payKind)) {
                printError(QStringLiteral("--pay is one of 所有, 现金, 卡结"));
                return kExitUsage;
            }
            table = runQuery(*db, takeAwayQuery(f));
            json.insert(QStringLiteral("total"), takeAwayTotal(table));
        } else {
            // --takeaway and --settled only pick which commission lines are listed; the period
            // bounds them as for the other kinds.
            CommissionFilter f{parser.value(QStringLiteral("person")).trimmed(), parser.isSet(QStringLiteral("takeaway")),
                               parser.isSet(QStringLiteral("settled")), start, end};
            table = runQuery(*db, commissionsQuery(f));
            json.insert(QStringLiteral("total"), commissionTotal(table));
            // Settling pays out exactly the lines just listed, using their row keys as line ids.
            // It therefore needs the unsettled listing, a paying operator, and that operator's
            // role from SysUser.
            if (settle) {
                if (f.settled) {
                    printError(QStringLiteral("--settle pays out unsettled lines: drop --settled"));
                    return kExitUsage;
                }
                QString payer;
                if (!requiredOption(parser, QStringLiteral("operator"), &payer))
                    return kExitUsage;
                SettleRequest r;
                r.takeAway = f.takeAway;
                r.person = f.person;
                for (const ListRow &row : table.rows)
                    r.lineIds << row.key.toLongLong();
                r.payingOperator = payer;
                r.payingRole =
                    db->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {payer}).toString();
                // A password given as an option is used as it stands. Otherwise it is prompted for
                // only when a specific person is named and there are lines to pay; in every other
                // case it stays empty.
                std::optional<QString> typed;
                if (parser.isSet(QStringLiteral("person-password")))
                    typed = parser.value(QStringLiteral("person-password"));
                else if (!isAnyEntry(r.person) && !r.lineIds.isEmpty())
                    typed = promptSecret(QStringLiteral("领取提成密码："));
                r.personPassword = typed.value_or(QString());
                // A failed settlement prints its message and returns kExitFailed, so nothing is
                // printed on stdout.
                const SettleOutcome out = settleCommissions(*db, clock, r);
                if (!out.ok) {
                    printError(out.message);
                    return kExitFailed;
                }
                // Settlement results join the listing in one object, and the rows shown are those
                // read before the payout.
                json.insert(QStringLiteral("message"), out.message);
                json.insert(QStringLiteral("settledTotal"), out.total);
                json.insert(QStringLiteral("settledLines"), int(out.settled.size()));
                json.insert(QStringLiteral("record"), out.recordId);
                json.insert(QStringLiteral("slip"), out.slipText);
            }
        }
        // The table's columns and rows are spliced into the top level beside from, to and any
        // totals.
        const QJsonObject t = tableJson(table);
        json.insert(QStringLiteral("columns"), t.value(QStringLiteral("columns")));
        json.insert(QStringLiteral("rows"), t.value(QStringLiteral("rows")));
        // A workbook error has already been printed by writeTableXlsx, and the command stops
        // without the JSON.
        if (!xlsx.isEmpty() && !writeTableXlsx(xlsx, table))
            return kExitFailed;
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        return kExitOk;
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace

// Registers runReport as the "report" subcommand.
LANVIRA_CLI_COMMAND(report, "report",
                    QStringLiteral("finance summary and business query lists, commission payout (JSON, .xlsx)"),
                    runReport)

} // namespace lanvira::cli
