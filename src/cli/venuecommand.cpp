// lanvira-admin venue: the venue's name, address and telephone printed on every receipt.
#include "cli.h"

#include "common/session.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lanvira::cli {
namespace {

int runVenue(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("name"), QStringLiteral("Venue name."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("address"), QStringLiteral("Address."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("phone"), QStringLiteral("Telephone."), QStringLiteral("TEXT")});
    if (!parseCommandLine(parser, arguments,
                          QStringLiteral("Sets the venue's name, address and telephone that every receipt prints "
                                         "(the values not given stay) and prints them as JSON; without an option "
                                         "only prints them.")))
        return kExitUsage;
    // Only options actually given are copied into the change, so a value that is not given stays
    // as stored; an option given with empty text is still copied.
    VenueChange change;
    if (parser.isSet(QStringLiteral("name")))
        change.name = parser.value(QStringLiteral("name"));
    if (parser.isSet(QStringLiteral("address")))
        change.address = parser.value(QStringLiteral("address"));
    if (parser.isSet(QStringLiteral("phone")))
        change.telephone = parser.value(QStringLiteral("phone"));

    auto db = openDatabase(dataFolderFrom(parser));
    if (!db)
        return kExitFailed;
    Venue venue;
    try {
        // With no option given the change is empty and the venue is only read; otherwise the venue
        // returned by changeVenue is what gets printed.
        venue = change.isEmpty() ? readVenue(*db) : changeVenue(*db, change);
    } catch (const DbError &e) {
        // A DbError from either path ends the command with kExitFailed after its message is
        // printed, and no JSON is printed.
        printError(QStringLiteral("database error: %1").arg(e.message()));
        return kExitFailed;
    }
    // The telephone field is printed under the key "phone", the same word as its option, beside
    // "name" and "address".
    const QJsonObject out{{QStringLiteral("name"), venue.name},
                          {QStringLiteral("address"), venue.address},
                          {QStringLiteral("phone"), venue.telephone}};
    printOut(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    return kExitOk;
}

} // namespace

LANVIRA_CLI_COMMAND(venue, "venue", QStringLiteral("show or set the venue's name, address and telephone (JSON)"),
                    runVenue)

} // namespace lanvira::cli
