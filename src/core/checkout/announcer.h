// Speaking amounts at the cash desk: the command line of the announcer program and its start.
// The announcer is never waited for; when it is missing (the hall switched announcements off
// by not installing it) nothing happens but a log line.
#pragma once

#include <QHash>
#include <QString>

namespace lanvira {

class Db;

// "Type1=1,Money1=<amount due>,Type2=3,Money2=<card deduction>"
QString amountDueAnnouncement(double amountDue, double cardDeduction);
// "Type1=2,Money1=<amount received>"
QString amountReceivedAnnouncement(double received);
// After a recharge: "Type1=2,Money1=<amount paid>,Type2=4,Money2=<balance after>"
QString rechargeAnnouncement(double paid, double balanceAfter);

// The announcer installed beside the running program (bin/sayfee next to bin/lanvira and
// bin/lanvira-admin).
QString defaultAnnouncerProgram();

// The announcer to start for an operator: the one beside the program when his 结账语音提示
// is 是, else none (an empty program, which announce() does not start).
QString announcerProgramFor(const QHash<QString, QString> &operatorParameters);
QString announcerProgramFor(Db &db, const QString &operatorName);

// Starts `program` with the announcement as its one argument; returns false (and logs why)
// when it cannot be started. Never waits.
bool announce(const QString &program, const QString &announcement);

} // namespace lanvira
