// Starting the amount announcer.
#include "checkout/announcer.h"

#include "checkout/receipt.h"
#include "common/childprocesses.h"
#include "data/parameters.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

namespace lanvira {

Q_LOGGING_CATEGORY(lcAnnouncer, "lanvira.announcer")

QString amountDueAnnouncement(double amountDue, double cardDeduction)
{
    // Builds the comma-joined key=value pairs the announcer receives as one argument: the amount
    // due as the first pair, the card deduction as the second.
    return QStringLiteral("Type1=1,Money1=") + moneyText(amountDue) + QStringLiteral(",Type2=3,Money2=") +
           moneyText(cardDeduction);
}

QString amountReceivedAnnouncement(double received)
{
    return QStringLiteral("Type1=2,Money1=") + moneyText(received);
}

QString rechargeAnnouncement(double paid, double balanceAfter)
{
    // Reuses the received text for the amount paid, so both announcements start with the same
    // first pair; the balance is appended as the second pair.
    return amountReceivedAnnouncement(paid) + QStringLiteral(",Type2=4,Money2=") + moneyText(balanceAfter);
}

QString defaultAnnouncerProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("sayfee.exe");
#else
    const QString name = QStringLiteral("sayfee");
#endif
    // Resolved against the directory of the running executable, not the working directory; the
    // .exe suffix is added only on Windows.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QString announcerProgramFor(const QHash<QString, QString> &operatorParameters)
{
    // Uses parameters the caller has already read, so no statement is issued; the Db overload
    // below reads the one parameter itself.
    return isYes(operatorParameters.value(param::SpeakAmount)) ? defaultAnnouncerProgram() : QString();
}

QString announcerProgramFor(Db &db, const QString &operatorName)
{
    return isYes(parameterOrDefault(db, operatorName, param::SpeakAmount)) ? defaultAnnouncerProgram() : QString();
}

bool announce(const QString &program, const QString &announcement)
{
    // An empty program means announcements are off: false is returned without a log line.
    if (program.isEmpty())
        return false;
    QString error;
    // The whole announcement goes as a single argument. A failed start is logged at info level and
    // reported as false, and the caller is never blocked.
    if (!ChildProcesses::startDetached(program, {announcement}, &error)) {
        qCInfo(lcAnnouncer, "announcement \"%s\" not spoken: %s", qUtf8Printable(announcement),
               qUtf8Printable(error));
        return false;
    }
    return true;
}

} // namespace lanvira
