// lanvira-admin remind and tick: set a timed reminder on a running table as the dialog
// "到时提醒设置" does, and run one reminder pass as the desk's 20-second timer does (a deposit
// used up with 自动结账 is checked out at once, as the desk's window does after its countdown).
#include "cli.h"
#include "tableoperator.h"

#include "billing/tariffloader.h"
#include "checkout/bill.h"
#include "checkout/checkout.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/lampswitch.h"
#include "reminders/reminderexecutor.h"
#include "reminders/reminders.h"
#include "tables/board.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

// "yyyy-MM-dd HH:mm:ss", or a time of day ("HH:mm" or "HH:mm:ss") on the clock's day.
QDateTime dueMoment(const QString &text, const QDateTime &now)
{
    // A full date-time is accepted only when the text is longer than 10 characters, so a bare day
    // that parseDateTimeText might accept is rejected here. Next HH:mm:ss and then HH:mm are tried
    // on the clock's date. For example "21:30" fails HH:mm:ss, matches HH:mm and gives 21:30 on
    // now's day. Anything else returns an invalid QDateTime.
    const QString t = text.trimmed();
    QDateTime at = parseDateTimeText(t);
    if (at.isValid() && t.size() > 10)
        return at;
    for (const char *format : {"HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return QDateTime(now.date(), time);
    }
    return {};
}

// Checks that exactly one of --at-time or --after is given and that the action is known. It then
// builds the request against the command's clock, identifies the table operator, stores the
// reminder through setTimedReminder, and prints the stored reminder as compact JSON.
int remind(const QStringList &arguments)
{
    QCommandLineParser parser;
    addTableOperatorOptions(parser, QStringLiteral("Set it at this moment (default: now)."));
    parser.addOption({QStringLiteral("at-time"), QStringLiteral("Due at this time (yyyy-MM-dd HH:mm:ss, or HH:mm today)."),
                      QStringLiteral("T")});
    parser.addOption({QStringLiteral("after"), QStringLiteral("Due after this many more minutes of play (再玩)."),
                      QStringLiteral("MIN")});
    parser.addOption({QStringLiteral("action"), QStringLiteral("暂停计时 (default), 关灯 or 通知客人."),
                      QStringLiteral("TEXT"), QStringLiteral("暂停计时")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Sets a timed reminder on a running table as the front desk does (acted on "
                                         "from one minute before it is due) and prints it as one JSON object.")))
        return kExitUsage;
    QString table;
    if (!requiredOption(parser, QStringLiteral("table"), &table))
        return kExitUsage;
    // Giving both --at-time and --after, or neither, is a usage error; the two modes exclude each
    // other.
    if (parser.isSet(QStringLiteral("at-time")) == parser.isSet(QStringLiteral("after"))) {
        printError(QStringLiteral("give either --at-time or --after"));
        return kExitUsage;
    }
    // The default is 暂停计时, and the trimmed text must appear exactly in reminderActions().
    const QString action = parser.value(QStringLiteral("action")).trimmed();
    if (!reminderActions().contains(action)) {
        printError(QStringLiteral("--action must be one of %1").arg(reminderActions().join(QStringLiteral(", "))));
        return kExitUsage;
    }
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    // The clock follows --at when it is given. A time-of-day due time therefore falls on the --at
    // day, and setTime in the output is that moment.
    CommandClock clock(at);
    TimedReminderRequest request;
    request.table = table;
    request.action = action;
    if (parser.isSet(QStringLiteral("at-time"))) {
        request.dueAt = dueMoment(parser.value(QStringLiteral("at-time")), clock.now());
        if (!request.dueAt.isValid()) {
            printError(QStringLiteral("--at-time \"%1\" is not a time").arg(parser.value(QStringLiteral("at-time"))));
            return kExitUsage;
        }
    } else {
        // In play-more mode the minutes are passed on as unparsed text; this command does not
        // check them.
        request.mode = kPlayMore;
        request.minutes = parser.value(QStringLiteral("after"));
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // An empty result from lookUpTableOperator ends the command as a usage error.
        const auto who = lookUpTableOperator(*db, parser);
        if (!who)
            return kExitUsage;
        request.operatorName = who->operatorName;
        const TimedReminderOutcome out = setTimedReminder(*db, clock, request);
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // The output shows the reminder as it was stored: its id, the play record it belongs to,
        // its text, when it was set, when it falls due, and the minutes already played.
        QJsonObject json{{QStringLiteral("id"), out.id},
                         {QStringLiteral("playId"), out.playId},
                         {QStringLiteral("table"), table},
                         {QStringLiteral("text"), out.text},
                         {QStringLiteral("setTime"), dateTimeText(clock.now())},
                         {QStringLiteral("dueTime"), dateTimeText(out.due)},
                         {QStringLiteral("playedMinutes"), out.playedMinutes}};
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

// Runs one reminder pass for a chosen operator. It builds the board at the command's moment and
// gives the executor the facts of every running table, along with a callback that checks out
// deposits used up under automatic checkout. It then prints the actions taken, the notices and the
// alarm as one JSON object. Each automatic checkout also contributes its payment split.
int tick(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator whose settings apply (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Run the pass at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Runs one reminder pass as the front desk's timer does and prints the "
                                         "actions taken, the notices and the alarm as one JSON object.")))
        return kExitUsage;
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    // An invalid moment means --at was absent, so the sanity check applies only to a moment that
    // was given.
    if (at.isValid() && !isSaneMoment(at)) {
        printError(insaneMomentMessage(at));
        return kExitUsage;
    }
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        const QString operatorName = parser.value(QStringLiteral("operator"));
        // An empty role counts as an unknown operator, and the command stops before anything is
        // loaded.
        const QString role =
            db->scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toString();
        if (role.isEmpty()) {
            printError(QStringLiteral("no operator named %1").arg(operatorName));
            return kExitUsage;
        }
        CommandClock clock(at);
        const auto tariff = loadTariff(*db);
        const int decimals = readCheckoutSettings(*db, operatorName).decimals;
        // The board is priced at the clock's now with the operator's checkout decimals. Only rows
        // with a running play become facts, each carrying the table, the play id, the current
        // total and the minutes to the next unit.
        const Board board = buildBoard(*db, *tariff, decimals, civilSeconds(clock.now()), false);
        QList<BoardFacts> facts;
        for (const BoardRow &row : board.rows)
            if (row.hasPlay)
                facts << BoardFacts{row.tableName, row.playId, row.total, row.minutesToNextUnit};

        // One lamp switch is shared by the reminder executor and the checkout service, so lights
        // switched by either go through the same devices.
        auto lamps = LampSwitch::withDevices(*db, clock);
        ReminderExecutor executor(*db, clock, lamps.get());
        CheckoutService checkout(*db, clock, lamps.get());
        // Filled by the auto-checkout callback and keyed by play id, so each checkout's figures
        // can be attached to its action after the pass.
        QHash<QString, QJsonObject> settled;
        // Called for each step that needs an automatic checkout. It prepares the bill with the
        // record's own discount type at the clock's moment and checks out as the operator, with
        // automatic set and default answers to any questions. On failure it writes the reason to
        // *why and returns false; on success it records the payment split and returns true.
        executor.setAutoCheckout([&](const ReminderStep &step, QString *why) {
            const CheckoutBill bill = prepareBill(
                *db, *tariff, step.playId,
                db->scalar(QStringLiteral("SELECT P_DisCountType FROM PlayRecord WHERE P_ID = :v1"), {step.playId})
                    .toString(),
                clock.now(), operatorName);
            if (!bill.ok) {
                *why = bill.error;
                return false;
            }
            CheckoutRequest r;
            r.bill = &bill;
            r.planText = bill.pricingPlan;
            r.automatic = true;
            r.operatorName = operatorName;
            r.operatorRole = role;
            // The bar for the checkout is the first bar counter in name order.
            r.operatorBar = db->scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
            r.venue = readVenue(*db);
            const CheckoutOutcome out = checkout.checkoutAndWait(r, CheckoutQuestions{});
            if (!out.ok) {
                *why = out.message;
                return false;
            }
            const PaymentSplit &s = out.result.split;
            settled.insert(step.playId, QJsonObject{{QStringLiteral("amountDue"), s.amountDue},
                                                    {QStringLiteral("deposit"), s.deposit},
                                                    {QStringLiteral("cashReceived"), s.cashReceived},
                                                    {QStringLiteral("cashPaid"), out.result.cashPaid},
                                                    {QStringLiteral("change"), s.change}});
            return true;
        });
        // passAndWait runs the whole pass and returns the actions, notices and alarm, and the
        // callback above may run during it.
        const ReminderPassResult result = executor.passAndWait(facts, operatorName);

        QJsonArray actions;
        for (const ReminderTaken &t : result.taken) {
            QJsonObject a{{QStringLiteral("action"), t.action},     {QStringLiteral("reminderId"), t.reminderId},
                          {QStringLiteral("playId"), t.playId},     {QStringLiteral("table"), t.table},
                          {QStringLiteral("deposit"), t.deposit},   {QStringLiteral("ok"), t.ok}};
            if (!t.message.isEmpty())
                a.insert(QStringLiteral("message"), t.message);
            // Checkout figures are attached only to successful autoCheckout actions whose play id
            // the callback recorded.
            if (t.ok && settled.contains(t.playId) && t.action == QStringLiteral("autoCheckout"))
                a.insert(QStringLiteral("checkout"), settled.value(t.playId));
            actions << a;
        }
        QJsonObject json{{QStringLiteral("at"), dateTimeText(clock.now())},
                         {QStringLiteral("actions"), actions},
                         {QStringLiteral("notices"), QJsonArray::fromStringList(result.notices)},
                         {QStringLiteral("alarm"), result.alarm}};
        printOut(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Registers both subcommands, each under its own name with a one-line description.
LANVIRA_CLI_COMMAND(remind, "remind", QStringLiteral("set a timed reminder on a running table (JSON of the reminder)"),
                    remind)
LANVIRA_CLI_COMMAND(tick, "tick", QStringLiteral("run one reminder pass as the desk's timer does (JSON of the actions)"),
                    tick)

} // namespace lanvira::cli
