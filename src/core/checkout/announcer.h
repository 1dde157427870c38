// Speaking amounts at the cash desk: the command line of the announcer program and its start.
// The announcer is never waited for; when it is missing (the hall switched announcements off
// by not installing it) nothing happens but a log line.
#pragma once

#include <QString>

namespace lanvira {

// "Type1=1,Money1=<amount due>,Type2=3,Money2=<card deduction>"
QString amountDueAnnouncement(double amountDue, double cardDeduction);
// "Type1=2,Money1=<amount received>"
QString amountReceivedAnnouncement(double received);

// The announcer installed beside the running program (bin/sayfee next to bin/lanvira and
// bin/lanvira-admin).
QString defaultAnnouncerProgram();

// Starts `program` with the announcement as its one argument; returns false (and logs why)
// when it cannot be started. Never waits.
bool announce(const QString &program, const QString &announcement);

} // namespace lanvira
