// Reading and storing the view options.
#include "shell/viewoptions.h"

#include "data/inifile.h"
#include "shell/skins.h"

namespace lanvira::ui {
namespace {

// The single section that every read and write in this file uses.
const QString kSection = QStringLiteral("SysSet");

// Values are trimmed, so a stored " 1" still compares equal to "1" in the checks below.
QString read(const QString &ini, const QString &key, const QString &fallback)
{
    return readIniString(ini, kSection, key, fallback).trimmed();
}

} // namespace

ViewOptions readViewOptions(const QString &sysSetIni)
{
    ViewOptions o;
    // Only an exact "1" turns large icons on. A missing key (fallback "0") or any other value
    // leaves them off.
    o.largeIcons = read(sysSetIni, QStringLiteral("LargeIco"), QStringLiteral("0")) == QLatin1String("1");
    // A missing IsList key reads as "1", which means the list. Any value other than "1" or "0",
    // such as "-1" or "2", selects IconsFromLeft.
    const QString list = read(sysSetIni, QStringLiteral("IsList"), QStringLiteral("1"));
    o.layout = list == QLatin1String("1")   ? BoardLayout::List
               : list == QLatin1String("0") ? BoardLayout::IconsFromTop
                                            : BoardLayout::IconsFromLeft;
    o.showBar = read(sysSetIni, QStringLiteral("ShowBar"), QStringLiteral("0")) == QLatin1String("1");
    // A missing or invalid Skin value falls back to look 0 through skinIndexFrom.
    o.skin = skinIndexFrom(read(sysSetIni, QStringLiteral("Skin"), QStringLiteral("0")));
    return o;
}

void storeLargeIcons(const QString &sysSetIni, bool large)
{
    writeIniString(sysSetIni, kSection, QStringLiteral("LargeIco"), large ? QStringLiteral("1") : QStringLiteral("0"));
}

void storeLayout(const QString &sysSetIni, BoardLayout layout)
{
    // The inverse of the mapping in readViewOptions. IconsFromLeft is written as "-1", and the
    // reader's else branch maps that back to IconsFromLeft.
    const QString value = layout == BoardLayout::List           ? QStringLiteral("1")
                          : layout == BoardLayout::IconsFromTop ? QStringLiteral("0")
                                                                : QStringLiteral("-1");
    writeIniString(sysSetIni, kSection, QStringLiteral("IsList"), value);
}

void storeShowBar(const QString &sysSetIni, bool show)
{
    writeIniString(sysSetIni, kSection, QStringLiteral("showbar"), show ? QStringLiteral("1") : QStringLiteral("0"));
}

void storeSkin(const QString &sysSetIni, int skin)
{
    // The number is written as given; skinIndexFrom checks the range only when the value is read
    // back.
    writeIniString(sysSetIni, kSection, QStringLiteral("Skin"), QString::number(skin));
}

} // namespace lanvira::ui
