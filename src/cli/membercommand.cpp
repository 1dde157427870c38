// lanvira-admin member: issues, edits, shows, reports lost, freezes, restores, unlocks and
// deletes member cards over the services of the member windows, and prints the card as JSON.
#include "cli.h"
#include "goodsoptions.h"
#include "memberoptions.h"

#include "members/cardcheck.h"
#include "members/membercards.h"

#include <QFile>
#include <QJsonArray>

namespace lanvira::cli {
namespace {

using namespace memberopt;

// Builds the full JSON printed for one card. The five per-category totals are mapped by index 0 to
// 4 onto base, goods, services, rentals and other. The photo appears only as the hasPhoto flag.
// locked is true once passwordFailures reaches kCardPasswordAttempts.
QJsonObject cardJson(const MemberRecord &r)
{
    // A null or invalid date prints as an empty string instead of being passed to dateText.
    auto date = [](const QDate &d) { return d.isValid() ? dateText(d) : QString(); };
    return {{QStringLiteral("card"), r.card},
            {QStringLiteral("name"), r.name},
            {QStringLiteral("class"), r.memberClass},
            {QStringLiteral("birthDate"), date(r.birthDate)},
            {QStringLiteral("telephone"), r.telephone},
            {QStringLiteral("idCode"), r.idCode},
            {QStringLiteral("recommender"), r.recommender},
            {QStringLiteral("validFrom"), date(r.validFrom)},
            {QStringLiteral("validTo"), date(r.validTo)},
            {QStringLiteral("state"), r.state},
            {QStringLiteral("mustSwipe"), r.mustSwipe},
            {QStringLiteral("memo"), r.memo},
            {QStringLiteral("balance"), r.balance},
            {QStringLiteral("points"), r.points},
            {QStringLiteral("totalPaid"), r.totalPaid},
            {QStringLiteral("totals"),
             QJsonObject{{QStringLiteral("base"), r.totals[0]},
                         {QStringLiteral("goods"), r.totals[1]},
                         {QStringLiteral("services"), r.totals[2]},
                         {QStringLiteral("rentals"), r.totals[3]},
                         {QStringLiteral("other"), r.totals[4]}}},
            {QStringLiteral("visits"), r.visits},
            {QStringLiteral("registered"), r.registered},
            {QStringLiteral("recorder"), r.recorder},
            {QStringLiteral("icCard"), r.icCard},
            {QStringLiteral("hasPhoto"), !r.photo.isEmpty()},
            {QStringLiteral("passwordFailures"), r.passwordFailures},
            {QStringLiteral("locked"), r.passwordFailures >= kCardPasswordAttempts}};
}

// Pairs an option name with a pointer to one QString member of MemberRecord, for the text loop in
// applyOptions.
struct TextField {
    const char *option;
    QString MemberRecord::*field;
};

// Seven text options, copied untrimmed exactly as typed. Here "name" is the member's name, while
// the card itself is chosen by --card.
const TextField kTextFields[] = {{"name", &MemberRecord::name},        {"class", &MemberRecord::memberClass},
                                 {"telephone", &MemberRecord::telephone}, {"id-code", &MemberRecord::idCode},
                                 {"recommender", &MemberRecord::recommender}, {"memo", &MemberRecord::memo},
                                 {"state", &MemberRecord::state}};

// Changes only the fields whose options were given. Text is copied as it is, while dates and
// must-swipe are checked and may fail with a printed reason. A given photo file is read whole and
// replaces the stored bytes, and an empty file leaves hasPhoto false.
bool applyOptions(const QCommandLineParser &parser, MemberRecord *r)
{
    for (const TextField &f : kTextFields) {
        const QString name = QString::fromUtf8(f.option);
        if (parser.isSet(name))
            r->*f.field = parser.value(name);
    }
    if (!dateOption(parser, QStringLiteral("birth-date"), &r->birthDate) ||
        !dateOption(parser, QStringLiteral("valid-from"), &r->validFrom) ||
        !dateOption(parser, QStringLiteral("valid-to"), &r->validTo) ||
        !yesNoOption(parser, QStringLiteral("must-swipe"), &r->mustSwipe))
        return false;
    if (parser.isSet(QStringLiteral("photo"))) {
        QFile file(parser.value(QStringLiteral("photo")));
        // An unreadable file fails the whole command with a usage exit. Fields set before this
        // point stay changed in the record, but nothing has been saved yet.
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("cannot read the photo %1").arg(file.fileName()));
            return false;
        }
        r->photo = file.readAll();
    }
    return true;
}

