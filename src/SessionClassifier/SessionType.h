#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// The kinds of session a title can describe for one member. Mandatory kinds are DUPR-rated, the
// optional kinds open play; Small, Medium and Large name the gap between the member's rating and
// the session's floor. The raw value is the case name and doubles as a plain priority key.
enum class SessionType
{
    mandatorySmall,
    mandatoryMedium,
    mandatoryLarge,
    optionalSmall,
    optionalMedium,
    optionalLarge,
    singleMandatory,
    singleOptional,
    allLevels,
    byopDrill,
    unknown,
};

template<>
QList<SessionType> allCases<SessionType>();

QString rawValue(SessionType type);
QString displayName(SessionType type);
QString detail(SessionType type);
