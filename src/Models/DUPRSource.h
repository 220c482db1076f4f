#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// Where the member's DUPR ratings come from.
enum class DUPRSource
{
    duprId,
    manual
};

template<>
QList<DUPRSource> allCases<DUPRSource>();

QString rawValue(DUPRSource source);
