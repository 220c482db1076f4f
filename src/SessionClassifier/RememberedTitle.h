#pragma once

#include "SessionClassifier/TitleParts.h"

#include <QString>

// A session's title with what it was built from, so that a sync that finds the session unchanged
// costs a comparison and not a new title.
struct RememberedTitle
{
    TitleParts parts;
    QString localeId;
    QString title;

    bool isBuiltFrom(const TitleParts &wanted, const QString &locale) const
    {
        return localeId == locale && parts == wanted;
    }
};
