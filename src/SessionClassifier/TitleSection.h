#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// The pieces a calendar or reminder title is built from.
enum class TitleSection
{
    nameRating,
    date,
    time,
    court,
    location,
    waitlist
};

template<>
QList<TitleSection> allCases<TitleSection>();

QString rawValue(TitleSection section);
QString displayName(TitleSection section);
QString tooltip(TitleSection section);
// The name and rating always come first.
bool isLocked(TitleSection section);
