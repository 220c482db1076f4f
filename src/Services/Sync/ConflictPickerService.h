#pragma once

#include "Models/ConflictCandidate.h"
#include "Platform/CancellationToken.h"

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
    // Nothing when the member cancels, or when the run is stopped while the question waits (the
    // question then closes).
    virtual QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                                    QList<ConflictCandidate> nextCandidates,
                                                    bool allowBackToBack,
                                                    CancellationToken cancellation) = 0;
};
