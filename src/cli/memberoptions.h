// What the member and member-class commands share: yes/no and date options, and the
// supervisor's authorisation given as --authoriser and --authoriser-password.
#pragma once

#include "cli.h"

#include "access/authorise.h"
#include "common/clock.h"
#include "common/timetext.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli::memberopt {

inline void addAuthoriserOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("authoriser"),
                      QStringLiteral("Supervisor who authorises the change when the operator's role needs one."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("authoriser-password"),
                      QStringLiteral("The supervisor's authorisation password (\"-\": read it from standard input)."),
                      QStringLiteral("P")});
}

// True when the action may go ahead: the role needs no authorisation (unless `always`), or
// the supervisor given holds the action and typed the right password (logged). Prints the
// refusal otherwise.
inline bool authorised(Db &db, const Clock &clock, const QCommandLineParser &parser, const QString &operatorName,
                       const QString &module, AuthKind kind, bool always = false)
{
    const QString role =
        db.scalar(QStringLiteral("SELECT SR_NAME FROM SysUser WHERE SU_Name = :v1"), {operatorName}).toString();
    if (!always && !authorisationRequired(db, role, module, kind))
        return true;
    const QString authoriser = parser.value(QStringLiteral("authoriser")).trimmed();
    if (authoriser.isEmpty()) {
        printError(QStringLiteral("%1%2 needs a supervisor's authorisation: give --authoriser and --authoriser-password")
                       .arg(kind <= AuthKind::Delete ? module : QString(), authActionWord(kind)));
        return false;
    }
    const AuthCheck check =
        checkAuthoriser(db, module, kind, authoriser, parser.value(QStringLiteral("authoriser-password")));
    if (!check.ok) {
        printError(check.message);
        return false;
    }
    logAuthorisedAction(db, clock, operatorName, authoriser, kind);
    return true;
}

// --NAME as 是/否 (also yes/no, true/false, 1/0): `value` is left as it is when absent.
inline bool yesNoOption(const QCommandLineParser &parser, const QString &name, bool *value)
{
    if (!parser.isSet(name))
        return true;
    const QString v = parser.value(name).trimmed().toLower();
    if (v == QStringLiteral("是") || v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1")) {
        *value = true;
        return true;
    }
    if (v == QStringLiteral("否") || v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0")) {
        *value = false;
        return true;
    }
    printError(QStringLiteral("--%1 takes 是 or 否, not \"%2\"").arg(name, parser.value(name)));
    return false;
}

// --NAME as yyyy-MM-dd: `value` is left as it is when absent.
inline bool dateOption(const QCommandLineParser &parser, const QString &name, QDate *value)
{
    if (!parser.isSet(name))
        return true;
    const QDate d = QDate::fromString(parser.value(name).trimmed(), QString::fromLatin1(kDateFormat));
    if (!d.isValid()) {
        printError(QStringLiteral("--%1 takes a date yyyy-MM-dd, not \"%2\"").arg(name, parser.value(name)));
        return false;
    }
    *value = d;
    return true;
}

inline void printJson(const QJsonObject &o)
{
    printOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace lanvira::cli::memberopt
