#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The counts, DUPR result and problem lines read back from an activity entry's output.
struct SyncSummary
{
    std::optional<QString> duprRatings;
    bool duprFresh = false;
    std::optional<QString> duprError;
    std::optional<int> calendarAdded;
    std::optional<int> calendarRemoved;
    bool calendarUpToDate = false;
    std::optional<int> remindersAdded;
    std::optional<int> remindersRemoved;
    std::optional<int> remindersSkipped;
    QStringList warningLines;
    QStringList errorLines;

    bool operator==(const SyncSummary &) const = default;
};
