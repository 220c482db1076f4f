#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

enum class LogCategory
{
    sync,
    booking,
    settings
};

template<>
QList<LogCategory> allCases<LogCategory>();

QString rawValue(LogCategory category);
// "log:" + the raw value in lower case: the diagnostic-log category of the activity-log mirror.
QString mirrorCategory(LogCategory category);
