#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// How the start and end times of a title are written.
enum class TitleTimeFormat
{
    compact12Hour,
    hour24Range,
    full12Hour,
    mixed12Hour
};

template<>
QList<TitleTimeFormat> allCases<TitleTimeFormat>();

QString rawValue(TitleTimeFormat timeFormat);
QString displayName(TitleTimeFormat timeFormat);
