// The card records that travel between a hall and the central synchronisation service.
//
// Sent (parameter ChangedCard of SendChangedCard): one record per card, 22 fields each
// followed by ",", the record ended by "|". Received (the reply): records of 21 fields cut at
// ",", separated by "|", the list ended by "》"; field 15 names the branch the record came
// from. Every received field is checked before anything is written.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lanvira::sync {

inline const QString kNoChange = QStringLiteral("NoChanged");
inline const QString kReplyEnd = QStringLiteral("》");

struct CardRecord {
    QString card;        // M_id
    double balance = 0;  // M_YE
    double baseFee = 0;  // M_TotalBasefee
    double goodsFee = 0; // M_TotalGoodsfee
    double rentFee = 0;  // M_TotalRentfee
    double servicesFee = 0;
    qint64 visits = 0;   // M_TotalTimes
    QString memberClass;
    QString name;
    QString password;    // MD5 digest, 32 upper-case hexadecimal digits
    QString validTo;     // M_MaxDate as stored ("" = none)
    QString registered;  // M_RecordDate as stored ("" = none)
    bool lost = false;   // M_State "挂失"
    double points = 0;
    QString idCode;
    QString telephone;
    QString memo;
    bool icCard = false;

    double totalPaid() const { return baseFee + goodsFee + rentFee + servicesFee; }
};

struct ReceivedRecord {
    CardRecord card;
    QString origin; // branch the record came from
};

// The text fields of a card that hold a record separator ("," "|" "》"), by column name;
// empty when the card can travel.
QStringList fieldsWithSeparators(const CardRecord &card);

// The 22-field record of one card as sent (ends in ",|").
QString sentRecordText(const CardRecord &card);

// A reply cut into its pieces: the text before "》" cut at every "|" (the text after the last
// "|" is one more piece, empty when the list ends in "|"); nothing when the reply has no "》"
// or no "|" before it.
QStringList replyPieces(const QString &reply);
// One piece cut at every "," (the text after the last "," is a field too); empty fields read
// as "0".
QStringList recordFields(const QString &piece);

// A received record checked field by field: numbers, dates, card number, password digest,
// lengths; field 16 must name the card of field 0. The refusal says what is wrong.
struct ParsedRecord {
    std::optional<ReceivedRecord> record;
    QString refusal;
};
ParsedRecord parseReceivedRecord(const QStringList &fields);

// The service's side: the records of a ChangedCard text, each checked the same way (a text
// ending in "|" has no record after it).
struct ParsedSent {
    QList<CardRecord> cards;
    QString refusal; // the first bad record
};
ParsedSent parseSentRecords(const QString &changedCard);

// A reply of received records (the "NoChanged" text when there are none).
QString replyText(const QList<ReceivedRecord> &records);
// One record in its received (21-field) form.
QString receivedRecordText(const ReceivedRecord &record);

// The checks of a card number and of a date text, shared with the service.
QString cardNumberRefusal(const QString &card);

} // namespace lanvira::sync
