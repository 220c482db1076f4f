#pragma once

#include "Models/ConflictCandidate.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// Asks the member which of two clashing groups of sessions to book.
class ConflictPickerService
{
public:
    // At most one pick per column.
    struct Choice
    {
        std::optional<ConflictCandidate> previous;
        std::optional<ConflictCandidate> next;

        bool operator==(const Choice &) const = default;
    };

    virtual ~ConflictPickerService() = default;
    // Nothing when the member cancels.
    virtual QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                                    QList<ConflictCandidate> nextCandidates,
                                                    bool allowBackToBack) = 0;
};
