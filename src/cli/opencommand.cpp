// lanvira-admin open: opens a table as the open-table dialog does and prints the new play
// record as JSON.
#include "cli.h"

#include "checkout/playsummary.h"
#include "common/clock.h"
#include "common/timetext.h"
#include "lights/lampswitch.h"
#include "tables/opentable.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace lanvira::cli {
namespace {

// Validates the command line before touching the database, then looks up the table row and the
// operator, fills an OpenTableRequest and lets OpenTableService do the open. Bad input or an
// unknown name returns kExitUsage. A database that will not open, a refusal from the service or
// any DbError returns kExitFailed. Only a successful open prints the JSON summary of the new play
// record to standard output.
int runOpen(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("table"), QStringLiteral("Table name (T_Name)."), QStringLiteral("NAME")});
    // The "Admin" default applies only when --operator is absent, and that name must still exist
    // in SysUser, which is checked after the table lookup.
    parser.addOption({QStringLiteral("operator"), QStringLiteral("Operator who opens (default Admin)."),
                      QStringLiteral("NAME"), QStringLiteral("Admin")});
    parser.addOption({QStringLiteral("card"), QStringLiteral("Member card paying for the table."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("deposit"), QStringLiteral("Deposit paid, whole yuan (at most 5 digits)."),
                      QStringLiteral("X")});
    // The default action takes effect only when a deposit is given, because the request's deposit
    // action is cleared otherwise.
    parser.addOption({QStringLiteral("deposit-action"),
                      QStringLiteral("What happens when the deposit is used up: 暂停计时, 关灯, 提醒客人 "
                                     "(default), 自动结账 or 无动作."),
                      QStringLiteral("ACTION"), QStringLiteral("提醒客人")});
    parser.addOption({QStringLiteral("fee-mode"),
                      QStringLiteral("Consumption mode (default: the last of the table class containing 计时)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("waiter"), QStringLiteral("Waiter (default: the table's)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("at"), QStringLiteral("Open at this moment (default: now)."),
                      QStringLiteral("yyyy-MM-dd HH:mm:ss")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Opens an idle table as the front desk does (card checks, lamp on per the "
                                         "operator's settings, play record, base lines, first stretch, deposit "
                                         "reminder) and prints the play record as one JSON object.")))
        return kExitUsage;
    QString table;
    if (!requiredOption(parser, QStringLiteral("table"), &table))
        return kExitUsage;
    // When --at is not given, the moment stays invalid, which later selects the system clock
    // instead of a fixed one.
    QDateTime at;
    if (!momentOption(parser, &at))
        return kExitUsage;
    const QString deposit = parser.value(QStringLiteral("deposit")).trimmed();
    // An empty deposit means none was paid. Otherwise \D rejects any non-digit and the length
    // limit keeps it to five characters: "12345" passes, while "123456", "12.5" and "-5" are
    // refused.
    if (!deposit.isEmpty() && (deposit.size() > 5 || deposit.contains(QRegularExpression(QStringLiteral("\\D"))))) {
        printError(QStringLiteral("--deposit takes at most 5 digits"));
        return kExitUsage;
    }

    // Every argument check is done before this, so a usage error never opens the database.
    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // The table class and the table's own waiter both come from this row. They feed the
        // fee-mode list and the default waiter.
        Query t = db->exec(QStringLiteral("SELECT TC_Name, T_Waiter FROM TableInf WHERE T_Name = :v1"), {table});
        if (!t.next()) {
            printError(QStringLiteral("no table named %1").arg(table));
            return kExitUsage;
        }
        OpenTableRequest r;
        r.table = table;
        r.tableClass = t.text(0);
        // An explicit --waiter wins even when its value is empty.
        r.waiter = parser.isSet(QStringLiteral("waiter")) ? parser.value(QStringLiteral("waiter")) : t.text(1);
        r.operatorName = parser.value(QStringLiteral("operator"));
        r.operatorId =
            db->scalar(QStringLiteral("SELECT SU_ID FROM SysUser WHERE SU_Name = :v1"), {r.operatorName}).toString();
        // An empty id from the SysUser lookup is treated as no such operator.
        if (r.operatorId.isEmpty()) {
            printError(QStringLiteral("no operator named %1").arg(r.operatorName));
            return kExitUsage;
        }
        const QStringList modes = feeModesForClass(*db, r.tableClass);
        // A negative index means the class has no default mode, and the service then receives an
        // empty fee mode unless --fee-mode was given.
        const int defaultMode = defaultFeeModeIndex(modes);
        r.feeMode = parser.isSet(QStringLiteral("fee-mode")) ? parser.value(QStringLiteral("fee-mode"))
                    : defaultMode >= 0                        ? modes.at(defaultMode)
                                                              : QString();
        r.memberCard = parser.value(QStringLiteral("card")).trimmed();
        r.deposit = deposit;
        // The action is cleared when there is no deposit, so the "提醒客人" default is never sent on
        // its own.
        r.depositAction = deposit.isEmpty() ? QString() : parser.value(QStringLiteral("deposit-action"));

        SystemClock systemClock;
        FixedClock fixedClock(at);
        // Both clocks live until the end of the try block, so the reference stays valid for as
        // long as the lamp switch and the service use it. With --at, every time the open records
        // is that fixed moment.
        const Clock &clock = at.isValid() ? static_cast<const Clock &>(fixedClock) : systemClock;
        auto lamps = LampSwitch::withDevices(*db, clock);
        // The lamp switch is declared before the service and is therefore destroyed after it, so
        // the raw pointer handed over here outlives the service.
        OpenTableService service(*db, clock, lamps.get());
        const OpenTableOutcome out = service.openAndWait(r);
        // On refusal only the service's message goes to standard error, and nothing is printed to
        // standard output.
        if (!out.ok) {
            printError(out.message);
            return kExitFailed;
        }
        // Compact output keeps the play record on a single JSON line.
        printOut(QString::fromUtf8(QJsonDocument(playRecordSummary(*db, out.playId)).toJson(QJsonDocument::Compact)));
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(open, "open", QStringLiteral("open a table for a guest (JSON of the new play record)"), runOpen)

} // namespace lanvira::cli