// Runs the member command. It parses the options, checks the action word, and requires --card. It
// loads the stored card, then either shows it or resolves the operator, checks the authorisations
// the action needs, and calls the matching card service. Every changing action prints its result
// through finish.
int runMember(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("add|modify|show|lose|freeze|restore|unlock|delete"),
                                 QStringLiteral("What to do."));
    parser.addOption({QStringLiteral("card"), QStringLiteral("Card number (M_id)."), QStringLiteral("CARD")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("Member name."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("Member class."), QStringLiteral("CLASS")});
    parser.addOption({QStringLiteral("birth-date"), QStringLiteral("Date of birth (default 1975-01-01)."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("telephone"), QStringLiteral("Telephone."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("id-code"), QStringLiteral("Identity card number."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Card password (add; on modify a new one). \"-\": read it from standard input."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("recommender"), QStringLiteral("Recommender."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("valid-from"), QStringLiteral("Validity start."), QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("valid-to"), QStringLiteral("Validity end (the card is valid through that day)."),
                      QStringLiteral("yyyy-MM-dd")});
    parser.addOption({QStringLiteral("state"), QStringLiteral("正常, 挂失 or 冻结 (modify)."), QStringLiteral("STATE")});
    parser.addOption({QStringLiteral("must-swipe"),
                      QStringLiteral("是: the card must be swiped (default: the class's rule)."), QStringLiteral("是|否")});
    parser.addOption({QStringLiteral("memo"), QStringLiteral("Memo (default 无)."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("photo"), QStringLiteral("Photo file."), QStringLiteral("FILE")});
    goodsopt::addOperatorOption(parser);
    addAuthoriserOptions(parser);
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Issues (add), edits (modify: only the options given change), shows, "
                                         "reports lost (lose), freezes, restores to 正常, unlocks after wrong "
                                         "passwords (a supervisor's authorisation always) or deletes a member card, "
                                         "and prints the card as JSON. A new card starts with balance 0."),
                          1))
        return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.size() == 1 ? positional.constFirst() : QString();
    const QStringList actions{QStringLiteral("add"),     QStringLiteral("modify"), QStringLiteral("show"),
                              QStringLiteral("lose"),    QStringLiteral("freeze"), QStringLiteral("restore"),
                              QStringLiteral("unlock"),  QStringLiteral("delete")};
    // The action must be one of the eight words, and the error lists them all.
    if (!actions.contains(action)) {
        printError(QStringLiteral("say %1").arg(actions.join(QStringLiteral(", "))));
        return kExitUsage;
    }
    QString card;
    // --card is required for every action, including add, where it is the number of the new card.
    if (!requiredOption(parser, QStringLiteral("card"), &card))
        return kExitUsage;

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    try {
        // The card is loaded once, before any branch. Add does not refuse a number that already
        // exists here, so that is left to saveMember.
        const auto stored = memberRecord(*db, card);
        if (action != QLatin1String("add") && !stored) {
            printError(QStringLiteral("no member card %1").arg(card));
            return kExitUsage;
        }
        // show needs neither an operator nor an authorisation.
        if (action == QLatin1String("show")) {
            printJson(cardJson(*stored));
            return kExitOk;
        }
        QString operatorName;
        if (!goodsopt::operatorOption(*db, parser, &operatorName))
            return kExitUsage;
        SystemClock clock;
        // The common ending of every changing action. On success, the card is loaded again and
        // printed. If the card no longer exists, as after delete, {"deleted": card} is printed
        // instead.
        auto finish = [&](bool ok, const QString &message) {
            if (!ok) {
                printError(message);
                return kExitFailed;
            }
            if (const auto now = memberRecord(*db, card))
                printJson(cardJson(*now));
            else
                printJson(QJsonObject{{QStringLiteral("deleted"), card}});
            return kExitOk;
        };

        if (action == QLatin1String("delete")) {
            if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::Delete))
                return kExitFailed;
            const AdminOutcome out = deleteMember(*db, clock, card, operatorName, true);
            return finish(out.ok(), out.message);
        }
        if (action == QLatin1String("unlock")) {
            // always = true demands a supervisor's authorisation even when the operator's role
            // needs none. The same trimmed --authoriser is passed on to unlockCardPassword.
            if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::CardPassword, true))
                return kExitFailed;
            const CardUnlockOutcome out = unlockCardPassword(*db, clock, card, operatorName,
                                                             parser.value(QStringLiteral("authoriser")).trimmed());
            return finish(out.ok, out.message);
        }
        if (action == QLatin1String("lose") || action == QLatin1String("freeze") || action == QLatin1String("restore")) {
            // lose maps to kCardLost, freeze to kCardFrozen, and restore to kCardNormal.
            const QString state = action == QLatin1String("lose")     ? kCardLost
                                  : action == QLatin1String("freeze") ? kCardFrozen
                                                                      : kCardNormal;
            // Both Modify and CardState authorisations must pass, checked in that order. The check
            // stops at the first refusal, so each authorisation that passes is logged separately.
            if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::Modify) ||
                !authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::CardState))
                return kExitFailed;
            const AdminOutcome out = setCardState(*db, clock, card, state, operatorName);
            return finish(out.ok(), out.message);
        }

        MemberSaveRequest request;
        request.modify = action == QLatin1String("modify");
        request.operatorName = operatorName;
        request.confirmed = true;
        // Modify starts from the stored record. Add starts from a default MemberRecord that has
        // only the card number set.
        if (request.modify) {
            request.record = *stored;
        } else {
            request.record.card = card;
            // A new card follows its class's swipe rule unless told otherwise.
            if (parser.isSet(QStringLiteral("class")))
                request.record.mustSwipe = memberFlagYes(
                    db->scalar(QStringLiteral("SELECT MC_Swip FROM MemberClass WHERE MC_MemberClass = :v1"),
                               {parser.value(QStringLiteral("class"))}));
        }
        // Runs after the class's swipe flag is read, so an explicit --must-swipe still overrides
        // it.
        if (!applyOptions(parser, &request.record))
            return kExitUsage;
        // Password and confirmation are given the same value. An absent --password gives an empty
        // string.
        request.password = parser.value(QStringLiteral("password"));
        request.confirmation = request.password;
        if (request.modify) {
            // The general Modify authorisation is checked first. Then every further kind that
            // editAuthorisations derives from the already edited request is checked in turn, and
            // the first refusal stops the edit.
            if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::Modify))
                return kExitFailed;
            for (const AuthKind kind : editAuthorisations(*db, request))
                if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, kind))
                    return kExitFailed;
        } else if (!authorised(*db, clock, parser, operatorName, kMemberCardModule, AuthKind::Add)) {
            return kExitFailed;
        }
        // The request reaches saveMember confirmed, and finish prints either its message or the
        // saved card.
        const AdminOutcome out = saveMember(*db, clock, request);
        return finish(out.ok(), out.message);
    } catch (const DbError &e) {
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
}

} // namespace
} // namespace lanvira::cli

// Registers runMember as the member subcommand, with its one-line summary.
LANVIRA_CLI_COMMAND(member, "member", QStringLiteral("issue, edit, show, lose, freeze, restore, unlock or delete a member card (JSON)"),
                    lanvira::cli::runMember)
