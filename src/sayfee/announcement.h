// What the announcer says: its command line, an amount in Chinese financial numerals, and the
// clips that speak it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sayfee {

// Kinds of amount and the lead-in clip of each.
enum Kind { Nothing = 0, ShouldPay = 1, FactPay = 2, DecFromCard = 3, YuE = 4 };

struct Announcement {
    int type1 = 0;
    QString money1 = QStringLiteral("0"); // decimal text as given
    int type2 = 0;
    QString money2 = QStringLiteral("0");
};

// "Type1=1,Money1=105.5,Type2=3,Money2=0": double quotes removed, items separated by ",",
// names without regard to case; a type that is no integer or an amount that is no number
// counts as 0.
Announcement parseAnnouncement(const QString &text);

// The amount rounded to whole fen (halves away from zero), computed from the decimal text
// itself: digits of the fen count without leading zeros, and the sign. Nothing when the text
// is no decimal number.
struct Fen {
    bool negative = false;
    QString digits; // "0" for zero
};
std::optional<Fen> fenOf(const QString &decimalText);

// The numerals of a fen count: "壹佰零伍元伍角" for 10550. Empty when the amount lies beyond
// the units of the table (10^13 yuan and more).
QString numerals(const QString &fenDigits);

// The clip names of one amount: the lead-in, "_22777"-style names of the characters, with
// "_36127" (负) first when negative. Empty when the kind is no lead-in kind or the amount
// cannot be said.
QStringList amountClips(int kind, const QString &decimalText);

// Every clip of the announcement in order; empty when Type1 is 0.
QStringList announcementClips(const Announcement &a);

// "_22777" -> 壹; a lead-in name as it is.
QString clipText(const QString &clipName);

} // namespace sayfee
