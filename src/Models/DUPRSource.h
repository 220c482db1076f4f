#pragma once

#include <QString>

#include <array>
#include <optional>

// Where the member's DUPR ratings come from.
enum class DUPRSource
{
    duprId,
    manual
};

inline constexpr std::array<DUPRSource, 2> allDUPRSources{DUPRSource::duprId, DUPRSource::manual};

QString rawValue(DUPRSource source);
std::optional<DUPRSource> duprSourceFromRawValue(const QString &rawValue);
