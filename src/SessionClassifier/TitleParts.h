#pragma once

#include "SessionClassifier/TitleFormatConfig.h"
#include "SessionClassifier/TitleSession.h"

#include <QString>

// Everything a calendar or reminder title is built from. `includeWaitlist` only matters for
// reminder titles; `localeId` only for TitleDateFormat::osLocale, empty meaning the user's locale.
struct TitleParts
{
    TitleSession session{};
    TitleFormatConfig format{};
    bool forceShowLocation = false;
    bool includeWaitlist = false;
    QString localeId{};

    bool operator==(const TitleParts &) const = default;
};
